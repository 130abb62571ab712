// The walk of a workspace folder for its .orv files, which goes on past whatever it meets: a
// folder that cannot be read or vanishes is reported and skipped, never the end of the walk.
#pragma once

#include <functional>
#include <string>

namespace orv::lsp {

struct FolderWalk {
  // Each .orv file that is a regular file; false stops the walk.
  std::function<bool(const std::string& path)> file;
  // Why an entry was skipped, as a line for the log.
  std::function<void(const std::string& problem)> skipped;
  // Before a folder is listed (for tests that change the tree under the walk).
  std::function<void(const std::string& folder)> beforeListing;
  // Whether to stop before the next folder, as well as when `file` says so.
  std::function<bool()> stopped;
};

// Walks `root` and the folders below it, depth first; symbolic links to folders are not
// followed, so that no folder is walked twice. Returns false when `file` or `stopped` stopped it.
bool walkFolder(const std::string& root, const FolderWalk& walk);

}  // namespace orv::lsp
