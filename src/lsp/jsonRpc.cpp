/*
 * Routes decoded JSON-RPC messages to handlers by method name and writes replies, notifications
 * and the server's own requests through one shared writer. A message passes shape checks, then the
 * gate, then the lookup, and the first step that refuses it ends its handling. A plain request
 * handler's return value is sent before `handle` returns, while a deferred handler gets a
 * Responder that later enters the same `reply` with the id it kept. Handlers must be registered
 * before a message for their method arrives, or a request is answered as unknown.
 */
#include "lsp/jsonRpc.h"

#include "lsp/log.h"
#include "orv/report/renderDiagnostics.h"

namespace orv::lsp {

std::string serialize(const Json& value) {
  // Indent -1 gives compact text on one line, and `false` leaves non-ASCII characters unescaped.
  // The library's default error handler would throw on invalid UTF-8.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json decode(MessageBody& body) {
  // The final `false` turns exceptions off, so bad input comes back as a discarded value, which
  // `handle` tests for first.
  return Json::parse(body.begin(), body.end(), nullptr, false);
}

void Dispatcher::onRequest(std::string method, RequestHandler handler) {
  // Registering a method again replaces its handler. A method in both request tables goes to the
  // deferred one, which `handle` searches first.
  requests_[std::move(method)] = std::move(handler);
}

void Dispatcher::onDeferredRequest(std::string method, DeferredHandler handler) {
  deferredRequests_[std::move(method)] = std::move(handler);
}

void Responder::operator()(const Reply& reply) const {
  // The dispatcher is held by plain pointer and must outlive every Responder, including copies
  // kept by work still running.
  dispatcher_->reply(id_, reply);
}

void Dispatcher::onNotification(std::string method, NotificationHandler handler) {
  notifications_[std::move(method)] = std::move(handler);
}

void Dispatcher::reply(const Json& id, const Reply& reply) {
  Json message = {{"jsonrpc", "2.0"}, {"id", id}};
  if (reply.error) {
    Json error = {{"code", reply.error->code}, {"message", reply.error->message}};
    if (!reply.error->data.is_null()) error["data"] = reply.error->data;
    message["error"] = std::move(error);
  } else {
    // A null result is still written, because a response must carry either `result` or `error`.
    message["result"] = reply.result;
  }
  writer_.send(serialize(message));
}

void Dispatcher::notify(std::string_view method, Json params) {
  Json message = {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
  writer_.send(serialize(message));
}

void Dispatcher::request(std::string_view method, Json params) {
  Json message = {{"jsonrpc", "2.0"},
                  {"id", "orv-" + std::to_string(nextRequestId_++)},
                  {"method", method},
                  {"params", std::move(params)}};
  writer_.send(serialize(message));
}

void Dispatcher::handle(Json message) {
  // Tested before the object check: a discarded value is no object either and would be reported as
  // an invalid request instead of a parse error.
  if (message.is_discarded()) {
    logLine("a message that is not JSON");
    reply(nullptr, RpcError{rpc::kParseError, "the message is not JSON", nullptr});
    return;
  }
  if (!message.is_object()) {
    logLine("a message that is no JSON object");
    reply(nullptr, RpcError{rpc::kInvalidRequest, "a message must be a JSON object", nullptr});
    return;
  }
  auto idField = message.find("id");
  bool hasId = idField != message.end();
  auto methodField = message.find("method");
  if (methodField == message.end()) {
    // A reply to one of the server's own requests, or nothing at all.
    if (hasId && (message.contains("result") || message.contains("error"))) return;
    logLine("a message with neither a method nor a result");
    // {"id": 7} is answered with id 7, but {"id": [7]} with a null id.
    reply(hasId && (idField->is_number_integer() || idField->is_string()) ? *idField : Json(),
          RpcError{rpc::kInvalidRequest, "the message has no method", nullptr});
    return;
  }
  // The type first: an id of any other type may be nested arbitrarily deep, and copying it would
  // recurse as deep.
  if (hasId && !idField->is_number_integer() && !idField->is_string()) {
    logLine("a request whose id is neither a number nor a string");
    reply(nullptr,
          RpcError{rpc::kInvalidRequest, "a request's id must be a number or a string", nullptr});
    return;
  }
  Json id = hasId ? *idField : Json();
  if (!methodField->is_string()) {
    logLine("a message whose method is no string");
    if (hasId) reply(id, RpcError{rpc::kInvalidRequest, "the method must be a string", nullptr});
    return;
  }
  std::string method = methodField->get<std::string>();
  Json params;
  if (auto paramsField = message.find("params"); paramsField != message.end()) {
    params = std::move(*paramsField);
  }
  if (!params.is_null() && !params.is_object() && !params.is_array()) {
    logLine("'" + method + "' with params that are neither an object nor an array");
    if (hasId) reply(id, RpcError{rpc::kInvalidParams, "params must be an object", nullptr});
    return;
  }
  // Frees what is left of the message before a handler runs. `id`, `method` and `params` have been
  // taken out by now, and the iterators into `message` are invalid from here on.
  message = Json();
  if (gate_) {
    // The gate comes before the lookup, so a refused request gets the gate's error even if its
    // method is unknown.
    if (std::optional<RpcError> refused = gate_(method, hasId)) {
      if (hasId) {
        reply(id, *refused);
      } else {
        logLine("'" + method + "' dropped: " + refused->message);
      }
      return;
    }
  }
  if (!hasId) {
    auto handler = notifications_.find(method);
    if (handler != notifications_.end()) {
      handler->second(params);
    } else if (!method.starts_with("$/")) {
      // Notifications the server does not know are left alone; "$/" ones may always be.
      logLine("'" + method + "' is not handled");
    }
    return;
  }
  if (auto deferred = deferredRequests_.find(method); deferred != deferredRequests_.end()) {
    deferred->second(params, Responder(*this, std::move(id)));
    return;
  }
  auto handler = requests_.find(method);
  if (handler == requests_.end()) {
    logLine("unknown method '" + method + "'");
    // The name is escaped here because it goes to the client; `logLine` escapes its own text.
    reply(id, RpcError{rpc::kMethodNotFound, "unknown method '" + escapeControls(method) + "'",
                       nullptr});
    return;
  }
  reply(id, handler->second(params));
}

}  // namespace orv::lsp
