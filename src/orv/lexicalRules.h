// The lexical rules of Orv, in one place for every lexer (the fast scanner, the position scan),
// the indenter and the tests: which characters delimit tokens and which are whitespace, the
// keywords and how their case is compared, how a backslash and a double quote protect and quote,
// and how a source byte is written into token text.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "orv/translateOptions.h"

namespace orv {

// Each one a token of its own, which also ends the text before it.
inline constexpr std::string_view delimiter = "=;{}()<>!,:&|$";
// Dropped outside string literals; it separates nothing. A carriage return is not whitespace.
inline constexpr std::string_view whitespace = " \n\t";
// In engine mode a carriage return is whitespace too, so that CR LF and a lone CR end a line.
inline constexpr std::string_view engineWhitespace = " \n\t\r";
// A pending text that spells one of these, the case of A to Z ignored, ends as a token of its own.
inline constexpr std::array<std::string_view, 13> keywords = {
    "var",  "if",    "while", "switch",  "for",    "each", "func",
    "true", "false", "case",  "default", "return", "sqf"};
// A double quote opens or closes a string literal, inside which everything is text. A backslash
// protects the next character from the two: a protected backslash protects nothing, and a protected
// double quote neither opens nor closes a string.
inline constexpr char kBackslash = '\\';
inline constexpr char kQuote = '"';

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

// Membership of every byte value, so that each test below is one look-up.
namespace lexicalTables {
constexpr std::array<bool, 256> membership(std::string_view characters) {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = byteArrayContains(characters, static_cast<char>(c));
  return table;
}
inline constexpr std::array<bool, 256> kDelimiter = membership(delimiter);
inline constexpr std::array<bool, 256> kWhitespace = membership(whitespace);
inline constexpr std::array<bool, 256> kEngineWhitespace = membership(engineWhitespace);
constexpr std::array<bool, 256> nameCharacters() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c >= 0x80;
  }
  return table;
}
inline constexpr std::array<bool, 256> kContinuesName = nameCharacters();
}  // namespace lexicalTables

constexpr bool isDelimiter(unsigned char c) {
  return lexicalTables::kDelimiter[c];
}
constexpr bool isWhitespace(unsigned char c) {
  return lexicalTables::kWhitespace[c];
}
constexpr bool isWhitespace(unsigned char c, SqfMode mode) {
  return mode == SqfMode::Engine ? lexicalTables::kEngineWhitespace[c]
                                 : lexicalTables::kWhitespace[c];
}

// Engine mode ends a keyword only at the end of a word: a pending keyword becomes a token when the
// character after it cannot continue a name (a letter, a digit, "_" or a byte from 0x80 can), so
// that `format` or `forEach` stay whole while `var x`, `if(a)` and `return-1` read as in literal
// mode. A blank or a line end after a keyword ends it too: whitespace ends a word here, although
// it separates nothing elsewhere. So does the end of the text: a keyword pending there is a token,
// where any other pending text is dropped. Literal mode ends a keyword at any character but a
// backslash or a double quote, and drops it at the end of the text.
constexpr bool continuesName(unsigned char c) {
  return lexicalTables::kContinuesName[c];
}

// Keywords are compared with A to Z folded to a to z, and nothing else folded.
constexpr char foldKeywordCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline constexpr size_t kLongestKeyword =
    std::max_element(keywords.begin(), keywords.end(), [](std::string_view a, std::string_view b) {
      return a.size() < b.size();
    })->size();

// Whether the whole of `text` is a keyword, by the keyword case rule.
constexpr bool isKeyword(std::string_view text) {
  if (text.size() > kLongestKeyword) return false;
  char folded[kLongestKeyword] = {};
  for (size_t i = 0; i < text.size(); ++i) folded[i] = foldKeywordCase(text[i]);
  return stringArrayContains(keywords, std::string_view(folded, text.size()));
}

// A source byte in token text: its value v taken as the code point v, written in UTF-8. Below 0x80
// that is the byte itself; from 0x80 on, 0xC2 or 0xC3 and then v with its 0x40 bit cleared.
// Writes one or two bytes at `out` and returns where they end.
constexpr char* writeUtf8(unsigned char c, char* out) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else {
    *out++ = static_cast<char>(0xC2 | (c >> 6 & 1));
    *out++ = static_cast<char>(c & 0xBF);
  }
  return out;
}
// The longest a source byte gets in token text.
inline constexpr size_t kLongestUtf8 = 2;

inline void appendUtf8(std::string& text, unsigned char c) {
  char converted[kLongestUtf8];
  text.append(converted, writeUtf8(c, converted));
}

// What the protection and quoting rule makes of one character, taken in order.
enum class QuoteRole : uint8_t {
  Backslash,  // an unprotected backslash, which protects the next character
  Quote,      // an unprotected double quote, which opens or closes a string literal
  InString,   // any other character inside a string literal
  Outside,    // any other character outside: left to the delimiter, keyword and whitespace rules
};

// The rule above, a character at a time, for the lexers that go one character at a time and for
// finding where string literals are in translated text.
class QuoteRule {
 public:
  QuoteRole take(char c) {
    if (c == kBackslash && !mask_) {
      mask_ = true;
      return QuoteRole::Backslash;
    }
    if (c == kQuote && !mask_) {
      isstring_ = !isstring_;
      return QuoteRole::Quote;
    }
    mask_ = false;
    return isstring_ ? QuoteRole::InString : QuoteRole::Outside;
  }
  // Inside a string literal, after the characters taken so far.
  bool inString() const { return isstring_; }
  // Whether the last character taken was a backslash that protects the next.
  bool protectsNext() const { return mask_; }

 private:
  bool mask_ = false;
  bool isstring_ = false;
};

// Inline SQF in engine mode. The tokens `sqf` `:` open an sqf block, except where that `sqf` ends
// a case label, and the block runs to the next token `sqf` (in small letters, as the translator
// compares it; `SQF` is a token of the block), exactly as the translator reads it. Inside a block
// the lexer keeps the whitespace outside string literals: a run of it ends the text before it and
// is a token of its own, each CR LF and each lone CR in it written as a line feed, so that the
// translator joins the block's tokens into the text as written and trims it. Everything else
// reads as outside a block: delimiters, strings, protection, keywords. Literal mode drops that
// whitespace as everywhere else.
//
// Engine SQF writes a block's text without the blanks and line ends around it.
inline constexpr std::string_view sqfBlockBlanks = " \t\n\r";

// A case label runs from a token `case` to the first of "," ":" ";" "{" "}", or to a ")" that
// closes no "(" of the label, as the translator reads a label's value.
inline constexpr std::string_view endsCaseLabel = ",:;{}";

class SqfBlockRule {
 public:
  // Takes the next token of the list.
  void take(std::string_view token) {
    switch (state_) {
      case State::Block:
        if (token == "sqf") state_ = State::Statements;
        return;
      case State::CaseLabel:
        if (token.size() == 1 &&
            (byteArrayContains(endsCaseLabel, token[0]) || (token[0] == ')' && brackets_ == 0))) {
          state_ = State::Statements;
          break;
        }
        if (token == "(") {
          ++brackets_;
        } else if (token == ")") {
          --brackets_;
        }
        return;
      case State::AfterSqf:
        if (token == ":") {
          state_ = State::Block;
          return;
        }
        state_ = State::Statements;
        break;
      case State::Statements:
        break;
    }
    if (token == "sqf") {
      state_ = State::AfterSqf;
    } else if (token == "case") {
      state_ = State::CaseLabel;
      brackets_ = 0;
    }
  }
  // Whether the tokens taken so far leave an sqf block open.
  bool inBlock() const { return state_ == State::Block; }

 private:
  enum class State : uint8_t { Statements, AfterSqf, CaseLabel, Block };
  State state_ = State::Statements;
  int64_t brackets_ = 0;
};

}  // namespace orv
