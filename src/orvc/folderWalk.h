// Finding the sources of a folder run.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orv::orvc {

// Every *.orv below `root`, relative to it ('/'-separated), folder by folder in name order.
// Symlinks to files are followed, to folders not (no cycles). An unreadable folder is reported and
// sets `trouble`. `beforeListing`, if given, runs before each folder is read, with its relative
// path ("" for root): a watch adds its inotify watch there, so no file slips past both.
using FolderVisit = std::function<void(const std::filesystem::path& relative)>;
std::vector<std::string> findSources(const std::filesystem::path& root, bool& trouble,
                                     const FolderVisit& beforeListing = {});

}  // namespace orv::orvc
