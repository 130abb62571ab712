// How long the JSON library takes to parse the didOpen message of a 10 MB document, the lower bound
// on the language server's time from such a message to its diagnostics: the whole tree
// (json::parse) from plain pointers and from a string, the SAX interface with a handler that keeps
// only the strings (sax_parse, no tree), and a copy of the bytes for scale. In bytes per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "programGenerator.h"

namespace {

using Json = nlohmann::json;

// The didOpen message of a generated document, as an editor sends it: UTF-8 alone.
const std::string& message() {
  static const std::string body = [] {
    std::string text = orvbench::generateProgram(10'000'000, 1, orvbench::Traps::Without);
    text = Json::parse(Json(text).dump(-1, ' ', false, Json::error_handler_t::replace))
               .get<std::string>();
    return Json{{"jsonrpc", "2.0"},
                {"method", "textDocument/didOpen"},
                {"params",
                 {{"textDocument",
                   {{"uri", "file:///tmp/a.orv"},
                    {"languageId", "orv"},
                    {"version", 1},
                    {"text", std::move(text)}}}}}}
        .dump();
  }();
  return body;
}

// Keeps the longest string it is handed, moved out of the library's buffer; all else is dropped.
struct LongestString : nlohmann::json_sax<Json> {
  std::string longest;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t& value) override {
    if (value.size() > longest.size()) longest = std::move(value);
    return true;
  }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

void bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message().size()));
}

void BM_ParseFromPointers(benchmark::State& state) {
  const std::string& body = message();
  for (auto _ : state) {
    Json parsed = Json::parse(body.data(), body.data() + body.size(), nullptr, false);
    benchmark::DoNotOptimize(parsed);
  }
  bytes(state);
}
BENCHMARK(BM_ParseFromPointers)->Unit(benchmark::kMillisecond);

void BM_ParseFromString(benchmark::State& state) {
  const std::string& body = message();
  for (auto _ : state) {
    Json parsed = Json::parse(body, nullptr, false);
    benchmark::DoNotOptimize(parsed);
  }
  bytes(state);
}
BENCHMARK(BM_ParseFromString)->Unit(benchmark::kMillisecond);

void BM_SaxFromPointers(benchmark::State& state) {
  const std::string& body = message();
  for (auto _ : state) {
    LongestString handler;
    bool ok = Json::sax_parse(body.data(), body.data() + body.size(), &handler);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(handler.longest);
  }
  bytes(state);
}
BENCHMARK(BM_SaxFromPointers)->Unit(benchmark::kMillisecond);

void BM_Copy(benchmark::State& state) {
  const std::string& body = message();
  for (auto _ : state) {
    std::string copy(body.size(), '\0');
    std::memcpy(copy.data(), body.data(), body.size());
    benchmark::DoNotOptimize(copy);
  }
  bytes(state);
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
