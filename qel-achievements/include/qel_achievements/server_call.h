#pragma once

// The transport's two ends on the main thread: server_call, the hook through which rcheevos
// sends, and complete, which hands an answer back to the callback rcheevos gave with it.

#include "qel_achievements/http.h"
#include "qel_achievements/rc/client.h"
#include "qel_achievements/rc/server.h"

namespace qel_achievements {

// The rcheevos client's user data. The client adds its queues beside the request sender.
struct Inner {
  http::RequestSender requests;
};

// Queues the request for the worker and returns at once. Without user data on the client, or
// once the worker is gone, the request is dropped and its callback never runs.
void server_call(const rc::ServerRequest* request, rc::ServerCallback callback, void* callback_data,
                 rc::rc_client_t* client);

// Calls the callback of a server call's answer with its body (a NUL after it), length and
// status; true when it did. An image answer is left to the caller.
bool complete(http::Response& response);

}  // namespace qel_achievements
