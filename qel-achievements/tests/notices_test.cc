// The achievements client's notices: rcheevos's events by the table, and the badge images
// fetched from the stand-in once each, held for, and handed out in the queue's order.

#include <cstring>

#include "achievements_fixture.h"
#include "client_callbacks.h"

namespace qel_achievements::achievements_testing {
namespace {

// The length is given because the bytes contain a zero, at which a plain literal would end.
// Together with the FF, which is not valid UTF-8, it shows that images are carried as bytes and
// not as text.
const std::string kBadgeBytes("\x89PNG\r\n\x1a\n\0\x01\xff badge", 18);
constexpr char kBadgePath[] = "/Badge/00123.png";

// Records for a synthetic event; a record left out is absent from it.
struct Records {
  // The badge name is empty by default, so an unlock raised from these records asks for no image
  // and its notice can be taken at once.
  rc::rc_client_achievement_t achievement{.title = "First steps",
                                          .description = "Walk",
                                          .badge_name = "",
                                          .id = 101,
                                          .points = 5,
                                          .measured_progress = "4/10"};
  rc::rc_client_leaderboard_t leaderboard{.title = "Fastest", .tracker_value = "00:42"};
  rc::rc_client_subset_t subset{.id = 2, .title = "Bonus"};
  rc::rc_client_server_error_t server_error{.api = "awardachievement", .error_message = "Bad"};
};

struct Expected {
  std::string title;
  std::string detail;
  Kind kind;
};

// Hands made-up events straight to the event callback, so a test needs no game running in rcheevos
// to bring one about. The queue is then read through take_notices.
class Notices105 : public ClientTest {
 protected:
  // All four records are attached whatever the type, so the callback has to pick the one its type
  // calls for; with_records false leaves every pointer null. The event and its pointers are valid
  // only during the call.
  void raise(std::uint32_t type, Records& records, bool with_records = true) {
    rc::rc_client_event_t happened{.type = type};
    if (with_records) {
      happened.achievement = &records.achievement;
      happened.leaderboard = &records.leaderboard;
      happened.subset = &records.subset;
      happened.server_error = &records.server_error;
    }
    event(&happened, client->rc_client());
  }
  // The records die when this returns, although the notice may wait for its badge much longer; its
  // texts must not depend on them.
  void unlock(const char* badge = "00123") {
    Records records;
    records.achievement.badge_name = badge;
    raise(rc::kEventAchievementTriggered, records);
  }
  // Queues a notice that needs no badge, so if it is kept back, a notice ahead of it is the
  // reason.
  void info(const char* title) {
    Records records;
    records.leaderboard.title = title;
    raise(rc::kEventLeaderboardStarted, records);
  }
  std::vector<std::string> titles(const std::vector<Notice>& taken) {
    std::vector<std::string> out;
    for (const Notice& notice : taken) out.push_back(notice.title);
    return out;
  }
  std::size_t badge_requests() const {
    std::size_t count = 0;
    // Each comparison adds 1 for a request to the badge's path and 0 for any other.
    for (const auto& seen : service.requests()) count += seen.path() == kBadgePath;
    return count;
  }
};

TEST_F(Notices105, EventsBecomeNoticesByTheirType) {
  struct Case {
    std::uint32_t type;
    // Empty where the event must leave the queue untouched.
    std::optional<Expected> notice;
  };
  // The texts are put together from the records: type 4 adds the tracker value "00:42", type 16
  // joins the api and the message with a colon. Type 15 names the loaded game, type 19 the subset
  // from the record, so both must not be mixed up.
  const Case cases[] = {
      {1, Expected{"First steps", "Walk \u00b7 5 points", Kind::Events}},
      {2, Expected{"Fastest", "Leaderboard attempt started", Kind::Information}},
      {3, Expected{"Fastest", "Leaderboard attempt failed", Kind::Information}},
      {4, Expected{"Fastest", "Submitted 00:42", Kind::Information}},
      {5, std::nullopt},
      {6, std::nullopt},
      {7, Expected{"First steps", "Progress 4/10", Kind::Information}},
      {8, std::nullopt},
      {9, Expected{"First steps", "Progress 4/10", Kind::Information}},
      {10, std::nullopt},
      {11, std::nullopt},
      {12, std::nullopt},
      {13, std::nullopt},
      {14, std::nullopt},
      {15, Expected{"Completed Tessalune", "Every achievement unlocked", Kind::SetCompleted}},
      {16, Expected{"RetroAchievements refused a request", "awardachievement: Bad", Kind::Problem}},
      {17, Expected{"RetroAchievements unreachable", "Unlocks are kept and sent once it answers.",
                    Kind::Problem}},
      {18, Expected{"RetroAchievements reached again", "Kept unlocks sent.", Kind::Information}},
      {19,
       Expected{"Completed Bonus", "Every achievement of the set unlocked", Kind::SetCompleted}},
      {20, std::nullopt},
  };
  // Needed for the row of type 15, whose title comes from the loaded game and not from a record.
  load_set();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Records records;
    raise(c.type, records);
    // Taking empties the queue, so each row sees only its own notice.
    const auto taken = client->take_notices();
    if (!c.notice) {
      EXPECT_TRUE(taken.empty());
      continue;
    }
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].title, c.notice->title);
    EXPECT_EQ(taken[0].detail, c.notice->detail);
    EXPECT_EQ(taken[0].kind, c.notice->kind);
    EXPECT_EQ(taken[0].badge, std::nullopt);
  }
}

TEST_F(Notices105, EventsWithoutTheirRecordOrTextsGiveNoneOrEmptyTexts) {
  client = make();
  Records records;
  // These are the types whose texts come from a record. Types 15, 17 and 18 are left out because
  // they give a notice without one.
  for (const std::uint32_t type : {1u, 2u, 3u, 4u, 7u, 9u, 16u, 19u}) {
    raise(type, records, false);
    EXPECT_TRUE(client->take_notices().empty()) << type;
  }
  // No game loaded: no title to complete; texts absent, malformed, or filling their array.
  Records odd;
  odd.achievement.title = nullptr;
  odd.achievement.description = "\xff\xfeWalk";
  // Fills the whole array and leaves no terminator, so reading must stop at the array's end: 24
  // characters, as expected below.
  std::memset(odd.achievement.measured_progress, '7', sizeof odd.achievement.measured_progress);
  odd.server_error.api = nullptr;
  // The order decides the indexes below: the completed game is notice 0, the unlock 1, the
  // progress 2 and the server error 3.
  for (const std::uint32_t type : {15u, 1u, 7u, 16u}) raise(type, odd);
  const auto taken = client->take_notices();
  ASSERT_EQ(taken.size(), 4u);
  EXPECT_EQ(taken[0].title, "Completed ");
  EXPECT_EQ(taken[1].title, "");
  // Each of the two malformed bytes is replaced by a U+FFFD of its own, and the valid rest of the
  // text stays.
  EXPECT_EQ(taken[1].detail, "\ufffd\ufffdWalk \u00b7 5 points");
  EXPECT_EQ(taken[2].detail, "Progress " + std::string(24, '7'));
  EXPECT_EQ(taken[3].detail, ": Bad");
}

TEST_F(Notices105, ABadgeHoldsTheNoticesBehindItUntilItArrives) {
  client = make();
  service.answer_path(kBadgePath, {.body = kBadgeBytes, .content_type = "image/png", .held = true});
  unlock();
  info("Second");
  info("Third");
  // The second and third notices wait for nothing themselves; they stay back so that the order of
  // the events is kept.
  EXPECT_TRUE(client->take_notices().empty());
  ASSERT_TRUE(service.wait_for_arrivals(1));
  // The test moves the clock by hand. One millisecond short of three seconds, the wait is not over
  // yet.
  now += 2999ms;
  // Repeated updates at the same time must neither release the notices nor give up the badge.
  for (int i = 0; i < 20; i++) {
    client->update(nullptr, false);
    EXPECT_TRUE(client->take_notices().empty());
  }
  info("Fourth");
  service.release();
  const auto taken = notices(4);
  EXPECT_EQ(titles(taken), (std::vector<std::string>{"First steps", "Second", "Third", "Fourth"}));
  ASSERT_TRUE(taken[0].badge);
  EXPECT_EQ(std::string(taken[0].badge->begin(), taken[0].badge->end()), kBadgeBytes);
  EXPECT_EQ(taken[1].badge, std::nullopt);

  // Known now: the next unlock with it goes at once, with it, and nothing is asked again.
  unlock();
  // Taken without an update or a wait in between, so the image can only come from what the client
  // has kept.
  const auto again = client->take_notices();
  ASSERT_EQ(again.size(), 1u);
  ASSERT_TRUE(again[0].badge);
  EXPECT_EQ(std::string(again[0].badge->begin(), again[0].badge->end()), kBadgeBytes);
  EXPECT_EQ(badge_requests(), 1u);
}

TEST_F(Notices105, ABadgeThatCannotBeHadCostsItsNoticeOnlyTheImage) {
  client = make();
  struct Case {
    const char* name;
    const char* badge;
    Service::Answer answer;
  };
  // Each row has a badge number of its own, so what the first row left behind cannot decide the
  // second.
  const Case cases[] = {
      {"a 404", "00123", {.status = 404, .body = "not here"}},
      {"an empty image", "00124", {.body = ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.answer_path("/Badge/" + std::string(c.badge) + ".png", c.answer);
    unlock(c.badge);
    const auto taken = notices(1);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].title, "First steps");
    EXPECT_EQ(taken[0].badge, std::nullopt);
    EXPECT_EQ(now, 1'000s) << "released once filed, not by the wait";
  }
}

TEST_F(Notices105, ABadgeStillOnItsWayIsGivenUpAfterThreeSeconds) {
  client = make();
  service.answer_path(kBadgePath, {.body = kBadgeBytes, .held = true});
  unlock();
  EXPECT_TRUE(client->take_notices().empty());
  // The time waited is now minus 10 seconds, which must count as not over rather than as a very
  // long wait.
  now -= 10s;
  EXPECT_TRUE(client->take_notices().empty()) << "a clock that went back holds it";
  // From 10 seconds before the start this leads to exactly 3 seconds after it. The limit is
  // therefore inclusive: 2,999 ms still holds the notice, 3,000 ms lets it go.
  now += 10s + 3s;
  const auto taken = client->take_notices();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].badge, std::nullopt);
  // The badge request is still open although its notice has gone; the release lets the exchange
  // end.
  service.release();
}

TEST_F(Notices105, ABadgeAddressThatIsNotHttpIsNotFetched) {
  // The variable refuses such a host; rcheevos may still be given one.
  client = make();
  rc::rc_client_set_host(nullptr, "ftp://127.0.0.1:9");
  unlock();
  // The clock has not moved and no update has run, so a notice that can be taken here never waited
  // for an image.
  const auto taken = client->take_notices();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].badge, std::nullopt);
  EXPECT_TRUE(service.requests().empty());
}

}  // namespace
}  // namespace qel_achievements::achievements_testing
