// workbench_bench: the editor's work that grows with a project, each timed from outside the
// process and checked, so that a fast wrong answer does not pass:
//
//   format  `orvc --format -` on generated programs of each size in FORMAT_SIZES (million bytes,
//           default "1 10 100"), beside `orvc -w` translating the same text; the formatted text
//           must format to itself.
//   rename  textDocument/rename of a function that every one of RENAME_FILES (default 2,000) files
//           of the workspace calls, once the workspace is indexed; every file must be in the edit.
//   index   the first diagnostics of a document opened right after `initialized`, while a
//           workspace of INDEX_FILES (default 20,000) files of INDEX_KB (default 4) kilobytes is
//           being indexed, beside the same without a workspace; also a workspace of 3,000 files
//           of 40 kB, how long each walk takes and the server's peak memory.
//
//   workbench_bench SERVER ORVC [RUNS]
//
// Medians of RUNS (default 5) runs. Workspaces are generated once into $WORKBENCH_TREES (default
// /tmp) and kept for the next run.
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "lsp/serverProcess.h"
#include "lsp/timings.h"
#include "programGenerator.h"

namespace {

using namespace orvbench;

std::string env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeAll(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Runs `program` with `args`, `input` on standard input and standard output into `output`;
// returns the wall time and the exit status.
std::pair<double, int> timed(const std::string& program, const std::vector<std::string>& args,
                             const fs::path& input, const fs::path& output) {
  Clock::time_point start = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open(input.c_str(), O_RDONLY);
    int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {seconds(Clock::now() - start), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

void formatPart(const std::string& orvc, int runs, const fs::path& work) {
  std::cout
      << "\nformat: orvc --format - (medians of " << runs << ")\n"
      << "| size | --format | MB/s | orvc -w | --format / orvc -w |\n|---:|---:|---:|---:|---:|\n";
  std::istringstream sizes(env("FORMAT_SIZES", "1 10 100"));
  for (size_t megabytes; sizes >> megabytes;) {
    fs::path source = work / ("program-" + std::to_string(megabytes) + ".orv");
    writeAll(source, generateProgram(megabytes * 1000000, 1));
    fs::path formatted = work / "formatted.orv";
    std::vector<double> format, translate;
    for (int run = 0; run < runs; ++run) {
      auto [time, status] = timed(orvc, {"--format", "-"}, source, formatted);
      if (status != 0) serverFailed("orvc --format failed");
      format.push_back(time);
      translate.push_back(timed(orvc, {"-w", "-"}, source, "/dev/null").first);
    }
    auto [time, again] = timed(orvc, {"--format", "--check", "-"}, formatted, "/dev/null");
    (void)time;
    if (again != 0) serverFailed("the formatted program does not format to itself");
    double f = median(format), t = median(translate);
    std::printf("| %zu MB | %.3f s | %.0f | %.3f s | %.2f |\n", megabytes, f, megabytes / f, t,
                f / t);
  }
}

// A workspace of `files` generated files of about `kilobytes` each, every one calling `shared`,
// which the first defines; made once and kept.
fs::path workspace(size_t files, size_t kilobytes) {
  std::string name = "orv-workbench-";
  name.append(std::to_string(files)).append("-").append(std::to_string(kilobytes));
  fs::path root = fs::path(env("WORKBENCH_TREES", "/tmp")) / name;
  fs::path done = root / ".complete";
  if (fs::exists(done)) return root;
  fs::remove_all(root);
  for (size_t i = 0; i < files; ++i) {
    std::string text = i == 0 ? "func shared(_x) {\n    return _x;\n}\n" : "";
    text += generateProgram(kilobytes * 1000, i + 1, Traps::Without);
    text.append("\nshared(").append(std::to_string(i)).append(");\n");
    std::string folder = "f", file = "s";
    folder.append(std::to_string(i / 100));
    file.append(std::to_string(i)).append(".orv");
    writeAll(root / folder / file, text);
  }
  writeAll(done, "");
  return root;
}

Json initializeParams(const std::optional<fs::path>& root) {
  return {{"processId", nullptr},
          {"rootUri", root ? Json("file://" + root->string()) : Json(nullptr)},
          {"capabilities", Json::object()}};
}

void request(Server& server, int id, const std::string& method, Json params) {
  server.send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
}
void notify(Server& server, const std::string& method, Json params) {
  server.send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}
Json replyTo(Server& server, int id) {
  return server
      .waitFor([&](const Json& m) { return m.value("id", Json()) == id && !m.contains("method"); })
      .message;
}

// Waits until the server's log says the workspace is indexed; returns when it said so.
Clock::time_point indexed(const fs::path& log) {
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(600);
  while (readAll(log).find("indexed ") == std::string::npos) {
    if (Clock::now() > deadline) serverFailed("the workspace was never indexed");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return Clock::now();
}

// The server's peak resident memory in kB, from /proc.
size_t peakMemory(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::strtoull(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

void stop(Server& server) {
  request(server, 99, "shutdown", Json::object());
  replyTo(server, 99);
  notify(server, "exit", Json::object());
  server.close();
  server.wait();
}

void renamePart(const std::string& program, int runs, const fs::path& work) {
  size_t files = std::stoul(env("RENAME_FILES", "2000"));
  fs::path root = workspace(files, 20);
  Server server(program, work / "rename.log");
  request(server, 1, "initialize", initializeParams(root));
  replyTo(server, 1);
  notify(server, "initialized", Json::object());
  indexed(work / "rename.log");
  std::string uri = "file://" + (root / "open.orv").string();
  notify(server, "textDocument/didOpen",
         {{"textDocument",
           {{"uri", uri}, {"languageId", "orv"}, {"version", 1}, {"text", "shared(1);\n"}}}});
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    Clock::time_point start = Clock::now();
    request(server, 10 + run, "textDocument/rename",
            {{"textDocument", {{"uri", uri}}},
             {"position", {{"line", 0}, {"character", 1}}},
             {"newName", "common"}});
    Json reply = replyTo(server, 10 + run);
    times.push_back(seconds(Clock::now() - start));
    if (reply["result"]["changes"].size() != files + 1) serverFailed("a rename missed files");
  }
  std::printf(
      "\nrename: %zu files of 20 kB and the open document, each calling the function: "
      "%.3f s (median of %d), %.0f files/s\n",
      files, median(times), runs, (files + 1) / median(times));
  stop(server);
}

// From the first byte of a didOpen sent right after `initialized` to its diagnostics.
struct FirstDiagnostics {
  double diagnostics;
  double walk;  // from initialized until the workspace is indexed
  size_t memory;
};

FirstDiagnostics firstDiagnostics(const std::string& program, const std::optional<fs::path>& root,
                                  const fs::path& work, const std::string& document) {
  fs::path log = work / "index.log";
  Server server(program, log);
  request(server, 1, "initialize", initializeParams(root));
  replyTo(server, 1);
  Clock::time_point initialized = Clock::now();
  notify(server, "initialized", Json::object());
  Clock::time_point opened;
  std::string uri = "file://" + (work / "open.orv").string();
  server.send({{"jsonrpc", "2.0"},
               {"method", "textDocument/didOpen"},
               {"params",
                {{"textDocument",
                  {{"uri", uri}, {"languageId", "orv"}, {"version", 1}, {"text", document}}}}}},
              &opened);
  Server::Received published = server.waitFor(
      [](const Json& m) { return m.value("method", "") == "textDocument/publishDiagnostics"; });
  if (published.message["params"]["diagnostics"].size() != 1) {
    serverFailed("the opened document's diagnostics are not its one error");
  }
  FirstDiagnostics result{seconds(published.at - opened), 0, 0};
  if (root) result.walk = seconds(indexed(log) - initialized);
  result.memory = peakMemory(server.pid());
  stop(server);
  return result;
}

void indexPart(const std::string& program, int runs, const fs::path& work) {
  std::string document = generateProgram(40000, 7, Traps::Without) + "\nx = max(a);\n";
  size_t files = std::stoul(env("INDEX_FILES", "20000"));
  size_t kilobytes = std::stoul(env("INDEX_KB", "4"));
  std::cout << "\nindex: first diagnostics of a 40 kB document opened right after initialized "
               "(medians of "
            << runs << ")\n"
            << "| workspace | first diagnostics | walk | peak RSS |\n|---|---:|---:|---:|\n";
  struct Setting {
    std::string name;
    std::optional<fs::path> root;
  };
  std::vector<Setting> settings = {
      {"none", std::nullopt},
      {"3,000 files of 40 kB", workspace(3000, 40)},
      {std::to_string(files) + " files of " + std::to_string(kilobytes) + " kB",
       workspace(files, kilobytes)},
  };
  for (const Setting& setting : settings) {
    std::vector<double> diagnostics, walks;
    size_t memory = 0;
    for (int run = 0; run < runs; ++run) {
      FirstDiagnostics one = firstDiagnostics(program, setting.root, work, document);
      diagnostics.push_back(one.diagnostics);
      walks.push_back(one.walk);
      memory = std::max(memory, one.memory);
    }
    std::printf("| %s | %.3f s | %.2f s | %.0f MB |\n", setting.name.c_str(), median(diagnostics),
                median(walks), memory / 1000.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: workbench_bench SERVER ORVC [RUNS]\n";
    return 2;
  }
  int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  fs::path work = fs::temp_directory_path() / ("orv-workbench-" + std::to_string(::getpid()));
  fs::create_directories(work);
  try {
    std::string parts = env("WORKBENCH_PARTS", "format rename index");
    if (parts.find("format") != std::string::npos) formatPart(argv[2], runs, work);
    if (parts.find("rename") != std::string::npos) renamePart(argv[1], runs, work);
    if (parts.find("index") != std::string::npos) indexPart(argv[1], runs, work);
  } catch (const std::exception& error) {
    std::cerr << "workbench_bench: " << error.what() << "\n";
    fs::remove_all(work);
    return 1;
  }
  fs::remove_all(work);
  return 0;
}
