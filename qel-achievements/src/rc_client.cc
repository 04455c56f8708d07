// The client layer's setup, its server calls, and the user's side: sign-in and sign-out.

#include <rcheevos/rc_api_user.h>
#include <rcheevos/rc_error.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "qel_core/json/json.h"
#include "rc_client_state.h"

namespace qel_achievements::rc {

namespace client_detail {

namespace {

constexpr std::string_view kUserAgentClause = "rcheevos/10.6";

// rcheevos reads JSON by recursion, one call a level: an answer nested far deeper than any the
// service gives would run it off the stack. Such an answer is read as one that is no JSON.
constexpr std::size_t kMostNesting = 64;
// Starts with a character that begins no JSON value, so the reader turns it down at once.
constexpr char kNoJson[] = "<nested too deeply>";

// Counts open brackets outside strings without parsing further: 64 levels pass and the 65th
// returns true at once. Brackets within a string do not count, so a title such as "[[[" adds
// nothing.
bool nests_too_deep(const char* body, std::size_t length) {
  if (body == nullptr) return false;
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (std::size_t i = 0; i < length; i++) {
    const char c = body[i];
    if (in_string) {
      // An escape covers just the next character. In "\\" the second backslash is the escaped one,
      // so the quote after it does end the string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      if (++depth > kMostNesting) return true;
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// The server callback of every call: hands the answer to its call, once.
void answer_arrived(const ServerResponse* response, void* data) {
  auto* call = static_cast<Call*>(data);
  if (call == nullptr || response == nullptr) return;
  auto& calls = call->client->calls;
  const auto found = calls.find(call);
  if (found == calls.end()) return;
  // The call leaves the map before its function runs, so that function may destroy the client or
  // start new calls while its own captures stay alive in this local.
  const std::unique_ptr<Call> owned = std::move(found->second);
  calls.erase(found);
  // The client may be gone once this returns: nothing touches it after.
  if (nests_too_deep(response->body, response->body_length)) {
    // The status is passed on, so the failure message can still name it; the length leaves out the
    // terminating zero.
    owned->answered(ServerResponse{.body = kNoJson,
                                   .body_length = sizeof kNoJson - 1,
                                   .http_status_code = response->http_status_code});
    return;
  }
  owned->answered(*response);
}

}  // namespace

void log(const rc_client_t& client, int level, std::string_view message) {
  // A larger level is dropped, so raising log_level lets more through.
  if (client.log == nullptr || level > client.log_level) return;
  // A string_view need not end in a zero, and the callback takes a C string, hence the copy.
  const std::string line(message);
  client.log(line.c_str(), &client);
}

// Gives an empty string, not null, when nobody is signed in. The pointer belongs to the user and
// is good only until that user is dropped.
const char* username(const rc_client_t& client) {
  return client.user ? client.user->info.username : "";
}
const char* token(const rc_client_t& client) { return client.user ? client.user->info.token : ""; }

void raise(rc_client_t& client, const rc_client_event_t& event) {
  if (client.event_handler != nullptr) client.event_handler(&event, &client);
}

// Files the call under its own address, which also goes to the server call as its data;
// answer_arrived finds it again by that. With no server call set, nothing is sent and answered is
// let go without running.
void send(rc_client_t& client, const ServerRequest& request,
          std::function<void(const ServerResponse&)> answered) {
  if (client.server_call == nullptr) return;
  auto call = std::make_unique<Call>(Call{&client, std::move(answered)});
  // Taken before the move below, after which the unique_ptr is empty.
  Call* key = call.get();
  // Filed first: a server call may answer before it returns.
  client.calls.emplace(key, std::move(call));
  client.server_call(&request, answer_arrived, key, &client);
}

// Destroys the request as soon as the server call returns. A server call that answers later has to
// copy the address and post data, and the caller must not use the request again.
void send(rc_client_t& client, rc_api_request_t& request,
          std::function<void(const ServerResponse&)> answered) {
  send(client, ServerRequest{request.url, request.post_data, nullptr}, std::move(answered));
  rc_api_destroy_request(&request);
}

// A status below zero means no answer came, and the body then holds the reason, if there is one.
// An empty result means there is an answer to read.
std::optional<Failure> no_answer(const ServerResponse& answer) {
  if (answer.http_status_code >= 0) return std::nullopt;
  return Failure{kNoResponse, std::string(answer.body != nullptr ? answer.body : "",
                                          answer.body != nullptr ? answer.body_length : 0)};
}

// Looks first at whether the answer could be read, since the succeeded flag means something only
// then. The status alone is no failure: it is only added to the message. An HTML page sent with
// status 502 gives the library's error text followed by ", HTTP 502".
std::optional<Failure> refused(const ServerResponse& answer, int processed,
                               const rc_api_response_t& common) {
  const std::string said = common.error_message != nullptr ? common.error_message : "";
  if (processed != RC_OK) {
    // An answer that is no JSON at all comes back as its own message: never repeated here.
    std::string detail =
        processed != RC_INVALID_JSON && !said.empty() ? said : rc_error_str(processed);
    if (answer.http_status_code != 200) {
      detail += ", HTTP " + std::to_string(answer.http_status_code);
    }
    return Failure{kUnreadableAnswer,
                   "RetroAchievements gave an answer that could not be read (" + detail + ")"};
  }
  if (common.succeeded == 0) {
    return Failure{kApiFailure, said.empty() ? "RetroAchievements refused the request" : said};
  }
  return std::nullopt;
}

// The message passed on belongs to the failure and lasts only for the callback; one that needs it
// later has to copy it. On success the message is null.
void finish(rc_client_t* client, rc_client_callback_t callback, void* callback_userdata,
            const std::optional<Failure>& failure) {
  if (callback == nullptr) return;
  if (failure) {
    callback(failure->result, failure->message.c_str(), client, callback_userdata);
  } else {
    callback(kOk, nullptr, client, callback_userdata);
  }
}

}  // namespace client_detail

using namespace client_detail;

namespace {

// 10.6's reader drops the softcore score; it is read from the same body. 0 when absent.
std::uint32_t softcore_score(const ServerResponse& answer) {
  const auto document = qel_core::json::parse({answer.body, answer.body_length});
  if (!document || !document->root().is_object()) return 0;
  const auto score = document->root().find("SoftcoreScore");
  // A negative number, a fraction or a value past 32 bits gives 0. For 4294967297 the cast alone
  // would give 1.
  if (!score || score->kind() != qel_core::json::Kind::Unsigned ||
      score->unsigned_value() > std::numeric_limits<std::uint32_t>::max()) {
    return 0;
  }
  return static_cast<std::uint32_t>(score->unsigned_value());
}

// The texts are kept in the user itself, as the response's strings go when it is destroyed. An
// empty display name falls back to the user name.
std::unique_ptr<User> user_of(const rc_api_login_response_t& response,
                              const ServerResponse& answer) {
  auto user = std::make_unique<User>();
  const char* username = response.username != nullptr ? response.username : "";
  user->info.username = user->texts.keep(username);
  user->info.display_name = user->texts.keep(
      response.display_name != nullptr && response.display_name[0] != '\0' ? response.display_name
                                                                           : username);
  user->info.token = user->texts.keep(response.api_token != nullptr ? response.api_token : "");
  user->info.score = response.score;
  user->info.score_softcore = softcore_score(answer);
  user->info.num_unread_messages = response.num_unread_messages;
  return user;
}

// What a sign-in must remember until its answer comes. It is copied into the answer's function,
// and its generation tells whether the sign-in still counts.
struct Login {
  std::uint64_t generation = 0;
  bool with_password = false;
  rc_client_callback_t callback = nullptr;
  void* callback_userdata = nullptr;
};

// The login's outcome: the user, or why there is none.
std::optional<Failure> read_login(rc_client_t& client, const Login& login,
                                  const ServerResponse& answer) {
  if (auto failure = no_answer(answer)) return failure;
  rc_api_login_response_t response{};
  const int processed = rc_api_process_login_response(&response, answer.body);
  std::optional<Failure> failure;
  // Status 401 counts as refused credentials whatever the body holds, and so does a readable
  // answer that says no. Everything else, such as a server fault, goes on to refused.
  if (answer.http_status_code == 401 || (processed == RC_OK && response.response.succeeded == 0)) {
    // Only a readable answer's message is passed on; a page of text would be the body itself.
    const char* said = processed == RC_OK ? response.response.error_message : nullptr;
    // The same refusal gets another code by the kind of sign-in: wrong credentials for a password,
    // an expired token for a token.
    failure = Failure{login.with_password ? kWrongCredentials : kExpiredToken,
                      said != nullptr ? said : ""};
  } else if (!(failure = refused(answer, processed, response.response))) {
    client.user = user_of(response, answer);
  }
  // Destroyed only here, since the user and the failure copy their texts out of the response
  // above.
  rc_api_destroy_login_response(&response);
  return failure;
}

// An answer that outlived its sign-in leaves the user alone. If one was sent at generation 5 and a
// second raised it to 6, the first one's answer finds 5 against 6 and its callback gets kAborted.
void login_answered(rc_client_t* client, const Login& login, const ServerResponse& answer) {
  if (client->login_generation != login.generation) {
    finish(client, login.callback, login.callback_userdata,
           Failure{kAborted, "the sign-in was cancelled"});
    return;
  }
  const std::optional<Failure> failure = read_login(*client, login, answer);
  if (failure) {
    log(*client, kLogError,
        "Sign-in failed: " + (failure->message.empty() ? "error " + std::to_string(failure->result)
                                                       : failure->message));
  } else {
    log(*client, kLogInfo, std::string("Signed in as ") + client->user->info.display_name);
  }
  // Comes last, after all use of the client, because the callback may destroy it.
  finish(client, login.callback, login.callback_userdata, failure);
}

void begin_login(rc_client_t* client, const char* username, const char* secret, bool with_password,
                 rc_client_callback_t callback, void* callback_userdata) {
  if (client == nullptr) return;
  // Checked before the sign-out below, so a call with an empty name or secret leaves the present
  // user signed in.
  if (username == nullptr || username[0] == '\0' || secret == nullptr || secret[0] == '\0') {
    finish(client, callback, callback_userdata,
           Failure{kInvalidState, "a user name and a password or token are needed"});
    return;
  }
  // Ends the present session and any sign-in still under way. The name and secret must not point
  // into the present user's info, which is dropped here before they are used.
  rc_client_logout(client);
  const rc_api_login_request_t params{.username = username,
                                      .api_token = with_password ? nullptr : secret,
                                      .password = with_password ? secret : nullptr};
  rc_api_request_t request{};
  if (const int built = rc_api_init_login_request(&request, &params); built != RC_OK) {
    // The request is released on this path too, as the send that otherwise does so is not reached.
    rc_api_destroy_request(&request);
    finish(client, callback, callback_userdata, Failure{built, rc_error_str(built)});
    return;
  }
  // The secret is never logged.
  log(*client, kLogInfo,
      std::string("Signing in ") + username +
          (with_password ? " with a password" : " with a token"));
  // The generation has to be read after the sign-out above, which raises it; read earlier, this
  // sign-in would cancel itself.
  const Login login{client->login_generation, with_password, callback, callback_userdata};
  send(*client, request,
       [client, login](const ServerResponse& answer) { login_answered(client, login, answer); });
}

}  // namespace

// Returns null when there is no memory, instead of throwing. The caller owns the client and gives
// it back through rc_client_destroy, which also releases the runtime set up here.
rc_client_t* rc_client_create(rc_client_read_memory_func_t read_memory, ServerCall server_call) {
  auto* client = new (std::nothrow) rc_client_t;
  if (client == nullptr) return nullptr;
  client->read_memory = read_memory;
  client->server_call = server_call;
  rc_runtime_init(&client->runtime);
  return client;
}

void rc_client_destroy(rc_client_t* client) {
  if (client == nullptr) return;
  rc_runtime_destroy(&client->runtime);
  delete client;
}

void rc_client_set_userdata(rc_client_t* client, void* userdata) {
  if (client != nullptr) client->userdata = userdata;
}

void* rc_client_get_userdata(const rc_client_t* client) {
  return client != nullptr ? client->userdata : nullptr;
}

void rc_client_set_event_handler(rc_client_t* client, rc_client_event_handler_t handler) {
  if (client != nullptr) client->event_handler = handler;
}

void rc_client_set_get_time_millisecs_function(rc_client_t* client,
                                               rc_get_time_millisecs_func_t clock) {
  if (client != nullptr) client->clock = clock;
}

// A null callback turns logging off, whatever the level.
void rc_client_enable_logging(rc_client_t* client, int level,
                              rc_client_message_callback_t callback) {
  if (client == nullptr) return;
  client->log_level = level;
  client->log = callback;
}

// Any value but 0 turns the mode on. Only the flag changes here; a loaded game is not touched.
void rc_client_set_hardcore_enabled(rc_client_t* client, int enabled) {
  if (client != nullptr) client->hardcore = enabled != 0;
}

int rc_client_get_hardcore_enabled(const rc_client_t* client) {
  return client != nullptr && client->hardcore ? 1 : 0;
}

// The host is held by the rcheevos library, not by a client, so it applies to all clients in the
// process. Null or an empty name brings back the library's default.
void rc_client_set_host(const rc_client_t* /*client*/, const char* hostname) {
  rc_api_set_host(hostname != nullptr && hostname[0] != '\0' ? hostname : nullptr);
}

// Cuts the clause to what fits and ends it with a zero, which the returned length leaves out: a
// buffer of 9 receives "rcheevos" and the result is 8.
std::size_t rc_client_get_user_agent_clause(rc_client_t* /*client*/, char* buffer,
                                            std::size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  const std::size_t length = std::min(kUserAgentClause.size(), size - 1);
  std::memcpy(buffer, kUserAgentClause.data(), length);
  buffer[length] = '\0';
  return length;
}

void rc_client_begin_login_with_password(rc_client_t* client, const char* username,
                                         const char* password, rc_client_callback_t callback,
                                         void* callback_userdata) {
  begin_login(client, username, password, true, callback, callback_userdata);
}

void rc_client_begin_login_with_token(rc_client_t* client, const char* username, const char* token,
                                      rc_client_callback_t callback, void* callback_userdata) {
  begin_login(client, username, token, false, callback, callback_userdata);
}

// The pointer is good until the next sign-out, and a new sign-in begins with one.
const rc_client_user_t* rc_client_get_user_info(const rc_client_t* client) {
  return client != nullptr && client->user ? &client->user->info : nullptr;
}

void rc_client_logout(rc_client_t* client) {
  if (client == nullptr) return;
  // Marks a sign-in under way as cancelled. Its request is not stopped here: its callback hears of
  // it only when the answer arrives.
  ++client->login_generation;
  rc_client_unload_game(client);
  drop_kept(*client);
  client->user.reset();
}

}  // namespace qel_achievements::rc
