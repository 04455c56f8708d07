#pragma once

// Our rcheevos client over Debian's rcheevos 10.6, which has the runtime, the hash, the request
// builders and the answer readers but no client of its own: setup, sign-in, the game's set
// loaded by disc hash, its evaluation frame by frame with the unlocks and leaderboard entries
// sent (and kept and sent again while the service cannot be reached), and the queries. A later
// rcheevos with its own client replaces these files; the names are the ones the achievements
// client calls.
//
// Everything runs on the thread that calls it. Requests leave through the server call given at
// creation; a call's callback runs when its last answer is completed (inside the server
// callback), or at once, inside the call, when the call cannot begin. Events reach the event
// handler from within rc_client_do_frame, rc_client_idle and the completion of an answer; the
// handler may call the layer, but never destroy the client.
//
// The set is loaded through gameid, patch, postactivity and unlocks into `rc_runtime`; the
// evaluation (`rc_client_do_frame`, `rc_client_idle`, `rc_client_reset`) sends unlocks and
// leaderboard entries (awardachievement, submitlbentry) and, while no answer comes or the
// service answers 5xx or 429, keeps them and sends them again on a doubling delay. An answer
// nested more than 64 levels deep is read as no JSON before rcheevos's recursive reader sees
// it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "qel_achievements/rc/server.h"

namespace qel_achievements::rc {

struct rc_client_t;
struct rc_client_event_t;

// Results of the calls.
inline constexpr int kOk = 0;
inline constexpr int kInvalidState = -25;  // an argument missing, or no such record
inline constexpr int kUnreadableAnswer = -26;
inline constexpr int kApiFailure = -27;  // the service answered "Success": false
inline constexpr int kLoginRequired = -28;
inline constexpr int kNoGame = -29;  // none loaded, or none known by the hash
inline constexpr int kAborted = -31;
inline constexpr int kNoResponse = -32;
inline constexpr int kWrongCredentials = -34;
inline constexpr int kExpiredToken = -35;
inline constexpr int kInsufficientBuffer = -36;

// Log levels: a message is passed on when its level is at most the one enabled.
inline constexpr int kLogNone = 0;
inline constexpr int kLogError = 1;
inline constexpr int kLogWarning = 2;
inline constexpr int kLogInfo = 3;
inline constexpr int kLogVerbose = 4;

// Achievement states; 2, unlocked, also picks the unlocked badge.
inline constexpr std::uint8_t kAchievementInactive = 0;
inline constexpr std::uint8_t kAchievementActive = 1;
inline constexpr std::uint8_t kAchievementUnlocked = 2;
inline constexpr std::uint8_t kAchievementDisabled = 3;  // its definition did not parse

inline constexpr std::uint32_t kCategoryCore = 3;
inline constexpr std::uint32_t kCategoryUnofficial = 5;

// Leaderboard states; an active one waits for its start, a tracking one has started.
inline constexpr std::uint8_t kLeaderboardInactive = 0;
inline constexpr std::uint8_t kLeaderboardActive = 1;
inline constexpr std::uint8_t kLeaderboardTracking = 2;
inline constexpr std::uint8_t kLeaderboardDisabled = 3;

// Event types. The layer raises 1 to 4, 7, 9 and 15 to 18; the others are named for the
// handlers that tell them apart, and 19 needs subsets, which 10.6's game data does not have.
inline constexpr std::uint32_t kEventAchievementTriggered = 1;
inline constexpr std::uint32_t kEventLeaderboardStarted = 2;
inline constexpr std::uint32_t kEventLeaderboardFailed = 3;  // cancelled
inline constexpr std::uint32_t kEventLeaderboardSubmitted = 4;
inline constexpr std::uint32_t kEventChallengeIndicatorShow = 5;
inline constexpr std::uint32_t kEventChallengeIndicatorHide = 6;
inline constexpr std::uint32_t kEventProgressIndicatorShow = 7;
inline constexpr std::uint32_t kEventProgressIndicatorHide = 8;
inline constexpr std::uint32_t kEventProgressIndicatorUpdate = 9;
inline constexpr std::uint32_t kEventLeaderboardTrackerShow = 10;
inline constexpr std::uint32_t kEventLeaderboardTrackerHide = 11;
inline constexpr std::uint32_t kEventLeaderboardTrackerUpdate = 12;
inline constexpr std::uint32_t kEventLeaderboardScoreboard = 13;
inline constexpr std::uint32_t kEventReset = 14;
inline constexpr std::uint32_t kEventGameCompleted = 15;
inline constexpr std::uint32_t kEventServerError = 16;
inline constexpr std::uint32_t kEventDisconnected = 17;  // an unlock or entry is kept
inline constexpr std::uint32_t kEventReconnected = 18;   // every kept one went through
inline constexpr std::uint32_t kEventSubsetCompleted = 19;

// A kept request is sent again after kRetryFirstMs, each later try waiting twice as long as the
// one before, up to kRetryLongestMs; at most kKeptLimit are kept at once.
inline constexpr std::uint64_t kRetryFirstMs = 2'000;
inline constexpr std::uint64_t kRetryLongestMs = 120'000;
inline constexpr std::size_t kKeptLimit = 1'000;

// Delivers up to count bytes of console memory at a PlayStation address (RAM from 0, the
// scratchpad from 0x200000); the number delivered.
using rc_client_read_memory_func_t = std::uint32_t (*)(std::uint32_t address, std::uint8_t* buffer,
                                                       std::uint32_t count, rc_client_t* client);
// error_message is absent on success.
using rc_client_callback_t = void (*)(int result, const char* error_message, rc_client_t* client,
                                      void* callback_userdata);
using rc_client_event_handler_t = void (*)(const rc_client_event_t* event, rc_client_t* client);
using rc_client_message_callback_t = void (*)(const char* message, const rc_client_t* client);
// Milliseconds on a monotonic clock.
using rc_get_time_millisecs_func_t = std::uint64_t (*)(const rc_client_t* client);

// The signed-in user; texts stay valid until the user signs out or another signs in.
struct rc_client_user_t {
  const char* display_name;
  const char* username;
  const char* token;
  std::uint32_t score;
  std::uint32_t score_softcore;
  std::uint32_t num_unread_messages;
};

// The loaded game; hash is the disc's last accepted hash, badge_name the game's image.
struct rc_client_game_t {
  std::uint32_t id;
  std::uint32_t console_id;
  const char* title;
  const char* hash;
  const char* badge_name;
};

struct rc_client_achievement_t {
  const char* title;
  const char* description;
  const char* badge_name;
  std::uint32_t id;
  std::uint32_t points;
  std::uint32_t category;
  std::uint8_t state;
  // The runtime's text of the measured progress ("4/10"), empty until the first.
  char measured_progress[24];
};

// tracker_value is the value formatted by the leaderboard's format, empty until it started.
struct rc_client_leaderboard_t {
  const char* title;
  const char* description;
  std::uint32_t id;
  int format;
  std::uint8_t state;
  char tracker_value[24];
};

struct rc_client_subset_t {
  std::uint32_t id;
  const char* title;
};

// api is the request's "r" ("awardachievement", "submitlbentry").
struct rc_client_server_error_t {
  const char* api;
  const char* error_message;
};

// The records an event is about; the others are absent. They stay valid during the handler only.
struct rc_client_event_t {
  std::uint32_t type;
  const rc_client_achievement_t* achievement;
  const rc_client_leaderboard_t* leaderboard;
  const rc_client_subset_t* subset;
  const rc_client_server_error_t* server_error;
};

// Core achievements only.
struct rc_client_user_game_summary_t {
  std::uint32_t num_core_achievements;
  std::uint32_t num_unlocked_achievements;
  std::uint32_t points_core;
  std::uint32_t points_unlocked;
};

// --- Setup -------------------------------------------------------------------------------------

// Hardcore starts on, as in rcheevos's own client.
rc_client_t* rc_client_create(rc_client_read_memory_func_t read_memory, ServerCall server_call);
// Ends every call in flight without its callback: their answers must not be completed after.
void rc_client_destroy(rc_client_t* client);

void rc_client_set_userdata(rc_client_t* client, void* userdata);
void* rc_client_get_userdata(const rc_client_t* client);
void rc_client_set_event_handler(rc_client_t* client, rc_client_event_handler_t handler);
void rc_client_enable_logging(rc_client_t* client, int level,
                              rc_client_message_callback_t callback);
void rc_client_set_hardcore_enabled(rc_client_t* client, int enabled);
int rc_client_get_hardcore_enabled(const rc_client_t* client);
// rcheevos 10.6 keeps one host for the whole process, badges included: one client per process.
// No host, or an empty one, brings rcheevos's own back.
void rc_client_set_host(const rc_client_t* client, const char* hostname);
// "rcheevos/10.6", cut to fit and NUL-terminated; the length written.
std::size_t rc_client_get_user_agent_clause(rc_client_t* client, char* buffer, std::size_t size);

// None brings back the default, the system's monotonic clock. Retries are timed by it.
void rc_client_set_get_time_millisecs_function(rc_client_t* client,
                                               rc_get_time_millisecs_func_t clock);

// --- The user ------------------------------------------------------------------------------

// A sign-in first signs out (the user, the game, a running sign-in). Refused credentials give
// kWrongCredentials for a password and kExpiredToken for a token, with the service's message.
void rc_client_begin_login_with_password(rc_client_t* client, const char* username,
                                         const char* password, rc_client_callback_t callback,
                                         void* callback_userdata);
void rc_client_begin_login_with_token(rc_client_t* client, const char* username, const char* token,
                                      rc_client_callback_t callback, void* callback_userdata);
// None until a sign-in succeeded.
const rc_client_user_t* rc_client_get_user_info(const rc_client_t* client);
// Also unloads the game and drops the kept requests; a running sign-in or load ends with kAborted
// at its next answer.
void rc_client_logout(rc_client_t* client);

// --- The game ------------------------------------------------------------------------------

// Identifies the game by the hash, fetches its set, starts the session and fetches the user's
// unlocks, then activates every core achievement not yet unlocked and every leaderboard. An
// unload or a newer load ends it with kAborted at its next answer.
void rc_client_begin_load_game(rc_client_t* client, const char* hash, rc_client_callback_t callback,
                               void* callback_userdata);
// kOk when the hash belongs to the loaded game, which then carries it; else kNoGame, the set
// kept. A newer change or an unload ends it with kAborted.
void rc_client_begin_change_media(rc_client_t* client, const char* hash,
                                  rc_client_callback_t callback, void* callback_userdata);
// Kept unlocks and entries are still sent.
void rc_client_unload_game(rc_client_t* client);

// --- Evaluation ----------------------------------------------------------------------------

// Evaluates the loaded set against memory through the memory reader (a read that delivers
// fewer bytes than asked reads as 0), then sends the kept requests that are due. An unlock is
// taken out of the runtime at once, so no reset or restore fires it again; it is sent and raises
// kEventAchievementTriggered, and the last core one kEventGameCompleted. Measured progress
// raises kEventProgressIndicatorShow the first time and kEventProgressIndicatorUpdate after. A
// leaderboard raises kEventLeaderboardStarted, kEventLeaderboardFailed when cancelled, and
// kEventLeaderboardSubmitted when its entry is sent.
void rc_client_do_frame(rc_client_t* client);
// Sends the kept requests that are due.
void rc_client_idle(rc_client_t* client);
// An unlock kept while the service does not answer, as its request: what a later run needs to
// send it (the post data carries the user's token).
struct rc_client_kept_unlock_t {
  std::string url;
  std::string post_data;
  bool operator==(const rc_client_kept_unlock_t&) const = default;
};
// The kept unlocks, in the order they were first kept.
std::vector<rc_client_kept_unlock_t> rc_client_get_kept_unlocks(const rc_client_t* client);
// Keeps unlocks an earlier run kept, due at once, up to kKeptLimit kept in all; those already
// kept are not kept twice.
void rc_client_keep_unlocks(rc_client_t* client, std::span<const rc_client_kept_unlock_t> unlocks);
// Every trigger waits again until its condition has been false once, and every hit count and
// leaderboard starts again.
void rc_client_reset(rc_client_t* client);
// Without data (none), as rc_client_reset: our states carry no progress. 10.6's reader takes
// data without a size, which could read past hostile data, so data is refused with
// kInvalidState, after the same reset.
int rc_client_deserialize_progress(rc_client_t* client, const std::uint8_t* serialized);

// --- Queries -------------------------------------------------------------------------------

// None unless a game is loaded; records stay valid until it is unloaded.
const rc_client_game_t* rc_client_get_game_info(const rc_client_t* client);
// Zeros without a game.
void rc_client_get_user_game_summary(const rc_client_t* client,
                                     rc_client_user_game_summary_t* summary);
const rc_client_achievement_t* rc_client_get_achievement_info(rc_client_t* client,
                                                              std::uint32_t id);
// The badge's address: unlocked for state 2, locked for every other.
int rc_client_achievement_get_image_url(const rc_client_achievement_t* achievement, int state,
                                        char* buffer, std::size_t size);

}  // namespace qel_achievements::rc
