#include "orvc/folderRun.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "orv/output.h"
#include "orv/sourceFile.h"
#include "orv/threadGroup.h"
#include "orv/workerThread.h"
#include "orvc/folderWalk.h"
#include "orvc/orderedReports.h"
#include "orvc/report.h"
#include "orvc/translation.h"
#include "orvc/wholeFile.h"

namespace orv::orvc {

namespace fs = std::filesystem;

namespace {

struct FolderRun {
  FolderRun(const Options& options, fs::path sourceRoot, fs::path outputRoot,
            std::vector<fs::path> files)
      : options(options),
        sourceRoot(std::move(sourceRoot)),
        outputRoot(std::move(outputRoot)),
        files(std::move(files)),
        reports(this->files.size()) {}

  const Options& options;
  const fs::path sourceRoot;
  const fs::path outputRoot;
  const std::vector<fs::path> files;
  OrderedReports reports;
  std::atomic<size_t> nextFile{0};
  std::atomic<size_t> compiled{0};
  std::atomic<size_t> failed{0};
  std::atomic<size_t> warnings{0};
  std::atomic<bool> trouble{false};

  // Compiles one file. Only this file's source and SQF are in memory meanwhile.
  void compile(size_t file) {
    std::string sourcePath = (sourceRoot / files[file]).string();
    fs::path outputPath = outputRoot / files[file];
    outputPath.replace_extension(".sqf");
    std::string message;
    bool ok = false;
    SourceFile source = readSourceFile(sourcePath.c_str());
    if (source.error != 0) {
      message = cannot("read", sourcePath, source.error);
      trouble = true;
    } else {
      NullOutput noListings;
      StringOutput listings;
      Translation translation;
      if (options.listings) {
        listings.text = "==> " + sourcePath + " <==\n";
        translation = translate(sourcePath, source, options, listings);
        message = std::move(listings.text);
      } else {
        translation = translate(sourcePath, source, options, noListings);
      }
      message += translation.warning;
      warnings += translation.warnings;
      if (!translation.translated) {
        message += translation.text;
      } else if (options.check) {
        ok = true;
      } else {
        std::error_code error;
        fs::create_directories(outputPath.parent_path(), error);
        int written = error ? error.value() : writeWhole(outputPath.string(), translation.text);
        if (written != 0) {
          message += cannot("write", outputPath.string(), written);
          trouble = true;
        } else {
          ok = true;
        }
      }
    }
    ++(ok ? compiled : failed);
    reports.finish(file, std::move(message));
  }

  // A worker's part: the next file until none is left.
  void work() {
    for (size_t file; (file = nextFile++) < files.size();) compile(file);
  }
};

// "N files compiled, M failed", and ", W warnings" when there were any.
std::string summary(size_t compiled, size_t failed, size_t warnings) {
  std::string text = std::to_string(compiled) + (compiled == 1 ? " file" : " files") +
                     " compiled, " + std::to_string(failed) + " failed";
  if (warnings > 0) {
    text += ", " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
  }
  return text + "\n";
}

}  // namespace

int compileFolder(const Options& options) {
  fs::path sourceRoot = *options.input;
  fs::path outputRoot = options.output ? fs::path(*options.output) : sourceRoot;
  std::error_code error;
  if (fs::exists(outputRoot, error) && !fs::is_directory(outputRoot, error)) {
    say(cannot("write", outputRoot.string(), ENOTDIR));
    return kTrouble;
  }
  if (!options.check) fs::create_directories(outputRoot, error);
  if (error) {
    say(cannot("write", outputRoot.string(), error.value()));
    return kTrouble;
  }
  bool trouble = false;
  std::vector<fs::path> files = findSources(sourceRoot, trouble);

  FolderRun run(options, sourceRoot, outputRoot, std::move(files));
  run.trouble = trouble;

  size_t cores = static_cast<size_t>(WorkerThread::availableProcessors());
  size_t workers = std::min<size_t>(options.jobs ? options.jobs : cores, run.files.size());
  runOnThreads(workers, kTranslationStack, [&run] { run.work(); });

  say(summary(run.compiled, run.failed, run.warnings));
  if (run.trouble) return kTrouble;
  return run.failed > 0 ? kTranslationFailed : kAllTranslated;
}

}  // namespace orv::orvc
