// The Achievements section in the desktop's window, its client on the stand-in service:
// signed out (wide and narrow), signing in while the service holds its answer, signed in, a
// refused sign-in's error line, and the note card where the host offers no achievements.

#include "achievements_fixture.h"
#include "panel_window_fixture.h"
#include "qel_testkit/achievement_answers.h"

namespace qel_desktop::testing {
namespace {

namespace answers = qel_testkit::achievements;

class AchievementsSectionWindow : public AchievementsFixture<PanelWindowTest> {
 protected:
  void sign_in(const std::string& password) {
    type_into(kUserField, "Ada");
    type_into(kPasswordField, password);
    enter();
  }
  // The answer's frame count varies; the strip's scroll to the selected tab ends well within
  // a second.
  void settle() {
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(frame_after_a_period());
  }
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
  settle();
  expect_goldens("achievements_signing_in_wide");
  service_.release();
  ASSERT_TRUE(frames_until([&] { return account() == 2; }));
  settle();
  expect_goldens("achievements_signed_in_wide");
}

TEST_F(AchievementsSectionWindow, ARefusalsErrorNarrow) {
  service_.answer_r("login", {.body = answers::refusal("Invalid user name or password")});
  ASSERT_TRUE(open_panel(Arrangement::Narrow, qel_ui::panel::kAchievementsSection));
  sign_in("wrong");
  ASSERT_TRUE(
      frames_until([&] { return account() == 0 && !panel().panel().get_ra_error().empty(); }));
  panel().window().clear_focus();
  settle();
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
