/*
 * Finds the warnings for one source and returns them as diagnostics with places. Text and tokens
 * are looked at first, which gives findings that know only a token index; finish() then turns
 * indices into byte offsets and offsets into places. Both looks come before finish(), which moves
 * the findings out. Placing walks the source once, so findings are kept in token order by sorting
 * and merging. Without text candidates the token texts are matched against the source; with them,
 * or when that match fails, a position scan places the findings and looks for the text's own
 * warnings.
 */
#include "orv/warnings/warnings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "orv/lexicalRules.h"
#include "orv/positionScan.h"
#include "orv/report/sourcePlaces.h"
#include "orv/sourceEncoding.h"
#include "orv/warnings/engineTraps.h"
#include "orv/warnings/followedTokens.h"
#include "orv/warnings/sqfCommands.h"
#include "orv/warnings/tokenCarets.h"
#include "orv/warnings/warningCandidates.h"

namespace orv {

namespace {

constexpr std::string_view kRunsInEngine =
    "orvc without --literal writes this in a form the engine runs";
// Quoted source text longer than this is cut short.
constexpr size_t kLongestShown = 60;

using Finding = WarningFinder::Finding;

// A text of 60 bytes is shown whole; one of 61 becomes its first 60 and "...", inside the quotes.
std::string quoted(std::string_view text) {
  std::string shown = "'";
  if (text.size() > kLongestShown) {
    shown.append(text.substr(0, kLongestShown)).append("...");
  } else {
    shown.append(text);
  }
  return shown.append("'");
}

// Bytes that join into one word when the whitespace between them is dropped.
bool isWordCharacter(unsigned char c) {
  // The quote counts here, so a string run together with a name is reported too; inlineBlock()
  // asks for name characters alone.
  return continuesName(c) || c == kQuote;
}

bool hasCapital(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::string lowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = foldKeywordCase(c);
  return lower;
}

// Runs on every token, hence a plain loop rather than a library search.
bool isOneOf(std::string_view text, std::string_view characters) {
  if (text.size() != 1) return false;
  for (char c : characters) {
    if (c == text[0]) return true;
  }
  return false;
}

// The warnings that the tokens alone show (names and forms), in token order.
class TokenFinder {
 public:
  TokenFinder(const TokenList& tokens, SqfMode mode, TokenFeed* feed)
      : tokens_(tokens, feed), literal_(mode == SqfMode::Literal) {}

  // Walks the tokens once, remembering only whether the token before lets a statement begin: true
  // at the start and after ';', '{', '}' or ':'. The helpers look ahead by index and leave `i`
  // where it is, so tokens they have read are still visited here.
  std::vector<Finding> find() {
    bool statementStart = true;  // the current token may begin a statement
    for (size_t i = 0; has(i); ++i) {
      std::string_view text = at(i);
      bool start = statementStart;
      statementStart = isOneOf(text, ";{}:");
      if (text.size() == 1) {
        if (text[0] == '$' && start && literal_) commandForm(i);
        continue;
      }
      // The length and first-letter tests come first because they are cheaper than isKeyword(). A
      // token with a capital equals none of the lower-case words below, so after this warning it
      // can still reach the command check in the last branch.
      if (text.size() <= kLongestKeyword && mayBeKeyword(text[0]) && hasCapital(text) &&
          isKeyword(text)) {
        add(i, "keyword-case",
            quoted(text) + " is split off like the keyword " + quoted(lowered(text)) +
                ", but read as a name",
            "keywords are written in lower case: " + quoted(lowered(text)));
      }
      // A first letter that begins no keyword skips all the word comparisons, which is why the
      // command check stands both here and in the last branch.
      if (!mayBeKeyword(text[0])) {
        if (start && at(i + 1) == "(" && isStatementCommand(text)) commandCall(i, text);
      } else if (text == "sqf" && at(i + 1) == ":") {
        // An inline block: SQF text, not Orv statements.
        for (i += 2; has(i) && at(i) != "sqf"; ++i) {
        }
        // `i` now stands on the closing 'sqf' or past the end. The loop's own step passes over it,
        // so the flag has to be set here for the token after the block.
        statementStart = true;
      } else if (text == "func") {
        parameters(i);
      } else if (text == "for") {
        if (at(i + 1) == "var" && has(i + 2)) variable(i + 2, "loop variable");
      } else if (text == "return") {
        if (literal_ && start) {
          add(i, "engine-rejects", "SQF has no 'return': the engine rejects this statement",
              std::string(kRunsInEngine));
        }
      } else if (text == "default") {
        if (literal_ && at(i + 1) == ":") {
          add(i, "engine-rejects",
              "'default:' is a syntax error in SQF, which writes 'default {…}'",
              std::string(kRunsInEngine));
        }
      } else if (text == "case") {
        if (literal_) label(i);
      } else if (start && at(i + 1) == "(" && isStatementCommand(text)) {
        commandCall(i, text);
      }
    }
    // Parameters are checked from their `func`, ahead of the loop, so their findings are sorted
    // back into token order, the order they are placed in.
    auto byToken = [](const Finding& a, const Finding& b) { return a.token < b.token; };
    // The sort is stable so that findings on the same token keep the order they were added in: a
    // parameter spelled 'For' has its global-variable finding before its keyword-case one.
    if (!std::is_sorted(found_.begin(), found_.end(), byToken))
      std::stable_sort(found_.begin(), found_.end(), byToken);
    return std::move(found_);
  }

 private:
  bool has(size_t i) { return tokens_.has(i); }
  std::string_view at(size_t i) { return tokens_.at(i); }

  void add(size_t token, std::string_view name, std::string message, std::string note) {
    found_.push_back({token, name, std::move(message), std::move(note), kNoOffset, {}, kNoOffset});
  }

  // Whether a token that starts with `c` may be a keyword, in either letter case.
  static bool mayBeKeyword(char c) {
    // Built at compile time with one entry per byte value. Both letter cases are entered ('f' -
    // 'a' + 'A' is 'F'), which requires keywords to begin with a lower-case letter. The casts to
    // unsigned char keep bytes from 0x80 on from becoming negative indices.
    static constexpr std::array<bool, 256> initials = [] {
      std::array<bool, 256> table{};
      for (std::string_view keyword : keywords) {
        table[static_cast<unsigned char>(keyword[0])] = true;
        table[static_cast<unsigned char>(keyword[0] - 'a' + 'A')] = true;
      }
      return table;
    }();
    return initials[static_cast<unsigned char>(c)];
  }

  void commandCall(size_t i, std::string_view name) {
    add(i, "command-call",
        quoted(name) + " is an SQF command, but " + quoted(std::string(name) + "(…)") +
            " calls a variable of that name with 'call'",
        "write $" + std::string(name) + "()(…)");
  }

  void variable(size_t i, std::string_view what) {
    std::string_view name = at(i);
    // Passes over names with a leading '_', which are local in SQF, an empty token and lone
    // punctuation. A one-letter name such as 'a' is still checked.
    if (name.empty() || name[0] == '_' || (name.size() == 1 && !continuesName(name[0]))) return;
    add(i, "global-variable",
        std::string(what) + " " + quoted(name) + " is a global variable in SQF",
        "name it " + quoted("_" + std::string(name)) + " to keep it local");
  }

  // `func NAME ( a , b )`: checks each parameter's name.
  void parameters(size_t func) {
    // The name is expected right after `func`, so the '(' must be the second token from it; any
    // other shape is left alone.
    if (at(func + 2) != "(") return;
    for (size_t i = func + 3; has(i); ++i) {
      std::string_view text = at(i);
      // Besides ')', a brace or ';' ends the list, so that an unclosed one does not run on into
      // the body and report its names as parameters.
      if (isOneOf(text, "){};")) return;
      if (text != ",") variable(i, "parameter");
    }
  }

  // A `case` label: its value runs to the first ':'.
  void label(size_t i) {
    size_t colon = i + 1;
    while (has(colon) && !isOneOf(at(colon), ":;{}")) ++colon;
    // The search also stops at ';', '{' and '}' and at the end of the tokens; without a ':' this
    // is no label to judge.
    if (at(colon) != ":") return;
    std::string_view after = at(colon + 1);
    // In `case 1: case 2: {…}` the finding goes on the first `case`, the one without a body.
    if (after == "case" || after == "default") {
      add(i, "engine-rejects",
          "this label has no body of its own: labels that share a body fail at run time in SQF",
          std::string(kRunsInEngine));
    } else if (after == "}") {
      add(i, "engine-rejects",
          "a label without a body before the closing '}' is a syntax error in SQF",
          std::string(kRunsInEngine));
    }
  }

  // `$name(left)(right)` as a statement: --literal writes each operand list in brackets, which
  // makes a single operand an array.
  void commandForm(size_t dollar) {
    std::string_view name = at(dollar + 1);
    size_t i = dollar + 2;
    bool single = false;
    // Both operand lists must be there, though either may be empty. `$name(a)(b, c)` counts 1 and
    // 2 arguments and is reported; `$name()(a, b)` counts 0 and 2 and is not; `$name(a)` alone
    // returns at the second round.
    for (int side = 0; side < 2; ++side) {
      if (at(i) != "(") return;
      size_t arguments = 0;
      int64_t depth = 0;
      // The opening '(' is already passed, so a ')' at depth 0 closes this list. Any token before
      // it makes the count at least 1, and only commas at depth 0 add to it: `(f(a, b), c)` gives
      // 2, since the comma inside f's parentheses is met at depth 1.
      for (++i;; ++i) {
        // The tokens ended inside the list, so its arguments cannot be counted and nothing is
        // reported.
        if (!has(i)) return;
        std::string_view text = at(i);
        if (text == "(") ++depth;
        if (text == ")" && depth-- == 0) break;
        if (arguments == 0) arguments = 1;
        if (text == "," && depth == 0) ++arguments;
      }
      single = single || arguments == 1;
      ++i;
    }
    if (!single) return;
    add(dollar, "engine-rejects",
        "--literal writes each operand of " + quoted("$" + std::string(name)) +
            " in brackets: a single operand becomes an array, which the command rejects or "
            "misreads",
        std::string(kRunsInEngine));
  }

  FollowedTokens tokens_;
  bool literal_;
  std::vector<Finding> found_;
};

// What the whitespace inside one token's source range did.
struct SpanFacts {
  bool joined = false;
  bool lineFeed = false;              // the first joining whitespace run holds a line feed
  size_t lineEnd = kNoOffset;         // just past the text before that line feed
  size_t carriageReturn = kNoOffset;  // the first carriage return outside a string
  std::string shown;                  // the text as written, each whitespace run one space
};

// Reads the bytes from `first` to `last`, both included, with comments left out. A join is a
// whitespace run outside strings whose neighbours on both sides satisfy `joins`. For "foo", a line
// feed, two spaces and "bar" with `first` at 10, `shown` is "foo bar", `lineFeed` is true and
// `lineEnd` is 13, just past the last 'o'.
SpanFacts walkSpan(std::string_view source, size_t first, size_t last, bool engine,
                   bool (*joins)(unsigned char)) {
  SpanFacts facts;
  QuoteRule quotes;
  bool inRun = false;
  bool runLineFeed = false;
  bool lastJoins = false;
  size_t lastKept = first;
  SqfMode mode = engine ? SqfMode::Engine : SqfMode::Literal;
  forEachCommentFreeCharacter(source.substr(first, last - first + 1), mode, 0,
                              [&](char c, size_t at) {
                                size_t offset = first + at;
                                auto byte = static_cast<unsigned char>(c);
                                // The quote rule carries its state from character to character, so
                                // it must see each one exactly once and in order, before any early
                                // return.
                                bool outside = quotes.take(c) == QuoteRole::Outside;
                                // In engine mode a carriage return belongs to the whitespace run.
                                // In literal mode it is recorded below and then handled as a kept
                                // byte, which ends the run and appears in `shown`.
                                if (outside && (isWhitespace(byte) || (engine && c == '\r'))) {
                                  if (!inRun) facts.shown.push_back(' ');
                                  runLineFeed = (inRun && runLineFeed) || c == '\n';
                                  inRun = true;
                                  return true;
                                }
                                if (outside && c == '\r' && facts.carriageReturn == kNoOffset)
                                  facts.carriageReturn = offset;
                                // Only the first join is recorded, so `lineFeed` and `lineEnd`
                                // describe the same place; later runs still add their space to
                                // `shown`.
                                if (inRun && lastJoins && joins(byte) && !facts.joined) {
                                  facts.joined = true;
                                  facts.lineFeed = runLineFeed;
                                  facts.lineEnd = lastKept + 1;
                                }
                                inRun = false;
                                runLineFeed = false;
                                lastJoins = joins(byte);
                                lastKept = offset;
                                facts.shown.push_back(c);
                                return true;
                              });
  return facts;
}

// Whether whitespace outside comments lies in [from, to).
bool blanksBetween(std::string_view source, size_t from, size_t to) {
  bool blanks = false;
  forEachCommentFreeCharacter(source.substr(from, to - from), [&](char c, size_t) {
    blanks = blanks || isWhitespace(static_cast<unsigned char>(c));
    return !blanks;
  });
  return blanks;
}

// The first line of the text from `offset` on, without trailing whitespace.
std::string_view lineFrom(std::string_view source, size_t offset) {
  std::string_view line = source.substr(offset);
  // When there is no line feed, find() returns npos and substr() keeps everything up to the end of
  // the source.
  line = line.substr(0, line.find('\n'));
  while (!line.empty() &&
         (isWhitespace(static_cast<unsigned char>(line.back())) || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line;
}

// A warning at `offset`; its first note at the same place, a second one at `lineOffset`.
Diagnostic warningAt(std::string_view path, size_t offset, std::string_view name,
                     std::string message, std::string note, size_t lineOffset,
                     std::string_view lineNote) {
  // Fills in byte offsets only; finish() replaces them with full places once all warnings are in
  // order.
  Diagnostic diagnostic;
  diagnostic.severity = Severity::Warning;
  diagnostic.name = std::string(name);
  diagnostic.file = std::string(path);
  diagnostic.place.offset = offset;
  diagnostic.message = std::move(message);
  // The last member of a note says whether it comes with an excerpt: not for the one at the
  // warning's own place, but for the one that points elsewhere. Empty texts add no note, so
  // callers can pass an offset without one.
  if (!note.empty()) diagnostic.notes.push_back({{offset}, std::move(note), false});
  if (!lineNote.empty()) diagnostic.notes.push_back({{lineOffset}, std::string(lineNote), true});
  return diagnostic;
}

// The warning for a source that is not UTF-8, at its first byte that is not.
Diagnostic encodingWarning(std::string_view path, std::string_view source, size_t offset) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto byte = static_cast<unsigned char>(source[offset]);
  // The high half of the byte selects the first digit and the low half the second: 0xE9 gives 14
  // and 9, shown as "0xE9".
  std::string shown = {'0', 'x', kHex[byte >> 4], kHex[byte & 15]};
  return warningAt(path, offset, "encoding",
                   "byte " + shown +
                       " is not UTF-8, so the file is read as Latin-1: each byte from 0x80 is "
                       "one character",
                   "save the file as UTF-8, unless Latin-1 is meant", kNoOffset, {});
}

// How many findings one pass over the tokens places, as the position scan does: those before the
// first whose token comes before its predecessor's, which is never reached, nor any after it.
size_t placedFindings(const std::vector<Finding>& findings) {
  // Tokens 3, 7, 5, 9 give 2, because 5 comes before 7. Equal neighbours are fine: 3, 3, 7 gives
  // 3. Findings in token order are all counted.
  size_t placed = 0;
  for (; placed < findings.size(); ++placed) {
    if (placed > 0 && findings[placed].token < findings[placed - 1].token) break;
  }
  return placed;
}

// Places the findings by matching the tokens' texts against the source, for a source with no text
// candidates; nullopt when the texts do not match.
std::optional<std::vector<Diagnostic>> placeFindings(std::string_view path, std::string_view source,
                                                     const TokenList& tokens, SqfMode mode,
                                                     std::vector<Finding>& findings) {
  std::vector<size_t> wanted;
  wanted.reserve(findings.size());
  size_t placed = placedFindings(findings);
  // `wanted` takes the findings from the front without gaps, so caret k belongs to finding k in
  // the loop below.
  for (size_t k = 0; k < placed; ++k) wanted.push_back(findings[k].token);
  std::optional<std::vector<size_t>> carets = findTokenCarets(source, tokens, mode, wanted);
  // This return must come before any message is moved out, because finish() then hands the same
  // findings to TextFinder.
  if (!carets) return std::nullopt;
  std::vector<Diagnostic> found;
  found.reserve(wanted.size());
  for (size_t k = 0; k < wanted.size(); ++k) {
    Finding& finding = findings[k];
    found.push_back(warningAt(path, (*carets)[k], finding.name, std::move(finding.message),
                              std::move(finding.note), finding.noteOffset, finding.tokenNote));
  }
  return found;
}

// Places every finding and looks for the text's own warnings, in one position scan.
class TextFinder {
 public:
  TextFinder(std::string_view path, std::string_view source, SqfMode mode,
             std::vector<Finding> findings, bool textCandidates)
      : path_(path),
        source_(source),
        mode_(mode),
        literal_(mode == SqfMode::Literal),
        findings_(std::move(findings)),
        text_(textCandidates) {}

  std::vector<Diagnostic> find() {
    ScanEnd end = scanTokenPositions(
        source_, true, [this](const PositionedToken& token) { return visit(token); }, mode_);
    // With `text_` set, visit() never stops the scan itself, so what was dropped at the end of the
    // source can be judged here.
    if (text_ && end.complete && end.droppedCaret != kNoOffset) {
      add(end.droppedCaret, "dropped-text",
          end.unclosedString != kNoOffset
              ? "this string is never closed: it is dropped with the rest of the file"
              : quoted(lineFrom(source_, end.droppedCaret)) + " is dropped: no delimiter ends it",
          {}, kNoOffset, {});
    }
    return std::move(found_);
  }

 private:
  enum class Block { None, Marker, Inline };

  bool visit(const PositionedToken& token) {
    // A loop, since several findings may sit on one token. The test is for equality: a finding
    // whose token has already gone by would block itself and all after it, hence the need for
    // token order.
    for (; next_ < findings_.size() && findings_[next_].token == token.index; ++next_) {
      Finding& finding = findings_[next_];
      add(token.caret, finding.name, std::move(finding.message), std::move(finding.note),
          finding.noteOffset, finding.tokenNote);
    }
    // With no text to examine, the scan is only needed until the last finding is placed.
    if (!text_) return next_ < findings_.size();
    std::string_view text = token.text;
    // Follows `sqf : … sqf` over the tokens: `sqf` sets Marker, a ':' directly after it sets
    // Inline, and the next `sqf` goes back to None. `inBlock` is true only for the tokens between
    // the ':' and the closing `sqf`; the delimiters themselves are treated as ordinary words.
    bool inBlock = block_ == Block::Inline && text != "sqf";
    if (block_ == Block::Inline) {
      if (!inBlock) block_ = Block::None;
    } else if (text == "sqf") {
      block_ = Block::Marker;
    } else {
      block_ = block_ == Block::Marker && text == ":" ? Block::Inline : Block::None;
    }
    if (inBlock && !literal_) {
      // Engine SQF keeps the block's text as written.
      previous_ = {};
      return true;
    }
    if (inBlock) {
      inlineBlock(token);
    } else {
      words(token);
    }
    if (literal_) keywordPrefix(token);
    // Must stay last: inlineBlock() and keywordPrefix() compare the current token with the one
    // before it.
    previous_ = {token.first, token.last, std::string(text), isKeyword(text)};
    return true;
  }

  void words(const PositionedToken& token) {
    SpanFacts facts = walkSpan(source_, token.first, token.last, !literal_, isWordCharacter);
    // Only the first carriage return is reported, since a file with CRLF line ends has one on each
    // line.
    if (literal_ && facts.carriageReturn != kNoOffset && !sawCarriageReturn_) {
      sawCarriageReturn_ = true;
      add(facts.carriageReturn, "carriage-return",
          "a carriage return outside a string is no whitespace in --literal: it joins the text "
          "after it",
          "save the file with LF line ends, or compile without --literal", kNoOffset, {});
    }
    // "foo" and "bar" on two lines give 'foo bar' is read as one name, 'foobar', with the note
    // about the ';' just past "foo". When the blanks hold no line feed, the note's text is empty
    // and warningAt() leaves it out.
    if (!facts.joined) return;
    add(token.caret, "joined-words",
        quoted(facts.shown) + " is read as one name, " + quoted(token.text), {}, facts.lineEnd,
        facts.lineFeed ? "a ';' may be missing here" : "");
  }

  void inlineBlock(const PositionedToken& token) {
    SpanFacts facts = walkSpan(source_, token.first, token.last, false,
                               [](unsigned char c) { return continuesName(c); });
    bool joined = facts.joined;
    // Names can also be joined across two tokens: the one before ends in a name character, this
    // one begins with one, and blanks lie between them. The test for empty text covers the state
    // before any token has been stored, when `last` is no real position.
    if (!joined && !previous_.text.empty() && continuesName(source_[token.first]) &&
        continuesName(source_[previous_.last])) {
      joined = blanksBetween(source_, previous_.last + 1, token.first);
    }
    if (!joined) return;
    add(token.caret, "inline-sqf-joined",
        "--literal removes the blanks inside 'sqf: … sqf', which joins two names here",
        std::string(kRunsInEngine), kNoOffset, {});
  }

  // Applies when a keyword and the next token touch, with no byte between them, and that token
  // goes on like a name: `forx` read as `for` and `x`.
  void keywordPrefix(const PositionedToken& token) {
    if (!previous_.keyword || token.first != previous_.last + 1 ||
        !continuesName(static_cast<unsigned char>(source_[token.first]))) {
      return;
    }
    // The warning is placed at the keyword, before the current token, so `found_` may fall out of
    // offset order; finish() sorts it.
    add(previous_.first, "keyword-prefix",
        quoted(previous_.text + std::string(token.text)) + " is read as the keyword " +
            quoted(previous_.text) + " followed by " + quoted(token.text),
        std::string(kRunsInEngine), kNoOffset, {});
  }

  void add(size_t offset, std::string_view name, std::string message, std::string note,
           size_t lineOffset, std::string_view lineNote) {
    found_.push_back(
        warningAt(path_, offset, name, std::move(message), std::move(note), lineOffset, lineNote));
  }

  // `first` and `last` are the offsets of the token's first and last byte, so the byte after the
  // token is at `last + 1`. Empty text means there is no token to compare with.
  struct Previous {
    size_t first = 0;
    size_t last = 0;
    std::string text;
    bool keyword = false;
  };

  std::string_view path_;
  std::string_view source_;
  SqfMode mode_;
  bool literal_;
  std::vector<Finding> findings_;
  size_t next_ = 0;
  bool text_;
  Block block_ = Block::None;
  Previous previous_;
  bool sawCarriageReturn_ = false;
  std::vector<Diagnostic> found_;
};

}  // namespace

WarningFinder::WarningFinder(std::string_view path, std::string_view source,
                             const TokenList& tokens, SqfMode mode)
    : path_(path), source_(source), tokens_(tokens), mode_(mode) {}

void WarningFinder::lookAtText() {
  // Reads only the source, so it does not depend on how far the token list has been filled.
  textCandidates_ = mayHaveTextWarnings(source_, mode_);
  // In literal mode this stays unset, and finish() does not ask for it there.
  if (mode_ == SqfMode::Engine) notUtf8_ = firstByteNotUtf8(source_);
}

void WarningFinder::lookAtTokens(TokenFeed* feed) {
  // Engine mode's traps are looked for in two passes of their own, beside this one on threads of
  // their own when the list is still being filled.
  std::array<std::vector<Finding>, 2> traps;
  // Declared after `traps` on purpose: destruction runs in reverse order and a jthread joins when
  // destroyed, so if an exception leaves this function, both threads have ended before the vectors
  // they write to go away.
  std::array<std::jthread, 2> trapLooks;
  const bool engine = mode_ == SqfMode::Engine;
  // Each call writes only its own element of `traps`, so the two threads need no lock between
  // them. Nothing here reads an element until its thread has been joined.
  auto look = [this, &traps](size_t k, TokenFeed* following) {
    traps[k] = findEngineTraps(tokens_, following, run_, path_,
                               k == 0 ? TrapPart::Scopes : TrapPart::Calls);
  };
  if (engine && feed != nullptr) {
    for (size_t k = 0; k < 2; ++k) trapLooks[k] = std::jthread(look, k, feed);
  }
  findings_ = TokenFinder(tokens_, mode_, feed).find();
  if (!engine) return;
  for (size_t k = 0; k < 2; ++k) {
    // Without a feed no thread was started, and the same two looks run here one after the other.
    if (trapLooks[k].joinable()) {
      trapLooks[k].join();
    } else {
      look(k, nullptr);
    }
  }
  auto byToken = [](const Finding& a, const Finding& b) { return a.token < b.token; };
  for (std::vector<Finding>& found : traps) {
    if (found.empty()) continue;
    // Kept as an index, because insert() may reallocate and make iterators invalid.
    size_t middle = findings_.size();
    findings_.insert(findings_.end(), std::make_move_iterator(found.begin()),
                     std::make_move_iterator(found.end()));
    // Both halves must already be in token order. The merge is stable, so on one token the
    // findings from TokenFinder come first, then those of the Scopes part, then those of the Calls
    // part.
    std::inplace_merge(findings_.begin(), findings_.begin() + static_cast<std::ptrdiff_t>(middle),
                       findings_.end(), byToken);
  }
}

namespace {

// The carets of the tokens that findings' notes point at, stored in the findings.
void placeNotes(std::string_view source, const TokenList& tokens, SqfMode mode,
                std::vector<Finding>& findings) {
  std::vector<size_t> wanted;
  for (const Finding& finding : findings) {
    if (finding.noteToken != kNoOffset) wanted.push_back(finding.noteToken);
  }
  if (wanted.empty()) return;
  // Several notes may point at the same token, and the scan below compares with one wanted index
  // at a time, so the list must be ascending and without duplicates: 9, 4, 9 becomes 4, 9.
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  std::optional<std::vector<size_t>> carets = findTokenCarets(source, tokens, mode, wanted);
  // The texts did not match the source, so a position scan finds the carets instead. `wanted` is
  // not empty here, and the scan is told to stop after its last entry, which keeps `wanted[next]`
  // in range.
  if (!carets) {
    carets.emplace();
    size_t next = 0;
    scanTokenPositions(
        source, false,
        [&](const PositionedToken& token) {
          if (token.index == wanted[next]) {
            carets->push_back(token.caret);
            ++next;
          }
          return next < wanted.size();
        },
        mode);
    // Tokens that the scan never reached get kNoOffset, so `carets` has one entry for each wanted
    // token.
    carets->resize(wanted.size(), kNoOffset);
  }
  for (Finding& finding : findings) {
    if (finding.noteToken == kNoOffset) continue;
    // Always an exact hit, since each note token was put into `wanted` above.
    auto at = std::lower_bound(wanted.begin(), wanted.end(), finding.noteToken);
    finding.noteOffset = (*carets)[static_cast<size_t>(at - wanted.begin())];
    // A note without a place is dropped by emptying its text; the warning itself stays.
    if (finding.noteOffset == kNoOffset) finding.tokenNote.clear();
  }
}

}  // namespace

std::vector<Diagnostic> findWarnings(std::string_view path, std::string_view source,
                                     const TokenList& tokens, SqfMode mode) {
  WarningFinder finder(path, source, tokens, mode);
  finder.lookAtText();
  finder.lookAtTokens();
  return finder.finish();
}

std::vector<Diagnostic> WarningFinder::finish() {
  std::string_view path = path_;
  std::string_view source = source_;
  const TokenList& tokens = tokens_;
  SqfMode mode = mode_;
  bool textCandidates = textCandidates_;
  std::vector<Finding> findings = std::move(findings_);
  std::vector<Diagnostic> warnings;
  if (tokens.empty()) {
    if (mode == SqfMode::Engine) {
      Diagnostic empty;
      empty.severity = Severity::Warning;
      empty.name = "empty";
      empty.file = std::string(path);
      empty.message = "no tokens to translate; the SQF is empty";
      // Goes straight into the result, ahead of the warnings below, and is given no source place.
      warnings.push_back(std::move(empty));
    }
    // The source may still end in dropped text.
  }
  // Engine mode reads a source that is not UTF-8 byte by byte.
  std::optional<Diagnostic> encoding;
  if (mode == SqfMode::Engine) {
    // Computed here only if lookAtText() has not already stored it.
    size_t notUtf8 = notUtf8_ ? *notUtf8_ : firstByteNotUtf8(source);
    if (notUtf8 != std::string_view::npos) encoding = encodingWarning(path, source, notUtf8);
  }
  if (findings.empty() && !textCandidates && !encoding) return warnings;
  // Must run before the findings are placed, because both ways of placing copy `noteOffset` into
  // the diagnostic.
  placeNotes(source, tokens, mode, findings);
  std::optional<std::vector<Diagnostic>> placed;
  if (!textCandidates) placed = placeFindings(path, source, tokens, mode, findings);
  std::vector<Diagnostic> found;
  if (placed) {
    // Reached with text candidates or after a failed match. If the encoding warning is the only
    // one, there is nothing to scan for and `found` stays empty.
    found = std::move(*placed);
  } else if (!findings.empty() || textCandidates) {
    found = TextFinder(path, source, mode, std::move(findings), textCandidates).find();
  }
  auto byPlace = [](const Diagnostic& a, const Diagnostic& b) {
    return a.place.offset < b.place.offset;
  };
  // Warnings found in the tokens alone are sorted already.
  if (!std::is_sorted(found.begin(), found.end(), byPlace))
    std::stable_sort(found.begin(), found.end(), byPlace);
  // The encoding warning goes in at its place, after those at the same offset.
  if (encoding) {
    found.insert(std::upper_bound(found.begin(), found.end(), *encoding, byPlace),
                 std::move(*encoding));
  }
  PlaceFinder places(source);
  // Notes are placed in the order of their places: one may point far back (where a function is
  // defined), and following each from the warning before it would read the source again and again.
  std::vector<size_t> noteOffsets;
  // Until the last loop replaces it, a note's place holds only its byte offset. Notes at 40, 5 and
  // 40 give the offsets 5 and 40, each resolved once and then found again by binary search.
  for (const Diagnostic& diagnostic : found) {
    for (const DiagnosticNote& note : diagnostic.notes) noteOffsets.push_back(note.place.offset);
  }
  std::sort(noteOffsets.begin(), noteOffsets.end());
  noteOffsets.erase(std::unique(noteOffsets.begin(), noteOffsets.end()), noteOffsets.end());
  std::vector<SourcePlace> notePlaces;
  notePlaces.reserve(noteOffsets.size());
  PlaceFinder noteFinder(source);
  for (size_t offset : noteOffsets) notePlaces.push_back(noteFinder.sourcePlace(offset));
  for (Diagnostic& diagnostic : found) {
    diagnostic.place = places.sourcePlace(diagnostic.place.offset);
    for (DiagnosticNote& note : diagnostic.notes) {
      auto at = std::lower_bound(noteOffsets.begin(), noteOffsets.end(), note.place.offset);
      note.place = notePlaces[static_cast<size_t>(at - noteOffsets.begin())];
    }
    warnings.push_back(std::move(diagnostic));
  }
  return warnings;
}

}  // namespace orv
