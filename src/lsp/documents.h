// The documents the client has open, and what the editor features know of a source (tokens,
// statements, lines, the functions it defines), computed once per version on first use.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lsp/analysis.h"
#include "lsp/outline.h"
#include "lsp/positions.h"

namespace orv::lsp {

struct FunctionDefinition {
  std::string name;        // as the translator reads it, to match calls with
  std::string spelling;    // as the source writes it, to show and insert
  std::string parameters;  // "(a, b)"
  Range nameRange;         // the name after `func`
  Range range;             // the whole `func` statement
};

struct ParsedSource {
  ParsedSource(std::shared_ptr<const std::string> source, Mode tokensMode);
  std::shared_ptr<const std::string> text;
  Mode mode;  // the translation mode whose tokens these are
  SourceTokens tokens;
  std::vector<Statement> statements;
  LineIndex lines;                            // of *text
  std::vector<FunctionDefinition> functions;  // every `func`, at any depth, in source order
};

// A `func` statement's parameters as the source writes them: "(a, b)".
std::string parameterList(const ParsedSource& source, const Statement& function);
// The source range of tokens [first, last).
Range rangeOf(const ParsedSource& source, size_t first, size_t last);

struct Document {
  std::string uri;
  int64_t version = 0;
  std::shared_ptr<const std::string> text;
  // What the features know of this version in `mode`, built on first use.
  const ParsedSource& parsed(Mode mode) const;
  // What orvc reports for this version with `options`, found on first use: an editor asks for
  // code actions at every move of the cursor.
  const std::vector<Diagnostic>& diagnostics(const CheckOptions& options) const;

 private:
  struct Checked {
    CheckOptions options;
    std::vector<Diagnostic> diagnostics;
  };
  mutable std::shared_ptr<const ParsedSource> parsed_;
  mutable std::shared_ptr<const Checked> checked_;
};

class Documents {
 public:
  // Opens a document, or replaces the text of an open one.
  Document& update(const std::string& uri, int64_t version, std::string text);
  void close(const std::string& uri);
  // The open document with `uri`, or null.
  const Document* find(const std::string& uri) const;
  const std::map<std::string, Document>& all() const { return documents_; }

 private:
  std::map<std::string, Document> documents_;
};

}  // namespace orv::lsp
