#include "lsp/codeActions.h"

#include <algorithm>
#include <map>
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
  // The places of the names that the fixes rename, found at once when there are many fixes.
  const NameTable* names;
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

// Text dropped at the end: a name ended with ';', or a string closed at the end of its line and
// ended so. Either is then read, and reported where it stands if it is no statement.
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
    return Fix{"Close the string at the end of its line and end it with ';'", {{end, end, "\";"}}};
  }
  // Just past the dropped text's last character, outside comments and whitespace.
  std::vector<std::pair<size_t, size_t>> comments = orv::commentsOf(text, SqfMode::Engine);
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
  std::vector<Occurrence> places =
      warning.names ? warning.names->occurrences(symbol) : occurrences(warning.source, symbol);
  for (const Occurrence& place : places) {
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

// The text of the note that begins with `start`, less that; empty if none does.
std::string noteAfter(const Warning& warning, std::string_view start) {
  for (const DiagnosticNote& note : warning.diagnostic.notes) {
    if (note.message.starts_with(start)) return note.message.substr(start.size());
  }
  return {};
}

// `_i = _n;` in a function: declared there, `var _i = _n;`.
std::optional<Fix> undeclaredLocal(const Warning& warning) {
  std::optional<size_t> token = tokenOf(warning);
  if (!token) return std::nullopt;
  const SourceTokens& tokens = warning.source.tokens;
  std::string name(tokens.text(*token));
  return Fix{"Declare '" + name + "' with 'var'",
             {{tokens.begin(*token), tokens.begin(*token), "var "}}};
}

// `var _total = …` that hides an outer `_total`: the outer one assigned instead.
std::optional<Fix> shadow(const Warning& warning) {
  std::optional<size_t> token = tokenOf(warning);
  const SourceTokens& tokens = warning.source.tokens;
  if (!token || *token == 0 || tokens.text(*token - 1) != "var") return std::nullopt;
  std::string name(tokens.text(*token));
  return Fix{"Assign the outer '" + name + "' instead of declaring a second one",
             {{tokens.begin(*token - 1), tokens.begin(*token), ""}}};
}

// `distnce(…)`: the name of the nearest function of the run, which the note gives.
std::optional<Fix> unknownFunction(const Warning& warning) {
  std::optional<size_t> token = tokenOf(warning);
  std::string nearest = noteAfter(warning, "the nearest function is '");
  if (!token || nearest.size() < 2) return std::nullopt;
  nearest.pop_back();  // the closing quote
  const SourceTokens& tokens = warning.source.tokens;
  // The name is the last name piece of the token (`_n*fact`).
  std::vector<orv::TokenPiece> pieces = tokens.pieces(textOf(warning), *token);
  if (pieces.empty() || pieces.back().kind != orv::TokenPiece::Kind::Name) return std::nullopt;
  const orv::TokenPiece& name = pieces.back();
  return Fix{"Call '" + nearest + "'", {{name.begin, name.end, nearest}}};
}

// A `_name` read after the body that first set it: declared with `var _name;` before the
// statement of that body, at the level of the read.
std::optional<Fix> bodyLocal(const Warning& warning) {
  std::optional<size_t> read = tokenOf(warning);
  if (!read) return std::nullopt;
  const ParsedSource& source = warning.source;
  const SourceTokens& tokens = source.tokens;
  std::optional<size_t> set;
  for (const DiagnosticNote& note : warning.diagnostic.notes) {
    if (note.message != "first set here") continue;
    size_t token = tokenAt(tokens, source.lines.offsetOfPlace(note.line, note.column));
    if (token != kNoToken) set = token;
  }
  if (!set || *set >= *read) return std::nullopt;
  // The depth in braces before each token up to the read.
  std::vector<int64_t> depth(*read + 1);
  int64_t open = 0;
  for (size_t i = 0; i <= *read; ++i) {
    depth[i] = open;
    if (tokens.text(i) == "{") ++open;
    if (tokens.text(i) == "}") --open;
  }
  // The "{" at the read's depth that opens the body around the first set.
  size_t brace = *set;
  while (brace > 0 && !(tokens.text(brace) == "{" && depth[brace] == depth[*read])) --brace;
  if (tokens.text(brace) != "{" || depth[brace] != depth[*read]) return std::nullopt;
  // Back to where its statement begins: after a ';', '{', ':' or '}' at that depth, but not the
  // '}' of an `if` before its `else`.
  size_t first = brace;
  while (first > 0) {
    size_t before = first - 1;
    std::string_view text = tokens.text(before);
    bool ends = (text == ";" || text == ":" || text == "{" || text == "}") &&
                depth[before] == depth[*read] - (text == "{" ? 1 : 0) &&
                !(text == "}" && tokens.text(first) == "else");
    if (text == "{" && depth[before] < depth[*read]) ends = true;
    if (ends) break;
    first = before;
  }
  const std::string& text = textOf(warning);
  size_t at = tokens.begin(first);
  size_t lineStart = text.rfind('\n', at == 0 ? 0 : at - 1);
  lineStart = lineStart == std::string::npos || at == 0 ? 0 : lineStart + 1;
  std::string indent = text.substr(lineStart, at - lineStart);
  if (indent.find_first_not_of(" \t") != std::string::npos) indent = " ";
  std::string name(tokens.text(*read));
  for (const orv::TokenPiece& piece : tokens.pieces(text, *read)) {
    if (piece.kind == orv::TokenPiece::Kind::Name && piece.begin == warning.offset) {
      name = piece.text;
    }
  }
  std::string declaration = "var " + name + ";";
  return Fix{"Declare '" + name + "' before the body",
             {{at, at, indent == " " ? declaration + " " : declaration + "\n" + indent}}};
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
    {"joined-words", joinedWords, true},          {"dropped-text", droppedText, false},
    {"keyword-case", keywordCase, true},          {"global-variable", globalVariable, true},
    {"command-call", commandCall, true},          {"carriage-return", carriageReturn, true},
    {"undeclared-local", undeclaredLocal, true},  {"shadow", shadow, true},
    {"unknown-function", unknownFunction, false}, {"body-local", bodyLocal, true},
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

// The changes fix-all has taken, [begin, end) by begin, none overlapping.
class TakenChanges {
 public:
  // Takes `changes` if none overlaps one taken (two insertions at one place overlap too).
  bool take(const std::vector<Change>& changes) {
    for (const Change& change : changes) {
      auto next = taken_.lower_bound(change.begin);
      if (next != taken_.end() && (next->first < change.end || next->first == change.begin)) {
        return false;
      }
      if (next != taken_.begin() && std::prev(next)->second > change.begin) return false;
    }
    for (const Change& change : changes) taken_.emplace(change.begin, change.end);
    all_.insert(all_.end(), changes.begin(), changes.end());
    return true;
  }
  std::vector<Change>& all() { return all_; }

 private:
  std::map<size_t, size_t> taken_;
  std::vector<Change> all_;
};

}  // namespace

Json codeActions(const Document& document, Range range, const Json& context,
                 const CheckOptions& options) {
  const Json* only = context.is_object() && context.contains("only") ? &context["only"] : nullptr;
  bool quickFixes = asked(only ? *only : Json(), "quickfix");
  bool fixAll = only && asked(*only, kFixAllKind);
  Json actions = Json::array();
  if (!quickFixes && !fixAll) return actions;
  const ParsedSource& source = document.parsed(options.mode);
  TakenChanges taken;
  const std::vector<Diagnostic>& diagnostics = document.diagnostics(options);
  std::optional<NameTable> names;
  if (fixAll) {
    std::vector<std::string> renamed;
    for (const Diagnostic& diagnostic : diagnostics) {
      if (diagnostic.code != "global-variable") continue;
      size_t token =
          tokenAt(source.tokens, source.lines.offsetOfPlace(diagnostic.line, diagnostic.column));
      if (token != kNoToken) renamed.push_back(nameOf(source, token));
    }
    names.emplace(source, renamed);
  }
  for (const Diagnostic& diagnostic : diagnostics) {
    const FixEntry* entry = fixFor(diagnostic.code);
    if (!entry) continue;
    size_t offset = source.lines.offsetOfPlace(diagnostic.line, diagnostic.column);
    // The warning stands at its place and over the token there, which the range must touch.
    size_t token = tokenAt(source.tokens, offset);
    Position from = source.lines.positionOf(offset);
    Position to =
        source.lines.positionOf(token == kNoToken ? offset + 1 : source.tokens.end(token));
    bool shown = quickFixes && !before(to, range.start) && !before(range.end, from);
    bool forAll = fixAll && entry->inFixAll;
    if (!shown && !forAll) continue;
    std::optional<Fix> fix =
        entry->make(Warning{source, diagnostic, offset, names ? &*names : nullptr});
    if (!fix || fix->changes.empty()) continue;
    std::sort(fix->changes.begin(), fix->changes.end(),
              [](const Change& a, const Change& b) { return a.begin < b.begin; });
    if (forAll) taken.take(fix->changes);
    if (!shown) continue;
    Json fixed = Json::parse(diagnosticsText(document.uri, *document.text, {diagnostic}))[0];
    // The client's own diagnostic, when it sent one for the same place and warning.
    if (context.is_object() && context.contains("diagnostics") &&
        context["diagnostics"].is_array()) {
      for (const Json& sent : context["diagnostics"]) {
        if (sent.is_object() && sent.value("code", Json()) == fixed["code"] &&
            sent.value("range", Json()) == fixed["range"]) {
          fixed = sent;
        }
      }
    }
    actions.push_back({{"title", fix->title},
                       {"kind", "quickfix"},
                       {"diagnostics", Json::array({fixed})},
                       {"isPreferred", true},
                       {"edit", editJson(source, document.uri, fix->changes)}});
  }
  std::vector<Change>& all = taken.all();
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
