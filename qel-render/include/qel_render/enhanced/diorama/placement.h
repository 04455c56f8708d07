#pragma once

// Where the game's world stands on the diorama's table: which world point is at the table's
// centre, how the world turns about the vertical axis and how many metres a world unit
// measures, following the game camera (or framing a battle's combatants), smoothed over time.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qel_gpu/trace.h"
#include "qel_render/enhanced/diorama/space.h"

namespace qel_render::enhanced::diorama {

// An angle brought into [-pi, pi].
float wrap(float angle);

// One update's result.
struct Placed {
  Mat4 table_from_world = kIdentity4;
  Mat3 table_axes{1, 0, 0, 0, 1, 0, 0, 0, 1};  // the same rotation without scale or position
  Vec3 card_right{1, 0, 0};                    // world directions sprites stand on as cards
  Vec3 card_up{0, -1, 0};
  Vec3 facing{0, 0, 1};  // toward the head, seen from the table
  float scale = 1;       // metres per world unit, the player's factor included
  float yaw = 0;

  // The card axes and the facing toward the head (room, when there is one); a head straight
  // above the centre, or none, faces the table's front.
  void face(const std::optional<Vec3>& head, const Table& table, const Mat4& anchor);
};

// The battle table: the camera values it was made from and what it gave.
struct BattleTable {
  std::array<float, 3> point_a{}, point_b{};
  Vec3 centre{};
  float yaw = 0;
  float scale = 0;
  std::array<std::uint8_t, 3> flags{};  // the first: framed by combatants
};

class Placement {
 public:
  static constexpr float kLongestStep = 0.25f;  // seconds

  // None when the camera's rotation is degenerate.
  std::optional<Placed> update(const qel_gpu::trace::Camera& camera, std::string_view scene,
                               double now, float h, const Table& table);
  // How far the last jump dims the diorama, 1 at the jump down to 0 a quarter second on.
  float dim(double now) const;

  // Forgets the smoothed position, yaw and last anchor.
  void recenter();
  // Forgets the last update, so that the next one starts with a step of 0.
  void undrawn() { last_update.reset(); }

  std::optional<double> settle_time;
  std::optional<double> last_update;
  std::string scene;
  std::optional<float> scale;
  std::optional<Vec3> position;
  std::optional<float> yaw;
  std::optional<float> lift;
  std::optional<BattleTable> battle;
  std::optional<std::pair<Vec3, float>> last_anchor;

 private:
  Vec3 follow(const qel_gpu::trace::Camera& camera, const std::array<float, 9>& r, float target_yaw,
              double dt, double now, float h, const Table& table);
  const BattleTable& battle_table(const qel_gpu::trace::Camera& camera, float sign, float h,
                                  double now);
};

// The table-from-world transform and table axes of a placement at p turned by the yaw, with
// the mirror sign and metres per unit.
Placed placed_at(const Vec3& p, float yaw, float sign, float metres);

}  // namespace qel_render::enhanced::diorama
