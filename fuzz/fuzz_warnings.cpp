// Finding the warnings of arbitrary bytes, in both modes: it never crashes, every warning has a
// known name and a place inside the source (or none, for the whole file), the places are in order,
// the quick scan for candidates misses nothing, following the tokens' texts through the source
// finds each token where the position scan does, and the translation is the same before and after;
// also with functions of another input of the run.
// A failure's report with the mistake notes is built too.
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string_view>
#include <vector>

#include "check.h"
#include "orv/base/output.h"
#include "orv/positionScan.h"
#include "orv/report/failureReport.h"
#include "orv/report/renderDiagnostics.h"
#include "orv/runFunctions.h"
#include "orv/tokenizer.h"
#include "orv/warnings/tokenCarets.h"
#include "orv/warnings/warningCandidates.h"
#include "orv/warnings/warnings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);
  orv::NullOutput discard;
  for (orv::SqfMode mode : {orv::SqfMode::Literal, orv::SqfMode::Engine}) {
    orv::TokenList tokens = orv::Tokenize(source, discard, orv::TranslateOptions{mode});
    std::vector<size_t> carets;
    orv::scanTokenPositions(
        source, false,
        [&](const orv::PositionedToken& token) {
          carets.push_back(token.caret);
          return true;
        },
        mode);
    // Every token, and a few far apart, reached by skipping the texts between by length.
    std::vector<size_t> every(tokens.size());
    std::iota(every.begin(), every.end(), size_t{0});
    std::optional<std::vector<size_t>> followed = orv::findTokenCarets(source, tokens, mode, every);
    orvfuzz::require(followed && *followed == carets);
    std::vector<size_t> apart;
    std::vector<size_t> apartCarets;
    for (size_t k = size % 11; k < tokens.size(); k += 9 + k % 5) {
      apart.push_back(k);
      apartCarets.push_back(carets[k]);
    }
    followed = orv::findTokenCarets(source, tokens, mode, apart);
    orvfuzz::require(followed && *followed == apartCarets);
    orvfuzz::Outcome before = orvfuzz::translate(tokens, mode);
    std::vector<orv::Diagnostic> warnings = orv::findWarnings("f.orv", source, tokens, mode);
    size_t last = 0;
    for (const orv::Diagnostic& warning : warnings) {
      orvfuzz::require(orv::isWarningName(warning.name));
      orvfuzz::require(warning.severity == orv::Severity::Warning);
      if (warning.place.offset == orv::kNoOffset) continue;
      orvfuzz::require(warning.place.offset <= size && warning.place.offset >= last);
      orvfuzz::require(warning.place.line >= 1 && warning.place.column >= 1);
      last = warning.place.offset;
      for (const orv::DiagnosticNote& note : warning.notes) {
        orvfuzz::require(note.place.offset <= size);
      }
    }
    (void)orv::renderDiagnostics(warnings, source);
    // With the functions of another input of the run, for the warnings about calls.
    if (mode == orv::SqfMode::Engine) {
      orv::RunFunctions run;
      run.addFile("g.orv", {{"add", {"_a", "_b"}, 0}, {"f", {}, 0}});
      orv::WarningFinder withRun("f.orv", source, tokens, mode);
      withRun.setRunFunctions(&run);
      withRun.lookAtText();
      withRun.lookAtTokens();
      for (const orv::Diagnostic& warning : withRun.finish()) {
        orvfuzz::require(orv::isWarningName(warning.name));
        for (const orv::DiagnosticNote& note : warning.notes) {
          orvfuzz::require(note.place.offset <= size);
        }
      }
    }
    // The quick candidate scan never misses what a full read finds.
    if (!orv::mayHaveTextWarnings(source, mode)) {
      orv::WarningFinder full("f.orv", source, tokens, mode);
      full.setTextCandidates(true);
      full.lookAtTokens();
      orvfuzz::require(full.finish().size() == warnings.size());
    }
    orvfuzz::require(orvfuzz::translate(tokens, mode) == before);
    if (before.failed) {
      orv::Failure failure(before.kind, before.text, before.tokenIndex, before.expected);
      orv::FailureContext context{"f.orv", source, 0};
      context.mistakeNotes = true;
      (void)orv::describeFailure(failure, context);
    }
  }
  return 0;
}
