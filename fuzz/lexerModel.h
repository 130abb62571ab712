// A plain model of the lexer's rules, one character at a time, for the fuzz targets to compare
// the real lexer and the position scan with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "orv/tokenizer.h"

namespace orvfuzz {

inline std::string modelRemoveComments(std::string_view code) {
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

inline void appendConverted(std::string& text, unsigned char c) {
  if (c < 0x80) {
    text.push_back(static_cast<char>(c));
  } else {
    text.push_back(static_cast<char>(0xC0 | (c >> 6)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

inline bool isKeywordIgnoringCase(const std::string& pending) {
  std::string lowered = pending;
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::string_view keyword : orv::keywords) {
    if (lowered == keyword) return true;
  }
  return false;
}

struct ModelTokens {
  std::vector<std::string> tokens;
  bool dropped = false;   // pending text was left at the end
  bool unclosed = false;  // and it was inside a string literal
};

inline ModelTokens modelTokenize(std::string_view text) {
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
  return {tokens, !pending.empty(), !pending.empty() && isstring};
}

inline bool isValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) continue;
    // Converted source bytes are at most two bytes long.
    if ((c & 0xE0) != 0xC0 || c < 0xC2 || i + 1 >= text.size()) return false;
    if ((static_cast<unsigned char>(text[++i]) & 0xC0) != 0x80) return false;
  }
  return true;
}

}  // namespace orvfuzz
