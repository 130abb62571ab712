#include "orv/runFunctions.h"

#include <algorithm>
#include <cstring>

#include "orv/lexicalRules.h"

namespace orv {

namespace {

constexpr bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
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

}  // namespace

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
}

}  // namespace orv
