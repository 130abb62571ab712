#include "orvc/singleInput.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "orv/base/failure.h"
#include "orv/base/output.h"
#include "orv/base/sourceFile.h"
#include "orvc/report.h"
#include "orvc/translation.h"
#include "orvc/wholeFile.h"

namespace orv::orvc {

namespace {

int compile(const Options& options, const Job& job, bool fromStdin) {
  // mmap the file, as orv does: no copy and no fresh pages to fault in. A file that shrinks while
  // being read ends the run as trouble, before any output is written.
  SourceFile source = fromStdin ? readSourceFd(0, options.maxSize)
                                : mapSourceFile(job.source.c_str(),
                                                "orvc: cannot read " + inQuotes(job.source) +
                                                    ": the file shrank while it was being read\n",
                                                options.maxSize);
  if (source.error != 0) {
    say(fromStdin && source.error != EFBIG
            ? "orvc: cannot read standard input: " + std::string(std::strerror(source.error)) + "\n"
            : cannotRead(job.source, source.error, options.maxSize));
    return kTrouble;
  }
  NullOutput noListings;
  FdOutput standardError(2, "standard error");
  Output& listings = options.listings ? static_cast<Output&>(standardError) : noListings;
  Translation translation;
  try {
    translation = translate(job.source, source, options, listings);
  } catch (const Failure& failure) {
    say("orvc: " + failure.message() + "\n");
    return kTrouble;
  }
  if (!translation.warning.empty()) say(translation.warning);
  if (!translation.translated) {
    say(translation.text);
    return kTranslationFailed;
  }
  if (options.check) return kAllTranslated;
  if (job.output.empty()) {
    if (int error = writeAll(1, {translation.text})) {
      say("orvc: cannot write standard output: " + std::string(std::strerror(error)) + "\n");
      return kTrouble;
    }
    return kAllTranslated;
  }
  // The one output named by -o may be a device or a pipe, as the user asks.
  if (int error = writeWhole(job.output, translation.text, OtherFiles::kWriteDirectly).error) {
    say(cannot("write", job.output, error));
    return kTrouble;
  }
  return kAllTranslated;
}

}  // namespace

int compileSingleInput(const Options& options, const Job& job, bool fromStdin) {
  try {
    return compile(options, job, fromStdin);
  } catch (const std::bad_alloc&) {
    say(outOfMemory(job.source));
    return kTrouble;
  }
}

}  // namespace orv::orvc
