/*
 * Turns a source into a laid-out text, or into the edits that lead to it. Both entry points first
 * read the source into tokens with byte places, comment spans and the token where translation
 * fails, then hand that to `layOut`. The anchors it returns pair source offsets with text offsets,
 * and comparing the stretches between neighbours yields the edits. Range formatting lays out the
 * whole source too, then keeps only the edits inside the statements it picks.
 */
#include "orv/format/format.h"

#include "orv/comments.h"
#include "orv/format/layout.h"
#include "orv/lexicalRules.h"
#include "orv/parser.h"
#include "orv/positionScan.h"
#include "orv/sourceEncoding.h"

namespace orv {

namespace {

// Engine mode's tokens with their places, from one position scan, and where a translation fails.
LayoutSource readSource(std::string_view source, std::optional<Failure>& failure) {
  LayoutSource read;
  read.text = source;
  // Room for the worst case of the text, as the tokenizer takes it, and for a token every other
  // byte: pages that are never written cost nothing, and the buffers do not move as they fill.
  read.tokens.reserveRoom(source.size() * 3 + 1, source.size() + 1);
  read.begins.reserve(source.size() / 2 + 16);
  read.ends.reserve(source.size() / 2 + 16);
  ScanEnd end = scanTokenPositions(
      source, true,
      [&](const PositionedToken& token) {
        read.tokens.append(token.text);
        read.begins.push_back(token.first);
        // `last` is the token's final byte, while `ends` holds the offset just past it, so spans
        // are half-open.
        read.ends.push_back(token.last + 1);
        return true;
      },
      SqfMode::Engine);
  read.droppedText = end.droppedText;
  CommentScan comments = forEachCommentFreeCharacter(
      source, SqfMode::Engine, 0, [](char, size_t) { return true; },
      [&](size_t begin, size_t finish) { read.comments.emplace_back(begin, finish); });
  read.unclosedComment = comments.unclosedComment != kNoOffset;
  read.utf8 = firstByteNotUtf8(source) == std::string_view::npos;
  // Parsed only to learn whether and where translation fails; the result is dropped. A failure
  // without a token index counts as token 0, for which `layOut` returns the source unchanged.
  try {
    Parse(read.tokens, TranslateOptions{SqfMode::Engine});
  } catch (const Failure& caught) {
    failure = caught;
    read.failureToken = caught.tokenIndex() < 0 ? 0 : static_cast<size_t>(caught.tokenIndex());
  }
  return read;
}

// The edits between each two anchors whose texts differ, joined where they touch.
std::vector<SourceEdit> editsOf(std::string_view source, const Layout& layout, size_t from,
                                size_t to) {
  std::vector<SourceEdit> edits;
  const auto& anchors = layout.anchors;
  for (size_t k = 1; k < anchors.size(); ++k) {
    auto [sourceBegin, textBegin] = anchors[k - 1];
    auto [sourceEnd, textEnd] = anchors[k];
    if (sourceBegin < from || sourceEnd > to) continue;
    std::string_view was = source.substr(sourceBegin, sourceEnd - sourceBegin);
    std::string_view now = std::string_view(layout.text).substr(textBegin, textEnd - textBegin);
    // Where `a=1` becomes `a = 1`, the empty gaps at [1,1) and [2,2) each give an insertion; the
    // unchanged `=` between them keeps the two edits apart.
    if (was == now) continue;
    if (!edits.empty() && edits.back().end == sourceBegin) {
      edits.back().end = sourceEnd;
      edits.back().text.append(now);
    } else {
      edits.push_back({sourceBegin, sourceEnd, std::string(now)});
    }
  }
  return edits;
}

}  // namespace

Formatting formatSource(std::string_view source, bool withEdits) {
  Formatting result;
  LayoutSource read = readSource(source, result.failure);
  Layout layout = layOut(read, withEdits);
  // Must come before the move below, since the edits are cut from `layout.text`.
  if (withEdits) result.edits = editsOf(source, layout, 0, source.size());
  result.keptFrom = layout.keptFrom;
  result.text = std::move(layout.text);
  return result;
}

bool literalReadsAlike(std::string_view source) {
  if (source.find('\r') != std::string_view::npos) return false;
  std::string literal = removeComments(source, SqfMode::Literal);
  std::string_view read = literal;
  // Engine mode skips a leading byte order mark, so it is taken off here lest it alone make the
  // two readings differ.
  if (read.starts_with(kByteOrderMark)) read.remove_prefix(kByteOrderMark.size());
  return read == removeComments(source, SqfMode::Engine);
}

std::vector<SourceEdit> formatRange(std::string_view source, size_t begin, size_t end) {
  // Not reported: statements from the failing one on have no records, so a range there touches
  // nothing.
  std::optional<Failure> failure;
  LayoutSource read = readSource(source, failure);
  Layout layout = layOut(read, true);
  const std::vector<LaidStatement>& statements = layout.statements;
  auto spanOf = [&](size_t s) {
    return std::pair(read.begins[statements[s].first], read.ends[statements[s].last - 1]);
  };
  auto touches = [&](size_t s) {
    auto [from, to] = spanOf(s);
    // An empty range is a caret and touches at both ends: for a statement at [4,9), a caret at 9
    // counts, but the range [9,12) does not.
    return begin == end ? from <= begin && begin <= to : begin < to && from < end;
  };
  std::vector<std::vector<size_t>> children(statements.size());
  std::vector<size_t> level;
  for (size_t s = 0; s < statements.size(); ++s) {
    size_t parent = statements[s].parent;
    (parent == kNoFormatToken ? level : children[parent]).push_back(s);
  }
  // Down from the top level while the range lies inside the statements of one body.
  for (;;) {
    std::vector<size_t> touched;
    for (size_t s : level) {
      if (touches(s)) touched.push_back(s);
    }
    if (touched.empty()) return {};
    if (touched.size() == 1) {
      std::vector<size_t> inner;
      for (size_t c : children[touched[0]]) {
        if (touches(c)) inner.push_back(c);
      }
      // A range reaching into the parent's own header or closing brace fails this test, and the
      // whole parent is formatted.
      if (!inner.empty() && spanOf(inner.front()).first <= begin &&
          end <= spanOf(inner.back()).second) {
        level = std::move(children[touched[0]]);
        continue;
      }
    }
    return editsOf(source, layout, spanOf(touched.front()).first, spanOf(touched.back()).second);
  }
}

}  // namespace orv
