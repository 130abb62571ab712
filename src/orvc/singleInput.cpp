#include "orvc/singleInput.h"

#include <cstring>
#include <string>
#include <string_view>

#include "orv/failure.h"
#include "orv/output.h"
#include "orv/sourceFile.h"
#include "orvc/report.h"
#include "orvc/translation.h"
#include "orvc/wholeFile.h"

namespace orv::orvc {

namespace {
constexpr std::string_view kStdinName = "<stdin>";
}  // namespace

int compileSingleInput(const Options& options) {
  bool fromStdin = *options.input == "-";
  std::string_view name = fromStdin ? kStdinName : std::string_view(*options.input);
  SourceFile source = fromStdin ? readSourceFd(0) : readSourceFile(options.input->c_str());
  if (source.error != 0) {
    say(fromStdin
            ? "orvc: cannot read standard input: " + std::string(std::strerror(source.error)) + "\n"
            : cannot("read", name, source.error));
    return kTrouble;
  }
  NullOutput noListings;
  FdOutput standardError(2, "standard error");
  Output& listings = options.listings ? static_cast<Output&>(standardError) : noListings;
  Translation translation;
  try {
    translation = translate(name, source, options, listings);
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
  if (!options.output) {
    if (int error = writeAll(1, {translation.text})) {
      say("orvc: cannot write standard output: " + std::string(std::strerror(error)) + "\n");
      return kTrouble;
    }
    return kAllTranslated;
  }
  if (int error = writeWhole(*options.output, translation.text)) {
    say(cannot("write", *options.output, error));
    return kTrouble;
  }
  return kAllTranslated;
}

}  // namespace orv::orvc
