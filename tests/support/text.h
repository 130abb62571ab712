// Building and comparing the texts that tests expect.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace orvtest {

// The text up to its first line feed, without it.
std::string firstLine(std::string_view text);

std::string repeat(std::string_view piece, size_t times);

// What orv writes before its OUTPUT section: the comment-free text and one token per line.
std::string listings(std::string_view code, const std::vector<std::string>& tokens);

// Whether two texts are equal; if not, the message gives their sizes, the first differing byte
// and a little of each from there, instead of printing megabytes.
testing::AssertionResult sameText(std::string_view actual, std::string_view expected);

// A name for a test made of `words`: each run of characters other than letters and digits becomes
// one underscore.
std::string testName(std::string_view words);

}  // namespace orvtest
