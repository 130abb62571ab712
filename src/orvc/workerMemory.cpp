/*
 * Hands one file's used buffers on to the next file's reading and translation.
 */
#include "orvc/workerMemory.h"

#include <utility>

#include "orv/parserHelper.h"

namespace orv::orvc {

const SourceFile& WorkerMemory::read(const char* path) {
  // Earlier returned references name this same member, so they now show the new source.
  source_ = readSourceFile(path, std::move(source_));
  return source_;
}

void WorkerMemory::recycle(std::string&& sqf) {
  recycleOut(std::move(sqf));
}

}  // namespace orv::orvc
