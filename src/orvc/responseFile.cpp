#include "orvc/responseFile.h"

#include <string_view>

#include "orv/base/sourceFile.h"

namespace orv::orvc {

bool readResponseFile(const std::string& path, std::vector<std::string>& paths, int& error) {
  SourceFile file = readSourceFile(path.c_str());
  if (file.error != 0) {
    error = file.error;
    return false;
  }
  std::string_view text = file.text;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find_first_not_of(" \t") != std::string_view::npos) paths.emplace_back(line);
  }
  return true;
}

}  // namespace orv::orvc
