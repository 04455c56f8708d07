#pragma once

// The request worker: one thread that performs the service's HTTP exchanges one at a time, in
// the order they were queued, and sends each answer back. It ends by itself once the last
// request sender is gone and nothing is queued.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "qel_achievements/channel.h"
#include "qel_achievements/rc/server.h"

namespace qel_achievements::http {

// Each request, from its start to the body's last byte.
inline constexpr std::chrono::milliseconds kRequestLimit{30'000};
inline constexpr std::size_t kServerBodyLimit = 10'485'760;
inline constexpr std::size_t kImageBodyLimit = 1'048'576;
// The status of an exchange that got no HTTP answer.
inline constexpr std::int32_t kNoAnswer = -2;
// The system keeps 15 characters of a thread's name.
inline constexpr char kThreadName[] = "retroachievemen";

// An rcheevos server call; both travel through the worker untouched.
struct Server {
  rc::ServerCallback callback = nullptr;
  void* callback_data = nullptr;
};

// A badge image, filed under its address.
struct Image {
  std::string url;
};

using Reply = std::variant<Server, Image>;

struct Post {
  std::string content_type;
  std::string body;
};

struct Request {
  std::string url;
  std::optional<Post> post;  // none: a GET
  Reply reply;
};

struct Response {
  std::vector<std::uint8_t> body;  // the answer's body, or the failure's text
  Reply reply;
  std::int32_t status = kNoAnswer;
};

using RequestSender = Sender<Request>;
using ResponseReceiver = Receiver<Response>;

struct Worker {
  RequestSender requests;
  ResponseReceiver responses;
};

// Starts the worker with the user agent; the limit is shortened only by tests.
Worker spawn(std::string user_agent, std::chrono::milliseconds limit = kRequestLimit);

// The largest body accepted for a reply of this kind.
std::size_t body_limit(const Reply& reply);

}  // namespace qel_achievements::http
