// How the assist steers: its buttons, the screen sector of a heading, the pad directions of a
// sector and the way round an actor standing in the way.
#include <cmath>

#include "angles.h"
#include "qel_core/readers/assist.h"
#include "qel_core/readers/field/route.h"

namespace qel_core::assist {

namespace {

// Turns headings into pad directions and bends a path round an obstacle. A heading becomes one of
// eight screen sectors through screen_sector, and dpad lists the buttons that sector holds. The
// caller owns the remembered sector and passes it back each frame, which keeps the direction
// steady near a sector border. detour works apart from this, in the x-z plane, and yields a new
// point to steer at.
constexpr std::uint32_t kKeepSector = 320;

}  // namespace

std::uint16_t map_word(memory::GameMemory& memory) {
  const auto word = memory.read_u16(kModeFieldMapId);
  if (!word) return kNoMap;
  return static_cast<std::uint16_t>(*word & 0x3FFF);
}

// The four direction bits of the pad: 0x10 up, 0x20 right, 0x40 down and 0x80 left.
std::uint16_t direction_buttons() { return 0x00F0; }

std::uint16_t owned_buttons(const action::Assignment& assignment) {
  return direction_buttons() | action::button_with(GameAction::Run, assignment);
}

// Adding 256 rounds to the nearest 512-wide sector, and % 8 wraps the top: 3900 gives 4156 / 512 =
// 8, so sector 0. The old sector is kept while the direction is under 320 from its middle, 64 past
// the border: from sector 0, a direction of 300 stays at 0 though it rounds to 1.
std::uint32_t screen_sector(std::int32_t heading, std::int32_t camera_angle, bool half_turn,
                            std::optional<std::uint32_t>& sector) {
  const std::uint32_t d = field::screen_direction(heading, camera_angle, half_turn);
  std::uint32_t chosen = ((d + 256) / 512) % 8;
  if (sector && angle_apart(d, (*sector % 8) * 512) < kKeepSector) chosen = *sector % 8;
  sector = chosen;
  return chosen;
}

std::vector<GameAction> dpad(std::uint32_t sector) {
  // Must match the order of the flags from dpad_of_sector, as both are indexed by k.
  static constexpr std::array<GameAction, 4> kOrder{GameAction::Up, GameAction::Down,
                                                    GameAction::Left, GameAction::Right};
  const std::array<bool, 4> held = field::dpad_of_sector(sector);
  std::vector<GameAction> actions;
  for (std::size_t k = 0; k < kOrder.size(); ++k) {
    if (held[k]) actions.push_back(kOrder[k]);
  }
  return actions;
}

std::optional<Detour> detour(const field::Field& field, const field::Actor& player, V3 steering,
                             std::optional<V3> excluded) {
  const V3 p = player.position;
  const float dx = steering.x - p.x, dz = steering.z - p.z;
  const float dist = std::hypot(dx, dz);
  // Also rules out a zero-length path before the division below.
  if (!(dist >= 1)) return std::nullopt;
  if (!field.layers || player.layer >= field.layers->size()) return std::nullopt;
  const field::Layer& layer = (*field.layers)[player.layer];
  const float ux = dx / dist, uz = dz / dist;

  std::optional<field::Obstacle> blocking;
  float nearest = 0;
  for (const field::Obstacle& o : field.in_the_way(player)) {
    if (excluded && o.position == *excluded) continue;
    const float cx = o.position.x - p.x, cz = o.position.z - p.z;
    const float along = cx * ux + cz * uz;
    const float side = std::fabs(cx * uz - cz * ux);
    // Blocks if it lies ahead, no farther than its own radius past the steering point, and its
    // circle crosses the line walked.
    if (!(along > 0 && along < dist + o.radius && side < o.radius)) continue;
    if (!blocking || along < nearest) {
      blocking = o;
      nearest = along;
    }
  }
  if (!blocking) return std::nullopt;

  const V3 c = blocking->position;
  const float reach = blocking->radius + 6;
  const float vx = p.x - c.x, vz = p.z - c.z;
  const float length = std::max(std::hypot(vx, vz), 0.001f);
  const float nx = vx / length, nz = vz / length;
  // The angle from the centre to the tangent point, plus an eighth of a turn to lead past it. With
  // reach 36 and length 72 that is 60 + 45 = 105 degrees. The cap at 1 keeps acos defined when the
  // player is already inside reach.
  const float theta = std::acos(std::min(reach / length, 1.0f)) + 0.7853982f;
  const float cos_t = std::cos(theta), sin_t = std::sin(theta);
  const V3 b{c.x + reach * (nx * cos_t - nz * sin_t), c.y, c.z + reach * (nz * cos_t + nx * sin_t)};
  const V3 a{c.x + reach * (nx * cos_t + nz * sin_t), c.y, c.z + reach * (nz * cos_t - nx * sin_t)};
  // A side counts only if its point lies on the player's layer; with neither, there is no detour.
  const bool b_counts = layer.locate(b.x, b.z).has_value();
  const bool a_counts = layer.locate(a.x, a.z).has_value();
  const auto to_steering = [&](V3 q) { return std::hypot(q.x - steering.x, q.z - steering.z); };
  std::optional<V3> chosen;
  if (b_counts && a_counts) {
    chosen = to_steering(a) < to_steering(b) ? a : b;
  } else if (b_counts) {
    chosen = b;
  } else if (a_counts) {
    chosen = a;
  }
  if (!chosen) return std::nullopt;
  return Detour{*chosen, c, blocking->radius};
}

}  // namespace qel_core::assist
