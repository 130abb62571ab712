// Response files: input paths listed in a file, for build tools whose lists outgrow a command line.
#pragma once

#include <string>
#include <vector>

namespace orv::orvc {

// Appends the paths that the file `path` lists, one per line, in order. Lines end in LF or CRLF;
// lines of only spaces and tabs are skipped; any other line is one path, verbatim ('@' or '-' mean
// nothing special). Returns false with errno in `error` if the file cannot be read.
bool readResponseFile(const std::string& path, std::vector<std::string>& paths, int& error);

}  // namespace orv::orvc
