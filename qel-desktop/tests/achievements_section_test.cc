// The Achievements section on the host, its client talking to the stand-in service that
// QEL_RETROACHIEVEMENTS_HOST names, the data directory the suite's own: a sign-in typed into
// the fields, "Signing in…" while the service holds its answer, the account line, the kept
// file without the password, "Sign out", a refused sign-in's error line, and a pad's Down
// through the fields and the button.

#include <SDL2/SDL.h>

#include "achievements_fixture.h"
#include "qel_testkit/achievement_answers.h"
#include "qel_ui/panel/sections.h"

namespace qel_desktop::testing {
namespace {

using qel_toolkit::Role;
using Service = qel_testkit::LoopbackService;
namespace answers = qel_testkit::achievements;

// Runs the panel and its client in the test's own process: a test prepares the service's login
// answer where it needs one, opens the section, feeds in key or pad events, and steps frames. The
// account number tells the stage: 0 shows the sign-in fields, 1 the waiting line, 2 the account
// line. Answers come in from another thread, so checks that depend on one wait in frames_until
// first, and a further frame lets the accessibility tree catch up with the new state.
constexpr const char* kUser = kUserField;
constexpr const char* kPassword = kPasswordField;

class AchievementsOnTheHost : public AchievementsFixture<HostTest> {
 protected:
  // Called from the test body rather than from SetUp, so a test can prepare its answers before the
  // host and its client exist.
  void open_section() {
    ASSERT_TRUE(make_host(Options{}));
    host_->view().set_panel_visible(true);
    panel().panel().set_selected_section(qel_ui::panel::kAchievementsSection);
    ASSERT_TRUE(frame_after_a_period());
  }
  // A field that is missing reads as "(absent)", which a field that is merely empty cannot be
  // mistaken for.
  std::string value_of(Role role, const std::string& label) {
    for (const auto& node : qel_toolkit::accessibility_tree(panel().window()))
      if (node.role == role && node.label == label) return node.value;
    return "(absent)";
  }
};

TEST_F(AchievementsOnTheHost, ATypedSignInReachesTheAccountLineAndSignOutReturnsTheFields) {
  answers::serve(service_, {.user = "Ada", .token = "tok+en", .score = 120}, {}, {});
  // Held until release(), so state 1 lasts long enough to be looked at; an immediate answer could
  // carry the account from 0 to 2 between two frames.
  Service::Answer login{
      .body = answers::login_answer({.user = "Ada", .token = "tok+en", .score = 120}),
      .held = true};
  service_.answer_r("login", login);
  open_section();
  type_into(kUser, "Ada");
  type_into(kPassword, "pw secret");
  enter();
  EXPECT_EQ(panel().panel().get_ra_password(), "") << "the password goes at once";
  ASSERT_TRUE(frames_until([&] { return account() == 1; }));
  EXPECT_NE(element(Role::Text, "Signing in\u2026"), nullptr);
  EXPECT_EQ(element(Role::TextInput, kUser), nullptr);
  // State 1 shows only that the sign-in began. The request travels on its own, and at(0) would
  // throw before it has arrived.
  ASSERT_TRUE(service_.wait_for_arrivals(1));
  EXPECT_EQ(service_.requests().at(0).form("p"), "pw secret");
  service_.release();
  ASSERT_TRUE(frames_until([&] { return account() == 2; }));
  ASSERT_TRUE(frame_after_a_period());
  const std::string line = panel().panel().get_ra_user();
  EXPECT_NE(line.find("Ada"), std::string::npos) << line;
  EXPECT_NE(element(Role::Text, line), nullptr);
  EXPECT_FALSE(panel().panel().get_text_editor_focused()) << "no flag outlives its field";

  const std::string kept = qel_testkit::read_text(data_ / "retroachievements.json");
  EXPECT_NE(kept.find("\"token\": \"protected:"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("pw secret"), std::string::npos);
  EXPECT_EQ(kept.find("tok+en"), std::string::npos) << "kept protected";

  auto* sign_out = element(Role::Button, "Sign out");
  ASSERT_NE(sign_out, nullptr);
  qel_toolkit::invoke(*sign_out, qel_toolkit::Action::Default);
  ASSERT_TRUE(frames_until([&] { return account() == 0; }));
  ASSERT_TRUE(frame_after_a_period());
  EXPECT_EQ(value_of(Role::TextInput, kUser), "Ada") << "the typed name stands";
  EXPECT_NE(element(Role::Button, "Sign in"), nullptr);
}

TEST_F(AchievementsOnTheHost, ARefusedSignInShowsItsErrorBelowSignIn) {
  service_.answer_r("login", {.body = answers::refusal("Invalid user name or password")});
  open_section();
  type_into(kUser, "Ada");
  type_into(kPassword, "wrong");
  enter();
  // The account is 0 before the sign-in too, so that alone would not show that the refusal came
  // in; the error text does.
  ASSERT_TRUE(
      frames_until([&] { return account() == 0 && !panel().panel().get_ra_error().empty(); }));
  ASSERT_TRUE(frame_after_a_period());
  const std::string error = panel().panel().get_ra_error();
  EXPECT_NE(error.find("Invalid user name or password"), std::string::npos) << error;
  auto* line = element(Role::Text, error);
  auto* sign_in = element(Role::Button, "Sign in");
  ASSERT_NE(line, nullptr);
  ASSERT_NE(sign_in, nullptr);
  // Window y grows downwards, so the greater y is the lower line.
  EXPECT_GT(line->window_geometry().y, sign_in->window_geometry().y);
  EXPECT_EQ(value_of(Role::TextInput, kUser), "Ada");
  EXPECT_EQ(panel().panel().get_ra_password(), "");
}

TEST_F(AchievementsOnTheHost, APadsDownWalksTheNameThePasswordAndSignIn) {
  open_section();
  VirtualPad pad;
  // The pad's arrival is itself an SDL event: it has to be pumped and handed to the view before
  // the view counts the pad.
  SDL_PumpEvents();
  while (auto event = qel_host::sdl::poll_event()) host_->view().handle(*window_, *event);
  ASSERT_EQ(host_->view().gamepads().size(), 1u);
  std::vector<std::string> walked;
  // Each pass is a whole press and release with a frame after each, so three passes make three
  // separate Downs, not one held button.
  for (int i = 0; i < 3; ++i) {
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    SDL_PumpEvents();
    while (auto event = qel_host::sdl::poll_event()) host_->view().handle(*window_, *event);
    ASSERT_TRUE(frame_after_a_period());
    pad.release(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    SDL_PumpEvents();
    while (auto event = qel_host::sdl::poll_event()) host_->view().handle(*window_, *event);
    ASSERT_TRUE(frame_after_a_period());
    qel_toolkit::Element* f = panel().window().focused();
    const auto* a = f ? f->accessibility() : nullptr;
    // With no focus the walk still gets an entry, so a failure prints at which step the focus was
    // lost.
    walked.push_back(a ? a->label.peek() : "(none)");
  }
  // The first Down puts the focus into the panel, on the section's first field.
  EXPECT_EQ(walked, (std::vector<std::string>{kUser, kPassword, "Sign in"}));
  // The walk crossed two text fields and ended on a button, so the flag must have dropped on
  // leaving them.
  EXPECT_FALSE(panel().panel().get_text_editor_focused());
}

}  // namespace
}  // namespace qel_desktop::testing
