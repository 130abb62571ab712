// Response files: input paths listed in a file, for build tools whose lists outgrow a command line.
#pragma once

#include <string>
#include <vector>

namespace orv::orvc {

// Appends the paths that the file `path` lists, one per line, in order. Lines end in LF or CRLF;
// lines of only spaces and tabs are skipped; any other line is one path, verbatim ('@' or '-' mean
// nothing special). Returns "" or the report of what is wrong: the file cannot be read, or a line
// holds a NUL byte, which no path can (the path would end there, naming another file).
std::string readResponseFile(const std::string& path, std::vector<std::string>& paths);

}  // namespace orv::orvc
