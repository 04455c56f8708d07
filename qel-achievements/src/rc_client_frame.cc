// The client layer's evaluation: the loaded set against memory frame by frame, what the runtime
// finds (unlocks, progress, leaderboards), and the resets.

#include <rcheevos/rc_error.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "rc_client_state.h"

namespace qel_achievements::rc {

using namespace client_detail;

namespace {

// The runtime's read of 1 to 4 bytes, little-endian; 0 when the reader delivers fewer.
unsigned peek(unsigned address, unsigned num_bytes, void* data) {
  // The user data is the client that rc_client_do_frame() hands to the runtime along with this
  // function.
  auto& client = *static_cast<rc_client_t*>(data);
  std::uint8_t bytes[4] = {};
  if (num_bytes == 0 || num_bytes > sizeof bytes || client.read_memory == nullptr) return 0;
  // A short read counts as 0 as a whole, since a partly filled buffer would give the conditions a
  // value that memory does not hold.
  if (client.read_memory(address, bytes, num_bytes, &client) < num_bytes) return 0;
  unsigned value = 0;
  // Starts from the highest byte: for the bytes 34 12 (hex) it takes 12, shifts it up and adds 34,
  // which gives 1234 whatever the byte order of the host.
  for (unsigned i = num_bytes; i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

// 10.6's runtime hands its events to a handler without user data, in the middle of walking its
// lists: they are gathered here and acted on once the frame is done.
thread_local std::vector<rc_runtime_event_t>* gathering = nullptr;

// Copies the event, since the list is read only after the runtime has returned. Outside a frame
// there is no list and the event is dropped.
void gather(const rc_runtime_event_t* event) {
  if (gathering != nullptr && event != nullptr) gathering->push_back(*event);
}

// The pointer leads into the game's own vector, so it ends with the game. It is null when the set
// has no such id.
Achievement* achievement_of(Game& game, unsigned id) {
  const auto found = std::ranges::find(game.achievements, id,
                                       [](const Achievement& each) { return each.info.id; });
  return found != game.achievements.end() ? &*found : nullptr;
}

Leaderboard* leaderboard_of(Game& game, unsigned id) {
  const auto found = std::ranges::find(game.leaderboards, id,
                                       [](const Leaderboard& each) { return each.info.id; });
  return found != game.leaderboards.end() ? &*found : nullptr;
}

// Achievements outside the core category do not hold up completion. A set without core ones would
// pass as complete, but unlocked() asks only after an activated achievement has fired, and
// activate() takes core ones alone.
bool every_core_unlocked(const Game& game) {
  return std::ranges::all_of(game.achievements, [](const Achievement& each) {
    return each.info.category != kCategoryCore || each.info.state == kAchievementUnlocked;
  });
}

void unlocked(rc_client_t& client, Achievement& achievement) {
  rc_client_achievement_t& info = achievement.info;
  // Out of the runtime at once: a reset or a restore would let the trigger fire again.
  rc_runtime_deactivate_achievement(&client.runtime, info.id);
  // The state changes before the event is raised, so a handler that asks for the game's summary
  // finds this unlock counted.
  info.state = kAchievementUnlocked;
  log(client, kLogInfo,
      "Achievement " + std::to_string(info.id) + " unlocked: " + std::string(info.title));
  send_award(client, info.id);
  // The achievement belongs to the game and may be gone when the handler returns, so the lines
  // after the event go by the client and this number and leave info alone.
  const std::uint64_t generation = client.game_generation;
  raise(client, {.type = kEventAchievementTriggered, .achievement = &info});
  // The handler may have unloaded the game.
  if (client.game_generation == generation && client.game && every_core_unlocked(*client.game)) {
    log(client, kLogInfo, "Every achievement of the game is unlocked");
    raise(client, {.type = kEventGameCompleted});
  }
}

void progressed(rc_client_t& client, Achievement& achievement) {
  rc_client_achievement_t& info = achievement.info;
  rc_runtime_format_achievement_measured(&client.runtime, info.id, info.measured_progress,
                                         sizeof info.measured_progress);
  // The first progress of an achievement sets the flag and raises the show event; with the flag
  // set, the next one raises the update event.
  const bool shown = std::exchange(achievement.progress_shown, true);
  raise(client, {.type = shown ? kEventProgressIndicatorUpdate : kEventProgressIndicatorShow,
                 .achievement = &info});
}

void track(rc_client_leaderboard_t& info, int value) {
  rc_runtime_format_lboard_value(info.tracker_value, sizeof info.tracker_value, value, info.format);
}

// A leaderboard goes from active to tracking at a start and back to active when it is cancelled or
// triggered, ready for another attempt. What changes is set before the event is raised, so the
// handler sees the new state.
void act_on_leaderboard(rc_client_t& client, Leaderboard& leaderboard,
                        const rc_runtime_event_t& event) {
  rc_client_leaderboard_t& info = leaderboard.info;
  switch (event.type) {
    case RC_RUNTIME_EVENT_LBOARD_STARTED:
      info.state = kLeaderboardTracking;
      track(info, event.value);
      raise(client, {.type = kEventLeaderboardStarted, .leaderboard = &info});
      break;
    case RC_RUNTIME_EVENT_LBOARD_UPDATED:
      // No event is raised for a new value; the text waits in tracker_value for whoever reads it.
      track(info, event.value);
      break;
    case RC_RUNTIME_EVENT_LBOARD_CANCELED:
      info.state = kLeaderboardActive;
      raise(client, {.type = kEventLeaderboardFailed, .leaderboard = &info});
      break;
    case RC_RUNTIME_EVENT_LBOARD_TRIGGERED:
      info.state = kLeaderboardActive;
      track(info, event.value);
      log(client, kLogInfo,
          "Leaderboard " + std::to_string(info.id) + " entry: " + info.tracker_value);
      // The entry carries the raw value, while tracker_value holds the same value as text for
      // display.
      send_entry(client, info.id, event.value);
      raise(client, {.type = kEventLeaderboardSubmitted, .leaderboard = &info});
      break;
    case RC_RUNTIME_EVENT_LBOARD_DISABLED:
      info.state = kLeaderboardDisabled;
      log(client, kLogWarning,
          "Leaderboard " + std::to_string(info.id) + " reads memory that cannot be read");
      break;
    default:
      break;
  }
}

void act(rc_client_t& client, Game& game, const rc_runtime_event_t& event) {
  switch (event.type) {
    case RC_RUNTIME_EVENT_ACHIEVEMENT_TRIGGERED:
    case RC_RUNTIME_EVENT_ACHIEVEMENT_PROGRESS_UPDATED:
    case RC_RUNTIME_EVENT_ACHIEVEMENT_DISABLED: {
      Achievement* achievement = achievement_of(game, event.id);
      // Only a running achievement counts: the same frame may have unlocked it already.
      if (achievement == nullptr || achievement->info.state != kAchievementActive) return;
      if (event.type == RC_RUNTIME_EVENT_ACHIEVEMENT_TRIGGERED) {
        unlocked(client, *achievement);
      } else if (event.type == RC_RUNTIME_EVENT_ACHIEVEMENT_PROGRESS_UPDATED) {
        progressed(client, *achievement);
      } else {
        achievement->info.state = kAchievementDisabled;
        rc_runtime_deactivate_achievement(&client.runtime, event.id);
        log(client, kLogWarning,
            "Achievement " + std::to_string(event.id) + " reads memory that cannot be read");
      }
      return;
    }
    default:
      // Any type without a case above is looked up among the leaderboards. act_on_leaderboard()
      // ignores the types it does not name, so another kind of achievement event changes nothing
      // even where its id is also a leaderboard's.
      if (Leaderboard* leaderboard = leaderboard_of(game, event.id)) {
        act_on_leaderboard(client, *leaderboard, event);
      }
  }
}

}  // namespace

void rc_client_do_frame(rc_client_t* client) {
  if (client == nullptr) return;
  if (client->game) {
    std::vector<rc_runtime_event_t> events;
    // The earlier list is put back right after the runtime's frame. A frame run inside another on
    // the same thread then leaves the outer one its events, and no pointer to this local vector
    // stays behind.
    std::vector<rc_runtime_event_t>* outer = std::exchange(gathering, &events);
    rc_runtime_do_frame(&client->runtime, gather, peek, client, nullptr);
    gathering = outer;
    // Taken before the first handler runs. If a handler unloads the game and another is loaded,
    // the remaining events carry ids of the old set and must not be applied to the new one.
    const std::uint64_t generation = client->game_generation;
    for (const rc_runtime_event_t& event : events) {
      // A handler that unloaded the game ends the frame's events.
      if (client->game_generation != generation || !client->game) break;
      act(*client, *client->game, event);
    }
  }
  // Reached without a game too, so requests kept from an earlier game are still sent.
  rc_client_idle(client);
}

// A host that runs no frames for a while, as when paused, can call this to keep the retries going.
void rc_client_idle(rc_client_t* client) {
  if (client != nullptr && !client->kept.empty()) send_due(*client);
}

void rc_client_reset(rc_client_t* client) {
  if (client == nullptr) return;
  rc_runtime_reset(&client->runtime);
  if (!client->game) return;
  // The runtime's reset takes no event handler, so no cancel event would bring these back to
  // active; it is done by hand, and no failed event is raised. Unlocked achievements stay
  // unlocked, as they have left the runtime.
  for (Leaderboard& leaderboard : client->game->leaderboards) {
    if (leaderboard.info.state == kLeaderboardTracking) leaderboard.info.state = kLeaderboardActive;
  }
}

int rc_client_deserialize_progress(rc_client_t* client, const std::uint8_t* serialized) {
  if (client == nullptr) return kInvalidState;
  // The reset comes before the argument is looked at, so counts gathered before a restore do not
  // carry over in either case. Null then reports kOk, anything else kInvalidState.
  rc_client_reset(client);
  return serialized == nullptr ? kOk : kInvalidState;
}

}  // namespace qel_achievements::rc
