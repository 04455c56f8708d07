#include "qel_testkit/arena/fighter_moves.h"

#include <stdexcept>

namespace qel_testkit::arena {
namespace {

using u8 = std::uint8_t;
using u32 = std::uint32_t;

constexpr u32 kExtraPartModel = 13;
// The animation numbers the moves and reactions request.
enum Anim : u32 {
  kStand = 0,
  kMoving = 1,
  kAir = 2,
  kSpecialGround = 3,
  kSpecialAir = 4,
  kHitLow = 5,
  kHitHigh = 6,
  kHitAgain = 7,
  kKnockedDown = 8,
  kLying = 9,
  kHitLying = 12,
  kKnockedOut = 13,
  kBackDash = 15,
  kGuard = 17,
  kFirstMove = 19
};
// The body: part 1 the chest the swings turn, part 3 the arm out from it, part 0 the root.
constexpr u8 kRoot = 0, kChest = 1, kNeck = 2, kArm = 3, kHead = 4;
constexpr std::int16_t kLyingPitch = 1000;

}  // namespace

std::uint32_t disc_fighter_parts(std::uint32_t model_id) {
  return model_id == kExtraPartModel ? kExtraPartFighterParts : kDiscFighterParts;
}

std::array<AnimPlan, kAnimCount> anim_plans() {
  std::array<AnimPlan, kAnimCount> a;
  a.fill({4, kOnce, 0});
  a[kStand] = a[kMoving] = {10, kLoop, -1};
  a[kAir] = {10, kHold, 0};
  a[kSpecialGround] = a[kSpecialAir] = {12, kOnce, 0};
  a[kHitLow] = a[kHitHigh] = a[kHitAgain] = {8, kOnce, 0};
  a[kKnockedDown] = {10, kOnce, kLying};
  a[kLying] = {5, kHold, 0};
  a[kHitLying] = {6, kOnce, kLying};
  a[kKnockedOut] = {20, kOnceAndStay, -1};
  a[kBackDash] = {6, kHold, 0};
  a[kGuard] = {4, kLoop, -1};
  for (u32 m = 0; m < kKitMoves; ++m) a[kFirstMove + m] = {8, kOnce, 0};
  return a;
}

Bytes anim_rules() {
  Bytes out;
  for (const AnimPlan& p : anim_plans()) {
    out.push_back(p.rule);
    out.push_back(static_cast<u8>(p.next));
  }
  return out;
}

Bytes combo_transitions() {
  Bytes t(2 * kComboStates);
  for (u32 s = 0; s < kComboStates; ++s) t[2 * s] = 1, t[2 * s + 1] = 2;
  t[2] = t[4] = 3, t[3] = t[5] = 4, t[6] = t[8] = 5, t[7] = t[9] = 1;
  return t;
}

std::array<std::string, kComboStates> combo_names() {
  std::array<std::string, kComboStates> n;
  n[1] = "SLASH";
  n[2] = "SWEEP";
  n[3] = "SPIN";
  n[4] = "BOLT";
  for (u32 s = kKitMoves + 1; s < kComboStates; ++s) n[s] = "MOVE " + std::to_string(s);
  return n;
}

std::string ether_attack_name() { return "ETHER"; }

Bytes shot_kinds() {
  Bytes out(7 * 8, 0);
  const auto kind = [&](u32 k, std::uint16_t homing, u8 look, u8 life, u8 speed, u8 steer) {
    const u32 at = 8 * k;
    out[at] = static_cast<u8>(homing);
    out[at + 1] = static_cast<u8>(homing >> 8);
    out[at + 2] = look;
    out[at + 3] = life;
    out[at + 4] = speed;
    out[at + 5] = steer;
  };
  kind(0, 400, 1, 40, 24, 0);
  kind(1, 0, 2, 20, 32, 0);
  kind(2, 0, 4, 30, 20, 1);
  return out;
}

Bytes move_list(std::uint32_t model_id) {
  Bytes out(32, 0);
  out[0] = 60;  // base strength: a few clean hits end a round
  for (u32 c = 0; c < 4; ++c) out[6 + c] = static_cast<u8>(50 + 10 * c + model_id % 7);
  const u8 shares[kKitMoves] = {100, 90, 150, 60};
  for (u32 s = 0; s < kKitMoves; ++s) out[10 + s] = shares[s];
  out[24] = 40;  // the special's strength
  return out;
}

Bytes track_keys(const std::vector<std::pair<int, int>>& runs) {
  Bytes out;
  const auto delta = [&](int d) {
    if (d >= -64 && d <= 63) {
      out.push_back(static_cast<u8>(d & 0x7F));
    } else {
      if (d < -8192 || d > 8191) throw std::invalid_argument("a delta fits 14 bits");
      out.push_back(static_cast<u8>(0xC0 | (d & 0x3F)));
      out.push_back(static_cast<u8>(static_cast<std::int8_t>(d >> 6)));
    }
  };
  for (const auto& [d, frames] : runs) {
    if (frames < 1 || frames > 65) throw std::invalid_argument("a run holds 1 to 65 frames");
    delta(d);
    if (frames > 1) out.push_back(static_cast<u8>(0x80 | (frames - 2)));
  }
  return out;
}

Fighter disc_fighter(std::uint32_t model_id) {
  Fighter f = kit_fighter(model_id, disc_fighter_parts(model_id));
  const auto plans = anim_plans();
  std::vector<std::optional<Animation>> anims;
  f.anim_params.clear();
  for (u32 n = 0; n < kAnimCount; ++n) {
    Animation a;
    a.end_frame = plans[n].length;
    anims.push_back(a);
    f.anim_params.push_back({2, 16});  // a blend of two frames, one frame a frame
  }
  // Every track ends with a still run past the animation's length.
  const auto track = [](Field kind, u8 part, std::vector<std::pair<int, int>> runs) {
    runs.push_back({0, 8});
    return Track{kind, part, track_keys(runs)};
  };
  const auto upright = [](std::int16_t pitch) {
    return std::vector<Setting>{{kAngleX, kRoot, pitch}, {kAngleY, kChest, 0}};
  };
  for (u32 n = 0; n < kAnimCount; ++n) anims[n]->settings = upright(0);
  anims[kStand]->tracks = {track(kAngleZ, kChest, {{6, 5}, {-6, 5}})};
  anims[kMoving]->tracks = {track(kAngleX, kChest, {{20, 5}, {-20, 5}})};
  for (const u32 n : {kSpecialGround, kSpecialAir})
    anims[n]->tracks = {track(kAngleY, kChest, {{341, 12}})};
  for (const u32 n : {kHitLow, kHitHigh, kHitAgain})
    anims[n]->tracks = {track(kAngleX, kChest, {{-40, 4}, {40, 4}})};
  anims[kKnockedDown]->tracks = {track(kAngleX, kRoot, {{kLyingPitch / 10, 10}})};
  anims[kKnockedDown]->settings = {{kAngleY, kChest, 0}};
  for (const u32 n : {kLying, kHitLying}) anims[n]->settings = upright(kLyingPitch);
  anims[kKnockedOut]->tracks = {track(kAngleX, kRoot, {{60, 16}, {0, 4}})};
  anims[kKnockedOut]->settings = {{kAngleY, kChest, 0}};
  anims[kBackDash]->tracks = {track(kAngleX, kChest, {{-30, 3}, {30, 3}})};
  anims[kGuard]->settings.push_back({kAngleZ, kChest, -200});
  // The swings turn the chest a whole turn, the arm sweeping round the body.
  for (u32 m = 0; m < kKitMoves; ++m)
    anims[kFirstMove + m]->tracks = {track(kAngleY, kChest, {{512, 8}})};
  f.animations = anims;

  for (u32 s = 1; s <= kKitMoves; ++s) {
    // Moves 1 and 2 lunge; 1 and 2 show their sparkles.
    f.move_slots[s] = {static_cast<u8>(s), static_cast<u8>(s <= 2 ? 1 : 0),
                       static_cast<u8>(s <= 2 ? 1 : 0), 0};
  }

  // Swings from the chest's centre out to the arm's far corner (vertex 8, its model's last).
  const auto swing = [](u8 mode) { return EventEntry{1, 7, {0, mode, kChest, kArm, 0, 8}}; };
  const EventEntry special{4, 4, {0, 32, kArm, kArm, 5, 5}};
  f.scene.events =
      frame_events(kAnimCount, {{kFirstMove, {swing(1), {1, 1, {1, 0, 21, 0, 0, 0}}}},
                                {kFirstMove + 1, {swing(2), {3, 5, {2, 3, kArm, kArm, 5, 5}}}},
                                {kFirstMove + 2, {swing(3)}},
                                {kFirstMove + 3, {{3, 3, {0, 34, kChest, kArm, 0, 0}}}},
                                {kSpecialGround, {special}},
                                {kSpecialAir, {special}},
                                {kKnockedOut, {{10, 10, {4, kHead, 0, 0, 0, 0}}}}});
  // The body axis from the root's lower corners up past the neck; the anchors' parts exist.
  f.scene.core_part = kNeck;
  f.scene.foot_a_part = f.scene.foot_b_part = kRoot;
  f.scene.foot_a_vertex = 3;
  f.scene.foot_b_vertex = 4;
  f.scene.ground_radius = 40;
  f.scene.body_radius = 50;
  f.scene.base_speed = 256;
  f.scene.walk_factor = 56;
  // The winner screen shows the fighter 2000 units before the eye, a little below its line.
  f.scene.winner = {-200, 16, 150, 2000, 4096, 0};
  // The victory camera looks down on the winner from above its head (heights count up, as the
  // camera subtracts them from the winner's y), at its chest.
  f.scene.victory = {0, 240, 64, 800, 0};
  return f;
}

}  // namespace qel_testkit::arena
