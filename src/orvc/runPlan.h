// What a run compiles and where each output goes, worked out before anything is translated.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orvc/commandLine.h"
#include "orvc/outputCheck.h"

namespace orv::orvc {

// One input of the run.
struct Input {
  std::string path;  // as given, or as its response file lists it
  bool folder = false;
  // A file's output ("" for stdout); a folder's output folder, under which sources keep their paths
  // relative to the input.
  std::string output;
};

// One source and where its SQF goes.
struct Job {
  std::string source;  // for standard input, its name in reports
  std::string output;  // "" for standard output
  // Nothing was at `output` at planning time: create it without a stat first (one that has appeared
  // since is written like any other).
  bool outputMissing = false;
};

struct RunPlan {
  enum class Mode {
    kStandardInput,  // "-": one job, to stdout or -o
    kOneFile,        // one file: one job, to stdout or -o
    kMany,           // several inputs, a folder or a list: one .sqf per source
  };
  Mode mode = Mode::kOneFile;
  std::vector<Input> inputs;  // the inputs that could be read
  std::vector<Job> jobs;      // every source of those inputs, in order, once each
  bool trouble = false;       // an input or folder could not be read (reported)
  OutputCheck outputs;        // every source noted, every job's output claimed
};

// The plan for `options`, or nullopt if the run is refused (reported on stderr): a usage error, an
// unreadable input file, an output that is an input or is written twice.
std::optional<RunPlan> planRun(const Options& options);

// Where the source at `relative` under the folder input `input` writes its SQF.
std::string folderOutput(const Input& input, const std::string& relative);

}  // namespace orv::orvc
