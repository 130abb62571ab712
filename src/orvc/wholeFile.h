// Writing an output file whole, so that no reader and no failed run ever sees a part of one.
#pragma once

#include <string>
#include <string_view>

namespace orv::orvc {

// Writes `text` to `path` whole: a reader sees the previous file or the new one, never a part of
// one, and a failure leaves the previous file alone. The text goes to a temporary file in the same
// folder, which is then renamed over `path`. A path that names a device or a pipe is written
// directly, and a symbolic link is followed to the file it names. Returns 0 or an errno.
int writeWhole(const std::string& path, std::string_view text);

}  // namespace orv::orvc
