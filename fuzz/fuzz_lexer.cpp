// Comment removal and the tokenizer on arbitrary bytes. Besides the listings' shape, the results
// are compared with a plain model of the lexer's rules, one character at a time, so that a fast
// path that drifts from the rules is caught.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "lexerModel.h"
#include "orv/output.h"
#include "orv/tokenizer.h"

using orvfuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);

  std::string text = orv::removeComments(source);
  require(text.size() <= source.size());
  require(text == orvfuzz::modelRemoveComments(source));

  orv::StringOutput listings;
  orv::TokenList tokens = orv::Tokenize(source, listings);
  std::string code = "CODE:\n" + text + "\n";
  require(listings.text.compare(0, code.size(), code) == 0);

  std::vector<std::string> model = orvfuzz::modelTokenize(text).tokens;
  require(tokens.size() == model.size());
  std::string listing;
  for (size_t i = 0; i < tokens.size(); ++i) {
    std::string_view token = tokens[i].token;
    require(!token.empty() && orvfuzz::isValidUtf8(token) && token == model[i]);
    listing.append(token).push_back('\n');
  }
  require(tokens.listing() == listing);
  require(listings.text.size() == code.size() + 8 + listing.size());
  require(listings.text.compare(code.size(), std::string::npos, "TOKENS:\n" + listing) == 0);

  // The same made and scanned in small pieces, which end anywhere: inside comments, strings and
  // keywords, and after backslashes.
  orv::StringOutput pieces;
  orv::TokenList inPieces = orv::Tokenize(source, pieces, size == 0 ? 1 : 1 + data[0] % 61);
  require(pieces.text == listings.text && inPieces.size() == tokens.size());
  return 0;
}
