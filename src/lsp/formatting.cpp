/*
 * Runs the library's formatter on a document's text and turns its byte-offset edits into protocol
 * TextEdits. The line index is built from the same text that is formatted, so offsets and
 * positions agree.
 */
#include "lsp/formatting.h"

#include "orv/compile.h"
#include "orv/format/format.h"
#include "orv/threads/threadGroup.h"

namespace orv::lsp {

namespace {

// Both ends of an edit are looked up in the text before any edit is applied, which is how the
// protocol reads a list of TextEdits.
Json editsJson(const LineIndex& lines, const std::vector<orv::SourceEdit>& edits) {
  Json out = Json::array();
  for (const orv::SourceEdit& edit : edits) {
    Position start = lines.positionOf(edit.begin);
    Position end = lines.positionOf(edit.end);
    out.push_back({{"range",
                    {{"start", {{"line", start.line}, {"character", start.character}}},
                     {"end", {{"line", end.line}, {"character", end.character}}}}},
                   {"newText", edit.text}});
  }
  return out;
}

// The formatter finds where a translation fails, which recurses once per open body: it runs on a
// thread with a translation's stack.
std::vector<orv::SourceEdit> onTranslationStack(
    const std::function<std::vector<orv::SourceEdit>()>& work) {
  // Filled by reference from the other thread, so this relies on runOnThreads returning only when
  // the work is done.
  std::vector<orv::SourceEdit> edits;
  orv::runOnThreads(1, orv::kTranslationStack, [&] { edits = work(); });
  return edits;
}

}  // namespace

Json formatDocument(const Document& document) {
  std::string_view text = *document.text;
  LineIndex lines(text);
  return editsJson(lines, onTranslationStack([&] { return orv::formatSource(text, true).edits; }));
}

Json formatRange(const Document& document, Range range) {
  std::string_view text = *document.text;
  LineIndex lines(text);
  size_t begin = lines.offsetOf(range.start);
  size_t end = lines.offsetOf(range.end);
  // A range given backwards is accepted and put in order.
  if (end < begin) std::swap(begin, end);
  return editsJson(lines, onTranslationStack([&] { return orv::formatRange(text, begin, end); }));
}

}  // namespace orv::lsp
