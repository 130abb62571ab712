// Sinks for the listings and the translation. One write() call writes all its pieces, in order
// and complete, or throws a Failure.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace orv {

class Output {
 public:
  virtual ~Output() = default;
  virtual void write(std::initializer_list<std::string_view> pieces) = 0;
};

// A file descriptor. Retries short and interrupted writes; an error throws
// "Cannot write <name>: <reason>".
class FdOutput final : public Output {
 public:
  FdOutput(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  void write(std::initializer_list<std::string_view> pieces) override;

 private:
  int fd_;
  std::string name_;
};

// Collects the text, for tests and for front ends that post-process it.
class StringOutput final : public Output {
 public:
  void write(std::initializer_list<std::string_view> pieces) override;
  std::string text;
};

// Discards everything (benchmarks, fuzzers).
class NullOutput final : public Output {
 public:
  void write(std::initializer_list<std::string_view>) override {}
};

// Writes all pieces to `fd` with writev, retrying short and interrupted writes. Returns 0 or the
// failing errno.
int writeAll(int fd, std::initializer_list<std::string_view> pieces);

}  // namespace orv
