#include "orv/runFunctions.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "orv/lexicalRules.h"

namespace orv {

namespace {

constexpr bool isNameCharacter(char c) {
  return isIdentifierCharacter(static_cast<unsigned char>(c));
}

constexpr bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Most calls spell a name as its definition does: the bytes compared eight at a time, and only
// when they differ, folded.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  size_t at = 0;
  for (; at + 8 <= a.size(); at += 8) {
    uint64_t left, right;
    std::memcpy(&left, a.data() + at, 8);
    std::memcpy(&right, b.data() + at, 8);
    if (left != right) break;
  }
  if (at < a.size() && at + 8 > a.size()) {
    uint64_t left = 0, right = 0;
    std::memcpy(&left, a.data() + at, a.size() - at);
    std::memcpy(&right, b.data() + at, a.size() - at);
    if (left == right) return true;
  }
  for (; at < a.size(); ++at) {
    if (a[at] != b[at] && foldKeywordCase(a[at]) != foldKeywordCase(b[at])) return false;
  }
  return true;
}

// Whether a `func` at `at` starts a definition, and its name: `func` whole (after whitespace, a
// delimiter, the end of a string or of a comment, and not followed by what continues a name), then
// the name, then "(", with whitespace between, and no `//` before it on its line.
void glanceAt(std::string_view text, size_t at, std::string& names, std::vector<size_t>* opens) {
  auto folded = [&](size_t i) { return static_cast<char>(text[i] | 0x20); };
  if (at + 4 >= text.size() || folded(at + 2) != 'n' || folded(at + 3) != 'c') return;
  if (at > 0) {
    unsigned char before = static_cast<unsigned char>(text[at - 1]);
    if (!isWhitespace(before, SqfMode::Engine) && !isDelimiter(before) && before != kQuote &&
        before != '/')
      return;
  }
  size_t end = at + 4;
  if (continuesName(static_cast<unsigned char>(text[end]))) return;
  auto isBlank = [&](size_t i) {
    return isWhitespace(static_cast<unsigned char>(text[i]), SqfMode::Engine);
  };
  while (end < text.size() && isBlank(end)) ++end;
  size_t name = end;
  while (end < text.size() && !isBlank(end) &&
         !isDelimiter(static_cast<unsigned char>(text[end])) && text[end] != kQuote)
    ++end;
  if (end == name) return;
  size_t open = end;
  while (open < text.size() && isBlank(open)) ++open;
  if (open == text.size() || text[open] != '(') return;
  size_t line = text.rfind('\n', at);
  line = line == std::string_view::npos ? 0 : line + 1;
  if (text.substr(line, at - line).find("//") != std::string_view::npos) return;
  names.append(text.substr(name, end - name));
  names.push_back('\n');
  if (opens) opens->push_back(open);
}

// The parameters between the "(" at `open` and its ")", when nothing but names, commas and
// whitespace stands between them (whitespace inside a name joins it, as the lexer reads it).
std::optional<std::vector<std::string>> parametersAt(std::string_view text, size_t open) {
  std::vector<std::string> parameters;
  std::string current;
  for (size_t at = open + 1; at < text.size(); ++at) {
    char c = text[at];
    if (isNameCharacter(c)) {
      current.push_back(c);
    } else if (isWhitespace(static_cast<unsigned char>(c), SqfMode::Engine)) {
      continue;
    } else if (c == ',') {
      if (current.empty()) return std::nullopt;
      parameters.push_back(std::move(current));
      current.clear();
    } else if (c == ')') {
      if (current.empty() && !parameters.empty()) return std::nullopt;
      if (!current.empty()) parameters.push_back(std::move(current));
      return parameters;
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string glanceAtFunctions(std::string_view text, std::vector<size_t>* opens) {
  // Where an "f" (either case) stands before a "u": sixteen bytes at a time where the CPU compares
  // that many at once, the next byte of each loaded beside it; then byte by byte.
  std::string names;
  size_t at = 0;
#if defined(__SSE2__)
  const __m128i caseBit = _mm_set1_epi8(0x20);
  const __m128i f = _mm_set1_epi8('f');
  const __m128i u = _mm_set1_epi8('u');
  for (; at + 17 <= text.size(); at += 16) {
    const char* window = text.data() + at;
    __m128i here = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window)), caseBit);
    __m128i next =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 1)), caseBit);
    auto pairs = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, f), _mm_cmpeq_epi8(next, u))));
    for (; pairs != 0; pairs &= pairs - 1)
      glanceAt(text, at + static_cast<size_t>(std::countr_zero(pairs)), names, opens);
  }
#endif
  for (; at + 1 < text.size(); ++at) {
    if ((text[at] | 0x20) == 'f' && (text[at + 1] | 0x20) == 'u') glanceAt(text, at, names, opens);
  }
  return names;
}

std::vector<FunctionDefinition> glanceAtDefinitions(std::string_view text, std::string_view names,
                                                    const std::vector<size_t>& opens) {
  std::vector<FunctionDefinition> definitions;
  size_t at = 0;
  for (size_t open : opens) {
    size_t end = names.find('\n', at);
    std::string_view name = names.substr(at, end - at);
    at = end + 1;
    std::optional<std::vector<std::string>> parameters = parametersAt(text, open);
    if (parameters) definitions.push_back({std::string(name), std::move(*parameters), -1});
  }
  return definitions;
}

size_t endingName(std::string_view text) {
  size_t start = text.size();
  while (start > 0 && isNameCharacter(text[start - 1])) --start;
  while (start < text.size() && isDigit(text[start])) ++start;
  return text.size() - start;
}

uint64_t FunctionNames::hashOf(std::string_view name) {
  // The first and the last eight bytes (fewer for a short name), each with its 0x20 bit set so that
  // names that differ only in the case of A-Z hash alike, and the length: a few operations, and
  // names that share them anyway are told apart by the compare.
  uint64_t head = 0;
  uint64_t tail = 0;
  size_t n = std::min<size_t>(name.size(), 8);
  std::memcpy(&head, name.data(), n);
  std::memcpy(&tail, name.data() + name.size() - n, n);
  uint64_t hash = ((head | 0x2020202020202020ULL) * 0x9E3779B97F4A7C15ULL) ^
                  ((tail | 0x2020202020202020ULL) * 0xBF58476D1CE4E5B9ULL) ^ name.size();
  hash ^= hash >> 31;
  return hash | 1;  // never 0
}

void FunctionNames::clear() {
  text_.clear();
  // A small table keeps its slots for the next source's names; a large one gives them back.
  if (slots_.size() <= 4096) {
    std::fill(slots_.begin(), slots_.end(), Slot{});
  } else {
    slots_.clear();
  }
  count_ = 0;
}

void FunctionNames::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.size == 0) continue;
    size_t at = slot.hash & mask;
    while (slots_[at].size != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

void FunctionNames::add(std::string_view name) {
  if (name.empty()) return;
  if ((count_ + 1) * 2 > slots_.size()) grow();
  uint64_t hash = hashOf(name);
  size_t mask = slots_.size() - 1;
  size_t at = hash & mask;
  for (; slots_[at].size != 0; at = (at + 1) & mask) {
    if (slots_[at].hash == hash && sameName(nameAt(slots_[at]), name)) return;
  }
  slots_[at] = Slot{hash, static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(name.size())};
  text_.append(name);
  ++count_;
}

bool FunctionNames::contains(std::string_view name) const {
  if (count_ == 0 || name.empty()) return false;
  uint64_t hash = hashOf(name);
  size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask; slots_[at].size != 0; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.hash == hash && sameName(nameAt(slot), name)) return true;
  }
  return false;
}

void RunFunctions::addFile(std::string path, std::vector<FunctionDefinition> functions) {
  addNames(functions);
  keepFile(std::move(path), std::move(functions));
}

void RunFunctions::addNames(const std::vector<FunctionDefinition>& functions) {
  for (const FunctionDefinition& function : functions) names_.add(function.name);
}

void RunFunctions::keepFile(std::string path, std::vector<FunctionDefinition> functions) {
  files_.push_back({std::move(path), std::move(functions)});
  size_t file = files_.size() - 1;
  const std::vector<FunctionDefinition>& kept = files_.back().functions;
  for (size_t index = 0; index < kept.size(); ++index) {
    auto [entry, added] = byName_.try_emplace(kept[index].name, Entry{file, index, true});
    if (added) continue;
    const FunctionDefinition& first = files_[entry->second.file].functions[entry->second.index];
    if (first.parameters.size() != kept[index].parameters.size()) entry->second.alike = false;
  }
}

RunFunctions::Found RunFunctions::definitionOf(std::string_view name) const {
  auto found = byName_.find(name);
  if (found == byName_.end()) return {};
  const Entry& entry = found->second;
  return {&files_[entry.file].functions[entry.index], files_[entry.file].path, entry.alike};
}

size_t RunFunctions::Folded::operator()(std::string_view name) const {
  uint64_t hash = 1469598103934665603ULL;
  for (char c : name)
    hash = (hash ^ static_cast<unsigned char>(foldKeywordCase(c))) * 1099511628211ULL;
  return static_cast<size_t>(hash);
}

bool RunFunctions::Folded::operator()(std::string_view a, std::string_view b) const {
  return sameName(a, b);
}

}  // namespace orv
