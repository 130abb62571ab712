#include "orvc/translation.h"

#include <optional>
#include <thread>
#include <vector>

#include "orv/report/failureReport.h"
#include "orv/base/failure.h"
#include "orv/indent/indent.h"
#include "orv/parser.h"
#include "orv/parserHelper.h"
#include "orv/tokenizer.h"
#include "orv/threads/tokenizerThread.h"
#include "orv/warnings/warnings.h"
#include "orv/threads/followedFeed.h"

namespace orv::orvc {

namespace {

constexpr size_t kOwnThreadFrom = size_t{1} << 20;

// The warnings the options ask for, those that -Werror names turned into errors.
std::vector<Diagnostic> chosenWarnings(const Options& options,
                                       const std::optional<Failure>& failure,
                                       std::optional<WarningFinder>& finder) {
  std::vector<Diagnostic> chosen;
  if (!finder) return chosen;  // under -w
  // The report of a failure for want of tokens already tells what was dropped at the end.
  bool ranOut = failure && (failure->kind() == FailureKind::NoTokens ||
                            failure->kind() == FailureKind::NoMoreTokens);
  for (Diagnostic& warning : finder->finish()) {
    if (!options.warnings.reports(warning.name)) continue;
    if (ranOut && warning.name == "dropped-text") continue;
    if (options.warnings.fails(warning.name)) warning.severity = Severity::Error;
    chosen.push_back(std::move(warning));
  }
  return chosen;
}

// A translation that has the machine to itself indents a long text on every processor; a worker of
// a folder run, whose neighbours have the other processors, on its own thread.
Translation translate(std::string_view path, const SourceFile& source, const Options& options,
                      Output& listings, TokenList& tokens, bool alone) {
  Translation result;
  tokens.clear();
  std::optional<Failure> failure;
  // The warnings' look at the bytes runs beside the translation from the start, the look at the
  // tokens along with the translator. On a small source a thread costs more than it saves.
  std::optional<WarningFinder> finder;
  bool ownThreads = source.text.size() >= kOwnThreadFrom;
  if (!options.warnings.none) finder.emplace(path, source.text, tokens, options.translation.mode);
  // Declared after the tokens and the finder, so that they end before those go.
  std::optional<FollowedFeed> followed;
  std::jthread textLook;
  std::jthread tokenLook;
  if (finder && ownThreads) textLook = std::jthread([&finder] { finder->lookAtText(); });
  try {
    // The tokenizer fills the list (on a thread of its own for a long source) while the tokens
    // that are ready are translated, as in orv; the listings still come out whole and first, and a
    // failure to write them is the one to report.
    std::optional<Failure> translationFailure;
    {
      TokenizerThread lexing(source.text, listings, tokens, options.translation);
      if (source.mapped()) lexing.releaseCodeBehind();
      // However the translation ends, the look at the tokens may then read them all.
      struct EndFollowing {
        std::optional<FollowedFeed>& followed;
        TokenList& tokens;
        TokenFeed* tokenizer;
        ~EndFollowing() {
          if (!followed) return;
          tokens.setFeed(tokenizer);
          followed->end();
        }
      } ending{followed, tokens, tokens.feed()};
      if (finder && ownThreads && ending.tokenizer != nullptr) {
        followed.emplace(*ending.tokenizer);
        tokens.setFeed(&*followed);
        tokenLook =
            std::jthread([&finder, &followed] { finder->lookAtTokens(&followed->follower()); });
      }
      std::string& sqfText = reserveOut(expectedListingSize(source.text.size()));
      lexing.keepPagesAheadToo(sqfText.data(), sqfText.capacity(), options.indent);
      try {
        result.text = Parse(tokens, options.translation);
      } catch (const Failure& caught) {
        translationFailure = caught;
      }
      lexing.finish();
    }
    if (translationFailure) throw *translationFailure;
    if (options.indent && alone) {
      indentInPlace(result.text, tokens, options.translation, lastShapeEdits());
    } else if (options.indent) {
      indentInPlace(result.text, tokens, options.translation, lastShapeEdits(), 1);
    }
    // Engine SQF of a source without tokens is empty, and so is the file: a placeholder source
    // must not fail a folder build; the empty warning says so.
    if (!tokens.empty()) result.text.push_back('\n');
    result.translated = true;
  } catch (const Failure& caught) {
    if (caught.kind() == FailureKind::WriteFailed) throw;
    failure = caught;
  }
  bool textLooked = textLook.joinable();
  bool tokensLooked = tokenLook.joinable();
  if (textLooked) textLook.join();
  if (tokensLooked) tokenLook.join();
  if (finder && !textLooked) finder->lookAtText();
  if (finder && !tokensLooked) finder->lookAtTokens();
  std::vector<Diagnostic> warnings = chosenWarnings(options, failure, finder);
  for (const Diagnostic& warning : warnings) {
    if (warning.severity == Severity::Warning) {
      ++result.warnings;
    } else {
      result.translated = false;
    }
  }
  result.warning = renderDiagnostics(warnings, source.text);
  if (failure) {
    FailureContext context{path, source.text, source.error, options.translation.mode};
    context.mistakeNotes = !options.warnings.none;
    result.text = describeFailure(*failure, context);
  } else if (!result.translated) {
    result.text.clear();  // a warning made an error: no output
  }
  return result;
}

}  // namespace

Translation translate(std::string_view path, const SourceFile& source, const Options& options,
                      Output& listings) {
  TokenList tokens;
  return translate(path, source, options, listings, tokens, true);
}

Translation translate(std::string_view path, const SourceFile& source, const Options& options,
                      Output& listings, TokenList& tokens) {
  return translate(path, source, options, listings, tokens, false);
}

}  // namespace orv::orvc
