#include "orv/sqfDraft.h"

#include <algorithm>
#include <cstring>

namespace orv {

namespace {

constexpr std::string_view kScopeName = "scopeName \"orv_return\";\n";
constexpr std::string_view kWrapOpen = "call {\nscopeName \"orv_return\";\n";
constexpr std::string_view kWrapClose = "};\n";
constexpr std::string_view kCallOpen = "[";
constexpr std::string_view kCallTail = "] call ";

// One piece of text that goes in at `at`, in the order they go in.
struct Event {
  enum class Kind : uint8_t { Scope, WrapOpen, WrapClose, Side, Name, CallOpen, CallTail };
  size_t at;
  Kind kind;
  uint32_t nameAt = 0;
  uint32_t nameSize = 0;
};

// The events of one part: its insertions and its settled calls, in place order. At one place the
// insertions come first (statement-level text), then the calls in the order of their "(": an outer
// call's "[" before an inner name.
std::vector<Event> eventsOf(const DraftNotes& notes, std::string_view names,
                            const FunctionNames& defined, const RunFunctions* run) {
  std::vector<Event> calls;
  calls.reserve(notes.calls.size() + notes.calls.size() / 2);
  // The tails of the calls whose ")" is still ahead, innermost last: calls nest as their brackets.
  std::vector<const PendingCall*> open;
  auto tailsUpTo = [&](size_t at) {
    while (!open.empty() && open.back()->close <= at) {
      const PendingCall& call = *open.back();
      calls.push_back({call.close, Event::Kind::CallTail, call.nameAt, call.nameSize});
      open.pop_back();
    }
  };
  for (const PendingCall& call : notes.calls) {
    tailsUpTo(call.open);
    std::string_view name = names.substr(call.nameAt, call.nameSize);
    bool isCall =
        call.close != kOpenCall && (defined.contains(name) || (run && run->defines(name)));
    if (isCall) {
      calls.push_back({call.open + 1, Event::Kind::CallOpen});
      open.push_back(&call);
    } else {
      calls.push_back({call.open, Event::Kind::Name, call.nameAt, call.nameSize});
    }
  }
  tailsUpTo(kOpenCall);
  std::vector<Event> events;
  events.reserve(notes.insertions.size() + calls.size());
  size_t next = 0;
  for (const Insertion& insertion : notes.insertions) {
    if (insertion.kind == Insertion::Kind::None) continue;
    while (next < calls.size() && calls[next].at < insertion.at) events.push_back(calls[next++]);
    Event::Kind kind = Event::Kind::Scope;
    if (insertion.kind == Insertion::Kind::WrapOpen) kind = Event::Kind::WrapOpen;
    if (insertion.kind == Insertion::Kind::WrapClose) kind = Event::Kind::WrapClose;
    if (insertion.kind == Insertion::Kind::Side) kind = Event::Kind::Side;
    events.push_back({insertion.at, kind});
  }
  events.insert(events.end(), calls.begin() + static_cast<std::ptrdiff_t>(next), calls.end());
  return events;
}

size_t lengthOf(const Event& event, size_t sideLength) {
  switch (event.kind) {
    case Event::Kind::Scope:
      return kScopeName.size();
    case Event::Kind::WrapOpen:
      return kWrapOpen.size();
    case Event::Kind::WrapClose:
      return kWrapClose.size();
    case Event::Kind::Side:
      return sideLength;
    case Event::Kind::Name:
      return event.nameSize;
    case Event::Kind::CallOpen:
      return kCallOpen.size();
    case Event::Kind::CallTail:
      return kCallTail.size() + event.nameSize;
  }
  return 0;
}

size_t addedBy(const std::vector<Event>& events, size_t sideLength) {
  size_t added = 0;
  for (const Event& event : events) added += lengthOf(event, sideLength);
  return added;
}

// Writes an event's text at `to`; the side part is written by the caller.
void writeEvent(const Event& event, std::string_view names, char* to) {
  auto put = [&to](std::string_view text) {
    std::memcpy(to, text.data(), text.size());
    to += text.size();
  };
  std::string_view name = names.substr(event.nameAt, event.nameSize);
  switch (event.kind) {
    case Event::Kind::Scope:
      put(kScopeName);
      break;
    case Event::Kind::WrapOpen:
      put(kWrapOpen);
      break;
    case Event::Kind::WrapClose:
      put(kWrapClose);
      break;
    case Event::Kind::Side:
      break;
    case Event::Kind::Name:
      put(name);
      break;
    case Event::Kind::CallOpen:
      put(kCallOpen);
      break;
    case Event::Kind::CallTail:
      put(kCallTail);
      put(name);
      break;
  }
}

// `text` with its events, written forward at `to`.
void copyWithEvents(std::string_view text, const std::vector<Event>& events, std::string_view names,
                    char* to) {
  size_t from = 0;
  for (const Event& event : events) {
    std::memcpy(to, text.data() + from, event.at - from);
    to += event.at - from;
    from = event.at;
    writeEvent(event, names, to);
    to += lengthOf(event, 0);
  }
  std::memcpy(to, text.data() + from, text.size() - from);
}

// Each position moved past the events at or before it (a text put in at a position goes before
// what stood there), plus `base`.
template <typename Position>
void moveAll(std::vector<Position>& positions, const std::vector<Event>& events, size_t sideLength,
             size_t base) {
  size_t next = 0;
  size_t added = 0;
  for (Position& position : positions) {
    size_t at;
    if constexpr (std::is_same_v<Position, ShapeEdits::Range>) {
      at = position.begin;
    } else {
      at = position;
    }
    while (next < events.size() && events[next].at <= at)
      added += lengthOf(events[next++], sideLength);
    if constexpr (std::is_same_v<Position, ShapeEdits::Range>) {
      position = {at + added + base, position.end + added + base};
    } else {
      position = at + added + base;
    }
  }
}

// `main`'s positions before the side part, then `side`'s, then the rest of `main`'s.
template <typename Position>
std::vector<Position> spliced(std::vector<Position> main, const std::vector<Position>& side,
                              size_t sideAt, const std::vector<Event>& mainEvents,
                              size_t sideLength) {
  auto before = [](const Position& position) {
    if constexpr (std::is_same_v<Position, ShapeEdits::Range>) {
      return position.begin;
    } else {
      return position;
    }
  };
  auto split = std::find_if(main.begin(), main.end(),
                            [&](const Position& position) { return before(position) >= sideAt; });
  size_t first = static_cast<size_t>(split - main.begin());
  moveAll(main, mainEvents, sideLength, 0);
  main.insert(main.begin() + static_cast<std::ptrdiff_t>(first), side.begin(), side.end());
  return main;
}

}  // namespace

ShapeEdits finishSqf(std::string& text, std::string_view side, const DraftNotes& mainNotes,
                     const DraftNotes& sideNotes, std::string_view names,
                     const FunctionNames& defined, const RunFunctions* run) {
  std::vector<Event> sideEvents = eventsOf(sideNotes, names, defined, run);
  const size_t sideLength = side.size() + addedBy(sideEvents, 0);
  std::vector<Event> mainEvents = eventsOf(mainNotes, names, defined, run);
  ShapeEdits shape;
  if (mainEvents.empty()) {
    shape = mainNotes.shape;
    return shape;
  }
  // Where the side part starts in the final text, and the shape edits there.
  size_t sideAt = text.size();
  size_t sideStart = 0;
  {
    size_t added = 0;
    for (const Event& event : mainEvents) {
      if (event.kind == Event::Kind::Side) {
        sideAt = event.at;
        sideStart = event.at + added;
        break;
      }
      added += lengthOf(event, sideLength);
    }
  }
  ShapeEdits sideShape = sideNotes.shape;
  moveAll(sideShape.blocks, sideEvents, 0, sideStart);
  moveAll(sideShape.namingBraces, sideEvents, 0, sideStart);
  shape.blocks = spliced(mainNotes.shape.blocks, sideShape.blocks, sideAt, mainEvents, sideLength);
  shape.namingBraces =
      spliced(mainNotes.shape.namingBraces, sideShape.namingBraces, sideAt, mainEvents, sideLength);

  // From the end: each stretch of the main part moves right past the text put in before it, once.
  const size_t oldSize = text.size();
  const size_t finalSize = oldSize + addedBy(mainEvents, sideLength);
  text.resize(finalSize);
  char* const data = text.data();
  size_t to = finalSize;
  size_t from = oldSize;
  for (size_t k = mainEvents.size(); k-- > 0;) {
    const Event& event = mainEvents[k];
    size_t stretch = from - event.at;
    to -= stretch;
    std::memmove(data + to, data + event.at, stretch);
    from = event.at;
    to -= lengthOf(event, sideLength);
    if (event.kind == Event::Kind::Side) {
      copyWithEvents(side, sideEvents, names, data + to);
    } else {
      writeEvent(event, names, data + to);
    }
  }
  return shape;
}

}  // namespace orv
