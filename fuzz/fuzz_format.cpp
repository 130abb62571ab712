// The formatter on arbitrary bytes: the formatted source reads as the same tokens in engine mode
// (and in literal mode, where it reads comments and line ends alike), translates alike,
// formats to itself, and its edits make it from the source.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "orv/base/output.h"
#include "orv/format/format.h"
#include "orv/tokenizer.h"

namespace {

orvfuzz::Outcome translated(std::string_view source, orv::SqfMode mode) {
  orv::NullOutput discard;
  orv::TokenList tokens = orv::Tokenize(source, discard, orv::TranslateOptions{mode});
  return orvfuzz::translate(tokens, mode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);
  orv::Formatting once = orv::formatSource(source, true);
  auto same = [](const orvfuzz::Outcome& a, const orvfuzz::Outcome& b) {
    // The token a failure names may stand elsewhere; its message and kind do not change.
    return a.failed == b.failed && a.kind == b.kind && a.text == b.text;
  };
  orvfuzz::require(
      same(translated(once.text, orv::SqfMode::Engine), translated(source, orv::SqfMode::Engine)));
  // --literal reads carriage returns and comment markers in strings otherwise.
  if (orv::literalReadsAlike(source)) {
    orvfuzz::require(same(translated(once.text, orv::SqfMode::Literal),
                          translated(source, orv::SqfMode::Literal)));
  }
  orvfuzz::require(orv::formatSource(once.text).text == once.text);
  std::string edited(source);
  for (auto edit = once.edits.rbegin(); edit != once.edits.rend(); ++edit) {
    edited.replace(edit->begin, edit->end - edit->begin, edit->text);
  }
  orvfuzz::require(edited == once.text);
  return 0;
}
