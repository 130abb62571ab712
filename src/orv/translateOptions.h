// The options that the lexer and the translator both take: which SQF to write.
#pragma once

namespace orv {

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
};

}  // namespace orv
