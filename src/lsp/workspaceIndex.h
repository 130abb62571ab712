// The functions that the .orv files of the workspace folders define, as the files stand on disk.
// Open documents are known from the editor instead; the features put the two together. The
// folders are walked on a thread of their own, so that the server answers meanwhile: the features
// see what has been indexed so far.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lsp/documents.h"

namespace orv::lsp {

class WorkspaceIndex {
 public:
  struct File {
    std::string uri;
    std::vector<FunctionDefinition> functions;
  };
  using Files = std::map<std::string, std::shared_ptr<const File>>;

  // How a walk that takes longer than a moment tells how far it has come: `begin` once, then
  // `report` now and then and `end` with the number of files indexed. Called on the walk's thread.
  struct Progress {
    std::function<void()> begin;
    std::function<void(size_t files)> report;
    std::function<void(size_t files)> end;
    std::chrono::milliseconds after{500};  // how long a walk may take before it is shown
  };

  WorkspaceIndex() = default;
  ~WorkspaceIndex();
  WorkspaceIndex(const WorkspaceIndex&) = delete;
  WorkspaceIndex& operator=(const WorkspaceIndex&) = delete;

  void setFolders(std::vector<std::string> folders) { folders_ = std::move(folders); }
  // The translation mode whose tokens the files are read with.
  void setMode(Mode mode) { mode_ = mode; }
  Mode mode() const { return mode_; }
  const std::vector<std::string>& folders() const { return folders_; }
  void setProgress(Progress progress) { progress_ = std::move(progress); }
  // Starts reading every .orv file below the folders anew, on a thread of its own; a walk still
  // under way is stopped first.
  void indexFolders();
  // Waits for the walk under way, if any.
  void waitForWalk();
  // Reads the .orv file at `path` again; forgets it if it cannot be read.
  void indexFile(const std::string& path);
  void forget(const std::string& path);
  bool contains(const std::string& path) const;
  // What is indexed now, by path.
  Files files() const;

 private:
  void stopWalk();
  void walk(std::stop_token stop, std::vector<std::string> folders, Mode mode);
  void store(const std::string& path, std::shared_ptr<const File> file);

  std::vector<std::string> folders_;
  Mode mode_ = Mode::Engine;
  Progress progress_;
  mutable std::mutex mutex_;
  Files files_;
  std::jthread walker_;
};

// The functions that the open documents and the workspace's files define, each file as the editor
// holds it (open) or as it stands on disk, less those of the document `exceptUri`: what a folder
// build calls inside its other files' expressions.
std::shared_ptr<const RunFunctions> workspaceFunctions(const WorkspaceIndex& index,
                                                       const Documents& documents, Mode mode,
                                                       const std::string& exceptUri);

// Whether `path` names an Orv source by its extension.
bool isOrvPath(const std::string& path);

// Reads the regular file at `path` whole into `text`; false when it cannot.
bool readSource(const std::string& path, std::string& text);

}  // namespace orv::lsp
