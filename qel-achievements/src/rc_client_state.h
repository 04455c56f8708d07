#pragma once

// The client layer's state behind rc_client_t, and what its parts share: the user's side
// (rc_client.cc), the game's (rc_client_game.cc), its evaluation (rc_client_frame.cc) and the
// delivery of unlocks and entries (rc_client_delivery.cc).

#include <rcheevos/rc_api_request.h>
#include <rcheevos/rc_runtime.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qel_achievements/rc/client.h"

namespace qel_achievements::rc {

namespace client_detail {

// Texts that stay where they are while the records point at them.
class Texts {
 public:
  const char* keep(std::string_view text) { return texts_.emplace_back(text).c_str(); }

 private:
  std::deque<std::string> texts_;
};

struct User {
  rc_client_user_t info{};
  Texts texts;
};

struct Achievement {
  rc_client_achievement_t info{};
  const char* definition = "";
  bool progress_shown = false;
};

struct Leaderboard {
  rc_client_leaderboard_t info{};
  const char* definition = "";
};

struct Game {
  rc_client_game_t info{};
  Texts texts;
  std::vector<Achievement> achievements;
  std::vector<Leaderboard> leaderboards;
};

// A server call in flight and what its answer goes to.
struct Call {
  rc_client_t* client = nullptr;
  std::function<void(const ServerResponse&)> answered;
};

// Why a call ended without success.
struct Failure {
  int result = kOk;
  std::string message;
};

// An unlock or a leaderboard entry on its way, kept and sent again while no answer comes.
struct Delivery {
  const char* api = "";  // the request's "r"
  std::string url;
  std::string post_data;
  // Reads the service's answer: why it does not serve, or none.
  std::optional<Failure> (*accept)(rc_client_t& client, const ServerResponse& answer) = nullptr;
  std::uint64_t login_generation = 0;
  std::uint64_t delay_ms = 0;  // 0 until the first try failed
  std::uint64_t due_ms = 0;
  bool in_flight = false;
};

}  // namespace client_detail

struct rc_client_t {
  rc_client_read_memory_func_t read_memory = nullptr;
  ServerCall server_call = nullptr;
  void* userdata = nullptr;
  rc_client_event_handler_t event_handler = nullptr;
  rc_client_message_callback_t log = nullptr;
  int log_level = kLogNone;
  bool hardcore = true;

  std::unique_ptr<client_detail::User> user;
  std::unique_ptr<client_detail::Game> game;
  rc_runtime_t runtime{};
  // A call's answer counts while the counter it began under is unchanged: a sign-in or a
  // sign-out voids a running sign-in, an unload or a load a running load and disc change, and
  // a newer disc change an older one.
  std::uint64_t login_generation = 0;
  std::uint64_t game_generation = 0;
  std::uint64_t media_generation = 0;

  std::unordered_map<const client_detail::Call*, std::unique_ptr<client_detail::Call>> calls;

  rc_get_time_millisecs_func_t clock = nullptr;  // none: the system's monotonic clock
  // Deliveries whose last try got no answer, in the order they first failed; disconnected from
  // the first such failure until none is left.
  std::vector<std::shared_ptr<client_detail::Delivery>> kept;
  bool disconnected = false;
};

namespace client_detail {

void log(const rc_client_t& client, int level, std::string_view message);

// The signed-in user's name and token, empty without one.
const char* username(const rc_client_t& client);
const char* token(const rc_client_t& client);

// Passes the event to the handler, if any.
void raise(rc_client_t& client, const rc_client_event_t& event);

// Sends the request; its answer goes to answered, once.
void send(rc_client_t& client, const ServerRequest& request,
          std::function<void(const ServerResponse&)> answered);
// Sends the built request (and destroys it).
void send(rc_client_t& client, rc_api_request_t& request,
          std::function<void(const ServerResponse&)> answered);

// Sends the unlock of the loaded game's achievement, or an entry of its leaderboard.
void send_award(rc_client_t& client, std::uint32_t achievement_id);
void send_entry(rc_client_t& client, std::uint32_t leaderboard_id, int value);
// Sends the kept deliveries that are due.
void send_due(rc_client_t& client);
// Forgets every kept delivery and any answer still to come for one (at sign-out).
void drop_kept(rc_client_t& client);

// No HTTP answer: the worker's text as the message.
std::optional<Failure> no_answer(const ServerResponse& answer);
// An answer rcheevos's reader refused (processed non-zero), or one saying "Success": false.
std::optional<Failure> refused(const ServerResponse& answer, int processed,
                               const rc_api_response_t& common);

// Reads an answer with rcheevos's reader and hands the response to use (which gives a failure
// or none); why the answer does not serve, or none.
template <class Response, class Use>
std::optional<Failure> read_answer(const ServerResponse& answer,
                                   int (*process)(Response*, const char*),
                                   void (*destroy)(Response*), Use&& use) {
  if (auto failure = no_answer(answer)) return failure;
  Response response{};
  const int processed = process(&response, answer.body);
  std::optional<Failure> failure = refused(answer, processed, response.response);
  if (!failure) failure = use(response);
  destroy(&response);
  return failure;
}

// The callback's message: absent on success.
void finish(rc_client_t* client, rc_client_callback_t callback, void* callback_userdata,
            const std::optional<Failure>& failure);

}  // namespace client_detail

}  // namespace qel_achievements::rc
