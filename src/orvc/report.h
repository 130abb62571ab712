// How orvc reports a run: its exit statuses and its messages on stderr.
#pragma once

#include <string>
#include <string_view>

namespace orv::orvc {

constexpr int kAllTranslated = 0;
constexpr int kTranslationFailed = 1;
constexpr int kTrouble = 2;  // usage error, unreadable input or unwritable output

// Writes `text` to standard error.
void say(std::string_view text);

// 'path', quoted as messages quote files.
std::string inQuotes(std::string_view path);

// A usage error: "orvc: MESSAGE; try 'orvc --help'" and a newline.
std::string usageMessage(std::string_view message);

// "orvc: cannot WHAT 'PATH': REASON" (strerror) and a newline.
std::string cannot(std::string_view what, std::string_view path, int error);

}  // namespace orv::orvc
