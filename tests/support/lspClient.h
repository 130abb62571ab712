// A client of orv-language-server for the protocol tests: it starts the server with pipes, frames
// and reads JSON-RPC messages, and waits for replies and notifications with a deadline.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/run.h"

namespace orvtest {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Long enough for the slowest sanitizer build; only a server that hangs ever reaches it.
inline constexpr auto kPatience = std::chrono::seconds(60);

inline fs::path serverPath() {
  return fs::path(ORV_BINARY).parent_path() / "orv-language-server";
}

inline std::string uriOf(const fs::path& path) {
  return "file://" + path.string();
}

inline std::string frame(std::string_view body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// A client of the server: it writes messages to the server's standard input and reads its
// replies and notifications from its standard output. Standard error goes to a file.
class Client {
 public:
  // `addressSpace`: a limit on the server's address space in bytes, none when 0.
  explicit Client(rlim_t addressSpace = 0) {
    EXPECT_TRUE(fs::exists(serverPath())) << serverPath() << " was not built";
    // A server that crashes fails the test that wrote to it, not the whole test program.
    ::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe");
    std::string log = (scratch_.path() / "server.log").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) ::dup2(err, 2);
      rlimit limit{addressSpace, addressSpace};
      if (addressSpace != 0 && ::setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
      std::string program = serverPath().string();
      char* argv[] = {program.data(), nullptr};
      ::execv(program.c_str(), argv);
      _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
    ::fcntl(in_, F_SETFL, O_NONBLOCK);
    ::fcntl(out_, F_SETFL, O_NONBLOCK);
  }

  ~Client() {
    if (in_ >= 0) ::close(in_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
  }

  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  const ScratchDir& scratch() const { return scratch_; }

  // Writes `bytes` whole, reading the server's output meanwhile so that neither side blocks.
  // `mayEnd`: the server may end before it has read them all, which is no failure.
  void sendRaw(std::string_view bytes, bool mayEnd = false) {
    auto deadline = Clock::now() + kPatience;
    while (!bytes.empty()) {
      ASSERT_LT(Clock::now(), deadline) << "the server stopped reading";
      ssize_t n = ::write(in_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
        continue;
      }
      if (mayEnd && n < 0 && errno == EPIPE) return;
      ASSERT_TRUE(n < 0 && (errno == EAGAIN || errno == EINTR)) << "cannot write: " << errno;
      pollfd fds[2] = {{in_, POLLOUT, 0}, {out_, POLLIN, 0}};
      ::poll(fds, 2, 100);
      if (fds[1].revents) readAvailable();
    }
  }

  void send(const Json& message) { sendRaw(frame(message.dump())); }

  void notify(const std::string& method, Json params = Json::object()) {
    send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
  }

  // Sends a request and returns the server's reply to it (the whole message: result or error).
  Json request(const std::string& method, Json params = Json::object()) {
    int id = nextId_++;
    send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
    return replyTo(id);
  }

  Json replyTo(const Json& id) {
    return await(
        [&](const Json& m) { return !m.contains("method") && m.value("id", Json()) == id; },
        "the reply to request " + id.dump());
  }

  // The next notification of `method` that `accept` takes, skipping those it does not.
  Json notification(
      const std::string& method,
      const std::function<bool(const Json&)>& accept = [](const Json&) { return true; }) {
    return await(
        [&](const Json& m) {
          return m.value("method", "") == method && !m.contains("id") && accept(m["params"]);
        },
        "a '" + method + "' notification");
  }

  // The diagnostics published for `uri` at `version`.
  Json diagnostics(const std::string& uri, int version) {
    return notification("textDocument/publishDiagnostics", [&](const Json& params) {
      return params["uri"] == uri && params.value("version", -1) == version;
    })["params"]["diagnostics"];
  }

  // Every message received and not yet consumed.
  std::vector<Json> received() {
    readAvailable();
    std::vector<Json> all(messages_.begin(), messages_.end());
    messages_.clear();
    return all;
  }

  Json initialize(Json params = Json::object()) {
    if (!params.contains("capabilities")) {
      params["capabilities"] = {
          {"textDocument", {{"documentSymbol", {{"hierarchicalDocumentSymbolSupport", true}}}}}};
    }
    if (!params.contains("rootUri") && !params.contains("workspaceFolders")) {
      params["rootUri"] = uriOf(scratch_.path());
    }
    params["processId"] = nullptr;
    Json reply = request("initialize", params);
    notify("initialized");
    return reply;
  }

  void open(const std::string& uri, const std::string& text, int version = 1) {
    notify("textDocument/didOpen",
           {{"textDocument",
             {{"uri", uri}, {"languageId", "orv"}, {"version", version}, {"text", text}}}});
  }

  void change(const std::string& uri, const std::string& text, int version) {
    notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version}}},
                                      {"contentChanges", {{{"text", text}}}}});
  }

  void closeInput() {
    ::close(in_);
    in_ = -1;
  }

  // The exit status, once the server has ended.
  int wait() {
    auto deadline = Clock::now() + kPatience;
    int status = 0;
    for (;;) {
      readAvailable();
      pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) break;
      if (Clock::now() > deadline) {
        ADD_FAILURE() << "the server did not end";
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string log() const { return readFile(scratch_.path() / "server.log"); }

  // Waits until the server's log holds `text` `times` times (the workspace walk's "indexed ").
  void waitForLog(const std::string& text, size_t times = 1) {
    auto deadline = Clock::now() + kPatience;
    for (;;) {
      std::string all = log();
      size_t found = 0;
      for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
        ++found;
      if (found >= times) return;
      if (Clock::now() > deadline) {
        ADD_FAILURE() << "the log never said '" << text << "':\n" << all;
        return;
      }
      readAvailable();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // The first message that `wanted` takes, waiting for it.
  Json await(const std::function<bool(const Json&)>& wanted, const std::string& what) {
    auto deadline = Clock::now() + kPatience;
    for (;;) {
      for (auto it = messages_.begin(); it != messages_.end(); ++it) {
        if (wanted(*it)) {
          Json found = std::move(*it);
          messages_.erase(it);
          return found;
        }
      }
      if (Clock::now() > deadline || outputEnded_) {
        ADD_FAILURE() << "no " << what << "; server log:\n" << log();
        return Json();
      }
      pollfd fd = {out_, POLLIN, 0};
      ::poll(&fd, 1, 100);
      readAvailable();
    }
  }

 private:
  void readAvailable() {
    char buffer[1 << 16];
    for (;;) {
      ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n > 0) {
        input_.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n == 0) outputEnded_ = true;
      break;
    }
    for (;;) {
      size_t headerEnd = input_.find("\r\n\r\n");
      if (headerEnd == std::string::npos) return;
      size_t at = input_.find("Content-Length: ");
      EXPECT_EQ(at, 0u) << "unframed output: " << input_.substr(0, 200);
      size_t length = std::stoul(input_.substr(at + 16, headerEnd - at - 16));
      if (input_.size() < headerEnd + 4 + length) return;
      messages_.push_back(Json::parse(input_.substr(headerEnd + 4, length)));
      input_.erase(0, headerEnd + 4 + length);
    }
  }

  ScratchDir scratch_;
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int nextId_ = 1;
  std::string input_;
  bool outputEnded_ = false;
  std::deque<Json> messages_;
};

inline Json position(size_t line, size_t character) {
  return {{"line", line}, {"character", character}};
}

inline Json at(const std::string& uri, size_t line, size_t character) {
  return {{"textDocument", {{"uri", uri}}}, {"position", position(line, character)}};
}

}  // namespace orvtest
