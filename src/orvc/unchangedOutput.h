// Whether an output already holds its new text, so it can be left alone: its mtime then stays, and
// build tools that go by mtime redo no work.
#pragma once

#include <string>
#include <string_view>

namespace orv::orvc {

// True if the file `path` holds exactly the bytes of `text`; false if it differs or cannot be read.
bool holdsExactly(const std::string& path, std::string_view text);

}  // namespace orv::orvc
