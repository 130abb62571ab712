// How orvc reports a run: its exit statuses and its messages on stderr.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace orv::orvc {

constexpr int kAllTranslated = 0;
constexpr int kTranslationFailed = 1;
constexpr int kTrouble = 2;  // usage error, unreadable input or unwritable output

// Writes `text` to standard error. A write that fails (a full disk, a closed descriptor) is noted:
// the run then fails, since its reports are lost.
void say(std::string_view text);

// Whether a write to standard error has failed.
bool reportsLost();

// `status`, or kTrouble once a report could not be written.
int finalStatus(int status);

// 'path', quoted as messages quote files, its control characters escaped.
std::string inQuotes(std::string_view path);

// A usage error: "orvc: MESSAGE; try 'orvc --help'" and a newline.
std::string usageMessage(std::string_view message);

// "orvc: cannot WHAT 'PATH': REASON" (strerror) and a newline.
std::string cannot(std::string_view what, std::string_view path, int error);

// What orvc says of a source it cannot read: "PATH: error: larger than LIMIT (--max-size)" for
// EFBIG, else cannot("read", …). `path` is named as reports name the source.
std::string cannotRead(std::string_view path, int error, size_t limit);

// "PATH: error: out of memory" and a newline: a source whose translation ran out of memory.
std::string outOfMemory(std::string_view path);

// What a file of `mode` is, for a message about one that is no regular file: "a FIFO", "a
// socket", "a character device", "a block device".
const char* fileKind(mode_t mode);

// `bytes` in the largest binary unit that divides it: "256 MiB", "1536 KiB", "1000 bytes".
std::string sizeText(size_t bytes);

}  // namespace orv::orvc
