// orv-language-server's features for working on code, as a client uses them: formatting, quick
// fixes and fix-all applied and checked again, rename across files, references, highlights,
// signature help, workspace symbols, folding, semantic tokens, settings and ranged changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/lspClient.h"
#include "support/run.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using orvtest::at;
using orvtest::Client;
using orvtest::position;
using orvtest::uriOf;

// Brace lists of name and value pairs become JSON objects here. The end is exclusive, as in the
// protocol, so range(0, 4, 0, 5) covers the one character at 4.
Json range(size_t line, size_t character, size_t endLine, size_t endCharacter) {
  return {{"start", position(line, character)}, {"end", position(endLine, endCharacter)}};
}

// The byte offset of a protocol position (UTF-16 units) in a UTF-8 text whose lines end in LF or
// CR LF.
size_t offsetOf(const std::string& text, const Json& where) {
  // Reading a field into size_t converts it from JSON and throws if the field is not a number.
  size_t line = where["line"], character = where["character"];
  size_t at = 0;
  // Counts line feeds only, so the carriage return of a CR LF stays an ordinary last character of
  // its line. A line past the end of the text gives the text's size.
  for (; line > 0 && at < text.size(); ++at) {
    if (text[at] == '\n') --line;
  }
  // Stopping at the line feed keeps a character beyond the line's end on its own line, at the line
  // feed, instead of running into the next one.
  for (size_t units = 0; units < character && at < text.size() && text[at] != '\n';) {
    auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte tells how many bytes the character takes. In `x = "é a" b;` the first five
    // units are five bytes, é is one unit in two bytes, and so character 9 is byte 10.
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A four-byte character is a surrogate pair in UTF-16 and counts as two units. A position
    // between its halves ends up after the whole character.
    units += length == 4 ? 2 : 1;
    at += length;
  }
  // A multi-byte character cut off at the end of the text could carry the offset past it, and
  // replace() throws on such a start.
  return std::min(text.size(), at);
}

// `text` with the TextEdits applied, the last first.
std::string applied(std::string text, Json edits) {
  // The offsets are all worked out on the unchanged text before the first replacement, because the
  // ranges of a TextEdit array refer to the document as it was when the edits were made.
  std::vector<std::tuple<size_t, size_t, std::string>> changes;
  for (const Json& edit : edits) {
    changes.emplace_back(offsetOf(text, edit["range"]["start"]),
                         offsetOf(text, edit["range"]["end"]), edit["newText"]);
  }
  // With the greatest start first, a replacement that changes the length moves only text behind
  // the edits still to come, so their offsets stay right. Turning `a` into `_a` at 20 leaves
  // offset 9 where it was.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const auto& a, const auto& b) { return std::get<0>(a) > std::get<0>(b); });
  for (const auto& [begin, end, replacement] : changes)
    text.replace(begin, end - begin, replacement);
  return text;
}

// The translation orvc makes of a source, less the final line feed it adds, or "failure".
std::string orvcSqf(const std::string& source, std::vector<std::string> options = {}) {
  // A directory of its own for each call keeps the fixed name f.orv from clashing between calls.
  orvtest::ScratchDir dir;
  dir.write("f.orv", source);
  // The caller's options go in front of the file name, as in `--literal -w f.orv`.
  options.insert(options.end(), {"-w", "f.orv"});
  orvtest::RunResult result = orvtest::runOrvc(dir, options);
  // A plain word instead of a thrown error lets a test table expect a source not to translate, by
  // comparing strings.
  if (result.status != 0) return "failure";
  // Only one line feed is taken off. The expected texts below that end in a line feed therefore
  // stand for output that ends in two.
  if (result.out.ends_with('\n')) result.out.pop_back();
  return result.out;
}

// Keeps order and duplicates, so that callers can count how often a warning occurs. A diagnostic
// without a code gives an empty string.
std::vector<std::string> codes(const Json& diagnostics) {
  std::vector<std::string> found;
  for (const Json& diagnostic : diagnostics) found.push_back(diagnostic.value("code", ""));
  return found;
}

// Enough for requests that take only a document. Those that need a position, range or context
// build their parameters themselves.
Json documentParams(const std::string& uri) {
  return {{"textDocument", {{"uri", uri}}}};
}

// ---- Formatting ---------------------------------------------------------------------------------

TEST(Workbench, FormattingIsOrvcsAndFormattingAgainChangesNothing) {
  // Mixes LF and CR LF line ends, tight operators and several statements on a line, so that the
  // formatter has something to do in each of them.
  const std::string source =
      "// tools\nfunc add(_a,_b){return _a+_b;}\r\nif ok{ hint(\"x\");}else{x=add(1,2);}\n";
  // The order matters: initialize comes before the document is opened, and requests come after
  // that.
  Client client;
  client.initialize();
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  client.open(uri, source);
  // The server answers with edits and not with a text, so they are applied to the source before
  // anything is compared.
  Json edits = client.request("textDocument/formatting",
                              {{"textDocument", {{"uri", uri}}},
                               {"options", {{"tabSize", 4}, {"insertSpaces", true}}}})["result"];
  std::string formatted = applied(source, edits);
  orvtest::ScratchDir dir;
  dir.write("f.orv", source);
  // orvc rewrites f.orv in place, so the result is read back from the file and not from the
  // command's output.
  orvtest::runOrvc(dir, {"--format", "f.orv"});
  EXPECT_EQ(formatted, orvtest::readFile(dir.path() / "f.orv"));
  // Formatting may change the layout but not the meaning, so both texts must translate to the same
  // SQF.
  EXPECT_EQ(orvcSqf(formatted), orvcSqf(source));
  // The opened text is version 1, so the first change carries 2. The server now holds the
  // formatted text, and an empty edit list shows that formatting has settled.
  client.change(uri, formatted, 2);
  EXPECT_EQ(client.request("textDocument/formatting", documentParams(uri))["result"],
            Json::array());
}

// The range covers just the `=` of `y=_a+1;`. That statement is formatted whole, while `z=2;` on
// the same line keeps its three blanks before it, and `x=1;` and `v=4;` stay tight.
TEST(Workbench, RangeFormattingEditsOnlyTheStatementsItTouches) {
  const std::string source = "x=1;\nfunc f(_a){\n  y=_a+1;   z=2;\n}\nv=4;\n";
  Client client;
  client.initialize();
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  client.open(uri, source);
  Json edits =
      client.request("textDocument/rangeFormatting", {{"textDocument", {{"uri", uri}}},
                                                      {"range", range(2, 3, 2, 4)},
                                                      {"options", Json::object()}})["result"];
  EXPECT_EQ(applied(source, edits), "x=1;\nfunc f(_a){\n  y = _a+1;   z=2;\n}\nv=4;\n");
}

// ---- Quick fixes --------------------------------------------------------------------------------

// Each warning's fix, applied and checked again: the warning is gone and the SQF is the intended.
TEST(Workbench, QuickFixesRemoveTheirWarningAndGiveTheIntendedSqf) {
  // The mode stands last so that a row may leave it out and get "engine". The carriage-return row
  // is the one that asks for "literal".
  struct Case {
    const char* warning;
    std::string source;
    Json at;  // a place inside the warning's range
    std::string fixed;
    std::string sqf;  // the translation of the fixed source
    const char* mode = "engine";
  };
  // Positions count from zero in UTF-16 units: in `var total = base price;` the name `base` starts
  // at 12. A row whose sqf is "failure" still expects its warning to go, although the fixed text
  // does not translate.
  const Case cases[] = {
      {"command-call", "hint(\"Hi\");\n", position(0, 1), "$hint()(\"Hi\");\n", "hint (\"Hi\");\n"},
      {"keyword-case", "x = True;\n", position(0, 4), "x = true;\n", "x = true;\n"},
      {"global-variable", "func add(a, _b) {\n    return a+_b;\n}\nvar a = 1;\n", position(0, 9),
       "func add(_a, _b) {\n    return _a+_b;\n}\nvar a = 1;\n",
       "add = {\nparams [\"_a\", \"_b\"];\n_a+_b;\n};\na = 1;\n"},
      {"joined-words", "x = 1\ny = 2;\n", position(0, 4), "x = 1;\ny = 2;\n", "x = 1;\ny = 2;\n"},
      {"joined-words", "var total = base price;\n", position(0, 12), "var total = baseprice;\n",
       "total = baseprice;\n"},
      // The blank inside the string stays; the one after it goes.
      {"joined-words", "x = \"\xC3\xA9 a\" b;\n", position(0, 4), "x = \"\xC3\xA9 a\"b;\n",
       "x = \"\xC3\xA9 a\"b;\n"},
      // Text that was dropped without a word is now an error where it stands.
      {"dropped-text", "x = 1;\nleft over", position(1, 0), "x = 1;\nleft over;", "failure"},
      {"dropped-text", "x = 1;\n\"left over\n", position(1, 0), "x = 1;\n\"left over\";\n",
       "failure"},
      {"carriage-return", "x = 1;\r\ny = 2;\r\n", position(1, 0), "x = 1;\ny = 2;\n",
       "x = 1;\ny = 2;\n", "literal"},
      {"undeclared-local", "func f(_n) {\n    _i = _n;\n}\n", position(1, 4),
       "func f(_n) {\n    var _i = _n;\n}\n", "f = {\nparams [\"_n\"];\nprivate _i = _n;\n};\n"},
      {"shadow", "var _t = 0;\neach _xs {\n    var _t = _t+_x;\n}\n", position(2, 8),
       "var _t = 0;\neach _xs {\n    _t = _t+_x;\n}\n",
       "private _t = 0;\n{\n_t = _t+_x;\n} forEach (_xs);\n"},
      {"unknown-function", "func add(_a, _b) {\n    return _a+_b;\n}\nvar _s = 2*ad(1, 2);\n",
       position(3, 9), "func add(_a, _b) {\n    return _a+_b;\n}\nvar _s = 2*add(1, 2);\n",
       "add = {\nparams [\"_a\", \"_b\"];\n_a+_b;\n};\nprivate _s = 2*([1, 2] call add);\n"},
      // Declared before the whole `if … else …`, at the level of the read, with its indent.
      {"body-local",
       "func f(_a) {\n    if _a {\n        _l = 1;\n    } else {\n        _l = 2;\n    }\n"
       "    return _l;\n}\n",
       position(6, 11),
       "func f(_a) {\n    var _l;\n    if _a {\n        _l = 1;\n    } else {\n        _l = 2;\n"
       "    }\n    return _l;\n}\n",
       "f = {\nparams [\"_a\"];\nprivate \"_l\";\nif (_a) then {\n_l = 1;\n} else {\n_l = "
       "2;\n};\n_l;\n};\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.warning) + ": " + test.source);
    // The mode is set when the server is initialized, so each row needs a client of its own.
    // Versions and diagnostics also start afresh with it.
    Client client;
    client.initialize({{"initializationOptions", {{"mode", test.mode}}}});
    std::string uri = uriOf(client.scratch().path() / "doc.orv");
    client.open(uri, test.source);
    Json diagnostics = client.diagnostics(uri, 1);
    std::vector<std::string> before = codes(diagnostics);
    // A failed ASSERT leaves the whole test, so the rows after it do not run. It is used where the
    // steps below would have nothing to work on.
    ASSERT_NE(std::find(before.begin(), before.end(), test.warning), before.end())
        << diagnostics.dump();
    // An empty range stands for a bare cursor. All of the document's diagnostics go along as
    // context, so the right fix has to be picked from the reply by its code.
    Json actions = client.request("textDocument/codeAction",
                                  {{"textDocument", {{"uri", uri}}},
                                   {"range", {{"start", test.at}, {"end", test.at}}},
                                   {"context", {{"diagnostics", diagnostics}}}})["result"];
    // Points into `actions`, which must outlive it. The first fix for the warning wins.
    const Json* fix = nullptr;
    for (const Json& action : actions) {
      // The kind is tested first because the element is const: looking up a key that a const JSON
      // object lacks is undefined, and only a quick fix is relied on to carry diagnostics.
      if (action["kind"] == "quickfix" &&
          action["diagnostics"][0].value("code", "") == test.warning) {
        fix = &action;
        break;
      }
    }
    ASSERT_NE(fix, nullptr) << actions.dump(1);
    // Offered on the diagnostic the client sent.
    EXPECT_NE(std::find(diagnostics.begin(), diagnostics.end(), (*fix)["diagnostics"][0]),
              diagnostics.end());
    // The edits are grouped by document, and the key must be the very URI the document was opened
    // with.
    std::string fixed = applied(test.source, (*fix)["edit"]["changes"][uri]);
    EXPECT_EQ(fixed, test.fixed);
    client.change(uri, fixed, 2);
    std::vector<std::string> after = codes(client.diagnostics(uri, 2));
    // Expects one warning fewer and not none, since a source may hold the same warning more than
    // once: two before must leave one after. A fix that silenced others of its kind would fail
    // here too.
    EXPECT_EQ(std::count(after.begin(), after.end(), test.warning),
              std::count(before.begin(), before.end(), test.warning) - 1);
    std::vector<std::string> options;
    // The command line has to translate in the mode the server checked in. Engine mode needs no
    // option.
    if (std::string(test.mode) == "literal") options.push_back("--literal");
    EXPECT_EQ(orvcSqf(fixed, options), test.sqf);
  }
}

// The expected text shows four repairs: `_a`, `_b`, `$hint()` and `false`. The call `format(x)`
// stays as it was.
TEST(Workbench, FixAllAppliesEveryFixWhenAskedFor) {
  const std::string source =
      "func add(a, b) {\n    return a+b;\n}\nhint(\"x\");\nok = False;\nvar s = format(x);\n";
  Client client;
  client.initialize();
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  client.open(uri, source);
  // The list itself is not used. Asking for it makes sure that version 1 has been checked before
  // the first action is requested.
  client.diagnostics(uri, 1);
  // The context carries no diagnostics, so the server has to offer fixes from what it found
  // itself. Passing null leaves `only` out, which is not the same as sending an empty list.
  auto actionsFor = [&](Json only) {
    Json context = {{"diagnostics", Json::array()}};
    if (!only.is_null()) context["only"] = only;
    return client.request("textDocument/codeAction", {{"textDocument", {{"uri", uri}}},
                                                      {"range", range(0, 0, 6, 0)},
                                                      {"context", context}})["result"];
  };
  // Keeps one entry for each action, so a comparison checks the number of actions as well as their
  // kinds.
  auto kinds = [](const Json& actions) {
    std::vector<std::string> found;
    for (const Json& action : actions) found.push_back(action["kind"]);
    return found;
  };
  // As VS Code asks on save, and as a menu does.
  for (Json only : {Json({"source.fixAll"}), Json({"source.fixAll.orv"}), Json({"source"})}) {
    SCOPED_TRACE(only.dump());
    Json actions = actionsFor(only);
    // Action kinds are hierarchical: `source` and `source.fixAll` both include
    // `source.fixAll.orv`. The exact comparison also shows that the filter keeps quick fixes out.
    ASSERT_EQ(kinds(actions), std::vector<std::string>{"source.fixAll.orv"});
    std::string fixed = applied(source, actions[0]["edit"]["changes"][uri]);
    EXPECT_EQ(fixed,
              "func add(_a, _b) {\n    return _a+_b;\n}\n$hint()(\"x\");\nok = false;\nvar s = "
              "format(x);\n");
  }
  EXPECT_EQ(kinds(actionsFor(Json({"quickfix"}))), std::vector<std::string>(4, "quickfix"));
  // Without a filter there are still four and not five, so the fix-all action is not offered
  // unless a client asks for its kind.
  EXPECT_EQ(kinds(actionsFor(nullptr)).size(), 4u);
}

// ---- Rename, references, highlights -------------------------------------------------------------

struct TwoFiles {
  // Sets up a project of two files and initializes the client itself, so a test that uses it must
  // not call initialize again. The library lies on disk, while main.orv exists only as an open
  // document.
  explicit TwoFiles(Client& client) : root(client.scratch().path() / "project") {
    // Written before initialize, so that the file is already there when the server indexes the
    // root.
    library =
        client.scratch().write("project/lib/util.orv", "func helper(_x) {\n    return _x+1;\n}\n");
    main = uriOf(root / "main.orv");
    client.initialize({{"rootUri", uriOf(root)}});
    // Indexing has to be done before a test asks about `helper`, otherwise the answer could lack
    // the library's declaration.
    client.waitForLog("indexed ");
    client.open(main, kMain);
  }
  // Holds `helper` as a call, a read, a comment, a string and in capitals, and also `Helper2`,
  // which merely begins with the same letters. The positions in the tests below depend on this
  // text.
  static constexpr const char* kMain =
      "helper(1);\nvar n = helper+1; // helper\nhint(\"helper\");\nvar Helper2 = HELPER;\n";
  fs::path root;
  fs::path library;
  std::string main;
};

// Starts from a use in the open document and has to find the declaration in a file that was not
// opened.
TEST(Workbench, RenameReachesEveryFileButNoStringOrComment) {
  Client client;
  TwoFiles files(client);
  Json reply = client.request("textDocument/rename", {{"textDocument", {{"uri", files.main}}},
                                                      {"position", position(0, 2)},
                                                      {"newName", "assist"}});
  const Json& changes = reply["result"]["changes"];
  // Exactly two documents may change. The ASSERT also guards the lookups by URI that follow.
  ASSERT_EQ(changes.size(), 2u) << reply.dump();
  // `HELPER` is renamed too, since names match whatever their case, while `Helper2` is a different
  // name and stays.
  EXPECT_EQ(applied(TwoFiles::kMain, changes[files.main]),
            "assist(1);\nvar n = assist+1; // helper\nhint(\"helper\");\nvar Helper2 = assist;\n");
  std::string library = uriOf(files.library);
  // The edits fit the library's old text, so this relies on the server only reporting them and
  // leaving the file on disk as it was.
  EXPECT_EQ(applied(orvtest::readFile(files.library), changes[library]),
            "func assist(_x) {\n    return _x+1;\n}\n");
}

// The cursor is on the use of `_n` in `f`, and the parameter has to follow. The `_n` of `g` and
// the one at the top level are other variables with the same spelling.
TEST(Workbench, ALocalNameIsRenamedWithinItsFunction) {
  const std::string source =
      "func f(_n) {\n    return _n+1;\n}\nfunc g(_n) {\n    return _n;\n}\n_n = 0;\n";
  Client client;
  client.initialize();
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  client.open(uri, source);
  Json reply = client.request(
      "textDocument/rename",
      {{"textDocument", {{"uri", uri}}}, {"position", position(1, 12)}, {"newName", "_count"}});
  EXPECT_EQ(
      applied(source, reply["result"]["changes"][uri]),
      "func f(_count) {\n    return _count+1;\n}\nfunc g(_n) {\n    return _n;\n}\n_n = 0;\n");
}

TEST(Workbench, RenameRefusesANewNameAndSaysWhy) {
  const std::string source = "func f(_n) {\n    return _n;\n}\nf(1);\n";
  // The position decides which rule applies: (3, 0) is the function `f`, a global name, and (1,
  // 12) is the local `_n`. A rename may not turn one sort into the other, so `_g` is refused for
  // the first and `n` for the second.
  struct Case {
    Json at;
    const char* newName;
    const char* mode;
    const char* why;  // part of the error's message
  };
  // `If` shows that keywords are recognized in any case. The `format` row runs in literal mode,
  // where a name that begins with a keyword is refused.
  const Case cases[] = {
      {position(3, 0), "1st", "engine", "is not a name"},
      {position(3, 0), "a b", "engine", "is not a name"},
      {position(3, 0), "var", "engine", "is a keyword"},
      {position(3, 0), "If", "engine", "is a keyword"},
      {position(3, 0), "_g", "engine", "would be local"},
      {position(1, 12), "n", "engine", "would be a global variable"},
      {position(3, 0), "format", "literal", "begins with the keyword 'for'"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.newName);
    Client client;
    client.initialize({{"initializationOptions", {{"mode", test.mode}}}});
    std::string uri = uriOf(client.scratch().path() / "doc.orv");
    client.open(uri, source);
    Json reply = client.request(
        "textDocument/rename",
        {{"textDocument", {{"uri", uri}}}, {"position", test.at}, {"newName", test.newName}});
    // A refusal is a JSON-RPC error and not an empty result, so that the user gets to see the
    // reason.
    ASSERT_TRUE(reply.contains("error")) << reply.dump();
    EXPECT_NE(reply["error"]["message"].get<std::string>().find(test.why), std::string::npos)
        << reply.dump();
  }
}

TEST(Workbench, PrepareRenameGivesTheNamesRangeAndNullElsewhere) {
  const std::string source = "var n = _n+1; // n\nhint(\"n\");\nif a {\n}\n";
  Client client;
  client.initialize();
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  client.open(uri, source);
  struct Case {
    const char* name;
    Json at;
    Json expected;
  };
  // In the first line `_n` takes up 8 and 9, so 10 is just behind it and still counts as the name,
  // while 11 is the number. The comment row points at the letter `n` itself, which a plain search
  // of the text would take for the variable.
  const Case cases[] = {
      {"a name after var", position(0, 4), {{"range", range(0, 4, 0, 5)}, {"placeholder", "n"}}},
      {"a name inside a token",
       position(0, 9),
       {{"range", range(0, 8, 0, 10)}, {"placeholder", "_n"}}},
      {"just after a name",
       position(0, 10),
       {{"range", range(0, 8, 0, 10)}, {"placeholder", "_n"}}},
      {"a number", position(0, 11), nullptr},
      {"a comment", position(0, 17), nullptr},
      {"a string", position(1, 7), nullptr},
      {"a keyword", position(2, 0), nullptr},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // A null result compares equal to a row's nullptr, so one check serves both kinds of row.
    EXPECT_EQ(client.request("textDocument/prepareRename",
                             {{"textDocument", {{"uri", uri}}}, {"position", test.at}})["result"],
              test.expected);
  }
}

TEST(Workbench, ReferencesListTheDeclarationOnlyWhenAskedFor) {
  Client client;
  TwoFiles files(client);
  // The same request is made twice. The two replies may differ only in the declaration in the
  // library.
  for (bool declaration : {true, false}) {
    SCOPED_TRACE(declaration);
    Json found = client.request("textDocument/references",
                                {{"textDocument", {{"uri", files.main}}},
                                 {"position", position(0, 0)},
                                 {"context", {{"includeDeclaration", declaration}}}})["result"];
    // Only the start of each location is compared, together with its document.
    std::vector<std::pair<std::string, Json>> places;
    for (const Json& location : found)
      places.emplace_back(location["uri"], location["range"]["start"]);
    // The uses in kMain: the call, the read after `var n = ` and the capitals after `var Helper2 =
    // `. Neither the comment nor the string is among them.
    std::vector<std::pair<std::string, Json>> expected = {
        {files.main, position(0, 0)}, {files.main, position(1, 8)}, {files.main, position(3, 14)}};
    if (declaration) expected.insert(expected.begin(), {uriOf(files.library), position(0, 5)});
    // The order of the reply is left open, so both lists are sorted by the same rule before they
    // are compared.
    std::sort(places.begin(), places.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(places, expected);
  }
}

// In the protocol kind 3 is a write and kind 2 a read. The line `x = x+1;` gives one of each, and
// a declaration with a value counts as a write. The order of the array is checked too.
TEST(Workbench, HighlightsTellWritesFromReads) {
  const std::string source = "var x = 1;\nx = x+1;\nf(x);\n";
  Client client;
  client.initialize();
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  client.open(uri, source);
  Json found = client.request("textDocument/documentHighlight", at(uri, 2, 2))["result"];
  EXPECT_EQ(found, Json::array({{{"range", range(0, 4, 0, 5)}, {"kind", 3}},
                                {{"range", range(1, 0, 1, 1)}, {"kind", 3}},
                                {{"range", range(1, 4, 1, 5)}, {"kind", 2}},
                                {{"range", range(2, 2, 2, 3)}, {"kind", 2}}}));
}

// ---- Signature help, workspace symbols, folding -------------------------------------------------

TEST(Workbench, SignatureHelpShowsTheParametersAndTheActiveOne) {
  // The calls are left unclosed, as they are while someone is typing, so help must not depend on a
  // document that translates.
  const std::string source = "func add(_a, _b) {\n}\nadd(1, (2), x\n$hint()(x\nif a {\n";
  Client client;
  client.initialize();
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  client.open(uri, source);
  struct Case {
    const char* name;
    Json at;
    Json active;  // null: no help
  };
  // Character 12 of the third line is `x`, behind the commas at 5 and 10 and so a third argument.
  // As `add` has two parameters, the expected index is 1, the last of them.
  const Case cases[] = {
      {"the first argument", position(2, 4), 0},
      {"after a nested pair of parentheses", position(2, 12), 1},
      {"an SQF command's operands", position(3, 8), nullptr},
      {"outside any call", position(4, 3), nullptr},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Json help = client.request("textDocument/signatureHelp",
                               {{"textDocument", {{"uri", uri}}}, {"position", test.at}})["result"];
    // Without help there is no signature to look into, so the row ends here.
    if (test.active.is_null()) {
      EXPECT_EQ(help, nullptr);
      continue;
    }
    EXPECT_EQ(help["signatures"][0]["label"], "add(_a, _b)");
    // Each label is a pair of offsets into the signature's own label, the end exclusive: in
    // `add(_a, _b)` 4 to 6 is `_a` and 8 to 10 is `_b`.
    EXPECT_EQ(help["signatures"][0]["parameters"],
              Json::array({{{"label", {4, 6}}}, {{"label", {8, 10}}}}));
    EXPECT_EQ(help["activeParameter"], test.active);
  }
}

// The query is in capitals and the names are not, so the match ignores case. `helper` comes from
// the file on disk and `helpless` from a document that is only open, while `other` does not hold
// the query.
TEST(Workbench, WorkspaceSymbolsAreTheFunctionsWhoseNamesHoldTheQuery) {
  Client client;
  TwoFiles files(client);
  client.open(uriOf(files.root / "more.orv"), "func helpless() {\n}\nfunc other() {\n}\n");
  Json found = client.request("workspace/symbol", {{"query", "HELP"}})["result"];
  std::vector<std::string> names;
  for (const Json& symbol : found) names.push_back(symbol["name"]);
  std::sort(names.begin(), names.end());
  // The extra parentheses keep the macro from taking the comma inside the braces as the end of its
  // argument.
  EXPECT_EQ(names, (std::vector<std::string>{"helper", "helpless"}));
}

TEST(Workbench, FoldingRangesAreBodiesBlocksAndComments) {
  const std::string source =
      "func f() {\n    x = 1;\n    y = 2;\n}\n/* a\n   b */\nsqf:\n    hint 1;\n    hint 2;\nsqf\n";
  Client client;
  client.initialize();
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  client.open(uri, source);
  Json found = client.request("textDocument/foldingRange", documentParams(uri))["result"];
  EXPECT_EQ(found, Json::array({{{"startLine", 0}, {"endLine", 2}},
                                {{"startLine", 6}, {"endLine", 8}},
                                {{"startLine", 4}, {"endLine", 5}, {"kind", "comment"}}}));
}

// ---- Semantic tokens ----------------------------------------------------------------------------

// The tokens of a reply as (line, character, text, type) with the text taken from the source.
std::vector<std::tuple<size_t, size_t, std::string, std::string>> decoded(
    const Json& reply, const Json& legend, const std::string& source) {
  std::vector<std::string> lines;
  // The loop ends after the piece behind the last line feed, so a text that ends in one gives an
  // empty last line. At that point `end` is npos and substr takes all that is left.
  for (size_t begin = 0;;) {
    size_t end = source.find('\n', begin);
    lines.push_back(source.substr(begin, end - begin));
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  std::vector<std::tuple<size_t, size_t, std::string, std::string>> tokens;
  const Json& data = reply["data"];
  // Positions are sent as steps from the token before, so these two carry over from one round to
  // the next.
  size_t line = 0, character = 0;
  // A token is five numbers: line step, character step, length, type and modifiers. The modifiers
  // are not looked at, and an incomplete group at the end is passed over.
  for (size_t i = 0; i + 5 <= data.size(); i += 5) {
    size_t lineDelta = data[i];
    line += lineDelta;
    // The character is a step only within a line and counts from the line's start after a change
    // of line. From (8, 0) to (8, 5) the numbers are 0 and 5; from (2, 7) to (3, 4) they are 1 and
    // 4.
    character = lineDelta == 0 ? character + data[i + 1].get<size_t>() : data[i + 1].get<size_t>();
    // Units are used as byte indexes here, which fits only ASCII sources such as the ones below.
    tokens.emplace_back(line, character, lines[line].substr(character, data[i + 2]),
                        legend["tokenTypes"][data[i + 3].get<size_t>()]);
  }
  return tokens;
}

TEST(Workbench, SemanticTokensColourWhatTheCompilerReads) {
  // Uses words whose role depends on their place: `IF` in capitals is assigned to, and `sqf` is a
  // case value once and a block's marker twice.
  const std::string source =
      "var s = format(x);\nIF = 1;\nswitch a {\n    case sqf: b = \"t\";\n}\nsqf:\n    hint "
      "\"x\";\nsqf\nfunc f(_p) { return _p+2; }\n";
  Client client;
  // Token types are sent as indexes into this legend, so it has to be kept from the reply to
  // initialize.
  Json legend = client.initialize()["result"]["capabilities"]["semanticTokensProvider"]["legend"];
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  client.open(uri, source);
  using Token = std::tuple<size_t, size_t, std::string, std::string>;
  // The line inside the sqf block has no tokens, and neither have brackets, commas, colons and
  // semicolons.
  std::vector<Token> expected = {
      {0, 0, "var", "keyword"},     {0, 4, "s", "variable"},   {0, 6, "=", "operator"},
      {0, 8, "format", "function"}, {0, 15, "x", "variable"},  {1, 0, "IF", "variable"},
      {1, 3, "=", "operator"},      {1, 5, "1", "number"},     {2, 0, "switch", "keyword"},
      {2, 7, "a", "variable"},      {3, 4, "case", "keyword"}, {3, 9, "sqf", "variable"},
      {3, 14, "b", "variable"},     {3, 16, "=", "operator"},  {3, 18, "\"t\"", "string"},
      {5, 0, "sqf", "keyword"},     {7, 0, "sqf", "keyword"},  {8, 0, "func", "keyword"},
      {8, 5, "f", "function"},      {8, 7, "_p", "parameter"}, {8, 13, "return", "keyword"},
      {8, 20, "_p", "parameter"},   {8, 22, "+", "operator"},  {8, 23, "2", "number"},
  };
  Json full = client.request("textDocument/semanticTokens/full", documentParams(uri))["result"];
  EXPECT_EQ(decoded(full, legend, source), expected);
  // A range gives the tokens inside it; a document that does not translate gets tokens too.
  Json part =
      client.request("textDocument/semanticTokens/range",
                     {{"textDocument", {{"uri", uri}}}, {"range", range(1, 0, 2, 0)}})["result"];
  EXPECT_EQ(decoded(part, legend, source),
            std::vector<Token>(expected.begin() + 5, expected.begin() + 8));
  // The call is not closed, so this text does not translate. `base price` comes back as a single
  // function token, blank included.
  client.change(uri, "x = base price(", 2);
  Json failing = client.request("textDocument/semanticTokens/full", documentParams(uri))["result"];
  EXPECT_EQ(
      decoded(failing, legend, "x = base price("),
      (std::vector<Token>{
          {0, 0, "x", "variable"}, {0, 2, "=", "operator"}, {0, 4, "base price", "function"}}));
}

// ---- Settings and changes -----------------------------------------------------------------------

TEST(Workbench, AnUnknownWarningNameIsShownToTheUserAndLogged) {
  Client client;
  // One unknown name and one valid one. The message names `all`, the part after `-W`.
  client.initialize({{"initializationOptions", {{"warnings", {"-Wall", "-Wno-joined-words"}}}}});
  Json shown = client.notification("window/showMessage");
  // Message type 2 is a warning in the protocol.
  EXPECT_EQ(shown["params"]["type"], 2);
  EXPECT_NE(shown["params"]["message"].get<std::string>().find("unknown warning 'all'"),
            std::string::npos);
  EXPECT_NE(client.log().find("unknown warning 'all'"), std::string::npos);
  // The rest of the setting still applies.
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  // This source gives joined-words in the quick fix test, so an empty list shows that the valid
  // second option took effect.
  client.open(uri, "var total = base price;\n");
  EXPECT_EQ(client.diagnostics(uri, 1), Json::array());
}

TEST(Workbench, RangedChangesAreApplied) {
  Client client;
  client.initialize();
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  client.open(uri, "var a = 1;\nx = max{a};\n");
  // The braces around the argument of `max` give the one diagnostic that the ranged changes below
  // have to remove.
  EXPECT_EQ(client.diagnostics(uri, 1).size(), 1u);
  // Each change applies to the text the one before it left.
  client.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                           {"contentChanges",
                                            {{{"range", range(1, 7, 1, 8)}, {"text", "("}},
                                             {{"range", range(1, 9, 1, 10)}, {"text", ")"}},
                                             {{"range", range(0, 8, 0, 9)}, {"text", "2"}}}}});
  // The first two changes turn `max{a}` into `max(a)`: the braces stand at 7 and 9 of the second
  // line.
  EXPECT_EQ(client.diagnostics(uri, 2), Json::array());
  Json hover = client.request("textDocument/hover", at(uri, 0, 1))["result"];
  // The diagnostics say nothing about the third change. The hover's translation shows the 2 and so
  // proves that it arrived as well.
  EXPECT_EQ(hover["contents"]["value"], "```sqf\na = 2;\n```");
}

// The file on disk lies next to the document's path but belongs to no folder the client named, so
// its function must not be found.
TEST(Workbench, WithoutAWorkspaceFolderNothingIsIndexed) {
  Client client;
  client.scratch().write("elsewhere.orv", "func elsewhere() {\n}\n");
  client.initialize({{"rootUri", nullptr}});
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  client.open(uri, "func here() {\n}\n");
  // An empty query is part of every name, so the reply holds all the functions the server knows.
  Json found = client.request("workspace/symbol", {{"query", ""}})["result"];
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["name"], "here");
  // The same word that TwoFiles waits for in the log must be absent here.
  EXPECT_EQ(client.log().find("indexed"), std::string::npos) << client.log();
}

}  // namespace
