#pragma once

// The player's input state between frames, which turns keys, gamepad, mouse, wheel and pointing
// on the game's menus into the 16-bit console pad word under the game's own button assignment.
// Besides the held inputs it plans short presses (pulses) that walk the menu cursor to a
// pointed entry, scroll with the wheel, back out of the top menu and leave the pause.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string_view>

#include "qel_core/readers/action.h"
#include "qel_core/readers/context.h"
#include "qel_settings/bindings.h"

namespace qel_settings::player {

using bindings::ActionSet;
using bindings::GameBindings;
using qel_core::action::GameAction;

// What the game driver reads from game memory for input each frame.
struct PadContext {
  std::uint32_t controls = 0;  // the field-controls word; byte 0 set while in a field
  qel_core::context::Context context;
  qel_core::action::Assignment assignment;
  bool attack = false;     // a battle waits for attack-combo input
  bool world_map = false;  // the game is on the world map
  bool paused = false;
};

// One entry of the menu targets, as pointing uses it.
struct TargetEntry {
  std::optional<GameAction> press;  // pressed directly when the entry is chosen
  bool twice = false;               // press it twice
};

// The pointable entries of the menu on screen, as the menu targets answer for them.
class MenuTargets {
 public:
  // The entry under a game-screen point.
  virtual std::optional<std::size_t> at(float x, float y) const = 0;
  // The direction that moves the game's selection one step toward the entry; none when the
  // selection is on it or cannot reach it.
  virtual std::optional<GameAction> step_toward(std::size_t entry) const = 0;
  // The game's current selection, when known.
  virtual std::optional<std::size_t> selected() const = 0;
  // Choosing an entry by pointer may confirm it.
  virtual bool confirm() const = 0;
  // The kind of menu, such as "battle_ring".
  virtual std::string_view what() const = 0;
  // The entry's press and twice; none for an index past the entries.
  virtual std::optional<TargetEntry> entry(std::size_t index) const = 0;

 protected:
  ~MenuTargets() = default;
};

// A planned press: two frames pressed, then two frames with its buttons released, so that
// consecutive pulses reach the game as separate presses.
struct Pulse {
  ActionSet actions;
  std::uint32_t frames = 0;  // game frames run since it reached the front of the queue

  explicit Pulse(ActionSet pressed) : actions(pressed) {}
  bool holding() const { return frames >= 2; }
};

// What the player is looking at, for noticing that the game moved on.
struct Epoch {
  std::uint8_t kind = 0;    // the context kind, 0 none to 7 arena
  std::uint8_t detail = 0;  // dialogue: a choice offered; battle: attack; menu: its screen
  std::uint32_t extra = 0;  // battle: list and targeting in its low bytes; arena: its state

  // Whether the game moved on from `earlier` to this.
  bool differs(const Epoch& earlier) const;
};
Epoch epoch(const qel_core::context::Context& context);

class PlayerInput {
 public:
  // A key the bindings name goes into the held keys; any other is passed over (false).
  bool key(const GameBindings& bindings, std::string_view code, bool down);
  void gamepad(std::span<const bool> buttons, std::span<const float> axes);
  // A click on the game picture: it leaves the pause, or targets the entry under the pointer.
  bool click(const MenuTargets* targets);
  // Makes an entry the cursor's goal as a click on it does, confirmed on arrival with `confirm`.
  void browse_to(std::size_t entry, bool confirm);
  // Vertical wheel, positive downwards: menu and dialogue-choice steps, at most three queued.
  bool wheel(float amount, const qel_core::context::Context& context);
  // Horizontal wheel turns the camera while walking or on the world map.
  bool scroll_sideways(float amount, const qel_core::context::Context& context);
  // Once a frame before `buttons`: walks the game's cursor toward the pointed entry.
  void browse(const MenuTargets* targets);
  // The pad word of this frame.
  std::uint16_t buttons(const GameBindings& bindings, double now, const PadContext& pad);
  // The actions held this frame.
  ActionSet actions(const GameBindings& bindings, double now, const PadContext& pad);
  // After the game ran n frames.
  void frames_ran(std::uint32_t n);
  void pulse(Pulse pulse);
  void press_pointed(std::span<const GameAction> actions);
  // While paused, queues one Start (unless one is queued already).
  bool unpause();
  // Forgets everything held and planned; the entry given up on stays.
  void clear();

  bindings::Mouse mouse;
  // Zoom steps of the held right stick's up (-1) and down (+1) slices: at once on entering a
  // slice, 400 ms later, then every 150 ms; none, and the repeat forgotten, while not allowed.
  std::int32_t zoom_steps(bool allowed, double now_ms);

  // The right-stick zoom repeat.
  struct ZoomRepeat {
    bool active = false;
    int direction = 1;
    double next = 0;
  } zoom_repeat;
  std::optional<std::size_t> target;
  std::optional<std::size_t> hover;
  std::uint8_t mode = kFresh;  // browse progress: 2 fresh, 1 selection known, 0 not known
  std::optional<std::size_t> last_selected;
  std::uint32_t tries = 0;
  std::deque<Pulse> pulses;
  std::optional<Epoch> last_epoch;
  bindings::Held held;
  ActionSet assisted;
  std::optional<std::pair<float, float>> pointer;
  std::uint32_t close_budget = 0;
  std::uint32_t cooldown = 0;
  float wheel_rest = 0;
  std::uint32_t confirm_window = 0;
  bool run_by_default = false;
  bool menu_was_held = false;
  bool pointer_moved = false;
  bool first_attack_awaited = false;
  bool paused = false;
  bool attack_pointed = false;

  static constexpr std::uint8_t kFresh = 2;

 private:
  void notice_epoch(const qel_core::context::Context& context);
  void close_menu(ActionSet& result, const PadContext& pad);
  void step_toward_target(const MenuTargets& targets);
  void forget_target();
  void queue(GameAction action) { pulses.emplace_back(ActionSet{action}); }
};

}  // namespace qel_settings::player
