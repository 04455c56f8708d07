#pragma once

// The desktop window's touch deck: a stick that comes up where a finger lands on the left half,
// a cluster of round action buttons at the bottom right with a grid of wide buttons above it, a
// column of wide buttons above the stick and a row of small buttons along the top right. The
// game's situation decides which controls exist, where they sit and how they read; fingers
// become held controls, latches, one-off requests and short taps on the picture. Positions are
// window pixels, y down. Pure computation on the deck's own state: time comes with each call.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "qel_core/readers/action.h"
#include "qel_core/readers/context.h"

namespace qel_assist::touch {

using qel_core::action::GameAction;
using qel_core::context::Context;

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;

  bool contains(float px, float py) const { return x <= px && px < x + w && y <= py && py < y + h; }
  // Hit-tested as a circle.
  bool round() const;
  bool operator==(const Rect&) const = default;
};

struct Situation;

// A control: its kind, and for `Key` the quantity key 0 to 3 (0 for every other kind, so that
// comparisons and order follow the kind alone there).
struct Control {
  enum class Kind : std::uint8_t {
    Up,
    Down,
    Left,
    Right,
    Jump,
    Back,
    Confirm,
    Menu,
    TurnLeft,
    TurnRight,
    Start,
    Select,
    Settings,
    Board,
    Auto,
    Look,
    Key,
    Run,
    L2,
    R2,
  };
  Kind kind = Kind::Confirm;
  std::uint8_t key = 0;

  static constexpr Control of(Kind kind) { return {kind, 0}; }
  static constexpr Control quantity(std::uint8_t k) { return {Kind::Key, k}; }

  // The game actions it presses while held, in order.
  std::span<const GameAction> actions() const;
  // A short text; a lower-case one names a pad icon, with its words after a colon.
  std::string_view label(const Situation& situation) const;
  auto operator<=>(const Control&) const = default;
};

struct Slot {
  enum class Kind : std::uint8_t { Primary, ArcLeft, ArcUpperLeft, ArcUp, Grid, Column, TopRow };
  Kind kind = Kind::Primary;
  std::uint8_t n = 0;  // of Grid, Column and TopRow
  bool operator==(const Slot&) const = default;
};

// The deck's view of the game, built each frame.
struct Situation {
  Context context;
  std::uint16_t buttons = 0;  // the field script's buttons
  bool assisting = false;     // an assist task runs
  bool map = false;           // the field offers its map screen
  bool operator==(const Situation&) const = default;
};

// Each action's bit in a script-button set and its pad button's name; `Run` has neither.
struct PadKey {
  GameAction action;
  std::uint16_t mask;  // 0 for none
  std::string_view name;
};
inline constexpr std::array<PadKey, 15> PAD_KEYS{{
    {GameAction::Up, 0x1000, "^"},
    {GameAction::Down, 0x4000, "v"},
    {GameAction::Left, 0x8000, "<"},
    {GameAction::Right, 0x2000, ">"},
    {GameAction::Confirm, 0x0020, "cross"},
    {GameAction::Cancel, 0x0040, "circle"},
    {GameAction::Run, 0, ""},
    {GameAction::Jump, 0x0080, "triangle"},
    {GameAction::Menu, 0x0010, "square"},
    {GameAction::CameraLeft, 0x0004, "L1"},
    {GameAction::CameraRight, 0x0008, "R1"},
    {GameAction::Start, 0x0800, "START"},
    {GameAction::Select, 0x0100, "SELECT"},
    {GameAction::L2, 0x0001, "L2"},
    {GameAction::R2, 0x0002, "R2"},
}};

// Whether a script-button set holds the action's bit (never for an action without one).
bool holds(std::uint16_t buttons, GameAction action);

// The script buttons the rules read: the set for walk and dialogue, with the event's own for an
// event, none otherwise.
std::uint16_t script_buttons(const Situation& situation);

// Which controls the situation offers and where, and whether the stick shows at rest.
struct Keys {
  std::vector<std::pair<Control, Slot>> controls;
  bool stick_at_rest = false;
};
Keys keys(const Situation& situation);

struct Layout {
  std::vector<std::pair<Control, Rect>> widgets;
  Rect stick_zone;
  float stick_radius = 0;
  float unit = 0;
  bool stick_at_rest = false;
};
// Width and height of the window, the picture's rectangle and the user-interface scale.
Layout layout(float width, float height, const Rect& picture, float scale,
              const Situation& situation);

// Whether Confirm moves the game on (reads "NEXT" rather than "OK").
bool advances(const Context& context);

struct Stick {
  enum class Kind : std::uint8_t { Rest, Way, NotStick };
  Kind kind = Kind::NotStick;
  std::uint8_t way = 0;  // 0 right, then clockwise in 45° steps (y down)
  bool operator==(const Stick&) const = default;
};

struct Finger {
  Stick stick;
  std::array<float, 2> centre{};  // the stick base's
  std::array<float, 2> start{};
  double down_at = 0;
  std::array<float, 2> last{};
  std::optional<Control> control;
  bool travelled = false;  // has been more than 14 pixels from `start`
  bool on_picture = false;
};

enum class StickMode : std::uint8_t { OnDemand = 0, Shown = 1, Off = 2 };

struct Request {
  enum class Kind : std::uint8_t { None, Settings, Auto, Look, Run, Key };
  Kind kind = Kind::None;
  std::uint8_t key = 0;  // of Key: 0 "+", 1 "-", 2 "ALL", 3 "NONE"
  bool operator==(const Request&) const = default;
};

struct StickView {
  bool up = false, down = false, left = false, right = false;
  std::array<float, 2> centre{};
  std::array<float, 2> knob{};
  bool operator==(const StickView&) const = default;
};

// The deck's state is open for the drawing code to read; it changes only through the calls.
struct Deck {
  std::vector<std::pair<Control, Rect>> widgets;  // earlier ones win hit tests
  Situation situation;
  std::map<std::uint64_t, Finger> fingers;
  std::set<Control> latched;
  std::array<float, 2> drag{};
  std::optional<Rect> picture;
  Rect stick_zone;
  float stick_radius = 0;
  float unit = 0;
  StickMode stick = StickMode::Off;

  void arrange(float width, float height, const Rect& picture, float scale,
               const Situation& situation);
  Request down(std::uint64_t finger, float x, float y, double now);
  void moved(std::uint64_t finger, float x, float y);
  // The tap position when the touch was a short one on the picture.
  std::optional<std::array<float, 2>> up(std::uint64_t finger, float x, float y, double now,
                                         bool cancelled);
  std::set<Control> held() const;
  std::set<GameAction> actions() const;
  std::set<Control> pressed() const;
  void release();
  std::array<float, 2> take_drag();
  std::optional<StickView> stick_shown() const;
};

}  // namespace qel_assist::touch
