/*
 * Builds the texts of orvc's messages and writes them to standard error. The builders only return
 * strings; say does the writing and notes a failed write in a flag that is not cleared again.
 * finalStatus reads that flag, so it has to run after the last say.
 */
#include "orvc/report.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "orv/base/output.h"
#include "orv/report/renderDiagnostics.h"

namespace orv::orvc {

namespace {

// Atomic because several threads may report at once; relaxed order is enough, as the flag guards
// no other data.
std::atomic<bool> lost{false};

}  // namespace

void say(std::string_view text) {
  if (writeAll(2, {text}) != 0) lost.store(true, std::memory_order_relaxed);
}

bool reportsLost() {
  return lost.load(std::memory_order_relaxed);
}

// A lost report overrides even a successful status, so a run cannot end in 0 with its messages
// missing.
int finalStatus(int status) {
  return reportsLost() ? kTrouble : status;
}

std::string inQuotes(std::string_view path) {
  std::string text;
  text.reserve(path.size() + 2);
  text.push_back('\'');
  appendEscaped(text, path);
  text.push_back('\'');
  return text;
}

std::string usageMessage(std::string_view message) {
  return "orvc: " + std::string(message) + "; try 'orvc --help'\n";
}

std::string cannot(std::string_view what, std::string_view path, int error) {
  return "orvc: cannot " + std::string(what) + " " + inQuotes(path) + ": " + std::strerror(error) +
         "\n";
}

std::string cannotRead(std::string_view path, int error, size_t limit) {
  // EFBIG is taken to mean the --max-size limit, so the message gives the limit instead of the
  // system's error text.
  if (error != EFBIG) return cannot("read", path, error);
  return escapeControls(path) + ": error: larger than " + sizeText(limit) + " (--max-size)\n";
}

std::string outOfMemory(std::string_view path) {
  return escapeControls(path) + ": error: out of memory\n";
}

const char* fileKind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISDIR(mode)) return "a folder";
  return "no regular file";
}

std::string sizeText(size_t bytes) {
  static constexpr const char* kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  size_t unit = 0;
  // Moves up a unit only while the division is exact, so nothing is rounded: 1048576 gives "1
  // MiB", but 1536 stays "1536 bytes".
  while (unit + 1 < std::size(kUnits) && bytes >= 1024 && bytes % 1024 == 0) {
    bytes /= 1024;
    ++unit;
  }
  if (unit == 0 && bytes == 1) return "1 byte";
  return std::to_string(bytes) + " " + kUnits[unit];
}

}  // namespace orv::orvc
