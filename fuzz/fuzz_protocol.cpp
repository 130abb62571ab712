// The language server on what a client writes after its initialize request: the framing, the
// JSON-RPC checks, the settings and every handler, with the documents checked on the server's own
// thread. The server must not crash, hang or leak. With a first byte of 0 the rest of the input is
// the byte stream itself, framing and all. Otherwise each line of the rest is one message body,
// framed here, in which the first few '@' stand for an array and '~' for an object nested 1000
// times the first byte deep: a client controls how deep its values nest, and no input of a few
// kilobytes could nest deep enough to find recursion on that depth.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lsp/framing.h"
#include "lsp/jsonRpc.h"
#include "lsp/server.h"

namespace {

// Markers past these nest once, so that an input of many stays small.
constexpr int kDeepMarkers = 4;

// `line` with its markers replaced by values nested `depth` deep.
std::string deepened(std::string_view line, size_t depth, int& deepLeft) {
  std::string text;
  for (char c : line) {
    if (c != '@' && c != '~') {
      text.push_back(c);
      continue;
    }
    size_t levels = deepLeft-- > 0 ? depth : 1;
    if (c == '@') {
      text.append(levels, '[').append("1").append(levels, ']');
    } else {
      for (size_t i = 0; i < levels; ++i) text.append("{\"a\":");
      text.append("1").append(levels, '}');
    }
  }
  return text;
}

std::string framed(std::string_view body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// What the client writes after initialize.
std::string clientBytes(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] == 0) return std::string(rest);
  std::string stream;
  int deepLeft = kDeepMarkers;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    stream += framed(deepened(rest.substr(0, end), size_t{data[0]} * 1000, deepLeft));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string stream =
      framed(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})") +
      framed(R"({"jsonrpc":"2.0","method":"initialized","params":{}})") + clientBytes(data, size);
  // The client's bytes come from a file (a pipe could not hold them all); the replies go nowhere.
  int in = ::memfd_create("client", MFD_CLOEXEC);
  int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (in < 0 || out < 0 || ::write(in, stream.data(), stream.size()) != ssize_t(stream.size())) {
    __builtin_trap();
  }
  ::lseek(in, 0, SEEK_SET);
  orv::lsp::MessageWriter writer(out);
  orv::lsp::MessageReader reader(in);
  orv::lsp::Server server(writer);
  for (;;) {
    orv::lsp::MessageReader::Result message = reader.read();
    if (message.kind == orv::lsp::MessageReader::Kind::End) break;
    if (message.kind == orv::lsp::MessageReader::Kind::Malformed) continue;
    orv::lsp::MessageBody body = reader.body(message.length);
    orv::lsp::Json decoded = orv::lsp::decode(body);
    if (!body.finish()) break;
    server.handle(std::move(decoded));
    if (server.exited()) break;
  }
  server.stop();
  ::close(in);
  ::close(out);
  return 0;
}
