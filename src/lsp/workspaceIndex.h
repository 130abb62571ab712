// The functions that the .orv files of the workspace folders define, as the files stand on disk.
// Open documents are known from the editor instead; the features put the two together.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lsp/documents.h"

namespace orv::lsp {

class WorkspaceIndex {
 public:
  struct File {
    std::string uri;
    std::vector<FunctionDefinition> functions;
  };

  void setFolders(std::vector<std::string> folders) { folders_ = std::move(folders); }
  // The translation mode whose tokens the files are read with.
  void setMode(Mode mode) { mode_ = mode; }
  Mode mode() const { return mode_; }
  const std::vector<std::string>& folders() const { return folders_; }
  // Reads every .orv file below the folders, recursively, replacing what was known.
  void indexFolders();
  // Reads the .orv file at `path` again; forgets it if it cannot be read.
  void indexFile(const std::string& path);
  void forget(const std::string& path) { files_.erase(path); }
  // By path.
  const std::map<std::string, File>& files() const { return files_; }

 private:
  std::vector<std::string> folders_;
  Mode mode_ = Mode::Engine;
  std::map<std::string, File> files_;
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
