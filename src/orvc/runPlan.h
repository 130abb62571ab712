// What a run compiles and where each output goes, worked out before anything is translated.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orvc/commandLine.h"
#include "orvc/outputCheck.h"

namespace orv::orvc {

// One input as the run reads it.
struct Input {
  std::string path;  // as given, or as its response file lists it
  bool folder = false;
  // A file's output ("" for standard output); a folder's output folder, below which each source
  // goes by its path relative to the input.
  std::string output;
};

// One source and where its SQF goes.
struct Job {
  std::string source;  // for standard input, the name that reports give it
  std::string output;  // "" for standard output
  // Nothing was at `output` when the run was planned: the output can be written as a new file
  // without looking first (should one have appeared, it is written as any other).
  bool outputMissing = false;
};

struct RunPlan {
  enum class Mode {
    kStandardInput,  // "-": one job, to standard output or -o
    kOneFile,        // one file: one job, to standard output or -o
    kMany,           // several inputs, a folder or a list: each file to a .sqf of its own
  };
  Mode mode = Mode::kOneFile;
  std::vector<Input> inputs;  // the inputs that could be read
  std::vector<Job> jobs;      // every source of those inputs, in order, each once
  bool trouble = false;       // an input or a folder could not be read (reported)
  OutputCheck outputs;        // every source noted, every job's output claimed
};

// The plan for `options`; nothing when the run is refused (reported on standard error): a usage
// error, an input file that cannot be read, an output that is an input or is written twice.
std::optional<RunPlan> planRun(const Options& options);

// Where the source at `relative` below the folder input `input` writes its SQF.
std::string folderOutput(const Input& input, const std::string& relative);

}  // namespace orv::orvc
