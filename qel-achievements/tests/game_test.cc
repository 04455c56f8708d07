// The achievements client end to end through the game driver, over the stand-in service: the
// translated session test module with the build's synthetic disc in the drive follows the host's
// achievements link, which makes the client with the factory the desktop program uses.

#include <gtest/gtest.h>
#include <rcheevos/rc_hash.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>

#include "client_fixture.h"
#include "game/session_fixture.h"
#include "qel_achievements/achievements.h"
#include "qel_core/devices/cd.h"
#include "qel_host/achievements.h"
#include "qel_host/sdl.h"
#include "qel_testkit/achievement_answers.h"
#include "qel_testkit/files.h"
#include "qel_testkit/loopback_service.h"
#include "qel_testkit/temp_dir.h"
#include "transport_fixture.h"

namespace qel_achievements {
namespace {

namespace fs = std::filesystem;
namespace kit = qel_testkit::achievements;
namespace json = qel_core::json;
using namespace std::chrono_literals;
using qel_host::Instant;
using qel_host::achievements::HostAchievements;
using Service = qel_testkit::LoopbackService;

constexpr std::uint32_t kStep = 0x1F0010;  // rcheevos's address of a RAM byte the module leaves
constexpr std::uint32_t kCount = 0x1F0011;
const std::string kBadge("\x89PNG\r\n\x1a\n\0badge", 14);
const kit::Player kPlayer{.user = "Ada", .token = "tok+en/1&t=2", .score = 120};

// The client layer's two achievements, on RAM bytes the module leaves alone.
kit::GameSet synthetic_set() {
  kit::GameSet set = client_testing::two_and_one();
  set.image_icon.clear();
  set.leaderboards.clear();
  set.achievements[0].mem_addr = "0xH1f0010=1";
  set.achievements[1].mem_addr = "0xH1f0011=1.3.";
  return set;
}

// The overlay's notices as they came.
struct Shown {
  std::uint32_t kind;
  std::string title;
  std::string detail;
  std::optional<std::vector<std::uint8_t>> badge;
};
struct Overlay final : qel_host::achievements::Overlay {
  std::vector<Shown> shown;
  void notify(std::uint32_t kind, const std::string& title, const std::string& detail,
              const std::optional<std::vector<std::uint8_t>>& badge, double, double) override {
    shown.push_back({kind, title, detail, badge});
  }
  bool has(const std::string& title) const {
    return std::ranges::any_of(shown, [&](const Shown& each) { return each.title == title; });
  }
};

class ThroughTheDriver : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qel_achievements::testing::bypass_proxies(); }
  void SetUp() override {
    auto sdl = qel_host::sdl::Sdl::init_without_video();
    ASSERT_TRUE(sdl) << sdl.error();
    sdl_.emplace(std::move(*sdl));
    ::setenv(kHostVariable, service.host().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root.path() / "config").c_str(), 1);
    fs::create_directories(data);
    auto disc = qel_disc::source::open_path(fs::path(QEL_SYNTHETIC_DISC_DIR) / "tessalune.bin");
    ASSERT_TRUE(disc);
    auto cd = std::make_unique<qel_core::devices::cd::Cd>();
    cd->insert_disc(1, std::move(*disc));
    const auto session_time = [this] {
      const auto ns = static_cast<std::uint64_t>(now.count());
      return qel_core::rewind::Time{ns / 1'000'000'000,
                                    static_cast<std::uint32_t>(ns % 1'000'000'000)};
    };
    game = std::make_unique<qel_host::game::Game>(
        qel_host::game::make_session(session_time, false, {}, std::move(cd)),
        [this] { return now; });
    kit::serve(service, kPlayer, synthetic_set(), {});
    service.answer_path("/Badge/00123.png", {.body = kBadge, .content_type = "image/png"});
  }
  void TearDown() override {
    link.reset();
    game.reset();
    ::unsetenv(kHostVariable);
    ::unsetenv("XDG_CONFIG_HOME");
    rc::rc_client_set_host(nullptr, nullptr);
    EXPECT_TRUE(qel_achievements::testing::workers_end());
    sdl_.reset();
  }

  void make_link() { link.emplace(HostAchievements::create(data, client_factory())); }
  Achievements& client() { return static_cast<Achievements&>(*link->client()); }
  // Host updates without frames until done holds; false when it did not within the bound.
  bool until(const std::function<bool()>& done) {
    const auto bound = std::chrono::steady_clock::now() + qel_achievements::testing::kBound;
    while (!done()) {
      if (std::chrono::steady_clock::now() > bound) return false;
      link->update(game.get(), false, nullptr, &overlay, 0);
      std::this_thread::yield();
    }
    return true;
  }
  // One host tick after the time given: the game's update, then the link's; the frames ran.
  std::uint32_t tick(Instant elapsed) {
    now += elapsed;
    const auto ran = game->update(0, settings, [] { return true; });
    EXPECT_TRUE(ran) << ran.error();
    link->update(game.get(), ran && *ran != 0, nullptr, &overlay, 0);
    return ran ? *ran : 0;
  }
  // Frames with the RAM byte set before each. After a jump in time the driver's first tick
  // restarts its frame clock and runs none.
  void frames(std::uint32_t address, std::uint8_t value, int count = 1) {
    for (int i = 0; i < count; i++) {
      ASSERT_TRUE(game->session().runtime().memory().write_u8(0x80000000 + address, value));
      std::uint32_t ran = tick(qel_host::game::kFramePeriod);
      if (ran == 0) ran = tick(qel_host::game::kFramePeriod);
      ASSERT_EQ(ran, 1u);
    }
  }
  std::string game_line() { return client().status().game; }
  std::size_t unlocked() {
    rc::rc_client_user_game_summary_t summary{};
    rc::rc_client_get_user_game_summary(client().rc_client(), &summary);
    return summary.num_unlocked_achievements;
  }
  json::Value command(const json::Value& request) {
    auto reply = game->command(request);
    EXPECT_TRUE(reply) << reply.error();
    return reply ? *reply : json::Value();
  }
  // Primes the counted achievement: a frame with its condition false, then two hits.
  void two_hits() {
    frames(kCount, 0);
    frames(kCount, 1, 2);
    EXPECT_EQ(unlocked(), 1u);
  }
  // After a jump in time, with two hits counted before it: two more hits do not unlock it, as
  // the count started again.
  void count_restarted(const char* jump) {
    SCOPED_TRACE(jump);
    frames(kCount, 1, 2);
    EXPECT_EQ(unlocked(), 1u) << "the hits before the jump were counted on";
  }

  std::optional<qel_host::sdl::Sdl> sdl_;
  Service service;
  qel_testkit::TempDir root;
  fs::path data = root.path() / "data";
  Instant now = 1'000s;
  qel_settings::Settings settings = qel_settings::Settings::defaults();
  std::unique_ptr<qel_host::game::Game> game;
  std::optional<HostAchievements> link;
  Overlay overlay;
};

TEST_F(ThroughTheDriver, TheSetLoadsByTheDiscsHashUnlocksAndRestartsItsCountsAfterJumps) {
  make_link();
  EXPECT_EQ(client().user_agent(), "TessaluneOstravel/1.23 (Linux) rcheevos/10.6");
  const auto reply =
      link->command({{"cmd", "achievements_sign_in"}, {"username", "Ada"}, {"password", "secret"}});
  EXPECT_EQ(reply,
            (json::Value{{"message", "Signing in to RetroAchievements\u2026"}, {"ok", true}}));
  ASSERT_TRUE(until([&] { return client().load().state == Load::State::Loaded; }));
  ASSERT_TRUE(until([&] { return overlay.has("Tessalune"); }));

  // The kept file: its bytes, as jq reads them, without the plain token.
  const fs::path kept = data / "retroachievements.json";
  const std::string text = qel_testkit::read_text(kept);
  EXPECT_TRUE(std::regex_match(text, std::regex("\\{\n  \"username\": \"Ada\",\n  \"token\": "
                                                "\"protected:1:[A-Za-z0-9+/]+={0,2}\"\n\\}")))
      << text;
  EXPECT_EQ(text.find(kPlayer.token), std::string::npos);
  const std::string jq =
      "jq -er '.username + \" \" + (.token | startswith(\"protected:1:\") | "
      "tostring)' '" +
      kept.string() + "' >'" + (root.path() / "jq").string() + "'";
  EXPECT_EQ(std::system(jq.c_str()), 0);
  EXPECT_EQ(qel_testkit::read_text(root.path() / "jq"), "Ada true\n");

  // The boot's hash is rcheevos's own of the disc's image.
  char expected_hash[33] = {};
  rc_hash_init_default_cdreader();
  ASSERT_TRUE(
      rc_hash_generate_from_file(expected_hash, RC_CONSOLE_PLAYSTATION,
                                 (fs::path(QEL_SYNTHETIC_DISC_DIR) / "tessalune.cue").c_str()));
  const auto seen = service.requests();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[1].form("r"), "gameid");
  EXPECT_EQ(seen[1].form("m"), expected_hash);
  const auto loaded = std::ranges::find_if(
      overlay.shown, [](const Shown& each) { return each.title == "Tessalune"; });
  EXPECT_EQ(loaded->detail, "0 of 2 achievements unlocked");
  EXPECT_EQ(loaded->kind, 3u) << "information";

  // A RAM write that meets the first condition unlocks it, with its badge as served.
  service.answer_r(
      "awardachievement",
      {.body = kit::award_answer({.score = 125, .achievement_id = 101, .remaining = 1})});
  frames(kStep, 0);
  frames(kStep, 1);
  EXPECT_EQ(unlocked(), 1u);
  ASSERT_TRUE(until([&] { return overlay.has("First steps"); }));
  const auto unlock = std::ranges::find_if(
      overlay.shown, [](const Shown& each) { return each.title == "First steps"; });
  EXPECT_EQ(unlock->detail, "Walk \u00b7 5 points");
  ASSERT_TRUE(unlock->badge);
  EXPECT_EQ(std::string(unlock->badge->begin(), unlock->badge->end()), kBadge);

  // Two hits, saved; more frames; the load starts the count again.
  two_hits();
  const auto state = game->snapshot_bytes();
  ASSERT_TRUE(state) << state.error();
  frames(kCount, 0, 3);
  ASSERT_EQ(game->restore_bytes(*state), std::nullopt);
  count_restarted("a state load");

  // A reset starts it again too.
  command({{"cmd", "reset"}});
  count_restarted("a reset");

  // And a rewind, to a point the session took once its interval was up.
  ASSERT_TRUE(game->session().runtime().memory().write_u8(0x80000000 + kCount, 0));
  tick(2s);
  // The driver runs the second a stall owes before the frames go on one at a time.
  for (std::uint32_t k = 0; k < qel_host::game::kMostOwedPeriods && game->behind(); k++) tick(0s);
  frames(kCount, 0);
  command({{"cmd", "rewind"}, {"steps", 1}});
  count_restarted("a rewind");

  // The count itself still works: a third hit in a row unlocks.
  frames(kCount, 1);
  EXPECT_EQ(unlocked(), 2u);
  EXPECT_EQ(game_line(), "Tessalune: 2 of 2 achievements unlocked, 15 of 15.");

  // Everything went to the stand-in.
  ASSERT_TRUE(service.wait_for_arrivals(9));
  std::vector<std::string> calls;
  for (const auto& request : service.requests()) {
    calls.push_back(request.form("r").value_or(request.path()));
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"login", "gameid", "patch", "postactivity", "unlocks",
                                             "awardachievement", "/Badge/00123.png",
                                             "awardachievement", "/Badge/00124.png"}));
}

TEST_F(ThroughTheDriver, TheNextStartSignsInByTheKeptTokenUnlessItIsRefused) {
  make_link();
  ASSERT_EQ(link->client()->sign_in("Ada", "secret"), std::nullopt);
  ASSERT_TRUE(until([&] { return client().load().state == Load::State::Loaded; }));

  // The same game follows a new client over the same data directory.
  link.reset();
  make_link();
  EXPECT_EQ(client().status().account.state, qel_host::achievements::Account::State::SigningIn);
  ASSERT_TRUE(until([&] { return client().load().state == Load::State::Loaded; }));
  EXPECT_EQ(client().status().account.state, qel_host::achievements::Account::State::SignedIn);
  std::vector<Service::Request> logins;
  for (const auto& request : service.requests()) {
    if (request.form("r") == "login") logins.push_back(request);
  }
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_EQ(logins[1].form("t"), kPlayer.token);
  EXPECT_EQ(logins[1].form("p"), std::nullopt);

  link.reset();
  service.answer_r("login", {.status = 401, .body = kit::refusal("Token expired")});
  make_link();
  ASSERT_TRUE(until([&] { return client().status().error.has_value(); }));
  EXPECT_EQ(client().status().account.state, qel_host::achievements::Account::State::SignedOut);
  EXPECT_EQ(client().status().error, "Sign-in failed: Token expired");
  EXPECT_FALSE(fs::exists(data / "retroachievements.json"));
}

}  // namespace
}  // namespace qel_achievements
