#include "orv/warningCandidates.h"

#include <array>
#include <cstring>

#include "orv/lexicalRules.h"

namespace orv {

namespace {

enum class Kind : unsigned char { Other, Space, Delimiter, Name, Quote, Backslash };

constexpr std::array<Kind, 256> kinds() {
  std::array<Kind, 256> table{};
  for (int c = 0; c < 256; ++c) {
    auto byte = static_cast<unsigned char>(c);
    bool name = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '_' || c >= 0x80;
    table[c] = isDelimiter(byte)    ? Kind::Delimiter
               : isWhitespace(byte) ? Kind::Space
               : name               ? Kind::Name
               : c == kQuote        ? Kind::Quote
               : c == kBackslash    ? Kind::Backslash
                                    : Kind::Other;
  }
  return table;
}
constexpr std::array<Kind, 256> kKind = kinds();

// Bytes inside a string literal that change nothing: all but a quote, a backslash and a slash.
constexpr std::array<bool, 256> inStringPlain() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = c != kQuote && c != kBackslash && c != '/';
  return table;
}
constexpr std::array<bool, 256> kInStringPlain = inStringPlain();

bool isLowerKeyword(std::string_view word) {
  return stringArrayContains(keywords, word);
}

// Where the comment that starts at `i` ends, past its last character.
size_t commentEnd(std::string_view source, size_t i) {
  if (source[i + 1] == '/') {
    size_t lineFeed = source.find('\n', i + 2);
    return lineFeed == source.npos ? source.size() : lineFeed + 1;
  }
  size_t close = source.find("*/", i + 1);
  return close == source.npos ? source.size() : close + 2;
}

bool startsComment(std::string_view source, size_t i) {
  return source[i] == '/' && i + 1 < source.size() &&
         (source[i + 1] == '/' || source[i + 1] == '*');
}

// Past the `sqf` that closes an inline block whose text starts at `i`, or npos when none does.
// Engine SQF keeps the block's whitespace, so nothing in it is joined. Only a `sqf` right after a
// delimiter (blanks aside) counts: after other text, a lexer that drops the blanks would join the
// two, and one that splits keywords off names would end the block inside a word that begins with
// `sqf`. One at the very end of the text may be dropped.
size_t inlineBlockEnd(std::string_view source, size_t i) {
  QuoteRule quotes;
  size_t word = 0;             // name characters just before `i`
  bool afterDelimiter = true;  // the text kept before the word under way ends with a delimiter
  bool wordAfterDelimiter = false;
  auto spellsSqf = [&](size_t from) {
    return foldKeywordCase(source[from]) == 's' && isKeyword(source.substr(from, 3));
  };
  for (; i < source.size(); ++i) {
    if (startsComment(source, i)) {
      i = commentEnd(source, i) - 1;
      continue;
    }
    auto c = static_cast<unsigned char>(source[i]);
    QuoteRole role = quotes.take(static_cast<char>(c));
    bool outside = role == QuoteRole::Outside;
    if (outside && kKind[c] == Kind::Name) {
      if (word == 0) wordAfterDelimiter = afterDelimiter;
      ++word;
      if (word == 4 && spellsSqf(i - 3)) return std::string_view::npos;
      // A `sqf` at the end of a longer word ends the block for a lexer that splits keywords off
      // the front of names (`varsqf`).
      if (word >= 3 && spellsSqf(i - 2) && (word > 3 || !wordAfterDelimiter)) {
        return std::string_view::npos;
      }
      continue;
    }
    if (word == 3 && spellsSqf(i - 3)) return wordAfterDelimiter ? i : std::string_view::npos;
    if (word > 0) afterDelimiter = false;
    word = 0;
    if (!outside || kKind[c] != Kind::Space)
      afterDelimiter = outside && kKind[c] == Kind::Delimiter;
  }
  return std::string_view::npos;
}

}  // namespace

bool mayHaveTextWarnings(std::string_view source, SqfMode mode) {
  if (std::memchr(source.data(), '\r', source.size()) != nullptr) return true;
  const bool literal = mode == SqfMode::Literal;
  const size_t size = source.size();
  bool fresh = true;      // no text is pending: the last token has ended
  bool lastWord = false;  // the last character kept outside a string continues a word
  bool space = false;     // whitespace was dropped since that character
  bool inWord = false;
  size_t wordStart = 0;
  bool wordFresh = false;  // the word began a pending text
  bool wordPlain = true;   // only name characters, so it may be a keyword
  bool sqfMarker = false;  // the word just ended is the `sqf` of an inline block's marker
  bool inString = false;
  bool protect = false;  // the last character was an unprotected backslash

  // A word ends; `atSpace` when whitespace ends it. A lower-case keyword that began a pending text
  // and ends at whitespace is a token of its own: what follows starts afresh.
  auto endWord = [&](size_t end, bool atSpace) {
    inWord = false;
    std::string_view word = source.substr(wordStart, end - wordStart);
    bool keyword = wordFresh && wordPlain && isLowerKeyword(word);
    sqfMarker = keyword && word == "sqf";
    if (keyword && atSpace) {
      fresh = true;
      lastWord = false;
    }
  };

  for (size_t i = 0; i < size; ++i) {
    if (startsComment(source, i)) {
      i = commentEnd(source, i) - 1;
      continue;
    }
    auto c = static_cast<unsigned char>(source[i]);
    if (inString) {
      if (!protect) {
        // Most of a string is text that only a quote, a backslash or a slash can end.
        while (i + 1 < size && kInStringPlain[static_cast<unsigned char>(source[i])]) ++i;
        c = static_cast<unsigned char>(source[i]);
        if (startsComment(source, i)) {
          i = commentEnd(source, i) - 1;
          continue;
        }
      }
      if (protect) {
        protect = false;
      } else if (c == kBackslash) {
        protect = true;
      } else if (c == kQuote) {
        inString = false;
      }
      continue;
    }
    Kind kind = kKind[c];
    if (protect) {
      // A protected quote opens nothing and a protected backslash protects nothing.
      protect = false;
      if (kind == Kind::Quote) kind = Kind::Name;
      if (kind == Kind::Backslash) kind = Kind::Other;
    }
    switch (kind) {
      case Kind::Space:
        if (inWord) endWord(i, true);
        space = true;
        while (i + 1 < size && kKind[static_cast<unsigned char>(source[i + 1])] == Kind::Space) ++i;
        break;
      case Kind::Delimiter:
        if (inWord) endWord(i, false);
        // Literal SQF drops the blanks of an inline block even after a keyword: it is read in
        // full.
        if (c == ':' && sqfMarker && literal) return true;
        if (c == ':' && sqfMarker) {
          size_t end = inlineBlockEnd(source, i + 1);
          if (end == std::string_view::npos) return true;
          i = end - 1;
        }
        fresh = true;
        lastWord = false;
        space = false;
        sqfMarker = false;
        break;
      case Kind::Name:
      case Kind::Quote:
        if (space && lastWord) return true;
        sqfMarker = false;
        if (!inWord) {
          inWord = true;
          wordStart = i;
          wordFresh = fresh;
          wordPlain = true;
        }
        if (kind == Kind::Quote) {
          inString = true;
          wordPlain = false;
        } else if (literal && wordFresh && wordPlain && i - wordStart >= 2 &&
                   i - wordStart <= kLongestKeyword &&
                   isKeyword(source.substr(wordStart, i - wordStart))) {
          return true;  // the keyword splits the name it begins
        }
        fresh = false;
        lastWord = true;
        space = false;
        // The rest of a word changes nothing but the keyword test, which only literal SQF makes
        // inside a word.
        if (!literal && kind == Kind::Name) {
          while (i + 1 < size && kKind[static_cast<unsigned char>(source[i + 1])] == Kind::Name)
            ++i;
        }
        break;
      case Kind::Backslash:
      case Kind::Other:
        if (inWord) endWord(i, false);
        if (kind == Kind::Backslash) protect = true;
        sqfMarker = false;
        fresh = false;
        lastWord = false;
        space = false;
        break;
    }
  }
  // Text still pending at the end is dropped, an open string with it.
  return inString || !fresh;
}

}  // namespace orv
