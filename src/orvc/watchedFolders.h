// The folders a watch watches with inotify, and what their events mean: which sources changed,
// appeared or went away.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "orvc/runPlan.h"

namespace orv::orvc {

// Whether `path` is `folder` or below it, comparing path components as given.
bool isWithinFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

// What one read of the events found.
struct Changes {
  std::vector<Job> touched;              // sources written, created, moved in, moved or deleted
  std::vector<std::string> goneFolders;  // folders moved away or deleted, with all below
  bool overflow = false;                 // events were lost: anything may have changed
  std::vector<std::string> goneOutputs;  // files deleted or moved away from output folders
  std::vector<std::string> goneOutputFolders;  // output folders deleted or moved, with all below
  std::vector<size_t> lostInputs;  // inputs whose folder (a file input's, or the input) went away
};

class WatchedFolders {
 public:
  explicit WatchedFolders(const std::vector<Input>& inputs);
  ~WatchedFolders();
  WatchedFolders(const WatchedFolders&) = delete;
  WatchedFolders& operator=(const WatchedFolders&) = delete;

  // The inotify descriptor (non-blocking), to poll; -1 if there is none (reported).
  int descriptor() const { return fd_; }

  // Watches folder `relative` under folder input `input` and all folders below; returns the jobs of
  // the sources found. A folder that cannot be watched or read is reported and sets `trouble`.
  std::vector<Job> watchTree(size_t input, const std::filesystem::path& relative, bool& trouble);

  // Watches file input `input`'s folder, for changes to that file. False if it cannot (reported).
  bool watchFile(size_t input);

  // Watches the output folder `path` for files deleted or moved away and for its own going, once
  // it exists. False if it cannot.
  bool watchOutputs(const std::string& path);

  // Reads every pending event and adds what it means to `changes`. A new folder is watched at once
  // and its sources added to `touched`. False, with errno set, if the events cannot be read.
  bool readEvents(Changes& changes);

 private:
  struct TreeInterest {  // a folder of a folder input
    size_t input;
    std::filesystem::path relative;  // the folder, relative to the input
    friend bool operator==(const TreeInterest&, const TreeInterest&) = default;
  };
  struct Folder {
    std::string path;  // as reports name it
    std::vector<TreeInterest> trees;
    std::vector<size_t> fileInputs;  // file inputs in this folder
    bool outputs = false;            // an output folder
  };

  // Watches `path` for `tree` or for file input `fileInput`. False if it cannot (reported).
  bool watch(const std::string& path, const TreeInterest* tree, size_t fileInput);
  void handleOutputs(const Folder& folder, uint32_t mask, const std::string& name,
                     Changes& changes);
  void forgetFoldersBelow(const std::string& path);
  void handle(int wd, uint32_t mask, const std::string& name, Changes& changes);

  const std::vector<Input>& inputs_;
  int fd_ = -1;
  std::map<int, Folder> folders_;
};

}  // namespace orv::orvc
