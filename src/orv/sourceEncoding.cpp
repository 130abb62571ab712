/*
 * Walks the text once from the front, skipping ASCII in blocks and stepping over whole multibyte
 * sequences until one is malformed.
 */
#include "orv/sourceEncoding.h"

#include <cstdint>
#include <cstring>

#include "orv/lexicalRules.h"

namespace orv {

namespace {

constexpr uint64_t kHighBits = 0x8080808080808080;

uint64_t load(const char* p) {
  // Copied because `p` may have any alignment.
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

}  // namespace

size_t firstByteNotUtf8(std::string_view text) {
  const char* data = text.data();
  const size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    // Most text is ASCII: 32 bytes without a byte from 0x80 need no closer look.
    if (size - i >= 32 &&
        ((load(data + i) | load(data + i + 8) | load(data + i + 16) | load(data + i + 24)) &
         kHighBits) == 0) {
      i += 32;
      continue;
    }
    // Bytes are stepped singly only up to here, then the block test is retried; a 3-byte sequence
    // starting at `stop - 1` ends 2 past it.
    size_t stop = size - i >= 32 ? i + 32 : size;
    while (i < stop) {
      if (static_cast<unsigned char>(data[i]) < 0x80) {
        ++i;
        continue;
      }
      size_t length = utf8SequenceLength(text, i);
      // No byte from 0x80 is a sequence by itself, so 1 here means malformed.
      if (length == 1) return i;
      i += length;
    }
  }
  return std::string_view::npos;
}

}  // namespace orv
