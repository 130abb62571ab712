#include "lsp/server.h"

#include <initializer_list>

#include "lsp/diagnosticsText.h"
#include "lsp/features.h"
#include "lsp/log.h"
#include "lsp/settings.h"
#include "lsp/uri.h"

#ifndef ORV_VERSION
#define ORV_VERSION "unknown"
#endif

namespace orv::lsp {

namespace {

constexpr std::string_view kShowTranslation = "orv.showTranslation";
constexpr int kFullSync = 1;
constexpr int kFileDeleted = 3;

// The member at `path` below `value`; null when a step is missing or not an object.
const Json* member(const Json& value, std::initializer_list<const char*> path) {
  const Json* at = &value;
  for (const char* key : path) {
    if (!at->is_object()) return nullptr;
    auto found = at->find(key);
    if (found == at->end()) return nullptr;
    at = &*found;
  }
  return at;
}

const std::string* stringMember(const Json& value, std::initializer_list<const char*> path) {
  const Json* found = member(value, path);
  return found && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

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

// Applies one entry of didChange's contentChanges: a whole new text, or a range replaced.
bool applyChange(std::string& text, const Json& change) {
  const std::string* replacement = stringMember(change, {"text"});
  if (!replacement) return false;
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
  LineIndex lines(text);
  size_t begin = lines.offsetOf({startLine->get<size_t>(), startCharacter->get<size_t>()});
  size_t end = lines.offsetOf({endLine->get<size_t>(), endCharacter->get<size_t>()});
  if (end < begin) return false;
  text.replace(begin, end - begin, *replacement);
  return true;
}

}  // namespace

Server::Server(MessageWriter& writer)
    : dispatcher_(writer), checker_(writer, publishDiagnosticsText) {
  dispatcher_.setGate(
      [this](std::string_view method, bool request) { return admit(method, request); });
  registerHandlers();
}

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
    state_ = State::ShutDown;
    return Json(nullptr);
  });
  dispatcher_.onNotification("exit", [this](Json&) {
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
  dispatcher_.onRequest("textDocument/completion", [this](Json&) -> Reply {
    return completion(documents_, index_, options_.mode);
  });
  dispatcher_.onRequest("orv/translation", [this](Json& params) -> Reply {
    const std::string* uri = stringMember(params, {"textDocument", "uri"});
    if (!uri) return invalidParams("textDocument.uri must be a string");
    return translation(*uri, documents_, withFunctions(*uri));
  });
  dispatcher_.onRequest("workspace/executeCommand", [this](Json& params) -> Reply {
    const std::string* command = stringMember(params, {"command"});
    if (!command || *command != kShowTranslation) {
      return invalidParams("the one command is '" + std::string(kShowTranslation) + "'");
    }
    // The argument is the document's URI, or an object that holds it.
    const Json* arguments = member(params, {"arguments"});
    const Json* argument =
        arguments && arguments->is_array() && !arguments->empty() ? &(*arguments)[0] : nullptr;
    const std::string* uri = nullptr;
    if (argument && argument->is_string()) {
      uri = argument->get_ptr<const std::string*>();
    } else if (argument) {
      uri = stringMember(*argument, {"uri"});
      if (!uri) uri = stringMember(*argument, {"textDocument", "uri"});
    }
    if (!uri) return invalidParams("orv.showTranslation takes the document's URI");
    return translation(*uri, documents_, withFunctions(*uri));
  });
}

Reply Server::initialize(const Json& params) {
  const Json* symbols = member(params, {"capabilities", "textDocument", "documentSymbol",
                                        "hierarchicalDocumentSymbolSupport"});
  hierarchicalSymbols_ = symbols && *symbols == true;
  const Json* watching =
      member(params, {"capabilities", "workspace", "didChangeWatchedFiles", "dynamicRegistration"});
  registerWatchedFiles_ = watching && *watching == true;

  std::vector<std::string> folders;
  if (const Json* list = member(params, {"workspaceFolders"}); list && list->is_array()) {
    for (const Json& folder : *list) {
      const std::string* uri = stringMember(folder, {"uri"});
      if (std::optional<std::string> path = uri ? pathOfUri(*uri) : std::nullopt) {
        folders.push_back(*path);
      }
    }
  }
  if (folders.empty()) {
    if (const std::string* uri = stringMember(params, {"rootUri"})) {
      if (std::optional<std::string> path = pathOfUri(*uri)) folders.push_back(*path);
    } else if (const std::string* path = stringMember(params, {"rootPath"})) {
      folders.push_back(*path);
    }
  }
  for (std::string& folder : folders) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  }
  index_.setFolders(std::move(folders));
  if (const Json* settings = member(params, {"initializationOptions"})) {
    options_ = applySettings(options_, *settings);
  }
  state_ = State::Running;
  Json capabilities = {
      {"positionEncoding", "utf-16"},
      {"textDocumentSync", {{"openClose", true}, {"change", kFullSync}}},
      {"hoverProvider", true},
      {"documentSymbolProvider", true},
      {"definitionProvider", true},
      {"completionProvider", Json::object()},
      {"executeCommandProvider", {{"commands", {kShowTranslation}}}},
  };
  return Json{{"capabilities", std::move(capabilities)},
              {"serverInfo", {{"name", "orv-language-server"}, {"version", ORV_VERSION}}}};
}

void Server::initialized() {
  index_.setMode(options_.mode);
  index_.indexFolders();
  if (registerWatchedFiles_ && !index_.folders().empty()) {
    Json watcher = {{"globPattern", "**/*.orv"}};
    dispatcher_.request("client/registerCapability",
                        {{"registrations",
                          {{{"id", "orv-watched-files"},
                            {"method", "workspace/didChangeWatchedFiles"},
                            {"registerOptions", {{"watchers", {watcher}}}}}}}});
  }
}

const Document* Server::requestedDocument(const Json& params,
                                          std::optional<RpcError>& error) const {
  const std::string* uri = stringMember(params, {"textDocument", "uri"});
  if (!uri) {
    error = invalidParams("textDocument.uri must be a string");
    return nullptr;
  }
  return documents_.find(*uri);
}

CheckOptions Server::withFunctions(const std::string& exceptUri) const {
  CheckOptions options = options_;
  if (options.mode == Mode::Engine)
    options.functions = workspaceFunctions(index_, documents_, options.mode, exceptUri);
  return options;
}

void Server::check(const Document& document) {
  checker_.check(document.uri, document.version, document.text, withFunctions(document.uri));
}

void Server::didOpen(Json& params) {
  const std::string* uri = stringMember(params, {"textDocument", "uri"});
  const Json* version = member(params, {"textDocument", "version"});
  if (!uri || !stringMember(params, {"textDocument", "text"})) {
    logLine("didOpen without textDocument.uri and textDocument.text");
    return;
  }
  int64_t number = version && version->is_number_integer() ? version->get<int64_t>() : 0;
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
  for (size_t i = 0; i < changes.size(); ++i) {
    if (!member(changes[i], {"range"}) && stringMember(changes[i], {"text"})) from = i + 1;
  }
  std::string text =
      from > 0 ? std::move(changes[from - 1]["text"].get_ref<std::string&>()) : *document->text;
  for (size_t i = from; i < changes.size(); ++i) {
    if (!applyChange(text, changes[i])) logLine("didChange with a change of the wrong form");
  }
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
  checker_.forget(key, publishDiagnosticsText(key, -1, {}, {}));
  // The file on disk is indexed again.
  if (std::optional<std::string> path = pathOfUri(key)) {
    if (index_.files().contains(*path) || belowFolders(*path)) index_.indexFile(*path);
  }
}

void Server::didChangeConfiguration(const Json& params) {
  if (const Json* settings = member(params, {"settings"})) {
    options_ = applySettings(options_, *settings);
  }
  // The index tokenizes by mode: reindex when it changes.
  if (state_ == State::Running && options_.mode != index_.mode()) {
    index_.setMode(options_.mode);
    index_.indexFolders();
  }
  for (const auto& [uri, document] : documents_.all()) check(document);
}

void Server::didChangeWatchedFiles(const Json& params) {
  const Json* changes = member(params, {"changes"});
  if (!changes || !changes->is_array()) return;
  for (const Json& change : *changes) {
    const std::string* uri = stringMember(change, {"uri"});
    const Json* type = member(change, {"type"});
    std::optional<std::string> path = uri ? pathOfUri(*uri) : std::nullopt;
    if (!path || !isOrvPath(*path)) continue;
    if (type && *type == kFileDeleted) {
      index_.forget(*path);
    } else {
      index_.indexFile(*path);
    }
  }
}

bool Server::belowFolders(const std::string& path) const {
  for (const std::string& folder : index_.folders()) {
    if (path.size() > folder.size() && path.starts_with(folder) &&
        (folder == "/" || path[folder.size()] == '/')) {
      return true;
    }
  }
  return false;
}

}  // namespace orv::lsp
