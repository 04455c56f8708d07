// The transport's two ends on the main thread: rcheevos's requests sent, and their answers handed
// back to its callbacks.
#include "qel_achievements/server_call.h"

#include <string_view>

#include "utf8.h"

namespace qel_achievements {

namespace {

constexpr std::string_view kFormContentType = "application/x-www-form-urlencoded";

}  // namespace

void server_call(const rc::ServerRequest* request, rc::ServerCallback callback, void* callback_data,
                 rc::rc_client_t* client) {
  auto* inner = static_cast<Inner*>(rc::rc_client_get_userdata(client));
  if (inner == nullptr || request == nullptr) return;
  std::optional<http::Post> post;
  if (request->post_data != nullptr) {
    post =
        http::Post{.content_type = request->content_type != nullptr ? text_of(request->content_type)
                                                                    : std::string(kFormContentType),
                   .body = text_of(request->post_data)};
  }
  // A send that fails (the worker is gone) drops the request; rcheevos never hears of it.
  inner->requests.send(http::Request{.url = text_of(request->url),
                                     .post = std::move(post),
                                     .reply = http::Server{callback, callback_data}});
}

bool complete(http::Response& response) {
  const auto* server = std::get_if<http::Server>(&response.reply);
  if (server == nullptr) return false;
  const std::size_t length = response.body.size();
  response.body.push_back(0);
  const rc::ServerResponse answer{.body = reinterpret_cast<const char*>(response.body.data()),
                                  .body_length = length,
                                  .http_status_code = response.status};
  if (server->callback != nullptr) server->callback(&answer, server->callback_data);
  return true;
}

}  // namespace qel_achievements
