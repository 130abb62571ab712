// The server: its lifecycle (initialize, shutdown, exit), the documents the client sends, the
// settings, and which feature answers which method.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/analysis.h"
#include "lsp/checker.h"
#include "lsp/documents.h"
#include "lsp/framing.h"
#include "lsp/jsonRpc.h"
#include "lsp/requestThread.h"
#include "lsp/workspaceIndex.h"

namespace orv::lsp {

class Server {
 public:
  explicit Server(MessageWriter& writer);
  // Handles one decoded message body, whatever it holds.
  void handle(Json message) { dispatcher_.handle(std::move(message)); }
  bool exited() const { return state_ == State::Exited; }
  // 0 after shutdown then exit, 1 after an exit without shutdown.
  int exitStatus() const { return exitStatus_; }
  // While held, no check starts (see Checker).
  void holdChecks(bool held) { checker_.hold(held); }
  // Ends the checking and request threads; for leaving.
  void stop() {
    checker_.stop();
    requests_.stop();
  }

 private:
  enum class State { Uninitialized, Running, ShutDown, Exited };

  std::optional<RpcError> admit(std::string_view method, bool request) const;
  void registerHandlers();
  Reply initialize(const Json& params);
  void initialized();
  void didOpen(Json& params);
  void didChange(Json& params);
  void didClose(const Json& params);
  void didChangeConfiguration(const Json& params);
  void didChangeWatchedFiles(const Json& params);
  // The open document a request names in params.textDocument.uri; null when it names none that
  // is open, with `error` set when it names none at all.
  const Document* requestedDocument(const Json& params, std::optional<RpcError>& error) const;
  // Answers with the translation of `uri` from the request thread.
  void translateLater(const std::string& uri, Responder respond);
  // A request about a place in an open document: `answer` gets the document and the position;
  // the reply is `none` for a document that is not open.
  Reply atPosition(const Json& params, Json none,
                   const std::function<Reply(const Document&, Position)>& answer) const;
  void applySettings(const Json& settings);
  void showProgress();
  // Checks the document; in engine SQF, where the functions it defines have changed, the other open
  // documents too, as their calls of the workspace's functions translate otherwise.
  void check(const Document& document);
  void checkOthers(const std::string& uri);
  // The options, with the functions that the workspace defines outside the document `exceptUri`.
  CheckOptions withFunctions(const std::string& exceptUri) const;
  bool belowFolders(const std::string& path) const;

  MessageWriter& writer_;
  Dispatcher dispatcher_;
  Documents documents_;
  // The names of the functions each open document defined at its last check, in engine SQF, while
  // other documents are open.
  std::map<std::string, std::vector<std::string>> definedNames_;
  WorkspaceIndex index_;
  CheckOptions options_;
  Checker checker_;
  RequestThread requests_;
  State state_ = State::Uninitialized;
  int exitStatus_ = 1;
  bool hierarchicalSymbols_ = false;
  bool registerWatchedFiles_ = false;
  bool workDoneProgress_ = false;
};

}  // namespace orv::lsp
