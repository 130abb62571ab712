#include "lsp/codeActions.h"

#include <algorithm>
#include <optional>

#include "lsp/diagnosticsText.h"
#include "lsp/rename.h"
#include "lsp/symbols.h"
#include "orv/lexicalRules.h"

namespace orv::lsp {

namespace {

constexpr std::string_view kMissingSemicolon = "a ';' may be missing here";

// Source bytes [begin, end) replaced by `text`.
struct Change {
  size_t begin = 0;
  size_t end = 0;
  std::string text;
};

struct Fix {
  std::string title;
  std::vector<Change> changes;
};

// What a fix is made from: the source, the warning and the byte it points at.
struct Warning {
  const ParsedSource& source;
  const Diagnostic& diagnostic;
  size_t offset;
};

const std::string& textOf(const Warning& warning) {
  return *warning.source.text;
}

std::optional<size_t> tokenOf(const Warning& warning) {
  size_t token = tokenAt(warning.source.tokens, warning.offset);
  if (token == kNoToken) return std::nullopt;
  return token;
}

// `base price`: the ';' the note says may be missing, else the words written as the one name
// the compiler reads.
std::optional<Fix> joinedWords(const Warning& warning) {
  for (const DiagnosticNote& note : warning.diagnostic.notes) {
    if (note.message != kMissingSemicolon) continue;
    size_t at = warning.source.lines.offsetOfPlace(note.line, note.column);
    return Fix{"Insert the missing ';'", {{at, at, ";"}}};
  }
  std::optional<size_t> token = tokenOf(warning);
  if (!token) return std::nullopt;
  const SourceTokens& tokens = warning.source.tokens;
  std::string name = tokens.spelling(textOf(warning), *token);
  return Fix{"Write it as the one name it is read as: '" + name + "'",
             {{tokens.begin(*token), tokens.end(*token), name}}};
}

// Text dropped at the end: a string closed at the end of its line, or a name ended with ';'.
std::optional<Fix> droppedText(const Warning& warning) {
  const std::string& text = textOf(warning);
  if (warning.diagnostic.message.find("never closed") != std::string::npos) {
    orv::QuoteRule quotes;
    size_t quote = std::string::npos;
    for (size_t at = warning.offset; at < text.size(); ++at) {
      if (quotes.take(text[at]) == orv::QuoteRole::Quote && quotes.inString()) quote = at;
    }
    if (quote == std::string::npos) return std::nullopt;
    size_t end = text.find_first_of("\r\n", quote);
    if (end == std::string::npos) end = text.size();
    return Fix{"Close the string at the end of its line", {{end, end, "\""}}};
  }
  // Just past the dropped text's last character, outside comments and whitespace.
  std::vector<std::pair<size_t, size_t>> comments = orv::commentsOf(text);
  size_t last = warning.offset;
  size_t comment = 0;
  for (size_t at = warning.offset; at < text.size(); ++at) {
    while (comment < comments.size() && comments[comment].second <= at) ++comment;
    if (comment < comments.size() && comments[comment].first <= at) {
      at = comments[comment].second - 1;
      continue;
    }
    if (!orv::isWhitespace(static_cast<unsigned char>(text[at]), SqfMode::Engine)) last = at;
  }
  return Fix{"End it with ';'", {{last + 1, last + 1, ";"}}};
}

// `True`: the keyword in small letters.
std::optional<Fix> keywordCase(const Warning& warning) {
  std::optional<size_t> token = tokenOf(warning);
  if (!token) return std::nullopt;
  std::string lower(warning.source.tokens.text(*token));
  for (char& c : lower) c = orv::foldKeywordCase(c);
  return Fix{"Write the keyword '" + lower + "'",
             {{warning.source.tokens.begin(*token), warning.source.tokens.end(*token), lower}}};
}

// A parameter or loop variable without '_': renamed with one everywhere in its function.
std::optional<Fix> globalVariable(const Warning& warning) {
  std::optional<size_t> token = tokenOf(warning);
  if (!token) return std::nullopt;
  std::string name;
  for (const orv::TokenPiece& piece : warning.source.tokens.pieces(textOf(warning), *token)) {
    if (piece.kind == orv::TokenPiece::Kind::Name) {
      name = piece.text;
      break;
    }
  }
  if (name.empty()) return std::nullopt;
  Symbol symbol = localSymbol(warning.source, *token, name);
  Fix fix{"Rename '" + name + "' to '_" + name + "' in its function", {}};
  for (const Occurrence& place : occurrences(warning.source, symbol)) {
    fix.changes.push_back({place.begin, place.end, "_" + name});
  }
  return fix;
}

// `hint("Hi")`: the SQF command called as one, `$hint()("Hi")`.
std::optional<Fix> commandCall(const Warning& warning) {
  std::optional<size_t> token = tokenOf(warning);
  if (!token) return std::nullopt;
  const SourceTokens& tokens = warning.source.tokens;
  std::string name(tokens.text(*token));
  return Fix{"Call the SQF command: $" + name + "()(…)",
             {{tokens.begin(*token), tokens.begin(*token), "$"},
              {tokens.end(*token), tokens.end(*token), "()"}}};
}

// A carriage return outside a string: every line end made LF.
std::optional<Fix> carriageReturn(const Warning& warning) {
  const std::string& text = textOf(warning);
  const SourceTokens& tokens = warning.source.tokens;
  Fix fix{"Save the file with LF line ends", {}};
  // The protocol's positions cannot fall between the CR and the LF of a line end: the whole line
  // end is replaced.
  auto take = [&](size_t at) {
    bool lineFeed = at + 1 < text.size() && text[at + 1] == '\n';
    fix.changes.push_back({at, at + (lineFeed ? 2 : 1), "\n"});
  };
  size_t from = 0;
  for (size_t i = 0; i <= tokens.size(); ++i) {
    size_t begin = i < tokens.size() ? tokens.begin(i) : text.size();
    for (size_t at = from; at < begin; ++at) {
      if (text[at] == '\r') take(at);
    }
    if (i == tokens.size()) break;
    orv::QuoteRule quotes;
    for (size_t at = begin; at < tokens.end(i); ++at) {
      if (quotes.take(text[at]) == orv::QuoteRole::Outside && text[at] == '\r') take(at);
    }
    from = tokens.end(i);
  }
  return fix;
}

using MakeFix = std::optional<Fix> (*)(const Warning&);

struct FixEntry {
  std::string_view warning;
  MakeFix make;
  // Whether fix-all applies it: a fix that turns dropped text into an error is for the user to
  // choose, not for a save.
  bool inFixAll;
};

// Each warning that has a fix, and how to make it.
constexpr FixEntry kFixes[] = {
    {"joined-words", joinedWords, true}, {"dropped-text", droppedText, false},
    {"keyword-case", keywordCase, true}, {"global-variable", globalVariable, true},
    {"command-call", commandCall, true}, {"carriage-return", carriageReturn, true},
};

const FixEntry* fixFor(std::string_view name) {
  for (const FixEntry& entry : kFixes) {
    if (entry.warning == name) return &entry;
  }
  return nullptr;
}

bool asked(const Json& only, std::string_view kind) {
  if (!only.is_array()) return kind == "quickfix";
  for (const Json& entry : only) {
    if (!entry.is_string()) continue;
    const std::string& wanted = entry.get_ref<const std::string&>();
    if (kind == wanted || (kind.starts_with(wanted) && kind[wanted.size()] == '.')) return true;
  }
  return false;
}

bool before(Position a, Position b) {
  return a.line < b.line || (a.line == b.line && a.character < b.character);
}

Json editJson(const ParsedSource& source, const std::string& uri,
              const std::vector<Change>& changes) {
  Json edits = Json::array();
  for (const Change& change : changes) {
    Position start = source.lines.positionOf(change.begin);
    Position end = source.lines.positionOf(change.end);
    edits.push_back({{"range",
                      {{"start", {{"line", start.line}, {"character", start.character}}},
                       {"end", {{"line", end.line}, {"character", end.character}}}}},
                     {"newText", change.text}});
  }
  return {{"changes", {{uri, std::move(edits)}}}};
}

bool overlaps(const Change& a, const Change& b) {
  return (a.begin < b.end && b.begin < a.end) || a.begin == b.begin;
}

}  // namespace

Json codeActions(const Document& document, Range range, const Json& context,
                 const CheckOptions& options) {
  const Json* only = context.is_object() && context.contains("only") ? &context["only"] : nullptr;
  bool quickFixes = asked(only ? *only : Json(), "quickfix");
  bool fixAll = only && asked(*only, kFixAllKind);
  Json actions = Json::array();
  if (!quickFixes && !fixAll) return actions;
  const ParsedSource& source = document.parsed(options.mode);
  Translation checked = translate(*document.text, options);
  std::vector<Change> all;
  for (const Diagnostic& diagnostic : checked.diagnostics) {
    const FixEntry* entry = fixFor(diagnostic.code);
    if (!entry) continue;
    size_t offset = source.lines.offsetOfPlace(diagnostic.line, diagnostic.column);
    std::optional<Fix> fix = entry->make(Warning{source, diagnostic, offset});
    if (!fix || fix->changes.empty()) continue;
    std::sort(fix->changes.begin(), fix->changes.end(),
              [](const Change& a, const Change& b) { return a.begin < b.begin; });
    if (fixAll && entry->inFixAll &&
        std::none_of(fix->changes.begin(), fix->changes.end(), [&](const Change& c) {
          return std::any_of(all.begin(), all.end(),
                             [&](const Change& taken) { return overlaps(c, taken); });
        })) {
      all.insert(all.end(), fix->changes.begin(), fix->changes.end());
    }
    // The warning stands at its place and over the token there, which the range must touch.
    size_t token = tokenAt(source.tokens, offset);
    Position from = source.lines.positionOf(offset);
    Position to =
        source.lines.positionOf(token == kNoToken ? offset + 1 : source.tokens.end(token));
    if (!quickFixes || before(to, range.start) || before(range.end, from)) continue;
    Json shown = Json::parse(diagnosticsText(document.uri, *document.text, {diagnostic}))[0];
    // The client's own diagnostic, when it sent one for the same place and warning.
    if (context.is_object() && context.contains("diagnostics") &&
        context["diagnostics"].is_array()) {
      for (const Json& sent : context["diagnostics"]) {
        if (sent.is_object() && sent.value("code", Json()) == shown["code"] &&
            sent.value("range", Json()) == shown["range"]) {
          shown = sent;
        }
      }
    }
    actions.push_back({{"title", fix->title},
                       {"kind", "quickfix"},
                       {"diagnostics", Json::array({shown})},
                       {"isPreferred", true},
                       {"edit", editJson(source, document.uri, fix->changes)}});
  }
  if (fixAll && !all.empty()) {
    std::sort(all.begin(), all.end(),
              [](const Change& a, const Change& b) { return a.begin < b.begin; });
    actions.push_back({{"title", "Fix every warning that has a fix"},
                       {"kind", kFixAllKind},
                       {"edit", editJson(source, document.uri, all)}});
  }
  return actions;
}

}  // namespace orv::lsp
