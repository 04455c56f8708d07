#pragma once

// The client record as far as the transport needs it: the user data through which server_call
// finds the request channel. The client layer keeps the rest of its state beside it.

namespace qel_achievements::rc {

struct rc_client_t {
  void* userdata = nullptr;
};

inline void rc_client_set_userdata(rc_client_t* client, void* userdata) {
  if (client != nullptr) client->userdata = userdata;
}

inline void* rc_client_get_userdata(const rc_client_t* client) {
  return client != nullptr ? client->userdata : nullptr;
}

}  // namespace qel_achievements::rc
