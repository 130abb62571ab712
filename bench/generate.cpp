// generate: writes a large, realistic Orv program to standard output, for the benchmarks.
//
//   generate SIZE_MB [SEED]
//
// SIZE_MB is in millions of bytes and may be a fraction; SEED defaults to 1. The same arguments
// give the same bytes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "programGenerator.h"

namespace {

bool writeAll(std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(1, text.data(), text.size());
    if (written < 0) return false;
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: generate SIZE_MB [SEED]\n");
    return 2;
  }
  double megabytes = std::strtod(argv[1], nullptr);
  uint64_t seed = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1;
  if (!(megabytes > 0)) {
    std::fprintf(stderr, "generate: SIZE_MB must be a positive number\n");
    return 2;
  }
  std::string program = orvbench::generateProgram(static_cast<size_t>(megabytes * 1e6), seed);
  return writeAll(program) ? 0 : 1;
}
