// generate: writes a large, realistic Orv program to standard output, for the benchmarks.
//
//   generate SIZE_MB [SEED [without-traps]]
//
// SIZE_MB is in millions of bytes and may be a fraction; SEED defaults to 1. The same arguments
// give the same bytes. With "without-traps" the program gives orvc no warning.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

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
  bool withoutTraps = argc == 4 && std::string_view(argv[3]) == "without-traps";
  if (argc < 2 || argc > 4 || (argc == 4 && !withoutTraps)) {
    std::fprintf(stderr, "usage: generate SIZE_MB [SEED [without-traps]]\n");
    return 2;
  }
  double megabytes = std::strtod(argv[1], nullptr);
  uint64_t seed = argc >= 3 ? std::strtoull(argv[2], nullptr, 10) : 1;
  if (!(megabytes > 0)) {
    std::fprintf(stderr, "generate: SIZE_MB must be a positive number\n");
    return 2;
  }
  std::string program =
      orvbench::generateProgram(static_cast<size_t>(megabytes * 1e6), seed,
                                withoutTraps ? orvbench::Traps::Without : orvbench::Traps::With);
  return writeAll(program) ? 0 : 1;
}
