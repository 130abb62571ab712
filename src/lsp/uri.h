// file: URIs and the paths they name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv::lsp {

// The path a file: URI names ("file:///home/a%20b.orv" is "/home/a b.orv"); nothing for any other
// URI or a malformed one.
std::optional<std::string> pathOfUri(std::string_view uri);

// The file: URI of an absolute path, every byte other than letters, digits, "-._~/" escaped.
std::string uriOfPath(std::string_view path);

}  // namespace orv::lsp
