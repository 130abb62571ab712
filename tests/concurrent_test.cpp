// Translating while the tokenizer still fills the list on another thread: the same listings, SQF
// and failures as tokenizing first, and no endless wait when the tokenizer stops early.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/programGenerator.h"
#include "orv/base/failure.h"
#include "orv/base/output.h"
#include "orv/base/prefault.h"
#include "orv/parser.h"
#include "orv/parserHelper.h"
#include "orv/threads/tokenizerThread.h"
#include "orv/tokenizer.h"

namespace {

struct Outcome {
  std::string listings;
  std::string sqf;
  std::optional<orv::FailureKind> kind;
  std::string message;
  int64_t tokenIndex = -1;
};

Outcome translate(orv::TokenList& tokens) {
  Outcome outcome;
  try {
    outcome.sqf = orv::Parse(tokens);
  } catch (const orv::Failure& failure) {
    outcome.kind = failure.kind();
    outcome.message = failure.message();
    outcome.tokenIndex = failure.tokenIndex();
  }
  return outcome;
}

Outcome oneAfterTheOther(std::string_view source) {
  orv::StringOutput listings;
  orv::TokenList tokens = orv::Tokenize(source, listings);
  Outcome outcome = translate(tokens);
  outcome.listings = listings.text;
  return outcome;
}

// As orv runs the stages, with the SQF buffer's pages also prefaulted ahead of the translator.
Outcome overlapping(std::string_view source) {
  orv::StringOutput listings;
  orv::TokenList tokens;
  orv::TokenizerThread lexing(source, listings, tokens);
  std::string& sqfText = orv::reserveOut(orv::expectedListingSize(source.size()));
  lexing.keepPagesAheadToo(sqfText.data(), sqfText.capacity());
  Outcome outcome = translate(tokens);
  lexing.finish();
  outcome.listings = listings.text;
  return outcome;
}

void expectSame(std::string_view source) {
  Outcome expected = oneAfterTheOther(source);
  Outcome actual = overlapping(source);
  // Strings of megabytes: compare first, so a difference does not print them.
  EXPECT_TRUE(actual.listings == expected.listings);
  EXPECT_TRUE(actual.sqf == expected.sqf);
  EXPECT_EQ(actual.kind, expected.kind);
  EXPECT_EQ(actual.message, expected.message);
  EXPECT_EQ(actual.tokenIndex, expected.tokenIndex);
}

// Big enough for hundreds of batches, so the translator catches up with the tokenizer and waits
// many times; small enough that the translator prefaults the tokenizer's pages itself.
constexpr size_t kProgramBytes = 3u << 20;

TEST(Concurrent, TranslatesGeneratedProgramsAsWhenTokenizedFirst) {
  for (uint64_t seed : {1, 2, 3}) {
    SCOPED_TRACE(seed);
    std::string program = orvbench::generateProgram(kProgramBytes, seed);
    Outcome outcome = overlapping(program);
    EXPECT_FALSE(outcome.kind) << outcome.message;
    EXPECT_GT(outcome.sqf.size(), kProgramBytes / 2);
    expectSame(program);
  }
}

TEST(Concurrent, TranslatesALongProgramWhileAThreadBringsInPagesAhead) {
  // Long enough that a thread of its own prefaults the token list's and the SQF buffer's pages.
  std::string program = orvbench::generateProgram(8u << 20, 6);
  expectSame(program);
  expectSame(program + "x = ");
}

TEST(Concurrent, FailsAsWhenTokenizedFirst) {
  std::string program = orvbench::generateProgram(kProgramBytes, 4);
  const std::string sources[] = {
      "}" + program,          // at the first token, while the tokenizer has barely begun
      program + "}",          // at the last token
      program + "x = ",       // the tokens run out at the very end
      program + "if (a) {",   // the same inside a body
      "",                     // no tokens at all
      "// only a comment\n",  // no tokens either
      "x = 1; y(",            // a call cut short
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source.substr(0, 20));
    expectSame(source);
    EXPECT_TRUE(oneAfterTheOther(source).kind);
  }
}

// Once the tokenizer thread is gone, its list is read as a complete list of its own.
TEST(Concurrent, AListOutlivesItsTokenizerThread) {
  std::string program = orvbench::generateProgram(kProgramBytes, 7);
  orv::TokenList tokens;
  {
    orv::NullOutput discard;
    orv::TokenizerThread lexing(program, discard, tokens);
    lexing.finish();
  }
  EXPECT_EQ(tokens.waitForTokens(0), tokens.size());
  Outcome outcome = translate(tokens);
  EXPECT_FALSE(outcome.kind) << outcome.message;
  EXPECT_TRUE(outcome.sqf == oneAfterTheOther(program).sqf);
}

// Whether this system can prefault pages for writing (Linux 5.14 on).
bool canPopulatePages() {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  long page = ::sysconf(_SC_PAGESIZE);
  void* memory = ::mmap(nullptr, static_cast<size_t>(page), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return false;
  bool supported = ::madvise(memory, static_cast<size_t>(page), MADV_POPULATE_WRITE) == 0;
  ::munmap(memory, static_cast<size_t>(page));
  return supported;
#else
  return false;
#endif
}

TEST(PagesAhead, BringsInPagesAheadOfTheWriterWithoutChangingThem) {
  if (!canPopulatePages()) GTEST_SKIP() << "madvise(MADV_POPULATE_WRITE) is not supported here";
  constexpr size_t kSize = 16u << 20;
  std::vector<char> buffer(kSize);
  for (size_t i = 0; i < kSize; ++i) buffer[i] = static_cast<char>(i * 7 + 3);
  std::vector<char> before = buffer;
  constexpr size_t kStep = orv::PagesAhead::kStep;
  // How far ahead of a writer at `at` pages are prefaulted, in steps.
  auto reach = [&](orv::PagesAhead& ahead, size_t at) {
    size_t steps = 0;
    while (ahead.advance(buffer.data(), kSize, at)) ++steps;
    return steps * kStep;
  };
  struct Case {
    size_t writerAt;
    size_t atMost;  // an eighth of the way written, at most kDistance, plus a step
  };
  const Case cases[] = {
      {0, kStep},
      {1u << 20, (1u << 17) + kStep},
      {12u << 20, orv::PagesAhead::kDistance + kStep},
      {kSize - 100'000, 100'000 + kStep},  // never past the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writerAt);
    orv::PagesAhead ahead;
    size_t reached = reach(ahead, c.writerAt);
    EXPECT_GT(reached, 0u);
    EXPECT_LE(reached, c.atMost);
    EXPECT_EQ(reach(ahead, c.writerAt), 0u);  // nothing more until the writer moves
  }
  EXPECT_TRUE(buffer == before);
}

// An output that refuses the write whose first piece starts with `refused`, or its `n`th write.
class FailingOutput final : public orv::Output {
 public:
  FailingOutput(std::string_view refused, int n) : refused_(refused), n_(n) {}
  void write(std::initializer_list<std::string_view> pieces) override {
    bool named = !refused_.empty() && pieces.begin()->starts_with(refused_);
    if (named || --n_ == 0) {
      throw orv::Failure(orv::FailureKind::WriteFailed, "Cannot write test output: refused");
    }
  }

 private:
  std::string_view refused_;
  int n_;
};

TEST(Concurrent, AWriteFailureEndsTheListAndReachesTheCaller) {
  std::string program = orvbench::generateProgram(kProgramBytes, 5);
  struct Case {
    std::string_view refused;
    int n;
    bool known;  // whether the translator's outcome is deterministic; it ends either way
    std::optional<orv::FailureKind> translation;
  };
  const Case cases[] = {
      {"CODE:", 0, true, orv::FailureKind::NoTokens},  // no token ever comes
      {"", 10, false, std::nullopt},                   // the CODE listing stops a few pieces in
      {"TOKENS:", 0, true, std::nullopt},              // every token came
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.refused << c.n);
    FailingOutput output(c.refused, c.n);
    orv::TokenList tokens;
    orv::TokenizerThread lexing(program, output, tokens);
    Outcome outcome = translate(tokens);
    if (c.known) {
      EXPECT_EQ(outcome.kind, c.translation) << outcome.message;
    }
    try {
      lexing.finish();
      ADD_FAILURE() << "the write failure was lost";
    } catch (const orv::Failure& failure) {
      EXPECT_EQ(failure.kind(), orv::FailureKind::WriteFailed);
      EXPECT_EQ(failure.message(), "Cannot write test output: refused");
    }
  }
}

}  // namespace
