#include "orvc/workerMemory.h"

#include <utility>

namespace orv::orvc {

const SourceFile& WorkerMemory::read(const char* path) {
  source_ = readSourceFile(path, std::move(source_));
  return source_;
}

}  // namespace orv::orvc
