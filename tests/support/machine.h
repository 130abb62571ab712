// Features of the machine that some tests need. Where one is missing, such a test is skipped with
// the reason instead of failing.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace orvtest {

enum class Feature {
  kFullDevice,      // /dev/full: a device on which every write fails with ENOSPC
  kProcFilesystem,  // /proc mounted as procfs, where no folder can be made
  kPseudoTerminal,  // posix_openpt and a terminal that can be opened
  kInotify,         // inotify, to wait for files to appear
  // A limit on the programs' address space (ulimit -v) that they run under: not with a sanitizer,
  // whose shadow memory takes more address space than any such limit leaves.
  kAddressSpaceLimit,
};

// Why the machine lacks `feature`, or "" when it has it.
std::string lacking(Feature feature);

}  // namespace orvtest

// Skips the running test when the machine lacks `feature`.
#define ORVTEST_SKIP_WITHOUT(feature)                                           \
  if (std::string orvtestWhy = orvtest::lacking(feature); orvtestWhy.empty()) { \
  } else                                                                        \
    GTEST_SKIP() << orvtestWhy
