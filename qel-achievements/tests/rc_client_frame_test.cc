// The client layer's evaluation on synthetic console memory, over real HTTP through the worker
// and the stand-in: unlocks, progress, leaderboards, resets and restores, and the unlocks and
// entries kept and sent again while the service cannot be reached.

#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "client_fixture.h"

namespace rc_client_frame_test {
namespace {

using namespace qel_achievements::client_testing;

// One core achievement, 101.
kit::GameSet one(std::string definition) {
  // Members left out here keep the defaults of the kit's types. The values must stay the same as
  // those in kFirstUnlocked, because tests compare raised events whole.
  return {.id = 77,
          .title = "Tessalune",
          .achievements = {{.id = 101,
                            .mem_addr = std::move(definition),
                            .title = "First",
                            .description = "One",
                            .points = 5,
                            .badge = "00123"}}};
}
// The event expected when the achievement of one() unlocks. A changed title, point count or badge
// in one() has to be changed here too, or the comparison with == fails.
const Raised kFirstUnlocked{.type = kEventAchievementTriggered,
                            .id = 101,
                            .title = "First",
                            .description = "One",
                            .points = 5,
                            .badge = "00123"};

// Two achievements as two_and_one() has them, and a leaderboard of the given trigger.
kit::GameSet two_and(std::string leaderboard) {
  kit::GameSet set = two_and_one();
  // The assignment replaces the list that came with two_and_one(), so 201 is the only leaderboard
  // and its definition is the one passed in.
  set.leaderboards = {
      {.id = 201, .mem = std::move(leaderboard), .format = "SCORE", .title = "Fastest"}};
  return set;
}
// The attempt starts when byte 0x20 is 1, is cancelled when 0x21 is 1 and is submitted when 0x22
// is 1. Its value is byte 0x23. Separate bytes let a test drive each step alone.
constexpr char kLeaderboard[] = "STA:0xH0020=1::CAN:0xH0021=1::SUB:0xH0022=1::VAL:0xH0023";

// Builds the expected event from the same set that is served, so the two cannot drift apart. The
// index relies on ids running from 101 in the set's order: 102 gives index 1. An id outside the
// set makes at() throw, and one below 101 does too, because the unsigned subtraction wraps to a
// huge index.
Raised unlock_of(std::uint32_t id) {
  const kit::AchievementEntry entry = two_and_one().achievements.at(id - 101);
  return {.type = kEventAchievementTriggered,
          .id = id,
          .title = entry.title,
          .description = entry.description,
          .points = entry.points,
          .badge = entry.badge};
}

// Answers at once, without a worker, that no answer came; counts the tries by the test clock.
std::vector<std::uint64_t> tries;
// Calls back before it returns, so the client handles the failure while still inside the call that
// sent the request. Events of that failure therefore come before those the same frame raises
// afterwards.
void unreachable(const ServerRequest* /*request*/, ServerCallback callback, void* callback_data,
                 rc_client_t* /*client*/) {
  tries.push_back(now_ms);
  constexpr char kWhy[] = "RetroAchievements could not be reached (down)";
  // The length leaves out the terminating null. The answer lives on this stack frame, so the
  // callback must take what it needs before it returns.
  const ServerResponse answer{.body = kWhy, .body_length = sizeof kWhy - 1, .http_status_code = -2};
  callback(&answer, callback_data);
}

// Steps the client one frame or one answer at a time. frame() and answer() empty the event list
// first and return a copy, so each result holds the events of that step alone. The sent and tries
// lists are emptied by load_set() only and add up over the whole case.
class Evaluation : public ClientLayer {
 protected:
  // Signs in (once) and loads the set with those unlocks; unlocks and entries are accepted.
  void load_set(const kit::GameSet& set, const std::vector<std::uint32_t>& unlocked = {}) {
    kit::serve(service, kPlayer, set, unlocked);
    service.answer_r(
        "awardachievement",
        {.body = kit::award_answer({.score = 1239, .achievement_id = 101, .remaining = 1})});
    service.answer_r(
        "submitlbentry",
        {.body = kit::submission_answer({.score = 43, .best_score = 43, .rank = 1, .entries = 1})});
    // Tests call this once for each case of a loop while the client keeps its user, so a second
    // call goes straight to the load. After a sign-out it signs in again.
    if (rc_client_get_user_info(client) == nullptr) {
      // A fatal assertion leaves only this helper, not the test that called it. Callers wrap the
      // call in ASSERT_NO_FATAL_FAILURE for that reason.
      ASSERT_EQ(sign_in().result, kOk);
    }
    ASSERT_EQ(load().result, kOk);
    // What signing in and loading raised and sent is dropped here, so a test's counts begin at its
    // first frame.
    raised.clear();
    sent.clear();
    tries.clear();
  }

  // Runs a frame; the events it raised.
  std::vector<Raised> frame() {
    raised.clear();
    rc_client_do_frame(client);
    return raised;
  }
  // The byte stays as written for later frames. A test that needs a condition to turn false again
  // has to write the other value itself.
  std::vector<Raised> frame(std::uint32_t console_address, std::uint8_t value) {
    memory.at(console_address) = value;
    return frame();
  }
  // Completes the next answer; the events that raised.
  std::vector<Raised> answer() {
    raised.clear();
    // Fails the test when no answer comes, so a result without events means that an answer was
    // completed and raised nothing.
    EXPECT_TRUE(answer_next());
    return raised;
  }
  // The stand-in's last request carries these form members, and the player's name and token.
  void expect_last_seen(std::initializer_list<std::pair<const char*, const char*>> members) const {
    const auto seen = service.requests().back();
    for (const auto& [name, value] : members) EXPECT_EQ(seen.form(name), value) << name;
    EXPECT_EQ(seen.form("u"), kPlayer.user);
    EXPECT_EQ(seen.form("t"), kPlayer.token);
  }
};

TEST_F(Evaluation, UnlocksOnTheFrameItsConditionsHoldAndSendsTheUnlock) {
  struct Case {
    const char* name;
    const char* definition;
    std::uint32_t console_address;
    std::vector<std::uint8_t> values;  // the byte before each frame
    int unlocks_at;                    // the frame that unlocks, -1 none
  };
  // In the first case frames 0 and 1 are true but do not count, frame 2 is false and arms the
  // achievement, and frame 3 unlocks it. In the second the hits come on frames 0, 2 and 4, and the
  // false frames between them do not clear the count. In the last, the four-byte read at 0x1ffffe
  // runs two bytes past RAM; the whole read gives 0, since filling in only the missing bytes would
  // give 0x12 and unlock.
  const Case cases[] = {
      {"true at load, it waits until it was false once", "0xH0010=1", 0x80000010, {1, 1, 0, 1}, 3},
      {"on its third true frame", "0xH0011=1.3.", 0x80000011, {1, 0, 1, 0, 1}, 4},
      {"a scratchpad byte", "0xH200010=1", 0x1F800010, {0, 2, 1}, 2},
      {"RAM's last byte", "0xH1fffff=7", 0x801FFFFF, {0, 7}, 1},
      {"a read past RAM's end reads as 0", "0xX1ffffe!=0", 0x801FFFFE, {0, 0x12, 0x12}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The synthetic memory outlives a case, so it is zeroed here. A byte left at 1 would make a
    // condition true at load and shift the frame that unlocks.
    memory = {};
    ASSERT_NO_FATAL_FAILURE(load_set(one(c.definition)));
    for (int i = 0; i < static_cast<int>(c.values.size()); i++) {
      SCOPED_TRACE(i);
      const auto events = frame(c.console_address, c.values[i]);
      if (i != c.unlocks_at) {
        EXPECT_EQ(events, std::vector<Raised>{});
        continue;
      }
      // The achievement is the only one in the set, so its unlock also completes the game, and the
      // completion comes second.
      EXPECT_EQ(events, (std::vector<Raised>{kFirstUnlocked, {.type = kEventGameCompleted}}));
      EXPECT_EQ(rc_client_get_achievement_info(client, 101)->state, kAchievementUnlocked);
      EXPECT_EQ(rc_runtime_get_achievement(&client->runtime, 101), nullptr) << "still evaluated";
      EXPECT_EQ(answer(), std::vector<Raised>{});
      expect_last_seen({{"r", "awardachievement"}, {"a", "101"}, {"h", "0"}});
    }
    // Counts over the case: the unlock went out exactly once, and the case that never unlocks sent
    // nothing.
    EXPECT_EQ(sent.size(), c.unlocks_at >= 0 ? 1u : 0u);
  }
}

TEST_F(Evaluation, ResetsAndRestoresStartEveryConditionAgain) {
  for (const bool restore : {false, true}) {
    SCOPED_TRACE(restore ? "a restore without data" : "a reset");
    memory = {};
    ASSERT_NO_FATAL_FAILURE(load_set(two_and_one()));
    // 101 running, 102 at two hits of three.
    memory.at(0x80000011) = 1;
    // Byte 0x10 is 0 in these two frames, which arms 101, while 102 gathers its first two hits.
    // Both are then in a state that a reset has to undo.
    EXPECT_EQ(frame(), std::vector<Raised>{});
    EXPECT_EQ(frame(), std::vector<Raised>{});
    if (restore) {
      EXPECT_EQ(rc_client_deserialize_progress(client, nullptr), kOk);
    } else {
      rc_client_reset(client);
    }
    // 101 true at once waits for a false frame; 102 needs three true frames again.
    EXPECT_EQ(frame(0x80000010, 1), std::vector<Raised>{});
    EXPECT_EQ(frame(0x80000010, 0), std::vector<Raised>{});
    // The third true frame for 102 since the reset, and the first true one for 101 after a false
    // one. Had the two earlier hits survived, 102 would have unlocked two frames sooner.
    auto events = frame(0x80000010, 1);
    // Must be fatal: the sort below reaches two events past the start, which would be out of range
    // on a shorter list.
    ASSERT_EQ(events.size(), 3u);
    // The two in the runtime's order, then the game's completion.
    std::ranges::sort(events.begin(), events.begin() + 2, {}, &Raised::id);
    EXPECT_EQ(events, (std::vector<Raised>{unlock_of(101), unlock_of(102),
                                           Raised{.type = kEventGameCompleted}}));
  }
  const std::uint8_t progress[16] = {};
  // Only a null pointer is taken as a restore. Actual data, here 16 zero bytes, is turned down
  // with an invalid state.
  EXPECT_EQ(rc_client_deserialize_progress(client, progress), kInvalidState);
}

TEST_F(Evaluation, AnUnlockNeverComesAgain) {
  for (const bool restore : {false, true}) {
    SCOPED_TRACE(restore ? "a restore without data" : "a reset");
    memory = {};
    ASSERT_NO_FATAL_FAILURE(load_set(two_and_one(), kUnlocked));
    memory.at(0x80000010) = 1;
    // This false frame arms 101. With 102 already unlocked, the next true frame both unlocks 101
    // and completes the game.
    EXPECT_EQ(frame(0x80000010, 0), std::vector<Raised>{});
    EXPECT_EQ(frame(0x80000010, 1).size(), 2u);  // the unlock and the game's completion
    EXPECT_EQ(answer(), std::vector<Raised>{});
    for (int i = 0; i < 2; i++) {
      if (restore) {
        rc_client_deserialize_progress(client, nullptr);
      } else {
        rc_client_reset(client);
      }
      // Goes from false to true twice, on the second and the last value, so an achievement that
      // was still evaluated would unlock here. It runs after two resets or restores in a row, in
      // case only the first one held.
      for (const std::uint8_t value : {0, 1, 1, 0, 1}) {
        EXPECT_EQ(frame(0x80000010, value), std::vector<Raised>{});
      }
    }
    EXPECT_EQ(sent.size(), 1u) << "sent again";
    rc_client_user_game_summary_t summary{};
    rc_client_get_user_game_summary(client, &summary);
    // 102 counts from the service's list and 101 from this session, so the summary says two even
    // after the resets.
    EXPECT_EQ(summary.num_unlocked_achievements, 2u);
  }
}

TEST_F(Evaluation, MeasuredProgressIsShownOnceThenUpdated) {
  // The M: flag marks the condition as measured: byte 0x12 is the progress and 10 the target. At 4
  // the text reads 4/10, and the achievement stays locked.
  ASSERT_NO_FATAL_FAILURE(load_set(one("M:0xH0012=10")));
  const Raised shown{.type = kEventProgressIndicatorShow,
                     .id = 101,
                     .title = "First",
                     .text = "4/10",
                     .description = "One",
                     .points = 5,
                     .badge = "00123"};
  Raised updated = shown;
  updated.type = kEventProgressIndicatorUpdate;
  updated.text = "5/10";
  // Progress of 0 shows no indicator. The first value above it raises the show event, and a later
  // change raises an update.
  EXPECT_EQ(frame(), std::vector<Raised>{});
  EXPECT_EQ(frame(0x80000012, 4), std::vector<Raised>{shown});
  EXPECT_EQ(frame(0x80000012, 5), std::vector<Raised>{updated});
  EXPECT_EQ(frame(0x80000012, 5), std::vector<Raised>{}) << "unchanged progress";
  EXPECT_TRUE(sent.empty());
}

TEST_F(Evaluation, LeaderboardsStartFailAndSubmitWithTheirTracker) {
  ASSERT_NO_FATAL_FAILURE(load_set(two_and(kLeaderboard), kUnlocked));
  const auto event = [](std::uint32_t type, const char* tracker) {
    return std::vector<Raised>{
        Raised{.type = type, .id = 201, .title = "Fastest", .text = tracker}};
  };
  // A leaderboard starts only after its start condition has been seen false, so this frame with
  // byte 0x20 at 0 has to come before the start.
  EXPECT_EQ(frame(), std::vector<Raised>{});
  memory.at(0x80000023) = 42;
  EXPECT_EQ(frame(0x80000020, 1), event(kEventLeaderboardStarted, "000042"));
  // The start byte is cleared in the frame that cancels. The SCORE format pads the tracker to six
  // digits, so 42 reads 000042.
  memory.at(0x80000020) = 0;
  EXPECT_EQ(frame(0x80000021, 1), event(kEventLeaderboardFailed, "000042"));
  // The cancel byte goes back to 0, because an attempt does not start while its cancel condition
  // holds.
  EXPECT_EQ(frame(0x80000021, 0), std::vector<Raised>{});
  memory.at(0x80000023) = 43;
  EXPECT_EQ(frame(0x80000020, 1), event(kEventLeaderboardStarted, "000043"));
  memory.at(0x80000020) = 0;
  EXPECT_EQ(frame(0x80000022, 1), event(kEventLeaderboardSubmitted, "000043"));
  // Two attempts gave one request: the cancelled one sends nothing. The request carries the plain
  // value 43 and not the padded tracker text.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(answer(), std::vector<Raised>{});
  expect_last_seen({{"r", "submitlbentry"}, {"i", "201"}, {"s", "43"}});
}

TEST_F(Evaluation, TheLastCoreUnlockCompletesTheGame) {
  struct Case {
    const char* name;
    bool unofficial;  // a third achievement, unofficial and locked
    std::vector<std::uint32_t> unlocked;
    std::vector<Raised> raised;
  };
  const Case cases[] = {
      {"the other one unlocked",
       false,
       kUnlocked,
       {unlock_of(101), Raised{.type = kEventGameCompleted}}},
      {"an unofficial one does not count",
       true,
       kUnlocked,
       {unlock_of(101), Raised{.type = kEventGameCompleted}}},
      {"one left", false, {}, {unlock_of(101)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memory = {};
    kit::GameSet set = two_and_one();
    if (c.unofficial) {
      // Flags of 5 make this achievement unofficial. It stays locked throughout, and the game
      // completes without it.
      set.achievements.push_back({.id = 103, .mem_addr = "0xH0013=1", .title = "Test", .flags = 5});
    }
    ASSERT_NO_FATAL_FAILURE(load_set(set, c.unlocked));
    EXPECT_EQ(frame(), std::vector<Raised>{});
    EXPECT_EQ(frame(0x80000010, 1), c.raised);
    // Takes the unlock's answer within its own case, so that it is not left over for the load of
    // the next one.
    EXPECT_EQ(answer(), std::vector<Raised>{});
  }
}

TEST_F(Evaluation, UnlocksAreKeptWhileTheServiceCannotBeReachedAndSentAgain) {
  ASSERT_NO_FATAL_FAILURE(load_set(two_and_one()));
  service.answer_r("awardachievement",
                   {.body = kit::award_answer({.achievement_id = 101}), .cut_after = 0});
  EXPECT_EQ(frame(), std::vector<Raised>{});
  EXPECT_EQ(frame(0x80000010, 1), std::vector<Raised>{unlock_of(101)});
  EXPECT_EQ(answer(), std::vector<Raised>{Raised{.type = kEventDisconnected}});
  memory.at(0x80000011) = 1;
  frame();
  frame();
  // 102 has its third hit here. The game completes although neither unlock has been confirmed, so
  // completion follows the client's own state and not the service's answers.
  EXPECT_EQ(frame(), (std::vector<Raised>{unlock_of(102), Raised{.type = kEventGameCompleted}}));
  EXPECT_EQ(answer(), std::vector<Raised>{}) << "disconnected once";
  ASSERT_EQ(sent.size(), 2u);

  // The first try failed at 0 ms and the first delay is 2,000 ms. Both the idle call and a frame
  // are tried one millisecond early, and neither may send.
  now_ms = 1999;
  rc_client_idle(client);
  frame();
  EXPECT_EQ(sent.size(), 2u) << "sent again before 2 s";
  service.answer_r("awardachievement", {.body = kit::award_answer({.achievement_id = 101})});
  now_ms = 2000;
  rc_client_idle(client);
  // Both kept unlocks fall due together and go out in the same idle call, which adds two to the
  // two first tries.
  EXPECT_EQ(sent.size(), 4u);
  EXPECT_EQ(answer(), std::vector<Raised>{}) << "one is still kept";
  EXPECT_EQ(answer(), std::vector<Raised>{Raised{.type = kEventReconnected}});

  std::vector<std::string> awarded;
  for (const auto& seen : service.requests()) {
    if (seen.form("r") == "awardachievement") awarded.push_back(seen.form("a").value_or(""));
  }
  EXPECT_EQ(awarded, (std::vector<std::string>{"101", "102", "101", "102"}));
  // Far past the longest delay of two minutes, so a request still kept would go out now.
  now_ms = 1'000'000;
  rc_client_idle(client);
  EXPECT_EQ(sent.size(), 4u);
}

TEST_F(Evaluation, ARefusalRaisesAServerErrorOnceAndIsNotSentAgain) {
  struct Case {
    const char* name;
    const char* r;
    Service::Answer answer;
    std::uint32_t console_address;  // the byte that unlocks or submits
    std::uint32_t raised_by;        // the first event of that frame
    std::string message;
  };
  const Case cases[] = {
      {"an unlock refused",
       "awardachievement",
       {.body = kit::refusal("Achievement not found")},
       0x80000010,
       kEventAchievementTriggered,
       "Achievement not found"},
      {"an entry refused",
       "submitlbentry",
       {.status = 400, .body = kit::refusal("Leaderboard closed")},
       0x80000020,
       kEventLeaderboardSubmitted,
       "Leaderboard closed"},
      {"an answer that cannot be read",
       "awardachievement",
       {.body = "<html>Bad gateway</html>", .content_type = "text/html"},
       0x80000010,
       kEventAchievementTriggered,
       "RetroAchievements gave an answer that could not be read (Invalid JSON)"},
      {"an answer nested 50,000 deep",
       "awardachievement",
       {.body = kit::nested_answer(50'000)},
       0x80000010,
       kEventAchievementTriggered,
       "RetroAchievements gave an answer that could not be read (Invalid JSON)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memory = {};
    now_ms = 0;
    // The leaderboard starts and submits on the same true frame, as both conditions read byte
    // 0x20, and it cannot be cancelled because 0=1 never holds. A single byte therefore triggers
    // an entry, just as byte 0x10 triggers an unlock.
    ASSERT_NO_FATAL_FAILURE(
        load_set(two_and("STA:0xH0020=1::CAN:0=1::SUB:0xH0020=1::VAL:0xH0023"), kUnlocked));
    service.answer_r(c.r, c.answer);
    // A frame with both bytes at 0 arms the achievement and the leaderboard. Without it, the frame
    // that follows would raise nothing.
    frame();
    const auto events = frame(c.console_address, 1);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].type, c.raised_by);
    const Raised refused{.type = kEventServerError, .api = c.r, .message = c.message};
    EXPECT_EQ(answer(), std::vector<Raised>{refused});
    // The loop moves the test clock itself, a second at a time to just under five minutes. That
    // covers more than twice the longest delay, so a request kept by mistake would be sent again.
    for (now_ms = 1'000; now_ms < 300'000; now_ms += 1'000) rc_client_idle(client);
    EXPECT_EQ(sent.size(), 1u);
  }
}

// An error of the service's own or its limit on requests is no refusal: the request is kept and
// sent again after the delay, once, like one that got no answer.
TEST_F(Evaluation, ServiceErrorsAndRateLimitsAreSentAgainLikeNoAnswer) {
  // The first answer meets the original request and the second one the retry. They are swapped
  // only after the disconnect has been seen.
  struct Case {
    const char* name;
    const char* r;
    Service::Answer first, then;
    std::uint32_t console_address;
  };
  const Service::Answer awarded{.body = kit::award_answer({.achievement_id = 101})};
  const Case cases[] = {
      {"an unlock met by 502",
       "awardachievement",
       {.status = 502, .body = "<html>Bad gateway</html>", .content_type = "text/html"},
       awarded,
       0x80000010},
      {"an unlock met by 503",
       "awardachievement",
       {.status = 503, .body = ""},
       awarded,
       0x80000010},
      {"an unlock met by 500 with a message",
       "awardachievement",
       {.status = 500, .body = kit::refusal("Database unavailable")},
       awarded,
       0x80000010},
      {"an unlock met by 429",
       "awardachievement",
       {.status = 429, .body = kit::refusal("Too many requests")},
       awarded,
       0x80000010},
      {"an entry met by 500",
       "submitlbentry",
       {.status = 500, .body = kit::refusal("Leaderboard busy")},
       {.body = kit::submission_answer({.score = 0})},
       0x80000020},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memory = {};
    now_ms = 0;
    ASSERT_NO_FATAL_FAILURE(
        load_set(two_and("STA:0xH0020=1::CAN:0=1::SUB:0xH0020=1::VAL:0xH0023"), kUnlocked));
    service.answer_r(c.r, c.first);
    frame();
    ASSERT_FALSE(frame(c.console_address, 1).empty());
    EXPECT_EQ(answer(), std::vector<Raised>{Raised{.type = kEventDisconnected}});
    ASSERT_EQ(sent.size(), 1u);
    service.answer_r(c.r, c.then);
    now_ms = 1'999;
    rc_client_idle(client);
    EXPECT_EQ(sent.size(), 1u);
    now_ms = 2'000;
    rc_client_idle(client);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(answer(), std::vector<Raised>{Raised{.type = kEventReconnected}});
    for (now_ms = 3'000; now_ms < 300'000; now_ms += 1'000) rc_client_idle(client);
    EXPECT_EQ(sent.size(), 2u);
  }
}

TEST_F(Evaluation, KeptRequestsWaitTwiceAsLongEachTimeUpToTwoMinutes) {
  ASSERT_NO_FATAL_FAILURE(load_set(two_and_one(), kUnlocked));
  // Swapped in after the load, which needs real answers. From here a try ends inside the idle call
  // or frame that makes it, so no answers have to be waited for.
  client->server_call = unreachable;
  frame();
  EXPECT_EQ(frame(0x80000010, 1).size(), 3u);
  // 2 s, then 4, 8, 16, 32, 64, and 120 from then on.
  const std::uint64_t expected[] = {0,      2'000,   6'000,   14'000, 30'000,
                                    62'000, 126'000, 246'000, 366'000};
  // The first try, at 0, was made by the frame above, so the walk begins with the second.
  for (const std::uint64_t at : std::span(expected).subspan(1)) {
    SCOPED_TRACE(at);
    // Idling one millisecond early must not send. A try made too soon would put an extra time in
    // the list and fail the comparison below.
    now_ms = at - 1;
    rc_client_idle(client);
    now_ms = at;
    rc_client_idle(client);
  }
  EXPECT_EQ(tries, std::vector<std::uint64_t>(std::begin(expected), std::end(expected)));
  // This server answers before the frame raises the unlock.
  EXPECT_EQ(types_raised(),
            (std::vector<std::uint32_t>{kEventDisconnected, kEventAchievementTriggered,
                                        kEventGameCompleted}));
}

TEST_F(Evaluation, KeptRequestsOutliveAnUnloadButNotASignOut) {
  for (const bool sign_out : {false, true}) {
    SCOPED_TRACE(sign_out ? "a sign-out" : "an unload");
    // The round before leaves the unreachable server in place, and signing in and loading need one
    // that answers.
    client->server_call = send_counted;
    now_ms = 0;
    memory = {};
    ASSERT_NO_FATAL_FAILURE(load_set(two_and_one(), kUnlocked));
    client->server_call = unreachable;
    frame();
    frame(0x80000010, 1);
    if (sign_out) {
      rc_client_logout(client);
    } else {
      rc_client_unload_game(client);
    }
    now_ms = 2'000;
    rc_client_idle(client);
    // The first try at 0 is made in both rounds. Only after the unload is there a second one when
    // the delay has passed.
    const std::vector<std::uint64_t> expected =
        sign_out ? std::vector<std::uint64_t>{0} : std::vector<std::uint64_t>{0, 2'000};
    EXPECT_EQ(tries, expected);
  }
}

// Unlocks an earlier run kept come back due at once, each kept once however often the list
// names it, and are given out again while they wait; entries are not.
TEST_F(Evaluation, KeptUnlocksAreTakenBackOnceEachAndGivenOutWhileTheyWait) {
  ASSERT_NO_FATAL_FAILURE(
      load_set(two_and("STA:0xH0020=1::CAN:0=1::SUB:0xH0020=1::VAL:0xH0023"), {101, 102}));
  client->server_call = unreachable;
  rc_client_do_frame(client);
  memory.at(0x80000020) = 1;
  rc_client_do_frame(client);  // an entry, kept too
  // With both achievements unlocked already, the leaderboard entry is the only request there can
  // be.
  ASSERT_EQ(client->kept.size(), 1u);
  EXPECT_TRUE(rc_client_get_kept_unlocks(client).empty());
  const rc_client_kept_unlock_t a{"http://127.0.0.1:9/dorequest.php", "r=awardachievement&a=7"};
  const rc_client_kept_unlock_t b{"http://127.0.0.1:9/dorequest.php", "r=awardachievement&a=8"};
  const std::vector<rc_client_kept_unlock_t> from_file = {a, a, b};
  // The list names the first unlock twice and is handed over twice, six items in all, and two
  // unlocks are kept.
  rc_client_keep_unlocks(client, from_file);
  rc_client_keep_unlocks(client, from_file);
  EXPECT_EQ(rc_client_get_kept_unlocks(client), (std::vector<rc_client_kept_unlock_t>{a, b}));
  const std::size_t before = tries.size();
  rc_client_idle(client);
  // The entry failed a moment ago and has to wait its two seconds, so only the two unlocks add to
  // the tries.
  EXPECT_EQ(tries.size(), before + 2) << "both due at once, each sent once";
  EXPECT_EQ(rc_client_get_kept_unlocks(client), (std::vector<rc_client_kept_unlock_t>{a, b}));
}

TEST_F(Evaluation, AtMostAThousandRequestsAreKept) {
  ASSERT_NO_FATAL_FAILURE(
      load_set(two_and("STA:0xH0020=1::CAN:0=1::SUB:0xH0020=1::VAL:0xH0023"), {101, 102}));
  rc_client_enable_logging(client, kLogError, keep_log);
  client->server_call = unreachable;
  rc_client_do_frame(client);
  // Runs one round more than the limit. Each round submits an entry on its first frame and arms
  // the leaderboard again on its second.
  for (std::size_t i = 0; i <= kKeptLimit; i++) {
    memory.at(0x80000020) = 1;
    rc_client_do_frame(client);
    memory.at(0x80000020) = 0;
    rc_client_do_frame(client);
  }
  // The clock stands still, so no entry is sent again and each accounts for one try. The entry
  // over the limit was tried too: the limit covers what is kept, not what is sent.
  EXPECT_EQ(tries.size(), kKeptLimit + 1);
  EXPECT_EQ(client->kept.size(), kKeptLimit);
  // These frames call the client directly because frame() would empty the event list each time.
  // The count therefore covers the whole run.
  EXPECT_EQ(std::ranges::count(types_raised(), kEventDisconnected), 1);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_TRUE(logged[0].starts_with("Dropped a submitlbentry request: too many are kept"))
      << logged[0];
}

}  // namespace
}  // namespace rc_client_frame_test
