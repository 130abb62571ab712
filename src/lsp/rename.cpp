/*
 * Answers rename, prepare-rename, references and document highlight requests for the name at a
 * position. Each turns the position into a byte offset and looks up the name there; all but
 * `prepareRename` then resolve it to a symbol and collect its occurrences. Rename and references
 * share one walk over the sources, which leaves the current document only for a symbol that is not
 * local. Nothing is changed here: a rename yields edits for the client to apply. One mode is used
 * for all the parsing in a request.
 */
#include "lsp/rename.h"

#include <algorithm>
#include <functional>
#include <set>

#include "lsp/uri.h"
#include "orv/lexicalRules.h"

namespace orv::lsp {

namespace {

// The offsets must belong to `source`, because its own line index converts them.
Json rangeJson(const ParsedSource& source, size_t begin, size_t end) {
  Position start = source.lines.positionOf(begin);
  Position stop = source.lines.positionOf(end);
  return {{"start", {{"line", start.line}, {"character", start.character}}},
          {"end", {{"line", stop.line}, {"character", stop.character}}}};
}

// Each source where `symbol` may be read, with its URI: the document alone for a local, else
// every open document and every indexed file that is not open, read from disk as it stands.
void forEachSource(const Document& document, const Symbol& symbol, const Documents& documents,
                   const WorkspaceIndex& index, Mode mode,
                   const std::function<void(const std::string&, const ParsedSource&)>& visit) {
  visit(document.uri, document.parsed(mode));
  if (symbol.local) return;
  std::set<std::string> open;
  for (const auto& [uri, other] : documents.all()) {
    // An open document's text in the editor takes precedence over its file on disk. Without this
    // set, such a file would be visited a second time, perhaps with older text and so with wrong
    // ranges.
    if (std::optional<std::string> path = pathOfUri(uri)) open.insert(*path);
    if (uri != document.uri) visit(uri, other.parsed(mode));
  }
  for (const auto& [path, file] : index.files()) {
    // The path comparison also matches when client and index spell a URI differently; the URI
    // comparison still covers a current document whose URI yields no path.
    if (open.contains(path) || file->uri == document.uri) continue;
    auto text = std::make_shared<std::string>();
    // A file that cannot be read, such as one deleted since it was indexed, is left out without
    // failing the request.
    if (!readSource(path, *text)) continue;
    // Most files never mention the name: they are not tokenized.
    auto folded = [](char x, char y) { return sameName({&x, 1}, {&y, 1}); };
    // Compares a character at a time with `sameName`, so spellings it treats as equal are found
    // too. A hit may lie inside a longer name; it only means the file is worth parsing, and
    // `occurrences` decides.
    if (std::search(text->begin(), text->end(), symbol.name.begin(), symbol.name.end(), folded) ==
        text->end()) {
      continue;
    }
    // The parsed source is a temporary, so a visitor must not keep references into it after
    // returning.
    visit(file->uri, ParsedSource(std::move(text), mode));
  }
}

bool isNameCharacter(char c) {
  // Plain `char` may be signed; the cast keeps bytes from 0x80 in the range 128 to 255.
  return orv::continuesName(static_cast<unsigned char>(c));
}

}  // namespace

// Returns the reason for refusing the name, or an empty string when it is acceptable. The
// emptiness test has to come first, since later ones read `name[0]`.
std::string refusedName(std::string_view name, const Symbol& symbol, Mode mode) {
  std::string quoted;
  quoted.append("'").append(name).append("'");
  if (name.empty() || !std::all_of(name.begin(), name.end(), isNameCharacter) ||
      (name[0] >= '0' && name[0] <= '9')) {
    return quoted +
           " is not a name: a name is letters, digits, '_' and bytes from 0x80, and does not "
           "start with a digit";
  }
  if (orv::isKeyword(name)) {
    return quoted + " is a keyword, in any mix of capitals: the lexer splits it off";
  }
  if (mode == Mode::Literal) {
    // Tries each proper prefix, shortest first; the whole name was tested above, and no prefix
    // longer than the longest keyword can match. With `var` a keyword, "variable" passes at length
    // 2 ("va") and is refused at length 3.
    for (size_t length = 2; length < name.size() && length <= orv::kLongestKeyword; ++length) {
      if (orv::isKeyword(name.substr(0, length))) {
        std::string message = quoted;
        message.append(" begins with the keyword '").append(name.substr(0, length));
        return message.append("', which --literal splits off");
      }
    }
  }
  bool local = symbol.name.starts_with('_');
  if (local && name[0] != '_') {
    return quoted + " would be a global variable: a local name starts with '_'";
  }
  if (!symbol.local && name[0] == '_') {
    return quoted + " would be local to each function that uses it: a global name does not " +
           "start with '_'";
  }
  return {};
}

Json renamingEdits(const ParsedSource& source, const std::vector<Occurrence>& places,
                   std::string_view name) {
  Json edits = Json::array();
  // All ranges refer to the text before any edit, as the protocol expects, so earlier edits do not
  // shift later ones.
  for (const Occurrence& place : places) {
    edits.push_back({{"range", rangeJson(source, place.begin, place.end)}, {"newText", name}});
  }
  return edits;
}

Json prepareRename(const Document& document, Position position, Mode mode) {
  const ParsedSource& source = document.parsed(mode);
  std::optional<NameAt> name = nameAt(source, source.lines.offsetOf(position));
  // A null result tells the client that nothing can be renamed at this position.
  if (!name) return nullptr;
  return {{"range", rangeJson(source, name->piece.begin, name->piece.end)},
          {"placeholder", name->piece.text}};
}

Reply rename(const Document& document, Position position, const std::string& newName,
             const Documents& documents, const WorkspaceIndex& index, Mode mode) {
  const ParsedSource& source = document.parsed(mode);
  std::optional<NameAt> name = nameAt(source, source.lines.offsetOf(position));
  if (!name) return RpcError{rpc::kRequestFailed, "there is no name here to rename", nullptr};
  Symbol symbol = symbolOf(source, *name);
  // The new name is checked before any other source is visited, so a refusal costs no disk reads
  // and never comes with some of the edits.
  if (std::string refused = refusedName(newName, symbol, mode); !refused.empty()) {
    return RpcError{rpc::kRequestFailed, refused, nullptr};
  }
  Json changes = Json::object();
  forEachSource(document, symbol, documents, index, mode,
                [&](const std::string& uri, const ParsedSource& parsed) {
                  std::vector<Occurrence> places = occurrences(parsed, symbol);
                  // Sources without an occurrence get no entry, which keeps untouched files out of
                  // the client's edit.
                  if (!places.empty()) changes[uri] = renamingEdits(parsed, places, newName);
                });
  return Json{{"changes", std::move(changes)}};
}

Json references(const Document& document, Position position, bool withDeclarations,
                const Documents& documents, const WorkspaceIndex& index, Mode mode) {
  const ParsedSource& source = document.parsed(mode);
  std::optional<NameAt> name = nameAt(source, source.lines.offsetOf(position));
  // Null means there is no name here; a name whose only occurrences are declarations that were not
  // asked for gives an empty array instead.
  if (!name) return nullptr;
  Symbol symbol = symbolOf(source, *name);
  Json locations = Json::array();
  forEachSource(
      document, symbol, documents, index, mode,
      [&](const std::string& uri, const ParsedSource& parsed) {
        for (const Occurrence& place : occurrences(parsed, symbol)) {
          if (place.declaration && !withDeclarations) continue;
          locations.push_back({{"uri", uri}, {"range", rangeJson(parsed, place.begin, place.end)}});
        }
      });
  return locations;
}

Json documentHighlight(const Document& document, Position position, Mode mode) {
  const ParsedSource& source = document.parsed(mode);
  std::optional<NameAt> name = nameAt(source, source.lines.offsetOf(position));
  if (!name) return nullptr;
  // These are the protocol's DocumentHighlightKind values.
  constexpr int kRead = 2;
  constexpr int kWrite = 3;
  Json highlights = Json::array();
  // Only this document is searched, even for a global symbol, because highlights carry no URI.
  for (const Occurrence& place : occurrences(source, symbolOf(source, *name))) {
    highlights.push_back({{"range", rangeJson(source, place.begin, place.end)},
                          {"kind", place.written ? kWrite : kRead}});
  }
  return highlights;
}

}  // namespace orv::lsp
