// orv: translates in/test.orv in the working directory into SQF. Prints the CODE and TOKENS
// listings, then OUTPUT; a failure goes to stderr with status 2. Arguments are ignored.
#include <unistd.h>

#include <new>
#include <string>

#include "orv/base/failure.h"
#include "orv/base/outOfMemory.h"
#include "orv/base/output.h"
#include "orv/base/sourceFile.h"
#include "orv/base/standardDescriptors.h"
#include "orv/compile.h"
#include "orv/report/renderDiagnostics.h"

namespace {

constexpr const char* kSourcePath = "in/test.orv";
constexpr std::string_view kOutOfMemory = "panic: out of memory\n";

// No allocation here: the memory may still be gone.
void reportOutOfMemory() {
  [[maybe_unused]] ssize_t written = ::write(2, kOutOfMemory.data(), kOutOfMemory.size());
}

int translate() {
  // No limit of its own: a source as large as the machine's memory allows.
  orv::SourceFile source = orv::mapSourceFile(
      kSourcePath, "panic: Cannot read in/test.orv: the file shrank while it was being read\n",
      orv::kNoSourceLimit);
  orv::FdOutput standardOutput(1, "standard output");
  orv::CompileOptions options;
  options.warnings.none = true;
  options.listings = &standardOutput;
  options.path = kSourcePath;
  try {
    orv::Compilation compilation = orv::compile(source, options);
    if (!compilation.failure) {
      standardOutput.write({"OUTPUT:\n", compilation.sqf, "\n"});
      return 0;
    }
    // One write: the panic line, then the report.
    std::string report;
    if (compilation.failureReport) {
      report = orv::renderDiagnostics({&*compilation.failureReport, 1}, source.text,
                                      orv::QuotedText::AsIs);
    }
    orv::writeAll(2, {"panic: ", compilation.failure->message(), "\n", report});
    return 2;
  } catch (const orv::Failure& failure) {
    // Writing the listings or OUTPUT failed: there is no source position to report.
    orv::writeAll(2, {"panic: ", failure.message(), "\n"});
    return 2;
  }
}

}  // namespace

int main() {
  orv::openStandardDescriptors();
  // Memory that runs out on a thread of the translation ends the program as it does here.
  orv::onUncaughtOutOfMemory([] {
    reportOutOfMemory();
    ::_exit(2);
  });
  try {
    return translate();
  } catch (const std::bad_alloc&) {
    reportOutOfMemory();
    return 2;
  }
}
