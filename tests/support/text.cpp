/*
 * Small helpers without shared state that cut, build and compare strings for tests.
 */
#include "support/text.h"

#include <cctype>

namespace orvtest {

std::string firstLine(std::string_view text) {
  // Without a line feed, find gives npos and substr takes the whole text.
  return std::string(text.substr(0, text.find('\n')));
}

std::string repeat(std::string_view piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text.append(piece);
  return text;
}

std::string listings(std::string_view code, const std::vector<std::string>& tokens) {
  std::string text = "CODE:\n";
  text.append(code).append("\nTOKENS:\n");
  for (const std::string& token : tokens) text.append(token).push_back('\n');
  return text;
}

testing::AssertionResult sameText(std::string_view actual, std::string_view expected) {
  if (actual == expected) return testing::AssertionSuccess();
  // For "ab" against "abc" this stops at 2, the shorter length, where substr still accepts the
  // position and gives an empty piece.
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  constexpr size_t kShown = 60;
  return testing::AssertionFailure()
         << actual.size() << " bytes instead of " << expected.size() << "; they differ from byte "
         << at << ": " << testing::PrintToString(std::string(actual.substr(at, kShown)))
         << " instead of " << testing::PrintToString(std::string(expected.substr(at, kShown)));
}

std::string testName(std::string_view words) {
  std::string name;
  for (char c : words) {
    // isalnum is undefined for negative values, which a plain char from 0x80 may have.
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name.push_back(c);
    } else if (!name.empty() && name.back() != '_') {
      // A leading run adds nothing, but a trailing one stays: " a - b!" becomes "a_b_".
      name.push_back('_');
    }
  }
  return name;
}

}  // namespace orvtest
