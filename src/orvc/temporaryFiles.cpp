#include "orvc/temporaryFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace orv::orvc {

namespace {

// Each file is made and listed while its maker shares `creating`; removeTemporariesForGood holds
// it alone from the removal to the end of the process, so no file is made after the removal and
// none is missed. The list has a lock of its own, held only for a moment, so that workers create
// files at once.
std::shared_mutex creating;
std::mutex temporariesLock;
std::vector<std::string> temporaries;
std::atomic<unsigned> temporaryCounter{0};

}  // namespace

int createTemporary(const std::string& target, std::string& temporary) {
  std::filesystem::path path(target);
  std::string folder = path.parent_path().string();
  std::string prefix = (folder.empty() ? "" : folder + "/") + "." + path.filename().string() +
                       ".orvc-" + std::to_string(::getpid()) + "-";
  std::shared_lock<std::shared_mutex> share(creating);
  for (;;) {
    temporary = prefix + std::to_string(temporaryCounter++);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      std::lock_guard<std::mutex> hold(temporariesLock);
      temporaries.push_back(temporary);
      return fd;
    }
    if (errno != EEXIST) return -errno;
  }
}

void forgetTemporary(const std::string& temporary, bool remove) {
  if (remove) ::unlink(temporary.c_str());
  std::lock_guard<std::mutex> hold(temporariesLock);
  auto found = std::find(temporaries.begin(), temporaries.end(), temporary);
  if (found != temporaries.end()) temporaries.erase(found);
}

void removeTemporariesForGood() {
  creating.lock();  // held until the end: no temporary file is made from now on
  temporariesLock.lock();
  for (const std::string& temporary : temporaries) ::unlink(temporary.c_str());
}

}  // namespace orv::orvc
