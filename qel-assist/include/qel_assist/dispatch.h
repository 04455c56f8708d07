#pragma once

// Pointer dispatch: a tap or click on the game picture, or a frame's hand gestures with where
// the hand points, become game actions to press, a menu target to step to, an assist command
// for the command layer (walk, interact, stop) or a headset event. Pure functions of their
// arguments and of the field and targets they read; missing inputs give no result.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "qel_assist/gesture.h"
#include "qel_core/json/json.h"
#include "qel_core/readers/action.h"
#include "qel_core/readers/context.h"
#include "qel_core/readers/field/field.h"
#include "qel_core/readers/menu.h"

namespace qel_assist::dispatch {

using qel_core::action::GameAction;
using qel_core::context::Context;
using qel_core::field::Field;
using qel_core::menu::Targets;

// A point of the game picture in the game's screen coordinates (x into the widescreen margins).
struct Picture {
  float x = 0, y = 0;
  bool operator==(const Picture&) const = default;
};
// A point of the headset's picture pane; only menu targets are hit-tested there.
struct Pane {
  float x = 0, y = 0;
  bool operator==(const Pane&) const = default;
};
// origin + t·direction for 0 ≤ t ≤ length, in the scene's space; an actor may lie `tolerance`
// from it.
struct Ray {
  std::array<float, 3> origin{};
  std::array<float, 3> direction{};
  float length = 0;
  float tolerance = 0;
  bool operator==(const Ray&) const = default;
};
using Pointed = std::variant<Picture, Pane, Ray>;

namespace out {
struct Pause {};
struct Inspect {};
struct Settings {};
struct ScaleBegin {};
struct Scale {
  float factor = 1;
};
struct ScaleEnd {};
struct TrackingLost {};
struct Press {
  std::vector<GameAction> actions;
};
struct Target {
  std::uint64_t index = 0;
  bool confirm = false;
};
struct Command {
  qel_core::json::Value value;  // always an object with "cmd"
};
struct Quantity {
  std::uint32_t key = 0;
};
struct AutoAdvance {};
}  // namespace out

using Out = std::variant<out::Pause, out::Inspect, out::Settings, out::ScaleBegin, out::Scale,
                         out::ScaleEnd, out::TrackingLost, out::Press, out::Target, out::Command,
                         out::Quantity, out::AutoAdvance>;

// The headset's per-frame entry: each gesture adds zero, one or two results, in order.
std::vector<Out> dispatch(std::span<const gesture::Gesture> gestures, const Context& context,
                          const std::optional<Pointed>& pointer, const Field* field,
                          const Targets* targets);
// One tap at a point.
std::optional<Out> tap_at(const std::optional<Pointed>& pointer, const Context& context,
                          const Field* field, const Targets* targets);
// A mouse click on the picture: only assist commands (interact or walk), never a menu target.
std::optional<qel_core::json::Value> click_at(float x, float y, const Field* field);
// The walk command for the pointer, in the field only.
std::optional<Out> pinch(const Context& context, const std::optional<Pointed>& pointer,
                         const Field* field);
// Where the current targets take pointing: min x, min y, max x, max y.
std::optional<std::array<float, 4>> receiving_region(const Context& context, const Targets* targets,
                                                     float x, float y);

}  // namespace qel_assist::dispatch
