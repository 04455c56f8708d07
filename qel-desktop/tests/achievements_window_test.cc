// The Achievements section in the desktop's window, its client on the stand-in service:
// signed out (wide and narrow), signing in while the service holds its answer, signed in, a
// refused sign-in's error line, and the note card where the host offers no achievements.

#include "panel_window_fixture.h"
#include "qel_testkit/achievement_answers.h"
#include "qel_testkit/loopback_service.h"
#include "qel_toolkit/accessibility.h"

namespace qel_desktop::testing {
namespace {

using qel_toolkit::Key;
using qel_toolkit::KeyEvent;
using qel_toolkit::KeyEventKind;
using qel_toolkit::Role;
namespace answers = qel_testkit::achievements;

class AchievementsSectionWindow : public PanelWindowTest {
 protected:
  void SetUp() override {
    PanelWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ::setenv("QEL_RETROACHIEVEMENTS_HOST", service_.host().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_.path() / "config").c_str(), 1);
    for (const char* proxy : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
      ::unsetenv(proxy);
  }
  void TearDown() override {
    PanelWindowTest::TearDown();
    ::unsetenv("QEL_RETROACHIEVEMENTS_HOST");
    ::unsetenv("XDG_CONFIG_HOME");
  }
  // Types the name and the password and presses Enter in the password field.
  void sign_in(const std::string& password) {
    ASSERT_TRUE(frame_after_a_period());  // the section laid out
    for (const auto& [label, text] : {std::pair<std::string, std::string>{
                                          "Achievements user name", "Ada"},
                                      {"Achievements password", password}}) {
      qel_toolkit::Element* field = nullptr;
      for (const auto& node : qel_toolkit::accessibility_tree(panel().window()))
        if (node.role == Role::TextInput && node.label == label) field = node.element;
      ASSERT_NE(field, nullptr) << label;
      ASSERT_TRUE(panel().window().set_focus(*field));
      for (char c : text)
        panel().window().dispatch(KeyEvent::typed(std::string(1, c), KeyEventKind::Pressed));
    }
    panel().window().dispatch(KeyEvent::named(Key::Return));
    ASSERT_TRUE(frame_after_a_period());
  }
  ::testing::AssertionResult frames_until(const std::function<bool()>& done) {
    for (int i = 0; i < 600; ++i) {
      if (done()) return ::testing::AssertionSuccess();
      if (auto presented = frame_after_a_period(); !presented) return presented;
    }
    return ::testing::AssertionFailure() << "not within 600 frames";
  }
  int account() { return panel().panel().get_ra_account(); }

  qel_testkit::LoopbackService service_;
};

TEST_F(AchievementsSectionWindow, SignedOutWide) {
  ASSERT_TRUE(open_panel(Arrangement::Wide, qel_ui::panel::kAchievementsSection));
  expect_goldens("achievements_wide");
}

TEST_F(AchievementsSectionWindow, SignedOutNarrow) {
  ASSERT_TRUE(open_panel(Arrangement::Narrow, qel_ui::panel::kAchievementsSection));
  expect_goldens("achievements_narrow");
}

TEST_F(AchievementsSectionWindow, SigningInThenSignedIn) {
  const answers::Player ada{.user = "Ada", .token = "tok+en", .score = 120};
  service_.answer_r("login", {.body = answers::login_answer(ada), .held = true});
  ASSERT_TRUE(open_panel(Arrangement::Wide, qel_ui::panel::kAchievementsSection));
  sign_in("pw");
  ASSERT_TRUE(frames_until([&] { return account() == 1; }));
  panel().window().clear_focus();
  expect_goldens("achievements_signing_in_wide");
  service_.release();
  ASSERT_TRUE(frames_until([&] { return account() == 2; }));
  expect_goldens("achievements_signed_in_wide");
}

TEST_F(AchievementsSectionWindow, ARefusalsErrorNarrow) {
  service_.answer_r("login", {.body = answers::refusal("Invalid user name or password")});
  ASSERT_TRUE(open_panel(Arrangement::Narrow, qel_ui::panel::kAchievementsSection));
  sign_in("wrong");
  ASSERT_TRUE(frames_until([&] { return account() == 0 && !panel().panel().get_ra_error().empty(); }));
  panel().window().clear_focus();
  expect_goldens("achievements_error_narrow");
}

class NoteCardWindow : public AchievementsSectionWindow,
                       public ::testing::WithParamInterface<Arrangement> {};

TEST_P(NoteCardWindow, WhereTheHostOffersNoAchievements) {
  ASSERT_TRUE(open_panel(GetParam(), qel_ui::panel::kAchievementsSection));
  panel().panel().set_ra_offered(false);
  ASSERT_TRUE(frame_after_a_period());
  ASSERT_FALSE(panel().panel().get_ra_offered()) << "nothing offers them again";
  expect_goldens(GetParam() == Arrangement::Wide ? "achievements_note_wide"
                                                 : "achievements_note_narrow");
}
INSTANTIATE_TEST_SUITE_P(Arrangements, NoteCardWindow,
                         ::testing::Values(Arrangement::Wide, Arrangement::Narrow),
                         [](const auto& info) {
                           return info.param == Arrangement::Wide ? "Wide" : "Narrow";
                         });

}  // namespace
}  // namespace qel_desktop::testing
