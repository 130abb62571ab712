// The memory a folder worker keeps from one file to the next: the source bytes, the token list and
// the SQF text of one file are written over by the next instead of being freed and taken afresh.
// Taking fresh memory per file costs page faults and changes to the address space, and those take
// the process's one memory-map lock: with every core at work, the workers would queue on it.
#pragma once

#include <string>

#include "orv/base/sourceFile.h"
#include "orv/compile.h"

namespace orv::orvc {

// One per worker thread, used on that thread only.
class WorkerMemory {
 public:
  // Reads `path` into the memory of the source before; what the source before held is gone.
  const SourceFile& read(const char* path);
  // What the next compilation reuses.
  CompileMemory& compileMemory() { return compileMemory_; }
  // Gives back the SQF text of a translation that is written out, for the next translation on
  // this thread to write over.
  void recycle(std::string&& sqf) { recycleSqf(std::move(sqf)); }

 private:
  SourceFile source_;
  CompileMemory compileMemory_;
};

}  // namespace orv::orvc
