#include "orv/sourceTokens.h"

#include "orv/base/output.h"
#include "orv/lexicalRules.h"
#include "orv/positionScan.h"
#include "orv/tokenizer.h"

namespace orv {

namespace {

bool isConverted(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

}  // namespace

SourceTokens tokenizeWithPlaces(std::string_view source, SqfMode mode) {
  SourceTokens result;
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
  if (!isConverted(token)) return std::string(token);
  // The source bytes, minus the whitespace the tokenizer drops between them.
  std::string spelled;
  for (char c : source.substr(begin(i), end(i) - begin(i))) {
    if (!byteArrayContains(whitespace, c)) spelled.push_back(c);
  }
  return spelled;
}

}  // namespace orv
