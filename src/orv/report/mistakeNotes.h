// Notes on the common mistakes behind a failure, where the cause is plain from the tokens: a ';'
// missing at a line end, the '{' still open when the tokens run out, a '//' comment that hid a '}'
// or ';', `else if` read as one name, a call with two arguments inside an expression.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orv/base/failure.h"
#include "orv/positionScan.h"
#include "orv/translateOptions.h"

namespace orv {

struct MistakeNote {
  size_t offset;  // where in the source
  std::string message;
  bool excerpt;  // shown with an excerpt
};

// Clues to the mistake behind a failure, gathered from the tokens before the failing one during
// the report's position scan, so that a report scans the source once.
class MistakeClues {
 public:
  // The clues for a failure at token `failing` (the list's size when the tokens ran out).
  explicit MistakeClues(size_t failing) : failing_(failing) {}
  // Takes the scan's next token; false once it is the failing one, where the scan may stop.
  bool take(const PositionedToken& token);

 private:
  friend std::vector<MistakeNote> mistakeNotes(const Failure& failure, std::string_view source,
                                               const MistakeClues& clues, SqfMode mode);
  struct Open {
    size_t brace;
    size_t head;  // the body's statement, if it is a switch
  };

  size_t failing_;
  bool atStatementStart_ = true;
  bool headIsSwitch_ = false;
  PositionedToken previous_;  // the token before the failing one; its text is not kept
  bool hasPrevious_ = false;
  std::string head_;  // the first bytes of the statement's first token
  size_t headAt_ = kNoOffset;
  int64_t parentheses_ = 0;       // open since the statement began
  std::vector<Open> open_;        // open bodies, innermost last
  PositionedToken failingToken_;  // its text is not kept
  std::string failingText_;
  bool hasFailing_ = false;
};

// The notes for `failure` of `source` (lexed in `mode`), in report order, from the clues of a scan
// up to the failing token.
std::vector<MistakeNote> mistakeNotes(const Failure& failure, std::string_view source,
                                      const MistakeClues& clues, SqfMode mode);

}  // namespace orv
