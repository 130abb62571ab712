// Finding the sources of a folder run.
#pragma once

#include <filesystem>
#include <vector>

namespace orv::orvc {

// Every *.orv below `root`, as paths relative to it, folder by folder in name order. Symbolic links
// to files are followed, links to folders are not (so no loop is possible). A folder that cannot
// be read is reported and sets `trouble`.
std::vector<std::filesystem::path> findSources(const std::filesystem::path& root, bool& trouble);

}  // namespace orv::orvc
