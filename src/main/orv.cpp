// orv: translates in/test.orv from the working directory into SQF. Standard output gets the CODE
// and TOKENS listings and then the OUTPUT section; a failure goes to standard error with status 2.
// Command-line arguments are ignored.
#include <optional>
#include <string>

#include "orv/report/failureReport.h"
#include "orv/base/failure.h"
#include "orv/base/output.h"
#include "orv/parser.h"
#include "orv/parserHelper.h"
#include "orv/base/sourceFile.h"
#include "orv/tokenizer.h"
#include "orv/threads/tokenizerThread.h"

namespace {
constexpr const char* kSourcePath = "in/test.orv";
}  // namespace

int main() {
  orv::SourceFile source = orv::mapSourceFile(
      kSourcePath, "panic: Cannot read in/test.orv: the file shrank while it was being read\n");
  orv::FdOutput standardOutput(1, "standard output");

  // The tokenizer writes the listings and fills the token list on a thread of its own while this
  // one translates the tokens that are ready, so that the two stages overlap.
  orv::TokenList tokens;
  orv::TokenizerThread lexing(source.text, standardOutput, tokens);
  if (source.mapped()) lexing.releaseCodeBehind();
  // The SQF text is reserved here rather than by Parse, so that its fresh pages are brought in
  // ahead of the translator too.
  std::string& sqfText = orv::reserveOut(orv::expectedListingSize(source.text.size()));
  lexing.keepPagesAheadToo(sqfText.data(), sqfText.capacity());
  std::string sqf;
  std::optional<orv::Failure> translationFailure;
  try {
    sqf = orv::Parse(tokens);
  } catch (const orv::Failure& failure) {
    translationFailure = failure;
  }
  try {
    // The listings come first, and a failure to write them is the one to report.
    lexing.finish();
    if (translationFailure) throw *translationFailure;
    standardOutput.write({"OUTPUT:\n", sqf, "\n"});
    return 0;
  } catch (const orv::Failure& failure) {
    // The panic line, then where and why in the source, in one write.
    orv::FailureContext context{kSourcePath, source.text, source.error};
    std::string report = orv::describeFailure(failure, context);
    orv::writeAll(2, {"panic: ", failure.message(), "\n", report});
    return 2;
  }
}
