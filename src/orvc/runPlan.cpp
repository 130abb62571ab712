#include "orvc/runPlan.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "orv/threads/workerThread.h"
#include "orvc/folderWalk.h"
#include "orvc/inputList.h"
#include "orvc/report.h"

namespace orv::orvc {

namespace fs = std::filesystem;

namespace {

std::string sqfPath(fs::path path) {
  return path.replace_extension(".sqf").string();
}

// `folder` / `relative` as std::filesystem joins them, on the strings, without parsing either.
std::string joined(const std::string& folder, const std::string& relative) {
  if (folder.empty() || folder.back() == '/') return folder + relative;
  return folder + '/' + relative;
}

// The inputs and jobs of a multi-output run. An unreadable input is reported and skipped, so the
// others still compile.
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
      for (const std::string& relative : findSources(path, plan.trouble))
        plan.jobs.push_back({joined(path, relative), folderOutput(input, relative)});
    } else {
      input.output = options.output ? sqfPath(fs::path(*options.output) / fs::path(path).filename())
                                    : sqfPath(path);
      plan.jobs.push_back({path, input.output});
    }
    plan.inputs.push_back(std::move(input));
  }
}

// Claims every job's output, drops repeated jobs, and reports each output that may not be written;
// false if there is one. `outputIdentities`, if given, holds each job's current output identity.
bool claimOutputs(RunPlan& plan,
                  const std::vector<std::optional<FileIdentity>>& outputIdentities = {}) {
  bool refused = false;
  std::vector<Job> jobs;
  for (size_t i = 0; i < plan.jobs.size(); ++i) {
    Job& job = plan.jobs[i];
    OutputCheck::Claim claim;
    if (!job.output.empty()) {
      claim = outputIdentities.empty()
                  ? plan.outputs.claim(job.source, job.output)
                  : plan.outputs.claim(job.source, job.output, outputIdentities[i]);
    }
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
  // A source from the walk ends in ".orv" after a stem: swap the extension on the string.
  if (relative.size() > 4 && relative.ends_with(".orv") && relative[relative.size() - 5] != '/')
    return joined(input.output, relative.substr(0, relative.size() - 4) + ".sqf");
  return sqfPath(fs::path(input.output) / relative);
}

std::optional<RunPlan> planRun(const Options& options) {
  std::optional<InputList> list = listInputs(options);
  if (!list) return std::nullopt;
  RunPlan plan;
  const std::string first = list->paths.empty() ? "" : list->paths.front();
  // `-o -` is standard output, as `-` is standard input: the output of a single input.
  const bool toStandardOutput = options.output && *options.output == "-";
  const std::string singleOutput = toStandardOutput ? "" : options.output.value_or("");
  if (toStandardOutput && options.watch) {
    say(usageMessage("option '--watch' writes files, not standard output ('-o -')"));
    return std::nullopt;
  }
  if (!list->several && first == "-") {
    if (options.watch) {
      say(usageMessage("option '--watch' cannot watch standard input"));
      return std::nullopt;
    }
    plan.mode = RunPlan::Mode::kStandardInput;
    plan.inputs.push_back({"-", false, singleOutput});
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
      plan.inputs.push_back({first, false, singleOutput});
      plan.jobs.push_back({first, plan.inputs.back().output});
      plan.outputs.addSource(first);
      return claimOutputs(plan) ? std::optional(std::move(plan)) : std::nullopt;
    }
  }
  if (toStandardOutput) {
    say(
        usageMessage("'-o -' writes one input's SQF to standard output; a folder or several "
                     "inputs write files"));
    return std::nullopt;
  }
  plan.mode = RunPlan::Mode::kMany;
  planMany(options, list->paths, plan);
  // A watch starts only when every input can be read: a missing input is a mistake to fix first.
  if (options.watch && plan.trouble) return std::nullopt;
  // Stat every source and output in one parallel batch: thousands of serial stats delay the start.
  std::vector<const std::string*> paths;
  paths.reserve(2 * plan.jobs.size());
  for (const Job& job : plan.jobs) paths.push_back(&job.source);
  for (const Job& job : plan.jobs) paths.push_back(&job.output);
  size_t threads = options.jobs ? options.jobs : WorkerThread::availableProcessors();
  std::vector<std::optional<FileIdentity>> identities = identifyFiles(paths, threads);
  const size_t count = plan.jobs.size();
  for (size_t i = 0; i < count; ++i) {
    plan.outputs.addSource(plan.jobs[i].source, identities[i]);
    plan.jobs[i].outputMissing = !identities[count + i];
  }
  identities.erase(identities.begin(), identities.begin() + static_cast<std::ptrdiff_t>(count));
  return claimOutputs(plan, identities) ? std::optional(std::move(plan)) : std::nullopt;
}

}  // namespace orv::orvc
