// Which outputs a run may write: none onto an input, and none for two inputs. Checked for every
// output before anything is translated, so that a mistake on the command line costs no file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "orvc/sameFile.h"

namespace orv::orvc {

class OutputCheck {
 public:
  // Notes the file `path` as an input, onto which no output may be written.
  void addSource(const std::string& path);
  // The same, for a caller that has just looked up the file's identity (nothing: no file).
  void addSource(const std::string& path, std::optional<FileIdentity> identity);
  // The same for standard input, when it is a file: `name` is how reports call it.
  void addStandardInput(const std::string& name);

  enum class Verdict {
    kFree,       // nobody writes `output` yet: it is now the output of `source`
    kDuplicate,  // `source` already writes `output` (the same input named twice)
    kIsInput,    // `output` is an input: `message` says which
    kClash,      // another input writes `output`: `message` says which
  };
  struct Claim {
    Verdict verdict = Verdict::kFree;
    std::string message;  // for kIsInput and kClash, without "orvc: " and the line feed
  };
  // Claims `output` as the output of the input file `source`.
  Claim claim(const std::string& source, const std::string& output);
  // The same, for a caller that has just looked up the identity of `output` (nothing: no file).
  Claim claim(const std::string& source, const std::string& output,
              std::optional<FileIdentity> outputIdentity);

 private:
  std::string resolvedFile(const std::string& path);
  const std::string& resolvedFolder(std::string_view folderPart);

  // Identities are remembered from when they were noted; a file saved since (a watch runs long)
  // may have a new one, and its old inode may be given to another file. An identity found again
  // is therefore looked at once more before it counts.
  struct Source {
    std::string path;
    bool standardInput = false;
  };
  // Thousands of sources and outputs each: hashed, not ordered, since nothing walks them in order.
  struct IdentityHash {
    size_t operator()(const FileIdentity& identity) const {
      return std::hash<ino_t>()(identity.inode) * 31 + std::hash<dev_t>()(identity.device);
    }
  };
  std::unordered_map<FileIdentity, Source, IdentityHash> sourceIdentities_;
  std::unordered_map<std::string, std::string> sourcePaths_;  // resolved path → path as given
  struct Writer {
    std::string source;
    std::string output;
    // Whether both are one source, perhaps by two paths (looked up only then: it is rare).
    bool is(const Writer& other) const;
  };
  std::unordered_map<std::string, Writer> claims_;  // resolved output path → its writer
  // Existing output files → their writers.
  std::unordered_map<FileIdentity, Writer, IdentityHash> claimedIdentities_;
  // Everything up to a path's last '/' → its folder's resolved path.
  std::map<std::string, std::string, std::less<>> resolvedFolders_;
};

}  // namespace orv::orvc
