// What every fuzz target checks after a translation. A property that does not hold ends the run
// with a trap, which libFuzzer reports as a crash together with the input that caused it.
#pragma once

#include <string>
#include <string_view>

#include "orv/base/failure.h"
#include "orv/indent/indent.h"
#include "orv/parser.h"
#include "orv/report/failureReport.h"
#include "orv/tokenizer.h"
#include "support/readsAlike.h"

namespace orvfuzz {

inline void require(bool holds) {
  if (!holds) __builtin_trap();
}

// The outcome of one translation: the SQF text, or the failure's kind, message and token.
struct Outcome {
  bool failed = false;
  orv::FailureKind kind{};
  std::string text;  // the SQF text, or the failure's message
  int64_t tokenIndex = -1;
  std::string expected;
};

inline bool operator==(const Outcome& a, const Outcome& b) {
  return a.failed == b.failed && a.kind == b.kind && a.text == b.text &&
         a.tokenIndex == b.tokenIndex && a.expected == b.expected;
}

inline Outcome translate(const orv::TokenList& tokens, orv::SqfMode mode = orv::SqfMode::Literal) {
  Outcome outcome;
  try {
    outcome.text = orv::Parse(tokens, orv::TranslateOptions{mode});
  } catch (const orv::Failure& failure) {
    outcome.failed = true;
    outcome.kind = failure.kind();
    outcome.text = failure.message();
    outcome.tokenIndex = failure.tokenIndex();
    outcome.expected = failure.expected();
  }
  return outcome;
}

// A failure is one of the translator's defined messages, about the token it names.
inline void checkFailure(const Outcome& failure, const orv::TokenList& tokens) {
  auto size = static_cast<int64_t>(tokens.size());
  bool onToken = failure.tokenIndex >= 0 && failure.tokenIndex < size;
  std::string_view token = onToken ? tokens[static_cast<size_t>(failure.tokenIndex)].token : "";
  switch (failure.kind) {
    case orv::FailureKind::NoTokens:
      require(tokens.empty() && failure.text == "No tokens provided");
      break;
    case orv::FailureKind::NoMoreTokens:
      require(failure.tokenIndex == size && failure.text == "No more tokens");
      break;
    case orv::FailureKind::Expected:
      require(onToken && !failure.expected.empty() && token != failure.expected);
      require(failure.text == "Parse error, expected '" + failure.expected + "' but was '" +
                                  std::string(token) + "'");
      break;
    case orv::FailureKind::Unexpected:
      require(onToken && (token == "}" || token == "case" || token == "default"));
      require(failure.text == "Parse error, unexpected '" + std::string(token) + "'");
      break;
    case orv::FailureKind::NestingTooDeep:
      // Reported at the token that opened the body: a brace, or a case label's colon.
      require(onToken && (token == "{" || token == ":") && failure.text == "Nesting too deep");
      break;
    default:
      // Nothing else can fail: the translator writes to no output of its own.
      require(false);
  }
}

// Indenting a translation by the edits it noted, in one pass or in parallel chunks, gives what
// indenting it by a second translation of the marked tokens gives.
inline void checkIndent(const orv::TokenList& tokens, orv::SqfMode mode) {
  orv::TranslateOptions options{mode};
  const std::string sqf = orv::Parse(tokens, options);
  const orv::ShapeEdits edits = orv::lastShapeEdits();
  const std::string expected = orv::indentOutput(sqf, tokens, options);
  for (size_t parts : {1, 3}) {
    std::string indented = sqf;
    orv::indentInPlace(indented, tokens, options, edits, parts);
    require(indented == expected);
  }
}

// Translates `tokens` twice and checks both outcomes. With `source` (the text the tokens came
// from), a failure's report is built too, so that the report code meets every failure.
inline void checkTranslation(const orv::TokenList& tokens, const std::string_view* source) {
  Outcome first = translate(tokens);
  if (first.failed) {
    checkFailure(first, tokens);
    if (source) {
      orv::Failure failure(first.kind, first.text, first.tokenIndex, first.expected);
      orv::FailureContext context{"in/test.orv", *source, 0};
      std::string report = orv::describeFailure(failure, context);
      require(!report.empty() && report.back() == '\n');
    }
  } else {
    // Every statement's text ends with a line feed, and a translation holds at least one.
    require(!first.text.empty() && first.text.back() == '\n');
  }
  require(translate(tokens) == first);
  // Engine SQF reads the tokens alike where it reads no further (support/readsAlike.h): it fails
  // exactly where and how the literal translation does, except that no tokens give empty SQF, and
  // its text ends its last line too.
  Outcome engine = translate(tokens, orv::SqfMode::Engine);
  const bool alike = orvtest::readsAlike(tokens);
  if (tokens.empty()) {
    require(engine == Outcome{});
  } else if (alike && (first.failed || engine.failed)) {
    require(engine == first);
  } else if (engine.failed) {
    checkFailure(engine, tokens);
  } else {
    require(!engine.failed && (engine.text.empty() || engine.text.back() == '\n'));
  }
  require(translate(tokens, orv::SqfMode::Engine) == engine);
  if (!first.failed) checkIndent(tokens, orv::SqfMode::Literal);
  if (!engine.failed) checkIndent(tokens, orv::SqfMode::Engine);
}

}  // namespace orvfuzz
