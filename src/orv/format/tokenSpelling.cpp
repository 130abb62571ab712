#include "orv/format/tokenSpelling.h"

#include "orv/lexicalRules.h"
#include "orv/positionScan.h"

namespace orv {

namespace {

bool hasHighBytes(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// Whether the run of name characters that ends `kept` ends in a keyword: --literal would have
// split that keyword off, and a blank after it ends it before a quote as nothing else does.
bool endsInKeyword(std::string_view kept) {
  size_t run = 0;
  while (run < kept.size() && run < kLongestKeyword &&
         continuesName(static_cast<unsigned char>(kept[kept.size() - 1 - run]))) {
    ++run;
  }
  for (size_t length = 2; length <= run; ++length) {
    if (isKeyword(kept.substr(kept.size() - length))) return true;
  }
  return false;
}

}  // namespace

void appendSpelling(std::string& out, std::string_view source, size_t begin, size_t end,
                    std::string_view text, bool utf8) {
  std::string_view span = source.substr(begin, end - begin);
  if (!utf8 && hasHighBytes(span)) {
    out.append(span);
    return;
  }
  // The common case: nothing dropped and nothing converted, so the text is the source's bytes.
  if (span.size() == text.size() && !hasHighBytes(text)) {
    out.append(span);
    return;
  }
  bool comment = false;
  forEachCommentFreeCharacter(
      span, SqfMode::Engine, 0, [](char, size_t) { return true; },
      [&](size_t, size_t) { comment = true; });
  if (comment) {
    out.append(span);
    return;
  }
  size_t start = out.size();
  QuoteRule quotes;
  bool dropped = false;  // whitespace was dropped since the last byte kept
  for (char c : span) {
    bool protectedByBackslash = quotes.protectsNext();
    QuoteRole role = quotes.take(c);
    if (role == QuoteRole::Outside &&
        isWhitespace(static_cast<unsigned char>(c), SqfMode::Engine)) {
      // A blank that a backslash protects takes the protection from the character after it.
      if (protectedByBackslash) out.push_back(' ');
      dropped = !protectedByBackslash;
      continue;
    }
    // Joined, a '/' and a '/' or '*' would open a comment.
    if (dropped && (((role == QuoteRole::Quote || role == QuoteRole::Backslash) &&
                     endsInKeyword(std::string_view(out).substr(start))) ||
                    (out.size() > start && out.back() == '/' && (c == '/' || c == '*')))) {
      out.push_back(' ');
    }
    dropped = false;
    out.push_back(c);
  }
}

}  // namespace orv
