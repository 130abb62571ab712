// orvc's step for one source: its SQF, or the report of why it failed, and its warnings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "orv/base/output.h"
#include "orv/base/sourceFile.h"
#include "orv/tokenList.h"
#include "orvc/commandLine.h"

namespace orv::orvc {

// A translation recurses once per open body, and bodies may nest 10,000 deep: translations run on
// threads with a stack well above the usual 8 MiB of the main thread, so that neither a small
// stack limit nor a sanitizer's larger frames end the run.
constexpr size_t kTranslationStack = size_t{64} << 20;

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
// The same with `tokens` as the token list, cleared first: a worker that translates one file after
// another keeps its pages. A long source is tokenized on a thread of its own while it translates;
// --indent runs on the worker's thread alone, where the first form spreads a long text over the
// processors.
Translation translate(std::string_view path, const SourceFile& source, const Options& options,
                      Output& listings, TokenList& tokens);

}  // namespace orv::orvc
