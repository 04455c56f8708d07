/*
 * Writes the JSON bodies that a scripted achievement server sends back. Successful answers start
 * from one shared object with Success set to true, add their own members and are written out
 * compactly as strings. Game sets are built from per-entry helpers, so each achievement or
 * leaderboard has the same shape wherever it appears. The last function hands a basic set of these
 * bodies to a LoopbackService, keyed by the request's r value.
 */
#include "qel_testkit/achievement_answers.h"

#include "qel_core/json/json.h"

namespace qel_testkit::achievements {

namespace {

using qel_core::json::OrderedValue;

OrderedValue succeeded() {
  OrderedValue answer = OrderedValue::object();
  answer["Success"] = true;
  return answer;
}

OrderedValue achievement_json(const AchievementEntry& entry) {
  OrderedValue out = OrderedValue::object();
  out["ID"] = entry.id;
  out["MemAddr"] = entry.mem_addr;
  out["Title"] = entry.title;
  out["Description"] = entry.description;
  out["Points"] = entry.points;
  out["Author"] = "qel";
  out["BadgeName"] = entry.badge;
  out["Flags"] = entry.flags;
  // Constants rather than the clock, so the same entry yields the same text on every run.
  out["Created"] = 1'700'000'000;
  out["Modified"] = 1'700'000'000;
  return out;
}

OrderedValue leaderboard_json(const LeaderboardEntry& entry) {
  OrderedValue out = OrderedValue::object();
  out["ID"] = entry.id;
  out["Mem"] = entry.mem;
  out["Format"] = entry.format;
  out["Title"] = entry.title;
  out["Description"] = entry.description;
  return out;
}

}  // namespace

std::string login_answer(const Player& player) {
  OrderedValue answer = succeeded();
  answer["User"] = player.user;
  answer["Token"] = player.token;
  answer["Score"] = player.score;
  // Without a softcore score the key is left out altogether rather than sent as null or zero.
  if (player.softcore_score) answer["SoftcoreScore"] = *player.softcore_score;
  answer["Messages"] = player.messages;
  return qel_core::json::write_compact(answer);
}

std::string refusal(std::string_view error) {
  OrderedValue answer = OrderedValue::object();
  answer["Success"] = false;
  answer["Error"] = std::string(error);
  return qel_core::json::write_compact(answer);
}

// Wraps a refusal in the given number of objects: 2 gives
// {"A":{"A":{"Success":false,"Error":"deep"}}}, and 0 gives the bare refusal. The text is joined
// directly, so no nested value has to be built or walked, however deep it goes.
std::string nested_answer(std::size_t levels) {
  std::string out;
  // A level adds six characters, five to open and one to close, so seven per level plus 64 for the
  // refusal covers the whole string.
  out.reserve(levels * 7 + 64);
  for (std::size_t i = 0; i < levels; i++) out += "{\"A\":";
  out += refusal("deep");
  out.append(levels, '}');
  return out;
}

std::string gameid_answer(std::uint32_t game_id) {
  OrderedValue answer = succeeded();
  answer["GameID"] = game_id;
  return qel_core::json::write_compact(answer);
}

std::string patch_answer(const GameSet& set) {
  OrderedValue data = OrderedValue::object();
  data["ID"] = set.id;
  data["Title"] = set.title;
  data["ConsoleID"] = set.console_id;
  data["ImageIcon"] = set.image_icon;
  // Set before the loop so that a game without achievements still carries an empty array.
  // Leaderboards and UserUnlocks are handled the same way.
  data["Achievements"] = OrderedValue::array();
  for (const AchievementEntry& entry : set.achievements) {
    data["Achievements"].push_back(achievement_json(entry));
  }
  data["Leaderboards"] = OrderedValue::array();
  for (const LeaderboardEntry& entry : set.leaderboards) {
    data["Leaderboards"].push_back(leaderboard_json(entry));
  }
  OrderedValue answer = succeeded();
  answer["PatchData"] = std::move(data);
  return qel_core::json::write_compact(answer);
}

std::string postactivity_answer() { return qel_core::json::write_compact(succeeded()); }

std::string unlocks_answer(std::span<const std::uint32_t> unlocked) {
  OrderedValue answer = succeeded();
  answer["UserUnlocks"] = OrderedValue::array();
  for (const std::uint32_t id : unlocked) answer["UserUnlocks"].push_back(id);
  return qel_core::json::write_compact(answer);
}

std::string award_answer(const Award& award) {
  OrderedValue answer = succeeded();
  answer["Score"] = award.score;
  answer["AchievementID"] = award.achievement_id;
  answer["AchievementsRemaining"] = award.remaining;
  return qel_core::json::write_compact(answer);
}

// The rank and the top entries are built first and then moved under Response; only Success stays
// at the outer level.
std::string submission_answer(const Submission& submission) {
  OrderedValue rank = OrderedValue::object();
  rank["Rank"] = submission.rank;
  rank["NumEntries"] = submission.entries;
  OrderedValue top = OrderedValue::array();
  for (const RankedEntry& entry : submission.top) {
    OrderedValue ranked = OrderedValue::object();
    ranked["User"] = entry.user;
    ranked["Rank"] = entry.rank;
    ranked["Score"] = entry.score;
    top.push_back(std::move(ranked));
  }
  OrderedValue response = OrderedValue::object();
  response["Score"] = submission.score;
  response["BestScore"] = submission.best_score;
  response["RankInfo"] = std::move(rank);
  response["TopEntries"] = std::move(top);
  OrderedValue answer = succeeded();
  answer["Response"] = std::move(response);
  return qel_core::json::write_compact(answer);
}

// The bodies are rendered during this call, so later changes to the player, set or unlocked ids do
// not reach the service until it is called again, which replaces the earlier answers. Awards and
// leaderboard submissions are not scripted here; until a test adds them with answer_r they get the
// service's 404.
void serve(LoopbackService& service, const Player& player, const GameSet& set,
           std::span<const std::uint32_t> unlocked) {
  service.answer_r("login", {.body = login_answer(player)});
  service.answer_r("gameid", {.body = gameid_answer(set.id)});
  service.answer_r("patch", {.body = patch_answer(set)});
  service.answer_r("postactivity", {.body = postactivity_answer()});
  service.answer_r("unlocks", {.body = unlocks_answer(unlocked)});
}

}  // namespace qel_testkit::achievements
