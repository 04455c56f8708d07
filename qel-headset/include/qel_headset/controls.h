#pragma once

// The controls of a headset frame, in the loop's order:
//   gamepad        the two controllers as one gamepad, scripted pad bits and stick added
//   focus          the application input learns the focus; losing it drops held input
//   panel_flip     the Back and Start chord or the left menu button's press flips the panel
//   PanelPointer   the pointing hand or the scripted pad aim as the panel's pointer
//   held_paused    whether the game is held paused
//   disc_prompt    a disc the game asks for, shown in the panel once
//   look           the first-person toggle, snap turning and dialogue hiding
//   game_input     the gamepad left after the chords, held for the game or cleared
//   zoom           the right stick's zoom slices applied to the graphics settings
// wire_panel installs headset play's own panel callbacks on its three cells.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qel_assist/headset_frame.h"
#include "qel_core/json/json.h"
#include "qel_core/readers/context.h"
#include "qel_headset/play.h"
#include "qel_host/assisted.h"
#include "qel_host/operations.h"
#include "qel_host/view_doors.h"
#include "qel_settings/app_input.h"
#include "qel_settings/look.h"
#include "qel_xr/math.h"

namespace qel_settings {
struct Settings;
}
namespace qel_settings::player {
class PlayerInput;
}
namespace qel_xr::input {
struct InputState;
}

namespace qel_headset {

// The headset's gamepad: buttons in the chords' bit order (South first), then the left and
// right sticks' x and y, y growing downward.
struct Gamepad {
  std::array<bool, 16> buttons{};
  std::array<float, 4> axes{};
};
inline constexpr std::size_t kBack = 8, kStart = 9, kR1 = 5;

// `scripted` bits are ORed in; the scripted stick's x and upward y are added to the right
// thumbstick's, each sum kept within -1..1.
Gamepad gamepad(const qel_xr::input::InputState& input, std::uint16_t scripted = 0,
                std::array<float, 2> stick = {0, 0});

// Where the panel's pointer is between frames: a hand's, or the scripted pad aim's.
struct PanelPointer {
  qel_assist::headset::PanelPointer hand;
  bool pad_hit = false;      // the pad aim met the panel on the previous frame
  bool pad_trigger = false;  // its trigger then

  // The hand pointer forgotten.
  void release() { hand = {}; }
  // The hand's hit, the frame's first pinch and the held pinches become the panel's events.
  void hand_step(view::SettingsUi& panel, const std::optional<qel_assist::headset::QuadHit>& hit,
                 const std::optional<qel_assist::headset::PanelStart>& start,
                 const assisted::PinchLatch& pinching);
  // The pad aim against the panel, pressing and releasing with its trigger. A hand press still
  // held is let go first.
  void update(view::SettingsUi& panel, const std::optional<qel_xr::math::Pose>& aim, bool trigger,
              const qel_assist::headset::Quad& quad);
  // Where an aim's ray meets the panel's plane, u and v from the top-left corner; none when it
  // runs along the plane or the plane lies behind it. u and v may lie outside 0..1.
  static std::optional<std::array<float, 2>> on_panel(const qel_xr::math::Pose& aim,
                                                      const qel_assist::headset::Quad& quad);
};

// The panel's logical pixel at u and v of its 880 by 1120 texture.
std::array<float, 2> panel_position(float u, float v, float scale_factor);

// The controls' state between headset frames.
struct Controls {
  qel_settings::controls::AppInput app;
  bool menu_was_down = false;
  qel_settings::look::Toggle toggle;
  qel_settings::look::DialogueHiding hiding;
  qel_settings::look::SnapTurn snap;
};

// The requests that losing focus leaves (held rewinds let go); the panel's held pointer and the
// hand pointer are dropped with it.
std::vector<operations::AppRequest> focus(Controls& controls, bool focused, view::SettingsUi& panel,
                                          PanelPointer& pointer);
// Whether the panel flips this frame: the chord fired or the left menu button went down.
bool panel_flip(Controls& controls, const Gamepad& pad, bool menu_down);
// The scripted pause window, the player's pause, or the panel's pause unless the game rewinds.
bool held_paused(bool scripted, const qel_assist::headset::Headset& headset, bool rewinding);

// The game's request for a disc the set does not hold, shown once in the panel: asked for and
// the panel opened when a request comes or names another disc. `asked` follows the request.
void disc_prompt(std::optional<std::uint8_t> wanted, std::optional<std::uint8_t>& asked,
                 view::SettingsUi& panel, bool& panel_shown);

// What one look step did.
struct Looked {
  // The ToggleFirstPerson request's answer, when one was asked.
  std::optional<std::expected<qel_core::json::Value, std::string>> toggled;
  bool dialogue_hidden = false;
};
// While the panel is shown the toggle and dialogue hiding rest and dialogue shows.
Looked look(Controls& controls, view::GameView& view, const Gamepad& pad, bool panel_shown,
            bool toggle_requested, std::uint32_t field_controls, bool ostravel,
            const qel_core::context::Context& context, double now_ms);
// Focused with the panel hidden, the gamepad less the chords' buttons is held for the game;
// otherwise nothing is.
void game_input(qel_settings::player::PlayerInput& player, const Controls& controls,
                const Gamepad& pad, const qel_settings::Settings& settings, bool focused,
                bool panel_shown);
// The zoom-out the stick left, applied when it changed; none when it did not.
std::optional<std::uint16_t> zoom(qel_settings::player::PlayerInput& player,
                                  qel_settings::SettingsService& settings, bool allowed,
                                  double now_ms);

// The cells the panel's callbacks share with the loop.
struct PanelCells {
  std::shared_ptr<bool> panel_shown;
  std::shared_ptr<bool> quit_requested;
  view::AppRequests app_requests;
};
// Close hides the panel, Quit asks to end the session, every application request is queued.
PanelCells wire_panel(view::SettingsUi& panel, bool show_settings);

}  // namespace qel_headset
