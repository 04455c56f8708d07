#pragma once

// One headset frame of the assist: hands, controllers, head and eyes become outputs for the
// game (presses, menu targets, assist commands, pause, settings, scale, tracking loss) without
// touching it; `carry` then performs them through the host's `Carry`. Also what to draw of the
// keys beside the pane, where the pointer meets the settings panel, and the two resets.

#include <array>
#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel_assist/arcade.h"
#include "qel_assist/dispatch.h"
#include "qel_assist/draw.h"
#include "qel_assist/gesture.h"
#include "qel_assist/headset.h"
#include "qel_settings/members.h"

namespace qel_assist::headset {

using dispatch::Out;
using dispatch::Pointed;
using gesture::Gesture;
using qel_core::action::GameAction;
using qel_core::context::Context;
using qel_core::field::Field;
using qel_core::menu::Targets;
using qel_settings::XrPointer;

// One frame of headset input; every per-hand pair holds the left hand first.
struct HeadsetInput {
  std::optional<Pose> head, gaze;
  // Present when the runtime locates it and its hand or controller is active.
  std::optional<Pose> left_aim, right_aim;
  std::array<std::optional<gesture::Joints>, 2> hands;
  double time = 0;  // seconds
  std::array<bool, 2> micro_available{};
  std::array<std::optional<bool>, 2> pinch;
  std::array<std::optional<gesture::Micro>, 2> micro;
  bool focused = false;
};

// What one update gives `carry`, and what the bridge keeps of it.
struct HeadsetFrame {
  std::vector<Out> outs;          // in the order they are carried out
  std::vector<Gesture> gestures;  // everything recognised, before any filtering
  std::set<GameAction> held;      // held by the arcade this frame
  std::optional<Pointed> pointed;
};

// The keys beside the pane while pointing by pinch.
struct PadKey {
  std::string_view label;
  GameAction action;
};
inline constexpr std::array<PadKey, 10> kPadKeys{{
    {"^", GameAction::Up},
    {"v", GameAction::Down},
    {"<", GameAction::Left},
    {">", GameAction::Right},
    {"OK", GameAction::Confirm},
    {"BACK", GameAction::Cancel},
    {"MENU", GameAction::Menu},
    {"JUMP", GameAction::Jump},
    {"CAM L", GameAction::CameraLeft},
    {"CAM R", GameAction::CameraRight},
}};
// The pad keys offered: walking in first person only "OK", "BACK" and "MENU".
std::vector<PadKey> pad_keys(const Context& context, bool first_person);

// The key a ray rests on: the nearest it meets, the earlier one in the list at equal distance.
std::optional<std::uint32_t> key_at(Vec3 origin, Vec3 direction,
                                    std::span<const std::pair<std::uint32_t, Quad>> keys);

struct Headset {
  gesture::Recognizer recognizer;
  arcade::Arcade arcade;
  std::optional<std::uint32_t> side_hit;  // the side key the pointer rests on
  std::optional<std::uint32_t> pad_hit;   // the pad key the pointer rests on
  bool paused = false;                    // the player's pause
  bool pause_for_panel = false;           // follows every change of `panel`
  bool left_tracked = false, right_tracked = false;
  bool pinch_pointing = false;  // a tracked hand and none offering micro-gestures
  // Written by the bridge before each update; `panel` is also toggled by it.
  bool panel = false;
  bool first_person = false;
  bool auto_advance = false;
  bool active = false;  // the last frame was focused
  XrPointer pointer = XrPointer::Head;

  // One frame; `screen` is the previous frame's, the rest this frame's readings of the game.
  HeadsetFrame update(const HeadsetInput& input, const Screen& screen, const Context& context,
                      const Field* field, const Targets* targets);
  // Where the chosen pointer points on the pane or into the diorama.
  std::optional<Pointed> aim(const HeadsetInput& input, const Screen& screen) const;
  // Where the chosen pointer meets a rectangle.
  std::optional<QuadHit> hit(const HeadsetInput& input, const Quad& quad) const;
  std::vector<draw::KeyMark> key_marks(const Context& context, const Targets* targets) const;
  std::vector<draw::KeyMark> pad_marks(const Context& context) const;
  // The host's panel state.
  void set_settings(bool shown);
};

// The operations through which the outputs reach the game.
class Carry {
 public:
  // These actions pressed together once.
  virtual void press(std::span<const GameAction> actions) = 0;
  // Every held game action let go.
  virtual void release() = 0;
  virtual void command(const qel_core::json::Value& command) = 0;
  // The first-person look toggled, when the host allows it.
  virtual void inspect() = 0;
  virtual void toggle_auto_advance() = 0;
  // A menu entry made the cursor's goal, confirmed once reached with `confirm`.
  virtual void target(std::uint64_t index, bool confirm) = 0;

 protected:
  ~Carry() = default;
};

// The shop amount command of a quantity key; none past the four keys.
std::optional<qel_core::json::Value> quantity_command(std::uint32_t key);

// Performs the frame's outputs in order.
template <std::derived_from<Carry> C>
void carry(HeadsetFrame frame, C& carrier, Scaling& scaling) {
  for (Out& out : frame.outs) {
    if (const auto* c = std::get_if<dispatch::out::Command>(&out)) {
      carrier.command(c->value);
    } else if (std::holds_alternative<dispatch::out::Inspect>(out)) {
      carrier.inspect();
    } else if (std::holds_alternative<dispatch::out::ScaleBegin>(out)) {
      scaling.begin();
    } else if (const auto* s = std::get_if<dispatch::out::Scale>(&out)) {
      scaling.to(s->factor);
    } else if (std::holds_alternative<dispatch::out::ScaleEnd>(out)) {
      scaling.end();
    } else if (std::holds_alternative<dispatch::out::TrackingLost>(out)) {
      carrier.release();
      carrier.command(qel_core::json::Value{{"cmd", "assist_stop"}});
    } else if (const auto* p = std::get_if<dispatch::out::Press>(&out)) {
      carrier.press(p->actions);
    } else if (const auto* t = std::get_if<dispatch::out::Target>(&out)) {
      carrier.target(t->index, t->confirm);
    } else if (const auto* q = std::get_if<dispatch::out::Quantity>(&out)) {
      if (const auto command = quantity_command(q->key)) carrier.command(*command);
    } else if (std::holds_alternative<dispatch::out::AutoAdvance>(out)) {
      carrier.toggle_auto_advance();
    }
    // Pause and Settings were applied to the headset by `update`.
  }
}

// What a reset asks of the game view: forget the diorama's smoothed placement.
class Anchored {
 public:
  virtual void anchor_again() = 0;

 protected:
  ~Anchored() = default;
};

// The seat moved to the head; the message for the player, or why nothing changed.
std::expected<std::string, std::string> recenter(Anchored& view, Seat& seat,
                                                 const std::optional<Pose>& head);
// The runtime moved its reference space: everything in progress is dropped and the seat is
// the room's own again.
void reference_changed(Headset& headset, Scaling& scaling, Seat& seat, Anchored& view);

// One event for the settings panel; u and v run 0 to 1 from its left and top edges.
struct PanelEvent {
  enum class Kind : std::uint8_t { Moved = 0, Pressed = 1, Released = 2, Exited = 3 };
  Kind kind = Kind::Moved;
  float u = 0, v = 0;  // of all but Exited
  bool operator==(const PanelEvent&) const = default;
};

// A press that starts on the panel this frame, by a hand or by none.
struct PanelStart {
  std::optional<gesture::Hand> hand;
};
// The first pinch of a frame's gestures, as a panel press.
std::optional<PanelStart> panel_start(std::span<const Gesture> gestures);

// The pointer on the settings panel between frames.
struct PanelPointer {
  struct Press {
    std::optional<gesture::Hand> hand;
    float u = 0, v = 0;
  };
  std::optional<Press> press;
  bool inside = false;

  // `holds` tells whether a hand still holds its pinch. While a hand holds a press the pointer
  // is captured: no moves, no exits.
  template <std::predicate<gesture::Hand> Holds>
  std::vector<PanelEvent> update(const std::optional<QuadHit>& hit,
                                 const std::optional<PanelStart>& start, Holds holds) {
    using K = PanelEvent::Kind;
    std::vector<PanelEvent> events;
    events.reserve(4);  // at most a release, a move, a press and its release
    if (press) {
      if (press->hand && holds(*press->hand)) return events;
      events.push_back({K::Released, press->u, press->v});
      press.reset();
    }
    if (hit) {
      inside = true;
      events.push_back({K::Moved, hit->u, hit->v});
      if (start) {
        events.push_back({K::Pressed, hit->u, hit->v});
        if (start->hand && holds(*start->hand)) {
          press = Press{start->hand, hit->u, hit->v};
          return events;
        }
        events.push_back({K::Released, hit->u, hit->v});
      }
    } else if (inside) {
      inside = false;
      events.push_back({K::Exited});
    }
    return events;
  }
};

}  // namespace qel_assist::headset
