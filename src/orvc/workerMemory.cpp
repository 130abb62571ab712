/*
 * Cycles one source object through successive reads.
 */
#include "orvc/workerMemory.h"

#include <utility>

namespace orv::orvc {

const SourceFile& WorkerMemory::read(const char* path, size_t limit) {
  source_ = readSourceFile(path, std::move(source_), limit);
  // The next read replaces what this reference shows.
  return source_;
}

}  // namespace orv::orvc
