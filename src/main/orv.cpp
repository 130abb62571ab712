// orv: translates in/test.orv from the working directory into SQF. Standard output gets the CODE
// and TOKENS listings and then the OUTPUT section; a failure goes to standard error with status 2.
// Command-line arguments are ignored.
#include <string>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "orv/diagnostics.h"
#include "orv/failure.h"
#include "orv/output.h"
#include "orv/parser.h"
#include "orv/sourceFile.h"
#include "orv/tokenizer.h"

namespace {
constexpr const char* kSourcePath = "in/test.orv";
}  // namespace

int main() {
#ifdef __GLIBC__
  // Keep big buffers in the heap and freed memory in the process: the comment-free text, freed
  // after tokenizing, then holds the SQF text, instead of new pages that each cost a fault.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
  orv::SourceFile source = orv::mapSourceFile(
      kSourcePath, "panic: Cannot read in/test.orv: the file shrank while it was being read\n");
  orv::FdOutput standardOutput(1, "standard output");
  try {
    orv::TokenList tokens = orv::Tokenize(source.text, standardOutput);
    std::string sqf = orv::Parse(tokens);
    standardOutput.write({"OUTPUT:\n", sqf, "\n"});
    return 0;
  } catch (const orv::Failure& failure) {
    // The panic line, then where and why in the source, in one write.
    orv::FailureContext context{kSourcePath, source.text, source.error, nullptr};
    std::string report = orv::describeFailure(failure, context);
    orv::writeAll(2, {"panic: ", failure.message(), "\n", report});
    return 2;
  }
}
