// Comment removal and the tokenizer on arbitrary bytes, in both modes. Besides the listings'
// shape, the results are compared with the position scan, the plain character-at-a-time lexer, so
// a fast path that drifts from the rules is caught.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "orv/base/output.h"
#include "orv/positionScan.h"
#include "orv/sourceEncoding.h"
#include "orv/tokenizer.h"

namespace {

using orvfuzz::require;

// Literal token text is UTF-8 made of converted source bytes, each one or two bytes long.
bool isConvertedText(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) continue;
    if ((c & 0xE0) != 0xC0 || c < 0xC2 || i + 1 >= text.size()) return false;
    if ((static_cast<unsigned char>(text[++i]) & 0xC0) != 0x80) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);

  std::string text = orv::removeComments(source);
  require(text.size() <= source.size());
  std::string plainText;
  orv::forEachCommentFreeCharacter(source, [&](char c, size_t) {
    plainText.push_back(c);
    return true;
  });
  require(text == plainText);

  orv::StringOutput listings;
  orv::TokenList tokens = orv::Tokenize(source, listings);
  std::string code = "CODE:\n" + text + "\n";
  require(listings.text.compare(0, code.size(), code) == 0);

  std::vector<std::string> plain;
  orv::ScanEnd end = orv::scanTokenPositions(source, true, [&](const orv::PositionedToken& token) {
    plain.emplace_back(token.text);
    return true;
  });
  require(end.complete && tokens.size() == plain.size());
  std::string listing;
  for (size_t i = 0; i < tokens.size(); ++i) {
    std::string_view token = tokens[i].token;
    require(!token.empty() && isConvertedText(token) && token == plain[i]);
    listing.append(token).push_back('\n');
  }
  require(tokens.listing() == listing);
  require(listings.text.size() == code.size() + 8 + listing.size());
  require(listings.text.compare(code.size(), std::string::npos, "TOKENS:\n" + listing) == 0);

  // The same built and scanned in small chunks, which end anywhere: inside comments, strings and
  // keywords, and after backslashes.
  size_t window = size == 0 ? 1 : 1 + data[0] % 61;
  orv::StringOutput pieces;
  orv::TokenList inPieces = orv::Tokenize(source, pieces, window);
  require(pieces.text == listings.text && inPieces.size() == tokens.size());

  // Engine mode's rules, whole and in chunks (also inside sqf blocks), against the position scan
  // by the same rules: comments end at strings and a byte order mark is skipped, so the CODE
  // listing is engine mode's own; token text is UTF-8 whether the source's bytes from 0x80 stay
  // as they are (a UTF-8 source) or are converted.
  const orv::TranslateOptions engine{orv::SqfMode::Engine};
  std::string engineText = orv::removeComments(source, orv::SqfMode::Engine);
  require(engineText.size() <= source.size());
  std::string enginePlainText;
  orv::forEachCommentFreeCharacter(source, orv::SqfMode::Engine,
                                   orv::textStart(source, orv::SqfMode::Engine),
                                   [&](char c, size_t) {
                                     enginePlainText.push_back(c);
                                     return true;
                                   });
  require(engineText == enginePlainText);
  std::string engineCode = "CODE:\n" + engineText + "\n";
  orv::StringOutput engineListings;
  orv::TokenList engineTokens = orv::Tokenize(source, engineListings, engine);
  std::vector<std::string> enginePlain;
  orv::ScanEnd engineEnd = orv::scanTokenPositions(
      source, true,
      [&](const orv::PositionedToken& token) {
        enginePlain.emplace_back(token.text);
        return true;
      },
      orv::SqfMode::Engine);
  require(engineEnd.complete && engineTokens.size() == enginePlain.size());
  for (size_t i = 0; i < engineTokens.size(); ++i) {
    std::string_view token = engineTokens[i].token;
    require(!token.empty() && orv::firstByteNotUtf8(token) == std::string_view::npos &&
            token == enginePlain[i]);
  }
  require(engineListings.text.compare(0, engineCode.size(), engineCode) == 0);
  orv::StringOutput enginePieces;
  orv::TokenList engineInPieces = orv::Tokenize(source, enginePieces, window, engine);
  require(enginePieces.text == engineListings.text && engineInPieces.size() == engineTokens.size());
  return 0;
}
