#include "orvc/report.h"

#include <cstring>

#include "orv/base/output.h"

namespace orv::orvc {

void say(std::string_view text) {
  writeAll(2, {text});
}

std::string inQuotes(std::string_view path) {
  std::string text;
  text.reserve(path.size() + 2);
  text.append("'").append(path).append("'");
  return text;
}

std::string usageMessage(std::string_view message) {
  return "orvc: " + std::string(message) + "; try 'orvc --help'\n";
}

std::string cannot(std::string_view what, std::string_view path, int error) {
  return "orvc: cannot " + std::string(what) + " " + inQuotes(path) + ": " + std::strerror(error) +
         "\n";
}

}  // namespace orv::orvc
