// The folders that a watch watches with inotify, and what their events mean: which sources
// changed, appeared or went away.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "orvc/runPlan.h"

namespace orv::orvc {

// Whether `path` is the folder `folder` or lies below it, going by their components as given.
bool isWithinFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

// What one read of the events found.
struct Changes {
  std::vector<Job> touched;              // sources written, created, moved in, moved or deleted
  std::vector<std::string> goneFolders;  // folders moved away or deleted, with what is below
  bool overflow = false;                 // events were lost: everything may have changed
};

class WatchedFolders {
 public:
  explicit WatchedFolders(const std::vector<Input>& inputs);
  ~WatchedFolders();
  WatchedFolders(const WatchedFolders&) = delete;
  WatchedFolders& operator=(const WatchedFolders&) = delete;

  // The inotify descriptor (non-blocking), to wait on; -1 when there is none (reported).
  int descriptor() const { return fd_; }

  // Watches the folder `relative` below the folder input number `input`, and every folder below
  // it, and returns the jobs of the sources found there. A folder that cannot be watched or read
  // is reported and sets `trouble`.
  std::vector<Job> watchTree(size_t input, const std::filesystem::path& relative, bool& trouble);

  // Watches the folder of the file input number `input`, for changes to that file. False when it
  // cannot (reported).
  bool watchFile(size_t input);

  // Reads every event waiting and adds what they mean to `changes`. A new folder is watched at
  // once, and its sources are among the touched ones. False, with errno set, when the events
  // cannot be read.
  bool readEvents(Changes& changes);

 private:
  struct TreeInterest {  // a folder of a folder input
    size_t input;
    std::filesystem::path relative;  // the folder below the input
    friend bool operator==(const TreeInterest&, const TreeInterest&) = default;
  };
  struct Folder {
    std::string path;  // as reports name it
    std::vector<TreeInterest> trees;
    std::vector<size_t> fileInputs;  // file inputs in this folder
  };

  // Watches `path`, for `tree` or the file input `fileInput`. False when it cannot (reported).
  bool watch(const std::string& path, const TreeInterest* tree, size_t fileInput);
  void forgetFoldersBelow(const std::string& path);
  void handle(int wd, uint32_t mask, const std::string& name, Changes& changes);

  const std::vector<Input>& inputs_;
  int fd_ = -1;
  std::map<int, Folder> folders_;
};

}  // namespace orv::orvc
