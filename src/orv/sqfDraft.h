// Engine SQF as the translator writes it, before the edits that wait for the end of the source:
// a scope name for a function that a `return` leaves by breakOut, which only a later `return`
// shows; the top-level functions that follow other statements, which go first; and each `name(…)`
// inside an expression whose name was no known function when it was read, which may be defined
// further on. The translator notes where each goes as it writes; finishing the draft moves each
// stretch of the text once.
//
// A call not yet settled is written without its name, `(args)`: the name goes back in front of the
// "(" if it is no function, or the call becomes `([args] call name)`. Either way the text only
// grows, so the draft is finished in place, from its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orv/runFunctions.h"
#include "orv/shapeEdits.h"

namespace orv {

// Text put in at the end, at `at` in its part.
struct Insertion {
  enum class Kind : uint8_t {
    None,       // a function body that needs no scope name after all
    ScopeName,  // the scope a file-level `return` leaves
    WrapOpen,   // a function body's `call {` and scope name
    WrapClose,  // the end of that `call {`
    Side,       // the side part (below)
  };
  size_t at;
  Kind kind;
};

// A `name(` inside an expression, not yet settled: `open` is where its "(" stands, `close` where
// its ")" does (kOpenCall if the expression ended first: then it is no call).
inline constexpr size_t kOpenCall = static_cast<size_t>(-1);
struct PendingCall {
  size_t open;
  size_t close;
  uint32_t nameAt;  // its name, in the draft's `names`
  uint32_t nameSize;
};

// A `name(…)` inside an expression, as the translator read it: the token that ends with the name,
// and how many arguments its parentheses hold (0 for none, else one more than the commas of their
// own). Whether the name is a function of the run, the run's table tells.
struct CallSite {
  int64_t nameToken;
  uint32_t arguments;
};

// What one part of the text holds besides the text.
struct DraftNotes {
  std::vector<Insertion> insertions;  // in the order of their places
  std::vector<PendingCall> calls;     // in the order of their "("
  ShapeEdits shape;
  void clear() {
    insertions.clear();
    calls.clear();
    shape.clear();
  }
};

// Settles each pending call (a call when `defined` or `run` holds its name) and puts the parts
// together in `text`, which grows in place. Returns where the final text holds the shape edits.
ShapeEdits finishSqf(std::string& text, std::string_view side, const DraftNotes& mainNotes,
                     const DraftNotes& sideNotes, std::string_view names,
                     const FunctionNames& defined, const RunFunctions* run);

}  // namespace orv
