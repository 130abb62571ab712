#include "lsp/log.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "orv/report/renderDiagnostics.h"

namespace orv::lsp {

void logLine(std::string_view text) {
  // The text may quote what a client sent: its control characters are escaped.
  std::string line = "orv-language-server: ";
  appendEscaped(line, text);
  line.push_back('\n');
  size_t written = 0;
  while (written < line.size()) {
    ssize_t n = ::write(2, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere left to tell it
    written += static_cast<size_t>(n);
  }
}

}  // namespace orv::lsp
