// Where the listings and the translation go. One call of write() is one write of all its pieces,
// in order and complete; a sink that cannot take them raises a Failure.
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

// A file descriptor. Short and interrupted writes are continued until every byte is out; an error
// raises "Cannot write <name>: <reason>".
class FdOutput final : public Output {
 public:
  FdOutput(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  void write(std::initializer_list<std::string_view> pieces) override;

 private:
  int fd_;
  std::string name_;
};

// Collects everything written, for tests and for front ends that post-process the text.
class StringOutput final : public Output {
 public:
  void write(std::initializer_list<std::string_view> pieces) override;
  std::string text;
};

// Discards everything, for benchmarks and fuzzers.
class NullOutput final : public Output {
 public:
  void write(std::initializer_list<std::string_view>) override {}
};

// Writes all pieces to `fd` as one gathered write, continuing short and interrupted writes.
// Returns 0, or the errno of the write that failed.
int writeAll(int fd, std::initializer_list<std::string_view> pieces);

}  // namespace orv
