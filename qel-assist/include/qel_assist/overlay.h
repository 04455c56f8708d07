#pragma once

// What pointing in the headset would do, shown as marks: a ring on the ground where the party
// would walk, a ring on the actor or battle target under the pointer, the rectangle of the menu
// entry a tap would reach, and the ring of the walk destination while the assist walks there.
// Marks lie on the picture (picture pixels) or, while the diorama shows, on the ground of the
// game world. Also the side keys beside the pane in scenes without arcade keys.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qel_assist/dispatch.h"
#include "qel_render/enhanced/view/game_view.h"

namespace qel_assist::overlay {

using qel_core::field::Camera;
using qel_core::field::V3;

// A mark's kind: the reach of pointed ground (walk, jump, invalid), the pointer, the walk
// destination, the region a tap would reach. 4 is not used.
inline constexpr std::uint8_t kWalk = 0, kJump = 1, kInvalid = 2, kPointer = 3, kDestination = 5,
                              kRegion = 6;
// The destination ring's radius: one float step above the nearest to 16.8.
inline constexpr float kDestinationRadius = 16.800001f;

// An ellipse on the picture: its centre and two half-axis vectors.
struct OnPicture {
  std::array<float, 2> centre{}, axis_a{}, axis_b{};
  bool operator==(const OnPicture&) const = default;
};
// A ring lying on the ground of the game world.
struct OnGround {
  std::array<float, 3> position{};
  float radius = 0;  // world units
  bool operator==(const OnGround&) const = default;
};

struct Mark {
  std::variant<OnPicture, OnGround> shape;
  std::uint8_t kind = kPointer;
  bool operator==(const Mark&) const = default;
};

// A shop's quantity keys, numbered as the touch deck's.
enum class QuantityKey : std::uint8_t { Plus = 0, Minus = 1, All = 2, Clear = 3 };
std::string_view label(QuantityKey key);

struct SideKey {
  std::string label;
  dispatch::Out out;  // what a pinch or tap on it does
  bool on = false;    // drawn lit
};

// An auto-advance key in events and dialogues, the quantity keys of a shop's amount, one key
// per selectable battle target.
std::vector<SideKey> side_keys(const qel_core::context::Context& context,
                               const qel_core::menu::Targets* targets, bool auto_advance);

// A ring of a radius on the ground: in the world while the diorama shows, else seen through
// the camera; none when a point of it lies at or behind the eye.
std::optional<Mark> floor(std::uint8_t kind, const Camera& camera, V3 point, float radius,
                          bool world);
std::optional<Mark> destination(const Camera& camera, V3 point);

// The region, destination and pointer marks, in that order.
std::vector<Mark> marks(const qel_core::context::Context& context,
                        const std::optional<dispatch::Pointed>& pointed,
                        const qel_core::field::Field* field, const std::optional<V3>& destination,
                        const qel_core::menu::Targets* targets, bool world);

// The field camera as the picture shows it: the renderer's drawn camera in place of the game's,
// then seen through the viewpoint when one is given.
Camera shown(const Camera& camera,
             const std::optional<qel_render::enhanced::view::DrawnCamera>& drawn,
             const std::optional<qel_render::enhanced::view::Viewpoint>& viewpoint);
qel_core::field::Field seen(const qel_core::field::Field& field,
                            const std::optional<qel_render::enhanced::view::DrawnCamera>& drawn,
                            const std::optional<qel_render::enhanced::view::Viewpoint>& viewpoint);

}  // namespace qel_assist::overlay
