#include "orvc/folderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "orvc/report.h"

namespace orv::orvc {

namespace fs = std::filesystem;

namespace {

// Ends in ".orv" after a non-empty stem (".orv" alone is a hidden file with no extension).
bool isSourceName(std::string_view name) {
  return name.size() > 4 && name.substr(name.size() - 4) == ".orv";
}

std::string below(const std::string& relative, const char* name) {
  return relative.empty() ? std::string(name) : relative + '/' + name;
}

struct Walk {
  const fs::path& root;
  bool& trouble;
  const FolderVisit& beforeListing;
  std::vector<std::string> found;

  // A FIFO, device or socket named like a source: never opened (a FIFO would wait for a writer).
  void skipped(const std::string& relative, mode_t mode) {
    say("orvc: warning: skipped " + inQuotes((root / relative).string()) + ": it is " +
        fileKind(mode) + ", not a regular file\n");
  }

  void cannotRead(const std::string& relative, int error) {
    say(cannot("read", (root / relative).string(), error));
    trouble = true;
  }

  // Lists the files of `relative` (open as `folder`, closed here), then recurses into its
  // subfolders one by one. d_type gives each entry's kind, so only a symlink (or a file system
  // without d_type) costs an fstatat.
  void list(int folder, const std::string& relative) {
    DIR* entries = ::fdopendir(folder);
    if (!entries) {
      cannotRead(relative, errno);
      ::close(folder);
      return;
    }
    std::vector<std::string> files;
    std::vector<std::string> folders;
    errno = 0;
    while (const dirent* entry = ::readdir(entries)) {
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      unsigned char type = entry->d_type;
      struct stat info {};
      if (type == DT_UNKNOWN && ::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
        type = IFTODT(info.st_mode);
      if (type == DT_DIR) {
        folders.push_back(below(relative, entry->d_name));
      } else if (isSourceName(name)) {
        // A symlink counts if it leads to a regular file; one to a folder is not followed, one
        // that leads nowhere is passed over.
        bool followed = type == DT_LNK && ::fstatat(folder, entry->d_name, &info, 0) == 0;
        mode_t mode = followed ? info.st_mode : DTTOIF(type);
        if (S_ISREG(mode)) {
          files.push_back(below(relative, entry->d_name));
        } else if (type != DT_LNK || (followed && !S_ISDIR(mode))) {
          skipped(below(relative, entry->d_name), mode);
        }
      }
      errno = 0;
    }
    if (errno != 0) cannotRead(relative, errno);
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    ::closedir(entries);
    for (std::string& file : files) found.push_back(std::move(file));
    // Closed before recursing, so a deep tree holds one descriptor open at a time.
    for (const std::string& name : folders) {
      if (beforeListing) beforeListing(name);
      open(name);
    }
  }

  void open(const std::string& relative) {
    std::string path = (root / relative).string();
    int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
      cannotRead(relative, errno);
    } else {
      list(folder, relative);
    }
  }
};

}  // namespace

std::vector<std::string> findSources(const fs::path& root, bool& trouble,
                                     const FolderVisit& beforeListing) {
  Walk walk{root, trouble, beforeListing, {}};
  if (beforeListing) beforeListing({});
  walk.open({});
  return std::move(walk.found);
}

}  // namespace orv::orvc
