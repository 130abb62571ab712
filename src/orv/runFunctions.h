// The functions of a run: every `func` that its inputs define. In engine SQF, `name(…)` inside an
// expression is a call of one of them when `name` matches, without regard to the case of A-Z (as
// SQF compares names); the translator learns a source's own functions as it reads them, and a
// front end that compiles several sources gives it the others' through this table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orv {

// A function that a source defines with `func`, as the source writes it.
struct FunctionDefinition {
  std::string name;
  std::vector<std::string> parameters;
  int64_t token = -1;  // the index of its name in the source's token list
};

// The name that `text`, the token before a "(", ends with: its last run of letters, digits and
// "_" less any leading digits, so that `_n*fact` ends with `fact` and `1hint` with `hint`. Its
// length, or 0 when there is none.
size_t endingName(std::string_view text);

// The names that `func NAME (` defines in engine-mode `source`, found at a glance, without the
// tokenizer: comments and strings are not told apart (but for a `//` earlier on the line), and a
// definition written unusually (a comment between its words) is missed. A run translates every
// input with the names its inputs define at a glance, then checks them against what the
// translations found. The names in the order found, each ended by a line feed (which no name
// holds).
// With `opens`, also where each name's "(" stands, in the same order.
std::string glanceAtFunctions(std::string_view source, std::vector<size_t>* opens = nullptr);

// The definitions that a glance found (its names and their "(" places), each with the parameters
// written between its parentheses; one whose list holds anything but names, commas and whitespace
// (a comment, say) is left out, so that a count of parameters is never guessed. For the warnings
// about calls of another input's functions.
std::vector<FunctionDefinition> glanceAtDefinitions(std::string_view source, std::string_view names,
                                                    const std::vector<size_t>& opens);

// A set of names, compared with A-Z folded to a-z: open addressing over one text buffer, so that a
// lookup costs one hash and, mostly, one compare.
class FunctionNames {
 public:
  void clear();
  void add(std::string_view name);
  bool contains(std::string_view name) const;
  size_t size() const { return count_; }
  // Calls `visit` with each name, as first added.
  template <class Visit>
  void forEach(Visit&& visit) const {
    for (const Slot& slot : slots_) {
      if (slot.size != 0) visit(nameAt(slot));
    }
  }

  // A name's hash, alike for names that differ only in the case of A-Z: a few operations.
  static uint64_t hashOf(std::string_view name);

 private:
  struct Slot {
    uint64_t hash = 0;
    uint32_t at = 0;
    uint32_t size = 0;  // 0: empty (an empty name is never added)
  };
  std::string_view nameAt(const Slot& slot) const { return {text_.data() + slot.at, slot.size}; }
  void grow();

  std::string text_;
  std::vector<Slot> slots_;  // a power of two in size, at most half full
  size_t count_ = 0;
};

// The functions of every input of a run, by input, in the order the inputs were added. Built once
// and then only read, from any number of threads.
class RunFunctions {
 public:
  struct File {
    std::string path;
    std::vector<FunctionDefinition> functions;
  };
  void addFile(std::string path, std::vector<FunctionDefinition> functions);
  // The same in two steps, for a run whose workers add the names as their sources are translated
  // (under a lock of the caller's) and the files in the run's order at the end.
  void addNames(const std::vector<FunctionDefinition>& functions);
  void addName(std::string_view name) { names_.add(name); }
  void keepFile(std::string path, std::vector<FunctionDefinition> functions);
  // Whether an input defines a function with this name.
  bool defines(std::string_view name) const { return names_.contains(name); }
  const FunctionNames& names() const { return names_; }
  const std::vector<File>& files() const { return files_; }

  // The first definition of `name` in the files kept (A-Z as a-z), its file's path, and whether
  // every definition of the name there takes as many parameters; a null definition if none.
  struct Found {
    const FunctionDefinition* definition = nullptr;
    std::string_view path;
    bool alike = true;
  };
  Found definitionOf(std::string_view name) const;

 private:
  struct Folded {
    size_t operator()(std::string_view name) const;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  struct Entry {
    size_t file;
    size_t index;
    bool alike;
  };
  std::vector<File> files_;
  FunctionNames names_;
  // The kept files' definitions by name; the names are those of files_, which never move.
  std::unordered_map<std::string_view, Entry, Folded, Folded> byName_;
};

}  // namespace orv
