#include "lsp/framing.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "lsp/log.h"

namespace orv::lsp {

namespace {

constexpr size_t kReadSize = 1 << 16;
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
  if (at_ > 0) {
    buffer_.erase(0, at_);
    at_ = 0;
  }
  size_t had = buffer_.size();
  buffer_.resize(had + kReadSize);
  for (;;) {
    ssize_t n = ::read(fd_, buffer_.data() + had, kReadSize);
    if (n < 0 && errno == EINTR) continue;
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
  // The body: what is buffered already, then straight from the descriptor.
  bool keep = length <= kLargestBody;
  size_t filled = std::min(length, buffer_.size() - at_);
  std::string scratch(keep ? 0 : kReadSize, '\0');
  if (keep) {
    result.body.resize(length);
    std::memcpy(result.body.data(), buffer_.data() + at_, filled);
  }
  at_ += filled;
  while (filled < length) {
    char* into = keep ? result.body.data() + filled : scratch.data();
    size_t room = keep ? length - filled : std::min(length - filled, kReadSize);
    ssize_t n = ::read(fd_, into, room);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      result.body.clear();
      result.problem = "the input ended inside a message";
      return result;
    }
    filled += static_cast<size_t>(n);
  }
  if (!keep) {
    result.kind = Kind::Malformed;
    result.problem =
        "a message of " + std::to_string(length) + " bytes, more than the server takes";
    return result;
  }
  result.kind = Kind::Message;
  return result;
}

bool MessageWriter::send(std::string_view body) {
  std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  std::lock_guard lock(mutex_);
  if (failed_) return false;
  iovec pieces[2] = {{header.data(), header.size()}, {const_cast<char*>(body.data()), body.size()}};
  size_t done = 0;
  size_t total = header.size() + body.size();
  while (done < total) {
    // Past the pieces already written whole, then past the written part of the current one.
    iovec rest[2];
    int count = 0;
    size_t skipped = done;
    for (const iovec& piece : pieces) {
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
      failed_ = true;
      logLine(std::string("cannot write standard output: ") + std::strerror(n < 0 ? errno : EIO));
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace orv::lsp
