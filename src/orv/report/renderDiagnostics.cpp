#include "orv/report/renderDiagnostics.h"

#include <algorithm>
#include <vector>

#include <array>
#include <string>

#include "orv/report/sourcePlaces.h"

namespace orv {

namespace {

// A shown line longer than this many characters is clipped around the caret.
constexpr size_t kLongLine = 300;
// Characters shown before the caret on a clipped line, and the width of the clipped window.
constexpr size_t kClipBefore = 80;
constexpr size_t kClipWidth = 160;
constexpr std::string_view kEllipsis = "...";

// Appends a character to the excerpt: control characters and invalid UTF-8 become '?' (tabs are
// kept), so that every character is one column wide.
void appendShown(std::string& out, std::string_view character) {
  auto lead = static_cast<unsigned char>(character[0]);
  bool control =
      lead < 0x20 || lead == 0x7F ||
      (lead == 0xC2 && character.size() > 1 && static_cast<unsigned char>(character[1]) < 0xA0);
  if (character == "\t") {
    out.push_back('\t');
  } else if (control || (character.size() == 1 && lead >= 0x80)) {
    out.push_back('?');
  } else {
    out.append(character);
  }
}

// The excerpts of one report. A report shows many places on few lines, mostly in order, so the
// last two lines shown are cached with their character count and the column reached: many places
// on one long line cost the window around each, not a walk of the whole line each time.
class Excerpts {
 public:
  // Appends the source line and the caret line under it. Tabs before the caret are copied, so the
  // caret stays under its character whatever the tab width.
  void append(std::string& out, const LinePlace& place) {
    Line& line = lineOf(place.text);
    size_t characters = line.characters;
    size_t first = 1;  // the first and the last column shown
    size_t last = characters;
    if (characters > kLongLine) {
      first = place.column > kClipBefore ? place.column - kClipBefore : 1;
      last = first + kClipWidth - 1;
      if (last < place.column) last = place.column;
      if (last > characters) last = characters;
    }
    std::string shown;
    std::string caret;
    if (first > 1) {
      shown.append(kEllipsis);
      caret.append(kEllipsis.size(), ' ');
    }
    if (line.column > first) {
      line.column = 1;
      line.at = 0;
    }
    std::string_view text = place.text;
    for (; line.column < first; ++line.column) line.at += characterLength(text, line.at);
    size_t column = line.column;
    for (size_t i = line.at; i < text.size() && column <= last; ++column) {
      size_t length = characterLength(text, i);
      std::string_view character = text.substr(i, length);
      appendShown(shown, character);
      if (column < place.column) caret.push_back(character == "\t" ? '\t' : ' ');
      i += length;
    }
    if (last < characters) shown.append(kEllipsis);
    // A caret past the shown text (at the line's end) stands after it.
    for (; column < place.column; ++column) caret.push_back(' ');
    out.append(shown).append("\n").append(caret).append("^\n");
  }

 private:
  struct Line {
    const char* text = nullptr;
    size_t size = 0;
    size_t characters = 0;
    size_t column = 1;  // the column reached; its character begins `at` bytes into the line
    size_t at = 0;
  };

  Line& lineOf(std::string_view text) {
    for (size_t k = 0; k < lines_.size(); ++k) {
      if (lines_[k].text == text.data() && lines_[k].size == text.size()) {
        older_ = 1 - k;
        return lines_[k];
      }
    }
    Line& line = lines_[older_];
    older_ = 1 - older_;
    line = {text.data(), text.size(), 0, 1, 0};
    for (size_t i = 0; i < text.size(); i += characterLength(text, i)) ++line.characters;
    return line;
  }

  std::array<Line, 2> lines_;
  size_t older_ = 0;  // the cache slot to evict next
};

bool isControl(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

}  // namespace

void appendEscaped(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  size_t plain = 0;  // start of the text not yet appended
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
              static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (!isControl(c) && !c1) continue;
    out.append(text, plain, i - plain);
    if (c1) {
      auto code = static_cast<unsigned char>(text[++i]);
      out.append("\\u00").push_back(kHex[code >> 4]);
      out.push_back(kHex[code & 0xF]);
    } else if (c == 0) {
      out.append("\\0");
    } else if (c == '\t') {
      out.append("\\t");
    } else if (c == '\n') {
      out.append("\\n");
    } else if (c == '\r') {
      out.append("\\r");
    } else {
      out.append("\\x").push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
    plain = i + 1;
  }
  out.append(text, plain, text.size() - plain);
}

std::string escapeControls(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  appendEscaped(escaped, text);
  return escaped;
}

std::string renderDiagnostics(std::span<const Diagnostic> diagnostics, std::string_view source,
                              QuotedText quoted) {
  std::string text;
  // About one warning with its excerpt and a note, so that the buffer seldom reallocates.
  text.reserve(diagnostics.size() * 256);
  PlaceFinder places(source);
  // The notes' excerpts, found in the order of their places: a note may point far back (where a
  // function is defined), and following each from the diagnostic before it would read the source
  // again and again.
  std::vector<size_t> noteOffsets;
  for (const Diagnostic& diagnostic : diagnostics) {
    for (const DiagnosticNote& note : diagnostic.notes) {
      if (note.excerpt && note.place.offset != kNoOffset) noteOffsets.push_back(note.place.offset);
    }
  }
  std::sort(noteOffsets.begin(), noteOffsets.end());
  noteOffsets.erase(std::unique(noteOffsets.begin(), noteOffsets.end()), noteOffsets.end());
  std::vector<LinePlace> notePlaces;
  notePlaces.reserve(noteOffsets.size());
  PlaceFinder noteFinder(source);
  for (size_t offset : noteOffsets) notePlaces.push_back(noteFinder.at(offset));
  auto notePlace = [&](size_t offset) {
    auto at = std::lower_bound(noteOffsets.begin(), noteOffsets.end(), offset);
    return notePlaces[static_cast<size_t>(at - noteOffsets.begin())];
  };
  Excerpts excerpts;
  auto quote = [&](std::string_view quotedText) {
    if (quoted == QuotedText::Escaped) {
      appendEscaped(text, quotedText);
    } else {
      text.append(quotedText);
    }
  };
  auto line = [&](std::string_view file, const SourcePlace& place, std::string_view kind,
                  std::string_view message, std::string_view name, bool excerpt, bool note) {
    quote(file);
    if (place.offset != kNoOffset) {
      text.append(":")
          .append(std::to_string(place.line))
          .append(":")
          .append(std::to_string(place.column));
    }
    text.append(": ").append(kind).append(": ");
    quote(message);
    if (!name.empty()) text.append(name);
    text.append("\n");
    if (excerpt && place.offset != kNoOffset) {
      excerpts.append(text, note ? notePlace(place.offset) : places.at(place.offset));
    }
  };
  for (const Diagnostic& diagnostic : diagnostics) {
    bool warning = diagnostic.severity == Severity::Warning;
    std::string name;
    if (!diagnostic.name.empty()) {
      name.append(warning ? " [-W" : " [-Werror=").append(diagnostic.name).append("]");
    }
    line(diagnostic.file, diagnostic.place, warning ? "warning" : "error", diagnostic.message, name,
         true, false);
    for (const DiagnosticNote& note : diagnostic.notes) {
      line(diagnostic.file, note.place, "note", note.message, {}, note.excerpt, true);
    }
  }
  return text;
}

}  // namespace orv
