/*
 * Walks a folder tree with a stack of pending folders instead of recursion, and hands what it
 * finds to the callbacks of a FolderWalk. Filesystem errors met while opening a folder or reading
 * an entry's type arrive as error codes, so one bad entry does not end the walk.
 */
#include "lsp/folderWalk.h"

#include <filesystem>
#include <vector>

namespace orv::lsp {

namespace fs = std::filesystem;

bool walkFolder(const std::string& root, const FolderWalk& walk) {
  std::vector<fs::path> folders = {root};
  auto skip = [&](const fs::path& path, const std::error_code& error) {
    if (walk.skipped) walk.skipped("skipped '" + path.string() + "': " + error.message());
  };
  while (!folders.empty()) {
    // Asked once per folder, so a long listing is not interrupted by it.
    if (walk.stopped && walk.stopped()) return false;
    fs::path folder = std::move(folders.back());
    folders.pop_back();
    if (walk.beforeListing) walk.beforeListing(folder.string());
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
      skip(folder, error);
      continue;
    }
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
      if (error) {
        skip(folder, error);
        break;
      }
      const fs::directory_entry& entry = *entries;
      std::error_code typeError;
      // Does not follow links: a link to a folder is no directory here and is not pushed, while a
      // link to a regular `.orv` file is accepted below.
      fs::file_status status = entry.symlink_status(typeError);
      if (typeError) {
        skip(entry.path(), typeError);
        continue;
      }
      if (fs::is_directory(status)) {
        folders.push_back(entry.path());
      } else if (entry.path().extension() == ".orv" &&
                 (fs::is_regular_file(status) ||
                  (fs::is_symlink(status) && entry.is_regular_file(typeError)))) {
        if (!walk.file(entry.path().string())) return false;
      }
    }
  }
  return true;
}

}  // namespace orv::lsp
