// Orv's lexical rules in one header, shared by every lexer (the fast scanner, the position scan),
// the indenter and the tests, so that they cannot drift apart.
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

// Each is a token of its own and ends the text before it.
inline constexpr std::string_view delimiter = "=;{}()<>!,:&|$";
// Dropped outside string literals; it separates nothing. A carriage return is not whitespace.
inline constexpr std::string_view whitespace = " \n\t";
// Engine mode also takes CR for whitespace, so that CR LF and a lone CR end a line.
inline constexpr std::string_view engineWhitespace = " \n\t\r";
// Pending text that spells one of these, ignoring the case of A-Z, ends as a token of its own.
inline constexpr std::array<std::string_view, 13> keywords = {
    "var",  "if",    "while", "switch",  "for",    "each", "func",
    "true", "false", "case",  "default", "return", "sqf"};
// A double quote opens or closes a string literal, inside which everything is text. A backslash
// escapes the next character: an escaped backslash escapes nothing, and an escaped double quote
// neither opens nor closes a string.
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

// Lookup tables over all byte values, so that each test below is one load.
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
constexpr std::array<bool, 256> identifierCharacters() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  return table;
}
inline constexpr std::array<bool, 256> kIdentifierCharacter = identifierCharacters();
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

// Engine mode ends a keyword only at a word boundary, where the next character cannot continue a
// name (a letter, digit, "_" or byte from 0x80 can): `format` and `forEach` stay whole, while
// `var x`, `if(a)` and `return-1` read as in literal mode. Whitespace and the end of the text end
// it too; a keyword pending at the end is a token, where other pending text is dropped. Literal
// mode ends a keyword at any character but a backslash or double quote, and drops it at the end.
constexpr bool continuesName(unsigned char c) {
  return lexicalTables::kContinuesName[c];
}

// A character of an SQF identifier (a variable's or function's name): a letter, digit or "_".
constexpr bool isIdentifierCharacter(unsigned char c) {
  return lexicalTables::kIdentifierCharacter[c];
}

// Keywords compare with A-Z folded to a-z, and nothing else folded.
constexpr char foldKeywordCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline constexpr size_t kLongestKeyword =
    std::max_element(keywords.begin(), keywords.end(), [](std::string_view a, std::string_view b) {
      return a.size() < b.size();
    })->size();

// Whether all of `text` is a keyword, by the case rule.
constexpr bool isKeyword(std::string_view text) {
  if (text.size() > kLongestKeyword) return false;
  char folded[kLongestKeyword] = {};
  for (size_t i = 0; i < text.size(); ++i) folded[i] = foldKeywordCase(text[i]);
  return stringArrayContains(keywords, std::string_view(folded, text.size()));
}

// A source byte in token text: value v as code point v, in UTF-8. Below 0x80 that is the byte
// itself; from 0x80, 0xC2 or 0xC3 and then v with its 0x40 bit cleared. Writes one or two bytes at
// `out` and returns their end.
constexpr char* writeUtf8(unsigned char c, char* out) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else {
    *out++ = static_cast<char>(0xC2 | (c >> 6 & 1));
    *out++ = static_cast<char>(c & 0xBF);
  }
  return out;
}
// The most bytes a source byte takes in token text.
inline constexpr size_t kLongestUtf8 = 2;

inline void appendUtf8(std::string& text, unsigned char c) {
  char converted[kLongestUtf8];
  text.append(converted, writeUtf8(c, converted));
}

// Engine mode reads a source that is valid UTF-8 as UTF-8: its bytes from 0x80 go into token text
// as they are. A source that is not (Latin-1, a damaged file) is read as literal mode reads every
// source, each byte from 0x80 its own character, converted. The bytes of one UTF-8 sequence, and
// the ASCII that delimits tokens, never mix, so a token holds whole characters either way.
//
// Bytes in the character that starts at text[i]: a well-formed UTF-8 sequence (no overlong form,
// no surrogate, nothing past U+10FFFF), or else 1.
constexpr size_t utf8SequenceLength(std::string_view text, size_t i) {
  auto byte = [&](size_t k) -> unsigned {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
  };
  auto tail = [&](size_t k, unsigned low = 0x80, unsigned high = 0xBF) {
    return byte(k) >= low && byte(k) <= high;
  };
  unsigned lead = byte(0);
  if (lead < 0x80 || i >= text.size()) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return tail(1) ? 2 : 1;
  if (lead == 0xE0) return tail(1, 0xA0) && tail(2) ? 3 : 1;
  if (lead == 0xED) return tail(1, 0x80, 0x9F) && tail(2) ? 3 : 1;
  if (lead >= 0xE1 && lead <= 0xEF) return tail(1) && tail(2) ? 3 : 1;
  if (lead == 0xF0) return tail(1, 0x90) && tail(2) && tail(3) ? 4 : 1;
  if (lead >= 0xF1 && lead <= 0xF3) return tail(1) && tail(2) && tail(3) ? 4 : 1;
  if (lead == 0xF4) return tail(1, 0x80, 0x8F) && tail(2) && tail(3) ? 4 : 1;
  return 1;
}

// Engine mode skips a byte order mark at the very start (as Windows editors save UTF-8): it is no
// text, no token, and no part of the CODE listing. Literal mode reads it as three bytes of text.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Where the text of `source` begins for `mode`'s lexer: past a leading byte order mark in engine
// mode, else at 0.
constexpr size_t textStart(std::string_view source, SqfMode mode) {
  return mode == SqfMode::Engine && source.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
}

// Engine mode, in a string literal outside an sqf block: what a backslash and the character it
// escapes become in token text, which is SQF's form, as engine SQF writes it. SQF has no escapes:
// a quote inside a string is doubled. So \" is "" and \\ is \; any other backslash stays, with
// the character after it. Comments end at strings in engine mode too: inside a string literal, //
// and /* are text. Text inside sqf blocks is SQF already and keeps its backslashes.
inline constexpr std::string_view kEscapedQuoteInSqf = "\"\"";

// What the escape and quote rule makes of each character, taken in order.
enum class QuoteRole : uint8_t {
  Backslash,  // an unescaped backslash, which escapes the next character
  Quote,      // an unescaped double quote, which opens or closes a string literal
  InString,   // any other character inside a string literal
  Outside,    // any other character outside one: for the delimiter, keyword and whitespace rules
};

// The rule above, a character at a time (for the plain lexers, and for finding string literals in
// translated text).
class QuoteRule {
 public:
  QuoteRule() = default;
  // SQF's own rule, by which an engine reads engine SQF: a backslash is an ordinary character,
  // and a doubled quote inside a string closes and reopens it.
  static QuoteRule withoutEscapes() {
    QuoteRule rule;
    rule.escapes_ = false;
    return rule;
  }

  QuoteRole take(char c) {
    if (c == kBackslash && !mask_ && escapes_) {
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
  // Whether the characters so far leave a string literal open.
  bool inString() const { return isstring_; }
  // Whether the last character was a backslash that escapes the next.
  bool protectsNext() const { return mask_; }

 private:
  bool mask_ = false;
  bool isstring_ = false;
  bool escapes_ = true;
};

// Engine mode's inline SQF. `sqf` `:` opens an sqf block, unless that `sqf` ends a case label,
// and the block runs to the next token `sqf` (lower case, as the translator compares it; `SQF` is
// block text). Inside a block the lexer keeps whitespace outside strings as tokens of their own,
// each CR LF and lone CR written as a line feed, so that the translator can join the block's
// tokens back into the text as written. Everything else lexes as outside a block. Literal mode
// drops that whitespace as everywhere.
//
// Engine SQF writes a block's text without the surrounding blanks and line ends.
inline constexpr std::string_view sqfBlockBlanks = " \t\n\r";

// A case label runs from a token `case` to the first of "," ":" ";" "{" "}", or to a ")" closing
// no "(" of the label, as the translator reads a label's value.
inline constexpr std::string_view endsCaseLabel = ",:;{}";

class SqfBlockRule {
 public:
  // Takes the list's next token.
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
  // Whether the tokens so far leave an sqf block open.
  bool inBlock() const { return state_ == State::Block; }

 private:
  enum class State : uint8_t { Statements, AfterSqf, CaseLabel, Block };
  State state_ = State::Statements;
  int64_t brackets_ = 0;
};

}  // namespace orv
