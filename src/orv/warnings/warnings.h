// orvc's warnings: what in a source that translates, or fails, is likely not what its writer
// meant. Each warning has a name (as in -Wno-NAME) and is on unless turned off by the front end.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "orv/report/diagnostic.h"
#include "orv/tokenList.h"
#include "orv/translateOptions.h"
#include "orv/warnings/warningNames.h"

namespace orv {

// The warnings of `source`, read from `path` and lexed in `mode` into `tokens`, in the order of
// their places; each occurrence once, at its first character. Finding them changes nothing: the
// translation of `tokens` is the same with or without. A source whose bytes and tokens show no
// candidate is not scanned again.
std::vector<Diagnostic> findWarnings(std::string_view path, std::string_view source,
                                     const TokenList& tokens, SqfMode mode);

// findWarnings in steps, for a front end that looks while it translates: lookAtText() goes over the
// bytes once and may run from the start; lookAtTokens() over the tokens once, as soon as the list
// is there (also while another thread still fills it, asking `feed`, when given, instead of the
// list how far it may read); the two may run at the same time. After both, finish() places what
// they found, with a position scan only when there is something to place.
class WarningFinder {
 public:
  WarningFinder(std::string_view path, std::string_view source, const TokenList& tokens,
                SqfMode mode);
  void lookAtText();
  void lookAtTokens(TokenFeed* feed = nullptr);
  // Instead of lookAtText(): whether finish() reads the text. The tests and the fuzz target hold
  // the quick look to what a full reading finds.
  void setTextCandidates(bool candidates) { textCandidates_ = candidates; }
  std::vector<Diagnostic> finish();

  // A warning that the tokens show, placed once the position scan reaches its token.
  struct Finding {
    size_t token;
    std::string_view name;
    std::string message;
    std::string note;  // at the same place, without the line shown again; empty for none
  };

 private:
  std::string_view path_;
  std::string_view source_;
  const TokenList& tokens_;
  SqfMode mode_;
  bool textCandidates_ = false;
  std::vector<Finding> findings_;
};

}  // namespace orv
