#include "orvc/watch.h"

#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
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
  bool waitForChanges(Changes& changes);
  void compileChanges(Changes& changes);

  void compileRound(std::vector<Job> jobs, const std::vector<std::string>& deleted);

  const Options& options_;
  RunPlan& plan_;
  WatchedFolders folders_;
  std::set<Key> known_;  // jobs whose sources existed when last seen
  RunSources sources_;   // what each source defines and calls, for the sources that call it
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

// Watches every input; collects the sources found meanwhile, maybe more than the plan found.
bool Watch::startWatching(std::vector<Job>& found) {
  if (folders_.descriptor() < 0) return false;
  bool trouble = false;
  for (size_t input = 0; input < plan_.inputs.size(); ++input) {
    if (plan_.inputs[input].folder) {
      std::vector<Job> jobs = folders_.watchTree(input, {}, trouble);
      found.insert(found.end(), jobs.begin(), jobs.end());
    } else if (!folders_.watchFile(input)) {
      trouble = true;
    }
  }
  return !trouble;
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
bool Watch::waitForChanges(Changes& changes) {
  pollfd events{folders_.descriptor(), POLLIN, 0};
  auto noChanges = [&] {
    return changes.touched.empty() && changes.goneFolders.empty() && !changes.overflow;
  };
  // Waits up to `timeout` ms (-1: no limit); false on an error.
  auto waitAndRead = [&](int timeout, bool& timedOut) {
    int ready = ::poll(&events, 1, timeout);
    timedOut = ready == 0;
    if (ready < 0 && errno != EINTR) return false;
    return ready <= 0 || folders_.readEvents(changes);
  };
  bool timedOut = false;
  while (noChanges()) {
    if (!waitAndRead(-1, timedOut)) return false;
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
void Watch::compileChanges(Changes& changes) {
  std::vector<Job> touched = std::move(changes.touched);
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
  std::string deleted;
  std::vector<std::string> gone;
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
  compileRound(std::move(jobs), gone);
}

// Compiles `jobs`, then every other source whose translation changes with the functions that the
// round (and the sources `gone`) defined or stopped defining: one that calls such a name without
// defining it.
void Watch::compileRound(std::vector<Job> jobs, const std::vector<std::string>& gone) {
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
  compileJobs(options_, jobs, statusLine, &sources_);
  std::vector<FunctionDefinition> after;
  std::set<std::string> compiled;
  for (const Job& job : jobs) {
    compiled.insert(job.source);
    auto found = sources_.functions.find(job.source);
    if (found != sources_.functions.end())
      after.insert(after.end(), found->second.begin(), found->second.end());
  }
  FunctionNames changed = changedNames(before, after);
  if (changed.size() == 0) return;
  std::vector<Job> callers;
  for (const Key& key : known_) {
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
  if (!callers.empty()) compileJobs(options_, callers, statusLine, &sources_);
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
  RunCounts counts = compileJobs(options_, jobs, {}, &sources_);
  if (!options_.quiet) say(summary(counts));
  say("watching for changes (Ctrl-C to stop)\n");
  for (;;) {
    Changes changes;
    if (!waitForChanges(changes)) {
      say("orvc: cannot watch for changes: " + std::string(std::strerror(errno)) + "\n");
      return kTrouble;
    }
    compileChanges(changes);
  }
}

}  // namespace

int watch(const Options& options, RunPlan& plan) {
  return Watch(options, plan).run();
}

}  // namespace orv::orvc
