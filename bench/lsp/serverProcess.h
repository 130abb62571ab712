// orv-language-server as a benchmark drives it: a child process with non-blocking pipes, framed
// messages queued and written while replies are read, each reply stamped with when it came.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvbench {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

[[noreturn]] inline void serverFailed(const std::string& what) {
  throw std::runtime_error(what);
}

// Invalid UTF-8 in a text becomes U+FFFD, as an editor would send it.
inline std::string frame(const Json& message) {
  std::string body = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The server, driven through non-blocking pipes: queued messages are written while replies are
// read, so a large message and the replies to earlier ones can cross.
class Server {
 public:
  Server(const std::string& program, const fs::path& log) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) serverFailed("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) ::dup2(err, 2);
      char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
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
  ~Server() {
    if (in_ >= 0) ::close(in_);
    ::close(out_);
    // Only a server still running is killed; once reaped, its pid may be reused.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Queues a message; `firstByte`, when given, is set when its first byte is written.
  void send(const Json& message, Clock::time_point* firstByte = nullptr) {
    if (firstByte) starts_.push_back({sent_ + outgoing_.size() - written_, firstByte});
    outgoing_.append(frame(message));
    pump(Clock::now());
  }

  struct Received {
    Json message;
    Clock::time_point at;  // when its last byte was read
  };
  // Writes and reads until a message for which `wanted` holds arrives; the others go to `seen`.
  template <typename Wanted>
  Received waitFor(Wanted wanted, std::vector<Received>* seen = nullptr) {
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(300);
    for (;;) {
      while (!received_.empty()) {
        Received next = std::move(received_.front());
        received_.erase(received_.begin());
        if (wanted(next.message)) return next;
        if (seen) seen->push_back(std::move(next));
      }
      pump(deadline);
    }
  }

  void close() {
    ::close(in_);
    in_ = -1;
  }
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // One round of writing what is queued and reading what has come, waiting for either.
  void pump(Clock::time_point deadline) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {in_, POLLOUT, 0}};
    bool writing = written_ < outgoing_.size();
    int timeout = static_cast<int>(std::max<int64_t>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    int ready = ::poll(fds, writing ? 2 : 1, timeout);
    if (ready < 0 && errno == EINTR) return;
    if (ready == 0) serverFailed("the server did not answer in time");
    if (writing && (fds[1].revents & (POLLOUT | POLLERR))) {
      ssize_t n = ::write(in_, outgoing_.data() + written_, outgoing_.size() - written_);
      if (n < 0 && errno != EAGAIN) serverFailed("cannot write to the server");
      if (n > 0) {
        Clock::time_point now = Clock::now();
        for (auto it = starts_.begin(); it != starts_.end();) {
          if (it->offset < sent_ + written_ + static_cast<size_t>(n)) {
            *it->at = now;
            it = starts_.erase(it);
          } else {
            ++it;
          }
        }
        written_ += static_cast<size_t>(n);
        if (written_ == outgoing_.size()) {
          sent_ += written_;
          outgoing_.clear();
          written_ = 0;
        }
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      char chunk[1 << 16];
      ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n == 0) serverFailed("the server closed its output");
      if (n > 0) {
        incoming_.append(chunk, static_cast<size_t>(n));
        takeMessages(Clock::now());
      }
    }
  }

  void takeMessages(Clock::time_point now) {
    for (;;) {
      size_t end = incoming_.find("\r\n\r\n");
      if (end == incoming_.npos) return;
      size_t field = incoming_.find("Content-Length: ");
      if (field == incoming_.npos || field > end) serverFailed("a reply without Content-Length");
      size_t length = std::strtoull(incoming_.c_str() + field + 16, nullptr, 10);
      if (incoming_.size() < end + 4 + length) return;
      received_.push_back({Json::parse(incoming_.substr(end + 4, length)), now});
      incoming_.erase(0, end + 4 + length);
    }
  }

  struct Start {
    size_t offset;  // in all the bytes ever queued
    Clock::time_point* at;
  };
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string outgoing_;
  size_t written_ = 0;  // of outgoing_
  size_t sent_ = 0;     // bytes written before outgoing_
  std::vector<Start> starts_;
  std::string incoming_;
  std::vector<Received> received_;
};

}  // namespace orvbench
