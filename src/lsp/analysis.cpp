#include "lsp/analysis.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

#include "orv/report/failureReport.h"
#include "orv/base/failure.h"
#include "orv/base/output.h"
#include "orv/parser.h"
#include "orv/parserHelper.h"
#include "orv/positionScan.h"
#include "orv/tokenizer.h"
#include "orv/threads/tokenizerThread.h"
#include "orv/warnings/warnings.h"

namespace orv::lsp {

namespace {

// The diagnostic as the server hands it on: places without a line (the file as a whole) stand at
// the start.
Diagnostic diagnosticOf(const orv::Diagnostic& found) {
  Diagnostic diagnostic;
  diagnostic.severity =
      found.severity == orv::Severity::Warning ? Severity::Warning : Severity::Error;
  diagnostic.code = found.name;
  diagnostic.line = found.place.line == 0 ? 1 : found.place.line;
  diagnostic.column = found.place.column == 0 ? 1 : found.place.column;
  diagnostic.message = found.message;
  for (const orv::DiagnosticNote& note : found.notes) {
    diagnostic.notes.push_back({note.place.line == 0 ? 1 : note.place.line,
                                note.place.column == 0 ? 1 : note.place.column, note.message});
  }
  return diagnostic;
}

// orvc's warning options, as its command line reads them: -w, -WNAME, -Wno-NAME, -Werror and
// -Werror=NAME. A name that is no warning's is passed over, as a setting the server cannot use.
struct WarningChoice {
  bool none = false;
  std::vector<std::string_view> off;
  std::vector<std::string_view> errors;
  bool allErrors = false;

  explicit WarningChoice(const std::vector<std::string>& options) {
    for (std::string_view option : options) {
      auto erase = [&](std::string_view name) { std::erase(off, name); };
      if (option == "-w") {
        none = true;
      } else if (option == "-Werror") {
        allErrors = true;
      } else if (option.starts_with("-Werror=") && isWarningName(option.substr(8))) {
        errors.push_back(option.substr(8));
      } else if (option.starts_with("-Wno-") && isWarningName(option.substr(5))) {
        off.push_back(option.substr(5));
      } else if (option.starts_with("-W") && isWarningName(option.substr(2))) {
        erase(option.substr(2));
      }
    }
  }
  bool reports(std::string_view name) const {
    return !none && std::find(off.begin(), off.end(), name) == off.end();
  }
  bool fails(std::string_view name) const {
    return allErrors || std::find(errors.begin(), errors.end(), name) != errors.end();
  }
};

bool isConverted(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

}  // namespace

// In translate, translateTokens and tokenize, the mode chooses between engine SQF and the literal
// translation, and `options.warningOptions` which warnings are reported, as orvc does.

namespace {

// From this size a source is tokenized, and its warnings looked for, on threads of their own.
constexpr size_t kOwnThreadFrom = size_t{1} << 20;

TranslateOptions translateOptions(Mode mode) {
  return {mode == Mode::Engine ? SqfMode::Engine : SqfMode::Literal};
}

}  // namespace

Translation translate(std::string_view source, const CheckOptions& options) {
  Translation result;
  NullOutput noListings;
  TokenList tokens;
  TranslateOptions translation = translateOptions(options.mode);
  WarningChoice choice(options.warningOptions);
  std::optional<Failure> failure;
  // As in orvc: the warnings' look at the bytes runs beside the translation from the start, the
  // look at the tokens once the list is complete, and the tokenizer fills the list while the
  // translator reads it; on a small source a thread costs more than it saves.
  std::optional<WarningFinder> finder;
  bool ownThreads = source.size() >= kOwnThreadFrom;
  if (!choice.none) finder.emplace(std::string_view(), source, tokens, translation.mode);
  // Declared after the tokens and the finder, so that they end before those go.
  std::jthread textLook;
  std::jthread tokenLook;
  if (finder && ownThreads) textLook = std::jthread([&finder] { finder->lookAtText(); });
  try {
    std::optional<Failure> translationFailure;
    {
      TokenizerThread lexing(source, noListings, tokens, translation);
      std::string& sqf = reserveOut(expectedListingSize(source.size()));
      lexing.keepPagesAheadToo(sqf.data(), sqf.capacity());
      try {
        result.sqf = Parse(tokens, translation);
      } catch (const Failure& caught) {
        translationFailure = caught;
      }
      lexing.finish();
    }
    if (finder && ownThreads) tokenLook = std::jthread([&finder] { finder->lookAtTokens(); });
    if (translationFailure) throw *translationFailure;
    // As orvc writes it: the translation and a line feed, or for a source without tokens (which
    // only engine SQF translates) nothing.
    if (!tokens.empty()) result.sqf.push_back('\n');
    result.translated = true;
  } catch (const Failure& caught) {
    failure = caught;
  }
  if (textLook.joinable()) textLook.join();
  if (tokenLook.joinable()) tokenLook.join();
  // The warnings come first, and those that -Werror makes errors fail the source, as in orvc.
  if (finder) {
    if (!ownThreads) {
      finder->lookAtText();
      finder->lookAtTokens();
    }
    bool ranOut = failure && (failure->kind() == FailureKind::NoTokens ||
                              failure->kind() == FailureKind::NoMoreTokens);
    for (orv::Diagnostic& warning : finder->finish()) {
      if (!choice.reports(warning.name) || (ranOut && warning.name == "dropped-text")) continue;
      if (choice.fails(warning.name)) {
        warning.severity = orv::Severity::Error;
        if (result.translated) result.message = warning.message;
        result.translated = false;
      }
      result.diagnostics.push_back(diagnosticOf(warning));
    }
  }
  if (failure) {
    result.message = failure->message();
    FailureContext context{{}, source, 0, translation.mode};
    context.mistakeNotes = !choice.none;
    if (std::optional<orv::Diagnostic> found = diagnoseFailure(*failure, context)) {
      result.diagnostics.push_back(diagnosticOf(*found));
    }
  }
  if (!result.translated) result.sqf.clear();
  return result;
}

void recycleSqf(std::string&& sqf) {
  recycleOut(std::move(sqf));
}

Translation translateTokens(const SourceTokens& tokens, size_t first, size_t last,
                            const CheckOptions& options) {
  Translation result;
  TokenList list;
  for (size_t i = first; i < last; ++i) list.append(tokens.text(i));
  try {
    result.sqf = Parse(list, translateOptions(options.mode));
    result.translated = true;
  } catch (const Failure& failure) {
    result.sqf.clear();
    result.message = failure.message();
  }
  return result;
}

SourceTokens tokenize(std::string_view source, Mode mode) {
  SourceTokens result;
  NullOutput noListings;
  TokenList tokens = Tokenize(source, noListings, translateOptions(mode));
  result.texts_.reserve(tokens.listing().size());
  result.textStarts_.reserve(tokens.size() + 1);
  for (size_t i = 0; i < tokens.size(); ++i) {
    result.textStarts_.push_back(result.texts_.size());
    result.texts_.append(tokens[i].token);
  }
  result.textStarts_.push_back(result.texts_.size());
  result.begins_.reserve(tokens.size());
  result.ends_.reserve(tokens.size());
  scanTokenPositions(
      source, false,
      [&](const PositionedToken& token) {
        if (token.index >= tokens.size()) return false;
        result.begins_.push_back(token.first);
        result.ends_.push_back(token.last + 1);
        return true;
      },
      translateOptions(mode).mode);
  // The scan follows the tokenizer's rules and finds the same tokens; were it ever to find fewer,
  // the tokens without a place are left out rather than given a wrong one.
  result.textStarts_.resize(result.begins_.size() + 1);
  return result;
}

std::string SourceTokens::spelling(std::string_view source, size_t i) const {
  std::string_view token = text(i);
  if (!isConverted(token)) return std::string(token);
  // The source's bytes, less the whitespace that the tokenizer drops between them.
  std::string spelled;
  for (char c : source.substr(begin(i), end(i) - begin(i))) {
    if (!byteArrayContains(whitespace, c)) spelled.push_back(c);
  }
  return spelled;
}

std::span<const std::string_view> keywords() {
  return orv::keywords;
}

std::string_view delimiters() {
  return orv::delimiter;
}

}  // namespace orv::lsp
