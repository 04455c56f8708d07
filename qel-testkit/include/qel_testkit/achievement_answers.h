#pragma once

// The achievements service's answers, as LoopbackService serves them by the form member "r":
// a player, a game's set and the player's unlocks, written as the service writes them.
//
// The answers: login, gameid, patch, postactivity, unlocks, awardachievement, submitlbentry and a
// refusal; `serve` scripts those of the sign-in and the load.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel_testkit/loopback_service.h"

namespace qel_testkit::achievements {

struct Player {
  std::string user = "Player";
  std::string token = "token";
  std::uint32_t score = 0;
  std::optional<std::uint32_t> softcore_score;  // none: the member is left out
  std::uint32_t messages = 0;
};

struct AchievementEntry {
  std::uint32_t id = 0;
  std::string mem_addr;
  std::string title;
  std::string description;
  std::uint32_t points = 0;
  std::string badge;
  std::uint32_t flags = 3;  // 3 core, 5 unofficial
};

struct LeaderboardEntry {
  std::uint32_t id = 0;
  std::string mem;
  std::string format = "VALUE";
  std::string title;
  std::string description;
};

struct GameSet {
  std::uint32_t id = 0;
  std::string title;
  std::uint32_t console_id = 12;
  std::string image_icon;  // "/Images/NNNNNN.png"
  std::vector<AchievementEntry> achievements;
  std::vector<LeaderboardEntry> leaderboards;
};

// The answer to an unlock.
struct Award {
  std::uint32_t score = 0;  // the player's new score
  std::uint32_t achievement_id = 0;
  std::uint32_t remaining = 0;  // achievements of the game still locked
};

struct RankedEntry {
  std::string user;
  std::uint32_t rank = 0;
  std::int32_t score = 0;
};

// The answer to a leaderboard entry.
struct Submission {
  std::int32_t score = 0;  // the value submitted
  std::int32_t best_score = 0;
  std::uint32_t rank = 0;
  std::uint32_t entries = 0;
  std::vector<RankedEntry> top;
};

// r=login.
std::string login_answer(const Player& player);
// A refusal: "Success": false and the message.
std::string refusal(std::string_view error);
// An object holding an object, `levels` deep, the innermost one a refusal: no answer the
// service gives nests like this.
std::string nested_answer(std::size_t levels);
// r=gameid; 0: no game by the hash.
std::string gameid_answer(std::uint32_t game_id);
// r=patch.
std::string patch_answer(const GameSet& set);
// r=postactivity.
std::string postactivity_answer();
// r=unlocks.
std::string unlocks_answer(std::span<const std::uint32_t> unlocked);
// r=awardachievement.
std::string award_answer(const Award& award);
// r=submitlbentry.
std::string submission_answer(const Submission& submission);

// Scripts the service for the player's sign-in and the set's load, with those unlocks.
void serve(LoopbackService& service, const Player& player, const GameSet& set,
           std::span<const std::uint32_t> unlocked);

}  // namespace qel_testkit::achievements
