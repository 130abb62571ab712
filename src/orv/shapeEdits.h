// What sets a translation's lines apart from the lines that indenting it goes by: the text of its
// `sqf:` blocks, which may look like any line, and each "}" that names a variable. The translator
// notes where they are in its SQF text as it writes them, so that indenting needs no second
// translation to tell them apart.
#pragma once

#include <cstddef>
#include <vector>

namespace orv {

struct ShapeEdits {
  struct Range {
    size_t begin;
    size_t end;
  };
  std::vector<Range> blocks;         // the text of each non-empty `sqf:` block, in text order
  std::vector<size_t> namingBraces;  // each "}" that names a variable, in text order

  void clear() {
    blocks.clear();
    namingBraces.clear();
  }
};

}  // namespace orv
