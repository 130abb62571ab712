// orv-language-server: the Language Server Protocol over standard input and output, for any
// editor with a client. Exit status 0 after shutdown and exit; 1 after an exit without shutdown,
// or when standard input ends first; 2 when memory runs out.
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <new>
#include <string_view>

#include "lsp/framing.h"
#include "lsp/jsonRpc.h"
#include "lsp/log.h"
#include "lsp/server.h"
#include "orv/base/outOfMemory.h"
#include "orv/base/standardDescriptors.h"

namespace {

// A message from this size on is worth waiting for before a check starts.
constexpr size_t kLargeMessage = size_t{64} << 10;

// Memory that ran out: the server cannot go on, and says so. Nothing here allocates.
[[noreturn]] void endOutOfMemory() {
  constexpr std::string_view kMessage = "orv-language-server: out of memory\n";
  [[maybe_unused]] ssize_t written = ::write(2, kMessage.data(), kMessage.size());
  ::_exit(2);
}

int serve();

}  // namespace

int main() {
  // Before anything is opened: a file the workspace index reads must not take a closed
  // descriptor 2, where the log goes.
  orv::openStandardDescriptors();
  orv::onUncaughtOutOfMemory(endOutOfMemory);
  try {
    return serve();
  } catch (const std::bad_alloc&) {
    endOutOfMemory();
  }
}

namespace {

int serve() {
  // A client that goes away must not kill the server mid-write: the write fails instead, and end
  // of input follows.
  ::signal(SIGPIPE, SIG_IGN);
  // A large document comes as one message: the largest pipe buffer an unprivileged process may
  // ask for means fewer context switches between client and server. Not a pipe: no harm.
  for (int fd : {0, 1}) ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
  // Each text passes through buffers of its size (the message, the JSON library's, the document,
  // the translation). Kept in the heap after use instead of unmapped and faulted in again, they
  // save the next message about a fifth of its parsing time.
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
  orv::lsp::MessageWriter writer(1);
  orv::lsp::MessageReader reader(0);
  orv::lsp::Server server(writer);
  for (;;) {
    // Checks are held while a large message is read and while more input follows at once, so a
    // burst of edits is checked at its last text; they resume when the input pauses.
    if (!reader.inputWaiting()) server.holdChecks(false);
    orv::lsp::MessageReader::Result message = reader.read();
    if (message.kind == orv::lsp::MessageReader::Kind::End) {
      if (!message.problem.empty()) orv::lsp::logLine(message.problem);
      orv::lsp::logLine("standard input ended before an exit notification");
      server.stop();
      return 1;
    }
    if (message.kind == orv::lsp::MessageReader::Kind::Malformed) {
      orv::lsp::logLine("skipped " + message.problem);
      continue;
    }
    server.holdChecks(message.length >= kLargeMessage);
    orv::lsp::MessageBody body = reader.body(message.length);
    orv::lsp::Json decoded = orv::lsp::decode(body);
    if (!body.finish()) {
      orv::lsp::logLine("the input ended inside a message");
      orv::lsp::logLine("standard input ended before an exit notification");
      server.stop();
      return 1;
    }
    server.handle(std::move(decoded));
    if (server.exited()) {
      server.stop();
      return server.exitStatus();
    }
  }
}

}  // namespace
