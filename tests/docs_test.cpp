// The documentation as a reader meets it: every relative link in README.md and docs/*.md leads to
// a file that exists, and a link with an #anchor to a heading of that file (by GitHub's slugs);
// the README opens with the two set-up commands; and its example is what orvc writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = ORV_SOURCE_DIR;

// The text with its fenced blocks blanked out, line feeds kept, so that offsets and lines stay.
std::string withoutBlocks(const std::string& markdown) {
  std::string text = markdown;
  bool fenced = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    bool fence = text.compare(at, 3, "```") == 0;
    if (fence || fenced) std::fill(text.begin() + at, text.begin() + end, ' ');
    if (fence) fenced = !fenced;
    at = end + 1;
  }
  return text;
}

// The text with its code spans blanked out as well: what is left is where a link can be. A code
// span opens with a run of backticks and closes at the next run of the same length.
std::string prose(const std::string& markdown) {
  std::string text = withoutBlocks(markdown);
  for (size_t at = 0; (at = text.find('`', at)) != std::string::npos;) {
    size_t run = text.find_first_not_of('`', at) - at;
    std::string ticks(run, '`');
    size_t close = text.find(ticks, at + run);
    while (close != std::string::npos && close + run < text.size() && text[close + run] == '`') {
      close = text.find(ticks, text.find_first_not_of('`', close));
    }
    if (close == std::string::npos) break;
    for (size_t i = at; i < close + run; ++i) {
      if (text[i] != '\n') text[i] = ' ';
    }
    at = close + run;
  }
  return text;
}

size_t lineAt(const std::string& text, size_t offset) {
  return static_cast<size_t>(std::count(text.begin(), text.begin() + offset, '\n')) + 1;
}

// GitHub's anchor for a heading: lower case, blanks become hyphens, and every other character but
// letters, digits, '-' and '_' is dropped (bytes from 0x80 are kept, as the letters they mostly
// are); a heading met before gets -1, -2, ….
std::set<std::string> anchorsOf(const std::string& markdown) {
  std::set<std::string> anchors;
  std::map<std::string, int> seen;
  std::string text = withoutBlocks(markdown);
  static const std::regex heading(R"(^#{1,6}[ \t]+(.*?)[ \t#]*$)", std::regex::multiline);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), heading);
       it != std::sregex_iterator(); ++it) {
    std::string title = (*it)[1];
    std::string slug;
    for (char c : title) {
      unsigned char byte = static_cast<unsigned char>(c);
      if (std::isalnum(byte) || c == '-' || c == '_' || byte >= 0x80) {
        slug.push_back(static_cast<char>(std::tolower(byte)));
      } else if (c == ' ') {
        slug.push_back('-');
      }
    }
    int count = seen[slug]++;
    anchors.insert(count == 0 ? slug : slug + "-" + std::to_string(count));
  }
  return anchors;
}

struct Link {
  std::string target;
  size_t line;
};

// Every inline link [text](target) outside code, with the line its target is on.
std::vector<Link> linksOf(const std::string& markdown) {
  std::vector<Link> links;
  std::string text = prose(markdown);
  static const std::regex link(R"(\]\(([^()\s]*)(?:\s+"[^"]*")?\))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator();
       ++it) {
    links.push_back({(*it)[1], lineAt(text, it->position())});
  }
  return links;
}

// What is wrong with the link to `target` in the document `from` (a path below the source folder);
// empty when nothing is.
std::string brokenLink(const fs::path& from, const std::string& target) {
  static const std::regex scheme(R"(^[A-Za-z][A-Za-z0-9+.-]*:)");
  if (std::regex_search(target, scheme) || target.starts_with("//")) return "";  // not relative
  if (target.empty()) return "an empty link";
  size_t hash = target.find('#');
  std::string path = target.substr(0, hash);
  fs::path file = path.empty() ? from : (from.parent_path() / path).lexically_normal();
  if (file.empty() || *file.begin() == "..") return "leads out of the repository";
  if (!fs::exists(kSource / file)) return file.generic_string() + " is missing";
  if (hash == std::string::npos) return "";
  std::string anchor = target.substr(hash + 1);
  if (file.extension() != ".md") return "an anchor into " + file.generic_string() + ", not a page";
  if (!anchorsOf(orvtest::readFile(kSource / file)).contains(anchor)) {
    return file.generic_string() + " has no heading #" + anchor;
  }
  return "";
}

std::vector<fs::path> documents() {
  std::vector<fs::path> pages = {"README.md"};
  for (const fs::directory_entry& entry : fs::directory_iterator(kSource / "docs")) {
    if (entry.path().extension() == ".md")
      pages.push_back(fs::path("docs") / entry.path().filename());
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

TEST(Docs, EveryRelativeLinkLeadsToAFileAndHeadingThatExist) {
  size_t relative = 0;
  for (const fs::path& page : documents()) {
    for (const Link& link : linksOf(orvtest::readFile(kSource / page))) {
      std::string problem = brokenLink(page, link.target);
      EXPECT_EQ(problem, "") << page.generic_string() << ":" << link.line << ": (" << link.target
                             << ")";
      relative += link.target.find(':') == std::string::npos;
    }
  }
  EXPECT_GT(relative, 0u) << "no relative link found";
}

// The link finder and the slugs on the forms the documents use, and on the ones that must not
// count as links.
TEST(Docs, LinksAndAnchorsAreReadAsGitHubReadsThem) {
  std::string page =
      "# The `--indent` pass\n"
      "## Folders, and files!\n"
      "## Folders, and files!\n"
      "See [one](a.md#x), [`code`](b.md) and\n"
      "[split\ntext](c.md \"title\"), not `[in code](d.md)` nor\n"
      "```sh\n"
      "[in a block](e.md)\n"
      "```\n"
      "nor ``a ` [tick](f.md)``.\n";
  std::set<std::string> anchors = {"the---indent-pass", "folders-and-files", "folders-and-files-1"};
  EXPECT_EQ(anchorsOf(page), anchors);
  std::vector<std::string> targets;
  std::vector<size_t> lines;
  for (const Link& link : linksOf(page)) {
    targets.push_back(link.target);
    lines.push_back(link.line);
  }
  EXPECT_EQ(targets, (std::vector<std::string>{"a.md#x", "b.md", "c.md"}));
  EXPECT_EQ(lines, (std::vector<size_t>{4, 4, 6}));
}

TEST(Docs, ABrokenLinkIsReported) {
  EXPECT_EQ(brokenLink("docs/orvc.md", "language.md#diagnostics"), "");
  EXPECT_EQ(brokenLink("README.md", "docs/testing.md"), "");
  EXPECT_EQ(brokenLink("README.md", "https://example.org/x.md"), "");
  EXPECT_EQ(brokenLink("docs/orvc.md", "#warnings"), "");
  EXPECT_EQ(brokenLink("docs/orvc.md", "langauge.md"), "docs/langauge.md is missing");
  EXPECT_EQ(brokenLink("docs/orvc.md", "language.md#no-such-heading"),
            "docs/language.md has no heading #no-such-heading");
  EXPECT_EQ(brokenLink("docs/orvc.md", "#Warnings"), "docs/orvc.md has no heading #Warnings");
  EXPECT_EQ(brokenLink("docs/orvc.md", "../../x.md"), "leads out of the repository");
}

// The README's first line of code builds and runs orv; the second block sets up and tests all.
TEST(Docs, TheReadmeOpensWithTheTwoSetUpCommands) {
  std::string readme = orvtest::readFile(kSource / "README.md");
  const std::string commands =
      "```sh\ncmake --workflow --preset release && ./build/release/orv\n```\n\n"
      "```sh\nscripts/test-all\n```\n";
  size_t first = readme.find("```");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(readme.substr(first, commands.size()), commands);
  EXPECT_EQ(readme.substr(0, first).find('`'), std::string::npos) << "code before the commands";
}

// The README's example is an Orv program and the engine SQF that orvc writes for it.
TEST(Docs, TheReadmeExampleIsWhatOrvcWrites) {
  std::string readme = orvtest::readFile(kSource / "README.md");
  auto block = [&](const std::string& info, size_t from) -> std::pair<std::string, size_t> {
    std::string opening = "\n```" + info + "\n";
    size_t begin = readme.find(opening, from);
    if (begin == std::string::npos) return {"", std::string::npos};
    begin += opening.size();
    size_t end = readme.find("\n```\n", begin - 1);
    return {readme.substr(begin, end + 1 - begin), end};
  };
  auto [source, sourceEnd] = block("orv", 0);
  auto [sqf, sqfEnd] = block("sqf", sourceEnd);
  ASSERT_NE(source, "");
  ASSERT_NE(sqf, "");
  orvtest::ScratchDir dir;
  dir.write("heal.orv", source);
  orvtest::RunResult result = orvtest::runOrvc(dir, {"heal.orv", "-o", "heal.sqf"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(orvtest::readFile(dir.path() / "heal.sqf"), sqf + "\n");
}

}  // namespace
