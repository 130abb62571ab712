// The tokenizer and the translator on arbitrary bytes, as orv runs them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.h"
#include "orv/base/output.h"
#include "orv/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);
  orv::NullOutput discard;
  orv::TokenList tokens = orv::Tokenize(source, discard);
  orvfuzz::checkTranslation(tokens, &source);
  return 0;
}
