// The examples of the language guide (docs/language.md, "Writing Orv"), for the tests that hold
// the guide to the translator and to an SQF engine. An example is an ```orv block and the blocks
// after it up to the next ```orv block: ```sqf (what both modes write), ```sqf engine and ```sqf
// literal (where they differ), or ```error (the panic line, the same in both modes).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/run.h"

namespace orvtest {

struct FencedBlock {
  std::string info;  // what follows the opening fence: "orv", "sqf engine", …
  std::string text;  // every line of the block, each with its line feed
  size_t line;       // line of the opening fence in the guide
};

// The guide's file, relative to the source folder, as the tests name it in their traces.
inline constexpr const char* kLanguageGuide = "docs/language.md";

struct GuideExample {
  FencedBlock source;
  std::vector<FencedBlock> results;
};

struct LanguageGuide {
  std::vector<GuideExample> examples;
  std::string problem;  // what is wrong with the section's layout; empty when nothing is
};

// The examples between the markers of the guide's language section, and nothing outside.
inline LanguageGuide languageGuide() {
  LanguageGuide guide;
  std::string text = readFile(std::filesystem::path(ORV_SOURCE_DIR) / kLanguageGuide);
  const std::string begin = "<!-- section: language -->";
  const std::string end = "<!-- end: language -->";
  size_t from = text.find(begin);
  size_t to = text.find(end);
  if (from == std::string::npos || to == std::string::npos || to < from) {
    guide.problem = std::string(kLanguageGuide) + " has no language section";
    return guide;
  }
  if (text.substr(from, to - from).find("\n## Writing Orv\n") == std::string::npos) {
    guide.problem = "the language section is not headed 'Writing Orv'";
  }
  size_t lineNumber = 1;
  for (size_t i = 0; i < from; ++i) lineNumber += text[i] == '\n';
  FencedBlock* open = nullptr;
  for (size_t at = from; at < to; ++lineNumber) {
    size_t lineEnd = text.find('\n', at);
    if (lineEnd == std::string::npos || lineEnd > to) lineEnd = to;
    std::string_view line(text.data() + at, lineEnd - at);
    at = lineEnd + 1;
    if (!line.starts_with("```")) {
      if (open) open->text.append(line).push_back('\n');
      continue;
    }
    if (open) {
      open = nullptr;
      continue;
    }
    FencedBlock block{std::string(line.substr(3)), "", lineNumber};
    if (block.info == "orv") {
      guide.examples.push_back({block, {}});
      open = &guide.examples.back().source;
    } else if (guide.examples.empty()) {
      guide.problem = "a '" + block.info + "' block at line " + std::to_string(lineNumber) +
                      " before any orv block";
      return guide;
    } else {
      guide.examples.back().results.push_back(block);
      open = &guide.examples.back().results.back();
    }
  }
  if (open) guide.problem = "a block that is never closed, at line " + std::to_string(open->line);
  return guide;
}

}  // namespace orvtest
