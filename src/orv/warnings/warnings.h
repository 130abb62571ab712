// orvc's warnings: what in a source, translated or failed, is likely not what its writer meant.
// Each has a name (as in -Wno-NAME) and is on unless the front end turns it off.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orv/report/diagnostic.h"
#include "orv/runFunctions.h"
#include "orv/tokenList.h"
#include "orv/translateOptions.h"
#include "orv/warnings/warningFinding.h"
#include "orv/warnings/warningNames.h"

namespace orv {

// The warnings of `source` (read from `path`, lexed in `mode` into `tokens`), sorted by place, each
// once at its first character. They never change the translation. A source with no candidate in
// its bytes or tokens gets no position scan.
std::vector<Diagnostic> findWarnings(std::string_view path, std::string_view source,
                                     const TokenList& tokens, SqfMode mode);

// findWarnings in steps, to run in parallel with the translation: lookAtText() scans the bytes and
// may start at once; lookAtTokens() scans the tokens, even while another thread still fills the
// list (asking `feed`, when given, how far it may read). The two may run concurrently. finish()
// then places the findings, with a position scan only if there is something to place.
class WarningFinder {
 public:
  WarningFinder(std::string_view path, std::string_view source, const TokenList& tokens,
                SqfMode mode);
  void lookAtText();
  void lookAtTokens(TokenFeed* feed = nullptr);
  // Instead of lookAtText(): whether finish() reads the text. Lets the tests and the fuzz target
  // check the fast scan against a full one.
  void setTextCandidates(bool candidates) { textCandidates_ = candidates; }
  // Engine mode: the functions of the run, for the warnings about calls (before lookAtTokens()).
  void setRunFunctions(const RunFunctions* run) { run_ = run; }
  std::vector<Diagnostic> finish();

  using Finding = WarningFinding;

 private:
  std::string_view path_;
  std::string_view source_;
  const TokenList& tokens_;
  SqfMode mode_;
  bool textCandidates_ = false;
  const RunFunctions* run_ = nullptr;
  // Engine mode: the first byte that is not UTF-8 (npos if none), once lookAtText() has looked.
  std::optional<size_t> notUtf8_;
  std::vector<Finding> findings_;
};

}  // namespace orv
