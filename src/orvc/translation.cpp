#include "orvc/translation.h"

#include <optional>

#include "orv/diagnostics.h"
#include "orv/failure.h"
#include "orv/indent.h"
#include "orv/parser.h"
#include "orv/parserHelper.h"
#include "orv/tokenizer.h"
#include "orv/tokenizerThread.h"

namespace orv::orvc {

Translation translate(std::string_view path, const SourceFile& source, const Options& options,
                      Output& listings) {
  TokenList tokens;
  return translate(path, source, options, listings, tokens);
}

Translation translate(std::string_view path, const SourceFile& source, const Options& options,
                      Output& listings, TokenList& tokens) {
  Translation result;
  tokens.clear();
  try {
    // The tokenizer fills the list (on a thread of its own for a long source) while the tokens
    // that are ready are translated, as in orv; the listings still come out whole and first, and a
    // failure to write them is the one to report.
    std::optional<Failure> translationFailure;
    {
      TokenizerThread lexing(source.text, listings, tokens, options.translation);
      if (source.mapped()) lexing.releaseCodeBehind();
      std::string& sqfText = reserveOut(expectedListingSize(source.text.size()));
      lexing.keepPagesAheadToo(sqfText.data(), sqfText.capacity());
      try {
        result.text = Parse(tokens, options.translation);
      } catch (const Failure& failure) {
        translationFailure = failure;
      }
      lexing.finish();
    }
    if (translationFailure) throw *translationFailure;
    if (options.indent) {
      std::string indented =
          indentOutput(result.text, tokens, options.translation, lastShapeEdits());
      recycleOut(std::move(result.text));
      result.text = std::move(indented);
    }
    // Engine SQF of a source without tokens is empty, and so is the file: a placeholder source
    // must not fail a folder build, but it is worth a word.
    if (tokens.empty()) {
      result.warning = std::string(path) + ": warning: no tokens to translate; the SQF is empty\n";
    } else {
      result.text.push_back('\n');
    }
    result.translated = true;
  } catch (const Failure& failure) {
    if (failure.kind() == FailureKind::WriteFailed) throw;
    result.text =
        describeFailure(failure, {path, source.text, source.error, options.translation.mode});
  }
  return result;
}

}  // namespace orv::orvc
