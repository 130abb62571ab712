/*
 * Formats every input in turn and folds the results into one exit status. formatInputs expands
 * folders through findSources and hands each path to formatOne, which reads, formats, compares
 * and, if the text changed, writes. A source that fails to format is also compiled, only to obtain
 * its failure report.
 */
#include "orvc/formatRun.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "orv/base/output.h"
#include "orv/base/sourceFile.h"
#include "orv/compile.h"
#include "orv/format/format.h"
#include "orv/report/renderDiagnostics.h"
#include "orvc/folderWalk.h"
#include "orvc/inputList.h"
#include "orvc/report.h"
#include "orvc/wholeFile.h"

namespace orv::orvc {

namespace {

namespace fs = std::filesystem;

// The failure of a source that does not translate, as orvc reports it.
std::string failureReport(std::string_view name, std::string_view source) {
  CompileOptions options;
  options.mode = SqfMode::Engine;
  options.warnings.none = true;
  options.path = name;
  Compilation compilation = compile(source, options);
  // Empty if the compile succeeds after all; formatOne still counts the file as failed.
  if (!compilation.failureReport) return {};
  return renderDiagnostics({&*compilation.failureReport, 1}, source);
}

// Formats one source; returns its status as formatInputs counts it.
int formatOne(const std::string& path, const Options& options, bool fromStdin) {
  SourceFile source =
      fromStdin ? readSourceFd(0, options.maxSize) : readSourceFile(path.c_str(), options.maxSize);
  std::string name = fromStdin ? options.stdinName : path;
  if (source.error != 0) {
    // EFBIG takes the other branch even for standard input, since that message names the size
    // limit and --max-size.
    say(fromStdin && source.error != EFBIG
            ? "orvc: cannot read standard input: " + std::string(std::strerror(source.error)) + "\n"
            : cannotRead(name, source.error, options.maxSize));
    return kTrouble;
  }
  Formatting formatting = formatSource(source.text);
  int status = kAllTranslated;
  // A failure does not end the work: the text is still compared and written below, and status
  // carries the failure to the return.
  if (formatting.failure) {
    say(failureReport(name, source.text));
    status = kTranslationFailed;
  }
  if (fromStdin) {
    // Prints nothing for standard input; the status alone gives the answer.
    if (options.check) return formatting.text == source.text ? status : kTranslationFailed;
    if (int error = writeAll(1, {formatting.text})) {
      say("orvc: cannot write standard output: " + std::string(std::strerror(error)) + "\n");
      return kTrouble;
    }
    return status;
  }
  // An unchanged file is not written at all, yet status may still be kTranslationFailed here.
  if (formatting.text == source.text) return status;
  if (options.check) {
    if (int error = writeAll(1, {path, "\n"})) {
      say("orvc: cannot write standard output: " + std::string(std::strerror(error)) + "\n");
      return kTrouble;
    }
    return kTranslationFailed;
  }
  if (int error = writeWhole(path, formatting.text, OtherFiles::kRefuse).error) {
    say(cannot("write", path, error));
    return kTrouble;
  }
  return status;
}

}  // namespace

int formatInputs(const Options& options) {
  std::optional<InputList> inputs = listInputs(options);
  if (!inputs) return kTrouble;
  int status = kAllTranslated;
  // Keeps the worst result, as the statuses rise with severity: files giving 0, 2, 1 end in 2.
  auto take = [&status](int one) { status = std::max(status, one); };
  for (const std::string& input : inputs->paths) {
    if (input == "-") {
      take(formatOne(input, options, true));
      continue;
    }
    std::error_code error;
    // With the error code overload a missing path does not throw; it counts as no folder, and
    // formatOne reports the failed read.
    if (!fs::is_directory(input, error)) {
      take(formatOne(input, options, false));
      continue;
    }
    bool trouble = false;
    for (const std::string& relative : findSources(input, trouble)) {
      take(formatOne((fs::path(input) / relative).string(), options, false));
    }
    // Taken after the loop, so the sources that were found are formatted even when a subfolder
    // could not be read.
    if (trouble) take(kTrouble);
  }
  return status;
}

}  // namespace orv::orvc
