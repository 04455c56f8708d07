#pragma once

// The bridge between headset play and the hand-gesture assist: the frame's OpenXR input sample
// and head pose become the assist's input (with the loop's pinch latch), `Assisted` keeps the
// assist's state between headset frames and runs it against the game once a frame, and
// `Native` carries its outcomes into the player input, the game view and the application.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qel_assist/draw.h"
#include "qel_assist/headset_frame.h"
#include "qel_render/glass/atlas.h"
#include "qel_settings/controls.h"
#include "qel_settings/player.h"
#include "qel_settings/settings.h"
#include "qel_xr/input.h"
#include "qel_xr/math.h"

// The bridge reaches the game and its view only by reference.
namespace qel_host::game {
class Game;
}
namespace qel_host::view {
class GameView;
}
namespace qel_render::enhanced::view {
struct DrawnCamera;
struct Viewpoint;
}  // namespace qel_render::enhanced::view

namespace qel_host::assisted {

using qel_assist::headset::HeadsetInput;
using qel_core::action::GameAction;

// A runtime pinch value that starts a pinch (with the runtime saying it is ready) and the one
// below which a pinch ends.
inline constexpr float kPinchOn = 0.9f;
inline constexpr float kPinchHold = 0.6f;

// The loop's pinch state, left hand first; kept across frames.
using PinchLatch = std::array<bool, 2>;

qel_assist::headset::Pose pose(const qel_xr::math::Pose& pose);

// One frame's assist input. Only active controllers' aims are kept; a hand comes only as the 26
// joints of the runtime, the palm dropped.
HeadsetInput input(const qel_xr::input::InputState& sample,
                   const std::optional<qel_xr::math::Pose>& head, double time, bool focused,
                   PinchLatch& latch);

// The host's way into the game for the assist's outcomes; built for one carry.
class Native final : public qel_assist::headset::Carry {
 public:
  Native(game::Game& game, qel_settings::player::PlayerInput& input, view::GameView& view,
         std::vector<qel_settings::controls::AppRequest>& requests, bool may_inspect)
      : game_(game), input_(input), view_(view), requests_(requests), may_inspect_(may_inspect) {}

  // One pulse of the player input: pressed for the next game frames, then dropped.
  void press(std::span<const GameAction> actions) override;
  void release() override;
  // The reply is dropped; a failure is printed on standard output.
  void command(const qel_core::json::Value& command) override;
  void inspect() override;
  void toggle_auto_advance() override;
  void target(std::uint64_t index, bool confirm) override;

 private:
  game::Game& game_;
  qel_settings::player::PlayerInput& input_;
  view::GameView& view_;
  std::vector<qel_settings::controls::AppRequest>& requests_;
  bool may_inspect_;
};

// Inspection looks around a running field with its menu closed, in the enhanced renderer.
bool may_inspect(const qel_settings::Settings& settings, std::uint32_t field_controls);

struct Assisted {
  qel_assist::headset::Headset headset;
  qel_assist::headset::Seat seat;
  qel_render::glass::Atlas atlas;
  std::vector<qel_assist::gesture::Gesture> gestures;  // the last update's
  std::vector<qel_settings::controls::AppRequest> requests;
  qel_assist::headset::Scaling scaling;

  // One frame of the assist against the game; the panel-shown flag as the assist leaves it.
  // `pane` is the screen record the loop kept from the previous frame.
  bool update(const qel_settings::Settings& settings, const HeadsetInput& input,
              const qel_assist::headset::Screen& pane, game::Game& game,
              qel_settings::player::PlayerInput& player, view::GameView& view, bool panel_shown);
  // The room's items for this frame's pane: marks, then the side and pad keys.
  std::vector<qel_assist::draw::Placed> placed(
      const qel_settings::Settings& settings, const HeadsetInput& input,
      const qel_assist::headset::Screen& pane, game::Game& game,
      const std::optional<qel_render::enhanced::view::DrawnCamera>& drawn,
      const std::optional<qel_render::enhanced::view::Viewpoint>& viewpoint);
  // The tile of a room item's look, drawn at 128 pixels on first use.
  qel_gfx::TextureView texture(qel_gfx::Device& device, qel_gfx::Queue& queue,
                               const qel_render::glass::Widget& look,
                               qel_render::glass::Style style);
};

}  // namespace qel_host::assisted
