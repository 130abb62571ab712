#include "orv/comments.h"

#include <algorithm>
#include <cstring>

namespace orv {

char nextChar(std::string_view code, size_t i) {
  return i + 1 < code.size() ? code[i + 1] : '0';
}

size_t skipSingleLineComment(std::string_view code, size_t i) {
  size_t lineFeed = code.find('\n', i);
  return lineFeed == std::string_view::npos ? code.size() : lineFeed;
}

size_t skipMultiLineComment(std::string_view code, size_t i) {
  for (size_t k = code.find('*', i); k != std::string_view::npos; k = code.find('*', k + 1)) {
    if (nextChar(code, k) == '/') return k + 1;
  }
  return code.size() + 1;
}

size_t appendWithoutComments(std::string_view code, size_t i, char* window, size_t& size,
                             size_t limit) {
  while (i < code.size() && size < limit) {
    size_t stop = std::min(code.size(), i + (limit - size));
    const void* found = std::memchr(code.data() + i, '/', stop - i);
    size_t slash =
        found ? static_cast<size_t>(static_cast<const char*>(found) - code.data()) : stop;
    std::memcpy(window + size, code.data() + i, slash - i);
    size += slash - i;
    i = slash;
    if (i == stop) continue;
    char following = nextChar(code, i);
    if (following == '/') {
      i = skipSingleLineComment(code, i + 1);
    } else if (following == '*') {
      i = skipMultiLineComment(code, i + 1);
    } else {
      window[size++] = '/';
    }
    ++i;
  }
  return i;
}

std::string removeComments(std::string_view code) {
  // Comment-free text is never longer than the code, so one call fills it.
  std::string newcode(code.size(), '\0');
  size_t size = 0;
  appendWithoutComments(code, 0, newcode.data(), size, code.size());
  newcode.resize(size);
  return newcode;
}

}  // namespace orv
