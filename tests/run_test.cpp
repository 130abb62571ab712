// The test support's run(): what a program writes and how it ends are captured, and a program
// that outlives its deadline is killed with everything it started, failing the test that ran it.
#include "support/run.h"

#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>

namespace {

using namespace std::chrono_literals;

TEST(Run, CapturesBothStreamsTheInputAndTheStatus) {
  orvtest::RunOptions options;
  options.args = {"-c", "cat; echo to-err >&2; exit 3"};
  options.input = std::string(200000, 'x');  // more than a pipe holds
  orvtest::RunResult result = orvtest::run("/bin/sh", options);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.out, options.input);
  EXPECT_EQ(result.err, "to-err\n");
}

TEST(Run, AProgramPastItsDeadlineIsKilledWithItsGroupAndTheTestFails) {
  // The shell and the sleep it starts in the background both hold the write end of this pipe:
  // the read end sees end of file only once both have exited.
  int alive[2];
  ASSERT_EQ(::pipe(alive), 0);
  ::fcntl(alive[0], F_SETFD, FD_CLOEXEC);
  orvtest::RunOptions options;
  options.args = {"-c", "sleep 1000 & sleep 1000"};
  options.deadline = 1s;
  orvtest::RunResult result;
  testing::TestPartResultArray failures;
  {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    result = orvtest::run("/bin/sh", options);
  }
  ::close(alive[1]);
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
  std::string message = failures.GetTestPartResult(0).message();
  EXPECT_TRUE(
      message.ends_with("'sh -c sleep 1000 & sleep 1000' was still running after 1 s; it "
                        "was killed with its process group"))
      << message;
  EXPECT_EQ(result.status, 128 + SIGKILL);
  pollfd gone{alive[0], POLLIN, 0};
  ASSERT_EQ(::poll(&gone, 1, 30000), 1) << "a program of the group still runs";
  char byte;
  EXPECT_EQ(::read(alive[0], &byte, 1), 0);
  ::close(alive[0]);
}

}  // namespace
