/*
 * Connects the protocol's messages to the features. The dispatcher asks admit() whether the
 * current state allows a message, then a handler reads its parameters by checked paths and passes
 * the document, the index and the settings on. Each change of an open document ends in check(),
 * which hands the text to the checker and has the other documents checked again when the function
 * names it defines change. Translations run on the request thread with their own copy of what they
 * need, and progress on the workspace walk is written from the walk's thread.
 */
#include "lsp/server.h"

#include <initializer_list>

#include "lsp/codeActions.h"
#include "lsp/diagnosticsText.h"
#include "lsp/features.h"
#include "lsp/folding.h"
#include "lsp/formatting.h"
#include "lsp/log.h"
#include "lsp/rename.h"
#include "lsp/semanticTokens.h"
#include "lsp/settings.h"
#include "lsp/signatureHelp.h"
#include "lsp/uri.h"

#ifndef ORV_VERSION
#define ORV_VERSION "unknown"
#endif

namespace orv::lsp {

namespace {

constexpr std::string_view kShowTranslation = "orv.showTranslation";
constexpr int kIncrementalSync = 2;
constexpr int kMessageWarning = 2;
// The create request and the reports that follow must carry the same token, or the client cannot
// match them.
constexpr std::string_view kIndexProgress = "orv-index";
constexpr int kFileDeleted = 3;

// The member at `path` below `value`; null when a step is missing or not an object.
const Json* member(const Json& value, std::initializer_list<const char*> path) {
  // The result points into `value`, so it holds only while that JSON lives and the member is
  // neither moved nor erased.
  const Json* at = &value;
  for (const char* key : path) {
    if (!at->is_object()) return nullptr;
    auto found = at->find(key);
    if (found == at->end()) return nullptr;
    at = &*found;
  }
  return at;
}

// Points at the string inside the JSON rather than copying it; a member of another type counts as
// missing.
const std::string* stringMember(const Json& value, std::initializer_list<const char*> path) {
  const Json* found = member(value, path);
  return found && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

// Makes the later get<size_t>() calls sound: a negative number would wrap to a huge offset, and
// 3.0 is not an integer here. An unsigned value beyond the int64_t range turns negative in the
// conversion and is refused too.
bool isCount(const Json* value) {
  return value && value->is_number_integer() && value->get<int64_t>() >= 0;
}

std::optional<Position> positionMember(const Json& params) {
  const Json* line = member(params, {"position", "line"});
  const Json* character = member(params, {"position", "character"});
  if (!isCount(line) || !isCount(character)) return std::nullopt;
  return Position{line->get<size_t>(), character->get<size_t>()};
}

RpcError invalidParams(std::string message) {
  return RpcError{rpc::kInvalidParams, std::move(message), nullptr};
}

std::optional<Range> rangeMember(const Json& params) {
  const Json* startLine = member(params, {"range", "start", "line"});
  const Json* startCharacter = member(params, {"range", "start", "character"});
  const Json* endLine = member(params, {"range", "end", "line"});
  const Json* endCharacter = member(params, {"range", "end", "character"});
  if (!isCount(startLine) || !isCount(startCharacter) || !isCount(endLine) ||
      !isCount(endCharacter)) {
    return std::nullopt;
  }
  return Range{{startLine->get<size_t>(), startCharacter->get<size_t>()},
               {endLine->get<size_t>(), endCharacter->get<size_t>()}};
}

// Applies one entry of didChange's contentChanges: a whole new text, or a range replaced.
bool applyChange(std::string& text, const Json& change) {
  const std::string* replacement = stringMember(change, {"text"});
  if (!replacement) return false;
  // Only an absent range means a whole new text. A range that is present but null finds no counts
  // below, and the change is refused.
  const Json* range = member(change, {"range"});
  if (!range) {
    text = *replacement;
    return true;
  }
  const Json* startLine = member(*range, {"start", "line"});
  const Json* startCharacter = member(*range, {"start", "character"});
  const Json* endLine = member(*range, {"end", "line"});
  const Json* endCharacter = member(*range, {"end", "character"});
  if (!isCount(startLine) || !isCount(startCharacter) || !isCount(endLine) ||
      !isCount(endCharacter)) {
    return false;
  }
  // Built anew for each change, because a range refers to the text that the change before it left
  // behind. In "ab\ncd" the range from 0:1 to 1:1 covers the offsets 1 to 4, so replacing it by
  // "X" gives "aXd".
  LineIndex lines(text);
  size_t begin = lines.offsetOf({startLine->get<size_t>(), startCharacter->get<size_t>()});
  size_t end = lines.offsetOf({endLine->get<size_t>(), endCharacter->get<size_t>()});
  // Without this test a reversed range would make end - begin wrap around, and the replacement
  // would swallow the rest of the text.
  if (end < begin) return false;
  text.replace(begin, end - begin, *replacement);
  return true;
}

}  // namespace

// The gate and the handlers capture `this`, so the server must stay at one address for as long as
// the dispatcher can call them.
Server::Server(MessageWriter& writer)
    : writer_(writer), dispatcher_(writer), checker_(writer, publishDiagnosticsText) {
  dispatcher_.setGate(
      [this](std::string_view method, bool request) { return admit(method, request); });
  registerHandlers();
}

// An empty result lets the message through. `exit` passes in every state, so that a client can end
// a server it never initialized; `initialize` passes once, and after a shutdown nothing but `exit`
// does.
std::optional<RpcError> Server::admit(std::string_view method, bool /*request*/) const {
  if (method == "exit") return std::nullopt;
  switch (state_) {
    case State::Uninitialized:
      if (method == "initialize") return std::nullopt;
      return RpcError{rpc::kServerNotInitialized, "the server is not initialized yet", nullptr};
    case State::Running:
      if (method == "initialize") {
        return RpcError{rpc::kInvalidRequest, "the server is initialized already", nullptr};
      }
      return std::nullopt;
    case State::ShutDown:
    case State::Exited:
      return RpcError{rpc::kInvalidRequest, "the server is shut down", nullptr};
  }
  return std::nullopt;
}

void Server::registerHandlers() {
  dispatcher_.onRequest("initialize", [this](Json& params) { return initialize(params); });
  dispatcher_.onNotification("initialized", [this](Json&) { initialized(); });
  dispatcher_.onRequest("shutdown", [this](Json&) -> Reply {
    // Only the state changes here. From now on admit() refuses everything but `exit`, whose
    // handler reads this state to choose the status.
    state_ = State::ShutDown;
    return Json(nullptr);
  });
  dispatcher_.onNotification("exit", [this](Json&) {
    // The status is 0 only when `shutdown` came first; an exit from any other state counts as a
    // failure.
    exitStatus_ = state_ == State::ShutDown ? 0 : 1;
    state_ = State::Exited;
  });
  dispatcher_.onNotification("textDocument/didOpen", [this](Json& params) { didOpen(params); });
  dispatcher_.onNotification("textDocument/didChange", [this](Json& params) { didChange(params); });
  dispatcher_.onNotification("textDocument/didClose", [this](Json& params) { didClose(params); });
  dispatcher_.onNotification("workspace/didChangeConfiguration",
                             [this](Json& params) { didChangeConfiguration(params); });
  dispatcher_.onNotification("workspace/didChangeWatchedFiles",
                             [this](Json& params) { didChangeWatchedFiles(params); });

  dispatcher_.onRequest("textDocument/hover", [this](Json& params) -> Reply {
    // The handlers that take a document share this order: a missing URI is reported first, then a
    // malformed position or range. A well-formed request for a document that is not open is no
    // error and gets an empty answer.
    std::optional<RpcError> error;
    const Document* document = requestedDocument(params, error);
    std::optional<Position> position = positionMember(params);
    if (error) return *error;
    if (!position) return invalidParams("position must hold a line and a character");
    if (!document) return Json(nullptr);
    // A statement translated alone calls the document's own functions too.
    return hover(*document, *position, withFunctions(""));
  });
  dispatcher_.onRequest("textDocument/documentSymbol", [this](Json& params) -> Reply {
    std::optional<RpcError> error;
    const Document* document = requestedDocument(params, error);
    if (error) return *error;
    if (!document) return Json::array();
    return documentSymbols(*document, hierarchicalSymbols_, options_.mode);
  });
  dispatcher_.onRequest("textDocument/definition", [this](Json& params) -> Reply {
    std::optional<RpcError> error;
    const Document* document = requestedDocument(params, error);
    std::optional<Position> position = positionMember(params);
    if (error) return *error;
    if (!position) return invalidParams("position must hold a line and a character");
    if (!document) return Json(nullptr);
    return definition(*document, *position, documents_, index_, options_.mode);
  });
  dispatcher_.onRequest("textDocument/formatting", [this](Json& params) -> Reply {
    std::optional<RpcError> error;
    const Document* document = requestedDocument(params, error);
    if (error) return *error;
    if (!document) return Json(nullptr);
    return formatDocument(*document);
  });
  dispatcher_.onRequest("textDocument/rangeFormatting", [this](Json& params) -> Reply {
    std::optional<RpcError> error;
    const Document* document = requestedDocument(params, error);
    std::optional<Range> range = rangeMember(params);
    if (error) return *error;
    if (!range) return invalidParams("range must hold a start and an end");
    if (!document) return Json(nullptr);
    return formatRange(*document, *range);
  });
  dispatcher_.onRequest("textDocument/codeAction", [this](Json& params) -> Reply {
    std::optional<RpcError> error;
    const Document* document = requestedDocument(params, error);
    std::optional<Range> range = rangeMember(params);
    if (error) return *error;
    if (!range) return invalidParams("range must hold a start and an end");
    if (!document) return Json::array();
    const Json* context = member(params, {"context"});
    return codeActions(*document, *range, context ? *context : Json::object(), options_);
  });
  dispatcher_.onRequest("textDocument/prepareRename", [this](Json& params) -> Reply {
    return atPosition(params, nullptr, [this](const Document& document, Position position) {
      return prepareRename(document, position, options_.mode);
    });
  });
  dispatcher_.onRequest("textDocument/rename", [this](Json& params) -> Reply {
    // Tested before the wait, so that a malformed request is answered at once instead of after the
    // walk.
    const std::string* name = stringMember(params, {"newName"});
    if (!name) return invalidParams("newName must be a string");
    // A rename must reach every file: it waits for the walk of the workspace.
    index_.waitForWalk();
    return atPosition(params, nullptr, [&](const Document& document, Position position) {
      return rename(document, position, *name, documents_, index_, options_.mode);
    });
  });
  dispatcher_.onRequest("textDocument/references", [this](Json& params) -> Reply {
    const Json* declarations = member(params, {"context", "includeDeclaration"});
    // Comparing with `true` also covers a member of the wrong type: it is simply unequal, where
    // get<bool>() would throw.
    bool withDeclarations = declarations && *declarations == true;
    // As for a rename, an index still being filled would leave out places in files not yet read.
    index_.waitForWalk();
    return atPosition(params, nullptr, [&](const Document& document, Position position) {
      return references(document, position, withDeclarations, documents_, index_, options_.mode);
    });
  });
  dispatcher_.onRequest("textDocument/documentHighlight", [this](Json& params) -> Reply {
    return atPosition(params, nullptr, [this](const Document& document, Position position) {
      return documentHighlight(document, position, options_.mode);
    });
  });
  dispatcher_.onRequest("textDocument/signatureHelp", [this](Json& params) -> Reply {
    return atPosition(params, nullptr, [this](const Document& document, Position position) {
      return signatureHelp(document, position, documents_, index_, options_.mode);
    });
  });
  dispatcher_.onRequest("workspace/symbol", [this](Json& params) -> Reply {
    // A missing query is not an error but is treated like an empty one.
    const std::string* query = stringMember(params, {"query"});
    return workspaceSymbols(query ? *query : "", documents_, index_, options_.mode);
  });
  dispatcher_.onRequest("textDocument/foldingRange", [this](Json& params) -> Reply {
    std::optional<RpcError> error;
    const Document* document = requestedDocument(params, error);
    if (error) return *error;
    if (!document) return Json::array();
    return foldingRanges(*document, options_.mode);
  });
  dispatcher_.onRequest("textDocument/semanticTokens/full", [this](Json& params) -> Reply {
    std::optional<RpcError> error;
    const Document* document = requestedDocument(params, error);
    if (error) return *error;
    if (!document) return Json(nullptr);
    return semanticTokens(*document, options_.mode, 0, document->text->size());
  });
  dispatcher_.onRequest("textDocument/semanticTokens/range", [this](Json& params) -> Reply {
    std::optional<RpcError> error;
    const Document* document = requestedDocument(params, error);
    std::optional<Range> range = rangeMember(params);
    if (error) return *error;
    if (!range) return invalidParams("range must hold a start and an end");
    if (!document) return Json(nullptr);
    // The offsets must come from the line index of the same text that semanticTokens() reads, as
    // it compares them with token offsets in bytes. A token that lies partly in the range is sent
    // whole.
    const LineIndex& lines = document->parsed(options_.mode).lines;
    return semanticTokens(*document, options_.mode, lines.offsetOf(range->start),
                          lines.offsetOf(range->end));
  });
  dispatcher_.onRequest("textDocument/completion", [this](Json&) -> Reply {
    return completion(documents_, index_, options_.mode);
  });
  // A deferred request is answered through `respond`, perhaps after the handler has returned and
  // from another thread. Each path must either call it or hand it on, or the client waits for an
  // answer that does not come.
  dispatcher_.onDeferredRequest("orv/translation", [this](Json& params, Responder respond) {
    const std::string* uri = stringMember(params, {"textDocument", "uri"});
    if (!uri) return respond(invalidParams("textDocument.uri must be a string"));
    translateLater(*uri, std::move(respond));
  });
  dispatcher_.onDeferredRequest("workspace/executeCommand", [this](Json& params,
                                                                   Responder respond) {
    const std::string* command = stringMember(params, {"command"});
    if (!command || *command != kShowTranslation) {
      return respond(invalidParams("the one command is '" + std::string(kShowTranslation) + "'"));
    }
    // The argument is the document's URI, or an object that holds it.
    const Json* arguments = member(params, {"arguments"});
    // Only the first argument counts. A missing list, one that is not an array and an empty one
    // all leave null here and end in the error below.
    const Json* argument =
        arguments && arguments->is_array() && !arguments->empty() ? &(*arguments)[0] : nullptr;
    const std::string* uri = nullptr;
    if (argument && argument->is_string()) {
      uri = argument->get_ptr<const std::string*>();
    } else if (argument) {
      // An argument that is neither a string nor an object, such as a number, finds no member
      // either and leaves the URI null.
      uri = stringMember(*argument, {"uri"});
      if (!uri) uri = stringMember(*argument, {"textDocument", "uri"});
    }
    if (!uri) return respond(invalidParams("orv.showTranslation takes the document's URI"));
    translateLater(*uri, std::move(respond));
  });
}

void Server::translateLater(const std::string& uri, Responder respond) {
  // The text as it stands now, and the settings: later messages may change both meanwhile.
  const Document* document = documents_.find(uri);
  // Sharing the text keeps it alive for the thread even when the document is changed or closed
  // before the work starts. For a document that is not open the pointer is null, and translation()
  // is called with that.
  std::shared_ptr<const std::string> text = document ? document->text : nullptr;
  // withFunctions() runs here, while the capture is built, and not on the request thread: the work
  // itself then reads neither the documents, the index nor the settings of the server.
  requests_.post([uri, text, options = withFunctions(uri), respond = std::move(respond)] {
    respond(translation(uri, text, options));
  });
}

// Records what the client can do, the folders and the settings, but starts no walk: that waits for
// initialized(). The folders, the progress callbacks and the mode must therefore all be settled
// here first.
Reply Server::initialize(const Json& params) {
  const Json* symbols = member(params, {"capabilities", "textDocument", "documentSymbol",
                                        "hierarchicalDocumentSymbolSupport"});
  hierarchicalSymbols_ = symbols && *symbols == true;
  const Json* watching =
      member(params, {"capabilities", "workspace", "didChangeWatchedFiles", "dynamicRegistration"});
  registerWatchedFiles_ = watching && *watching == true;
  const Json* progress = member(params, {"capabilities", "window", "workDoneProgress"});
  workDoneProgress_ = progress && *progress == true;

  std::vector<std::string> folders;
  if (const Json* list = member(params, {"workspaceFolders"}); list && list->is_array()) {
    for (const Json& folder : *list) {
      const std::string* uri = stringMember(folder, {"uri"});
      if (std::optional<std::string> path = uri ? pathOfUri(*uri) : std::nullopt) {
        folders.push_back(*path);
      }
    }
  }
  // The older members are only a fallback for a client that names no usable folder. rootPath is
  // read only when rootUri is not a string; a rootUri that yields no path leaves the server
  // without folders.
  if (folders.empty()) {
    if (const std::string* uri = stringMember(params, {"rootUri"})) {
      if (std::optional<std::string> path = pathOfUri(*uri)) folders.push_back(*path);
    } else if (const std::string* path = stringMember(params, {"rootPath"})) {
      folders.push_back(*path);
    }
  }
  // belowFolders() expects the slash right after the folder's name, so "/work/" becomes "/work".
  // The root "/" keeps its one character.
  for (std::string& folder : folders) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  }
  index_.setFolders(std::move(folders));
  // The callbacks have to be in place before initialized() starts the walk that calls them.
  if (workDoneProgress_) showProgress();
  // An unknown setting may be reported from here before the answer to `initialize` is sent; the
  // protocol allows window/showMessage at that point.
  if (const Json* settings = member(params, {"initializationOptions"})) applySettings(*settings);
  state_ = State::Running;
  // Clients go by this list, so an entry needs its handler in registerHandlers(), and a new
  // standard request needs an entry here to be used.
  Json capabilities = {
      {"positionEncoding", "utf-16"},
      {"textDocumentSync", {{"openClose", true}, {"change", kIncrementalSync}}},
      {"hoverProvider", true},
      {"documentSymbolProvider", true},
      {"definitionProvider", true},
      {"completionProvider", Json::object()},
      {"documentFormattingProvider", true},
      {"documentRangeFormattingProvider", true},
      {"codeActionProvider", {{"codeActionKinds", {"quickfix", kFixAllKind}}}},
      {"renameProvider", {{"prepareProvider", true}}},
      {"referencesProvider", true},
      {"documentHighlightProvider", true},
      {"signatureHelpProvider", {{"triggerCharacters", {"(", ","}}}},
      {"workspaceSymbolProvider", true},
      {"foldingRangeProvider", true},
      {"semanticTokensProvider",
       {{"legend", semanticTokensLegend()}, {"full", true}, {"range", true}}},
      {"executeCommandProvider", {{"commands", {kShowTranslation}}}},
  };
  return Json{{"capabilities", std::move(capabilities)},
              {"serverInfo", {{"name", "orv-language-server"}, {"version", ORV_VERSION}}}};
}

void Server::initialized() {
  // The mode goes first because the walk tokenizes by it.
  index_.setMode(options_.mode);
  index_.indexFolders();
  // Without folders there is nothing to watch, and a client that did not announce dynamic
  // registration need not understand the request.
  if (registerWatchedFiles_ && !index_.folders().empty()) {
    Json watcher = {{"globPattern", "**/*.orv"}};
    dispatcher_.request("client/registerCapability",
                        {{"registrations",
                          {{{"id", "orv-watched-files"},
                            {"method", "workspace/didChangeWatchedFiles"},
                            {"registerOptions", {{"watchers", {watcher}}}}}}}});
  }
}

// Null has two meanings: with `error` set the request names no document, without it the document
// is just not open. Callers must test `error` before they take null for an empty answer.
const Document* Server::requestedDocument(const Json& params,
                                          std::optional<RpcError>& error) const {
  const std::string* uri = stringMember(params, {"textDocument", "uri"});
  if (!uri) {
    error = invalidParams("textDocument.uri must be a string");
    return nullptr;
  }
  return documents_.find(*uri);
}

// Returns a copy, so the functions gathered for one check never enter the server's own settings.
// They are gathered anew on each call, which is how a check sees the current state of the other
// documents and the index; outside Engine mode the settings go out as they are.
CheckOptions Server::withFunctions(const std::string& exceptUri) const {
  CheckOptions options = options_;
  if (options.mode == Mode::Engine)
    options.functions = workspaceFunctions(index_, documents_, options.mode, exceptUri);
  return options;
}

// Checks the document itself, then finds out whether the others need it too. Their results can
// depend on the names of the functions defined here, so definedNames_ keeps the list last seen for
// each document, and the others are checked again only when it differs.
void Server::check(const Document& document) {
  checker_.check(document.uri, document.version, document.text, withFunctions(document.uri));
  // Alone, a document's functions matter to no other: not known until a second one opens.
  if (options_.mode != Mode::Engine || documents_.all().size() < 2) {
    // A list kept from a time with more documents could equal the next one and hide that a newly
    // opened document has not yet been accounted for.
    definedNames_.erase(document.uri);
    return;
  }
  std::vector<std::string> names;
  for (const FunctionDefinition& function : document.parsed(options_.mode).functions)
    names.push_back(function.name);
  // try_emplace() leaves an existing list as it is, so `known` still holds the names from the
  // check before, and `added` tells a first sight from a real comparison.
  auto [known, added] = definedNames_.try_emplace(document.uri);
  // At first sight a document without functions has nothing to tell the others, but its empty list
  // stays recorded, so the first function added later counts as a change. The lists are compared
  // in order: {a, b} becoming {b, a} counts, while an edit inside a body does not.
  if (added ? names.empty() : known->second == names) return;
  known->second = std::move(names);
  checkOthers(document.uri);
}

// Goes to the checker directly and not through check(), so that one document's change cannot set
// off a round of checks that leads back to it.
void Server::checkOthers(const std::string& uri) {
  for (const auto& [other, document] : documents_.all()) {
    if (other != uri)
      checker_.check(document.uri, document.version, document.text, withFunctions(other));
  }
}

void Server::didOpen(Json& params) {
  const std::string* uri = stringMember(params, {"textDocument", "uri"});
  const Json* version = member(params, {"textDocument", "version"});
  // The text must be known to be a string before it is taken below: operator[] would add a missing
  // member, and get_ref() throws on another type.
  if (!uri || !stringMember(params, {"textDocument", "text"})) {
    logLine("didOpen without textDocument.uri and textDocument.text");
    return;
  }
  int64_t number = version && version->is_number_integer() ? version->get<int64_t>() : 0;
  // A reference into the message, so the whole text can be moved into the document store instead
  // of copied. The message no longer holds it afterwards.
  std::string& text = params["textDocument"]["text"].get_ref<std::string&>();
  check(documents_.update(*uri, number, std::move(text)));
}

void Server::didChange(Json& params) {
  const std::string* uri = stringMember(params, {"textDocument", "uri"});
  const Json* version = member(params, {"textDocument", "version"});
  const Json* found = member(params, {"contentChanges"});
  const Document* document = uri ? documents_.find(*uri) : nullptr;
  if (!document || !found || !found->is_array()) {
    logLine("didChange for a document that is not open, or without contentChanges");
    return;
  }
  Json& changes = params["contentChanges"];
  // Changes apply in order, and a full-text change voids those before it: start from the last
  // one, and copy the old text only when a range change comes first.
  size_t from = 0;
  // For the changes range, whole text, range, range this ends with `from` at 2: entry 1 gives the
  // starting text, and only entries 2 and 3 are applied to it. At 0 there is no whole text, and
  // all changes apply to the present one.
  for (size_t i = 0; i < changes.size(); ++i) {
    if (!member(changes[i], {"range"}) && stringMember(changes[i], {"text"})) from = i + 1;
  }
  // The document's text is copied rather than edited in place, because a translation that is
  // waiting or running may share it.
  std::string text =
      from > 0 ? std::move(changes[from - 1]["text"].get_ref<std::string&>()) : *document->text;
  for (size_t i = from; i < changes.size(); ++i) {
    if (!applyChange(text, changes[i])) logLine("didChange with a change of the wrong form");
  }
  // Without a usable version the document keeps the number it had.
  int64_t number =
      version && version->is_number_integer() ? version->get<int64_t>() : document->version;
  check(documents_.update(*uri, number, std::move(text)));
}

void Server::didClose(const Json& params) {
  const std::string* uri = stringMember(params, {"textDocument", "uri"});
  if (!uri || !documents_.find(*uri)) {
    logLine("didClose for a document that is not open");
    return;
  }
  std::string key = *uri;
  documents_.close(key);
  // Replaces the diagnostics of the closed document by an empty list, since the client goes on
  // showing the last ones published until told otherwise.
  checker_.forget(key, publishDiagnosticsText(key, -1, {}, {}));
  // The file on disk is indexed again.
  if (std::optional<std::string> path = pathOfUri(key)) {
    // A file opened from outside the folders, and unknown to the index, is not added merely
    // because it was closed.
    if (index_.contains(*path) || belowFolders(*path)) index_.indexFile(*path);
  }
  // Its functions are now those of the file on disk, if any.
  auto known = definedNames_.find(key);
  // This comes after the document is closed and its file handed to the index, so that the others
  // are checked against what remains. A document whose recorded list is empty, or that has none,
  // changes nothing for them.
  if (known != definedNames_.end()) {
    // Read before erase(), which makes the iterator invalid.
    bool defined = !known->second.empty();
    definedNames_.erase(known);
    if (defined) checkOthers(key);
  }
}

void Server::applySettings(const Json& settings) {
  std::vector<std::string> unknown;
  // The namespace is needed: inside this method the plain name would find the member function,
  // which hides the free one. The present settings go in as the base for the new ones.
  options_ = lsp::applySettings(options_, settings, &unknown);
  for (const std::string& message : unknown) {
    dispatcher_.notify("window/showMessage",
                       {{"type", kMessageWarning}, {"message", "orv: " + message}});
  }
}

// The walk of the workspace, when it takes longer than a moment, as work done progress: the
// server creates the token and reports on it from the walk's thread.
void Server::showProgress() {
  // The callbacks run on the walk's thread, so they capture the writer alone and not `this`, and
  // leave the state of the server and its dispatcher untouched. The writer must outlive the walk.
  MessageWriter& writer = writer_;
  auto progress = [&writer](Json value) {
    writer.send(serialize({{"jsonrpc", "2.0"},
                           {"method", "$/progress"},
                           {"params", {{"token", kIndexProgress}, {"value", std::move(value)}}}}));
  };
  auto files = [](size_t count) { return std::to_string(count) + " .orv files"; };
  WorkspaceIndex::Progress shown;
  // The create request goes out before the first report, because a report must name a token the
  // client has been told of. The callback does not wait for the client's reply in between.
  shown.begin = [&writer, progress] {
    writer.send(serialize({{"jsonrpc", "2.0"},
                           {"id", std::string(kIndexProgress) + "-progress"},
                           {"method", "window/workDoneProgress/create"},
                           {"params", {{"token", kIndexProgress}}}}));
    progress({{"kind", "begin"}, {"title", "Indexing the workspace"}, {"cancellable", false}});
  };
  shown.report = [progress, files](size_t count) {
    progress({{"kind", "report"}, {"message", files(count)}});
  };
  shown.end = [progress, files](size_t count) {
    progress({{"kind", "end"}, {"message", files(count) + " indexed"}});
  };
  index_.setProgress(std::move(shown));
}

// Holds the checks shared by the requests that need only a document and a position. `answer` runs
// before this returns, which is why handlers may pass lambdas that capture their locals by
// reference; `none` is the result when the document is not open.
Reply Server::atPosition(const Json& params, Json none,
                         const std::function<Reply(const Document&, Position)>& answer) const {
  std::optional<RpcError> error;
  const Document* document = requestedDocument(params, error);
  std::optional<Position> position = positionMember(params);
  if (error) return *error;
  if (!position) return invalidParams("position must hold a line and a character");
  if (!document) return none;
  return answer(*document, *position);
}

void Server::didChangeConfiguration(const Json& params) {
  if (const Json* settings = member(params, {"settings"})) applySettings(*settings);
  // The index tokenizes by mode: reindex when it changes.
  if (state_ == State::Running && options_.mode != index_.mode()) {
    index_.setMode(options_.mode);
    index_.indexFolders();
  }
  // Any setting may affect the diagnostics, so all open documents are checked, not only after a
  // new mode. Outside Engine mode check() also drops the recorded function names.
  for (const auto& [uri, document] : documents_.all()) check(document);
}

void Server::didChangeWatchedFiles(const Json& params) {
  const Json* changes = member(params, {"changes"});
  if (!changes || !changes->is_array()) return;
  for (const Json& change : *changes) {
    const std::string* uri = stringMember(change, {"uri"});
    const Json* type = member(change, {"type"});
    std::optional<std::string> path = uri ? pathOfUri(*uri) : std::nullopt;
    // The client may report any path, whatever was registered, so what is no .orv file or has no
    // path is passed over.
    if (!path || !isOrvPath(*path)) continue;
    // Only a deletion removes the entry. A created or changed file, and an event without a type,
    // is read again.
    if (type && *type == kFileDeleted) {
      index_.forget(*path);
    } else {
      index_.indexFile(*path);
    }
  }
}

bool Server::belowFolders(const std::string& path) const {
  for (const std::string& folder : index_.folders()) {
    // The character after the folder's name must be a slash: "/work" holds "/work/a.orv" but not
    // "/workshop/a.orv". The root is tested apart, since its slash is already part of the prefix.
    // The size test rules out the folder itself and keeps the index within the path.
    if (path.size() > folder.size() && path.starts_with(folder) &&
        (folder == "/" || path[folder.size()] == '/')) {
      return true;
    }
  }
  return false;
}

}  // namespace orv::lsp
