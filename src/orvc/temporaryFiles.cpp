#include "orvc/temporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <filesystem>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string_view>
#include <vector>

namespace orv::orvc {

namespace {

// Each file is created and tracked under a shared lock on `creating`; removeTemporariesForGood
// holds it exclusively from the cleanup until exit, so no file is created after the cleanup and
// none is missed. The list has its own lock, held briefly, so workers create files in parallel.
std::shared_mutex creating;
std::mutex temporariesLock;
std::vector<std::string> temporaries;
std::atomic<unsigned> temporaryCounter{0};

std::mutex sweptLock;
std::set<std::string> sweptFolders;

constexpr std::string_view kMarker = ".orvc-";

// This machine's name up to its first dot, at most 32 characters: a pid means something only on the
// machine that issued it, and a folder may be shared by several.
const std::string& hostName() {
  static const std::string name = [] {
    char buffer[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) buffer[0] = '\0';
    std::string_view host(buffer);
    host = host.substr(0, std::min<size_t>(host.find('.'), 32));
    return std::string(host.empty() ? "localhost" : host);
  }();
  return name;
}

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The pid that made the temporary file `name` on this machine, or 0 if `name` is not one.
pid_t makerOf(std::string_view name) {
  size_t marker = name.rfind(kMarker);
  if (!name.starts_with('.') || marker == std::string_view::npos || marker < 2) return 0;
  std::string_view rest = name.substr(marker + kMarker.size());
  const std::string& host = hostName();
  if (!rest.starts_with(host) || rest.substr(host.size(), 1) != "-") return 0;
  rest.remove_prefix(host.size() + 1);
  size_t dash = rest.find('-');
  if (dash == std::string_view::npos || !allDigits(rest.substr(dash + 1))) return 0;
  std::string_view digits = rest.substr(0, dash);
  pid_t pid = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return pid;
}

}  // namespace

int createTemporary(const std::string& target, std::string& temporary) {
  std::filesystem::path path(target);
  std::string folder = path.parent_path().string();
  std::string prefix = (folder.empty() ? "" : folder + "/") + "." + path.filename().string() +
                       std::string(kMarker) + hostName() + "-" + std::to_string(::getpid()) + "-";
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
  creating.lock();  // held until exit: no temporary file is created after this
  temporariesLock.lock();
  for (const std::string& temporary : temporaries) ::unlink(temporary.c_str());
}

void removeStaleTemporaries(const std::string& folder) {
  {
    std::lock_guard<std::mutex> hold(sweptLock);
    if (!sweptFolders.insert(folder).second) return;
  }
  DIR* entries = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!entries) return;
  int folderFd = ::dirfd(entries);
  pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(entries)) {
    pid_t maker = makerOf(entry->d_name);
    if (maker <= 0 || maker == self) continue;
    // kill with signal 0 only checks whether the process exists; EPERM means it does.
    if (::kill(maker, 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      ::unlinkat(folderFd, entry->d_name, 0);
    }
  }
  ::closedir(entries);
}

}  // namespace orv::orvc
