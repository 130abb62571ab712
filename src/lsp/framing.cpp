/*
 * Reads and writes length-prefixed messages on file descriptors. Header lines are cut from
 * `buffer_`, which may already hold the start of the body; take() hands out those bytes first and
 * then reads from the descriptor directly. read() therefore finds the next header only if the
 * previous body was consumed to its last byte, which MessageBody counts down in `left_`. Writing
 * is separate and serialized by a mutex.
 */
#include "lsp/framing.h"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include "lsp/log.h"

namespace orv::lsp {

namespace {

constexpr size_t kReadSize = 1 << 16;
// A body is read in chunks of this size, the largest pipe buffer.
constexpr size_t kBodyReadSize = size_t{1} << 20;
// A header line longer than this is no header; the rest of it is skipped.
constexpr size_t kLongestHeaderLine = 1 << 16;
// A body longer than this is skipped rather than held in memory.
constexpr size_t kLargestBody = size_t{1} << 30;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool MessageReader::fill() {
  // Drops the consumed bytes first, so the buffer does not grow with each message. This
  // invalidates views that take() gave into it.
  if (at_ > 0) {
    buffer_.erase(0, at_);
    at_ = 0;
  }
  size_t had = buffer_.size();
  buffer_.resize(had + kReadSize);
  for (;;) {
    ssize_t n = ::read(fd_, buffer_.data() + had, kReadSize);
    if (n < 0 && errno == EINTR) continue;
    // Shrinks to what arrived; an error, where `n` is -1, adds nothing.
    buffer_.resize(had + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    return n > 0;
  }
}

bool MessageReader::readLine(std::string& line) {
  line.clear();
  bool tooLong = false;
  for (;;) {
    size_t lineFeed = buffer_.find('\n', at_);
    if (lineFeed != buffer_.npos) {
      if (!tooLong) line.append(buffer_, at_, lineFeed - at_);
      at_ = lineFeed + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // It must not be empty either, or read() would take it for the end of the header.
      if (tooLong) line.assign(1, '\x01');  // no header field has a name like that
      return true;
    }
    if (!tooLong) {
      line.append(buffer_, at_, buffer_.size() - at_);
      if (line.size() > kLongestHeaderLine) tooLong = true;
    }
    at_ = buffer_.size();
    if (!fill()) return false;
  }
}

MessageReader::Result MessageReader::read() {
  // Starts as Kind::End, so the early returns below report the end of the input.
  Result result;
  std::string line;
  // Empty lines between messages are passed over.
  do {
    if (!readLine(line)) return result;
  } while (line.empty());
  bool haveLength = false;
  size_t length = 0;
  std::string problem;
  while (!line.empty()) {
    size_t colon = line.find(':');
    std::string_view name = trimmed(std::string_view(line).substr(0, colon));
    if (colon == line.npos) {
      problem = "a header line without a ':'";
    } else if (equalsIgnoringCase(name, "Content-Length")) {
      std::string_view value = trimmed(std::string_view(line).substr(colon + 1));
      auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
      // The number must fill the whole value: `12x` is refused, and so is one too large for
      // size_t.
      haveLength = error == std::errc() && end == value.data() + value.size() && !value.empty();
      if (!haveLength) problem = "a Content-Length that is no number";
    }
    if (!readLine(line)) {
      result.problem = "the input ended inside a header";
      return result;
    }
  }
  if (!haveLength) {
    result.kind = Kind::Malformed;
    result.problem = problem.empty() ? "a header without Content-Length" : problem;
    return result;
  }
  if (length > kLargestBody) {
    // The body is read and thrown away, so that the next read() starts at a header.
    for (size_t skipped = 0; skipped < length;) {
      std::string_view bytes = take(length - skipped);
      if (bytes.empty()) {
        result.problem = "the input ended inside a message";
        return result;
      }
      skipped += bytes.size();
    }
    result.kind = Kind::Malformed;
    result.problem =
        "a message of " + std::to_string(length) + " bytes, more than the server takes";
    return result;
  }
  result.kind = Kind::Message;
  result.length = length;
  return result;
}

std::string_view MessageReader::take(size_t most) {
  if (at_ < buffer_.size()) {
    std::string_view bytes = std::string_view(buffer_).substr(at_, most);
    at_ += bytes.size();
    return bytes;
  }
  // Never read past the body: the bytes after it belong to the next read().
  if (!chunk_) chunk_ = std::make_unique<char[]>(kBodyReadSize);
  for (;;) {
    ssize_t n = ::read(fd_, chunk_.get(), std::min(most, kBodyReadSize));
    if (n < 0 && errno == EINTR) continue;
    // The end of the input and a failed read both give an empty view, which callers take as cut
    // off.
    return std::string_view(chunk_.get(), static_cast<size_t>(std::max<ssize_t>(n, 0)));
  }
}

bool MessageReader::inputWaiting() {
  if (at_ < buffer_.size()) return true;
  pollfd waiting = {fd_, POLLIN, 0};
  // A zero timeout makes this a mere check that returns at once.
  return ::poll(&waiting, 1, 0) > 0;
}

MessageBody::Iterator MessageBody::begin() {
  Iterator at;
  at.body_ = this;
  next(at);
  return at;
}

void MessageBody::next(Iterator& at) {
  // With nothing left it must not call take(), which could block waiting for the next message.
  std::string_view bytes = left_ > 0 ? reader_.take(left_) : std::string_view();
  if (bytes.empty()) {
    cutOff_ = cutOff_ || left_ > 0;
    // A null `at_` makes the iterator equal to end().
    at.at_ = at.limit_ = nullptr;
    return;
  }
  left_ -= bytes.size();
  at.at_ = bytes.data();
  at.limit_ = bytes.data() + bytes.size();
}

bool MessageBody::finish() {
  while (left_ > 0 && !cutOff_) {
    std::string_view bytes = reader_.take(left_);
    if (bytes.empty()) cutOff_ = true;
    left_ -= bytes.size();
  }
  return !cutOff_;
}

bool MessageWriter::send(std::string_view body) {
  std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  // Held until the whole message is out, so that messages from different threads do not mix.
  std::lock_guard lock(mutex_);
  if (failed_) return false;
  iovec pieces[2] = {{header.data(), header.size()}, {const_cast<char*>(body.data()), body.size()}};
  size_t done = 0;
  size_t total = header.size() + body.size();
  while (done < total) {
    // Skip what earlier short writes already sent.
    iovec rest[2];
    int count = 0;
    size_t skipped = done;
    for (const iovec& piece : pieces) {
      // With a 23-byte header, a 100-byte body and 50 bytes sent, the header is passed over and
      // the body resumes at its byte 27, with 73 to go.
      if (skipped >= piece.iov_len) {
        skipped -= piece.iov_len;
        continue;
      }
      rest[count++] = {static_cast<char*>(piece.iov_base) + skipped, piece.iov_len - skipped};
      skipped = 0;
    }
    ssize_t n = ::writev(fd_, rest, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Stays set: part of a message may be out, and anything sent after it would be misread as
      // its rest.
      failed_ = true;
      logLine(std::string("cannot write standard output: ") + std::strerror(n < 0 ? errno : EIO));
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace orv::lsp
