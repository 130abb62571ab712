// The README's language guide shows Orv next to what orv makes of it. Every ```orv block there is
// followed by a ```sqf block (the output text it translates to) or an ```error block (the panic
// line it fails with); this test translates each one, so the guide cannot drift from the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "orv/failure.h"
#include "orv/output.h"
#include "orv/parser.h"
#include "orv/tokenizer.h"
#include "support/run.h"

namespace {

struct Block {
  std::string tag;   // the word after the opening fence
  std::string text;  // every line of the block, each with its line feed
  size_t line;       // line of the opening fence in README.md
};

// The language section: between its markers, and nothing outside them.
std::string languageSection(const std::string& readme) {
  const std::string begin = "<!-- section: language -->";
  const std::string end = "<!-- end: language -->";
  size_t from = readme.find(begin);
  size_t to = readme.find(end);
  if (from == std::string::npos || to == std::string::npos || to < from) return "";
  return readme.substr(from, to - from);
}

std::vector<Block> fencedBlocks(const std::string& text, size_t firstLine) {
  std::vector<Block> blocks;
  Block* open = nullptr;
  size_t lineNumber = firstLine;
  for (size_t at = 0; at < text.size(); ++lineNumber) {
    size_t lineEnd = text.find('\n', at);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    std::string_view line(text.data() + at, lineEnd - at);
    at = lineEnd + 1;
    if (line.starts_with("```")) {
      if (open) {
        open = nullptr;
      } else {
        blocks.push_back({std::string(line.substr(3)), "", lineNumber});
        open = &blocks.back();
      }
    } else if (open) {
      open->text.append(line).push_back('\n');
    }
  }
  EXPECT_EQ(open, nullptr) << "a block that is never closed";
  return blocks;
}

std::string translate(const std::string& source) {
  orv::NullOutput listings;
  orv::TokenList tokens = orv::Tokenize(source, listings);
  try {
    return orv::Parse(tokens);
  } catch (const orv::Failure& failure) {
    return std::string("panic: ") + failure.what() + "\n";
  }
}

TEST(Readme, EveryLanguageExampleTranslatesAsShown) {
  std::string readme = orvtest::readFile(std::filesystem::path(ORV_SOURCE_DIR) / "README.md");
  std::string section = languageSection(readme);
  ASSERT_NE(section, "") << "README.md has no language section";
  EXPECT_NE(section.find("\n## Writing Orv\n"), std::string::npos);
  size_t firstLine = 1;
  for (char c : std::string_view(readme).substr(0, readme.find(section))) firstLine += c == '\n';

  std::vector<Block> blocks = fencedBlocks(section, firstLine);
  bool sawTranslation = false, sawFailure = false;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const Block& source = blocks[i];
    SCOPED_TRACE("README.md line " + std::to_string(source.line));
    ASSERT_EQ(source.tag, "orv") << "every example starts with an orv block";
    ASSERT_LT(i + 1, blocks.size()) << "an orv block without its result";
    const Block& result = blocks[++i];
    if (result.tag == "sqf") {
      sawTranslation = true;
      EXPECT_EQ(translate(source.text), result.text);
    } else if (result.tag == "error") {
      sawFailure = true;
      ASSERT_TRUE(result.text.starts_with("panic: ")) << result.text;
      EXPECT_EQ(translate(source.text), result.text);
    } else {
      ADD_FAILURE() << "an orv block is followed by a '" << result.tag << "' block";
    }
  }
  EXPECT_TRUE(sawTranslation) << "no orv/sqf example in the language section";
  EXPECT_TRUE(sawFailure) << "no orv/error example in the language section";
}

}  // namespace
