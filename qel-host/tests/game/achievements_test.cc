// The achievements link over a scripted client, panel and overlay.
#include "qel_host/achievements.h"

#include <gtest/gtest.h>

#include "game_fixture.h"

namespace qel_host::achievements {
namespace {

struct ScriptedClient final : Client {
  std::vector<std::string> calls;
  std::optional<std::string> sign_in_error;
  std::vector<Notice> notices;
  Status shown;
  std::vector<DiscHash> booted;

  DiscHash disc_hash(qel_core::runtime::CdPort&) override { return std::string("hash"); }
  void boot(const DiscHash& disc) override {
    calls.push_back("boot");
    booted.push_back(disc);
  }
  void change_disc(const DiscHash&) override { calls.push_back("change_disc"); }
  void update(qel_core::memory::GameMemory* memory, bool ran) override {
    // The text keeps both arguments, so a wanted list can tell an update with a game from an idle
    // one, and frames run from none: a null memory with ran false gives "update idle still".
    calls.push_back(std::string(memory ? "update game " : "update idle ") +
                    (ran ? "ran" : "still"));
  }
  std::optional<qel_core::json::Value> command(const qel_core::json::Value& c) override {
    if (qel_core::json::string_argument(c, "cmd") != "achievements") return std::nullopt;
    return qel_core::json::Value{{"signed_in", false}};
  }
  std::optional<std::string> sign_in(const std::string& user, const std::string&) override {
    calls.push_back("sign_in " + user);
    return sign_in_error;
  }
  void sign_out() override { calls.push_back("sign_out"); }
  void end() override { calls.push_back("end"); }
  // The exchange leaves the list empty, so a notice is handed out once and a second update would
  // not show it again.
  std::vector<Notice> take_notices() override { return std::exchange(notices, {}); }
  Status status() const override { return shown; }
  void evaluate(qel_core::memory::GameMemory&) override { calls.push_back("evaluate"); }
  void time_jumped(bool reset) override { calls.push_back(reset ? "reset" : "jump"); }
};

struct ScriptedPanel final : Panel {
  bool offered = false;
  Requests queue;
  std::optional<std::string> error;
  std::vector<PanelView> views;
  void set_ra_offered(bool on) override { offered = on; }
  void on_achievements_request(Requests q) override { queue = std::move(q); }
  void set_error(const std::string& text) override { error = text; }
  void set_achievements(const PanelView& view) override { views.push_back(view); }
};

struct Shown {
  std::uint32_t kind;
  std::string title;
  double seconds;
  double at;
  // Lets a test compare whole vectors of notices, times included; the seconds are compared
  // exactly, which works because they are passed through and not computed.
  bool operator==(const Shown&) const = default;
};
struct ScriptedOverlay final : Overlay {
  std::vector<Shown> shown;
  void notify(std::uint32_t kind, const std::string& title, const std::string&,
              const std::optional<std::vector<std::uint8_t>>&, double seconds,
              double now) override {
    shown.push_back({kind, title, seconds, now});
  }
};

class Link : public ::testing::Test {
 protected:
  std::shared_ptr<ScriptedClient> client_ = std::make_shared<ScriptedClient>();
  // Built from client_, so it has to be declared after it: members are initialised in the order of
  // their declaration.
  HostAchievements link_ = HostAchievements::shared(client_);
  ScriptedPanel panel_;
  ScriptedOverlay overlay_;
};

TEST_F(Link, TheClientIsMadeWithTheDataFolderAndTheUserAgent) {
  std::filesystem::path seen_folder;
  std::string seen_agent;
  const auto link = HostAchievements::create(
      "/data/qel", [&](const std::filesystem::path& folder, const std::string& agent) {
        seen_folder = folder;
        seen_agent = agent;
        // The maker runs inside create, so both captured locals are filled by the time create
        // returns.
        return std::make_shared<ScriptedClient>();
      });
  EXPECT_EQ(seen_folder, "/data/qel");
  EXPECT_EQ(seen_agent, "TessaluneOstravel/1.23");
  EXPECT_NE(link.client(), nullptr);
  EXPECT_TRUE(link.requests()->empty());
}

TEST_F(Link, RequestsQueuedInOneFrameAreHandledInTheirOrder) {
  link_.attach(panel_);
  EXPECT_TRUE(panel_.offered);
  // The panel has to hold the link's own queue, because the pushes below reach the link only
  // through it.
  ASSERT_EQ(panel_.queue, link_.requests());
  panel_.queue->push_back(SignIn{"ada", "secret"});
  panel_.queue->push_back(SignOut{});
  panel_.queue->push_back(SignIn{"bea", "other"});
  // Three requests wait for this one update. A link that kept just the latest, or grouped sign-ins
  // apart from sign-outs, would give another list of calls.
  link_.update(nullptr, false, &panel_, &overlay_, 1.0);
  // The client's own update comes last, so requests made since the last update are already carried
  // out when it runs.
  const std::vector<std::string> wanted{"sign_in ada", "sign_out", "sign_in bea",
                                        "update idle still"};
  EXPECT_EQ(client_->calls, wanted);
  EXPECT_TRUE(panel_.queue->empty());
  EXPECT_EQ(panel_.error, std::nullopt) << "a successful sign-in leaves the error bar alone";
}

TEST_F(Link, AFailedSignInShowsTheClientsTextOnTheErrorBar) {
  link_.attach(panel_);
  client_->sign_in_error = "Incorrect user name or password.";
  panel_.queue->push_back(SignIn{"ada", "wrong"});
  link_.update(nullptr, false, &panel_, &overlay_, 1.0);
  EXPECT_EQ(panel_.error, "Incorrect user name or password.");
}

TEST(PanelLines, TheAccountLineOfEachState) {
  struct Case {
    Account account;
    std::string line;
    std::uint32_t state;
  };
  // Points show only once signed in, and the softcore part only when it is not zero: 120 and 0
  // give "120 points", 120 and 15 add "(15 softcore)". While signing in the line is empty, and
  // only the state number 1 tells it from signed out.
  const std::vector<Case> cases = {
      {{Account::State::SignedOut, "", 0, 0}, "", 0},
      {{Account::State::SigningIn, "ada", 0, 0}, "", 1},
      {{Account::State::SignedIn, "ada", 120, 0}, "Signed in as ada \u00b7 120 points", 2},
      {{Account::State::SignedIn, "ada", 120, 15},
       "Signed in as ada \u00b7 120 points (15 softcore)",
       2},
  };
  for (const Case& c : cases) {
    const PanelView view = panel_view({c.account, "Tessalune", "service down"});
    EXPECT_EQ(view.account, c.line);
    EXPECT_EQ(view.state, c.state);
    EXPECT_EQ(view.game, "Tessalune");
    EXPECT_EQ(view.error, "service down");
  }
  // With no error in the status the view carries empty text.
  EXPECT_EQ(panel_view({}).error, "");
}

TEST_F(Link, TheNoticeTableGivesTheOverlayKindAndTime) {
  client_->notices = {{"unlock", "", std::nullopt, Notice::Kind::Events},
                      {"set", "", std::nullopt, Notice::Kind::SetCompleted},
                      {"info", "", std::nullopt, Notice::Kind::Information},
                      {"problem", "", std::nullopt, Notice::Kind::Problem}};
  // The time given here, 7.5, has to arrive unchanged as each notice's start time.
  link_.update(nullptr, false, &panel_, &overlay_, 7.5);
  // The kind picks both the overlay's number and the seconds: an unlock and a completed set share
  // number 2 but stay for 6 and 8 seconds.
  const std::vector<Shown> wanted{
      {2, "unlock", 6, 7.5}, {2, "set", 8, 7.5}, {3, "info", 4, 7.5}, {1, "problem", 8, 7.5}};
  EXPECT_EQ(overlay_.shown, wanted);
  // Four notices still make one view, since the panel is set once an update.
  ASSERT_EQ(panel_.views.size(), 1u);
}

TEST_F(Link, CommandsGoToTheClient) {
  EXPECT_TRUE(link_.command({{"cmd", "achievements"}}));
  // The scripted client answers only "achievements", so the empty reply shows that the link adds
  // no answer of its own.
  EXPECT_FALSE(link_.command({{"cmd", "status"}}));
}

class GameLink : public game::GameTest {
 protected:
  std::shared_ptr<ScriptedClient> client_ = std::make_shared<ScriptedClient>();
  HostAchievements link_ = HostAchievements::shared(client_);
};

TEST_F(GameLink, TheGameFollowsTheClientAndItsEndComesOnce) {
  // The first update that brings a game boots the client before updating it, and from then on the
  // link follows that game.
  link_.update(game_.get(), true, nullptr, nullptr, 0);
  EXPECT_TRUE(link_.following());
  ASSERT_EQ(client_->booted.size(), 1u);
  // The scripted client would have returned "hash". The error in its place shows that the link
  // found the drive empty and passed that on without asking the client for a hash.
  EXPECT_EQ(client_->booted[0], std::unexpected(std::string("no disc in the drive")));
  update_after(game::kFramePeriod);
  link_.update(game_.get(), true, nullptr, nullptr, 0);
  // The evaluate call comes from the frame that update_after runs, between the two link updates;
  // the first update has none, as no frame ran after the link began to follow.
  const std::vector<std::string> followed{"boot", "update game ran", "evaluate", "update game ran"};
  EXPECT_EQ(client_->calls, followed) << "the session's observer evaluates each frame";
  client_->calls.clear();
  // The first update without a game ends the session, and the second finds nothing followed, so
  // "end" appears once although both still update the client.
  link_.update(nullptr, false, nullptr, nullptr, 0);
  link_.update(nullptr, false, nullptr, nullptr, 0);
  const std::vector<std::string> ended{"end", "update idle still", "update idle still"};
  EXPECT_EQ(client_->calls, ended);
  EXPECT_FALSE(link_.following());
}

}  // namespace
}  // namespace qel_host::achievements
