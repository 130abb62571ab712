/*
 * Reads the whole list into memory, then cuts one line at a time off the front of a view of it,
 * appending straight to the caller's vector.
 */
#include "orvc/responseFile.h"

#include <string_view>

#include "orv/base/sourceFile.h"
#include "orv/report/renderDiagnostics.h"
#include "orvc/report.h"

namespace orv::orvc {

std::string readResponseFile(const std::string& path, std::vector<std::string>& paths) {
  SourceFile file = readSourceFile(path.c_str());
  if (file.error != 0) return cannot("read", path, file.error);
  std::string_view text = file.text;
  for (size_t line = 1; !text.empty(); ++line) {
    size_t end = text.find('\n');
    std::string_view entry = text.substr(0, end);
    // Without a final newline `end` is npos: substr took the rest, and `end + 1` would wrap to 0,
    // removing nothing and looping forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (entry.ends_with('\r')) entry.remove_suffix(1);
    if (entry.find('\0') != std::string_view::npos) {
      return escapeControls(path) + ":" + std::to_string(line) +
             ": error: a NUL byte in the path; no path can hold one\n";
    }
    if (entry.find_first_not_of(" \t") != std::string_view::npos) paths.emplace_back(entry);
  }
  return {};
}

}  // namespace orv::orvc
