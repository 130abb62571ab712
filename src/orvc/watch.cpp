#include "orvc/watch.h"

#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "orvc/folderRun.h"
#include "orvc/report.h"
#include "orvc/watchedFolders.h"

namespace orv::orvc {

namespace {

using Clock = std::chrono::steady_clock;

// Debounce: one editor save can be several events (a write, a rename, a backup's removal). A round
// starts after kQuietPeriod without events, or kLongestRound after its first event at the latest,
// so a folder that never stops changing still gets compiled.
constexpr auto kQuietPeriod = std::chrono::milliseconds(50);
constexpr auto kLongestRound = std::chrono::seconds(1);
// A source whose read or write failed (a full disk) is compiled again on the next change of any
// file, or after a back-off that doubles from the first to the longest while it keeps failing.
// An input folder that went away is looked for at the first back-off.
constexpr auto kFirstBackOff = std::chrono::seconds(1);
constexpr auto kLongestBackOff = std::chrono::seconds(30);

std::string statusLine(const Job& job, JobOutcome outcome) {
  switch (outcome) {
    case JobOutcome::kWritten:
      return "rebuilt " + job.output + "\n";
    case JobOutcome::kUnchanged:
      return "unchanged " + job.output + "\n";
    case JobOutcome::kFailed:
    case JobOutcome::kTrouble:
      break;
  }
  return "failed " + job.source + "\n";
}

class Watch {
 public:
  Watch(const Options& options, RunPlan& plan)
      : options_(options), plan_(plan), folders_(plan.inputs) {}

  int run();

 private:
  using Key = std::pair<std::string, std::string>;  // a job's source and output
  static Key keyOf(const Job& job) { return {job.source, job.output}; }

  bool startWatching(std::vector<Job>& found);
  void admit(const std::vector<Job>& jobs, std::vector<Job>& admitted);
  // Waits for a round of changes; false if events cannot be read. `due` tells whether a retry is
  // due: the back-off passed without a change.
  bool waitForChanges(Changes& changes, bool& due);
  void compileChanges(Changes& changes, bool due);
  // `gone`: sources deleted in the round, whose functions went with them.
  RunCounts compileRound(const std::vector<Job>& jobs, const StatusLine& statusLine,
                         const std::vector<std::string>& gone = {});
  RunCounts compileJobsNoting(const std::vector<Job>& jobs, const StatusLine& statusLine);
  void watchOutputFolders();
  void missingOutputs(const Changes& changes, std::vector<Job>& touched);
  void lookForLostInputs(std::vector<Job>& touched);

  const Options& options_;
  RunPlan& plan_;
  WatchedFolders folders_;
  std::set<Key> known_;                  // jobs whose sources existed when last seen
  std::set<std::string> outputFolders_;  // output folders watched
  std::set<size_t> lostInputs_;          // inputs whose folder went away, looked for again
  std::set<Key> retries_;                // jobs whose read or write failed in their last round
  std::chrono::milliseconds backOff_ = kFirstBackOff;
  std::mutex troubleLock_;
  std::set<Key> troubled_;  // filled by the workers of a round
  RunSources sources_;      // what each source defines and calls, for the sources that call it
};

// The names of the functions that `before` and `after` do not both define, without regard to
// case.
FunctionNames changedNames(const std::vector<FunctionDefinition>& before,
                           const std::vector<FunctionDefinition>& after) {
  FunctionNames old, now, changed;
  for (const FunctionDefinition& function : before) old.add(function.name);
  for (const FunctionDefinition& function : after) now.add(function.name);
  for (const FunctionDefinition& function : before) {
    if (!now.contains(function.name)) changed.add(function.name);
  }
  for (const FunctionDefinition& function : after) {
    if (!old.contains(function.name)) changed.add(function.name);
  }
  return changed;
}

// Compiles `jobs`, noting those whose read or write failed.
RunCounts Watch::compileJobsNoting(const std::vector<Job>& jobs, const StatusLine& statusLine) {
  return compileJobs(
      options_, jobs,
      [&](const Job& job, JobOutcome outcome) {
        if (outcome == JobOutcome::kTrouble) {
          std::lock_guard<std::mutex> hold(troubleLock_);
          troubled_.insert(keyOf(job));
        }
        return statusLine ? statusLine(job, outcome) : std::string();
      },
      &sources_);
}

// Compiles `jobs`, then every other source whose translation changes with the functions that the
// round (and the sources `gone`) defined or stopped defining: one that calls such a name without
// defining it. Those whose read or write failed are noted, to be compiled again; then the output
// folders that now exist are watched.
RunCounts Watch::compileRound(const std::vector<Job>& jobs, const StatusLine& statusLine,
                              const std::vector<std::string>& gone) {
  troubled_.clear();
  std::vector<FunctionDefinition> before;
  auto take = [&](const std::string& source) {
    auto found = sources_.functions.find(source);
    if (found != sources_.functions.end())
      before.insert(before.end(), found->second.begin(), found->second.end());
  };
  for (const Job& job : jobs) take(job.source);
  for (const std::string& source : gone) {
    take(source);
    sources_.functions.erase(source);
    sources_.outsideCalls.erase(source);
  }
  RunCounts counts = compileJobsNoting(jobs, statusLine);
  std::vector<FunctionDefinition> after;
  std::set<std::string> compiled;
  for (const Job& job : jobs) {
    compiled.insert(job.source);
    auto found = sources_.functions.find(job.source);
    if (found != sources_.functions.end())
      after.insert(after.end(), found->second.begin(), found->second.end());
  }
  FunctionNames changed = changedNames(before, after);
  std::vector<Job> callers;
  for (const Key& key : known_) {
    if (changed.size() == 0) break;
    if (compiled.count(key.first)) continue;
    auto calls = sources_.outsideCalls.find(key.first);
    if (calls == sources_.outsideCalls.end()) continue;
    for (const std::string& name : calls->second) {
      if (changed.contains(name)) {
        callers.push_back({key.first, key.second});
        break;
      }
    }
  }
  if (!callers.empty()) {
    RunCounts more = compileJobsNoting(callers, statusLine);
    counts.compiled += more.compiled;
    counts.failed += more.failed;
    counts.warnings += more.warnings;
    counts.trouble = counts.trouble || more.trouble;
  }
  bool retrying = !retries_.empty();
  for (const Job& job : jobs) retries_.erase(keyOf(job));
  for (const Job& job : callers) retries_.erase(keyOf(job));
  retries_.insert(troubled_.begin(), troubled_.end());
  if (retries_.empty() || !retrying) {
    backOff_ = kFirstBackOff;
  } else {
    backOff_ = std::min<std::chrono::milliseconds>(backOff_ * 2, kLongestBackOff);
  }
  watchOutputFolders();
  return counts;
}

void Watch::watchOutputFolders() {
  for (const Key& key : known_) {
    if (key.second.empty()) continue;
    std::string folder = std::filesystem::path(key.second).parent_path().string();
    if (outputFolders_.count(folder)) continue;
    if (folders_.watchOutputs(folder)) outputFolders_.insert(folder);
  }
}

// The known jobs whose output went (deleted, moved away, or in a folder that went), said and
// added to `touched` to be built again.
void Watch::missingOutputs(const Changes& changes, std::vector<Job>& touched) {
  if (changes.goneOutputs.empty() && changes.goneOutputFolders.empty()) return;
  std::set<std::string> gone(changes.goneOutputs.begin(), changes.goneOutputs.end());
  for (const std::string& folder : changes.goneOutputFolders) {
    for (auto it = outputFolders_.begin(); it != outputFolders_.end();) {
      it = isWithinFolder(*it, folder) ? outputFolders_.erase(it) : std::next(it);
    }
  }
  std::string said;
  for (const Key& key : known_) {
    bool went = gone.count(key.second) > 0;
    for (size_t i = 0; !went && i < changes.goneOutputFolders.size(); ++i)
      went = isWithinFolder(key.second, changes.goneOutputFolders[i]);
    struct stat info {};
    if (!went || key.second.empty() || ::lstat(key.second.c_str(), &info) == 0) continue;
    said += "removed " + key.second + "; rebuilding it\n";
    touched.push_back({key.first, key.second});
  }
  if (!said.empty()) say(said);
}

// Inputs whose folder is back are watched again, and their sources compiled.
void Watch::lookForLostInputs(std::vector<Job>& touched) {
  for (auto it = lostInputs_.begin(); it != lostInputs_.end();) {
    const Input& input = plan_.inputs[*it];
    std::string folder =
        input.folder ? input.path : std::filesystem::path(input.path).parent_path().string();
    struct stat info {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      ++it;
      continue;
    }
    say("watching " + folder + " again\n");
    if (input.folder) {
      bool trouble = false;
      std::vector<Job> jobs = folders_.watchTree(*it, {}, trouble);
      touched.insert(touched.end(), jobs.begin(), jobs.end());
    } else {
      folders_.watchFile(*it);
      touched.push_back({input.path, input.output});
    }
    it = lostInputs_.erase(it);
  }
}

// Watches every input; collects the sources found meanwhile, maybe more than the plan found. A
// folder that cannot be watched is reported, and its sources are compiled all the same. False
// only when nothing can be watched.
bool Watch::startWatching(std::vector<Job>& found) {
  if (folders_.descriptor() < 0) return false;
  for (size_t input = 0; input < plan_.inputs.size(); ++input) {
    if (plan_.inputs[input].folder) {
      bool trouble = false;
      std::vector<Job> jobs = folders_.watchTree(input, {}, trouble);
      found.insert(found.end(), jobs.begin(), jobs.end());
    } else {
      folders_.watchFile(input);
    }
  }
  return true;
}

// Appends to `admitted` each job of `jobs` that may compile: a known one, or a new one whose output
// is its own. A new source whose output is an input, or another input's output, is reported and
// skipped until it changes again.
void Watch::admit(const std::vector<Job>& jobs, std::vector<Job>& admitted) {
  std::vector<const Job*> fresh;
  for (const Job& job : jobs) {
    // Recorded again each time: a save by rename gives the source a new inode.
    plan_.outputs.addSource(job.source);
    if (known_.count(keyOf(job))) {
      admitted.push_back(job);
    } else {
      fresh.push_back(&job);
    }
  }
  for (const Job* job : fresh) {
    OutputCheck::Claim claim = plan_.outputs.claim(job->source, job->output);
    if (claim.verdict == OutputCheck::Verdict::kFree ||
        claim.verdict == OutputCheck::Verdict::kDuplicate) {
      known_.insert(keyOf(*job));
      admitted.push_back(*job);
    } else {
      say("orvc: " + claim.message + "\n");
    }
  }
}

// Blocks for the first event, then collects the rest of its round. False if events cannot be read.
bool Watch::waitForChanges(Changes& changes, bool& due) {
  pollfd events{folders_.descriptor(), POLLIN, 0};
  auto noChanges = [&] {
    return changes.touched.empty() && changes.goneFolders.empty() && !changes.overflow &&
           changes.goneOutputs.empty() && changes.goneOutputFolders.empty() &&
           changes.lostInputs.empty();
  };
  // Waits up to `timeout` ms (-1: no limit); false on an error.
  auto waitAndRead = [&](int timeout, bool& timedOut) {
    int ready = ::poll(&events, 1, timeout);
    timedOut = ready == 0;
    if (ready < 0 && errno != EINTR) return false;
    return ready <= 0 || folders_.readEvents(changes);
  };
  bool timedOut = false;
  // Without a retry pending, the wait has no end.
  due = false;
  while (noChanges()) {
    int timeout = -1;
    if (!retries_.empty()) timeout = static_cast<int>(backOff_.count());
    if (!lostInputs_.empty()) timeout = static_cast<int>(kFirstBackOff.count());
    if (!waitAndRead(timeout, timedOut)) return false;
    if (timedOut) {
      due = true;
      return true;
    }
  }
  Clock::time_point latest = Clock::now() + kLongestRound;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(latest - Clock::now());
    auto wait = std::min<std::chrono::milliseconds>(kQuietPeriod, left);
    if (wait.count() <= 0) return true;
    if (!waitAndRead(static_cast<int>(wait.count()), timedOut)) return false;
    if (timedOut) return true;
  }
}

// Compiles what a round changed. Whether each source exists is checked after the round, so a save
// that deletes and rewrites a file is one rebuild, not a deletion.
void Watch::compileChanges(Changes& changes, bool due) {
  std::vector<Job> touched = std::move(changes.touched);
  missingOutputs(changes, touched);
  for (size_t input : changes.lostInputs) {
    if (lostInputs_.insert(input).second) {
      const Input& lost = plan_.inputs[input];
      say("removed " +
          (lost.folder ? lost.path : std::filesystem::path(lost.path).parent_path().string()) +
          "; watching for it to come back\n");
    }
  }
  lookForLostInputs(touched);
  // A change of any file, or the back-off passed: what failed is tried again.
  if (due || !touched.empty()) {
    for (const Key& key : retries_) touched.push_back({key.first, key.second});
  }
  if (changes.overflow) {
    say("orvc: too many changes at once; looking at every source again\n");
    startWatching(touched);
    for (const Key& key : known_) touched.push_back({key.first, key.second});
  }
  for (const std::string& folder : changes.goneFolders) {
    for (const Key& key : known_) {
      if (isWithinFolder(key.first, folder)) touched.push_back({key.first, key.second});
    }
  }
  std::set<Key> seen;
  std::vector<Job> present;
  std::vector<std::string> gone;
  std::string deleted;
  for (Job& job : touched) {
    if (!seen.insert(keyOf(job)).second) continue;
    struct stat info {};
    if (::stat(job.source.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      present.push_back(std::move(job));
    } else if (known_.erase(keyOf(job))) {
      deleted += "deleted " + job.source + "; kept " + job.output + "\n";
      gone.push_back(job.source);
    }
  }
  if (!deleted.empty()) say(deleted);
  std::vector<Job> jobs;
  admit(present, jobs);
  if (!jobs.empty() || !gone.empty()) compileRound(jobs, statusLine, gone);
}

int Watch::run() {
  if (plan_.mode == RunPlan::Mode::kMany && makeOutputFolder(options_) != 0) return kTrouble;
  std::vector<Job> found;
  if (!startWatching(found)) return kTrouble;
  for (const Job& job : plan_.jobs) known_.insert(keyOf(job));
  std::vector<Job> jobs = plan_.jobs;
  std::vector<Job> appeared;
  for (const Job& job : found) {
    if (!known_.count(keyOf(job))) appeared.push_back(job);
  }
  admit(appeared, jobs);
  RunCounts counts = compileRound(jobs, {});
  if (!options_.quiet) say(summary(counts));
  say("watching for changes (Ctrl-C to stop)\n");
  for (;;) {
    Changes changes;
    bool due = false;
    if (!waitForChanges(changes, due)) {
      say("orvc: cannot watch for changes: " + std::string(std::strerror(errno)) + "\n");
      return kTrouble;
    }
    compileChanges(changes, due);
  }
}

}  // namespace

int watch(const Options& options, RunPlan& plan) {
  return Watch(options, plan).run();
}

}  // namespace orv::orvc
