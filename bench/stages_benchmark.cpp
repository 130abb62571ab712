// Per-stage micro-benchmarks on the same generated program, so a change can be judged stage by
// stage: comment removal, tokenizing (listings discarded) and translating; the last two
// overlapped, as orv runs them; indenting the SQF, in one pass and in parallel chunks; and orvc's
// quick scan for warning candidates.
#include <benchmark/benchmark.h>

#include <string>

#include "orv/indent/indent.h"
#include "orv/base/output.h"
#include "orv/parser.h"
#include "orv/parserHelper.h"
#include "orv/tokenizer.h"
#include "orv/threads/tokenizerThread.h"
#include "orv/warnings/warningCandidates.h"
#include "programGenerator.h"

namespace {

// Programs of 1 MB and 16 MB: the first fits in the caches, the second does not.
const std::string& program(int64_t megabytes) {
  static std::string small = orvbench::generateProgram(1'000'000, 7);
  static std::string large = orvbench::generateProgram(16'000'000, 7);
  return megabytes <= 1 ? small : large;
}

void BM_RemoveComments(benchmark::State& state) {
  const std::string& code = program(state.range(0));
  for (auto _ : state) {
    std::string text = orv::removeComments(code);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(code.size()));
}

void BM_Tokenize(benchmark::State& state) {
  const std::string& code = program(state.range(0));
  orv::NullOutput discard;
  for (auto _ : state) {
    orv::TokenList tokens = orv::Tokenize(code, discard);
    benchmark::DoNotOptimize(tokens.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(code.size()));
}

// The second argument chooses the SQF: 0 literal, 1 engine.
void BM_Parse(benchmark::State& state) {
  const std::string& code = program(state.range(0));
  orv::NullOutput discard;
  orv::TokenList tokens = orv::Tokenize(code, discard);
  orv::TranslateOptions options{state.range(1) ? orv::SqfMode::Engine : orv::SqfMode::Literal};
  for (auto _ : state) {
    std::string sqf = orv::Parse(tokens, options);
    benchmark::DoNotOptimize(sqf.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(code.size()));
  state.counters["tokens"] = static_cast<double>(tokens.size());
}

// Both stages as orv runs them: the tokenizer on a thread of its own, the translator reading the
// tokens as they come, the SQF buffer prefaulted ahead. Real time, as the work spans threads.
void BM_TokenizeAndParseOverlapped(benchmark::State& state) {
  const std::string& code = program(state.range(0));
  orv::NullOutput discard;
  for (auto _ : state) {
    orv::TokenList tokens;
    orv::TokenizerThread lexing(code, discard, tokens);
    std::string& sqfText = orv::reserveOut(orv::expectedListingSize(code.size()));
    lexing.keepPagesAheadToo(sqfText.data(), sqfText.capacity());
    std::string sqf = orv::Parse(tokens);
    lexing.finish();
    benchmark::DoNotOptimize(sqf.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(code.size()));
}

// --indent on the engine SQF of the 16 MB program, by the edits its translation noted; the argument
// is the number of parallel chunks (1: a single pass in place). Each iteration indents a fresh copy
// of the translation, made outside the timing. Real time, as the work spans threads.
void BM_Indent(benchmark::State& state) {
  const std::string& code = program(16);
  orv::NullOutput discard;
  orv::TokenList tokens = orv::Tokenize(code, discard);
  orv::TranslateOptions options{orv::SqfMode::Engine};
  const std::string sqf = orv::Parse(tokens, options);
  const orv::ShapeEdits edits = orv::lastShapeEdits();
  auto parts = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::string text;
    text.reserve(sqf.size() + sqf.size() / 2);
    text.assign(sqf);
    state.ResumeTiming();
    orv::indentInPlace(text, tokens, options, edits, parts);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sqf.size()));
}

// The quick scan for warning candidates, on a program without the traps, so it scans to the end.
// The second argument chooses the SQF: 0 literal, 1 engine.
void BM_WarningCandidates(benchmark::State& state) {
  static const std::string clean =
      orvbench::generateProgram(16'000'000, 7, orvbench::Traps::Without);
  orv::SqfMode mode = state.range(1) ? orv::SqfMode::Engine : orv::SqfMode::Literal;
  std::string_view code(clean.data(), state.range(0) <= 1 ? 1'000'000 : clean.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(orv::mayHaveTextWarnings(code, mode));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(code.size()));
}

BENCHMARK(BM_RemoveComments)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tokenize)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)
    ->ArgNames({"MB", "engine"})
    ->ArgsProduct({{1, 16}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarningCandidates)
    ->ArgNames({"MB", "engine"})
    ->ArgsProduct({{1, 16}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Indent)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TokenizeAndParseOverlapped)
    ->Arg(1)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
