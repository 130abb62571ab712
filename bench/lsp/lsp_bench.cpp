// lsp_bench: how long orv-language-server takes from the first byte of a large document's didOpen
// (and of a didChange) to its publishDiagnostics, beside `orvc FILE -o /dev/null` with the same
// mode and warning options on the same text. The two alternate, RUNS times each; medians are
// reported. Every published result is checked against orvc's report (severity, line, message,
// warning name and note count of each diagnostic), so a fast wrong answer does not pass.
//
// After the didChange, five more follow back to back, the last with the document's own text and
// the others with a comment added: the edits arrive faster than a check, so only the last text
// should be checked. Its time is from the first byte of the last change to its diagnostics; the
// "early" column counts the results published for the four texts before it (at most the first
// of them, which may be checked while the others arrive).
//
//   lsp_bench SERVER ORVC [RUNS [SIZE_MB [SEED]]]
//
// With LSP_BENCH_CASE set to a case's name, only that case runs (for a profile of the server).
// With LSP_BENCH_BASELINE set to another server (a build from before a change), that server takes
// its turn in every run too, and its row follows, so that before and after come from one run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/serverProcess.h"
#include "lsp/timings.h"
#include "programGenerator.h"

namespace {

using orvbench::frame;
using orvbench::median;
using orvbench::seconds;
using orvbench::Server;
namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(120);

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what);
}

struct Case {
  std::string name;
  std::string text;
  std::string mode;  // "engine" or "literal"
  std::vector<std::string> warnings;
};

// A diagnostic in the terms both sides can give: "warning 6 parameter ... [global-variable] 1".
using Summary = std::vector<std::string>;

std::string summaryLine(std::string_view severity, size_t line, std::string_view message,
                        std::string_view code, size_t notes) {
  std::ostringstream out;
  out << severity << ' ' << line << ' ' << message << " [" << code << "] " << notes;
  return out.str();
}

// orvc's report on standard error: "FILE:LINE:COLUMN: warning: MESSAGE [-WNAME]", or "FILE: ..."
// for the whole file, each note on a line of its own after its diagnostic; the source lines and
// carets between them are skipped.
Summary orvcSummary(const std::string& report, const std::string& file) {
  Summary summary;
  std::optional<std::string> severity;
  size_t line = 0;
  std::string message, code;
  size_t notes = 0;
  auto flush = [&] {
    if (severity) summary.push_back(summaryLine(*severity, line, message, code, notes));
    severity.reset();
  };
  std::istringstream in(report);
  for (std::string text; std::getline(in, text);) {
    if (!text.starts_with(file + ":")) continue;
    std::string_view rest = std::string_view(text).substr(file.size() + 1);
    size_t place = 0;
    if (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') {
      place = std::strtoull(std::string(rest).c_str(), nullptr, 10);
      rest.remove_prefix(rest.find(':') + 1);  // past the line
      rest.remove_prefix(rest.find(':') + 1);  // past the column
    }
    if (rest.starts_with(" ")) rest.remove_prefix(1);
    size_t colon = rest.find(": ");
    if (colon == rest.npos) continue;
    std::string_view kind = rest.substr(0, colon);
    std::string_view said = rest.substr(colon + 2);
    if (kind == "note") {
      ++notes;
      continue;
    }
    if (kind != "warning" && kind != "error") continue;
    flush();
    severity = std::string(kind);
    line = place == 0 ? 1 : place;
    code.clear();
    if (said.ends_with("]")) {
      size_t open = said.rfind(" [-W");
      if (open != said.npos) {
        code = said.substr(open + 4, said.size() - open - 5);
        if (code.starts_with("error=")) code.erase(0, 6);
        said = said.substr(0, open);
      }
    }
    message = said;
    notes = 0;
  }
  flush();
  std::sort(summary.begin(), summary.end());
  return summary;
}

Summary serverSummary(const Json& diagnostics) {
  Summary summary;
  for (const Json& d : diagnostics) {
    size_t notes = d.contains("relatedInformation") ? d["relatedInformation"].size() : 0;
    summary.push_back(summaryLine(d["severity"] == 1 ? "error" : "warning",
                                  d["range"]["start"]["line"].get<size_t>() + 1,
                                  d["message"].get<std::string>(), d.value("code", ""), notes));
  }
  std::sort(summary.begin(), summary.end());
  return summary;
}

// The text as an editor holds it: JSON carries UTF-8 alone, so a byte outside a well-formed
// sequence (the generator writes some) becomes U+FFFD, as the editor would show it.
std::string asUtf8(const std::string& text) {
  return Json::parse(Json(text).dump(-1, ' ', false, Json::error_handler_t::replace))
      .get<std::string>();
}

// Wall-clock seconds of `orvc FILE -o /dev/null` with the case's options; its standard error goes
// to `report`.
double runOrvc(const std::string& orvc, const Case& c, const fs::path& file,
               const fs::path& report) {
  std::vector<std::string> arguments = {orvc, file.string(), "-o", "/dev/null"};
  if (c.mode == "literal") arguments.push_back("--literal");
  arguments.insert(arguments.end(), c.warnings.begin(), c.warnings.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  Clock::time_point start = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    int err = ::open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) ::dup2(err, 2);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Clock::time_point end = Clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) fail("orvc did not run");
  return seconds(end - start);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Times {
  std::vector<double> orvc, open, change, lastOfFive;
  std::vector<double> early;  // results published for the texts before the last of five
};

bool isPublish(const Json& message, int64_t version) {
  return message.value("method", "") == "textDocument/publishDiagnostics" &&
         message["params"].value("version", int64_t{-1}) == version;
}

// The most diagnostics the server shows for a file; past them it shows one more that counts the
// rest.
constexpr size_t kMostDiagnostics = 1000;

// Whether `got` is what a server that shows at most kMostDiagnostics shows for `expected`: that
// many of them, the errors among them, and a closing one that counts the rest.
bool cappedAlike(const Json& diagnostics, const Summary& expected) {
  if (expected.size() <= kMostDiagnostics || diagnostics.size() != kMostDiagnostics + 1)
    return false;
  const Json& closing = diagnostics.back();
  std::string count = std::to_string(expected.size() - kMostDiagnostics) + " more diagnostics";
  if (closing["severity"] != 3 || !closing["message"].get<std::string>().starts_with(count))
    return false;
  Json shown = diagnostics;
  shown.erase(shown.size() - 1);
  Summary got = serverSummary(shown);
  size_t errors = std::count_if(expected.begin(), expected.end(),
                                [](const std::string& line) { return line.starts_with("error"); });
  size_t gotErrors = std::count_if(
      got.begin(), got.end(), [](const std::string& line) { return line.starts_with("error"); });
  return std::includes(expected.begin(), expected.end(), got.begin(), got.end()) &&
         gotErrors == std::min(errors, kMostDiagnostics);
}

void checkDiagnostics(const Json& publish, const Summary& expected, const std::string& what) {
  const Json& diagnostics = publish["params"]["diagnostics"];
  if (cappedAlike(diagnostics, expected)) return;
  Summary got = serverSummary(diagnostics);
  if (got == expected) return;
  std::string first;
  for (size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
    std::string a = i < got.size() ? got[i] : "(none)";
    std::string b = i < expected.size() ? expected[i] : "(none)";
    if (a != b) {
      first = "\n  server: " + a + "\n  orvc:   " + b;
      break;
    }
  }
  fail(what + ": the server published " + std::to_string(got.size()) +
       " diagnostics, orvc reports " + std::to_string(expected.size()) + first);
}

void runServer(const std::string& program, const Case& c, const Summary& expected,
               const fs::path& work, Times& times) {
  Server server(program, work / "server.log");
  const std::string uri = "file://" + (work / "bench.orv").string();
  Json options = {{"mode", c.mode}, {"warnings", c.warnings}};
  server.send({{"jsonrpc", "2.0"},
               {"id", 1},
               {"method", "initialize"},
               {"params",
                {{"processId", nullptr},
                 {"rootUri", nullptr},
                 {"capabilities", Json::object()},
                 {"initializationOptions", options}}}});
  server.waitFor([](const Json& m) { return m.value("id", 0) == 1; });
  server.send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", Json::object()}});

  Clock::time_point start;
  server.send({{"jsonrpc", "2.0"},
               {"method", "textDocument/didOpen"},
               {"params",
                {{"textDocument",
                  {{"uri", uri}, {"languageId", "orv"}, {"version", 1}, {"text", c.text}}}}}},
              &start);
  Server::Received opened = server.waitFor([](const Json& m) { return isPublish(m, 1); });
  times.open.push_back(seconds(opened.at - start));
  checkDiagnostics(opened.message, expected, c.name + ", didOpen");

  auto change = [&](int64_t version, const std::string& text, Clock::time_point* at) {
    server.send({{"jsonrpc", "2.0"},
                 {"method", "textDocument/didChange"},
                 {"params",
                  {{"textDocument", {{"uri", uri}, {"version", version}}},
                   {"contentChanges", {{{"text", text}}}}}}},
                at);
  };
  change(2, c.text, &start);
  Server::Received changed = server.waitFor([](const Json& m) { return isPublish(m, 2); });
  times.change.push_back(seconds(changed.at - start));
  checkDiagnostics(changed.message, expected, c.name + ", didChange");

  for (int64_t version = 3; version < 7; ++version) {
    change(version, c.text + "\n// edit " + std::to_string(version) + "\n", nullptr);
  }
  change(7, c.text, &start);
  std::vector<Server::Received> before;
  Server::Received last = server.waitFor([](const Json& m) { return isPublish(m, 7); }, &before);
  times.lastOfFive.push_back(seconds(last.at - start));
  checkDiagnostics(last.message, expected, c.name + ", the last of five didChange");
  times.early.push_back(
      static_cast<double>(std::count_if(before.begin(), before.end(), [](auto& r) {
        return r.message.value("method", "") == "textDocument/publishDiagnostics";
      })));

  server.send({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}, {"params", nullptr}});
  server.waitFor([](const Json& m) { return m.value("id", 0) == 2; });
  server.send({{"jsonrpc", "2.0"}, {"method", "exit"}, {"params", nullptr}});
  if (server.wait() != 0) fail("the server did not exit with status 0");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 6) {
    std::fprintf(stderr, "usage: lsp_bench SERVER ORVC [RUNS [SIZE_MB [SEED]]]\n");
    return 2;
  }
  std::string server = argv[1];
  std::string orvc = argv[2];
  int runs = argc > 3 ? std::atoi(argv[3]) : 7;
  double megabytes = argc > 4 ? std::strtod(argv[4], nullptr) : 10;
  uint64_t seed = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 1;
  auto size = static_cast<size_t>(megabytes * 1e6);

  std::string clean = asUtf8(orvbench::generateProgram(size, seed, orvbench::Traps::Without));
  std::string traps = asUtf8(orvbench::generateProgram(size, seed, orvbench::Traps::With));
  // Failing: the last '}' of the clean program taken out, so that its last body stays open.
  std::string failing = clean;
  failing.erase(failing.rfind('}'), 1);
  // One line of 320 KB, a warning every 8 bytes: positions on a long line, and the diagnostics
  // past the most a file shows.
  std::string longLine;
  while (longLine.size() < (size_t{320} << 10)) longLine += "hint(1);";
  std::vector<Case> cases = {
      {"clean", clean, "engine", {}},
      {"failing", failing, "engine", {}},
      {"warnings -w", traps, "engine", {"-w"}},
      {"warnings", traps, "engine", {}},
      {"literal, warnings -Wno-global-variable", traps, "literal", {"-Wno-global-variable"}},
      {"one line of 320 KB, warnings", longLine, "engine", {}},
  };

  fs::path work = fs::temp_directory_path() / ("lsp-bench-" + std::to_string(::getpid()));
  fs::create_directories(work);
  std::printf("%d alternating runs per case, medians in seconds; %g MB documents (seed %llu)\n",
              runs, megabytes, static_cast<unsigned long long>(seed));
  std::printf(
      "didOpen, didChange: from its first byte written to its diagnostics read; -orvc: less orvc's "
      "time;\nlast/5: the last of five didChange in a row; early: results published for the four "
      "before it\n");
  std::printf("%-40s %6s %8s %8s %8s %8s %8s %8s %6s\n", "case", "diags", "orvc", "didOpen",
              "-orvc", "didChange", "-orvc", "last/5", "early");
  int status = 0;
  const char* only = std::getenv("LSP_BENCH_CASE");
  const char* baseline = std::getenv("LSP_BENCH_BASELINE");
  for (const Case& c : cases) {
    if (only && c.name != only) continue;
    try {
      fs::path file = work / "bench.orv";
      std::ofstream(file, std::ios::binary) << c.text;
      Times times;
      Times baselineTimes;
      Summary expected;
      for (int run = 0; run < runs; ++run) {
        times.orvc.push_back(runOrvc(orvc, c, file, work / "orvc.txt"));
        if (run == 0) expected = orvcSummary(readFile(work / "orvc.txt"), file.string());
        runServer(server, c, expected, work, times);
        if (baseline) runServer(baseline, c, expected, work, baselineTimes);
      }
      double o = median(times.orvc);
      auto row = [&](const std::string& name, const Times& t) {
        double open = median(t.open);
        double change = median(t.change);
        std::printf("%-40s %6zu %8.3f %8.3f %+8.3f %8.3f %+8.3f %8.3f %6.1f\n", name.c_str(),
                    expected.size(), o, open, open - o, change, change - o, median(t.lastOfFive),
                    median(t.early));
      };
      row(c.name, times);
      if (baseline) row("  baseline", baselineTimes);
      std::fflush(stdout);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", c.name.c_str(), e.what());
      status = 1;
    }
  }
  fs::remove_all(work);
  return status;
}
