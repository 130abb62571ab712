#include "orv/compile.h"

#include <thread>

#include "orv/indent/indent.h"
#include "orv/parser.h"
#include "orv/parserHelper.h"
#include "orv/report/failureReport.h"
#include "orv/threads/followedFeed.h"
#include "orv/threads/tokenizerThread.h"
#include "orv/tokenList.h"
#include "orv/tokenizer.h"
#include "orv/warnings/warnings.h"

namespace orv {

namespace {

// Source size from which the warning scans get their own threads; below it a thread costs more
// than it saves.
constexpr size_t kOwnThreadsFrom = size_t{1} << 20;

struct Source {
  std::string_view text;
  int readError = 0;
  bool mapped = false;
};

// The warnings the options ask for, with those that -Werror names made errors.
std::vector<Diagnostic> chosenWarnings(const WarningOptions& options,
                                       const std::optional<Failure>& failure,
                                       WarningFinder& finder) {
  std::vector<Diagnostic> chosen;
  // A failure for running out of tokens already reports the text dropped at the end.
  bool ranOut = failure && (failure->kind() == FailureKind::NoTokens ||
                            failure->kind() == FailureKind::NoMoreTokens);
  for (Diagnostic& warning : finder.finish()) {
    if (!options.reports(warning.name)) continue;
    if (ranOut && warning.name == "dropped-text") continue;
    if (options.fails(warning.name)) warning.severity = Severity::Error;
    chosen.push_back(std::move(warning));
  }
  return chosen;
}

Compilation compileSource(const Source& source, const CompileOptions& options, TokenList& tokens) {
  Compilation result;
  tokens.clear();
  TranslateOptions translation{options.mode, options.functions,
                               options.noteFunctions || options.noteCalls, options.noteCalls};
  NullOutput noListings;
  Output& listings = options.listings != nullptr ? *options.listings : noListings;
  // The warnings' text scan runs in parallel with translation from the start; their token scan
  // follows the translator.
  std::optional<WarningFinder> finder;
  bool ownThreads = source.text.size() >= kOwnThreadsFrom;
  if (!options.warnings.none) {
    finder.emplace(options.path, source.text, tokens, options.mode);
    finder->setRunFunctions(options.functions);
  }
  // Declared after the tokens and the finder, so that they are destroyed first.
  std::optional<FollowedFeed> followed;
  std::jthread textLook;
  std::jthread tokenLook;
  if (finder && ownThreads) textLook = std::jthread([&finder] { finder->lookAtText(); });
  try {
    // The tokenizer fills the list (on its own thread for a long source) while ready tokens are
    // translated; the listings still come out whole and first, and a failure to write them is the
    // one reported.
    std::optional<Failure> translationFailure;
    {
      TokenizerThread lexing(source.text, listings, tokens, translation);
      if (source.mapped) lexing.releaseCodeBehind();
      // However translation ends, the token scan may then read every token.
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
      // Reserve the SQF text here rather than in Parse, so that its pages are prefaulted ahead of
      // the translator too.
      // Engine SQF grows at the end, in place: the top-level functions go first and calls are
      // settled, so it gets the room that indenting gets; but only indenting's pages are
      // prefaulted past the token text, as engine SQF seldom outgrows it and every page costs.
      const bool grows = options.indent || options.mode == SqfMode::Engine;
      size_t listing = expectedListingSize(source.text.size());
      std::string& sqfText = reserveOut(grows ? listing + listing / 2 : listing);
      lexing.keepPagesAheadToo(sqfText.data(), sqfText.capacity(), options.indent);
      try {
        result.sqf = Parse(tokens, translation);
      } catch (const Failure& caught) {
        translationFailure = caught;
      }
      lexing.finish();
    }
    if (translationFailure) throw *translationFailure;
    if (translation.noteFunctions) result.functions = std::move(lastFunctions());
    if (options.noteCalls) {
      result.calls = lastCallSites();
      result.outsideCalls = lastOutsideNames(tokens);
    }
    if (options.indent) {
      if (options.alone) {
        indentInPlace(result.sqf, tokens, translation, lastShapeEdits());
      } else {
        indentInPlace(result.sqf, tokens, translation, lastShapeEdits(), 1);
      }
    }
    result.translated = true;
  } catch (const Failure& caught) {
    if (caught.kind() == FailureKind::WriteFailed) throw;
    result.failure = caught;
  }
  result.hadTokens = !tokens.empty();
  bool textLooked = textLook.joinable();
  bool tokensLooked = tokenLook.joinable();
  if (textLooked) textLook.join();
  if (tokensLooked) tokenLook.join();
  if (finder) {
    if (!textLooked) finder->lookAtText();
    if (!tokensLooked) finder->lookAtTokens();
    result.warnings = chosenWarnings(options.warnings, result.failure, *finder);
  }
  for (const Diagnostic& warning : result.warnings) {
    if (warning.severity == Severity::Error) result.translated = false;
  }
  if (result.failure) {
    FailureContext context{options.path, source.text, source.readError, options.mode};
    context.mistakeNotes = !options.warnings.none;
    result.failureReport = diagnoseFailure(*result.failure, context);
  }
  if (!result.translated) result.sqf.clear();
  return result;
}

}  // namespace

CompileMemory::CompileMemory() : tokens_(std::make_unique<TokenList>()) {}
CompileMemory::~CompileMemory() = default;

void recycleSqf(std::string&& sqf) {
  recycleOut(std::move(sqf));
}

Compilation compile(const SourceFile& source, const CompileOptions& options) {
  TokenList tokens;
  return compileSource({source.text, source.error, source.mapped()}, options, tokens);
}

Compilation compile(const SourceFile& source, const CompileOptions& options,
                    CompileMemory& memory) {
  return compileSource({source.text, source.error, source.mapped()}, options, *memory.tokens_);
}

Compilation compile(std::string_view source, const CompileOptions& options) {
  TokenList tokens;
  return compileSource({source, 0, false}, options, tokens);
}

Compilation compileTokens(std::span<const std::string_view> tokens, SqfMode mode,
                          const RunFunctions* functions) {
  Compilation result;
  TokenList list;
  for (std::string_view token : tokens) list.append(token);
  result.hadTokens = !list.empty();
  try {
    result.sqf = Parse(list, TranslateOptions{mode, functions});
    result.translated = true;
  } catch (const Failure& failure) {
    result.sqf.clear();
    result.failure = failure;
  }
  return result;
}

}  // namespace orv
