// orv-language-server in a real client: Neovim, headless, with its built-in LSP client and the
// configuration that the editor set-up gives (editors/neovim/orv.lua, with its syntax file),
// driven by tests/lsp/e2e.lua: diagnostics, hover, colours, and formatting, a quick fix and a
// rename by the configuration's keys.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/run.h"

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  for (size_t begin = 0; begin <= folders.size();) {
    size_t end = folders.find(':', begin);
    if (end == std::string::npos) end = folders.size();
    fs::path candidate = fs::path(folders.substr(begin, end - begin)) / name;
    if (end > begin && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    begin = end + 1;
  }
  return std::nullopt;
}

TEST(NeovimClient, DiagnosticsHoverColoursFormattingQuickFixAndRenameThroughTheShippedSetUp) {
  std::optional<fs::path> nvim = findProgram("nvim");
  if (!nvim) GTEST_SKIP() << "nvim is not installed (Debian package neovim)";
  fs::path build = fs::path(ORV_BINARY).parent_path();
  ASSERT_TRUE(fs::exists(build / "orv-language-server"));

  orvtest::ScratchDir dir;
  fs::path file = dir.write("main.orv", "var a = 1;\nx = \"\xC3\xA9\xF0\x9F\x98\x80\"+max{a};\n");
  fs::path result = dir.path() / "result";
  fs::path home = dir.path() / "home";
  fs::create_directories(home);
  // The server from this build on the PATH, as the configuration expects it; Neovim's own state
  // and logs in the scratch folder.
  std::string path = build.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  ::setenv("PATH", path.c_str(), 1);
  for (const char* variable :
       {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
    ::setenv(variable, home.c_str(), 1);
  }
  fs::path tests = fs::path(ORV_SOURCE_DIR) / "tests" / "lsp";
  fs::path config = fs::path(ORV_SOURCE_DIR) / "editors" / "neovim" / "orv.lua";
  ::setenv("ORV_LSP_CONFIG", config.c_str(), 1);
  ::setenv("ORV_E2E_FILE", file.c_str(), 1);
  ::setenv("ORV_E2E_RESULT", result.c_str(), 1);

  // The script waits with deadlines of its own; `timeout` ends Neovim should it hang anyway.
  std::vector<std::string> command = {
      nvim->string(), "--headless", "--clean", "-n",
      "-i",           "NONE",       "-c",      "luafile " + (tests / "e2e.lua").string()};
  std::string program = command[0];
  if (std::optional<fs::path> timeout = findProgram("timeout")) {
    command.insert(command.begin(), "300");
    program = timeout->string();
  } else {
    command.erase(command.begin());
  }
  orvtest::RunOptions options;
  options.args = command;
  options.workdir = dir.path();
  orvtest::RunResult run = orvtest::run(program, options);
  EXPECT_EQ(orvtest::readFile(result), "ok\n") << "status " << run.status << "\n" << run.err;
  EXPECT_EQ(run.status, 0);
}

}  // namespace
