/*
 * Holds the functions that the workspace's .orv files define, keyed by path, and merges them with
 * those of the open documents. indexFolders ends a running walk, empties the map and starts a
 * thread that parses file after file; indexFile and forget update single entries. Access to the
 * map goes through mutex_, and files() hands out a copy whose entries point to constant data, so a
 * reader can go on while the map changes.
 */
#include "lsp/workspaceIndex.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>

#include "lsp/folderWalk.h"
#include "lsp/log.h"
#include "lsp/uri.h"

namespace orv::lsp {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The least time between two progress reports. They are sent only as files are visited, so a gap
// can be longer.
constexpr auto kReportEvery = std::chrono::milliseconds(250);

// A file's functions, or null when it cannot be read.
std::shared_ptr<const WorkspaceIndex::File> readFile(const std::string& path, Mode mode) {
  auto text = std::make_shared<std::string>();
  if (!isOrvPath(path) || !readSource(path, *text)) return nullptr;
  ParsedSource parsed(std::move(text), mode);
  // Only the functions are taken from the parse; the rest of it is dropped here.
  return std::make_shared<const WorkspaceIndex::File>(
      WorkspaceIndex::File{uriOfPath(path), std::move(parsed.functions)});
}

// The names in a parameter list as the outline writes it, "(a, b)".
std::vector<std::string> parameterNames(std::string_view list) {
  // "(a, b)" loses its parentheses, then yields "a" up to the comma and " b" trimmed to "b". "()"
  // yields no names.
  std::vector<std::string> names;
  if (list.starts_with('(')) list.remove_prefix(1);
  if (list.ends_with(')')) list.remove_suffix(1);
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view name = list.substr(0, comma);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!name.empty()) names.emplace_back(name);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return names;
}

}  // namespace

bool readSource(const std::string& path, std::string& text) {
  std::error_code error;
  // With an error code, a missing path gives false instead of throwing.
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
  // With their parameters, for the warning about a call's count of arguments, which names the
  // file by its path.
  auto add = [&functions](const std::string& file, const std::vector<FunctionDefinition>& defined) {
    std::vector<orv::FunctionDefinition> definitions;
    definitions.reserve(defined.size());
    for (const FunctionDefinition& function : defined)
      definitions.push_back({function.name, parameterNames(function.parameters), -1});
    functions->addFile(pathOfUri(file).value_or(file), std::move(definitions));
  };
  std::set<std::string> open;
  for (const auto& [uri, document] : documents.all()) {
    // The excepted document is noted too, so its copy on disk does not come back in through the
    // index.
    if (std::optional<std::string> path = pathOfUri(uri)) open.insert(*path);
    if (uri != exceptUri) add(uri, document.parsed(mode).functions);
  }
  // Needed when the excepted document is not open. If its URI names no path this is empty, equals
  // no path, and leaves nothing out.
  std::optional<std::string> except = pathOfUri(exceptUri);
  for (const auto& [path, file] : index.files()) {
    if (!open.contains(path) && path != except) add(file->uri, file->functions);
  }
  return functions;
}

// The case counts: "a.ORV" is not taken, nor is a file named just ".orv", which has no extension.
bool isOrvPath(const std::string& path) {
  return fs::path(path).extension() == ".orv";
}

// The walk uses the members, so it has to end before they are destroyed.
WorkspaceIndex::~WorkspaceIndex() {
  stopWalk();
}

// Waits until the walk notices the request. Calling this with mutex_ held could deadlock, as the
// walk locks it in store.
void WorkspaceIndex::stopWalk() {
  if (!walker_.joinable()) return;
  walker_.request_stop();
  walker_.join();
}

void WorkspaceIndex::waitForWalk() {
  if (walker_.joinable()) walker_.join();
}

void WorkspaceIndex::indexFolders() {
  // Comes before the clearing, or the old walk could still store files into the emptied map.
  stopWalk();
  {
    std::lock_guard lock(mutex_);
    files_.clear();
  }
  if (folders_.empty()) return;
  // The thread gets its own copies of the folders and the mode, so later changes to the members do
  // not reach a running walk.
  walker_ = std::jthread([this, folders = folders_, mode = mode_](std::stop_token stop) {
    walk(stop, folders, mode);
  });
}

void WorkspaceIndex::walk(std::stop_token stop, std::vector<std::string> folders, Mode mode) {
  Clock::time_point start = Clock::now();
  Clock::time_point reported = start;
  bool shown = false;
  size_t total = 0;
  for (const std::string& folder : folders) {
    size_t before = total;
    FolderWalk visit;
    visit.file = [&](const std::string& path) {
      if (stop.stop_requested()) return false;
      if (std::shared_ptr<const File> file = readFile(path, mode)) {
        store(path, std::move(file));
        ++total;
      } else {
        logLine("skipped '" + path + "': it cannot be read");
      }
      Clock::time_point now = Clock::now();
      // A walk shorter than `after` shows no progress at all.
      if (!shown && now - start >= progress_.after) {
        shown = true;
        reported = now;
        if (progress_.begin) progress_.begin();
      } else if (shown && now - reported >= kReportEvery) {
        reported = now;
        if (progress_.report) progress_.report(total);
      }
      return true;
    };
    visit.skipped = [](const std::string& problem) { logLine(problem); };
    // A walk of a large tree with few sources stops as soon as it is told, between folders too.
    visit.stopped = [&stop] { return stop.stop_requested(); };
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
      logLine("cannot read the workspace folder '" + folder +
              "': " + (error ? error.message() : "it is no folder"));
      // One unreadable folder does not keep the others from being indexed.
      continue;
    }
    if (!walkFolder(folder, visit)) break;
    logLine("indexed " + std::to_string(total - before) + " .orv files below '" + folder + "'");
  }
  // Also reached when the walk is stopped, so progress that was begun is ended.
  if (shown && progress_.end) progress_.end(total);
}

void WorkspaceIndex::store(const std::string& path, std::shared_ptr<const File> file) {
  std::lock_guard lock(mutex_);
  files_[path] = std::move(file);
}

void WorkspaceIndex::indexFile(const std::string& path) {
  std::shared_ptr<const File> file = readFile(path, mode_);
  // A file that was deleted or can no longer be read loses its old entry.
  if (!file) {
    forget(path);
    return;
  }
  store(path, std::move(file));
}

void WorkspaceIndex::forget(const std::string& path) {
  std::lock_guard lock(mutex_);
  files_.erase(path);
}

bool WorkspaceIndex::contains(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return files_.contains(path);
}

WorkspaceIndex::Files WorkspaceIndex::files() const {
  std::lock_guard lock(mutex_);
  return files_;
}

}  // namespace orv::lsp
