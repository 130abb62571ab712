/*
 * Finds out what the test machine offers, mostly by trying it: a probe opens, writes to or queries
 * the real thing and returns the reason it is lacking, or an empty string when it works. The
 * address space answer is fixed when the code is compiled. lacking() picks the probe, and the skip
 * macro turns a non-empty reason into a skipped test.
 */
#include "support/machine.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvtest {

namespace {

std::string because(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

std::string lackingFullDevice() {
  struct stat info {};
  if (::stat("/dev/full", &info) != 0) return because("no /dev/full", errno);
  if (!S_ISCHR(info.st_mode)) return "/dev/full is not a character device";
  int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return because("/dev/full cannot be opened", errno);
  ssize_t written = ::write(fd, "x", 1);
  // Saved before close(), which may overwrite errno. It means something only when the write
  // failed, so the test below looks at `written` first.
  int error = errno;
  ::close(fd);
  if (written >= 0 || error != ENOSPC) return "writing to /dev/full does not fail with ENOSPC";
  return "";
}

std::string lackingProcFilesystem() {
  struct statfs info {};
  if (::statfs("/proc", &info) != 0) return because("no /proc", errno);
  if (info.f_type != PROC_SUPER_MAGIC) return "/proc is not a proc filesystem";
  return "";
}

// Goes through the whole sequence a test would need, since each step can fail by itself. O_NOCTTY
// keeps either open from making the terminal the test program's controlling one.
std::string lackingPseudoTerminal() {
  int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return because("no pseudo-terminal", errno);
  std::string why;
  if (::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
    why = because("the pseudo-terminal cannot be unlocked", errno);
  } else if (const char* name = ::ptsname(terminal); !name) {
    why = because("the pseudo-terminal has no name", errno);
  } else if (int other = ::open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC); other < 0) {
    why = because(std::string("cannot open ") + name, errno);
  } else {
    ::close(other);
  }
  ::close(terminal);
  return why;
}

std::string lackingInotify() {
  int fd = ::inotify_init1(IN_CLOEXEC);
  if (fd < 0) return because("no inotify", errno);
  ::close(fd);
  return "";
}

// Decided by the preprocessor: the first branch tests predefined macros, the second asks
// __has_feature. The empty string is the answer only when neither finds a sanitizer.
std::string lackingAddressSpaceLimit() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return "the programs are built with a sanitizer, which needs more address space than a limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
  return "the programs are built with a sanitizer, which needs more address space than a limit";
#endif
#endif
  return "";
}

}  // namespace

std::string lacking(Feature feature) {
  switch (feature) {
    case Feature::kFullDevice:
      return lackingFullDevice();
    case Feature::kProcFilesystem:
      return lackingProcFilesystem();
    case Feature::kPseudoTerminal:
      return lackingPseudoTerminal();
    case Feature::kInotify:
      return lackingInotify();
    case Feature::kAddressSpaceLimit:
      return lackingAddressSpaceLimit();
  }
  // Reached only by a value outside the enumerators; being non-empty, it skips the test.
  return "unknown feature";
}

}  // namespace orvtest
