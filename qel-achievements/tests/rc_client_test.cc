// The client layer over rcheevos 10.6, over real HTTP through the worker and the stand-in:
// setup, sign-in, the load and the queries.

#include "client_fixture.h"

namespace rc_client_test {
namespace {

using namespace qel_achievements::client_testing;

TEST_F(ClientLayer, SignsInWithAPasswordOrAToken) {
  struct Case {
    const char* name;
    bool with_password;
    std::optional<std::uint32_t> softcore_score;
  };
  const Case cases[] = {
      {"a password", true, 56},
      {"a token", false, 56},
      {"an answer without the softcore score", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Player player = kPlayer;
    player.softcore_score = c.softcore_score;
    service.answer_r("login", {.body = kit::login_answer(player)});
    // Requests pile up over the cases, so the count before the sign-in shows that it sent exactly
    // one.
    const std::size_t before = service.requests().size();
    Outcome outcome;
    const char* secret = c.with_password ? kPassword : kPlayer.token.c_str();
    if (c.with_password) {
      rc_client_begin_login_with_password(client, "Ada Lovelace", secret, record, &outcome);
    } else {
      rc_client_begin_login_with_token(client, "Ada Lovelace", secret, record, &outcome);
    }
    ASSERT_TRUE(answer_until(outcome));
    EXPECT_EQ(outcome.result, kOk);
    EXPECT_EQ(outcome.message, std::nullopt);

    const auto seen = service.requests();
    ASSERT_EQ(seen.size(), before + 1);
    const auto& sent = seen.back();
    EXPECT_EQ(sent.form("r"), "login");
    EXPECT_EQ(sent.form("u"), "Ada Lovelace");
    // A password travels as p and a token as t. The line below makes sure the other one is absent,
    // not merely empty.
    EXPECT_EQ(sent.form(c.with_password ? "p" : "t"), secret);
    EXPECT_EQ(sent.form(c.with_password ? "t" : "p"), std::nullopt);
    // Three members: the secret's own '&' and '=' went out encoded.
    EXPECT_EQ(std::count(sent.body.begin(), sent.body.end(), '&'), 2) << sent.body;
    EXPECT_EQ(std::count(sent.body.begin(), sent.body.end(), '='), 3) << sent.body;

    const rc_client_user_t* user = rc_client_get_user_info(client);
    ASSERT_NE(user, nullptr);
    EXPECT_STREQ(user->display_name, "Ada Lovelace");
    EXPECT_STREQ(user->username, "Ada Lovelace");
    // Also after a password sign-in the user holds the token from the answer. Later requests carry
    // that token as t.
    EXPECT_EQ(std::string(user->token), kPlayer.token);
    EXPECT_EQ(user->score, 1234u);
    // A score missing from the answer reads as 0 and does not make the sign-in fail.
    EXPECT_EQ(user->score_softcore, c.softcore_score.value_or(0));
    EXPECT_EQ(user->num_unread_messages, 2u);

    // Ends the case signed out, so the next one cannot pass on the user this one left behind.
    rc_client_logout(client);
    EXPECT_EQ(rc_client_get_user_info(client), nullptr);
  }
}

TEST_F(ClientLayer, RefusedAndUnansweredSignInsGiveTheirResults) {
  struct Case {
    const char* name;
    bool with_password;
    Service::Answer answer;
    bool dead = false;
    int result;
    std::string message;  // the whole message, or its start for an unreachable service
  };
  // The same refusal is served once with status 401 and once with the default status. Both must
  // give the same result, so a refusal is told by the answer's body as well as by its status.
  const std::string refusal = kit::refusal("Invalid User/Password combination. Please try again");
  const Case cases[] = {
      {"a password refused with 401",
       true,
       {.status = 401, .body = refusal},
       false,
       kWrongCredentials,
       "Invalid User/Password combination. Please try again"},
      {"a password refused with Success false",
       true,
       {.body = refusal},
       false,
       kWrongCredentials,
       "Invalid User/Password combination. Please try again"},
      {"a token refused with 401",
       false,
       {.status = 401, .body = kit::refusal("Token expired")},
       false,
       kExpiredToken,
       "Token expired"},
      {"a 401 page that is no JSON is not its message",
       true,
       {.status = 401, .body = "<html>Unauthorized</html>", .content_type = "text/html"},
       false,
       kWrongCredentials,
       ""},
      {"an unreadable answer",
       true,
       {.body = "<html>maintenance</html>"},
       false,
       kUnreadableAnswer,
       "RetroAchievements gave an answer that could not be read (Invalid JSON)"},
      {"an answer nested 50,000 deep",
       true,
       {.body = kit::nested_answer(50'000)},
       false,
       kUnreadableAnswer,
       "RetroAchievements gave an answer that could not be read (Invalid JSON)"},
      // The refusal is one level of its own: 63 levels round it nest it 64 deep, which is read
      // (and holds no user), 64 round it one deeper, which is not.
      {"an answer nested 64 deep",
       true,
       {.body = kit::nested_answer(63)},
       false,
       kUnreadableAnswer,
       "RetroAchievements gave an answer that could not be read (User not found in response)"},
      {"an answer nested 65 deep",
       true,
       {.body = kit::nested_answer(64)},
       false,
       kUnreadableAnswer,
       "RetroAchievements gave an answer that could not be read (Invalid JSON)"},
      {"a dead service", true, {}, true, kNoResponse, std::string(kUnreachable)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.answer_r("login", c.answer);
    // Points at a port that nothing listens on, so the connection itself fails instead of being
    // answered with an error.
    const std::string dead =
        "http://127.0.0.1:" + std::to_string(qel_achievements::testing::closed_port());
    // Set again for each case, so the host never carries over from the case before.
    rc_client_set_host(client, c.dead ? dead.c_str() : service.host().c_str());
    Outcome outcome;
    if (c.with_password) {
      rc_client_begin_login_with_password(client, "Ada", kPassword, record, &outcome);
    } else {
      rc_client_begin_login_with_token(client, "Ada", "token", record, &outcome);
    }
    ASSERT_TRUE(answer_until(outcome));
    EXPECT_EQ(outcome.result, c.result);
    // A message is handed over even when it is empty, as for the 401 page that is no JSON. A null
    // message would fail here.
    ASSERT_TRUE(outcome.message.has_value());
    if (c.dead) {
      // Only the start is compared, since the rest gives the reason the connection failed.
      EXPECT_TRUE(outcome.message->starts_with(c.message)) << *outcome.message;
    } else {
      EXPECT_EQ(outcome.message, c.message);
    }
    EXPECT_EQ(rc_client_get_user_info(client), nullptr);
  }
}

// An empty string and a null pointer are turned down alike, for the name as for the password.
TEST_F(ClientLayer, SignInsThatCannotBeginAnswerAtOnceAndSendNothing) {
  struct Case {
    const char* name;
    const char* username;
    const char* secret;
  };
  const Case cases[] = {
      {"no user name", "", "secret"},
      {"no user name at all", nullptr, "secret"},
      {"no password", "Ada", ""},
      {"no password at all", "Ada", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome;
    rc_client_begin_login_with_password(client, c.username, c.secret, record, &outcome);
    // No answer is completed in this test, so one call by now means that the callback ran inside
    // the call that began the sign-in.
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.result, kInvalidState);
  }
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(ClientLayer, ASignOutOrANewerSignInEndsARunningOne) {
  service.answer_r("login", {.body = kit::login_answer(kPlayer)});
  for (const bool newer_sign_in : {false, true}) {
    SCOPED_TRACE(newer_sign_in ? "a newer sign-in" : "a sign-out");
    Outcome first;
    Outcome second;
    rc_client_begin_login_with_password(client, "Ada", "first", record, &first);
    if (newer_sign_in) {
      rc_client_begin_login_with_token(client, "Ada", "second", record, &second);
    } else {
      rc_client_logout(client);
    }
    // The ended sign-in still calls back, once its answer has been dealt with. A caller may count
    // on hearing the end of each sign-in here, also of one it replaced.
    ASSERT_TRUE(answer_until(first));
    EXPECT_EQ(first.result, kAborted);
    if (newer_sign_in) {
      ASSERT_TRUE(answer_until(second));
      EXPECT_EQ(second.result, kOk);
      EXPECT_NE(rc_client_get_user_info(client), nullptr);
      // The next round has to start without a user, as its sign-out branch checks that there is
      // none.
      rc_client_logout(client);
    } else {
      EXPECT_EQ(rc_client_get_user_info(client), nullptr) << "the ended sign-in signed in";
    }
  }
}

TEST_F(ClientLayer, CallbacksRunOnlyWhenTheirLastAnswerIsCompleted) {
  kit::serve(service, kPlayer, two_and_one(), kUnlocked);
  Outcome outcome;
  rc_client_begin_login_with_password(client, "Ada", kPassword, record, &outcome);
  // Takes the response from the worker's queue by hand, where answer_next() would complete it as
  // well. This opens the gap between arrival and completion, in which the callback must not have
  // run.
  auto response = link->worker.responses.receive_for(kBound);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(outcome.calls, 0) << "the callback ran before its answer was completed";
  qel_achievements::complete(*response);
  EXPECT_EQ(outcome.calls, 1);
  // The callback runs on the thread that completes the answer, here the test's own, and not on the
  // worker's. Its data therefore needs no lock against the worker.
  EXPECT_EQ(outcome.thread, std::this_thread::get_id());

  // A load takes four answers; its callback runs inside the completion of the last.
  Outcome loading;
  rc_client_begin_load_game(client, kHash, record, &loading);
  for (int answer = 1; answer <= 4; answer++) {
    // Checked ahead of each of the four answers, so a callback that came one answer early would
    // fail with the number of that answer.
    EXPECT_EQ(loading.calls, 0) << "before answer " << answer;
    ASSERT_TRUE(answer_next());
  }
  EXPECT_EQ(loading.calls, 1);
  EXPECT_EQ(loading.result, kOk);
  EXPECT_EQ(loading.thread, std::this_thread::get_id());
}

TEST_F(ClientLayer, LogsWhatHappensButNeverTheSecrets) {
  // The same steps run at both levels. At the info level the three progress lines and the error
  // are logged, at the error level the error alone.
  for (const int level : {kLogInfo, kLogError}) {
    SCOPED_TRACE(level);
    logged.clear();
    rc_client_enable_logging(client, level, keep_log);
    service.answer_r("login", {.body = kit::login_answer(kPlayer)});
    sign_in();
    // The answer is replaced only after the first sign-in is through, so one round logs a success
    // and a refusal.
    service.answer_r("login", {.status = 401, .body = kit::refusal("Token expired")});
    Outcome refused;
    rc_client_begin_login_with_token(client, "Ada Lovelace", kPlayer.token.c_str(), record,
                                     &refused);
    ASSERT_TRUE(answer_until(refused));
    std::vector<std::string> expected;
    if (level >= kLogInfo) {
      expected = {"Signing in Ada Lovelace with a password", "Signed in as Ada Lovelace",
                  "Signing in Ada Lovelace with a token"};
    }
    expected.push_back("Sign-in failed: Token expired");
    // Compares the whole log, so an additional line fails the test as much as a missing one.
    EXPECT_EQ(logged, expected);
    for (const std::string& line : logged) {
      EXPECT_EQ(line.find("p&ss"), std::string::npos) << line;
      EXPECT_EQ(line.find("tok+en"), std::string::npos) << line;
    }
  }
}

// Each case serves a set and a list of unlocks, loads it, and compares three views of the result:
// the state of each achievement, what the runtime evaluates, and the summary's totals.
TEST_F(ClientLayer, LoadsTheSetAndActivatesWhatIsLeftToUnlock) {
  struct Case {
    const char* name;
    kit::GameSet set;
    std::vector<std::uint32_t> unlocked;
    // States of the achievements in the set's order, and what the runtime holds.
    std::vector<std::uint8_t> states;
    // The ids the runtime should evaluate. Unlocked, unofficial and disabled achievements are
    // known to the client but are missing here.
    std::vector<std::uint32_t> triggers;
    rc_client_user_game_summary_t summary;
  };
  kit::GameSet unofficial = two_and_one();
  // Its 50 points would show if it were counted: the expected core total stays at 5 + 10 = 15.
  unofficial.achievements.push_back(
      {.id = 103, .mem_addr = "0xH0012=1", .title = "Test", .points = 50, .flags = 5});
  kit::GameSet unparsable = two_and_one();
  // The comparison has no right-hand side, so it cannot be parsed. Only this achievement is
  // disabled; the load succeeds, 102 becomes active, and the broken one still counts towards the
  // core totals.
  unparsable.achievements[0].mem_addr = "0xH0010=";
  const Case cases[] = {
      {"two core achievements, one already unlocked",
       two_and_one(),
       kUnlocked,
       {kAchievementActive, kAchievementUnlocked},
       {101},
       {.num_core_achievements = 2,
        .num_unlocked_achievements = 1,
        .points_core = 15,
        .points_unlocked = 10}},
      {"nothing unlocked yet",
       two_and_one(),
       {},
       {kAchievementActive, kAchievementActive},
       {101, 102},
       {.num_core_achievements = 2, .points_core = 15}},
      {"an unofficial achievement stays out",
       unofficial,
       kUnlocked,
       {kAchievementActive, kAchievementUnlocked, kAchievementInactive},
       {101},
       {.num_core_achievements = 2,
        .num_unlocked_achievements = 1,
        .points_core = 15,
        .points_unlocked = 10}},
      {"a definition that does not parse is disabled",
       unparsable,
       {},
       {kAchievementDisabled, kAchievementActive},
       {102},
       {.num_core_achievements = 2, .points_core = 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::serve(service, kPlayer, c.set, c.unlocked);
    ASSERT_EQ(sign_in().result, kOk);
    // Taken after the sign-in, so the calls compared below are those of the load alone.
    const std::size_t before = service.requests().size();
    const Outcome outcome = load();
    ASSERT_EQ(outcome.result, kOk) << outcome.message.value_or("");
    EXPECT_EQ(calls_seen(before),
              (std::vector<std::string>{"gameid", "patch", "postactivity", "unlocks"}));

    for (std::size_t i = 0; i < c.set.achievements.size(); i++) {
      SCOPED_TRACE(i);
      const auto* achievement = rc_client_get_achievement_info(client, c.set.achievements[i].id);
      ASSERT_NE(achievement, nullptr);
      EXPECT_EQ(achievement->state, c.states[i]);
      EXPECT_EQ(achievement->title, c.set.achievements[i].title);
      EXPECT_EQ(achievement->points, c.set.achievements[i].points);
      // Both directions are checked: an achievement in the list must be in the runtime, and one
      // outside it must not be. The count below rules out triggers under other ids.
      EXPECT_EQ(rc_runtime_get_achievement(&client->runtime, c.set.achievements[i].id) != nullptr,
                std::ranges::find(c.triggers, c.set.achievements[i].id) != c.triggers.end());
    }
    EXPECT_EQ(client->runtime.trigger_count, c.triggers.size());
    EXPECT_NE(rc_runtime_get_lboard(&client->runtime, 201), nullptr);
    EXPECT_EQ(client->runtime.lboard_count, 1u);

    rc_client_user_game_summary_t summary{};
    rc_client_get_user_game_summary(client, &summary);
    EXPECT_EQ(summary.num_core_achievements, c.summary.num_core_achievements);
    EXPECT_EQ(summary.num_unlocked_achievements, c.summary.num_unlocked_achievements);
    EXPECT_EQ(summary.points_core, c.summary.points_core);
    EXPECT_EQ(summary.points_unlocked, c.summary.points_unlocked);
  }
}

TEST_F(ClientLayer, EachStepOfTheLoadAsksForWhatItNeeds) {
  kit::serve(service, kPlayer, two_and_one(), kUnlocked);
  ASSERT_EQ(sign_in().result, kOk);
  for (const bool hardcore : {false, true}) {
    SCOPED_TRACE(hardcore);
    // The mode is set before the load because the last step asks for the unlocks of that mode,
    // with h as 1 or 0.
    rc_client_set_hardcore_enabled(client, hardcore);
    EXPECT_EQ(rc_client_get_hardcore_enabled(client), hardcore ? 1 : 0);
    const std::size_t before = service.requests().size();
    ASSERT_EQ(load().result, kOk);
    const auto seen = service.requests();
    ASSERT_EQ(seen.size(), before + 4);
    EXPECT_EQ(seen[before].form("m"), kHash);
    // Begins at the second request. The first one looks the hash up, and no name or token is
    // checked on it.
    for (std::size_t i = before + 1; i < seen.size(); i++) {
      SCOPED_TRACE(*seen[i].form("r"));
      EXPECT_EQ(seen[i].form("u"), kPlayer.user);
      EXPECT_EQ(seen[i].form("t"), kPlayer.token);
    }
    EXPECT_EQ(seen[before + 1].form("g"), "77");
    // The member m holds the hash in the first request but the game's id in this one.
    EXPECT_EQ(seen[before + 2].form("m"), "77");  // the session's game
    EXPECT_EQ(seen[before + 3].form("g"), "77");
    EXPECT_EQ(seen[before + 3].form("h"), hardcore ? "1" : "0");
  }
}

TEST_F(ClientLayer, LoadsThatFailGiveTheirResults) {
  struct Case {
    const char* name;
    bool signed_in;
    // Null leaves the answers as served. The case without a user uses it, because its load ends
    // before anything is asked.
    const char* r;  // the answer replaced, if any
    Service::Answer answer;
    int result;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {"an unknown hash", true, "gameid", {.body = kit::gameid_answer(0)}, kNoGame, {"gameid"}},
      {"no signed-in user", false, nullptr, {}, kLoginRequired, {}},
      {"a set refused",
       true,
       "patch",
       {.body = kit::refusal("Unknown game")},
       kApiFailure,
       {"gameid", "patch"}},
      {"unlocks cut off",
       true,
       "unlocks",
       {.body = std::string(500, ' '), .cut_after = 10},
       kNoResponse,
       {"gameid", "patch", "postactivity", "unlocks"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Serving again undoes the answer the case before replaced, so that each case fails in its own
    // step only.
    kit::serve(service, kPlayer, two_and_one(), kUnlocked);
    if (c.r != nullptr) service.answer_r(c.r, c.answer);
    // Signs out for each case, as a user left from the case before would let the load without one
    // go ahead.
    rc_client_logout(client);
    if (c.signed_in) {
      ASSERT_EQ(sign_in().result, kOk);
    }
    const std::size_t before = service.requests().size();
    const Outcome outcome = load();
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_TRUE(outcome.message.has_value() && !outcome.message->empty());
    // The load stops at the step that fails: a refused set is followed neither by a session nor by
    // a question for unlocks.
    EXPECT_EQ(calls_seen(before), c.sent);
    // A failed load leaves nothing behind, neither a game nor triggers, even when the set itself
    // had already come and only the unlocks were cut off.
    EXPECT_EQ(rc_client_get_game_info(client), nullptr);
    EXPECT_EQ(client->runtime.trigger_count, 0u);
  }
}

TEST_F(ClientLayer, AnUnloadOrANewerLoadEndsARunningLoad) {
  enum class Then { kUnload, kSignOut, kNewerLoad };
  struct Case {
    const char* name;
    Then then;
    // Chooses the point at which the load is ended. After two answers the hash is known and the
    // set has come, but the session and the unlocks are still open.
    int answers_first;  // answers completed before
  };
  const Case cases[] = {
      {"an unload before the first answer", Then::kUnload, 0},
      {"an unload after the set came", Then::kUnload, 2},
      {"a sign-out", Then::kSignOut, 1},
      {"a newer load", Then::kNewerLoad, 1},
  };
  kit::serve(service, kPlayer, two_and_one(), kUnlocked);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the sign-out case leaves the client without a user, so the next case has to sign in
    // again.
    if (rc_client_get_user_info(client) == nullptr) {
      ASSERT_EQ(sign_in().result, kOk);
    }
    Outcome running;
    rc_client_begin_load_game(client, kHash, record, &running);
    for (int i = 0; i < c.answers_first; i++) {
      ASSERT_TRUE(answer_next());
    }
    Outcome newer;
    switch (c.then) {
      case Then::kUnload:
        rc_client_unload_game(client);
        break;
      case Then::kSignOut:
        rc_client_logout(client);
        break;
      case Then::kNewerLoad:
        rc_client_begin_load_game(client, kOtherHash, record, &newer);
        break;
    }
    // The older load is awaited in each case, the newer one included: being replaced does not
    // silence its callback.
    ASSERT_TRUE(answer_until(running));
    EXPECT_EQ(running.result, kAborted);
    EXPECT_EQ(running.calls, 1);
    if (c.then == Then::kNewerLoad) {
      ASSERT_TRUE(answer_until(newer));
      EXPECT_EQ(newer.result, kOk);
      ASSERT_NE(rc_client_get_game_info(client), nullptr);
      EXPECT_STREQ(rc_client_get_game_info(client)->hash, kOtherHash);
      // Only 101 is left to unlock, so one trigger means that the set was activated once and the
      // ended load added none of its own.
      EXPECT_EQ(client->runtime.trigger_count, 1u);
      rc_client_unload_game(client);
    } else {
      EXPECT_EQ(rc_client_get_game_info(client), nullptr);
      EXPECT_EQ(client->runtime.trigger_count, 0u);
    }
    // Checked again at the end, because in the last case the remaining answers were completed
    // after the first check.
    EXPECT_EQ(running.calls, 1);
  }
}

TEST_F(ClientLayer, ChangesMediaOnlyWithinTheLoadedGame) {
  struct Case {
    const char* name;
    std::uint32_t game_id;  // the service's answer for the new hash
    int result;
  };
  const Case cases[] = {
      {"another disc of the same game", 77, kOk},
      {"a disc of another game", 78, kNoGame},
      {"a disc the service does not know", 0, kNoGame},
  };
  kit::serve(service, kPlayer, two_and_one(), kUnlocked);
  ASSERT_EQ(sign_in().result, kOk);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have left 78 or 0 as the answer. The first load has to find game 77
    // again, so this is put back before it and replaced after it.
    service.answer_r("gameid", {.body = kit::gameid_answer(77)});
    ASSERT_EQ(load().result, kOk);
    service.answer_r("gameid", {.body = kit::gameid_answer(c.game_id)});
    const std::size_t before = service.requests().size();
    Outcome outcome;
    rc_client_begin_change_media(client, kOtherHash, record, &outcome);
    ASSERT_TRUE(answer_until(outcome));
    EXPECT_EQ(outcome.result, c.result);
    // A change of media asks for the game of the new hash and nothing else. The set, the session
    // and the unlocks stay as they are.
    EXPECT_EQ(calls_seen(before), std::vector<std::string>{"gameid"});
    EXPECT_EQ(service.requests().back().form("m"), kOtherHash);
    const rc_client_game_t* game = rc_client_get_game_info(client);
    ASSERT_NE(game, nullptr) << "the set went";
    EXPECT_EQ(game->id, 77u);
    // The game takes over the new hash only when the change succeeds. A refused change leaves the
    // old hash and the running achievements in place.
    EXPECT_STREQ(game->hash, c.result == kOk ? kOtherHash : kHash);
    EXPECT_NE(rc_runtime_get_achievement(&client->runtime, 101), nullptr);
  }
}

TEST_F(ClientLayer, AChangeOfMediaEndsWhenItsGameOrANewerChangeComes) {
  kit::serve(service, kPlayer, two_and_one(), kUnlocked);
  ASSERT_EQ(sign_in().result, kOk);
  {
    // Signed in but with no game loaded, the change is refused inside the call. No answer is
    // completed before the checks.
    Outcome outcome;
    rc_client_begin_change_media(client, kOtherHash, record, &outcome);
    EXPECT_EQ(outcome.calls, 1) << "without a game there is nothing to ask";
    EXPECT_EQ(outcome.result, kNoGame);
  }
  for (const bool unload : {false, true}) {
    SCOPED_TRACE(unload ? "an unload" : "a newer change");
    ASSERT_EQ(load().result, kOk);
    Outcome older;
    Outcome newer;
    rc_client_begin_change_media(client, kOtherHash, record, &older);
    if (unload) {
      rc_client_unload_game(client);
    } else {
      // Asks for the same hash as the older change. The older one still ends as aborted and is not
      // merged with the newer.
      rc_client_begin_change_media(client, kOtherHash, record, &newer);
    }
    ASSERT_TRUE(answer_until(older));
    // The served answer would have let the change succeed, as the newer one shows, so the result
    // comes from its being ended.
    EXPECT_EQ(older.result, kAborted);
    if (!unload) {
      ASSERT_TRUE(answer_until(newer));
      EXPECT_EQ(newer.result, kOk);
    }
  }
}

TEST_F(ClientLayer, AnswersQueriesOnTheLoadedGame) {
  kit::serve(service, kPlayer, two_and_one(), kUnlocked);
  ASSERT_EQ(sign_in().result, kOk);
  // Starts with a 9 in the summary, so the check can tell zeros written by the query from a struct
  // left untouched.
  rc_client_user_game_summary_t summary{.num_core_achievements = 9};
  rc_client_get_user_game_summary(client, &summary);
  EXPECT_EQ(summary.num_core_achievements, 0u) << "no game: zeros";
  EXPECT_EQ(rc_client_get_game_info(client), nullptr);
  EXPECT_EQ(rc_client_get_achievement_info(client, 101), nullptr);

  ASSERT_EQ(load().result, kOk);
  const rc_client_game_t* game = rc_client_get_game_info(client);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->id, 77u);
  EXPECT_EQ(game->console_id, 12u);
  EXPECT_STREQ(game->title, "Tessalune");
  EXPECT_STREQ(game->hash, kHash);
  EXPECT_STREQ(game->badge_name, "000777");
  EXPECT_EQ(rc_client_get_achievement_info(client, 999), nullptr);

  struct Case {
    std::uint8_t state;
    std::string path;
  };
  // The state passed in picks the picture, not the achievement's own: 101 is active here, and
  // asking for the unlocked state still gives the plain badge. The other three states give the
  // locked one.
  const Case cases[] = {
      {kAchievementUnlocked, "/Badge/00123.png"},
      {kAchievementActive, "/Badge/00123_lock.png"},
      {kAchievementInactive, "/Badge/00123_lock.png"},
      {kAchievementDisabled, "/Badge/00123_lock.png"},
  };
  const rc_client_achievement_t* achievement = rc_client_get_achievement_info(client, 101);
  ASSERT_NE(achievement, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.state));
    char url[512] = {};
    EXPECT_EQ(rc_client_achievement_get_image_url(achievement, c.state, url, sizeof url), kOk);
    EXPECT_EQ(std::string(url), service.host() + c.path);
  }
  const std::string unlocked = service.host() + "/Badge/00123.png";
  // One byte more than the text, for the terminating null. This is the smallest buffer that works,
  // and the same call with one byte less must report that it is too small.
  std::vector<char> exact(unlocked.size() + 1);
  EXPECT_EQ(rc_client_achievement_get_image_url(achievement, kAchievementUnlocked, exact.data(),
                                                exact.size()),
            kOk);
  EXPECT_EQ(rc_client_achievement_get_image_url(achievement, kAchievementUnlocked, exact.data(),
                                                unlocked.size()),
            kInsufficientBuffer);
  char url[64] = {};
  EXPECT_EQ(rc_client_achievement_get_image_url(nullptr, kAchievementUnlocked, url, sizeof url),
            kInvalidState);
}

TEST_F(ClientLayer, SetupNamesRcheevosAndPointsEveryRequestAtTheHost) {
  char clause[64] = {};
  // The length returned leaves out the terminating null: the eight letters, the slash and the four
  // characters 10.6 make 13.
  EXPECT_EQ(rc_client_get_user_agent_clause(client, clause, sizeof clause), 13u);
  EXPECT_STREQ(clause, "rcheevos/10.6");
  // Filled with x so that a missing terminator shows. Five bytes hold four characters and the
  // null, and the result is the length written, 4, not the 13 of the full clause.
  char cut[5] = {'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(rc_client_get_user_agent_clause(client, cut, sizeof cut), 4u);
  EXPECT_STREQ(cut, "rche");

  int userdata = 0;
  rc_client_set_userdata(client, &userdata);
  EXPECT_EQ(rc_client_get_userdata(client), &userdata);
  rc_client_set_userdata(client, &link->inner);
  EXPECT_EQ(rc_client_get_hardcore_enabled(client), 0);
  // A new client starts in hardcore mode, unlike the fixture's, which reads 0 above. It is created
  // without callbacks, so it may only be queried and destroyed.
  rc_client_t* fresh = rc_client_create(nullptr, nullptr);
  EXPECT_EQ(rc_client_get_hardcore_enabled(fresh), 1);
  rc_client_destroy(fresh);

  // An empty host brings rcheevos's own back, badges included.
  kit::serve(service, kPlayer, two_and_one(), kUnlocked);
  ASSERT_EQ(sign_in().result, kOk);
  ASSERT_EQ(load().result, kOk);
  rc_client_set_host(client, "");
  char url[512] = {};
  ASSERT_EQ(rc_client_achievement_get_image_url(rc_client_get_achievement_info(client, 101),
                                                kAchievementUnlocked, url, sizeof url),
            kOk);
  EXPECT_EQ(std::string(url).find("127.0.0.1"), std::string::npos) << url;
}

}  // namespace
}  // namespace rc_client_test
