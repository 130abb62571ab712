// What a translation writes: the options that one translator takes, from the lexer to the SQF text.
#pragma once

namespace orv {

enum class SqfMode {
  // orv's own output, byte for byte: every form as it has always been written, also where an SQF
  // engine rejects it.
  Literal,
  // SQF that an SQF engine runs: `default {…}`, fall-through labels, `return` as a function's last
  // value or a breakOut, `$cmd` with the operands the command takes, and an empty source allowed.
  Engine,
};

struct TranslateOptions {
  SqfMode mode = SqfMode::Literal;
};

}  // namespace orv
