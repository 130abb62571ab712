// The order in which a folder run's workers take its files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "orvc/runPlan.h"

namespace orv::orvc {

// The indexes of `jobs` (in findSources' folder order), interleaved by folder: the first file of
// every folder, then the second of every folder, and so on. Consecutive files are then in different
// folders, so parallel workers seldom create and rename files in one folder at once: the kernel
// serializes changes to a folder, and lookups in it wait meanwhile.
std::vector<size_t> alternateFolders(const std::vector<Job>& jobs);

}  // namespace orv::orvc
