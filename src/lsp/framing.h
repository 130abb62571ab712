// The protocol's framing: each message is a header block ("Content-Length: N", other fields
// allowed, each line ended by CR LF, then an empty line) followed by exactly N bytes of body.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace orv::lsp {

// Reads framed messages from a descriptor.
class MessageReader {
 public:
  explicit MessageReader(int fd) : fd_(fd) {}

  enum class Kind {
    Message,    // `body` holds a message's body
    Malformed,  // a header block that locates no body; `problem` says why; reading goes on after it
    End,        // the input has ended (or failed); `problem` says so when a message was cut off
  };
  struct Result {
    Kind kind = Kind::End;
    std::string body;
    std::string problem;
  };
  Result read();

 private:
  // Appends what the descriptor has to the buffer; false at its end or on an error.
  bool fill();
  // The next header line without its line end, or false at the end of the input.
  bool readLine(std::string& line);

  int fd_;
  std::string buffer_;  // bytes read and not yet taken, from offset at_
  size_t at_ = 0;
};

// Writes framed messages to a descriptor, each complete and whole, from any thread.
class MessageWriter {
 public:
  explicit MessageWriter(int fd) : fd_(fd) {}
  // False once the output has failed (the client has gone); then nothing more is written.
  bool send(std::string_view body);

 private:
  std::mutex mutex_;
  int fd_;
  bool failed_ = false;
};

}  // namespace orv::lsp
