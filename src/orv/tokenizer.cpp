#include "orv/tokenizer.h"

#include <cstring>

namespace orv {

TokenList::TokenList(std::initializer_list<std::string_view> texts) : TokenList() {
  for (std::string_view text : texts) append(text);
}

void TokenList::append(std::string_view text) {
  text_.append(text);
  text_.push_back('\n');
  starts_.push_back(text_.size());
}

// ---- Comment removal ---------------------------------------------------------------------------

char nextChar(std::string_view code, size_t i) { return i + 1 < code.size() ? code[i + 1] : '0'; }

size_t skipSingleLineComment(std::string_view code, size_t i) {
  size_t lineFeed = code.find('\n', i);
  return lineFeed == std::string_view::npos ? code.size() : lineFeed;
}

size_t skipMultiLineComment(std::string_view code, size_t i) {
  for (size_t k = code.find('*', i); k != std::string_view::npos; k = code.find('*', k + 1)) {
    if (nextChar(code, k) == '/') return k + 1;
  }
  return code.size() + 1;
}

std::string removeComments(std::string_view code) {
  std::string newcode;
  newcode.reserve(code.size());
  size_t i = 0;
  while (i < code.size()) {
    // Text up to the next slash cannot hold a comment: copy it in one piece.
    size_t slash = code.find('/', i);
    if (slash == std::string_view::npos) slash = code.size();
    newcode.append(code.substr(i, slash - i));
    i = slash;
    if (i >= code.size()) break;
    char following = nextChar(code, i);
    if (following == '/') {
      i = skipSingleLineComment(code, i + 1);
    } else if (following == '*') {
      i = skipMultiLineComment(code, i + 1);
    } else {
      newcode.push_back('/');
    }
    ++i;
  }
  return newcode;
}

// ---- Tokenizer ---------------------------------------------------------------------------------

namespace {

enum CharClass : uint8_t { kOrdinary, kDelimiter, kWhitespace, kBackslash, kQuote };

constexpr std::array<uint8_t, 256> makeClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    auto ch = static_cast<char>(c);
    if (byteArrayContains(delimiter, ch)) {
      classes[c] = kDelimiter;
    } else if (byteArrayContains(whitespace, ch)) {
      classes[c] = kWhitespace;
    } else if (ch == '\\') {
      classes[c] = kBackslash;
    } else if (ch == '"') {
      classes[c] = kQuote;
    } else {
      classes[c] = kOrdinary;
    }
  }
  return classes;
}
constexpr std::array<uint8_t, 256> charClass = makeClasses();

constexpr size_t kLongestKeyword = 7;

// Whether `pending` spells a keyword when the case of A to Z is ignored.
bool isKeyword(std::string_view pending) {
  if (pending.size() < 2 || pending.size() > kLongestKeyword) return false;
  char lowered[kLongestKeyword];
  for (size_t i = 0; i < pending.size(); ++i) {
    char c = pending[i];
    lowered[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return stringArrayContains(keywords, std::string_view(lowered, pending.size()));
}

// Appends source byte `c` as the code point of its value, in UTF-8.
inline void appendConverted(std::string& text, unsigned char c) {
  if (c < 0x80) {
    text.push_back(static_cast<char>(c));
  } else {
    text.push_back(static_cast<char>(c < 0xC0 ? 0xC2 : 0xC3));
    text.push_back(static_cast<char>(c < 0xC0 ? c : c - 0x40));
  }
}

}  // namespace

TokenList Tokenize(std::string_view code, Output& output) {
  TokenList list;
  {
    std::string text = removeComments(code);
    output.write({"CODE:\n", text, "\n"});

    std::string& tokens = list.text_;
    std::vector<uint64_t>& starts = list.starts_;
    tokens.reserve(text.size() + text.size() / 4 + 16);
    starts.reserve(text.size() / 3 + 16);

    bool mask = false;
    bool isstring = false;
    auto pendingSize = [&] { return tokens.size() - starts.back(); };
    auto emit = [&] {
      tokens.push_back('\n');
      starts.push_back(tokens.size());
    };

    for (char ch : text) {
      auto c = static_cast<unsigned char>(ch);
      uint8_t cls = charClass[c];
      if (cls == kBackslash && !mask) {
        tokens.push_back('\\');
        mask = true;
        continue;
      }
      if (cls == kQuote && !mask) {
        tokens.push_back('"');
        isstring = !isstring;
        continue;
      }
      mask = false;
      if (isstring) {
        appendConverted(tokens, c);
      } else if (cls == kDelimiter) {
        if (pendingSize() > 0) emit();
        tokens.push_back(ch);
        emit();
      } else {
        // A keyword ends before any further character; that character, unless it is
        // whitespace, starts the next token.
        size_t pending = pendingSize();
        if (pending >= 2 && pending <= kLongestKeyword &&
            isKeyword(std::string_view(tokens).substr(starts.back()))) {
          emit();
        }
        if (cls != kWhitespace) appendConverted(tokens, c);
      }
    }
    // Pending text at the end is dropped.
    tokens.resize(starts.back());
  }
  output.write({"TOKENS:\n", list.listing()});
  return list;
}

}  // namespace orv
