// The include graph, read from the code. The library's folders include only downwards, no two
// files include each other, and the front ends include only the public headers that
// docs/architecture.md lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/run.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSources = fs::path(ORV_SOURCE_DIR) / "src";

// Every `#include "…"` of every source file under src/, by the file's path below src/.
std::map<std::string, std::vector<std::string>> includesBySource() {
  std::map<std::string, std::vector<std::string>> includes;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSources)) {
    std::string extension = entry.path().extension().string();
    if (extension != ".h" && extension != ".cpp") continue;
    std::string file = fs::relative(entry.path(), kSources).generic_string();
    std::vector<std::string>& named = includes[file];
    std::string text = orvtest::readFile(entry.path());
    for (size_t at = text.find("#include \""); at != std::string::npos;
         at = text.find("#include \"", at + 1)) {
      size_t begin = at + 10;
      named.push_back(text.substr(begin, text.find('"', begin) - begin));
    }
  }
  return includes;
}

// The folder a library file belongs to: "door" for the entry points, "pipeline" for the lexer and
// translator at the top of src/orv/, else its folder's name; empty outside the library.
std::string layerOf(const std::string& file) {
  if (!file.starts_with("orv/")) return {};
  std::string rest = file.substr(4);
  size_t slash = rest.find('/');
  if (slash != std::string::npos) return rest.substr(0, slash);
  std::string stem = rest.substr(0, rest.rfind('.'));
  return stem == "compile" || stem == "sourceTokens" ? "door" : "pipeline";
}

// What each layer may include besides itself.
const std::map<std::string, std::set<std::string>> kBelow = {
    {"base", {}},
    {"pipeline", {"base"}},
    {"threads", {"base", "pipeline"}},
    {"report", {"base", "pipeline"}},
    {"indent", {"base", "pipeline", "threads"}},
    {"warnings", {"base", "pipeline", "report"}},
    {"format", {"base", "pipeline"}},
    {"door", {"base", "pipeline", "threads", "report", "indent", "warnings"}},
};

std::vector<std::string> publicHeaders() {
  std::string doc = orvtest::readFile(fs::path(ORV_SOURCE_DIR) / "docs" / "architecture.md");
  size_t from = doc.find("<!-- public headers -->");
  size_t to = doc.find("<!-- end: public headers -->");
  std::vector<std::string> headers;
  if (from == std::string::npos || to == std::string::npos) return headers;
  for (size_t at = doc.find("- `", from); at < to; at = doc.find("- `", at + 1)) {
    size_t begin = at + 3;
    headers.push_back(doc.substr(begin, doc.find('`', begin) - begin));
  }
  return headers;
}

TEST(Architecture, LibraryFoldersIncludeOnlyDownwards) {
  for (const auto& [file, includes] : includesBySource()) {
    std::string layer = layerOf(file);
    if (layer.empty()) continue;
    ASSERT_TRUE(kBelow.contains(layer)) << file << " is in a folder the layers do not know";
    for (const std::string& included : includes) {
      std::string target = layerOf(included);
      EXPECT_FALSE(target.empty())
          << file << " includes " << included << " from outside the library";
      if (target == layer) continue;
      EXPECT_TRUE(kBelow.at(layer).contains(target))
          << file << " (" << layer << ") includes " << included << " (" << target << ")";
    }
  }
}

TEST(Architecture, NoFilesIncludeEachOther) {
  // A file and its header are one unit; a cycle of units is an include running back up.
  std::map<std::string, std::set<std::string>> uses;
  auto unitOf = [](const std::string& file) { return file.substr(0, file.rfind('.')); };
  for (const auto& [file, includes] : includesBySource()) {
    for (const std::string& included : includes) {
      if (unitOf(included) != unitOf(file)) uses[unitOf(file)].insert(unitOf(included));
    }
  }
  std::map<std::string, int> state;  // 1 while on the path, 2 once done
  std::vector<std::string> path;
  std::string circle;
  auto visit = [&](auto& self, const std::string& unit) -> void {
    state[unit] = 1;
    path.push_back(unit);
    for (const std::string& next : uses[unit]) {
      if (!circle.empty()) break;
      if (state[next] == 1) {
        for (auto at = std::find(path.begin(), path.end(), next); at != path.end(); ++at) {
          circle += *at + " -> ";
        }
        circle += next;
      } else if (state[next] == 0) {
        self(self, next);
      }
    }
    path.pop_back();
    state[unit] = 2;
  };
  for (const auto& [unit, used] : uses) {
    if (state[unit] == 0) visit(visit, unit);
  }
  EXPECT_EQ(circle, "");
}

TEST(Architecture, FrontEndsIncludeOnlyPublicHeaders) {
  std::vector<std::string> listed = publicHeaders();
  ASSERT_FALSE(listed.empty()) << "docs/architecture.md lists no public headers";
  std::set<std::string> headers(listed.begin(), listed.end());
  for (const std::string& header : headers) {
    EXPECT_TRUE(fs::exists(kSources / header)) << "the listed public header " << header;
  }
  for (const auto& [file, includes] : includesBySource()) {
    if (!file.starts_with("main/") && !file.starts_with("orvc/") && !file.starts_with("lsp/")) {
      continue;
    }
    for (const std::string& included : includes) {
      if (!included.starts_with("orv/")) continue;
      EXPECT_TRUE(headers.contains(included))
          << file << " includes the library's own header " << included;
    }
  }
}

}  // namespace
