// The translator on token lists that the tokenizer would rarely or never make: the input is one
// token per line (empty lines are skipped, since no token is empty), so any text may be a token,
// delimiters and keywords included.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.h"
#include "orv/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  orv::TokenList tokens;
  while (!input.empty()) {
    size_t lineFeed = input.find('\n');
    std::string_view line = input.substr(0, lineFeed);
    if (!line.empty()) tokens.append(line);
    input.remove_prefix(lineFeed == std::string_view::npos ? input.size() : lineFeed + 1);
  }
  orvfuzz::checkTranslation(tokens, nullptr);
  return 0;
}
