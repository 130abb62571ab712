// How orvc tells how a run went: its exit statuses and its messages on standard error.
#pragma once

#include <string>
#include <string_view>

namespace orv::orvc {

constexpr int kAllTranslated = 0;
constexpr int kTranslationFailed = 1;
constexpr int kTrouble = 2;  // a usage error, an unreadable input or an unwritable output

// Writes `text` to standard error.
void say(std::string_view text);

// 'path', as messages name files.
std::string inQuotes(std::string_view path);

// "orvc: MESSAGE; try 'orvc --help'" and a line feed: the report of a usage error.
std::string usageMessage(std::string_view message);

// "orvc: cannot WHAT 'PATH': REASON" and a line feed.
std::string cannot(std::string_view what, std::string_view path, int error);

}  // namespace orv::orvc
