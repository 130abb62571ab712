// The lexer: comment removal and the tokenizer, which writes the CODE and TOKENS listings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orv/output.h"

namespace orv {

// A token is its text and nothing else; the text lives in the TokenList it came from.
struct Token {
  std::string_view token;
};

// The token list, stored compactly: every token's text followed by a line feed in one buffer (which
// is exactly the body of the TOKENS listing), plus where each text starts. Nothing is allocated per
// token.
class TokenList {
 public:
  size_t size() const { return starts_.size() - 1; }
  bool empty() const { return size() == 0; }
  Token operator[](size_t i) const {
    return Token{std::string_view(text_.data() + starts_[i], starts_[i + 1] - starts_[i] - 1)};
  }
  // Every token's text, each followed by one line feed, in list order.
  std::string_view listing() const { return text_; }

  // Building, for the tokenizer and for tests.
  TokenList() : starts_{0} {}
  explicit TokenList(std::initializer_list<std::string_view> texts);
  void append(std::string_view text);

 private:
  friend TokenList Tokenize(std::string_view code, Output& output);
  std::string text_;
  std::vector<uint64_t> starts_;  // starts_[i] is where token i begins; one entry past the last
};

inline constexpr std::string_view delimiter = "=;{}()<>!,:&|$";
inline constexpr std::array<std::string_view, 13> keywords = {
    "var", "if", "while", "switch", "for", "each", "func",
    "true", "false", "case", "default", "return", "sqf"};
inline constexpr std::string_view whitespace = " \n\t";

constexpr bool byteArrayContains(std::string_view haystack, char needle) {
  for (char c : haystack) {
    if (c == needle) return true;
  }
  return false;
}

constexpr bool stringArrayContains(std::span<const std::string_view> haystack,
                                   std::string_view needle) {
  for (std::string_view candidate : haystack) {
    if (candidate == needle) return true;
  }
  return false;
}

// Comment removal. Positions are indexes into `code`.
char nextChar(std::string_view code, size_t i);
size_t skipSingleLineComment(std::string_view code, size_t i);
size_t skipMultiLineComment(std::string_view code, size_t i);
std::string removeComments(std::string_view code);

// Removes comments, writes the CODE listing, splits the comment-free text into tokens, writes the
// TOKENS listing and returns the tokens. Never fails, except when `output` cannot be written.
TokenList Tokenize(std::string_view code, Output& output);

}  // namespace orv
