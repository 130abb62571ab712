#include "orv/sourceTokens.h"

#include "orv/base/output.h"
#include "orv/lexicalRules.h"
#include "orv/positionScan.h"
#include "orv/tokenizer.h"

namespace orv {

namespace {

// Whether the token text may differ from its source beyond the whitespace and comments dropped:
// bytes from 0x80 (converted), strings (escapes written in SQF's form in engine mode).
bool mayBeRewritten(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == kQuote) return true;
  }
  return false;
}

}  // namespace

SourceTokens tokenizeWithPlaces(std::string_view source, SqfMode mode) {
  SourceTokens result;
  result.mode_ = mode;
  NullOutput noListings;
  TokenList tokens = Tokenize(source, noListings, TranslateOptions{mode});
  result.texts_.reserve(tokens.listing().size());
  result.textStarts_.reserve(tokens.size() + 1);
  for (size_t i = 0; i < tokens.size(); ++i) {
    result.textStarts_.push_back(result.texts_.size());
    result.texts_.append(tokens[i].token);
  }
  result.textStarts_.push_back(result.texts_.size());
  result.begins_.reserve(tokens.size());
  result.ends_.reserve(tokens.size());
  scanTokenPositions(
      source, false,
      [&](const PositionedToken& token) {
        if (token.index >= tokens.size()) return false;
        result.begins_.push_back(token.first);
        result.ends_.push_back(token.last + 1);
        return true;
      },
      mode);
  // The scan follows the tokenizer's rules and finds the same tokens; should it ever find fewer,
  // tokens without a position are dropped rather than given a wrong one.
  result.textStarts_.resize(result.begins_.size() + 1);
  return result;
}

std::string SourceTokens::spelling(std::string_view source, size_t i) const {
  std::string_view token = text(i);
  if (!mayBeRewritten(token)) return std::string(token);
  // The source bytes, minus the comments and the whitespace outside strings that the tokenizer
  // drops between them.
  std::string spelled;
  QuoteRule quotes;
  forEachCommentFreeCharacter(
      source.substr(begin(i), end(i) - begin(i)), mode_, 0, [&](char c, size_t) {
        bool outside = quotes.take(c) == QuoteRole::Outside;
        if (!outside || !isWhitespace(static_cast<unsigned char>(c), mode_)) {
          spelled.push_back(c);
        }
        return true;
      });
  return spelled;
}

std::vector<TokenPiece> SourceTokens::pieces(std::string_view source, size_t i) const {
  std::vector<TokenPiece> found;
  size_t first = begin(i);
  std::string_view span = source.substr(first, end(i) - first);
  QuoteRule quotes;
  // What the last character kept went into: whitespace dropped between two name characters
  // joins them into one name, as the lexer reads it.
  TokenPiece::Kind last = TokenPiece::Kind::String;
  forEachCommentFreeCharacter(span, mode_, 0, [&](char c, size_t at) {
    auto byte = static_cast<unsigned char>(c);
    size_t offset = first + at;
    bool inString = quotes.inString();
    QuoteRole role = quotes.take(c);
    if (!inString && role == QuoteRole::Outside && isWhitespace(byte, mode_)) return true;
    using Kind = TokenPiece::Kind;
    Kind kind = Kind::Other;
    bool opens = true;
    if (inString) {
      kind = Kind::String;
      opens = false;
    } else if (role == QuoteRole::Quote) {
      kind = Kind::String;
    } else if (role == QuoteRole::Outside && continuesName(byte)) {
      opens = last != Kind::Name && last != Kind::Number;
      kind = !opens ? last : byte >= '0' && byte <= '9' ? Kind::Number : Kind::Name;
    } else {
      opens = last != Kind::Other;
    }
    if (opens || found.empty()) found.push_back({kind, offset, offset, {}});
    found.back().text.push_back(c);
    found.back().end = offset + 1;
    last = kind;
    return true;
  });
  return found;
}

std::vector<std::pair<size_t, size_t>> commentsOf(std::string_view source, SqfMode mode) {
  std::vector<std::pair<size_t, size_t>> comments;
  forEachCommentFreeCharacter(
      source, mode, 0, [](char, size_t) { return true; },
      [&](size_t begin, size_t end) { comments.emplace_back(begin, end); });
  return comments;
}

}  // namespace orv
