// The stand-in's answers as rcheevos 10.6's own readers take them.

#include "qel_testkit/achievement_answers.h"

#include <gtest/gtest.h>
#include <rcheevos/rc_api_runtime.h>
#include <rcheevos/rc_api_user.h>
#include <rcheevos/rc_runtime_types.h>

#include <string>

namespace achievement_answers_test {
namespace {

namespace kit = qel_testkit::achievements;

// Strings read by rcheevos arrive as const char*. Going through std::string compares them by
// content, and a null pointer turns into "(none)", which fails an expectation readably where
// building a std::string from null would be undefined behaviour.
std::string text(const char* value) { return value != nullptr ? value : "(none)"; }

// A round trip: the player is written as JSON by the kit and taken apart by rcheevos, so a
// misspelt member or a missing escape shows up as a differing field. The user name holds quotation
// marks and a two-byte UTF-8 letter for that reason.
TEST(AchievementAnswers, LoginIsReadAsThePlayer) {
  const kit::Player player{.user = "Ada \"L\" \xc3\xbc",
                           .token = "t/k+n",
                           .score = 1234,
                           .softcore_score = 56,
                           .messages = 3};
  const std::string body = kit::login_answer(player);
  rc_api_login_response_t read{};
  // RC_OK means only that the body could be parsed; whether the service agreed is in
  // response.succeeded. A parse failure ends the test, since the fields below would then say
  // nothing, and prints the body.
  ASSERT_EQ(rc_api_process_login_response(&read, body.c_str()), RC_OK) << body;
  EXPECT_EQ(read.response.succeeded, 1);
  EXPECT_EQ(text(read.username), player.user);
  EXPECT_EQ(text(read.api_token), player.token);
  EXPECT_EQ(read.score, 1234u);
  EXPECT_EQ(read.num_unread_messages, 3u);
  // The strings in read live in the response's own buffer, so this comes after their last use.
  rc_api_destroy_login_response(&read);
  // The softcore score is looked for in the JSON text itself, not through the reader. With nullopt
  // the member is left out altogether, rather than written as 0 or null.
  EXPECT_NE(body.find("\"SoftcoreScore\":56"), std::string::npos) << body;
  EXPECT_EQ(kit::login_answer({.softcore_score = std::nullopt}).find("SoftcoreScore"),
            std::string::npos);
}

TEST(AchievementAnswers, ARefusalCarriesItsMessage) {
  const std::string body = kit::refusal("Invalid User/Password combination.");
  rc_api_login_response_t read{};
  // A refusal is still a well-formed answer: processing returns RC_OK, and only succeeded being 0
  // tells it from a login.
  ASSERT_EQ(rc_api_process_login_response(&read, body.c_str()), RC_OK) << body;
  EXPECT_EQ(read.response.succeeded, 0);
  EXPECT_EQ(text(read.response.error_message), "Invalid User/Password combination.");
  rc_api_destroy_login_response(&read);
}

TEST(AchievementAnswers, GameIdSessionAndUnlocksAreRead) {
  // Id 0 is a successful answer too: it says that the hash belongs to no game, so succeeded stays
  // 1 for both ids.
  for (const unsigned id : {0u, 77u}) {
    const std::string body = kit::gameid_answer(id);
    rc_api_resolve_hash_response_t read{};
    ASSERT_EQ(rc_api_process_resolve_hash_response(&read, body.c_str()), RC_OK) << body;
    EXPECT_EQ(read.response.succeeded, 1);
    EXPECT_EQ(read.game_id, id);
    rc_api_destroy_resolve_hash_response(&read);
  }
  {
    const std::string body = kit::postactivity_answer();
    rc_api_start_session_response_t read{};
    ASSERT_EQ(rc_api_process_start_session_response(&read, body.c_str()), RC_OK) << body;
    EXPECT_EQ(read.response.succeeded, 1);
    rc_api_destroy_start_session_response(&read);
  }
  // The list 102, 7 is deliberately out of order, because the comparison below is by position: an
  // answer that sorted the ids would fail it.
  for (const std::vector<std::uint32_t>& unlocked :
       {std::vector<std::uint32_t>{}, std::vector<std::uint32_t>{102, 7}}) {
    const std::string body = kit::unlocks_answer(unlocked);
    rc_api_fetch_user_unlocks_response_t read{};
    ASSERT_EQ(rc_api_process_fetch_user_unlocks_response(&read, body.c_str()), RC_OK) << body;
    // The ids come as a pointer and a count. A count of 0 makes an empty range, which equals the
    // empty list even if the pointer is null.
    EXPECT_EQ(std::vector<std::uint32_t>(read.achievement_ids,
                                         read.achievement_ids + read.num_achievement_ids),
              unlocked);
    rc_api_destroy_fetch_user_unlocks_response(&read);
  }
}

TEST(AchievementAnswers, PatchIsReadAsTheSet) {
  // The second achievement sets flags to 5 while the first keeps the default, so the category
  // check below sees two different sources for the value.
  const kit::GameSet set{
      .id = 77,
      .title = "Tessalune \"\xc3\xa9\"",
      .image_icon = "/Images/000777.png",
      .achievements = {{.id = 101,
                        .mem_addr = "0xH0010=1",
                        .title = "First",
                        .description = "One",
                        .points = 5,
                        .badge = "00123"},
                       {.id = 102,
                        .mem_addr = "0xH0011=1.3.",
                        .title = "Second",
                        .description = "Two",
                        .points = 10,
                        .badge = "00124",
                        .flags = 5}},
      .leaderboards = {{.id = 201,
                        .mem = "STA:0xH0020=1::CAN:0xH0021=1::SUB:0xH0022=1::VAL:0xH0023",
                        .format = "SCORE",
                        .title = "Fastest",
                        .description = "Quick"}}};
  const std::string body = kit::patch_answer(set);
  rc_api_fetch_game_data_response_t read{};
  ASSERT_EQ(rc_api_process_fetch_game_data_response(&read, body.c_str()), RC_OK) << body;
  EXPECT_EQ(read.response.succeeded, 1);
  EXPECT_EQ(read.id, 77u);
  // The set above names no console; patch_answer supplies this number, as it does the author and
  // the creation time checked in the loop.
  EXPECT_EQ(read.console_id, 12u);
  EXPECT_EQ(text(read.title), set.title);
  // The reader keeps the bare name of the image: "/Images/000777.png" loses its folder and its
  // extension.
  EXPECT_EQ(text(read.image_name), "000777");
  // The loop indexes both arrays up to 2, so a wrong count has to end the test here.
  ASSERT_EQ(read.num_achievements, 2u);
  for (unsigned i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    const auto& wrote = set.achievements[i];
    const auto& got = read.achievements[i];
    EXPECT_EQ(got.id, wrote.id);
    EXPECT_EQ(text(got.definition), wrote.mem_addr);
    EXPECT_EQ(text(got.title), wrote.title);
    EXPECT_EQ(text(got.description), wrote.description);
    EXPECT_EQ(got.points, wrote.points);
    EXPECT_EQ(text(got.badge_name), wrote.badge);
    EXPECT_EQ(got.category, wrote.flags);
    EXPECT_EQ(text(got.author), "qel");
    EXPECT_GT(got.created, 0);
  }
  ASSERT_EQ(read.num_leaderboards, 1u);
  EXPECT_EQ(read.leaderboards[0].id, 201u);
  EXPECT_EQ(text(read.leaderboards[0].definition), set.leaderboards[0].mem);
  // The reader turns the format's word into rcheevos's number for it, so the expected value comes
  // from the same parser.
  EXPECT_EQ(read.leaderboards[0].format, rc_parse_format("SCORE"));
  EXPECT_EQ(text(read.leaderboards[0].title), "Fastest");
  EXPECT_EQ(text(read.leaderboards[0].description), "Quick");
  rc_api_destroy_fetch_game_data_response(&read);
}

TEST(AchievementAnswers, AnAwardIsReadWithItsScoreAndWhatIsLeft) {
  // The three numbers differ from one another, so two members written in each other's place would
  // be noticed.
  const std::string body =
      kit::award_answer({.score = 1239, .achievement_id = 101, .remaining = 1});
  rc_api_award_achievement_response_t read{};
  ASSERT_EQ(rc_api_process_award_achievement_response(&read, body.c_str()), RC_OK) << body;
  EXPECT_EQ(read.response.succeeded, 1);
  EXPECT_EQ(read.new_player_score, 1239u);
  EXPECT_EQ(read.awarded_achievement_id, 101u);
  EXPECT_EQ(read.achievements_remaining, 1u);
  rc_api_destroy_award_achievement_response(&read);
}

TEST(AchievementAnswers, ASubmissionIsReadWithItsRankAndTopEntries) {
  // Scores are signed. The -43 and the -5 would come back as huge positive numbers if written as
  // unsigned 32-bit values, -43 as 4294967253.
  const kit::Submission submission{
      .score = -43,
      .best_score = 40,
      .rank = 3,
      .entries = 9,
      .top = {{.user = "Ada", .rank = 1, .score = 12}, {.user = "Bo Ã©", .rank = 2, .score = -5}}};
  const std::string body = kit::submission_answer(submission);
  rc_api_submit_lboard_entry_response_t read{};
  ASSERT_EQ(rc_api_process_submit_lboard_entry_response(&read, body.c_str()), RC_OK) << body;
  EXPECT_EQ(read.response.succeeded, 1);
  EXPECT_EQ(read.submitted_score, -43);
  EXPECT_EQ(read.best_score, 40);
  EXPECT_EQ(read.new_rank, 3u);
  EXPECT_EQ(read.num_entries, 9u);
  // Guards the indexing below, which goes through read.top_entries and submission.top side by
  // side.
  ASSERT_EQ(read.num_top_entries, 2u);
  for (unsigned i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(text(read.top_entries[i].username), submission.top[i].user);
    EXPECT_EQ(read.top_entries[i].rank, submission.top[i].rank);
    EXPECT_EQ(read.top_entries[i].score, submission.top[i].score);
  }
  rc_api_destroy_submit_lboard_entry_response(&read);
}

}  // namespace
}  // namespace achievement_answers_test
