#include "orvc/translation.h"

#include "orv/diagnostics.h"
#include "orv/failure.h"
#include "orv/indent.h"
#include "orv/parser.h"
#include "orv/tokenizer.h"

namespace orv::orvc {

Translation translate(std::string_view path, const SourceFile& source, bool indent,
                      Output& listings) {
  Translation result;
  TokenList tokens;
  try {
    tokens = Tokenize(source.text, listings);
    result.text = Parse(tokens);
    if (indent) result.text = indentOutput(result.text, tokens);
    result.text.push_back('\n');
    result.translated = true;
  } catch (const Failure& failure) {
    if (failure.kind() == FailureKind::WriteFailed) throw;
    result.text = describeFailure(failure, {path, source.text, source.error, &tokens});
  }
  return result;
}

}  // namespace orv::orvc
