// orv-language-server as an editor drives it: framed JSON-RPC through pipes, from initialize to
// exit. Diagnostics are held to what orvc reports for the same text, at the protocol's positions.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/lspClient.h"
#include "support/machine.h"
#include "support/run.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using orvtest::at;
using orvtest::Client;
using orvtest::frame;
using orvtest::position;
using orvtest::uriOf;

// ---- Lifecycle ----------------------------------------------------------------------------------

TEST(LanguageServer, InitializeAnnouncesWhatTheServerDoes) {
  Client client;
  Json reply = client.initialize();
  const Json& capabilities = reply["result"]["capabilities"];
  EXPECT_EQ(capabilities["textDocumentSync"]["change"], 2);  // the ranges that changed
  EXPECT_EQ(capabilities["textDocumentSync"]["openClose"], true);
  EXPECT_EQ(capabilities["hoverProvider"], true);
  EXPECT_EQ(capabilities["documentSymbolProvider"], true);
  EXPECT_EQ(capabilities["definitionProvider"], true);
  EXPECT_TRUE(capabilities["completionProvider"].is_object());
  EXPECT_EQ(capabilities["executeCommandProvider"]["commands"], Json({"orv.showTranslation"}));
  for (const char* provider :
       {"documentFormattingProvider", "documentRangeFormattingProvider", "referencesProvider",
        "documentHighlightProvider", "workspaceSymbolProvider", "foldingRangeProvider"}) {
    EXPECT_EQ(capabilities[provider], true) << provider;
  }
  EXPECT_EQ(capabilities["renameProvider"]["prepareProvider"], true);
  EXPECT_EQ(capabilities["codeActionProvider"]["codeActionKinds"],
            Json({"quickfix", "source.fixAll.orv"}));
  EXPECT_EQ(capabilities["signatureHelpProvider"]["triggerCharacters"], Json({"(", ","}));
  EXPECT_EQ(capabilities["semanticTokensProvider"]["full"], true);
  EXPECT_EQ(capabilities["semanticTokensProvider"]["range"], true);
  EXPECT_EQ(reply["result"]["serverInfo"]["name"], "orv-language-server");
  EXPECT_EQ(client.request("shutdown")["result"], nullptr);
  client.notify("exit");
  EXPECT_EQ(client.wait(), 0);
}

// Status 0 takes both steps, the shutdown request and then the exit notification. Input that
// merely ends gives 1, even after a shutdown.
TEST(LanguageServer, ExitStatusSaysWhetherShutdownCameFirst) {
  struct Case {
    const char* name;
    std::function<void(Client&)> end;
    int status;
  };
  const Case cases[] = {
      {"shutdown, then exit",
       [](Client& c) {
         c.request("shutdown");
         c.notify("exit");
       },
       0},
      {"exit without shutdown", [](Client& c) { c.notify("exit"); }, 1},
      {"standard input closed", [](Client& c) { c.closeInput(); }, 1},
      {"standard input closed after shutdown",
       [](Client& c) {
         c.request("shutdown");
         c.closeInput();
       },
       1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case ends its server, so each needs one of its own.
    Client client;
    client.initialize();
    client.open(uriOf(client.scratch().path() / "a.orv"), "var a = 1;\n");
    test.end(client);
    EXPECT_EQ(client.wait(), test.status);
  }
}

TEST(LanguageServer, ExitBeforeInitializeEndsTheServerToo) {
  Client client;
  client.notify("exit");
  // No shutdown request came before the exit, hence 1.
  EXPECT_EQ(client.wait(), 1);
}

// ---- Diagnostics --------------------------------------------------------------------------------

// What orvc reports for `source`: the error line's message and each note's message.
struct OrvcReport {
  std::string message;
  std::vector<std::string> notes;
};

// Runs orvc on the text in a folder of its own, under a short relative name, so that its report
// lines begin with "f.orv:". Meant for sources that fail: a status other than 1 is itself a test
// failure.
OrvcReport orvcReport(const std::string& source) {
  orvtest::ScratchDir dir;
  dir.write("f.orv", source);
  orvtest::RunOptions options;
  options.args = {"f.orv"};
  options.workdir = dir.path();
  orvtest::RunResult result = orvtest::run(ORVC_BINARY, options);
  EXPECT_EQ(result.status, 1) << result.err;
  OrvcReport report;
  size_t begin = 0;
  for (size_t end; (end = result.err.find('\n', begin)) != std::string::npos; begin = end + 1) {
    std::string line = result.err.substr(begin, end - begin);
    // Passes over lines that do not begin with the file's name, so that just the report lines are
    // searched.
    if (!line.starts_with("f.orv:")) continue;
    for (std::string kind : {": error: ", ": note: "}) {
      size_t found = line.find(kind);
      if (found == std::string::npos) continue;
      // The message is what follows the marker: a line ending in ": error: No more tokens" gives
      // "No more tokens". Only the chosen side of the conditional below is evaluated, so an empty
      // note is appended just for a note line and then filled. A line with neither marker, such as
      // a plain warning, is left out.
      std::string message = line.substr(found + kind.size());
      (kind == ": error: " ? report.message : report.notes.emplace_back()) = message;
      break;
    }
  }
  return report;
}

TEST(LanguageServer, DiagnosticsAreOrvcsAtTheProtocolsPositions) {
  struct Case {
    const char* name;
    std::string source;
    Json start;               // where the diagnostic starts
    Json end;                 // and ends: one character further
    std::vector<Json> notes;  // where each note stands
  };
  const Case cases[] = {
      // é is one UTF-16 unit, the emoji outside the BMP two: '(' is the 13th character, unit 13.
      {"a UTF-8 letter and a character outside the BMP before the error",
       "var a = 1;\nx = \"\xC3\xA9\xF0\x9F\x98\x80\"+max{a};\n",
       position(1, 13),
       position(1, 14),
       {}},
      {"a character outside the BMP as the failing token",
       "func f(_a) \xF0\x9F\x98\x80 {}\n",
       position(0, 11),
       position(0, 13),
       {}},
      // A lone carriage return ends a line for the protocol, not for orvc.
      {"a line ended by a lone carriage return",
       "x = 1;\ry = max{a};\n",
       position(1, 7),
       position(1, 8),
       {}},
      {"a comment that swallows the closing brace",
       "// Count down to zero.\nvar n = 3;\nwhile n > 0 {\n    n = n-1;   /* the loop ends here: "
       "}\n}\n",
       position(3, 12),
       position(3, 13),
       {position(3, 12), position(3, 15), position(2, 12)}},
      {"a stray closing brace", "a = 1;\n}\n", position(1, 0), position(1, 1), {position(1, 0)}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Client client;
    client.initialize();
    std::string uri = uriOf(client.scratch().path() / "doc.orv");
    client.open(uri, test.source);
    Json diagnostics = client.diagnostics(uri, 1);
    ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
    const Json& diagnostic = diagnostics[0];
    OrvcReport orvc = orvcReport(test.source);
    EXPECT_EQ(diagnostic["message"], orvc.message);
    EXPECT_EQ(diagnostic["severity"], 1);
    EXPECT_EQ(diagnostic["source"], "orv");
    EXPECT_FALSE(diagnostic.contains("code"));  // errors have no name; warnings will
    EXPECT_EQ(diagnostic["range"]["start"], test.start);
    EXPECT_EQ(diagnostic["range"]["end"], test.end);
    Json related = diagnostic.value("relatedInformation", Json::array());
    ASSERT_EQ(related.size(), orvc.notes.size()) << diagnostic.dump();
    ASSERT_EQ(related.size(), test.notes.size());
    for (size_t i = 0; i < related.size(); ++i) {
      EXPECT_EQ(related[i]["message"], orvc.notes[i]);
      EXPECT_EQ(related[i]["location"]["uri"], uri);
      EXPECT_EQ(related[i]["location"]["range"]["start"], test.notes[i]);
    }
  }
}

TEST(LanguageServer, EveryChangeIsCheckedAndAFixClearsTheDiagnostics) {
  Client client;
  client.initialize();
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  client.open(uri, "var a = 1;\n");
  EXPECT_EQ(client.diagnostics(uri, 1), Json::array());
  client.change(uri, "var a = 1;\nx = max{a};\n", 2);
  Json broken = client.diagnostics(uri, 2);
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0]["message"], "Parse error, expected ';' but was '{'");
  EXPECT_EQ(broken[0]["range"]["start"], position(1, 7));
  client.change(uri, "var a = 1;\nvar x = max(a);\n", 3);
  EXPECT_EQ(client.diagnostics(uri, 3), Json::array());
  // Closing a document clears what was shown for it.
  client.change(uri, "}", 4);
  EXPECT_EQ(client.diagnostics(uri, 4).size(), 1u);
  client.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
  Json cleared = client.notification("textDocument/publishDiagnostics", [&](const Json& params) {
    return params["uri"] == uri && !params.contains("version");
  });
  EXPECT_EQ(cleared["params"]["diagnostics"], Json::array());
}

TEST(LanguageServer, EditsFasterThanCheckingEndWithTheLatestText) {
  Client client;
  client.initialize();
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  // Large enough that checking one version takes longer than reading the next.
  std::string body;
  for (int i = 0; i < 40000; ++i) body += "show(\"line " + std::to_string(i) + "\");\n";
  client.open(uri, body);
  constexpr int kLastVersion = 30;
  for (int version = 2; version <= kLastVersion; ++version) {
    // Every version but the last fails at its own line.
    std::string text = body + std::string(static_cast<size_t>(version), '\n') + "x = max{a};\n";
    if (version == kLastVersion) text = body;
    client.change(uri, text, version);
  }
  EXPECT_EQ(client.diagnostics(uri, kLastVersion), Json::array());
  // Whatever was published before the last version came in order, and nothing after it.
  client.request("shutdown");
  int previous = 0;
  for (const Json& message : client.received()) {
    if (message.value("method", "") != "textDocument/publishDiagnostics") continue;
    int version = message["params"].value("version", -1);
    EXPECT_GT(version, previous);
    EXPECT_LT(version, kLastVersion) << "published twice";
    previous = version;
  }
  client.notify("exit");
  EXPECT_EQ(client.wait(), 0);
}

// Warnings come as orvc finds them, named by their code, before the error of a source that
// fails; the warning options of the settings choose them as on orvc's command line.
TEST(LanguageServer, WarningsArePublishedWithTheirNames) {
  const std::string source = "var total = base price;\nfunc f(a) {\n}\nx = max{a};\n";
  struct Case {
    Json warnings;
    std::vector<std::pair<std::string, int>> expected;  // each diagnostic's code and severity
  };
  const Case cases[] = {
      {Json::array(), {{"joined-words", 2}, {"global-variable", 2}, {"", 1}}},
      {{"-Wno-joined-words"}, {{"global-variable", 2}, {"", 1}}},
      {{"-Werror=global-variable"}, {{"joined-words", 2}, {"global-variable", 1}, {"", 1}}},
      {{"-w"}, {{"", 1}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.warnings.dump());
    Client client;
    client.initialize({{"initializationOptions", {{"warnings", test.warnings}}}});
    std::string uri = uriOf(client.scratch().path() / "doc.orv");
    client.open(uri, source);
    Json diagnostics = client.diagnostics(uri, 1);
    ASSERT_EQ(diagnostics.size(), test.expected.size()) << diagnostics.dump();
    for (size_t i = 0; i < diagnostics.size(); ++i) {
      EXPECT_EQ(diagnostics[i].value("code", ""), test.expected[i].first);
      EXPECT_EQ(diagnostics[i]["severity"], test.expected[i].second);
    }
    if (test.expected.size() == 3) {
      EXPECT_EQ(diagnostics[0]["message"], "'base price' is read as one name, 'baseprice'");
      EXPECT_EQ(diagnostics[0]["range"]["start"], position(0, 12));
      EXPECT_EQ(diagnostics[1]["range"]["start"], position(1, 7));
    }
  }
}

// A source without tokens is a warning of engine SQF, as orvc gives it, and the literal
// translation's failure.
TEST(LanguageServer, AnEmptyDocumentWarnsInEngineModeAndFailsInLiteralMode) {
  // The same text, a comment and nothing else, is checked in both modes: severity 2 is a warning
  // in engine mode, severity 1 a failure in literal mode.
  const struct {
    const char* mode;
    int severity;
    const char* message;
  } modes[] = {
      {"engine", 2, "no tokens to translate; the SQF is empty"},
      {"literal", 1, "No tokens provided"},
  };
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.mode);
    Client client;
    client.initialize({{"initializationOptions", {{"mode", mode.mode}}}});
    std::string uri = uriOf(client.scratch().path() / "empty.orv");
    client.open(uri, "/* only a comment */\n");
    Json diagnostics = client.diagnostics(uri, 1);
    ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
    EXPECT_EQ(diagnostics[0]["severity"], mode.severity);
    EXPECT_EQ(diagnostics[0]["message"], mode.message);
  }
}

TEST(LanguageServer, DocumentsThatDoNotTranslateNeverStopTheServer) {
  Client client;
  client.initialize();
  std::string deep;
  // None of these bodies is closed, yet the expected message is about nesting: the depth has to be
  // noticed before the end of the tokens is.
  for (int i = 0; i < 10001; ++i) deep += "if a {";
  const std::pair<const char*, std::string> documents[] = {
      {"Nesting too deep", deep},
      {"No more tokens", "func f(_a, _b) { if x {"},
      {"No more tokens", std::string("x = \"\0\x01\x7F", 7)},
  };
  int n = 0;
  for (const auto& [message, text] : documents) {
    // Each text gets a URI of its own, bad0.orv, bad1.orv and so on, and the earlier ones stay
    // open while the later ones are checked.
    std::string uri = uriOf(client.scratch().path() / ("bad" + std::to_string(n++) + ".orv"));
    client.open(uri, text);
    Json diagnostics = client.diagnostics(uri, 1);
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0]["message"], message);
    // Every feature still answers for it.
    EXPECT_FALSE(client.request("textDocument/hover", at(uri, 0, 3)).contains("error"));
    EXPECT_FALSE(client.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})
                     .contains("error"));
    EXPECT_FALSE(client.request("textDocument/definition", at(uri, 0, 1)).contains("error"));
  }
  EXPECT_EQ(client.request("shutdown")["result"], nullptr);
  client.notify("exit");
  EXPECT_EQ(client.wait(), 0);
}

TEST(LanguageServer, ConfigurationChangesCheckOpenDocumentsAgain) {
  Client client;
  client.initialize({{"initializationOptions", {{"mode", "literal"}, {"warnings", {"-w"}}}}});
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  client.open(uri, "x = max{a};\n");
  EXPECT_EQ(client.diagnostics(uri, 1).size(), 1u);
  client.notify("workspace/didChangeConfiguration",
                {{"settings", {{"orv", {{"mode", "engine"}, {"warnings", Json::array()}}}}}});
  EXPECT_EQ(client.diagnostics(uri, 1).size(), 1u);
  // A setting of the wrong form is logged and changes nothing.
  client.notify("workspace/didChangeConfiguration", {{"settings", {{"orv", {{"mode", "fast"}}}}}});
  EXPECT_EQ(client.diagnostics(uri, 1).size(), 1u);
  EXPECT_NE(client.log().find("setting 'mode'"), std::string::npos) << client.log();
}

// ---- Hover --------------------------------------------------------------------------------------

TEST(LanguageServer, HoverShowsTheSqfOfTheStatementThere) {
  Client client;
  client.initialize();
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  client.open(uri,
              "var a = 1;\n"
              "func add(a, b) {\n"
              "    return a+b;\n"
              "}\n"
              "if a {\n"
              "    hint(\"\xC3\xA9\");  $setPos(player)(base);\n"
              "}\n"
              "\n"
              "x = max{a};\n"
              "y = add(1, 2) + str(Add(3));\n");
  const std::string function = "```sqf\nadd = {\na = param [0];\nb = param [1];\na+b;\n};\n```";
  struct Case {
    const char* name;
    size_t line, character;
    Json value;  // the hover's markdown, or null for no hover
  };
  const Case cases[] = {
      {"a top-level var", 0, 5, "```sqf\na = 1;\n```"},
      {"a function's name", 1, 6, function},
      // A return's SQF depends on the function around it, so the function is shown.
      {"a return inside a function", 2, 6, function},
      // The translation keeps UTF-8 text as it is, as orvc's does.
      {"a call nested in an if", 5, 6, "```sqf\n[\"\xC3\xA9\"] call hint;\n```"},
      {"a command call after it on the line", 5, 22, "```sqf\n(player) setPos (base);\n```"},
      {"the if's own line", 4, 1,
       "```sqf\nif (a) then {\n[\"\xC3\xA9\"] call hint;\n(player) setPos "
       "(base);\n};\n```"},
      {"an empty line between statements", 7, 0, nullptr},
      {"a statement that does not translate", 8, 2, nullptr},
      // The document's functions are called inside expressions, as a folder build calls them.
      {"a statement that calls the document's function", 9, 3,
       "```sqf\ny = ([1, 2] call add)+str(([3] call Add));\n```"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Json reply = client.request("textDocument/hover", at(uri, test.line, test.character));
    ASSERT_TRUE(reply.contains("result")) << reply.dump();
    if (test.value.is_null()) {
      EXPECT_EQ(reply["result"], nullptr);
      continue;
    }
    EXPECT_EQ(reply["result"]["contents"]["kind"], "markdown");
    EXPECT_EQ(reply["result"]["contents"]["value"], test.value);
  }
  Json top = client.request("textDocument/hover", at(uri, 0, 0));
  EXPECT_EQ(top["result"]["range"], Json({{"start", position(0, 0)}, {"end", position(0, 10)}}));
}

// ---- Symbols ------------------------------------------------------------------------------------

const char* const kSymbolsSource =
    "var total = 0;\n"
    "func add(a, b) {\n"
    "    var inner = 1;\n"
    "    func twice(x) { return x+x; }\n"
    "    return a+b;\n"
    "}\n"
    "if total {\n"
    "    var notTopLevel = 2;\n"
    "    func later() { }\n"
    "}\n"
    "var caf\xC3\xA9;\n";

TEST(LanguageServer, DocumentSymbolsAreTheFunctionsAndTopLevelVariables) {
  Client client;
  client.initialize();
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  client.open(uri, kSymbolsSource);
  Json symbols =
      client.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"];
  // The four are total, add, later and the variable on the last line. The variables inside the
  // function and inside the if are left out, twice is a child of add, and later is listed at the
  // top although it stands in an if.
  ASSERT_EQ(symbols.size(), 4u) << symbols.dump(2);
  // Kinds are the protocol's numbers: 12 is a function and 13 a variable.
  auto expectSymbol = [](const Json& symbol, const char* name, const char* detail, int kind,
                         Json selectionStart) {
    EXPECT_EQ(symbol["name"], name);
    EXPECT_EQ(symbol["detail"], detail);
    EXPECT_EQ(symbol["kind"], kind);
    EXPECT_EQ(symbol["selectionRange"]["start"], selectionStart);
  };
  expectSymbol(symbols[0], "total", "", 13, position(0, 4));
  expectSymbol(symbols[1], "add", "(a, b)", 12, position(1, 5));
  EXPECT_EQ(symbols[1]["selectionRange"]["end"], position(1, 8));
  EXPECT_EQ(symbols[1]["range"], Json({{"start", position(1, 0)}, {"end", position(5, 1)}}));
  ASSERT_EQ(symbols[1]["children"].size(), 1u);
  expectSymbol(symbols[1]["children"][0], "twice", "(x)", 12, position(3, 9));
  expectSymbol(symbols[2], "later", "()", 12, position(8, 9));
  // Shown as written, not as the tokenizer converts bytes from 0x80.
  expectSymbol(symbols[3], "caf\xC3\xA9", "", 13, position(10, 4));
}

TEST(LanguageServer, DocumentSymbolsAreFlatForAClientWithoutHierarchy) {
  Client client;
  // The empty capabilities object replaces the default that initialize() would fill in, so the
  // server is not told of any support for hierarchy.
  client.initialize({{"capabilities", Json::object()}});
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  client.open(uri, kSymbolsSource);
  Json symbols =
      client.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"];
  std::vector<std::string> names;
  for (const Json& symbol : symbols) {
    names.push_back(symbol["name"]);
    EXPECT_EQ(symbol["location"]["uri"], uri);
  }
  // The functions keep the order of the source. What was nesting in the other form is now a
  // container name: twice follows add and names it.
  EXPECT_EQ(names, (std::vector<std::string>{"total", "add", "twice", "later", "caf\xC3\xA9"}));
  EXPECT_EQ(symbols[2]["containerName"], "add");
}

// ---- Definition and completion ------------------------------------------------------------------

// A workspace of two files on disk, one in a subfolder, and a third opened from the editor.
struct Workspace {
  // The tests build this before they initialize the client, so that the files are already on disk
  // when the server learns of the folder.
  explicit Workspace(Client& client) : root(client.scratch().path() / "project") {
    // The library's line starts with a string holding invalid UTF-8: each byte counts as one.
    library = client.scratch().write(
        "project/lib/util.orv", "var s = \"\xE2\x82\"; func helper(x) {\n}\nfunc add(a, b) {\n}\n");
    other = client.scratch().write("project/other.orv", "func unused() {\n}\n");
    // Has no .orv ending, so its function must not turn up among the completions.
    client.scratch().write("project/notes.txt", "func ignored() {\n}\n");
    // Just a URI: the document is not written to disk and exists for the server once a test opens
    // it.
    main = uriOf(root / "main.orv");
  }
  fs::path root;
  fs::path library;
  fs::path other;
  std::string main;
};

TEST(LanguageServer, DefinitionFindsFunctionsInTheDocumentAndTheWorkspace) {
  for (bool folders : {false, true}) {
    SCOPED_TRACE(folders ? "workspaceFolders" : "rootUri");
    Client client;
    Workspace workspace(client);
    Json params;
    if (folders) {
      params["workspaceFolders"] = {{{"uri", uriOf(workspace.root)}, {"name", "project"}}};
    } else {
      params["rootUri"] = uriOf(workspace.root);
    }
    client.initialize(params);
    client.waitForLog("indexed ");
    client.open(workspace.main,
                "func add(a, b) {\n}\nadd(1, 2);\nvar r = helper(1)+missing(2);\nhelper(3);\n");
    std::string library = uriOf(workspace.library);
    struct Case {
      const char* name;
      size_t line, character;
      Json locations;  // null: none
    };
    const Case cases[] = {
        // Defined in the document itself: the document's own definition, not the library's.
        {"a call of a function of the document", 2, 1,
         Json::array({{{"uri", workspace.main},
                       {"range", {{"start", position(0, 5)}, {"end", position(0, 8)}}}}})},
        {"a call inside an expression", 3, 10,
         Json::array({{{"uri", library},
                       {"range", {{"start", position(0, 19)}, {"end", position(0, 25)}}}}})},
        {"the cursor just after the name", 4, 6,
         Json::array({{{"uri", library},
                       {"range", {{"start", position(0, 19)}, {"end", position(0, 25)}}}}})},
        {"a name defined nowhere", 3, 20, nullptr},
        {"a keyword", 3, 1, nullptr},
    };
    for (const Case& test : cases) {
      SCOPED_TRACE(test.name);
      Json reply =
          client.request("textDocument/definition", at(workspace.main, test.line, test.character));
      EXPECT_EQ(reply["result"], test.locations) << reply.dump();
    }
  }
}

TEST(LanguageServer, WatchedFilesKeepTheIndexCurrent) {
  Client client;
  Workspace workspace(client);
  client.initialize(
      {{"rootUri", uriOf(workspace.root)},
       {"capabilities",
        {{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}}}});
  // A client that can watch files is asked to watch the .orv ones.
  Json registration = client.await(
      [](const Json& message) {
        return message.value("method", "") == "client/registerCapability";
      },
      "a registration");
  const Json& wanted = registration["params"]["registrations"][0];
  EXPECT_EQ(wanted["method"], "workspace/didChangeWatchedFiles");
  EXPECT_EQ(wanted["registerOptions"]["watchers"][0]["globPattern"], "**/*.orv");
  client.send({{"jsonrpc", "2.0"}, {"id", registration["id"]}, {"result", nullptr}});
  client.waitForLog("indexed ");
  client.open(workspace.main, "fresh(1);\nhelper(2);\n");
  auto definitionAt = [&](size_t line) {
    return client.request("textDocument/definition", at(workspace.main, line, 1))["result"];
  };
  EXPECT_EQ(definitionAt(0), nullptr);
  EXPECT_EQ(definitionAt(1).size(), 1u);
  fs::path created = client.scratch().write("project/deep/er/fresh.orv", "\nfunc fresh() {\n}\n");
  fs::remove(workspace.library);
  client.notify("workspace/didChangeWatchedFiles",
                {{"changes",
                  {{{"uri", uriOf(created)}, {"type", 1}},
                   {{"uri", uriOf(workspace.library)}, {"type", 3}}}}});
  Json fresh = definitionAt(0);
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0]["uri"], uriOf(created));
  EXPECT_EQ(fresh[0]["range"]["start"], position(1, 5));
  EXPECT_EQ(definitionAt(1), nullptr);
}

TEST(LanguageServer, OpenDocumentsSpeakForTheirFilesOnDisk) {
  Client client;
  Workspace workspace(client);
  client.initialize({{"rootUri", uriOf(workspace.root)}});
  client.waitForLog("indexed ");
  client.open(workspace.main, "renamed(1);\nhelper(2);\n");
  // The library is edited in the editor: its unsaved text counts, not the file on disk.
  std::string library = uriOf(workspace.library);
  client.open(library, "func renamed() {\n}\n");
  auto definitionAt = [&](size_t line) {
    return client.request("textDocument/definition", at(workspace.main, line, 1))["result"];
  };
  ASSERT_EQ(definitionAt(0).size(), 1u);
  EXPECT_EQ(definitionAt(0)[0]["uri"], library);
  EXPECT_EQ(definitionAt(1), nullptr);
  client.notify("textDocument/didClose", {{"textDocument", {{"uri", library}}}});
  EXPECT_EQ(definitionAt(0), nullptr);
  EXPECT_EQ(definitionAt(1).size(), 1u);
}

TEST(LanguageServer, CompletionOffersKeywordsAndTheWorkspacesFunctions) {
  Client client;
  Workspace workspace(client);
  client.initialize({{"rootUri", uriOf(workspace.root)}});
  client.waitForLog("indexed ");
  client.open(workspace.main, "func local(p) {\n}\nlo");
  Json reply = client.request("textDocument/completion", at(workspace.main, 2, 2));
  std::set<std::string> keywords, functions;
  for (const Json& item : reply["result"]["items"]) {
    (item["kind"] == 14 ? keywords : functions).insert(item["label"].get<std::string>());
    if (item["label"] == "local") {
      EXPECT_EQ(item["detail"], "local(p)");
    }
  }
  EXPECT_EQ(keywords, (std::set<std::string>{"var", "if", "while", "switch", "for", "each", "func",
                                             "true", "false", "case", "default", "return", "sqf"}));
  EXPECT_EQ(functions, (std::set<std::string>{"local", "helper", "add", "unused"}));
}

// Engine SQF calls the functions of the whole workspace inside expressions, as a folder build of
// it does: those of the files on disk, and of the open documents as the editor holds them.
TEST(LanguageServer, TheWorkspacesFunctionsAreCalledAsAFolderBuildCallsThem) {
  Client client;
  Workspace workspace(client);
  const std::string source = "var r = helper(1) + missing(2) + Unused(3);\n";
  fs::path main = client.scratch().write("project/main.orv", source);
  client.initialize({{"rootUri", uriOf(workspace.root)}});
  client.open(workspace.main, source);
  orvtest::RunOptions build;
  build.args = {"-w", "project", "-o", "out"};
  build.workdir = client.scratch().path();
  ASSERT_EQ(orvtest::run(ORVC_BINARY, build).status, 0);
  const std::string folderSqf = orvtest::readFile(client.scratch().path() / "out" / "main.sqf");
  const std::string sqf = "r = ([1] call helper)+missing(2)+([3] call Unused);\n";
  EXPECT_EQ(folderSqf, sqf + "\n");
  auto translation = [&] {
    return client.request("orv/translation", {{"textDocument", {{"uri", workspace.main}}}});
  };
  EXPECT_EQ(translation()["result"], Json({{"sqf", folderSqf}}));
  Json hover = client.request("textDocument/hover", at(workspace.main, 0, 2));
  EXPECT_EQ(hover["result"]["contents"]["value"], "```sqf\n" + sqf + "```");
  // An open document speaks for its file: its unsaved function counts, its saved ones no longer.
  client.open(uriOf(workspace.other), "func missing() {\n}\n");
  EXPECT_EQ(translation()["result"],
            Json({{"sqf", "r = ([1] call helper)+([2] call missing)+Unused(3);\n\n"}}));
}

// The warnings about calls know the workspace's functions, as a folder build's do: another file's
// function is no unknown function, and a call of it with another count of arguments says where it
// is defined; a name no file defines is unknown, with the nearest function.
TEST(LanguageServer, TheWarningsAboutCallsKnowTheWorkspacesFunctions) {
  Client client;
  Workspace workspace(client);
  client.initialize({{"rootUri", uriOf(workspace.root)}});
  client.waitForLog("indexed ");
  client.open(workspace.main, "var _r = add(1) + unused() + helpr(2);\n");
  std::vector<std::string> found;
  for (const Json& diagnostic : client.diagnostics(workspace.main, 1)) {
    std::string text = diagnostic.value("code", "") + ": " + diagnostic.value("message", "");
    if (diagnostic.contains("relatedInformation")) {
      for (const Json& note : diagnostic["relatedInformation"]) {
        text += " / " + note.value("message", "");
      }
    }
    found.push_back(text);
  }
  EXPECT_EQ(found, (std::vector<std::string>{
                       "arguments: 'add' takes 2 arguments (a, b), this call passes 1 / 'add' is "
                       "defined in " +
                           workspace.library.string(),
                       "unknown-function: 'helpr' is neither a function of the run nor an SQF "
                       "command: 'helpr (…)' is a syntax error in the engine / the nearest "
                       "function is 'helper'"}));
}

// A document's warnings about calls follow the functions the other open documents define: each
// open, change and close of one that changes them checks the others again.
TEST(LanguageServer, OpenDocumentsAreCheckedAgainWhenAnothersFunctionsChange) {
  Client client;
  client.initialize();
  const std::string caller = uriOf(client.scratch().path() / "caller.orv");
  const std::string library = uriOf(client.scratch().path() / "library.orv");
  // The code and the note of each diagnostic of `caller` that the next publication for it holds.
  auto published = [&client, &caller] {
    Json params = client.notification("textDocument/publishDiagnostics",
                                      [&](const Json& p) { return p["uri"] == caller; })["params"];
    std::vector<std::string> found;
    for (const Json& diagnostic : params["diagnostics"]) {
      std::string text = diagnostic.value("code", "");
      for (const Json& note : diagnostic.value("relatedInformation", Json::array()))
        text += " / " + note.value("message", "");
      found.push_back(text);
    }
    return found;
  };
  using Found = std::vector<std::string>;
  client.open(caller, "var _r = twice(2);\n");
  EXPECT_EQ(published(), Found{"unknown-function"});
  client.open(library, "func twice(_x) { return _x*2; }\n");
  EXPECT_EQ(published(), Found{});
  client.change(library, "func twice2(_x) { return _x*2; }\n", 2);
  EXPECT_EQ(published(), Found{"unknown-function / the nearest function is 'twice2'"});
  client.notify("textDocument/didClose", {{"textDocument", {{"uri", library}}}});
  EXPECT_EQ(published(), Found{"unknown-function"});
}

// ---- The whole translation ----------------------------------------------------------------------

TEST(LanguageServer, TranslationRequestAndCommandGiveOrvcsOutput) {
  Client client;
  client.initialize();
  const std::string source = "var a = 1;\nfunc add(a, b) {\n    return a+b;\n}\nadd(a, 2);\n";
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  client.open(uri, source);
  orvtest::ScratchDir dir;
  dir.write("f.orv", source);
  orvtest::RunOptions options;
  options.args = {"f.orv"};
  options.workdir = dir.path();
  std::string sqf = orvtest::run(ORVC_BINARY, options).out;
  ASSERT_FALSE(sqf.empty());

  Json byRequest = client.request("orv/translation", {{"textDocument", {{"uri", uri}}}});
  EXPECT_EQ(byRequest["result"], Json({{"sqf", sqf}}));
  for (Json argument : {Json(uri), Json({{"uri", uri}})}) {
    Json byCommand = client.request("workspace/executeCommand", {{"command", "orv.showTranslation"},
                                                                 {"arguments", {argument}}});
    EXPECT_EQ(byCommand["result"], Json({{"sqf", sqf}}));
  }

  // A file that is not open is read from disk; one that fails gives its failure's message, and
  // where, as a diagnostic after its warnings (here that the file is not UTF-8). Invalid UTF-8
  // bytes count one unit each.
  fs::path disk = client.scratch().write("disk.orv", "\xFF\xFEx = max{a};\n");
  Json failed = client.request("orv/translation", {{"textDocument", {{"uri", uriOf(disk)}}}});
  EXPECT_EQ(failed["error"]["code"], -32803);
  EXPECT_EQ(failed["error"]["message"], "Parse error, expected ';' but was '{'");
  const Json& reported = failed["error"]["data"]["diagnostics"];
  ASSERT_EQ(reported.size(), 2u) << reported.dump();
  EXPECT_EQ(reported[0].value("code", ""), "encoding");
  EXPECT_EQ(reported[0]["range"]["start"], position(0, 0));
  EXPECT_EQ(reported[1]["range"]["start"], position(0, 9));

  Json missing = client.request(
      "orv/translation", {{"textDocument", {{"uri", uriOf(client.scratch().path() / "no")}}}});
  EXPECT_EQ(missing["error"]["code"], -32602);
  Json unknown = client.request("workspace/executeCommand", {{"command", "orv.frob"}});
  EXPECT_EQ(unknown["error"]["code"], -32602);
}

// ---- Malformed input ----------------------------------------------------------------------------

TEST(LanguageServer, MalformedMessagesGetTheProtocolsErrorsAndTheServerGoesOn) {
  Client client;
  // Before initialize, requests are refused.
  EXPECT_EQ(client.request("textDocument/hover", at("file:///a.orv", 0, 0))["error"]["code"],
            -32002);
  client.initialize();
  struct Case {
    const char* name;
    std::string bytes;
    Json id;   // of the reply
    int code;  // its error code
  };
  // The reply carries the id wherever it could be read, as in the case with id 8, and null
  // otherwise. The codes are JSON-RPC's: -32700 for a body that cannot be parsed, -32600 for an
  // invalid request, -32601 for an unknown method and -32602 for invalid parameters.
  const Case cases[] = {
      {"a body that is not JSON", frame("{\"jsonrpc\": \"2.0\", \"id\": 7, "), nullptr, -32700},
      {"a body that is no UTF-8", frame("{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"\xFF\"}"),
       nullptr, -32700},
      {"a JSON array", frame("[1, 2]"), nullptr, -32600},
      {"an id of the wrong type", frame(R"({"jsonrpc":"2.0","id":{},"method":"shutdown"})"),
       nullptr, -32600},
      {"a method that is no string", frame(R"({"jsonrpc":"2.0","id":8,"method":5})"), 8, -32600},
      {"an unknown method", frame(R"({"jsonrpc":"2.0","id":"nine","method":"orv/frob"})"), "nine",
       -32601},
      {"params that are no object",
       frame(R"({"jsonrpc":"2.0","id":10,"method":"shutdown",)"
             R"("params":3})"),
       10, -32602},
      {"hover without a position",
       frame(R"({"jsonrpc":"2.0","id":11,"method":"textDocument/hover",)"
             R"("params":{"textDocument":{"uri":"file:///a.orv"}}})"),
       11, -32602},
      {"initialize twice", frame(R"({"jsonrpc":"2.0","id":12,"method":"initialize","params":{}})"),
       12, -32600},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    client.sendRaw(test.bytes);
    // Each reply is taken before the next message goes out, so the cases that share a null id
    // cannot be mixed up.
    Json reply = client.replyTo(test.id);
    EXPECT_EQ(reply["error"]["code"], test.code) << reply.dump();
  }
  // Framing with no usable body, and notifications nobody handles, get no reply; the server keeps
  // reading past them.
  client.sendRaw("Content-Type: text/plain\r\n\r\n");
  client.sendRaw("Content-Length: twelve\r\n\r\n");
  client.notify("orv/unknownNotification");
  client.notify("textDocument/didOpen", {{"textDocument", 5}});
  client.notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///never-opened"}}}});
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  client.open(uri, "var a = 1;\n");
  // An ordinary document is still checked, which shows that the server found its way to the next
  // header.
  EXPECT_EQ(client.diagnostics(uri, 1), Json::array());
  EXPECT_EQ(client.request("shutdown")["result"], nullptr);
  EXPECT_EQ(client.request("textDocument/hover", at(uri, 0, 0))["error"]["code"], -32600);
  // Every expected reply has been taken out of the queue by now, so an answer to one of the
  // messages that deserve none would be left here.
  for (const Json& message : client.received()) {
    ADD_FAILURE() << "unexpected message: " << message.dump();
  }
  client.notify("exit");
  EXPECT_EQ(client.wait(), 0);
  EXPECT_NE(client.log().find("unknown method 'orv/frob'"), std::string::npos) << client.log();
}

TEST(LanguageServer, AMessageCutOffByTheEndOfInputEndsTheServer) {
  Client client;
  client.initialize();
  // The header promises 100 bytes and just 10 follow, so the server is still waiting for the body
  // when its input closes.
  client.sendRaw("Content-Length: 100\r\n\r\n{\"jsonrpc\"");
  client.closeInput();
  EXPECT_EQ(client.wait(), 1);
  EXPECT_NE(client.log().find("the input ended inside a message"), std::string::npos)
      << client.log();
}

// A body is parsed as its bytes arrive: one that comes in pieces, split inside a UTF-8 letter and
// longer than one read, with the next message right behind its last piece, is read whole, and the
// server goes on from the next header.
TEST(LanguageServer, ABodyThatComesInPiecesIsReadWhole) {
  Client client;
  client.initialize();
  std::string source;
  size_t lines = 0;
  for (; source.size() < (size_t{5} << 20) / 2; ++lines) {
    source += "show(\"line " + std::to_string(lines) + " \xC3\xA9\");\n";
  }
  source += "x = \"\xC3\xA9\"+max{a};\n";
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  std::string message = frame(Json{
      {"jsonrpc", "2.0"},
      {"method", "textDocument/didOpen"},
      {"params",
       {{"textDocument", {{"uri", uri}, {"languageId", "orv"}, {"version", 1}, {"text", source}}}}}}
                                  .dump());
  size_t split = message.rfind("\xC3\xA9") + 1;
  client.sendRaw(message.substr(0, split));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // so the pieces arrive separately
  client.sendRaw(message.substr(split) +
                 frame(R"({"jsonrpc":"2.0","id":"after","method":"shutdown"})"));
  Json diagnostics = client.diagnostics(uri, 1);
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
  EXPECT_EQ(diagnostics[0]["message"], orvcReport(source).message);
  // '(' is the 12th character of the last line: the letter split in two is one.
  EXPECT_EQ(diagnostics[0]["range"]["start"], position(lines, 11));
  EXPECT_EQ(client.replyTo("after")["result"], nullptr);
  client.notify("exit");
  EXPECT_EQ(client.wait(), 0);
}

// ---- Hostile values -----------------------------------------------------------------------------

std::string repeatText(std::string_view piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text.append(piece);
  return text;
}

// `inner` inside `depth` arrays, as JSON text: no JSON library builds it, since one that writes a
// value out recurses as deep.
std::string inArrays(size_t depth, std::string_view inner = "") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

// A client controls how deep its values nest: an id, a setting or params nested a hundred thousand
// deep are refused or left out like any value of the wrong form, and the server goes on.
TEST(LanguageServer, DeeplyNestedValuesAreRefusedLikeOthersOfTheWrongForm) {
  Client client;
  const std::string deepSettings = R"({"warnings":)" + inArrays(100000) + "}";
  client.sendRaw(frame(R"({"jsonrpc":"2.0","id":"init","method":"initialize","params":)"
                       R"({"processId":null,"capabilities":{},"initializationOptions":)" +
                       deepSettings + "}}"));
  EXPECT_TRUE(client.replyTo("init")["result"].contains("capabilities"));
  client.notify("initialized");
  struct Case {
    const char* name;
    std::string body;
    Json id;   // of the reply, if one is due
    int code;  // its error code
  };
  const Case cases[] = {
      {"an id in arrays",
       R"({"jsonrpc":"2.0","id":)" + inArrays(150000) + R"(,"method":"shutdown"})", nullptr,
       -32600},
      {"an id in objects",
       R"({"jsonrpc":"2.0","id":)" + repeatText(R"({"a":)", 100000) + "1" +
           std::string(100000, '}') + R"(,"method":"shutdown"})",
       nullptr, -32600},
      {"a reply's id",
       R"({"jsonrpc":"2.0","id":)" + inArrays(150000) + R"(,"error":{"code":1,"message":"x"}})",
       Json(), 0},
      {"params in arrays",
       R"({"jsonrpc":"2.0","id":"params","method":"textDocument/hover","params":)" +
           inArrays(150000) + "}",
       "params", -32602},
      {"a document in arrays",
       R"({"jsonrpc":"2.0","id":"document","method":"textDocument/hover","params":)"
       R"({"textDocument":)" +
           inArrays(150000) + "}}",
       "document", -32602},
      {"settings changed",
       R"({"jsonrpc":"2.0","method":"workspace/didChangeConfiguration",)"
       R"("params":{"settings":{"orv":)" +
           deepSettings + "}}}",
       Json(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client.sendRaw(frame(c.body));
    if (c.code != 0) {
      EXPECT_EQ(client.replyTo(c.id)["error"]["code"], c.code);
    }
  }
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  client.open(uri, "x = max(a)\n");
  EXPECT_EQ(client.diagnostics(uri, 1).size(), 1u);
  EXPECT_EQ(client.request("shutdown")["result"], nullptr);
  client.notify("exit");
  EXPECT_EQ(client.wait(), 0);
  EXPECT_NE(client.log().find("setting 'warnings': an array is no -W option"), std::string::npos)
      << client.log();
}

// A document of one long line, each statement on it worth a warning: every diagnostic stands
// where orvc puts it, in as little time per diagnostic on a line of 320 KB as on a short one, and
// a document shows at most 1000 of them, the errors first, with one more that counts the rest.
TEST(LanguageServer, ALongLineWithManyDiagnostics) {
  struct Case {
    const char* name;
    std::string statement;  // repeated
    size_t units;           // its length in UTF-16 code units
    std::string end;        // after the repeats
    bool fails;
  };
  const Case cases[] = {
      {"ASCII", "hint(1);", 8, "", false},
      {"letters beyond ASCII", "hint(\"\xC3\xA9\xF0\x9F\x98\x80\");", 12, "", false},
      {"failing at its end", "hint(1);", 8, "x = 1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Client client;
    client.initialize();
    const size_t repeats = (size_t{320} << 10) / c.statement.size();
    std::string text;
    for (size_t i = 0; i < repeats; ++i) text += c.statement;
    text += c.end;
    std::string uri = uriOf(client.scratch().path() / "long.orv");
    client.open(uri, text);
    Json diagnostics = client.diagnostics(uri, 1);
    ASSERT_EQ(diagnostics.size(), 1001u);
    size_t warnings = c.fails ? 999 : 1000;
    for (size_t i = 0; i < warnings; ++i) {
      ASSERT_EQ(diagnostics[i]["range"]["start"], position(0, i * c.units)) << i;
      ASSERT_EQ(diagnostics[i]["severity"], 2) << i;
      ASSERT_EQ(diagnostics[i]["relatedInformation"][0]["location"]["range"]["start"],
                position(0, i * c.units))
          << i;
    }
    if (c.fails) {
      EXPECT_EQ(diagnostics[999]["severity"], 1);
      EXPECT_EQ(diagnostics[999]["message"], "No more tokens");
      // At the blank after '=', as orvc reports it.
      EXPECT_EQ(diagnostics[999]["range"]["start"], position(0, repeats * c.units + 3));
    }
    const Json& closing = diagnostics[1000];
    EXPECT_EQ(closing["severity"], 3);
    EXPECT_EQ(closing["range"]["start"], position(0, warnings * c.units));
    EXPECT_EQ(closing["message"], std::to_string(repeats - warnings) +
                                      " more diagnostics not shown (at most 1000 are shown for a "
                                      "file; orvc reports them all)");
    // The translation request answers in orvc's time, and the server answers the next request.
    Json translation = client.request("orv/translation", {{"textDocument", {{"uri", uri}}}});
    if (c.fails) {
      EXPECT_EQ(translation["error"]["data"]["diagnostics"].size(), 1001u);
    } else {
      EXPECT_TRUE(translation["result"]["sqf"].is_string());
    }
    EXPECT_FALSE(client.request("textDocument/hover", at(uri, 0, 3)).contains("error"));
    EXPECT_EQ(client.request("shutdown")["result"], nullptr);
    client.notify("exit");
    EXPECT_EQ(client.wait(), 0);
  }
}

// Text a report quotes, from the document or from a message, has its control characters escaped
// as orvc escapes them, in the diagnostics, the replies and the log alike.
TEST(LanguageServer, QuotedControlCharactersAreEscaped) {
  Client client;
  client.initialize();
  const std::string source = "switch a { \x1b[2Jfoo }";
  std::string uri = uriOf(client.scratch().path() / "doc.orv");
  client.open(uri, source);
  Json diagnostics = client.diagnostics(uri, 1);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0]["message"], "Parse error, expected '}' but was '\\x1b[2Jfoo'");
  EXPECT_EQ(diagnostics[0]["message"], orvcReport(source).message);
  Json failed = client.request("orv/translation", {{"textDocument", {{"uri", uri}}}});
  EXPECT_EQ(failed["error"]["message"], "Parse error, expected '}' but was '\\x1b[2Jfoo'");
  Json unknown = client.request("orv/\x1b[2J\x07");
  EXPECT_EQ(unknown["error"]["message"], "unknown method 'orv/\\x1b[2J\\x07'");
  EXPECT_EQ(client.request("shutdown")["result"], nullptr);
  client.notify("exit");
  EXPECT_EQ(client.wait(), 0);
  const std::string log = client.log();
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
  EXPECT_NE(log.find("unknown method 'orv/\\x1b[2J\\x07'"), std::string::npos) << log;
}

// Memory that runs out (here under an address-space limit, on a document of 300 MB) ends the
// server with status 2 and a line in its log, never an abort.
TEST(LanguageServer, MemoryThatRunsOutEndsTheServerWithItsReason) {
  ORVTEST_SKIP_WITHOUT(orvtest::Feature::kAddressSpaceLimit);
  Client client(rlim_t{768} << 20);
  client.initialize();
  Json open = {{"jsonrpc", "2.0"},
               {"method", "textDocument/didOpen"},
               {"params",
                {{"textDocument",
                  {{"uri", uriOf(client.scratch().path() / "huge.orv")},
                   {"languageId", "orv"},
                   {"version", 1},
                   {"text", std::string(size_t{300} << 20, 'a')}}}}}};
  client.sendRaw(frame(open.dump()), true);
  EXPECT_EQ(client.wait(), 2);
  EXPECT_NE(client.log().find("orv-language-server: out of memory\n"), std::string::npos)
      << client.log().substr(0, 2000);
}

}  // namespace
