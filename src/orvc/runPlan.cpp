#include "orvc/runPlan.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "orvc/folderWalk.h"
#include "orvc/inputList.h"
#include "orvc/report.h"

namespace orv::orvc {

namespace fs = std::filesystem;

namespace {

std::string sqfPath(fs::path path) {
  return path.replace_extension(".sqf").string();
}

// The inputs and jobs of a run of several outputs. An input that cannot be read is reported and
// left out, so that the others still compile.
void planMany(const Options& options, const std::vector<std::string>& paths, RunPlan& plan) {
  for (const std::string& path : paths) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
      say(cannot("read", path, errno));
      plan.trouble = true;
      continue;
    }
    Input input{path, S_ISDIR(info.st_mode), ""};
    if (input.folder) {
      input.output = options.output.value_or(path);
      for (const fs::path& relative : findSources(path, plan.trouble))
        plan.jobs.push_back({(fs::path(path) / relative).string(), folderOutput(input, relative)});
    } else {
      input.output = options.output ? sqfPath(fs::path(*options.output) / fs::path(path).filename())
                                    : sqfPath(path);
      plan.jobs.push_back({path, input.output});
    }
    plan.inputs.push_back(std::move(input));
  }
}

// Claims every job's output, drops the second of two equal jobs, and reports every output that
// may not be written. False when there is one.
bool claimOutputs(RunPlan& plan) {
  bool refused = false;
  std::vector<Job> jobs;
  for (Job& job : plan.jobs) {
    OutputCheck::Claim claim;
    if (!job.output.empty()) claim = plan.outputs.claim(job.source, job.output);
    if (claim.verdict == OutputCheck::Verdict::kIsInput) {
      say("orvc: " + claim.message + "\n");
      refused = true;
    } else if (claim.verdict == OutputCheck::Verdict::kClash) {
      say(usageMessage(claim.message));
      refused = true;
    } else if (claim.verdict == OutputCheck::Verdict::kFree) {
      jobs.push_back(std::move(job));
    }
  }
  plan.jobs = std::move(jobs);
  return !refused;
}

}  // namespace

std::string folderOutput(const Input& input, const std::string& relative) {
  return sqfPath(fs::path(input.output) / relative);
}

std::optional<RunPlan> planRun(const Options& options) {
  std::optional<InputList> list = listInputs(options);
  if (!list) return std::nullopt;
  RunPlan plan;
  const std::string first = list->paths.empty() ? "" : list->paths.front();
  if (!list->several && first == "-") {
    if (options.watch) {
      say(usageMessage("option '--watch' cannot watch standard input"));
      return std::nullopt;
    }
    plan.mode = RunPlan::Mode::kStandardInput;
    plan.inputs.push_back({"-", false, options.output.value_or("")});
    plan.jobs.push_back({options.stdinName, plan.inputs.back().output});
    plan.outputs.addStandardInput(options.stdinName);
    return claimOutputs(plan) ? std::optional(std::move(plan)) : std::nullopt;
  }
  if (!list->several) {
    struct stat info {};
    if (::stat(first.c_str(), &info) != 0) {
      say(cannot("read", first, errno));
      return std::nullopt;
    }
    if (!S_ISDIR(info.st_mode)) {
      if (options.watch && !options.output) {
        say(usageMessage("option '--watch' writes files: give one input file an output with '-o'"));
        return std::nullopt;
      }
      plan.mode = RunPlan::Mode::kOneFile;
      plan.inputs.push_back({first, false, options.output.value_or("")});
      plan.jobs.push_back({first, plan.inputs.back().output});
      plan.outputs.addSource(first);
      return claimOutputs(plan) ? std::optional(std::move(plan)) : std::nullopt;
    }
  }
  plan.mode = RunPlan::Mode::kMany;
  planMany(options, list->paths, plan);
  // A watch compiles what it can read from the start; an input that is not there is a mistake to
  // correct first.
  if (options.watch && plan.trouble) return std::nullopt;
  for (const Job& job : plan.jobs) plan.outputs.addSource(job.source);
  return claimOutputs(plan) ? std::optional(std::move(plan)) : std::nullopt;
}

}  // namespace orv::orvc
