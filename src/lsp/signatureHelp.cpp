/*
 * Scans the tokens back from the cursor for the '(' still open there, counts the commas at that
 * level, and looks up the function named just before it. The asking document is searched first,
 * then the other open documents, then the index, and the first match makes the only signature in
 * the reply. Its parameters are given as UTF-16 ranges within the label.
 */
#include "lsp/signatureHelp.h"

#include "lsp/symbols.h"
#include "lsp/uri.h"

namespace orv::lsp {

namespace {

// UTF-16 code units of `text`: two for a four-byte UTF-8 sequence, none for a continuation byte.
size_t utf16Length(std::string_view text) {
  size_t units = 0;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

Json signatureOf(const FunctionDefinition& function) {
  std::string label = function.spelling + function.parameters;
  Json parameters = Json::array();
  // "(a, b)": each name with where it stands in the label.
  std::string_view list = function.parameters;
  // A byte offset into the label, just past the '('. For "add(a, b)" it starts at 4, so "a" gets
  // [4, 5]; the comma moves it on by 3 and "b" gets [7, 8].
  size_t at = function.spelling.size() + 1;
  std::string_view inner = list.substr(1, list.size() - 2);
  while (!inner.empty()) {
    size_t comma = inner.find(", ");
    std::string_view name = inner.substr(0, comma);
    size_t from = utf16Length(std::string_view(label).substr(0, at));
    parameters.push_back({{"label", {from, from + utf16Length(name)}}});
    if (comma == std::string_view::npos) break;
    at += comma + 2;
    inner.remove_prefix(comma + 2);
  }
  return {{"label", label}, {"parameters", std::move(parameters)}};
}

}  // namespace

Json signatureHelp(const Document& document, Position position, const Documents& documents,
                   const WorkspaceIndex& index, Mode mode) {
  const ParsedSource& source = document.parsed(mode);
  const SourceTokens& tokens = source.tokens;
  size_t offset = source.lines.offsetOf(position);
  // Back from the cursor to the '(' that opens the list it stands in.
  size_t depth = 0;
  size_t commas = 0;
  size_t open = kNoToken;
  for (size_t i = tokens.size(); i-- > 0;) {
    if (tokens.begin(i) >= offset) continue;
    std::string_view text = tokens.text(i);
    // Stops at any depth, so an unclosed '(' of an earlier statement is not taken for this one's.
    if (text == ";" || text == "{" || text == "}") return nullptr;
    if (text == ")") {
      ++depth;
    } else if (text == "(") {
      if (depth == 0) {
        open = i;
        break;
      }
      --depth;
    } else if (text == "," && depth == 0) {
      ++commas;
    }
  }
  if (open == kNoToken || open == 0 || tokens.text(open - 1).size() == 1) return nullptr;
  if (open >= 2 && tokens.text(open - 2) == "$") return nullptr;
  std::string name = nameOf(source, open - 1);
  if (name.empty()) return nullptr;
  Json signatures = Json::array();
  auto addFrom = [&](const std::vector<FunctionDefinition>& functions) {
    for (const FunctionDefinition& function : functions) {
      if (sameName(function.name, name) && signatures.empty()) {
        signatures.push_back(signatureOf(function));
      }
    }
  };
  addFrom(source.functions);
  for (const auto& [uri, other] : documents.all()) {
    if (uri != document.uri) addFrom(other.parsed(mode).functions);
  }
  // Open documents come first, as their text may be newer than the indexed file.
  if (signatures.empty()) {
    for (const auto& [path, file] : index.files()) addFrom(file->functions);
  }
  if (signatures.empty()) return nullptr;
  size_t parameters = signatures[0]["parameters"].size();
  // Commas past the last parameter stay on it: 3 commas with 2 parameters give 1. Testing for 0
  // first keeps the unsigned subtraction from wrapping.
  size_t active = parameters == 0 ? 0 : std::min(commas, parameters - 1);
  return {
      {"signatures", std::move(signatures)}, {"activeSignature", 0}, {"activeParameter", active}};
}

}  // namespace orv::lsp
