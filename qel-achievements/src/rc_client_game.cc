// The client layer's game: its set loaded by disc hash, a change of disc, the unload, and the
// queries on the loaded set.

#include <rcheevos/rc_api_runtime.h>
#include <rcheevos/rc_api_user.h>
#include <rcheevos/rc_error.h>

#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <unordered_set>

#include "rc_client_state.h"

namespace qel_achievements::rc {

using namespace client_detail;

namespace {

// One load through its four answers.
struct Load {
  // The client's game_generation when the load began. send_step() compares the two at each answer;
  // a difference means that the game was unloaded or another load begun in the meantime.
  std::uint64_t generation = 0;
  // A copy, because the load outlives the call that began it. keep_set() passes it on to the
  // game's info.
  std::string hash;
  rc_client_callback_t callback = nullptr;
  void* callback_userdata = nullptr;
  // Empty until keep_set() fills it, then held here until loaded() moves it to the client. A load
  // that fails or is cancelled on the way frees its unfinished game with itself, and the client
  // does not get to see it.
  std::unique_ptr<Game> game;
};
using LoadRef = std::shared_ptr<Load>;

// Named and typed so that a lambda returning it has std::optional<Failure> as its result; a bare
// std::nullopt would make that std::nullopt_t.
constexpr std::optional<Failure> kGoesOn = std::nullopt;

Failure aborted() { return Failure{kAborted, "the game's load was cancelled"}; }

// A load ends here, well or badly, and passes its result to finish() with the caller's callback.
// Cancelling is an ordinary end, so it is not logged as an error, but it is still reported.
void end_load(rc_client_t* client, const Load& load, const std::optional<Failure>& failure) {
  if (failure && failure->result != kAborted) {
    log(*client, kLogError, "The game did not load: " + failure->message);
  }
  finish(client, load.callback, load.callback_userdata, failure);
}

void reset_runtime(rc_client_t& client) {
  // The destroy frees the triggers and leaderboards of the old set; the init makes the same struct
  // usable again for the next activation.
  rc_runtime_destroy(&client.runtime);
  rc_runtime_init(&client.runtime);
}

// The game from its set: every achievement inactive, nothing activated yet.
std::optional<Failure> keep_set(Load& load, const rc_api_fetch_game_data_response_t& set) {
  auto game = std::make_unique<Game>();
  Texts& texts = game->texts;
  // The set's strings belong to the response and go when that is destroyed, so each text is copied
  // into the game, whose infos hold bare pointers to the copies. A null text becomes an empty one,
  // which spares the readers a test.
  const auto text = [&texts](const char* value) {
    return texts.keep(value != nullptr ? value : "");
  };
  game->info = {.id = set.id,
                .console_id = set.console_id,
                .title = text(set.title),
                .hash = text(load.hash.c_str()),
                .badge_name = text(set.image_name)};
  game->achievements.reserve(set.num_achievements);
  for (const auto& defined : std::span(set.achievements, set.num_achievements)) {
    game->achievements.push_back({.info = {.title = text(defined.title),
                                           .description = text(defined.description),
                                           .badge_name = text(defined.badge_name),
                                           .id = defined.id,
                                           .points = defined.points,
                                           .category = defined.category,
                                           .state = kAchievementInactive},
                                  .definition = text(defined.definition)});
  }
  game->leaderboards.reserve(set.num_leaderboards);
  for (const auto& defined : std::span(set.leaderboards, set.num_leaderboards)) {
    game->leaderboards.push_back({.info = {.title = text(defined.title),
                                           .description = text(defined.description),
                                           .id = defined.id,
                                           .format = defined.format,
                                           .state = kLeaderboardInactive},
                                  .definition = text(defined.definition)});
  }
  // Handed over once it is complete; the later steps rely on load.game being set and read the
  // game's id from it.
  load.game = std::move(game);
  return kGoesOn;
}

// Every core achievement not yet unlocked, and every leaderboard, goes into the runtime.
void activate(rc_client_t& client, Game& game) {
  for (Achievement& achievement : game.achievements) {
    rc_client_achievement_t& info = achievement.info;
    // An achievement skipped here stays out of the runtime and cannot fire. The unlocks must be
    // marked by now, which is why unlocks_answered() calls mark_unlocked() before loaded(): one
    // already earned would otherwise trigger and be sent again.
    if (info.category != kCategoryCore || info.state == kAchievementUnlocked) continue;
    const int parsed = rc_runtime_activate_achievement(&client.runtime, info.id,
                                                       achievement.definition, nullptr, 0);
    // A definition that the runtime does not accept disables this achievement alone, and the rest
    // of the set goes on loading. Leaderboards below are treated the same way.
    info.state = parsed == RC_OK ? kAchievementActive : kAchievementDisabled;
    if (parsed != RC_OK) {
      log(client, kLogWarning,
          "Achievement " + std::to_string(info.id) + " is not supported: " + rc_error_str(parsed));
    }
  }
  for (Leaderboard& leaderboard : game.leaderboards) {
    rc_client_leaderboard_t& info = leaderboard.info;
    const int parsed =
        rc_runtime_activate_lboard(&client.runtime, info.id, leaderboard.definition, nullptr, 0);
    info.state = parsed == RC_OK ? kLeaderboardActive : kLeaderboardDisabled;
    if (parsed != RC_OK) {
      log(client, kLogWarning,
          "Leaderboard " + std::to_string(info.id) + " is not supported: " + rc_error_str(parsed));
    }
  }
}

void loaded(rc_client_t* client, const LoadRef& load) {
  Game& game = *load->game;
  // Activation works on the game while the load still owns it, so the client holds no game with
  // half of its set in the runtime.
  activate(*client, game);
  log(*client, kLogInfo,
      "Loaded game " + std::to_string(game.info.id) + " \"" + game.info.title +
          "\": " + std::to_string(game.achievements.size()) + " achievements, " +
          std::to_string(game.leaderboards.size()) + " leaderboards");
  // From here on rc_client_do_frame() evaluates the game. The load is ended after this, so that
  // the caller's callback finds the game in place and can query it.
  client->game = std::move(load->game);
  end_load(client, *load, std::nullopt);
}

using Answered = void (*)(rc_client_t*, const LoadRef&, const ServerResponse&);

// Sends a load's request; its answer goes on while the load is the current one.
void send_step(rc_client_t* client, const LoadRef& load, int built, rc_api_request_t& request,
               Answered answered) {
  // The request comes by reference and is filled by the init call among the caller's arguments,
  // which is done before this body runs. A request that could not be built ends the load at once
  // with the library's own code.
  if (built != RC_OK) {
    rc_api_destroy_request(&request);
    end_load(client, *load, Failure{built, rc_error_str(built)});
    return;
  }
  // The callback shares ownership of the load, which is what keeps it alive between one step and
  // the next.
  send(*client, request, [client, load, answered](const ServerResponse& answer) {
    if (client->game_generation != load->generation) {
      end_load(client, *load, aborted());
      return;
    }
    answered(client, load, answer);
  });
}

std::optional<Failure> mark_unlocked(Game& game,
                                     const rc_api_fetch_user_unlocks_response_t& unlocks) {
  // Built once, so that one pass over the game's achievements is enough. Ids the set does not
  // contain have no effect.
  const std::unordered_set<std::uint32_t> unlocked(
      unlocks.achievement_ids, unlocks.achievement_ids + unlocks.num_achievement_ids);
  for (Achievement& achievement : game.achievements) {
    if (unlocked.contains(achievement.info.id)) achievement.info.state = kAchievementUnlocked;
  }
  return kGoesOn;
}

void unlocks_answered(rc_client_t* client, const LoadRef& load, const ServerResponse& answer) {
  const auto failure = read_answer(answer, rc_api_process_fetch_user_unlocks_response,
                                   rc_api_destroy_fetch_user_unlocks_response,
                                   [&load](const rc_api_fetch_user_unlocks_response_t& unlocks) {
                                     return mark_unlocked(*load->game, unlocks);
                                   });
  // Without the list of unlocks the load ends here, since going on would activate achievements the
  // user already has.
  if (failure) return end_load(client, *load, failure);
  loaded(client, load);
}

// Nothing in the answer is used. What counts is whether the session was started: a failure ends
// the load before the unlocks are asked for.
void session_answered(rc_client_t* client, const LoadRef& load, const ServerResponse& answer) {
  const auto failure = read_answer(answer, rc_api_process_start_session_response,
                                   rc_api_destroy_start_session_response,
                                   [](const rc_api_start_session_response_t&) { return kGoesOn; });
  if (failure) return end_load(client, *load, failure);
  // Asks for the unlocks of the mode the client is in now, so the achievements marked as unlocked
  // follow client->hardcore as it stands at this step.
  const rc_api_fetch_user_unlocks_request_t params{.username = username(*client),
                                                   .api_token = token(*client),
                                                   .game_id = load->game->info.id,
                                                   .hardcore = client->hardcore ? 1 : 0};
  rc_api_request_t request{};
  send_step(client, load, rc_api_init_fetch_user_unlocks_request(&request, &params), request,
            unlocks_answered);
}

void set_answered(rc_client_t* client, const LoadRef& load, const ServerResponse& answer) {
  const auto failure = read_answer(
      answer, rc_api_process_fetch_game_data_response, rc_api_destroy_fetch_game_data_response,
      [&load](const rc_api_fetch_game_data_response_t& set) { return keep_set(*load, set); });
  if (failure) return end_load(client, *load, failure);
  // load->game may be read from here on, because keep_set() ran while the answer was read; before
  // this step it is empty.
  const rc_api_start_session_request_t params{
      .username = username(*client), .api_token = token(*client), .game_id = load->game->info.id};
  rc_api_request_t request{};
  send_step(client, load, rc_api_init_start_session_request(&request, &params), request,
            session_answered);
}

// The game's id by the hash; 0 when the service knows none.
std::optional<Failure> read_game_id(const ServerResponse& answer, std::uint32_t& id) {
  // Serves both the load and the change of disc. An unknown hash arrives as a good answer with id
  // 0 and is turned into a failure below, while a failure met in reading is passed on unchanged.
  auto failure = read_answer(answer, rc_api_process_resolve_hash_response,
                             rc_api_destroy_resolve_hash_response,
                             [&id](const rc_api_resolve_hash_response_t& resolved) {
                               id = resolved.game_id;
                               return kGoesOn;
                             });
  if (!failure && id == 0) {
    failure = Failure{kNoGame, "RetroAchievements knows no game by this hash"};
  }
  return failure;
}

void game_id_answered(rc_client_t* client, const LoadRef& load, const ServerResponse& answer) {
  std::uint32_t id = 0;
  // Nothing is stored in the load yet: the id only goes into the next request, and the game takes
  // its own id from the set that answers it.
  if (auto failure = read_game_id(answer, id)) return end_load(client, *load, failure);
  const rc_api_fetch_game_data_request_t params{
      .username = username(*client), .api_token = token(*client), .game_id = id};
  rc_api_request_t request{};
  send_step(client, load, rc_api_init_fetch_game_data_request(&request, &params), request,
            set_answered);
}

// The hash is tested before the sign-in, so a missing hash gives kInvalidState even when nobody is
// signed in. Both the load and the change of disc ask this before they alter anything.
std::optional<Failure> cannot_begin(const rc_client_t& client, const char* hash) {
  if (hash == nullptr || hash[0] == '\0') {
    return Failure{kInvalidState, "no hash to identify the game by"};
  }
  if (!client.user) return Failure{kLoginRequired, "sign in to load the game's achievements"};
  return std::nullopt;
}

}  // namespace

void rc_client_begin_load_game(rc_client_t* client, const char* hash, rc_client_callback_t callback,
                               void* callback_userdata) {
  if (client == nullptr) return;
  // Refused before the unload, so a bad call leaves the loaded game, or a load under way, as it
  // was.
  if (const auto failure = cannot_begin(*client, hash)) {
    finish(client, callback, callback_userdata, failure);
    return;
  }
  // The unload raises game_generation, and the load must take its number after that, or its own
  // first answer would look cancelled. From 4 the unload makes 5 and this load holds 5; a second
  // load makes 6, and the first one's next answer finds 6 against 5 and ends in kAborted.
  rc_client_unload_game(client);
  const auto load = std::make_shared<Load>(Load{.generation = client->game_generation,
                                                .hash = hash,
                                                .callback = callback,
                                                .callback_userdata = callback_userdata});
  log(*client, kLogInfo, std::string("Identifying the game of hash ") + hash);
  const rc_api_resolve_hash_request_t params{.game_hash = hash};
  rc_api_request_t request{};
  send_step(client, load, rc_api_init_resolve_hash_request(&request, &params), request,
            game_id_answered);
}

void rc_client_begin_change_media(rc_client_t* client, const char* hash,
                                  rc_client_callback_t callback, void* callback_userdata) {
  if (client == nullptr) return;
  std::optional<Failure> failure = cannot_begin(*client, hash);
  // A change of disc needs a game to compare with; cannot_begin() has ruled out a missing hash and
  // a missing user first.
  if (!failure && !client->game) failure = Failure{kNoGame, "no game is loaded"};
  if (failure) return finish(client, callback, callback_userdata, failure);
  const rc_api_resolve_hash_request_t params{.game_hash = hash};
  rc_api_request_t request{};
  if (const int built = rc_api_init_resolve_hash_request(&request, &params); built != RC_OK) {
    rc_api_destroy_request(&request);
    return finish(client, callback, callback_userdata, Failure{built, rc_error_str(built)});
  }
  const std::uint64_t game = client->game_generation;
  // Raised once the request is built, so a change that cannot be sent does not cancel one still
  // waiting. Of two changes the later wins: the first holds 1, the second makes it 2, and the
  // first answer then ends in kAborted.
  const std::uint64_t media = ++client->media_generation;
  // The hash is copied into the callback, since the caller's pointer need not last until the
  // answer.
  send(*client, request,
       [client, game, media, disc = std::string(hash), callback,
        callback_userdata](const ServerResponse& answer) {
         std::optional<Failure> failure;
         std::uint32_t id = 0;
         // The test of the game's number also guards the reads of client->game below: an unload
         // raises it, so an equal number means the game is still there. The ids are compared only
         // after a good answer; with game 12 loaded, a disc that resolves to 15 gives kNoGame and
         // the old hash stays.
         if (client->game_generation != game || client->media_generation != media) {
           failure = Failure{kAborted, "the change of disc was cancelled"};
         } else if (!(failure = read_game_id(answer, id)) && id != client->game->info.id) {
           failure = Failure{kNoGame, "the disc is not one of the loaded game's"};
         }
         if (!failure) {
           // Later unlocks and entries carry the new disc's hash, which game_hash() reads from
           // here. The achievements, leaderboards and the runtime's state are left as they are.
           client->game->info.hash = client->game->texts.keep(disc);
           log(*client, kLogInfo, "The disc of hash " + disc + " belongs to the loaded game");
         }
         finish(client, callback, callback_userdata, failure);
       });
}

void rc_client_unload_game(rc_client_t* client) {
  if (client == nullptr) return;
  // Raised even when no game is loaded, because a load may be under way; its next answer then ends
  // in kAborted. A change of disc that is waiting ends the same way.
  ++client->game_generation;
  // The pointers given out by rc_client_get_game_info() and rc_client_get_achievement_info() lead
  // into this game and end with it. Kept deliveries own their texts and are still sent.
  client->game.reset();
  reset_runtime(*client);
}

const rc_client_game_t* rc_client_get_game_info(const rc_client_t* client) {
  return client != nullptr && client->game ? &client->game->info : nullptr;
}

void rc_client_get_user_game_summary(const rc_client_t* client,
                                     rc_client_user_game_summary_t* summary) {
  // The summary is cleared before the client is looked at, so without a client or a game the
  // caller reads zeros and not old numbers.
  if (summary == nullptr) return;
  *summary = {};
  if (client == nullptr || !client->game) return;
  // Points the service gives could overflow a sum: it stops at the largest.
  const auto add = [](std::uint32_t& sum, std::uint32_t points) {
    // Compares with the room left, since the sum itself would already have wrapped: 25 points on a
    // sum 10 below the largest give the largest.
    sum = points > std::numeric_limits<std::uint32_t>::max() - sum
              ? std::numeric_limits<std::uint32_t>::max()
              : sum + points;
  };
  for (const Achievement& achievement : client->game->achievements) {
    const rc_client_achievement_t& info = achievement.info;
    // Skipped before any count, so the totals and the unlocked numbers cover the same achievements
    // and the second cannot exceed the first.
    if (info.category != kCategoryCore) continue;
    ++summary->num_core_achievements;
    add(summary->points_core, info.points);
    if (info.state == kAchievementUnlocked) {
      ++summary->num_unlocked_achievements;
      add(summary->points_unlocked, info.points);
    }
  }
}

// Gives null for an id the set does not have. The pointer shows later changes of state, as it
// leads to the game's own entry and not to a copy.
const rc_client_achievement_t* rc_client_get_achievement_info(rc_client_t* client,
                                                              std::uint32_t id) {
  if (client == nullptr || !client->game) return nullptr;
  for (const Achievement& achievement : client->game->achievements) {
    if (achievement.info.id == id) return &achievement.info;
  }
  return nullptr;
}

int rc_client_achievement_get_image_url(const rc_client_achievement_t* achievement, int state,
                                        char* buffer, std::size_t size) {
  if (achievement == nullptr || achievement->badge_name == nullptr ||
      achievement->badge_name[0] == '\0' || buffer == nullptr || size == 0) {
    return kInvalidState;
  }
  // The picture follows the state argument and not the achievement's own, so a caller can ask for
  // either one. Any state but unlocked gives the locked picture.
  const rc_api_fetch_image_request_t params{.image_name = achievement->badge_name,
                                            .image_type = state == kAchievementUnlocked
                                                              ? RC_IMAGE_TYPE_ACHIEVEMENT
                                                              : RC_IMAGE_TYPE_ACHIEVEMENT_LOCKED};
  rc_api_request_t request{};
  int result = rc_api_init_fetch_image_request(&request, &params);
  if (result == RC_OK) {
    const std::size_t length = std::strlen(request.url);
    // The length leaves out the terminator, hence the strict comparison: a URL of 40 characters
    // needs a size of at least 41.
    if (length < size) {
      std::memcpy(buffer, request.url, length + 1);
    } else {
      // Nothing is written to the buffer in this case; a cut URL would be of no use.
      result = kInsufficientBuffer;
    }
  }
  // Destroyed after the copy, because the URL lives in the request. This is also reached when the
  // build failed.
  rc_api_destroy_request(&request);
  return result;
}

}  // namespace qel_achievements::rc
