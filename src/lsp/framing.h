// The protocol's framing: each message is a header block ("Content-Length: N", other fields
// allowed, each line ended by CR LF, then an empty line) followed by exactly N bytes of body.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace orv::lsp {

class MessageReader;

// A message body, read from the descriptor as it is consumed: a large body is parsed while the
// client still writes it, and is never buffered whole. A single-pass input range of its bytes.
class MessageBody {
 public:
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    Iterator() = default;  // the end
    reference operator*() const { return *at_; }
    Iterator& operator++() {
      if (++at_ == limit_) body_->next(*this);
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

   private:
    friend class MessageBody;
    MessageBody* body_ = nullptr;
    const char* at_ = nullptr;  // null at the end
    const char* limit_ = nullptr;
  };

  Iterator begin();
  Iterator end() { return Iterator(); }
  // Skips what was not consumed; false when the input ended (or failed) inside the body.
  bool finish();

 private:
  friend class MessageReader;
  MessageBody(MessageReader& reader, size_t length) : reader_(reader), left_(length) {}
  // The next bytes into `at`, or the end.
  void next(Iterator& at);

  MessageReader& reader_;
  size_t left_;  // bytes of the body not yet handed out
  bool cutOff_ = false;
};

// Reads framed messages from a descriptor.
class MessageReader {
 public:
  explicit MessageReader(int fd) : fd_(fd) {}

  enum class Kind {
    Message,    // a header; its body of `length` bytes follows, to be read through body()
    Malformed,  // a header block with no usable body; `problem` says why; reading continues
    End,        // the input has ended (or failed); `problem` says so when a message was cut off
  };
  struct Result {
    Kind kind = Kind::End;
    size_t length = 0;
    std::string problem;
  };
  // The next header. After a Message, its body must be consumed whole (body(), then finish())
  // before the next read().
  Result read();
  MessageBody body(size_t length) { return MessageBody(*this, length); }
  // Whether more input can be read without blocking, buffered or in the descriptor.
  bool inputWaiting();

 private:
  friend class MessageBody;
  // Up to `most` bytes of a body: what is buffered, else one read from the descriptor; empty at
  // the end of the input or on an error.
  std::string_view take(size_t most);
  // Appends one read from the descriptor to the buffer; false at its end or on an error.
  bool fill();
  // The next header line without its line end, or false at the end of the input.
  bool readLine(std::string& line);

  int fd_;
  std::string buffer_;  // bytes read and not yet consumed, from offset at_
  size_t at_ = 0;
  std::unique_ptr<char[]> chunk_;  // take()'s read buffer
};

// Writes framed messages to a descriptor, each whole, from any thread.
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
