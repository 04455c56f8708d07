// Scripted hands carried into the game: the test runtime places the synthetic gestures' joints
// before a scripted head, the headset frame cycle samples them, and the bridge's input, update
// and carrier take them into the driver of the session test module, whose game readings (the
// context, the field, the menu targets) are scripted through the session's assistance slots.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "qel_assist/synthetic.h"
#include "qel_host/assisted.h"
#include "qel_host/view.h"
#include "qel_testkit/field/synthetic_field.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/records.h"
#include "qel_xr/session.h"
#include "scripted_hands.h"
#include "xr_fixture.h"

namespace qel_host::assisted {
namespace {

namespace ctx = qel_core::context;
namespace field = qel_core::field;
namespace gesture = qel_assist::gesture;
namespace headset = qel_assist::headset;
namespace synthetic = qel_assist::synthetic;
using A = GameAction;
using qel_assist::Quat;
using qel_assist::Vec3;
using qel_host::assisted::testing::gesture_at;
using qel_host::assisted::testing::script_of;
using qel_host::assisted::testing::Scripted;

// A 2 × 1.4 m pane 2 m before the head, the console picture without margins.
headset::Screen pane() {
  headset::Screen s;
  s.centre = {0, 1.6f, -2};
  s.width = 2;
  s.height = 1.4f;
  s.picture_width = 320;
  s.picture_height = 224;
  return s;
}

// Seen from 200 units above with projection 200, ground (x, 0, z) shows at picture (x, z).
field::Field ground() {
  qel_testkit::field::SyntheticField synthetic;
  synthetic.grid(0, {.x0 = 0, .z0 = 0, .cell = 32, .columns = 4, .rows = 3});
  synthetic.drawable({.x = 16, .z = 80, .height = 0});
  synthetic.work.controlled = 0;
  qel_testkit::game_memory::ModuleMemory memory;
  EXPECT_TRUE(synthetic.place(memory.memory(), qel_testkit::game_memory::kFreeRam));
  auto f = field::Field::read(memory.memory());
  EXPECT_TRUE(f);
  field::Field out = f.value_or(field::Field{});
  out.camera = {.rotation = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
                .translation = {-160, -112, 200},
                .projection = 200};
  return out;
}

class HeadsetPlayTest : public game::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    if (HasFatalFailure()) return;
    auto& slots = game_->session().assistance;
    slots.read_context = [this](auto&, auto) { return context_; };
    slots.targets = [this](auto&, const ctx::Context&) { return targets_; };
    slots.read_field = [this](auto&) -> std::optional<field::Field> {
      if (!std::holds_alternative<ctx::Walk>(context_)) return std::nullopt;
      return ground_;
    };
    slots.reach = [](auto&&...) { return field::Reach::Walk; };
    services().mode_announced = 1;
    services().mode = ctx::kFieldMode;
  }

  // Plays the frames through the runtime, the bridge and the driver; the pad word of each.
  std::vector<std::uint16_t> play(const std::vector<Scripted>& frames) {
    qel_xr::testing::RuntimeScript script(script_of(frames));
    auto context = qel_xr::XrContext::create();
    EXPECT_TRUE(context) << context.error().text();
    if (!context) return {};
    auto session = context->create_session({});
    EXPECT_TRUE(session) << session.error().text();
    if (!session) return {};
    std::vector<std::uint16_t> words;
    for (int i = 0; i < static_cast<int>(frames.size()) + 8 && words.size() < frames.size(); i++) {
      EXPECT_TRUE(session->poll_events());
      auto frame = session->begin_frame();
      EXPECT_TRUE(frame) << frame.error().text();
      if (!frame || !*frame) continue;
      const HeadsetInput in = input((*frame)->input, (*frame)->head,
                                    static_cast<double>(words.size()) / 90, true, latch_);
      tracked_ = tracked_ || in.hands[1].has_value();
      panel_ = assisted_.update(settings_, in, pane(), *game_, player_, view_, panel_);
      const std::uint16_t word = player_.buttons(settings_.game_bindings, 0,
                                                 view::player_pad_context(game_->pad_context()));
      // One console frame a headset frame.
      time_.now += game::kFramePeriod;
      const auto ran = game_->update(word, settings_, [] { return true; });
      EXPECT_TRUE(ran) << ran.error();
      player_.frames_ran(ran.value_or(0));
      words.push_back(word);
      EXPECT_TRUE(session->end_frame(std::nullopt));
    }
    return words;
  }

  ctx::Context context_ = ctx::Walk{};
  std::optional<qel_core::menu::Targets> targets_;
  field::Field ground_ = ground();
  qel_settings::player::PlayerInput player_;
  view::StandInGameView view_;
  Assisted assisted_;
  PinchLatch latch_{};
  bool panel_ = false;
  bool tracked_ = false;
};

TEST_F(HeadsetPlayTest, ThePauseGesturePausesThePlayer) {
  play(gesture_at("pause", pane().point(160, 112)));
  EXPECT_TRUE(tracked_) << "the runtime's joints reached the bridge";
  EXPECT_TRUE(assisted_.headset.paused);
  EXPECT_FALSE(panel_);
}

TEST_F(HeadsetPlayTest, APinchOnTheFieldsGroundStartsTheWalkAssistThere) {
  ASSERT_FALSE(game_->assisting());
  play(gesture_at("pinch", pane().point(64, 48)));
  ASSERT_TRUE(game_->assisting()) << game_->assist_state();
  const auto to = game_->destination();
  ASSERT_TRUE(to);
  EXPECT_NEAR(to->x, 64, 1.5f);
  EXPECT_NEAR(to->z, 48, 1.5f);
}

TEST_F(HeadsetPlayTest, APinchOnADialogueOptionPicksIt) {
  context_ = ctx::Dialogue{ctx::Choice{2, 0}};
  qel_core::menu::Targets choice;
  choice.kind = qel_core::menu::Kind::DialogueChoice;
  choice.entries = {qel_core::menu::Entry{.rect = {40, 100, 100, 16}},
                    qel_core::menu::Entry{.rect = {40, 116, 100, 16}}};
  targets_ = choice;
  play(gesture_at("pinch", pane().point(90, 124)));
  EXPECT_EQ(player_.target, 1u);
  EXPECT_EQ(player_.confirm_window, 90u);
  EXPECT_FALSE(game_->assisting());
}

TEST_F(HeadsetPlayTest, AnArenaFightsKeysPressItsButtonsInThePadWord) {
  context_ = ctx::Arena{1};
  const auto keys = qel_assist::arcade::keys(qel_assist::arcade::Set::Fight, 0);
  const auto column = qel_assist::draw::side_keys(pane(), static_cast<std::uint32_t>(keys.size()));
  const std::uint16_t a_button = qel_core::action::button(A::Confirm);
  const std::uint16_t dash = qel_core::action::button(A::Cancel);
  // "A" pressed once: a pulse of two frames.
  const auto pressed = play(gesture_at("pinch", column[0].second.centre));
  EXPECT_EQ(std::count_if(pressed.begin(), pressed.end(),
                          [&](std::uint16_t w) { return (w & a_button) != 0; }),
            2);
  EXPECT_EQ(game_->session().runtime().services().pads.ports[0].buttons & dash, 0);
  // "DASH" latches Cancel: held in every frame after the pinch.
  const auto held = play(gesture_at("pinch", column[4].second.centre));
  ASSERT_FALSE(held.empty());
  EXPECT_EQ(held.back() & dash, dash);
  EXPECT_EQ(game_->session().runtime().services().pads.ports[0].buttons & dash, dash);
  EXPECT_EQ(held.back() & a_button, 0);
}

}  // namespace
}  // namespace qel_host::assisted
