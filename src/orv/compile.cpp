#include "orv/compile.h"

#include <thread>

#include "orv/base/prefault.h"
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

// A compilation's SQF whose calls wait for the run's functions, and how to indent it then.
struct HeldSqf {
  DraftView draft;
  std::unique_ptr<char[]> own;  // the draft's memory, when no HeldMemory keeps it
  bool indent = false;
  std::string shapes;  // the lines' shapes, when the draft's edits cannot tell them
};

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
  const bool hold = options.holdCalls && options.mode == SqfMode::Engine;
  TranslateOptions translation{options.mode, options.functions, hold || options.noteCalls,
                               options.noteCalls};
  NullOutput noListings;
  Output& listings = options.listings != nullptr ? *options.listings : noListings;
  // The warnings' text scan runs in parallel with translation from the start; their token scan
  // follows the translator.
  std::optional<WarningFinder> finder;
  bool ownThreads = source.text.size() >= kOwnThreadsFrom;
  if (!options.warnings.none) finder.emplace(options.path, source.text, tokens, options.mode);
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
      // settled, so it gets the room that indenting gets.
      const bool grows = options.indent || options.mode == SqfMode::Engine;
      size_t listing = expectedListingSize(source.text.size());
      std::string& sqfText = reserveOut(grows ? listing + listing / 2 : listing);
      lexing.keepPagesAheadToo(sqfText.data(), sqfText.capacity(), grows);
      try {
        if (hold) {
          result.held = std::make_shared<HeldSqf>();
          HeldSqf& held = *result.held;
          DraftView draft = ParseDraft(tokens, translation);
          result.outsideCalls = lastOutsideNames();
          held.draft = copyDraft(draft, [&](size_t bytes) {
            if (options.heldMemory != nullptr) return options.heldMemory->allocate(bytes);
            held.own.reset(new char[bytes]);
            return held.own.get();
          });
        } else {
          result.sqf = Parse(tokens, translation);
        }
      } catch (const Failure& caught) {
        translationFailure = caught;
      }
      lexing.finish();
    }
    if (translationFailure) throw *translationFailure;
    if (options.noteCalls) {
      result.functions = std::move(lastFunctions());
      result.calls = lastCallSites();
    }
    if (hold) {
      HeldSqf& held = *result.held;
      result.functions = std::move(lastFunctions());
      held.indent = options.indent;
      // The tokens are gone by the time the calls are settled: take the lines' shapes now if the
      // edits will not tell them.
      auto shapeOf = [](const NotesView& notes) {
        ShapeEdits shape;
        shape.blocks.assign(notes.blocks.begin(), notes.blocks.end());
        shape.namingBraces.assign(notes.namingBraces.begin(), notes.namingBraces.end());
        return shape;
      };
      if (options.indent && !(editsTellTheShapes(held.draft.text, shapeOf(held.draft.mainNotes)) &&
                              editsTellTheShapes(held.draft.side, shapeOf(held.draft.sideNotes)))) {
        held.shapes = lineShapes(tokens, translation);
      }
    } else if (options.indent) {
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
  if (!result.translated) {
    result.sqf.clear();
    result.held.reset();
  }
  return result;
}

}  // namespace

HeldMemory::HeldMemory() = default;
HeldMemory::~HeldMemory() = default;

char* HeldMemory::allocate(size_t bytes) {
  bytes = (bytes + 7) & ~size_t{7};
  if (bytes > left_) {
    // Blocks of kLargePagesFrom bytes, the size from which large pages are asked for: a few faults
    // per block instead of one per page of each held text.
    size_t block = std::max(bytes, kLargePagesFrom);
    blocks_.emplace_back(new char[block]);
    free_ = blocks_.back().get();
    left_ = block;
    preferLargePages(free_, block);
  }
  char* at = free_;
  free_ += bytes;
  left_ -= bytes;
  return at;
}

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

void finishCompilation(Compilation& compilation, const RunFunctions& functions) {
  if (!compilation.held) return;
  HeldSqf& held = *compilation.held;
  ShapeEdits shape;
  compilation.sqf = finishDraft(held.draft, &functions, shape);
  if (held.indent) {
    if (held.shapes.empty()) {
      indentByEdits(compilation.sqf, shape);
    } else {
      indentByShapes(compilation.sqf, held.shapes);
    }
  }
  compilation.held.reset();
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
