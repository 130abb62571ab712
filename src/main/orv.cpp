// orv: translates in/test.orv from the working directory into SQF. Standard output gets the CODE
// and TOKENS listings and then the OUTPUT section; a failure goes to standard error with status 2.
// Command-line arguments are ignored.
#include <string>

#include "orv/base/failure.h"
#include "orv/base/output.h"
#include "orv/base/sourceFile.h"
#include "orv/compile.h"
#include "orv/report/renderDiagnostics.h"

namespace {
constexpr const char* kSourcePath = "in/test.orv";
}  // namespace

int main() {
  orv::SourceFile source = orv::mapSourceFile(
      kSourcePath, "panic: Cannot read in/test.orv: the file shrank while it was being read\n");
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
    // The panic line, then where and why in the source, in one write.
    std::string report;
    if (compilation.failureReport) {
      report = orv::renderDiagnostics({&*compilation.failureReport, 1}, source.text);
    }
    orv::writeAll(2, {"panic: ", compilation.failure->message(), "\n", report});
    return 2;
  } catch (const orv::Failure& failure) {
    // The listings or the OUTPUT section could not be written: a failure with no place.
    orv::writeAll(2, {"panic: ", failure.message(), "\n"});
    return 2;
  }
}
