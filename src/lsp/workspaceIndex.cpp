#include "lsp/workspaceIndex.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>

#include "lsp/log.h"
#include "lsp/uri.h"

namespace orv::lsp {

namespace fs = std::filesystem;

bool readSource(const std::string& path, std::string& text) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

std::shared_ptr<const RunFunctions> workspaceFunctions(const WorkspaceIndex& index,
                                                       const Documents& documents, Mode mode,
                                                       const std::string& exceptUri) {
  auto functions = std::make_shared<RunFunctions>();
  auto add = [&functions](const std::string& file, const std::vector<FunctionDefinition>& defined) {
    std::vector<orv::FunctionDefinition> definitions;
    definitions.reserve(defined.size());
    for (const FunctionDefinition& function : defined)
      definitions.push_back({function.name, {}, -1});
    functions->addFile(file, std::move(definitions));
  };
  std::set<std::string> open;
  for (const auto& [uri, document] : documents.all()) {
    if (std::optional<std::string> path = pathOfUri(uri)) open.insert(*path);
    if (uri != exceptUri) add(uri, document.parsed(mode).functions);
  }
  std::optional<std::string> except = pathOfUri(exceptUri);
  for (const auto& [path, file] : index.files()) {
    if (!open.contains(path) && path != except) add(file.uri, file.functions);
  }
  return functions;
}

bool isOrvPath(const std::string& path) {
  return fs::path(path).extension() == ".orv";
}

void WorkspaceIndex::indexFolders() {
  files_.clear();
  for (const std::string& folder : folders_) {
    std::error_code error;
    auto options = fs::directory_options::skip_permission_denied;
    fs::recursive_directory_iterator it(folder, options, error);
    if (error) {
      logLine("cannot read the workspace folder '" + folder + "': " + error.message());
      continue;
    }
    size_t before = files_.size();
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (error) break;
      std::string path = it->path().string();
      std::error_code typeError;
      if (isOrvPath(path) && it->is_regular_file(typeError)) indexFile(path);
    }
    logLine("indexed " + std::to_string(files_.size() - before) + " .orv files below '" + folder +
            "'");
  }
}

void WorkspaceIndex::indexFile(const std::string& path) {
  auto text = std::make_shared<std::string>();
  if (!isOrvPath(path) || !readSource(path, *text)) {
    files_.erase(path);
    return;
  }
  ParsedSource parsed(std::move(text), mode_);
  files_[path] = File{uriOfPath(path), std::move(parsed.functions)};
}

}  // namespace orv::lsp
