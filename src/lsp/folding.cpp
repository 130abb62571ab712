/*
 * Collects folds in two passes: one over the tokens for braces and sqf blocks, one over the
 * comments. The block rule must be fed each token in order, as it carries its state along.
 */
#include "lsp/folding.h"

#include <vector>

#include "orv/lexicalRules.h"

namespace orv::lsp {

Json foldingRanges(const Document& document, Mode mode) {
  const ParsedSource& source = document.parsed(mode);
  const SourceTokens& tokens = source.tokens;
  Json ranges = Json::array();
  // From the opening line to the line before the closing one, which stays in sight.
  auto fold = [&](size_t open, size_t close) {
    size_t first = source.lines.positionOf(open).line;
    size_t last = source.lines.positionOf(close).line;
    if (last > first + 1) ranges.push_back({{"startLine", first}, {"endLine", last - 1}});
  };
  std::vector<size_t> braces;
  orv::SqfBlockRule blocks;
  size_t blockStart = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    std::string_view text = tokens.text(i);
    bool inside = blocks.inBlock();
    blocks.take(text);
    if (!inside && blocks.inBlock()) blockStart = tokens.begin(i - 1);
    if (inside && !blocks.inBlock()) fold(blockStart, tokens.begin(i));
    // Braces inside an sqf block stay off the stack, where they could pair with those outside.
    if (inside || blocks.inBlock()) continue;
    if (text == "{") {
      braces.push_back(tokens.begin(i));
    } else if (text == "}" && !braces.empty()) {
      fold(braces.back(), tokens.begin(i));
      braces.pop_back();
    }
  }
  for (auto [begin, end] : orv::commentsOf(*source.text, tokens.mode())) {
    size_t first = source.lines.positionOf(begin).line;
    // `end` is exclusive, so the last byte decides the line.
    size_t last = source.lines.positionOf(end > begin ? end - 1 : end).line;
    if (last > first && source.text->compare(begin, 2, "/*") == 0) {
      ranges.push_back({{"startLine", first}, {"endLine", last}, {"kind", "comment"}});
    }
  }
  return ranges;
}

}  // namespace orv::lsp
