#include "orvc/outputCheck.h"

#include <filesystem>
#include <optional>

#include "orvc/report.h"

namespace orv::orvc {

// Many outputs share a folder: a folder is resolved once, and the file's name added. A name that
// is itself a link is caught by its identity instead.
std::string OutputCheck::resolvedFile(const std::string& path) {
  std::filesystem::path file(path);
  std::string folder = file.parent_path().string();
  auto [found, added] = resolvedFolders_.try_emplace(folder);
  if (added) found->second = resolvedPath(folder.empty() ? "." : folder);
  return (std::filesystem::path(found->second) / file.filename()).string();
}

bool OutputCheck::Writer::is(const Writer& other) const {
  if (source == other.source) return true;
  std::optional<FileIdentity> identity = identifyFile(source);
  return identity && identity == identifyFile(other.source);
}

void OutputCheck::addSource(const std::string& path) {
  if (std::optional<FileIdentity> identity = identifyFile(path))
    sourceIdentities_.insert_or_assign(*identity, Source{path, false});
  sourcePaths_.try_emplace(resolvedFile(path), path);
}

void OutputCheck::addStandardInput(const std::string& name) {
  if (std::optional<FileIdentity> identity = identifyDescriptor(0))
    sourceIdentities_.insert_or_assign(*identity, Source{name, true});
}

OutputCheck::Claim OutputCheck::claim(const std::string& source, const std::string& output) {
  std::string resolved = resolvedFile(output);
  std::optional<FileIdentity> identity = identifyFile(output);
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
