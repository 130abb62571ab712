// Reading a source file whole, as bytes.
#pragma once

#include <string>

namespace orv {

struct SourceFile {
  std::string text;  // the bytes read; empty when the file could not be opened
  int error = 0;     // errno of the open or read that failed, 0 when the whole file was read
};

// Reads `path` whole. A file that cannot be opened gives an empty text; a read that fails part-way
// keeps the bytes read before it. Either way `error` says why.
SourceFile readSourceFile(const char* path);

// The same for an open descriptor (standard input, for instance), read to its end.
SourceFile readSourceFd(int fd);

}  // namespace orv
