// Which outputs a run may write: none onto an input, and none for two inputs. Checked for every
// output before anything is translated, so that a mistake on the command line costs no file.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "orvc/sameFile.h"

namespace orv::orvc {

class OutputCheck {
 public:
  // Notes the file `path` as an input, onto which no output may be written.
  void addSource(const std::string& path);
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

 private:
  std::string resolvedFile(const std::string& path);

  std::map<FileIdentity, std::string> sourceIdentities_;
  std::map<std::string, std::string> sourcePaths_;  // resolved path → path as given
  struct Writer {
    std::string source;
    std::optional<FileIdentity> identity;
    bool is(const Writer& other) const;
  };
  std::map<std::string, Writer> claims_;  // resolved output path → its source
  std::map<FileIdentity, Writer> claimedIdentities_;
  std::map<std::string, std::string> resolvedFolders_;  // folder → its resolved path
};

}  // namespace orv::orvc
