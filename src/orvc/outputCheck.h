// Which outputs a run may write: none onto an input, none from two inputs. Every output is checked
// before anything is translated, so a command-line mistake costs no file.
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
  // Records the input file `path`: no output may overwrite it.
  void addSource(const std::string& path);
  // The same, with the file's identity already looked up (nullopt: no file).
  void addSource(const std::string& path, std::optional<FileIdentity> identity);
  // The same for standard input, if it is a file; `name` is its name in reports.
  void addStandardInput(const std::string& name);

  enum class Verdict {
    kFree,       // nobody writes `output` yet; now `source` does
    kDuplicate,  // `source` already writes `output` (one input given twice)
    kIsInput,    // `output` is an input; `message` says which
    kClash,      // another input writes `output`; `message` says which
  };
  struct Claim {
    Verdict verdict = Verdict::kFree;
    std::string message;  // for kIsInput and kClash, without "orvc: " or the newline
  };
  // Claims `output` for the input file `source`.
  Claim claim(const std::string& source, const std::string& output);
  // The same, with `output`'s identity already looked up (nullopt: no file).
  Claim claim(const std::string& source, const std::string& output,
              std::optional<FileIdentity> outputIdentity);

 private:
  std::string resolvedFile(const std::string& path);
  const std::string& resolvedFolder(std::string_view folderPart);

  // Cached identities can go stale: a file saved since (a watch runs long) may have a new inode,
  // and the old one may be reused by another file. So a matching cached identity is checked again
  // before it counts.
  struct Source {
    std::string path;
    bool standardInput = false;
  };
  // Thousands of sources and outputs: hash maps, since nothing iterates them in order.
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
    // Whether both are one source, perhaps by two paths (stat'ed only then: it is rare).
    bool is(const Writer& other) const;
  };
  std::unordered_map<std::string, Writer> claims_;  // resolved output path → its writer
  // identity of an existing output → its writer
  std::unordered_map<FileIdentity, Writer, IdentityHash> claimedIdentities_;
  // a path's prefix up to its last '/' → the folder's resolved path (a cache)
  std::map<std::string, std::string, std::less<>> resolvedFolders_;
};

}  // namespace orv::orvc
