// The position scan that failure reports use, on arbitrary bytes. It applies the lexer's rules a
// second time, so it must find the tokenizer's tokens, in order, at places in the source that hold
// their first and last characters, and what the lexer dropped at the end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "lexerModel.h"
#include "orv/output.h"
#include "orv/tokenPositions.h"
#include "orv/tokenizer.h"

namespace {

using orvfuzz::require;

std::string convertedByte(char c) {
  std::string text;
  orvfuzz::appendConverted(text, static_cast<unsigned char>(c));
  return text;
}

// Scans `source` and checks every token against `tokens`; stops after token `stopAt`.
orv::ScanEnd scan(std::string_view source, const orv::TokenList& tokens, bool withTexts,
                  size_t stopAt) {
  size_t seen = 0;
  size_t previousLast = 0;
  orv::ScanEnd end =
      orv::scanTokenPositions(source, withTexts, [&](const orv::PositionedToken& found) {
        require(found.index == seen && seen < tokens.size());
        std::string_view token = tokens[seen].token;
        require(found.text == (withTexts ? token : token.substr(0, 8)));
        require(found.first <= found.caret && found.caret <= found.last &&
                found.last < source.size());
        require(seen == 0 || found.first > previousLast);
        require(token.starts_with(convertedByte(source[found.first])));
        require(token.ends_with(convertedByte(source[found.last])));
        previousLast = found.last;
        return seen++ != stopAt;
      });
  require(end.tokenCount == seen);
  require(seen == 0 || end.lastTokenEnd == previousLast + 1);
  return end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);
  orv::NullOutput discard;
  orv::TokenList tokens = orv::Tokenize(source, discard);
  orvfuzz::ModelTokens model = orvfuzz::modelTokenize(orv::removeComments(source));

  for (bool withTexts : {true, false}) {
    orv::ScanEnd end = scan(source, tokens, withTexts, tokens.size());
    require(end.complete && end.tokenCount == tokens.size());
    require((end.droppedText != orv::kNoOffset) == model.dropped);
    require((end.unclosedString != orv::kNoOffset) == model.unclosed);
    if (model.dropped) require(end.droppedText < source.size());
  }
  if (!tokens.empty()) {
    size_t stopAt = tokens.size() / 2;
    orv::ScanEnd end = scan(source, tokens, false, stopAt);
    require(!end.complete && end.tokenCount == stopAt + 1);
  }
  return 0;
}
