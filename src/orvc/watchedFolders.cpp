#include "orvc/watchedFolders.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "orvc/folderWalk.h"
#include "orvc/report.h"

namespace orv::orvc {

namespace fs = std::filesystem;

namespace {

// Events that can change a folder's sources: a file closed after writing, created, moved in or out,
// or deleted; the folder itself moved away. Already-unlinked files are skipped.
constexpr uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM |
                                   IN_DELETE | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR |
                                   IN_EXCL_UNLINK;
// An output folder's: a file deleted or moved away, the folder itself gone. A folder that is both
// adds these to its mask (IN_MASK_ADD), since inotify gives it one watch.
constexpr uint32_t kOutputEvents =
    IN_MOVED_FROM | IN_DELETE | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
constexpr size_t kNoFileInput = SIZE_MAX;

// `a` / `b`, without the trailing separator that appending an empty path adds.
fs::path join(const fs::path& a, const fs::path& b) {
  if (b.empty()) return a;
  if (a.empty()) return b;
  return a / b;
}

// Its sources are still compiled, in the first run and whenever their folder's parent sees them
// appear; only their changes go unseen.
std::string cannotWatch(const std::string& path, int error) {
  std::string reason = error == ENOSPC
                           ? "too many folders watched (see fs.inotify.max_user_watches)"
                           : std::strerror(error);
  return "orvc: cannot watch " + inQuotes(path) + ": " + reason +
         "; its sources are compiled now but not watched\n";
}

}  // namespace

bool isWithinFolder(const fs::path& path, const fs::path& folder) {
  auto [end, pathAt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  // "src/" has a trailing empty component, which "src/a.orv" lacks.
  return end == folder.end() || (std::next(end) == folder.end() && end->empty());
}

WatchedFolders::WatchedFolders(const std::vector<Input>& inputs)
    : inputs_(inputs), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ < 0) say("orvc: cannot watch for changes: " + std::string(std::strerror(errno)) + "\n");
}

WatchedFolders::~WatchedFolders() {
  if (fd_ >= 0) ::close(fd_);
}

bool WatchedFolders::watch(const std::string& path, const TreeInterest* tree, size_t fileInput) {
  int wd = ::inotify_add_watch(fd_, path.empty() ? "." : path.c_str(), kFolderEvents | IN_MASK_ADD);
  if (wd < 0) {
    say(cannotWatch(path, errno));
    return false;
  }
  // Several inputs may watch one folder: inotify gives it a single watch descriptor.
  Folder& folder = folders_[wd];
  folder.path = path;
  if (tree && std::find(folder.trees.begin(), folder.trees.end(), *tree) == folder.trees.end())
    folder.trees.push_back(*tree);
  if (fileInput != kNoFileInput && std::find(folder.fileInputs.begin(), folder.fileInputs.end(),
                                             fileInput) == folder.fileInputs.end()) {
    folder.fileInputs.push_back(fileInput);
  }
  return true;
}

std::vector<Job> WatchedFolders::watchTree(size_t input, const fs::path& relative, bool& trouble) {
  const Input& folderInput = inputs_[input];
  fs::path root = join(folderInput.path, relative);
  std::vector<std::string> found = findSources(root, trouble, [&](const fs::path& below) {
    TreeInterest tree{input, join(relative, below)};
    if (!watch(join(root, below).string(), &tree, kNoFileInput)) trouble = true;
  });
  std::vector<Job> jobs;
  for (const std::string& source : found) {
    fs::path inInput = join(relative, source);
    jobs.push_back({join(folderInput.path, inInput).string(), folderOutput(folderInput, inInput)});
  }
  return jobs;
}

bool WatchedFolders::watchFile(size_t input) {
  return watch(fs::path(inputs_[input].path).parent_path().string(), nullptr, input);
}

bool WatchedFolders::watchOutputs(const std::string& path) {
  int wd = ::inotify_add_watch(fd_, path.empty() ? "." : path.c_str(), kOutputEvents | IN_MASK_ADD);
  if (wd < 0) return false;
  Folder& folder = folders_[wd];
  folder.path = path;
  folder.outputs = true;
  return true;
}

void WatchedFolders::handleOutputs(const Folder& folder, uint32_t mask, const std::string& name,
                                   Changes& changes) {
  if (mask & (IN_MOVE_SELF | IN_DELETE_SELF)) {
    changes.goneOutputFolders.push_back(folder.path);
  } else if (!name.empty() && (mask & (IN_DELETE | IN_MOVED_FROM))) {
    // Outputs end in .sqf; the run's own temporary files, renamed or removed, do not.
    std::string path = join(folder.path, name).string();
    if (mask & IN_ISDIR) {
      changes.goneOutputFolders.push_back(path);
    } else if (name.ends_with(".sqf")) {
      changes.goneOutputs.push_back(path);
    }
  }
}

void WatchedFolders::forgetFoldersBelow(const std::string& path) {
  for (auto folder = folders_.begin(); folder != folders_.end();) {
    std::vector<TreeInterest>& trees = folder->second.trees;
    trees.erase(std::remove_if(trees.begin(), trees.end(),
                               [&](const TreeInterest& tree) {
                                 return isWithinFolder(
                                     join(inputs_[tree.input].path, tree.relative), path);
                               }),
                trees.end());
    if (trees.empty() && folder->second.fileInputs.empty() && !folder->second.outputs) {
      ::inotify_rm_watch(fd_, folder->first);
      folder = folders_.erase(folder);
    } else {
      ++folder;
    }
  }
}

void WatchedFolders::handle(int wd, uint32_t mask, const std::string& name, Changes& changes) {
  auto found = folders_.find(wd);
  if (found == folders_.end()) return;
  // Copied: watching a new subfolder adds to the map.
  const Folder folder = found->second;
  if (folder.outputs) handleOutputs(folder, mask, name, changes);
  if (mask & (IN_MOVE_SELF | IN_DELETE_SELF)) {
    // Moved away or deleted: nothing below it is where it was, nor watched there any more. An
    // input that was this folder, or a file in it, is looked for until it is back.
    for (const TreeInterest& tree : folder.trees) {
      std::string path = join(inputs_[tree.input].path, tree.relative).string();
      changes.goneFolders.push_back(path);
      forgetFoldersBelow(path);
      if (tree.relative.empty()) changes.lostInputs.push_back(tree.input);
    }
    for (size_t input : folder.fileInputs) {
      changes.touched.push_back({inputs_[input].path, inputs_[input].output});
      changes.lostInputs.push_back(input);
    }
    if (!folder.trees.empty() || !folder.fileInputs.empty()) {
      ::inotify_rm_watch(fd_, wd);
      folders_.erase(wd);
    }
    return;
  }
  if (name.empty()) return;
  if (mask & IN_ISDIR) {
    for (const TreeInterest& tree : folder.trees) {
      fs::path relative = join(tree.relative, name);
      if (mask & (IN_CREATE | IN_MOVED_TO)) {
        bool trouble = false;
        std::vector<Job> jobs = watchTree(tree.input, relative, trouble);
        changes.touched.insert(changes.touched.end(), jobs.begin(), jobs.end());
      } else {
        std::string path = join(inputs_[tree.input].path, relative).string();
        changes.goneFolders.push_back(path);
        forgetFoldersBelow(path);
      }
    }
    return;
  }
  if (mask & IN_CREATE) {
    // A new file compiles on IN_CLOSE_WRITE; a symlink or hard link is complete once made.
    struct stat info {};
    std::string path = join(folder.path, name).string();
    if (::lstat(path.c_str(), &info) != 0 || (!S_ISLNK(info.st_mode) && info.st_nlink < 2)) return;
  }
  if (fs::path(name).extension() == ".orv") {
    for (const TreeInterest& tree : folder.trees) {
      const Input& input = inputs_[tree.input];
      fs::path inInput = join(tree.relative, name);
      changes.touched.push_back({join(input.path, inInput).string(), folderOutput(input, inInput)});
    }
  }
  for (size_t input : folder.fileInputs) {
    if (fs::path(inputs_[input].path).filename() == name)
      changes.touched.push_back({inputs_[input].path, inputs_[input].output});
  }
}

bool WatchedFolders::readEvents(Changes& changes) {
  alignas(inotify_event) char buffer[1 << 16];
  for (;;) {
    ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno == EAGAIN;  // EAGAIN: no more events queued
    if (got == 0) return true;
    for (char* at = buffer; at < buffer + got;) {
      inotify_event event;
      std::memcpy(&event, at, sizeof event);
      std::string name(at + sizeof event, ::strnlen(at + sizeof event, event.len));
      at += sizeof event + event.len;
      if (event.mask & IN_Q_OVERFLOW) {
        changes.overflow = true;
      } else if (event.mask & IN_IGNORED) {
        folders_.erase(event.wd);
      } else {
        handle(event.wd, event.mask, name, changes);
      }
    }
  }
}

}  // namespace orv::orvc
