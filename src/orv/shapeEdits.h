// What indenting must not take for the translation's own lines: the text of `sqf:` blocks, which
// may look like any line, and each "}" that names a variable. The translator records their offsets
// in the SQF as it writes them, so that indenting needs no second translation to find them.
#pragma once

#include <cstddef>
#include <vector>

namespace orv {

struct ShapeEdits {
  struct Range {
    size_t begin;
    size_t end;
  };
  std::vector<Range> blocks;         // each non-empty `sqf:` block's text, in order
  std::vector<size_t> namingBraces;  // each "}" that names a variable, in order

  void clear() {
    blocks.clear();
    namingBraces.clear();
  }
};

}  // namespace orv
