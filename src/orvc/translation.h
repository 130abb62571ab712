// orvc's step for one source: its SQF, or the report of why it failed, and its warnings, as the
// text orvc writes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "orv/base/output.h"
#include "orv/base/sourceFile.h"
#include "orv/compile.h"
#include "orvc/commandLine.h"

namespace orv::orvc {

struct Translation {
  bool translated = false;
  std::string text;     // the SQF with its final line feed, or the failure report
  std::string warning;  // the warnings for standard error, before the text of a failure
  size_t warnings = 0;  // how many warnings `warning` reports as warnings
};

// Translates `source`, read from `path`, and writes its listings to `listings`. A translation that
// fails, also by a warning that -Werror makes an error, is reported in the result, so that the run
// can go on with the next file. A listing that cannot be written is trouble of the run, not of the
// source: its Failure is thrown (in a folder the listings are collected in memory and cannot fail).
Translation translate(std::string_view path, const SourceFile& source, const Options& options,
                      Output& listings);
// The same for a worker of a folder build, which translates one file after another in `memory`
// and leaves the other processors to its neighbours.
Translation translate(std::string_view path, const SourceFile& source, const Options& options,
                      Output& listings, CompileMemory& memory);

}  // namespace orv::orvc
