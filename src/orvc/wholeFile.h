// Writing an output file whole, so no reader and no failed run ever sees part of one.
#pragma once

#include <string>
#include <string_view>

namespace orv::orvc {

struct WriteOutcome {
  int error = 0;           // 0, or the errno of what failed
  bool unchanged = false;  // the file already held the text; not touched
  // What stands at the path when it is no regular file and was left alone ("a FIFO", …); null
  // otherwise.
  const char* notRegular = nullptr;
};

// What to do with an output that exists and is no regular file (a FIFO, a device, a socket).
enum class OtherFiles {
  kRefuse,         // leave it alone, unopened: an output orvc chose, in a folder run
  kWriteDirectly,  // write into it: the one output the user named (-o /dev/null, a pipe)
};

// Writes `text` to `path` atomically: a reader sees the old file or the new one, and a failure
// leaves the old one. The text goes to a temporary file in the same folder (created with its
// parents if missing), renamed over `path`; a new file is written unnamed and linked in, where the
// system allows. A file already holding exactly `text` is not touched; a replaced file keeps its
// permission bits. Devices, pipes and sockets are refused or written directly as `others` says; a
// symlink is followed to its target. Stale temporary files of killed runs in the folder are
// removed on the way. `missing`: nothing was at `path` a moment ago, so skip the stat.
WriteOutcome writeWhole(const std::string& path, std::string_view text, OtherFiles others,
                        bool missing = false);

}  // namespace orv::orvc
