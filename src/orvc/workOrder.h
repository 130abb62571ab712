// The order in which the workers of a folder run take its files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "orvc/runPlan.h"

namespace orv::orvc {

// The indexes of `jobs` (in folder order, as findSources gives them) taken a folder at a time in
// turn: the first file of every folder, then the second of every folder, and so on. Files taken
// one after another are then in different folders, so that workers that run side by side seldom
// create and rename files in the same folder at once; the kernel lets only one at a time change a
// folder, and its lookups wait meanwhile.
std::vector<size_t> alternateFolders(const std::vector<Job>& jobs);

}  // namespace orv::orvc
