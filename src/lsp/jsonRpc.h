// JSON-RPC 2.0 as the protocol uses it: a message body is parsed, checked and handed to the
// handler of its method; a request's reply (result or error) goes back with its id.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lsp/framing.h"

namespace orv::lsp {

using Json = nlohmann::json;

namespace rpc {
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kServerNotInitialized = -32002;
inline constexpr int kRequestFailed = -32803;
}  // namespace rpc

struct RpcError {
  int code = 0;
  std::string message;
  Json data;  // null: none
};

// What a request handler answers: a result, or an error.
struct Reply {
  Reply(Json value) : result(std::move(value)) {}  // NOLINT: a result converts implicitly
  Reply(RpcError failure) : error(std::move(failure)) {}
  Json result;
  std::optional<RpcError> error;
};

// A JSON value as body text; invalid UTF-8 becomes U+FFFD instead of failing.
std::string serialize(const Json& value);

// A message body's JSON value, parsed as its bytes arrive; a discarded value when it is not JSON.
Json decode(MessageBody& body);

class Dispatcher;

// The reply to one request, to be given later and from any thread: for a request whose answer
// takes long to make, so that the requests after it are answered meanwhile.
class Responder {
 public:
  void operator()(const Reply& reply) const;

 private:
  friend class Dispatcher;
  Responder(Dispatcher& dispatcher, Json id) : dispatcher_(&dispatcher), id_(std::move(id)) {}
  Dispatcher* dispatcher_;
  Json id_;  // a number or a string
};

class Dispatcher {
 public:
  using RequestHandler = std::function<Reply(Json& params)>;
  // A handler that answers through the Responder, now or later.
  using DeferredHandler = std::function<void(Json& params, Responder respond)>;
  using NotificationHandler = std::function<void(Json& params)>;
  // Whether a message for `method` may be handled now. An error refuses it: a request gets the
  // error as its reply, a notification is dropped.
  using Gate = std::function<std::optional<RpcError>(std::string_view method, bool request)>;

  explicit Dispatcher(MessageWriter& writer) : writer_(writer) {}
  void onRequest(std::string method, RequestHandler handler);
  void onDeferredRequest(std::string method, DeferredHandler handler);
  void onNotification(std::string method, NotificationHandler handler);
  void setGate(Gate gate) { gate_ = std::move(gate); }

  // Handles one decoded body (discarded: not JSON); whatever it holds, answers as the protocol
  // says.
  void handle(Json message);

  void notify(std::string_view method, Json params);
  // A request to the client; its reply is not awaited.
  void request(std::string_view method, Json params);

 private:
  friend class Responder;
  void reply(const Json& id, const Reply& reply);

  MessageWriter& writer_;
  std::map<std::string, RequestHandler, std::less<>> requests_;
  std::map<std::string, DeferredHandler, std::less<>> deferredRequests_;
  std::map<std::string, NotificationHandler, std::less<>> notifications_;
  Gate gate_;
  int64_t nextRequestId_ = 1;
};

}  // namespace orv::lsp
