#include "orvc/commandLine.h"

#include <unistd.h>

#include <charconv>

#include "orvc/report.h"

namespace orv::orvc {

namespace {

constexpr std::string_view kUsage =
    "Usage: orvc [OPTIONS] FILE.orv [-o OUT.sqf]\n"
    "       orvc [OPTIONS] SRC_DIR [-o OUT_DIR]\n"
    "       orvc [OPTIONS] [-] [-o OUT.sqf]\n"
    "\n"
    "Translates Orv source into SQF. The SQF of a file goes to standard output, or to\n"
    "OUT.sqf. For a folder, every *.orv below SRC_DIR becomes a .sqf file with the same\n"
    "relative path below OUT_DIR (next to its source when -o is not given); folders are\n"
    "created as needed and the files are translated on every core. With '-', or with no\n"
    "input while standard input is not a terminal, the source is read from standard input.\n"
    "An output file is replaced only once its new text is complete: a failed run leaves\n"
    "the previous one as it was.\n"
    "\n"
    "Options:\n"
    "  -o PATH     write to PATH: the .sqf file, or the output folder for a source folder\n"
    "  -j N        translate N files at a time (default: one per core)\n"
    "  --literal   write orv's literal SQF (what orv prints after OUTPUT:) instead of SQF\n"
    "              that an SQF engine runs\n"
    "  --indent    indent the SQF by four spaces per open body\n"
    "  --listings  also write the CODE and TOKENS listings to standard error\n"
    "  --help      print this help and exit\n"
    "  --version   print the version and exit\n"
    "  -w          report no warnings, and failures without the notes on common mistakes\n"
    "  -Wno-NAME   do not report the warning NAME (-WNAME reports it again)\n"
    "  -Werror     make every warning an error: its file fails and gets no output\n"
    "  -Werror=NAME  make the warning NAME an error\n"
    "  --check     translate and report, but write no output\n"
    "\n"
    "Warnings (all on by default): joined-words, dropped-text, keyword-case,\n"
    "global-variable, command-call, empty; with --literal also keyword-prefix,\n"
    "engine-rejects, carriage-return, inline-sqf-joined.\n"
    "\n"
    "Exit status: 0 when every input translated, 1 when an input failed to translate, 2 for\n"
    "a usage error, an input that cannot be read or an output that cannot be written.\n"
    "\n"
    "Examples:\n"
    "  orvc scripts/init.orv -o build/init.sqf\n"
    "  orvc --indent scripts -o build/scripts\n";

std::optional<unsigned> parseJobs(std::string_view text) {
  unsigned jobs = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (error != std::errc() || end != text.data() + text.size() || jobs == 0) return std::nullopt;
  return jobs;
}

}  // namespace

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine commandLine;
  Options& options = commandLine.options;
  bool optionsEnded = false;
  auto setInput = [&](std::string_view input) {
    if (options.input) {
      throw UsageError{"more than one input (" + inQuotes(*options.input) + " and " +
                       inQuotes(input) + ")"};
    }
    options.input = std::string(input);
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      setInput(arg);
      continue;
    }
    // An option that takes a value: "-o PATH" or "-oPATH".
    auto value = [&](std::string_view name) -> std::string_view {
      if (arg.size() > name.size()) return arg.substr(name.size());
      if (i + 1 >= argc) throw UsageError{"option '" + std::string(name) + "' needs a value"};
      return argv[++i];
    };
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help") {
      commandLine.help = true;
    } else if (arg == "--version") {
      commandLine.version = true;
    } else if (arg == "--literal") {
      options.translation.mode = SqfMode::Literal;
    } else if (arg == "--indent") {
      options.indent = true;
    } else if (arg == "--listings") {
      options.listings = true;
    } else if (arg == "--check") {
      options.check = true;
    } else if (takeWarningOption(arg, options.warnings)) {
      // a warning option
    } else if (arg.starts_with("-o")) {
      std::string_view path = value("-o");
      if (options.output) throw UsageError{"option '-o' given twice"};
      if (path.empty()) throw UsageError{"option '-o' needs a path"};
      options.output = std::string(path);
    } else if (arg.starts_with("-j")) {
      std::string_view count = value("-j");
      std::optional<unsigned> jobs = parseJobs(count);
      if (!jobs)
        throw UsageError{"option '-j' needs a whole number from 1, not " + inQuotes(count)};
      options.jobs = *jobs;
    } else {
      throw UsageError{"unknown option " + inQuotes(arg)};
    }
  }
  if (!commandLine.help && !commandLine.version && !options.input) {
    if (::isatty(0)) throw UsageError{"no input file"};
    options.input.emplace(1, '-');
  }
  return commandLine;
}

std::string_view usage() {
  return kUsage;
}

}  // namespace orv::orvc
