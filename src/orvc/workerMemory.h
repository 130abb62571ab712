// The buffers a folder worker reuses from file to file: the source bytes, token list and SQF text
// of one file are overwritten by the next instead of freed and reallocated. Fresh memory per file
// costs page faults and mmap/munmap calls, which take the process's single mmap lock: with every
// core busy, the workers would contend on it.
#pragma once

#include <string>

#include "orv/base/sourceFile.h"
#include "orv/compile.h"

namespace orv::orvc {

// One per worker thread, used on that thread only.
class WorkerMemory {
 public:
  // Reads `path`, up to `limit` bytes, into the previous source's buffer, overwriting it.
  const SourceFile& read(const char* path, size_t limit);
  // The buffers the next compilation reuses.
  CompileMemory& compileMemory() { return compileMemory_; }
  // Hands back the SQF text of a translation already written out, for the next translation on this
  // thread to overwrite.
  void recycle(std::string&& sqf) { recycleSqf(std::move(sqf)); }

 private:
  SourceFile source_;
  CompileMemory compileMemory_;
};

}  // namespace orv::orvc
