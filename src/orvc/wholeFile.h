// Writing an output file whole, so no reader and no failed run ever sees part of one.
#pragma once

#include <string>
#include <string_view>

namespace orv::orvc {

struct WriteOutcome {
  int error = 0;           // 0, or the errno of what failed
  bool unchanged = false;  // the file already held the text; not touched
};

// Writes `text` to `path` atomically: a reader sees the old file or the new one, and a failure
// leaves the old one. The text goes to a temporary file in the same folder (created with its
// parents if missing), renamed over `path`; a new file is written unnamed and linked in, where the
// system allows. A file already holding exactly `text` is not touched. Devices and pipes are
// written directly; a symlink is followed to its target. Stale temporary files of killed runs in
// the folder are removed on the way. `missing`: nothing was at `path` a moment ago, so skip the
// stat.
WriteOutcome writeWhole(const std::string& path, std::string_view text, bool missing = false);

}  // namespace orv::orvc
