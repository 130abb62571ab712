// The position scan that failure reports use, on arbitrary bytes. It applies the lexer's rules a
// second time, so it must find the tokenizer's tokens, in order, at places in the source that hold
// their first and last characters; and what it says the lexer dropped at the end must be what
// follows the last token.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "orv/base/output.h"
#include "orv/lexicalRules.h"
#include "orv/positionScan.h"
#include "orv/sourceEncoding.h"
#include "orv/tokenizer.h"

namespace {

using orvfuzz::require;

// How a source byte begins or ends a token: converted (in engine mode as it is, in a UTF-8
// source), and in an sqf block's whitespace a carriage return is written as a line feed.
std::string convertedByte(char c, orv::SqfMode mode, bool utf8) {
  bool engine = mode == orv::SqfMode::Engine;
  if (engine && c == '\r') return "\n";
  if (engine && utf8) return std::string(1, c);
  std::string text;
  orv::appendUtf8(text, static_cast<unsigned char>(c));
  return text;
}

// Scans `source` and checks every token against `tokens`; stops after token `stopAt`.
orv::ScanEnd scan(std::string_view source, const orv::TokenList& tokens, bool withTexts,
                  size_t stopAt, orv::SqfMode mode) {
  size_t seen = 0;
  size_t previousLast = 0;
  bool utf8 = orv::firstByteNotUtf8(source) == std::string_view::npos;
  orv::ScanEnd end = orv::scanTokenPositions(
      source, withTexts,
      [&](const orv::PositionedToken& found) {
        require(found.index == seen && seen < tokens.size());
        std::string_view token = tokens[seen].token;
        require(found.text == (withTexts ? token : token.substr(0, 8)));
        require(found.first <= found.caret && found.caret <= found.last &&
                found.last < source.size());
        require(seen == 0 || found.first > previousLast);
        require(token.starts_with(convertedByte(source[found.first], mode, utf8)));
        // A CR LF in an sqf block's whitespace is one line feed, which the LF ends.
        require(token.ends_with(convertedByte(source[found.last], mode, utf8)));
        previousLast = found.last;
        return seen++ != stopAt;
      },
      mode);
  require(end.tokenCount == seen);
  require(seen == 0 || end.lastTokenEnd == previousLast + 1);
  return end;
}

// What the lexer drops at the end: after the last token, nothing is pending, so the first
// comment-free character that is not whitespace starts the dropped text, and the quote rule over
// the characters from there tells whether it ends inside a string.
struct Dropped {
  size_t text = orv::kNoOffset;
  size_t unclosedString = orv::kNoOffset;
};
Dropped droppedAfter(std::string_view source, size_t lastTokenEnd, orv::SqfMode mode) {
  Dropped dropped;
  orv::QuoteRule quotes;
  orv::forEachCommentFreeCharacter(
      source, mode, orv::textStart(source, mode), [&](char c, size_t offset) {
        if (offset < lastTokenEnd) return true;
        if (dropped.text == orv::kNoOffset &&
            !orv::isWhitespace(static_cast<unsigned char>(c), mode)) {
          dropped.text = offset;
        }
        if (quotes.take(c) == orv::QuoteRole::Quote && quotes.inString()) {
          dropped.unclosedString = offset;
        }
        return true;
      });
  if (!quotes.inString()) dropped.unclosedString = orv::kNoOffset;
  return dropped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);
  for (orv::SqfMode mode : {orv::SqfMode::Literal, orv::SqfMode::Engine}) {
    orv::NullOutput discard;
    orv::TokenList tokens = orv::Tokenize(source, discard, orv::TranslateOptions{mode});
    for (bool withTexts : {true, false}) {
      orv::ScanEnd end = scan(source, tokens, withTexts, tokens.size(), mode);
      require(end.complete && end.tokenCount == tokens.size());
      Dropped dropped = droppedAfter(source, end.lastTokenEnd, mode);
      require(end.droppedText == dropped.text);
      require(end.unclosedString == dropped.unclosedString);
    }
    if (!tokens.empty()) {
      size_t stopAt = tokens.size() / 2;
      orv::ScanEnd end = scan(source, tokens, false, stopAt, mode);
      require(!end.complete && end.tokenCount == stopAt + 1);
    }
  }
  return 0;
}
