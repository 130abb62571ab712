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
// folder (made, with the folders above it, when missing), which is then renamed over `path`. A
// file that already holds exactly `text` is not touched at all. A path that names a device or a
// pipe is written directly, and a symbolic link is followed to the file it names. Stale temporary
// files of killed runs in the folder are removed on the way.
WriteOutcome writeWhole(const std::string& path, std::string_view text);

}  // namespace orv::orvc
