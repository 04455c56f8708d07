#pragma once

// The input rules of the first-person view of fields and of hiding dialogue windows: when the
// player's inputs switch the view, which pad buttons the game must not see while the player
// looks around, how look input turns the view, when dialogue hides, and the "first_person"
// command of the control layer.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "qel_core/json/json.h"
#include "qel_core/readers/action.h"
#include "qel_core/readers/context.h"

namespace qel_settings::look {

// The gamepad's 16 standard buttons (index 8 Back, index 11 R3).
using PadButtons = std::array<bool, 16>;

// Bits of the field-controls word.
inline constexpr std::uint32_t kInField = 1u << 0;
inline constexpr std::uint32_t kSelectFree = 1u << 8;
inline constexpr std::uint32_t kMenuScreen = 1u << 16;
inline constexpr std::uint32_t kSelectTaken = 1u << 24;

// A view angle pair in radians.
struct Angles {
  float yaw = 0;
  float pitch = 0;
  bool operator==(const Angles&) const = default;
};

// Switching the first-person view: the keyboard input and R3 on press, the pad's Back on
// release and only when nothing else was pressed with it.
struct Toggle {
  bool was_pressed = false;
  bool r3_was_held = false;
  bool rearm = false;           // the next update ignores new presses
  std::uint8_t back_alone = 2;  // 0 Back with something else, 1 Back alone, 2 idle

  // Whether the view switches this frame.
  bool update(bool pressed, const PadButtons& pad, std::uint32_t controls);
  // At rest, ignoring whatever is still held when the next update comes.
  void clear();
};

// Whether first-person turning may turn the view: not while the field's menu has the screen.
constexpr bool turns(std::uint32_t controls) { return !(controls & kMenuScreen); }

// Snap turning with a stick's x: one turn as the stick passes 0.7 either way, the next only
// after it came back below 0.3.
struct SnapTurn {
  bool latched = false;

  // The yaw to add this frame in radians: pi/6 with the stick's sign, or 0.
  float update(float x);
};

// The pad word the game sees: while the player looks around it does not see the buttons that
// steer the look.
std::uint16_t game_buttons(std::uint16_t word, bool first_person, std::uint32_t controls,
                           const qel_core::action::Assignment& assignment);

struct Vector {
  float x = 0;
  float y = 0;
};

// One frame's look input.
struct Turn {
  bool left = false;
  bool right = false;
  bool up = false;
  bool down = false;
  Vector stick;  // right stick, y down positive
  Vector mouse;  // relative motion in pixels
  Vector drag;   // touch drag in logical pixels

  // The yaw and pitch to add for a frame of dt seconds.
  Angles radians(float dt) const;
};

// Dialogue windows hide at once on the keyboard input, after 150 ms of the pad's Back alone,
// and stay hidden until the input is let go.
struct DialogueHiding {
  std::optional<double> since;  // ms: when Back began to be held alone
  bool hidden = false;

  bool update(bool pressed, const PadButtons& pad, const qel_core::context::Context& context,
              double now);
  void clear() { *this = {}; }
};

// What a "first_person" command changes: the wanted state and the turn to add.
struct Change {
  bool on = false;
  Angles turn;
  bool operator==(const Change&) const = default;
};

struct Command {
  std::optional<bool> on;
  std::optional<float> yaw;    // degrees
  std::optional<float> pitch;  // degrees

  static std::expected<Command, std::string> parse(const qel_core::json::Value& value);
  // A bare command switches the view; angles set the view's angles and keep it on.
  std::expected<Change, std::string> change(bool on_now, std::optional<Angles> current,
                                            std::uint32_t controls, bool enhanced) const;
};

// {"first_person": on, "look": {"yaw": degrees, "pitch": degrees} or null}.
qel_core::json::Value reply(bool on, std::optional<Angles> angles);

}  // namespace qel_settings::look
