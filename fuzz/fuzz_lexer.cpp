// Comment removal and the tokenizer on arbitrary bytes. Besides the listings' shape, the results
// are compared with a plain model of the lexer's rules, one character at a time, so that a fast
// path that drifts from the rules is caught.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "orv/output.h"
#include "orv/tokenizer.h"

namespace {

using orvfuzz::require;

std::string modelRemoveComments(std::string_view code) {
  auto after = [&](size_t i) { return i + 1 < code.size() ? code[i + 1] : '0'; };
  std::string text;
  size_t i = 0;
  while (i < code.size()) {
    char c = code[i];
    if (c == '/' && after(i) == '/') {
      i = code.find('\n', i + 1);
      if (i == std::string_view::npos) i = code.size();
    } else if (c == '/' && after(i) == '*') {
      // The search for the closing star starts on the opening one.
      size_t k = i + 1;
      while (k < code.size() && !(code[k] == '*' && after(k) == '/')) ++k;
      i = k < code.size() ? k + 1 : code.size();
    } else {
      text.push_back(c);
    }
    ++i;
  }
  return text;
}

void appendConverted(std::string& text, unsigned char c) {
  if (c < 0x80) {
    text.push_back(static_cast<char>(c));
  } else {
    text.push_back(static_cast<char>(0xC0 | (c >> 6)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool isKeywordIgnoringCase(const std::string& pending) {
  std::string lowered = pending;
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::string_view keyword : orv::keywords) {
    if (lowered == keyword) return true;
  }
  return false;
}

std::vector<std::string> modelTokenize(std::string_view text) {
  std::vector<std::string> tokens;
  std::string pending;
  bool mask = false;
  bool isstring = false;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (ch == '\\' && !mask) {
      pending.push_back('\\');
      mask = true;
      continue;
    }
    if (ch == '"' && !mask) {
      pending.push_back('"');
      isstring = !isstring;
      continue;
    }
    bool white = ch == ' ' || ch == '\n' || ch == '\t';
    if (isstring) {
      appendConverted(pending, c);
    } else if (orv::delimiter.find(ch) != std::string_view::npos) {
      if (!pending.empty()) tokens.push_back(pending);
      tokens.emplace_back(1, ch);
      pending.clear();
    } else if (isKeywordIgnoringCase(pending)) {
      tokens.push_back(pending);
      pending.clear();
      if (!white) appendConverted(pending, c);
    } else if (!white) {
      appendConverted(pending, c);
    }
    mask = false;
  }
  return tokens;
}

bool isValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) continue;
    // Converted source bytes are at most two bytes long.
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
  require(text == modelRemoveComments(source));

  orv::StringOutput listings;
  orv::TokenList tokens = orv::Tokenize(source, listings);
  std::string code = "CODE:\n" + text + "\n";
  require(listings.text.compare(0, code.size(), code) == 0);

  std::vector<std::string> model = modelTokenize(text);
  require(tokens.size() == model.size());
  std::string listing;
  for (size_t i = 0; i < tokens.size(); ++i) {
    std::string_view token = tokens[i].token;
    require(!token.empty() && isValidUtf8(token) && token == model[i]);
    listing.append(token).push_back('\n');
  }
  require(tokens.listing() == listing);
  require(listings.text.size() == code.size() + 8 + listing.size());
  require(listings.text.compare(code.size(), std::string::npos, "TOKENS:\n" + listing) == 0);
  return 0;
}
