#pragma once

// The Achievements section on a host whose client talks to a stand-in service: a
// LoopbackService that QEL_RETROACHIEVEMENTS_HOST names, the configuration folder (where the
// token's key lives) the suite's own, no proxy between them; and the player's means: typing
// into a field by its accessible name, Enter, and frames until the service's answer shows.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "host_fixture.h"
#include "qel_testkit/loopback_service.h"
#include "qel_toolkit/accessibility.h"

namespace qel_desktop::testing {

class StandInService {
 public:
  explicit StandInService(const std::filesystem::path& config) {
    ::setenv("QEL_RETROACHIEVEMENTS_HOST", service.host().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    for (const char* proxy : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
      ::unsetenv(proxy);
  }
  ~StandInService() {
    ::unsetenv("QEL_RETROACHIEVEMENTS_HOST");
    ::unsetenv("XDG_CONFIG_HOME");
  }
  StandInService(const StandInService&) = delete;
  StandInService& operator=(const StandInService&) = delete;

  qel_testkit::LoopbackService service;
};

inline constexpr const char* kUserField = "Achievements user name";
inline constexpr const char* kPasswordField = "Achievements password";

template <class Host>
class AchievementsFixture : public Host {
 protected:
  qel_toolkit::Element* element(qel_toolkit::Role role, const std::string& label) {
    for (const auto& node : qel_toolkit::accessibility_tree(this->panel().window()))
      if (node.role == role && node.label == label) return node.element;
    return nullptr;
  }
  void type_into(const char* field, const std::string& text) {
    ASSERT_TRUE(this->frame_after_a_period());  // the section laid out
    auto* found = element(qel_toolkit::Role::TextInput, field);
    ASSERT_NE(found, nullptr) << field;
    ASSERT_TRUE(this->panel().window().set_focus(*found));
    for (char c : text) {
      this->panel().window().dispatch(
          qel_toolkit::KeyEvent::typed(std::string(1, c), qel_toolkit::KeyEventKind::Pressed));
    }
    ASSERT_TRUE(this->frame_after_a_period());
  }
  void enter() {
    this->panel().window().dispatch(qel_toolkit::KeyEvent::named(qel_toolkit::Key::Return));
    ASSERT_TRUE(this->frame_after_a_period());
  }
  // The answer comes from the client's worker thread.
  ::testing::AssertionResult frames_until(const std::function<bool()>& done) {
    for (int i = 0; i < 600; ++i) {
      if (done()) return ::testing::AssertionSuccess();
      if (auto presented = this->frame_after_a_period(); !presented) return presented;
    }
    return ::testing::AssertionFailure() << "not within 600 frames";
  }
  int account() { return this->panel().panel().get_ra_account(); }

  StandInService stand_in_{this->root_.path() / "config"};
  qel_testkit::LoopbackService& service_ = stand_in_.service;
};

}  // namespace qel_desktop::testing
