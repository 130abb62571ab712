// The options that the lexer and the translator both take: which SQF to write, and for the
// translator, what it knows of the run.
#pragma once

namespace orv {

class RunFunctions;

enum class SqfMode {
  // orv's own output, byte for byte: every form as it has always been written, even where an
  // engine rejects it.
  Literal,
  // SQF that an engine runs: `default {…}`, fall-through labels, `return` as a function's last
  // value or a breakOut, `$cmd` with the operands the command takes, and an empty source allowed.
  Engine,
};

struct TranslateOptions {
  SqfMode mode = SqfMode::Literal;
  // Engine SQF: the functions of the other inputs of the run, besides the source's own.
  const RunFunctions* functions = nullptr;
  // Keep the source's function definitions (name, parameters, token) for lastFunctions(), and the
  // calls inside its expressions for lastCallSites().
  bool noteFunctions = false;
  bool noteCalls = false;
};

}  // namespace orv
