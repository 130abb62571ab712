/*
 * Reads the arguments from left to right in one pass into a CommandLine, then checks what only the
 * whole line can tell: options that do not go with --format, and whether standard input stands in
 * for missing inputs. Each argument is tried as an input first, then as a plain switch, a warning
 * option and an option with a value. The helpers for numbers return nullopt for a bad value, and
 * the parser words the message. The first mistake throws UsageError, so no half-filled CommandLine
 * reaches the caller.
 */
#include "orvc/commandLine.h"

#include <unistd.h>

#include <charconv>
#include <cstdint>

#include "orvc/report.h"

namespace orv::orvc {

namespace {

// Nothing ties this text to the parser: an option added, renamed or given another default there
// must be changed here by hand too.
constexpr std::string_view kUsage =
    "Usage: orvc [OPTIONS] FILE.orv [-o OUT.sqf]\n"
    "       orvc [OPTIONS] INPUT... [-o OUT_DIR]\n"
    "       orvc [OPTIONS] [-] [-o OUT.sqf]\n"
    "\n"
    "Translates Orv source into SQF. The SQF of one file goes to standard output,\n"
    "or to OUT.sqf. An INPUT is a file, a folder or @LIST. With several inputs, a\n"
    "folder or a list, each source becomes a .sqf below OUT_DIR (a file by its\n"
    "name, a folder's files by their paths below it), or next to its source when\n"
    "-o is not given; folders are made as needed, and the files are translated on\n"
    "every core. With '-', or with no input while standard input is not a\n"
    "terminal, the source is read from standard input. An output is replaced only\n"
    "once its new text is complete, and not at all when it already holds that\n"
    "text. No output may be an input, nor be written by two inputs. A function\n"
    "that one input defines can be called in the others.\n"
    "\n"
    "Options:\n"
    "  -o PATH, --output PATH  write to PATH: the .sqf of one input file ('-' for\n"
    "                          standard output), else the output folder\n"
    "  -j N, --jobs N          translate N files at a time (default: one per core)\n"
    "  -q, --quiet             no summary line (failures are still reported)\n"
    "  --watch                 after the first run, compile again each source that\n"
    "                          changes or appears, until interrupted (Ctrl-C)\n"
    "  --stdin-name NAME       call standard input NAME in reports (default:\n"
    "                          <stdin>)\n"
    "  --literal               write orv's literal SQF (what orv prints after OUTPUT:)\n"
    "                          instead of SQF that an SQF engine runs\n"
    "  --indent                indent the SQF by four spaces per open body\n"
    "  --listings              also write the CODE and TOKENS listings to standard\n"
    "                          error\n"
    "  -h, --help              print this help and exit\n"
    "  --version               print the version and exit\n"
    "  --                      end of options: every later argument is an input\n"
    "  @LIST                   read further inputs from the file LIST, a path a line\n"
    "  -w                      report no warnings, and failures without the notes on\n"
    "                          common mistakes\n"
    "  -Wno-NAME               do not report the warning NAME (-WNAME reports it again)\n"
    "  -Werror                 make every warning an error: its file fails and gets no\n"
    "                          output\n"
    "  -Werror=NAME            make the warning NAME an error\n"
    "  --check                 translate and report, but write no output\n"
    "  --max-size SIZE         refuse a source of more than SIZE bytes (K, M or G after\n"
    "                          the number: KiB, MiB, GiB; default 256M)\n"
    "  --format                rewrite each source in place in the canonical layout\n"
    "                          (four blanks a body, a statement a line); '-' formats\n"
    "                          standard input to standard output; with --check, list\n"
    "                          the files it would change and exit 1 if there are any\n"
    "\n"
    "Warnings (all on by default): joined-words, dropped-text, keyword-case,\n"
    "global-variable, command-call, empty, encoding; with --literal also\n"
    "keyword-prefix, engine-rejects, carriage-return, inline-sqf-joined.\n"
    "\n"
    "Exit status: 0 when every input translated, 1 when an input failed to\n"
    "translate, 2 for a usage error, an input that cannot be read or an output that\n"
    "cannot be written.\n"
    "\n"
    "Examples:\n"
    "  orvc scripts/init.orv -o build/init.sqf\n"
    "  orvc --indent scripts -o build/scripts\n"
    "  orvc init.orv ai/ @more.txt -o build\n"
    "  orvc --watch scripts -o build/scripts\n";

// Takes digits only: from_chars skips no blanks and accepts no plus sign, nor a minus for an
// unsigned type. 0 is refused because Options::jobs uses it for one job per core.
std::optional<unsigned> parseJobs(std::string_view text) {
  unsigned jobs = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  // The whole text must be used up: "4x" parses as 4 but stops at the x, so it is refused. Empty
  // text and a number too large for unsigned come back as errors.
  if (error != std::errc() || end != text.data() + text.size() || jobs == 0) return std::nullopt;
  return jobs;
}

// A size in bytes, or with K, M or G after it in KiB, MiB or GiB.
std::optional<size_t> parseSize(std::string_view text) {
  size_t number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data() || number == 0) return std::nullopt;
  std::string_view unit(end, static_cast<size_t>(text.data() + text.size() - end));
  // What follows the digits must be exactly one of these units, in upper case: "4K" gives number 4
  // and shift 10, so 4096, while "4k" and "4KB" give -1 and are refused.
  int shift = unit.empty() ? 0 : unit == "K" ? 10 : unit == "M" ? 20 : unit == "G" ? 30 : -1;
  // The test for a negative shift must come first, as shifting by -1 is undefined. The limit is
  // shifted down instead of the number up, so that an overflow is seen before it happens: with a
  // 64-bit size_t, 17179869183G still fits and 17179869184G does not.
  if (shift < 0 || number > (SIZE_MAX >> shift)) return std::nullopt;
  return number << shift;
}

}  // namespace

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine commandLine;
  Options& options = commandLine.options;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // A lone "-" is an input although it starts like an option. A lone "@" names no list, so it
    // stays an ordinary path, as does anything starting with "@" after "--".
    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      bool responseFile = !optionsEnded && arg.size() > 1 && arg.starts_with("@");
      options.inputs.push_back({std::string(responseFile ? arg.substr(1) : arg), responseFile});
      continue;
    }
    // Matches an option with a value, short ("-o PATH", "-oPATH") or long ("--output PATH",
    // "--output=PATH"); `spelled` keeps the name as written, for messages.
    std::string_view spelled;
    // The test for an empty short name is needed because every string starts with the empty one:
    // without it, --max-size would match any argument. The "=" keeps a longer word such as
    // "--outputs" from passing as --output.
    auto takes = [&](std::string_view shortName, std::string_view longName) {
      if (!shortName.empty() && arg.starts_with(shortName)) {
        spelled = shortName;
      } else if (arg == longName || arg.starts_with(std::string(longName) + "=")) {
        spelled = longName;
      } else {
        return false;
      }
      return true;
    };
    // Call it once, and only after takes() returned true, since it relies on `spelled` and may
    // move `i` on. For "--output=a", `spelled` has 8 characters and the second dash adds 1 for the
    // "=", so the value starts at 9; for "-oa" it starts at 2. A separate value is taken even if
    // it starts with "-", which lets "-o -" through.
    auto value = [&]() -> std::string_view {
      if (arg.size() > spelled.size()) return arg.substr(spelled.size() + (spelled[1] == '-'));
      if (i + 1 >= argc) throw UsageError{"option " + inQuotes(spelled) + " needs a value"};
      return argv[++i];
    };
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      // Parsing goes on after --help and --version, so a mistake elsewhere on the line still
      // throws.
      commandLine.help = true;
    } else if (arg == "--version") {
      commandLine.version = true;
    } else if (arg == "--literal") {
      options.translation.mode = SqfMode::Literal;
    } else if (arg == "-q" || arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--watch") {
      options.watch = true;
    } else if (arg == "--indent") {
      options.indent = true;
    } else if (arg == "--listings") {
      options.listings = true;
    } else if (arg == "--check") {
      options.check = true;
    } else if (arg == "--format") {
      options.format = true;
    } else if (WarningOption taken = takeWarningOption(arg, options.warnings);
               taken != WarningOption::NotOne) {
      if (taken == WarningOption::UnknownName) {
        throw UsageError{"unknown warning " + inQuotes(namedWarning(arg))};
      }
    } else if (takes("-o", "--output")) {
      std::string_view path = value();
      // Only the output is refused when repeated; for the other options with a value, the last one
      // given counts.
      if (options.output) throw UsageError{"option " + inQuotes(spelled) + " given twice"};
      // Reached by "--output=" or by an empty argument after -o.
      if (path.empty()) throw UsageError{"option " + inQuotes(spelled) + " needs a path"};
      options.output = std::string(path);
    } else if (takes("-j", "--jobs")) {
      std::string_view count = value();
      std::optional<unsigned> jobs = parseJobs(count);
      if (!jobs) {
        throw UsageError{"option " + inQuotes(spelled) + " needs a whole number from 1, not " +
                         inQuotes(count)};
      }
      options.jobs = *jobs;
    } else if (takes("", "--max-size")) {
      std::string_view size = value();
      std::optional<size_t> bytes = parseSize(size);
      if (!bytes) {
        throw UsageError{
            "option '--max-size' needs a size in bytes from 1, with K, M or G after "
            "it for KiB, MiB or GiB, not " +
            inQuotes(size)};
      }
      options.maxSize = *bytes;
    } else if (takes("", "--stdin-name")) {
      std::string_view name = value();
      if (name.empty()) throw UsageError{"option '--stdin-name' needs a name"};
      options.stdinName = std::string(name);
    } else {
      throw UsageError{"unknown option " + inQuotes(arg)};
    }
  }
  // Checked after the loop so that the order of the options does not matter. If several clash, the
  // message names the first in this list. --check is not in it, as it may go with --format.
  if (options.format) {
    // The layout is engine mode's reading, and the output is the source itself.
    for (auto [given, name] :
         {std::pair(options.output.has_value(), "-o"), std::pair(options.watch, "--watch"),
          std::pair(options.indent, "--indent"), std::pair(options.listings, "--listings"),
          std::pair(options.translation.mode == SqfMode::Literal, "--literal")}) {
      if (given) throw UsageError{"--format takes no " + std::string(name)};
    }
  }
  // Help and version need no input, so they neither fail at a terminal nor gain one. The added "-"
  // is the same entry that typing it would give.
  if (!commandLine.help && !commandLine.version && options.inputs.empty()) {
    if (::isatty(0)) throw UsageError{"no input file"};
    options.inputs.push_back({"-", false});
  }
  return commandLine;
}

// The view is of a string literal, so it stays valid for the whole run.
std::string_view usage() {
  return kUsage;
}

}  // namespace orv::orvc
