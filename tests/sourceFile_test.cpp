// Reading a source whole: copied or mapped, the bytes and the reason for a failed read are the
// same; a mapped file that shrinks under the program ends it with its report, not with SIGBUS.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "orv/base/output.h"
#include "orv/base/sourceFile.h"
#include "orv/threads/tokenizerThread.h"
#include "orv/tokenizer.h"
#include "support/run.h"

namespace {

TEST(SourceFile, CopiedAndMappedReadsAgree) {
  orvtest::ScratchDir dir;
  std::string big(3 << 20, 'x');
  for (size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>(i % 251);
  dir.write("small.orv", std::string("var x = 1;\0\xff", 12));
  dir.write("big.orv", big);
  dir.write("empty.orv", "");
  std::filesystem::create_directories(dir.path() / "folder.orv");

  struct Case {
    const char* name;
    std::string text;
    int error;
  };
  const Case cases[] = {
      {"small.orv", std::string("var x = 1;\0\xff", 12), 0},
      {"big.orv", big, 0},
      {"empty.orv", "", 0},
      {"missing.orv", "", ENOENT},
      {"folder.orv", "", EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = (dir.path() / c.name).string();
    orv::SourceFile copied = orv::readSourceFile(path.c_str());
    orv::SourceFile mapped = orv::mapSourceFile(path.c_str(), "unused\n");
    EXPECT_EQ(copied.text, c.text);
    EXPECT_EQ(mapped.text, c.text);
    EXPECT_EQ(copied.error, c.error);
    EXPECT_EQ(mapped.error, c.error);

    orv::SourceFile moved = std::move(mapped);
    EXPECT_EQ(moved.text, c.text);
  }
}

// A worker reads one file after another into the buffer of the one before: larger, smaller and
// missing files in turn give the same bytes and reasons as fresh reads.
TEST(SourceFile, ReadingIntoTheMemoryOfTheFileBefore) {
  orvtest::ScratchDir dir;
  std::string big(200000, 'b');
  big[123456] = '\0';
  std::string huge(3 << 20, 'h');
  dir.write("big.orv", big);
  dir.write("small.orv", "x = 1;");
  dir.write("huge.orv", huge);
  dir.write("empty.orv", "");
  const std::pair<const char*, std::string> reads[] = {
      {"small.orv", "x = 1;"}, {"big.orv", big},  {"small.orv", "x = 1;"}, {"missing.orv", ""},
      {"huge.orv", huge},      {"empty.orv", ""}, {"big.orv", big},
  };
  orv::SourceFile source;
  for (const auto& [name, text] : reads) {
    SCOPED_TRACE(name);
    std::string path = (dir.path() / name).string();
    source = orv::readSourceFile(path.c_str(), std::move(source));
    EXPECT_EQ(source.text, text);
    EXPECT_EQ(source.error, text.empty() && std::string(name) == "missing.orv" ? ENOENT : 0);
  }
}

TEST(SourceFile, StandardInputIsReadToItsEnd) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ASSERT_EQ(::write(pipeFds[1], "a = 1;", 6), 6);
  ::close(pipeFds[1]);
  orv::SourceFile file = orv::readSourceFd(pipeFds[0]);
  ::close(pipeFds[0]);
  EXPECT_EQ(file.text, "a = 1;");
  EXPECT_EQ(file.error, 0);
}

// A source larger than the limit fails with EFBIG and no text, read, mapped or streamed alike: a
// regular file by its size, without reading it, and a stream once one byte past the limit has come.
// A source at the limit, and one read without a limit, is read whole. The buffer of a source
// refused is passed on to the next read.
TEST(SourceFile, ASourceLargerThanTheLimitIsRefused) {
  orvtest::ScratchDir dir;
  const std::string text(100000, 'x');
  std::string path = dir.write("a.orv", text).string();
  struct Case {
    size_t limit;
    int error;
  };
  const Case cases[] = {{99999, EFBIG}, {100000, 0}, {1, EFBIG}, {orv::kNoSourceLimit, 0}};
  orv::SourceFile reused;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    std::vector<orv::SourceFile> reads;
    reads.push_back(orv::readSourceFile(path.c_str(), c.limit));
    reads.push_back(orv::mapSourceFile(path.c_str(), "unused\n", c.limit));
    reused = orv::readSourceFile(path.c_str(), std::move(reused), c.limit);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::thread writer([&] {
      // Past the limit the reader stops: the rest of the text may find no reader.
      ::signal(SIGPIPE, SIG_IGN);
      for (size_t at = 0; at < text.size();) {
        ssize_t written = ::write(pipeFds[1], text.data() + at, text.size() - at);
        if (written <= 0) break;
        at += static_cast<size_t>(written);
      }
      ::close(pipeFds[1]);
    });
    reads.push_back(orv::readSourceFd(pipeFds[0], c.limit));
    ::close(pipeFds[0]);
    writer.join();
    for (const orv::SourceFile* read : {&reads[0], &reads[1], &reads[2], &reused}) {
      EXPECT_EQ(read->error, c.error);
      EXPECT_EQ(read->text, c.error == 0 ? text : "");
    }
  }
}

TEST(SourceFileDeathTest, AMappedFileThatShrinksEndsTheRunWithItsReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  orvtest::ScratchDir dir;
  std::string path = dir.write("shrinks.orv", std::string(1 << 20, 'a')).string();
  auto readAfterTruncation = [&] {
    orv::SourceFile file = orv::mapSourceFile(path.c_str(), "panic: the file shrank\n");
    if (::truncate(path.c_str(), 0) != 0) return;
    volatile char last = file.text.back();
    (void)last;
  };
  EXPECT_EXIT(readAfterTruncation(), testing::ExitedWithCode(2), "^panic: the file shrank\n$");

  // The same when the tokenizer reads it on a thread of its own, as orv does.
  auto tokenizeAfterTruncation = [&] {
    orv::SourceFile file = orv::mapSourceFile(path.c_str(), "panic: the file shrank\n");
    if (::truncate(path.c_str(), 0) != 0) return;
    orv::NullOutput discard;
    orv::TokenList tokens;
    orv::TokenizerThread lexing(file.text, discard, tokens);
    lexing.finish();
  };
  EXPECT_EXIT(tokenizeAfterTruncation(), testing::ExitedWithCode(2), "^panic: the file shrank\n$");
}

}  // namespace
