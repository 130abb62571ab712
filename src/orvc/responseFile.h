// Response files: a list of input paths in a file, for build tools whose lists outgrow a command
// line.
#pragma once

#include <string>
#include <vector>

namespace orv::orvc {

// The paths that the file `path` lists, one a line, in order. A line feed or a carriage return and
// line feed ends a line; lines of nothing but blanks are skipped; every other line is one path, as
// it is (an '@' or '-' in it means nothing special). Returns false with errno in `error` when the
// file cannot be read.
bool readResponseFile(const std::string& path, std::vector<std::string>& paths, int& error);

}  // namespace orv::orvc
