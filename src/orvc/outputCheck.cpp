#include "orvc/outputCheck.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>

#include "orv/base/standardDescriptors.h"
#include "orvc/report.h"

namespace orv::orvc {

// Many outputs share a folder: each folder is resolved once (cached) and the file name appended. A
// file name that is itself a symlink is caught by its identity instead.
std::string OutputCheck::resolvedFile(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string_view folderPart =
      slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash + 1);
  std::string_view name = std::string_view(path).substr(folderPart.size());
  std::string resolved = resolvedFolder(folderPart);
  if (!resolved.empty() && resolved.back() != '/') resolved.push_back('/');
  return resolved.append(name);
}

// `folderPart` is a path up to and including its last '/' ("" for the working folder). A folder
// below a cached one is its parent's resolved path plus its name, unless the name is a symlink, "."
// or "..": one lstat instead of one per path component. Anything else is resolved whole.
const std::string& OutputCheck::resolvedFolder(std::string_view folderPart) {
  if (auto found = resolvedFolders_.find(folderPart); found != resolvedFolders_.end())
    return found->second;
  std::string resolved;
  std::string_view withoutSlash =
      folderPart.substr(0, folderPart.empty() ? 0 : folderPart.size() - 1);
  size_t slash = withoutSlash.rfind('/');
  std::string_view parent =
      slash == std::string_view::npos ? std::string_view() : withoutSlash.substr(0, slash + 1);
  std::string_view name = withoutSlash.substr(parent.size());
  if (!name.empty() && name != "." && name != ".." && parent != "/") {
    std::string below = resolvedFolder(parent);
    if (!below.empty() && below.back() != '/') below.push_back('/');
    below.append(name);
    struct stat info {};
    if (::lstat(below.c_str(), &info) == 0 ? !S_ISLNK(info.st_mode) : errno == ENOENT)
      resolved = std::move(below);
  }
  if (resolved.empty()) {
    std::string folder =
        std::filesystem::path(std::string(folderPart) + "x").parent_path().string();
    resolved = resolvedPath(folder.empty() ? "." : folder);
  }
  return resolvedFolders_.emplace(folderPart, std::move(resolved)).first->second;
}

bool OutputCheck::Writer::is(const Writer& other) const {
  if (source == other.source) return true;
  std::optional<FileIdentity> identity = identifyFile(source);
  return identity && identity == identifyFile(other.source);
}

void OutputCheck::addSource(const std::string& path) {
  addSource(path, identifyFile(path));
}

void OutputCheck::addSource(const std::string& path, std::optional<FileIdentity> identity) {
  if (identity) sourceIdentities_.insert_or_assign(*identity, Source{path, false});
  sourcePaths_.try_emplace(resolvedFile(path), path);
}

void OutputCheck::addStandardInput(const std::string& name) {
  // A standard input closed at the start is /dev/null's placeholder, no input of the run.
  if (wasClosedAtStart(0)) return;
  if (std::optional<FileIdentity> identity = identifyDescriptor(0))
    sourceIdentities_.insert_or_assign(*identity, Source{name, true});
}

OutputCheck::Claim OutputCheck::claim(const std::string& source, const std::string& output) {
  return claim(source, output, identifyFile(output));
}

OutputCheck::Claim OutputCheck::claim(const std::string& source, const std::string& output,
                                      std::optional<FileIdentity> identity) {
  std::string resolved = resolvedFile(output);
  std::optional<std::string> input;
  if (auto found = sourcePaths_.find(resolved); found != sourcePaths_.end()) input = found->second;
  if (auto found = identity ? sourceIdentities_.find(*identity) : sourceIdentities_.end();
      found != sourceIdentities_.end()) {
    const Source& noted = found->second;
    if (noted.standardInput || identifyFile(noted.path) == identity) {
      input = noted.path;
    } else {
      sourceIdentities_.erase(found);
    }
  }
  if (input) {
    std::string message = "error: output " + inQuotes(output) + " is the input file";
    if (*input != source) message.append(" ").append(inQuotes(*input));
    return {Verdict::kIsInput, message};
  }
  Writer writer{source, output};
  const Writer* earlier = nullptr;
  auto [claimed, fresh] = claims_.try_emplace(resolved, writer);
  if (!fresh) earlier = &claimed->second;
  if (identity && !earlier) {
    auto [same, freshIdentity] = claimedIdentities_.try_emplace(*identity, writer);
    bool stillThere = !freshIdentity && identifyFile(same->second.output) == identity;
    if (stillThere) {
      earlier = &same->second;
    } else {
      same->second = writer;
    }
  }
  if (!earlier) return {};
  if (earlier->is(writer)) return {Verdict::kDuplicate, ""};
  return {Verdict::kClash, inQuotes(earlier->source) + " and " + inQuotes(source) +
                               " would both write " + inQuotes(output)};
}

}  // namespace orv::orvc
