// The language server's walk of a workspace, on its own sources: an entry that cannot be read or
// a folder removed during the walk is skipped and the rest still indexed, and a walk that takes
// longer than a moment tells how far it has come.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "lsp/folderWalk.h"
#include "lsp/workspaceIndex.h"
#include "support/run.h"

namespace {

namespace fs = std::filesystem;
namespace lsp = orv::lsp;

// A chain of folders whose path grows past what the system opens by name (ENAMETOOLONG), made
// and removed through descriptors; a source at its bottom cannot be reached by its path.
class TooLongPath {
 public:
  explicit TooLongPath(const fs::path& at) : top_(at) {
    fs::create_directories(at);
    int folder = ::open(at.c_str(), O_DIRECTORY | O_RDONLY);
    for (int depth = 0; depth < kDepth; ++depth) {
      ::mkdirat(folder, kName.c_str(), 0755);
      int next = ::openat(folder, kName.c_str(), O_DIRECTORY | O_RDONLY);
      ::close(folder);
      folder = next;
    }
    int file = ::openat(folder, "deep.orv", O_CREAT | O_WRONLY, 0644);
    ::close(file);
    ::close(folder);
  }
  ~TooLongPath() { removeBelow(::open(top_.c_str(), O_DIRECTORY | O_RDONLY), kDepth); }

 private:
  static constexpr int kDepth = 24;
  static inline const std::string kName = std::string(200, 'd');

  void removeBelow(int folder, int depth) {
    if (depth > 0) {
      removeBelow(::openat(folder, kName.c_str(), O_DIRECTORY | O_RDONLY), depth - 1);
      ::unlinkat(folder, kName.c_str(), AT_REMOVEDIR);
    } else {
      ::unlinkat(folder, "deep.orv", 0);
    }
    ::close(folder);
  }

  fs::path top_;
};

std::set<std::string> relativeTo(const fs::path& root, const std::vector<std::string>& paths) {
  std::set<std::string> relative;
  for (const std::string& path : paths) relative.insert(fs::relative(path, root).string());
  return relative;
}

TEST(WorkspaceWalk, GoesOnPastFoldersItCannotReadOrThatVanish) {
  orvtest::ScratchDir dir;
  fs::path root = dir.path() / "work";
  dir.write("work/a.orv", "");
  dir.write("work/b/gone/lost.orv", "");
  dir.write("work/b/kept.orv", "");
  dir.write("work/c/locked/hidden.orv", "");
  dir.write("work/c/z.orv", "");
  dir.write("work/notes.txt", "");
  fs::create_directory_symlink(root / "b", root / "loop");
  TooLongPath deep(root / "c");
  // Root reads every folder whatever its mode; another user cannot read this one.
  fs::permissions(root / "c" / "locked", fs::perms::none);
  std::vector<std::string> files;
  std::vector<std::string> skipped;
  lsp::FolderWalk walk;
  walk.file = [&](const std::string& path) {
    files.push_back(path);
    return true;
  };
  walk.skipped = [&](const std::string& problem) { skipped.push_back(problem); };
  walk.beforeListing = [&](const std::string& folder) {
    if (fs::path(folder).filename() == "gone") fs::remove_all(folder);
  };
  EXPECT_TRUE(lsp::walkFolder(root.string(), walk));
  fs::permissions(root / "c" / "locked", fs::perms::owner_all);
  std::set<std::string> found = relativeTo(root, files);
  found.erase("c/locked/hidden.orv");  // found only where the walk runs as root
  EXPECT_EQ(found, (std::set<std::string>{"a.orv", "b/kept.orv", "c/z.orv"}));
  auto mentions = [&](const std::string& text) {
    for (const std::string& problem : skipped) {
      if (problem.find(text) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(mentions("gone': No such file or directory")) << testing::PrintToString(skipped);
  EXPECT_TRUE(mentions("File name too long")) << testing::PrintToString(skipped);
}

TEST(WorkspaceWalk, TheIndexWalksBesideItsCallerAndShowsProgress) {
  orvtest::ScratchDir dir;
  for (int i = 0; i < 30; ++i) {
    dir.write("work/f" + std::to_string(i) + ".orv", "func f" + std::to_string(i) + "() {\n}\n");
  }
  TooLongPath deep(dir.path() / "work" / "deep");
  lsp::WorkspaceIndex index;
  index.setFolders({(dir.path() / "work").string()});
  std::vector<std::string> events;
  lsp::WorkspaceIndex::Progress progress;
  progress.after = std::chrono::milliseconds(0);  // shown from the first file on
  progress.begin = [&] { events.push_back("begin"); };
  progress.report = [&](size_t) { events.push_back("report"); };
  progress.end = [&](size_t files) { events.push_back("end " + std::to_string(files)); };
  index.setProgress(progress);
  index.indexFolders();
  index.waitForWalk();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "begin");
  EXPECT_EQ(events.back(), "end 30");
  lsp::WorkspaceIndex::Files files = index.files();
  EXPECT_EQ(files.size(), 30u);
  const lsp::WorkspaceIndex::File& one = *files.at((dir.path() / "work" / "f7.orv").string());
  ASSERT_EQ(one.functions.size(), 1u);
  EXPECT_EQ(one.functions[0].name, "f7");
}

}  // namespace
