// The client layer's unlocks and leaderboard entries on their way to the service: sent, and kept
// and sent again on a doubling delay while no answer comes, or the service answers with an error
// of its own (5xx) or asks for fewer requests (429); the kept unlocks given out for a file and
// taken back from it.

#include <rcheevos/rc_api_runtime.h>
#include <rcheevos/rc_error.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rc_client_state.h"

namespace qel_achievements::rc {

namespace client_detail {

namespace {

// The name doubles as the mark of an unlock: is_unlock() compares a kept delivery's api with this
// text, so send_award() and rc_client_keep_unlocks() must both use it, or their unlocks would not
// be given out for the file.
constexpr const char* kAwardApi = "awardachievement";
constexpr int kTooManyRequests = 429;
constexpr int kFirstServerError = 500;

// The client's own clock wins when it is set. Otherwise the clock is a steady one, so that setting
// the system's time neither hurries nor holds back a retry.
std::uint64_t now(const rc_client_t& client) {
  if (client.clock != nullptr) return client.clock(&client);
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// The sum stops at the largest value, since a wrapped due time would lie in the past. With at 1000
// and a delay of 500 it gives 1500; with at 5 below the maximum and a delay of 10, the test 10 > 5
// holds and it gives the maximum.
std::uint64_t later(std::uint64_t at, std::uint64_t delay) {
  return delay > std::numeric_limits<std::uint64_t>::max() - at
             ? std::numeric_limits<std::uint64_t>::max()
             : at + delay;
}

// An empty optional means success. A Failure returned here reaches answered(), which reports it
// and does not retry.
std::optional<Failure> accept_award(rc_client_t& client, const ServerResponse& answer) {
  return read_answer(
      answer, rc_api_process_award_achievement_response, rc_api_destroy_award_achievement_response,
      [&client](const rc_api_award_achievement_response_t& awarded) {
        log(client, kLogInfo,
            "Achievement " + std::to_string(awarded.awarded_achievement_id) + " awarded, " +
                std::to_string(awarded.achievements_remaining) + " left");
        return std::optional<Failure>();
      });
}

std::optional<Failure> accept_entry(rc_client_t& client, const ServerResponse& answer) {
  return read_answer(answer, rc_api_process_submit_lboard_entry_response,
                     rc_api_destroy_submit_lboard_entry_response,
                     [&client](const rc_api_submit_lboard_entry_response_t& entered) {
                       log(client, kLogInfo,
                           "Leaderboard entry " + std::to_string(entered.submitted_score) +
                               " ranked " + std::to_string(entered.new_rank) + " of " +
                               std::to_string(entered.num_entries));
                       return std::optional<Failure>();
                     });
}

void answered(rc_client_t& client, const std::shared_ptr<Delivery>& delivery,
              const ServerResponse& answer);

void send_try(rc_client_t& client, const std::shared_ptr<Delivery>& delivery) {
  // Set before the send, since the answer may come before send() returns and answered() clears the
  // flag. Set afterwards, it would stay true and send_due() would pass over the delivery.
  delivery->in_flight = true;
  // The request only points into the delivery's strings. The callback's copy of the shared pointer
  // keeps them alive even after the delivery has left the kept list.
  send(client, ServerRequest{delivery->url.c_str(), delivery->post_data.c_str(), nullptr},
       [client = &client, delivery](const ServerResponse& answer) {
         answered(*client, delivery, answer);
       });
}

// An error of the service itself or its limit on requests passes as a lost connection does.
bool passing(const ServerResponse& answer) {
  const int status = answer.http_status_code;
  // 429 and 503 pass, while 200 and 404 go on to accept. A negative status is no HTTP status at
  // all and counts as passing too.
  return status < 0 || status == kTooManyRequests || status >= kFirstServerError;
}

// No answer, or one that passes: kept (the first time), and due again after the next delay.
void keep(rc_client_t& client, const std::shared_ptr<Delivery>& delivery,
          const ServerResponse& answer) {
  // A delay of 0 marks a delivery that was not kept before, so it is pushed onto the list once; a
  // later failure finds it there and only sets the next delay.
  const bool first = delivery->delay_ms == 0;
  const auto lost = no_answer(answer);
  const std::string reason =
      lost ? lost->message : "HTTP " + std::to_string(answer.http_status_code);
  // The limit holds for newcomers: a delivery already on the list keeps its place and its retries
  // even when the list is full.
  if (first && client.kept.size() >= kKeptLimit) {
    log(client, kLogError,
        std::string("Dropped a ") + delivery->api + " request: too many are kept (" + reason + ")");
  } else {
    if (first) client.kept.push_back(delivery);
    // The delay runs kRetryFirstMs, twice that, four times that, until kRetryLongestMs caps it.
    delivery->delay_ms = first ? kRetryFirstMs : std::min(delivery->delay_ms * 2, kRetryLongestMs);
    delivery->due_ms = later(now(client), delivery->delay_ms);
    log(client, kLogWarning,
        std::string(delivery->api) + " got no answer (" + reason + "); trying again in " +
            std::to_string(delivery->delay_ms / 1000) + " s");
  }
  // The flag makes the event fire once for a loss: further failures stay silent until answered()
  // or drop_kept() clears it.
  if (!client.disconnected) {
    client.disconnected = true;
    raise(client, {.type = kEventDisconnected});
  }
}

void answered(rc_client_t& client, const std::shared_ptr<Delivery>& delivery,
              const ServerResponse& answer) {
  // Dropped at a sign-out.
  if (delivery->login_generation != client.login_generation) return;
  delivery->in_flight = false;
  if (passing(answer)) return keep(client, delivery, answer);
  // The reference is to the callback's own pointer, not to an element of the list, so the delivery
  // outlives the erase and can be used below. For one that was not kept this erases nothing.
  std::erase(client.kept, delivery);
  // Any other refusal, or an answer that cannot be read, would only come again: not retried.
  if (const auto failure = delivery->accept(client, answer)) {
    log(client, kLogError, std::string(delivery->api) + " failed: " + failure->message);
    // The error points at the text of the local failure, so a handler that wants the message later
    // must copy it.
    const rc_client_server_error_t error{.api = delivery->api,
                                         .error_message = failure->message.c_str()};
    raise(client, {.type = kEventServerError, .server_error = &error});
  }
  // A refusal ends the loss as well as a success does, but the list must be empty. With two
  // requests kept, the first one settled leaves the flag set; the second empties the list and
  // raises the event.
  if (client.disconnected && client.kept.empty()) {
    client.disconnected = false;
    log(client, kLogInfo, "RetroAchievements answers again; every kept request went through");
    raise(client, {.type = kEventReconnected});
  }
}

// Takes the result of the init call together with its request and destroys the request on both
// paths. The pointer in api is stored as it is, so the text must outlive the delivery, as string
// literals do.
void deliver(rc_client_t& client, const char* api, int built, rc_api_request_t& request,
             std::optional<Failure> (*accept)(rc_client_t&, const ServerResponse&)) {
  if (built != RC_OK) {
    rc_api_destroy_request(&request);
    log(client, kLogError, std::string(api) + " could not be built: " + rc_error_str(built));
    return;
  }
  // The URL and the body are copied because retries need them after the request is destroyed. The
  // generation is that of the moment, for answered() to compare.
  auto delivery = std::make_shared<Delivery>(
      Delivery{.api = api,
               .url = request.url != nullptr ? request.url : "",
               .post_data = request.post_data != nullptr ? request.post_data : "",
               .accept = accept,
               .login_generation = client.login_generation});
  rc_api_destroy_request(&request);
  send_try(client, delivery);
}

const char* game_hash(const rc_client_t& client) {
  return client.game ? client.game->info.hash : "";
}

}  // namespace

// The user, the mode and the game's hash go into the request now, so a retry repeats what held at
// the unlock, even after another game was loaded.
void send_award(rc_client_t& client, std::uint32_t achievement_id) {
  const rc_api_award_achievement_request_t params{.username = username(client),
                                                  .api_token = token(client),
                                                  .achievement_id = achievement_id,
                                                  .hardcore = client.hardcore ? 1 : 0,
                                                  .game_hash = game_hash(client)};
  rc_api_request_t request{};
  const int built = rc_api_init_award_achievement_request(&request, &params);
  deliver(client, kAwardApi, built, request, accept_award);
}

void send_entry(rc_client_t& client, std::uint32_t leaderboard_id, int value) {
  const rc_api_submit_lboard_entry_request_t params{.username = username(client),
                                                    .api_token = token(client),
                                                    .leaderboard_id = leaderboard_id,
                                                    .score = value,
                                                    .game_hash = game_hash(client)};
  rc_api_request_t request{};
  const int built = rc_api_init_submit_lboard_entry_request(&request, &params);
  deliver(client, "submitlbentry", built, request, accept_entry);
}

void send_due(rc_client_t& client) {
  const std::uint64_t at = now(client);
  // Collected first and sent afterwards: an answer that comes at once can erase from client.kept
  // through answered(), which would break a loop over the list itself.
  std::vector<std::shared_ptr<Delivery>> due;
  for (const auto& delivery : client.kept) {
    if (!delivery->in_flight && delivery->due_ms <= at) due.push_back(delivery);
  }
  const std::uint64_t generation = client.login_generation;
  for (const auto& delivery : due) {
    // An answer that came at once may have signed out through the event handler.
    if (client.login_generation != generation) return;
    send_try(client, delivery);
  }
}

void drop_kept(rc_client_t& client) {
  if (!client.kept.empty()) {
    log(client, kLogWarning,
        std::to_string(client.kept.size()) + " kept unlocks and entries dropped at sign-out");
  }
  // Requests in flight live on in their callbacks; the generation check in answered() is what sets
  // their answers aside.
  client.kept.clear();
  // Cleared without kEventReconnected, since the requests were dropped and did not go through.
  client.disconnected = false;
}

}  // namespace client_detail

using namespace client_detail;

namespace {

bool is_unlock(const Delivery& delivery) { return std::string_view(delivery.api) == kAwardApi; }

}  // namespace

// Leaderboard entries share the kept list and are left out here. The results are copies and the
// deliveries stay kept, so asking for them does not stop their retries.
std::vector<rc_client_kept_unlock_t> rc_client_get_kept_unlocks(const rc_client_t* client) {
  std::vector<rc_client_kept_unlock_t> out;
  if (client == nullptr) return out;
  for (const auto& delivery : client->kept) {
    if (is_unlock(*delivery)) out.push_back({delivery->url, delivery->post_data});
  }
  return out;
}

void rc_client_keep_unlocks(rc_client_t* client, std::span<const rc_client_kept_unlock_t> unlocks) {
  if (client == nullptr) return;
  // Starts with the unlocks already kept and grows with those added, so a repeat within the span
  // is caught too: with A kept, the span A, B, B adds B once.
  std::vector<rc_client_kept_unlock_t> already = rc_client_get_kept_unlocks(client);
  for (const rc_client_kept_unlock_t& unlock : unlocks) {
    // Tested for each unlock, so those added before the limit was met stay, and the rest of the
    // span is dropped together.
    if (client->kept.size() >= kKeptLimit) {
      log(*client, kLogError, "Dropped kept unlocks: too many are kept");
      return;
    }
    if (std::ranges::find(already, unlock) != already.end()) continue;
    already.push_back(unlock);
    // The delay is not 0, which tells keep() that this one is on the list already; otherwise its
    // first failure would push it a second time. It is due now and goes out with the next
    // send_due(); if that fails, the wait is twice kRetryFirstMs, within the cap.
    client->kept.push_back(
        std::make_shared<Delivery>(Delivery{.api = kAwardApi,
                                            .url = unlock.url,
                                            .post_data = unlock.post_data,
                                            .accept = accept_award,
                                            .login_generation = client->login_generation,
                                            .delay_ms = kRetryFirstMs,
                                            .due_ms = now(*client)}));
  }
}

}  // namespace qel_achievements::rc
