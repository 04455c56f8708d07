#pragma once

// What passes between the client layer over rcheevos and the transport: a request as the client
// layer hands it over, the service's answer as the completion callback receives it, and the
// hook through which the client layer sends.

#include <cstddef>

namespace qel_achievements::rc {

struct rc_client_t;

// NUL-terminated texts; post_data absent means a GET, content_type absent a form body.
struct ServerRequest {
  const char* url = nullptr;
  const char* post_data = nullptr;
  const char* content_type = nullptr;
};

// body is NUL-terminated after body_length bytes; http_status_code is -2 when no answer came,
// body then being the reason.
struct ServerResponse {
  const char* body = nullptr;
  std::size_t body_length = 0;
  int http_status_code = 0;
};

using ServerCallback = void (*)(const ServerResponse* response, void* callback_data);
using ServerCall = void (*)(const ServerRequest* request, ServerCallback callback,
                            void* callback_data, rc_client_t* client);

}  // namespace qel_achievements::rc
