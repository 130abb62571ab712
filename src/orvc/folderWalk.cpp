#include "orvc/folderWalk.h"

#include <algorithm>
#include <system_error>

#include "orvc/report.h"

namespace orv::orvc {

namespace fs = std::filesystem;

namespace {

// The files of root/relative first, then those of its folders, one folder after the other.
void findSourcesBelow(const fs::path& root, const fs::path& relative, std::vector<fs::path>& found,
                      bool& trouble, const FolderVisit& beforeListing) {
  if (beforeListing) beforeListing(relative);
  std::error_code error;
  fs::directory_iterator entries(root / relative, error);
  if (error) {
    say(cannot("read", (root / relative).string(), error.value()));
    trouble = true;
    return;
  }
  std::vector<fs::path> files, folders;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::directory_entry& entry = *entries;
    fs::path name = relative / entry.path().filename();
    std::error_code ignored;
    if (entry.is_symlink(ignored) ? false : entry.is_directory(ignored)) {
      folders.push_back(name);
    } else if (entry.path().extension() == ".orv" && entry.is_regular_file(ignored)) {
      files.push_back(name);
    }
  }
  if (error) {
    say(cannot("read", (root / relative).string(), error.value()));
    trouble = true;
  }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  found.insert(found.end(), files.begin(), files.end());
  for (const fs::path& folder : folders)
    findSourcesBelow(root, folder, found, trouble, beforeListing);
}

}  // namespace

std::vector<fs::path> findSources(const fs::path& root, bool& trouble,
                                  const FolderVisit& beforeListing) {
  std::vector<fs::path> found;
  findSourcesBelow(root, {}, found, trouble, beforeListing);
  return found;
}

}  // namespace orv::orvc
