#pragma once

// The spatial records the headset assist and the headset loop share: the seat (where the player
// sat and faced at the last recentre), poses, rectangles standing in the room, the screen that
// says where the game picture lies and how a pointing ray meets it, the ray into the diorama's
// game world, and the two-handed scale gesture until its result is written to the settings.
// Room space is metres, y up; a pose looks along its own -z. Plain computation on small values.

#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

#include "qel_assist/dispatch.h"
#include "qel_assist/math.h"
#include "qel_render/enhanced/diorama/space.h"
#include "qel_settings/service.h"

namespace qel_assist::headset {

using qel_render::enhanced::diorama::DioramaSpace;
using Mat4 = qel_render::enhanced::diorama::Mat4;  // column-major

// The rotation of a matrix: its axis columns made unit (the first taking the sign of the
// determinant) and turned into a quaternion.
Quat rotation_of(const Mat4& m);
// The matrix of a rotation followed by a translation.
Mat4 pose_matrix(Quat rotation, Vec3 position);
Quat conjugate(Quat q);

struct Pose {
  Quat rotation;
  Vec3 position;
  bool operator==(const Pose&) const = default;
};

struct Seat {
  Mat4 room_from_seat = qel_render::enhanced::diorama::kIdentity4;

  // Recentred at a head pose: its position, its heading about y; pitch and roll dropped.
  static Seat at(const Pose& head);
  Quat orientation() const;
  // A seat-space pose in the room.
  Pose place(const Pose& pose) const;
  // A room rotation in seat space.
  Quat relative(Quat rotation) const;
};

// Where a ray meets a rectangle: u from the left edge and v from the top, 0 to 1, and the
// distance along the ray in metres.
struct QuadHit {
  float u = 0, v = 0, t = 0;
};

// A rectangle standing in the room; its rotated z axis is its normal.
struct Quad {
  Quat rotation;
  Vec3 centre;
  float width = 0, height = 0;

  // The left and top edges belong to it, the right and bottom ones do not.
  std::optional<QuadHit> hit(Vec3 origin, Vec3 direction) const;
};

// Where the game picture is: a pane in the room, with the diorama's spaces while it shows.
struct Screen {
  std::optional<DioramaSpace> diorama;
  Quat rotation;
  Vec3 centre;
  float width = 0, height = 0;                  // metres
  float picture_width = 0, picture_height = 0;  // pixels
  float margin = 0;                             // picture columns shown beyond each side
  float unit = 1;                               // the size unit of the keys drawn around the pane

  // The diorama's pane, seen from the seat position.
  static Screen pane(const DioramaSpace& space, Vec3 seat_position);
  // The room position of a picture point.
  Vec3 point(float x, float y) const;
  // The pane's picture point a ray meets, else its segment through the diorama's table box.
  std::optional<dispatch::Pointed> pointed(Vec3 origin, Vec3 direction) const;
};

// The part of a room ray inside the table box, in game-world coordinates (parameter 0 to 1).
std::optional<dispatch::Ray> world_ray(const DioramaSpace& space, Vec3 origin, Vec3 direction);

// The two-handed scale gesture's state.
struct Scaling {
  struct OnScreen {
    bool operator==(const OnScreen&) const = default;
  };
  struct OnDiorama {
    float scale = 1;  // the setting's percent over 100
    bool operator==(const OnDiorama&) const = default;
  };
  using View = std::variant<OnScreen, OnDiorama>;

  struct ScreenGesture {
    float start = 1;
    bool operator==(const ScreenGesture&) const = default;
  };
  struct DioramaGesture {
    float start = 1, current = 1;
    bool operator==(const DioramaGesture&) const = default;
  };
  using Active = std::variant<std::monostate, ScreenGesture, DioramaGesture>;

  View view = OnScreen{};
  Active active;
  std::optional<std::uint16_t> commit;  // a diorama scale in percent to be written
  float screen = 1;                     // a factor on the pane's size, never saved

  // Once a frame: the diorama scale setting while the diorama shows, none otherwise.
  void set_view(std::optional<std::uint16_t> percent);
  void begin();
  // The factor is relative to the hand distance when the gesture began.
  void to(float factor);
  void end();
};

// Writes a diorama scale into the headset view settings.
std::expected<qel_settings::Ack, qel_settings::Rejected> commit_scale(
    qel_settings::SettingsService& settings, std::uint16_t percent);

}  // namespace qel_assist::headset
