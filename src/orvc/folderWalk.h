// Finding the sources of a folder run.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orv::orvc {

// Every *.orv below `root`, as paths relative to it with the names joined by '/', folder by folder
// in name order. Symbolic links to files are followed, links to folders are not (so no loop is
// possible). A folder that cannot be read is reported and sets `trouble`. `beforeListing`, when
// given, is called with each folder's path relative to `root` ("" for root) before the folder is
// read: a watch starts to watch it there, so that no file escapes both the listing and the watch.
using FolderVisit = std::function<void(const std::filesystem::path& relative)>;
std::vector<std::string> findSources(const std::filesystem::path& root, bool& trouble,
                                     const FolderVisit& beforeListing = {});

}  // namespace orv::orvc
