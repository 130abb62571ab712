#include "orvc/translation.h"

#include "orv/diagnostics.h"
#include "orv/failure.h"
#include "orv/indent.h"
#include "orv/parser.h"
#include "orv/tokenizer.h"

namespace orv::orvc {

Translation translate(std::string_view path, const SourceFile& source, const Options& options,
                      Output& listings) {
  Translation result;
  TokenList tokens;
  try {
    tokens = Tokenize(source.text, listings, options.translation);
    result.text = Parse(tokens, options.translation);
    if (options.indent) result.text = indentOutput(result.text, tokens, options.translation);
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
