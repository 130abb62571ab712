// Whether an output file already holds the text it is to be given, so that it can be left alone:
// its modification time then stays, and build tools that go by it redo no work.
#pragma once

#include <string>
#include <string_view>

namespace orv::orvc {

// True when the file `path` holds exactly the bytes of `text`; false when it differs or cannot be
// read.
bool holdsExactly(const std::string& path, std::string_view text);

}  // namespace orv::orvc
