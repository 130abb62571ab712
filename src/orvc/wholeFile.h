// Writing an output file whole, so that no reader and no failed run ever sees a part of one.
#pragma once

#include <string>
#include <string_view>

namespace orv::orvc {

struct WriteOutcome {
  int error = 0;           // 0, or the errno of what failed
  bool unchanged = false;  // the file already held the text and was left alone
};

// Writes `text` to `path` whole: a reader sees the previous file or the new one, never a part of
// one, and a failure leaves the previous file alone. The text goes to a temporary file in the same
// folder (made, with the folders above it, when missing), which is then renamed over `path`; a new
// file is written without a name and then given its name, where the system allows that. A
// file that already holds exactly `text` is not touched at all. A path that names a device or a
// pipe is written directly, and a symbolic link is followed to the file it names. Stale temporary
// files of killed runs in the folder are removed on the way.
// `missing` says that no file was at `path` a moment ago, so that there is no need to look.
WriteOutcome writeWhole(const std::string& path, std::string_view text, bool missing = false);

}  // namespace orv::orvc
