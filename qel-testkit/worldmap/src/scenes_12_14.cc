#include "qel_testkit/worldmap/scenes_12_14.h"

namespace qel_testkit::worldmap {

namespace {

void put16(std::vector<std::uint8_t>& out, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  out.push_back(static_cast<std::uint8_t>(u & 0xFF));
  out.push_back(static_cast<std::uint8_t>(u >> 8));
}

template <std::size_t N>
std::vector<std::uint8_t> halves(const std::array<std::int16_t, N>& values) {
  std::vector<std::uint8_t> out;
  for (const std::int16_t v : values) put16(out, v);
  return out;
}

template <std::size_t N>
std::vector<std::uint8_t> points(const std::array<PathPoint, N>& values) {
  std::vector<std::uint8_t> out;
  for (const PathPoint& p : values) {
    put16(out, p.x);
    put16(out, p.y);
    put16(out, p.z);
    put16(out, p.pad);
  }
  return out;
}

Scene12Tables make12() {
  Scene12Tables t;
  t.states = {2, 16, 17, 18, 19, 20, 22, 64};
  // Path 1 at 64 a frame passes its limit after 521 frames and rests 64 later; the flash's
  // white takes 4 frames, the shake's decay 200, path 2's run 352.
  t.durations = {600, 40, 30, 260, 100, 360, 70, 0};
  t.path1 = {{{-300, -150, 600, 0},
              {-200, -180, 500, 0},
              {0, -200, 450, 0},
              {200, -220, 400, 0},
              {350, -200, 300, 0},
              {450, -180, 100, 0},
              {400, -200, -100, 0},
              {250, -250, -300, 0},
              {0, -300, -400, 0},
              {-250, -300, -350, 0},
              {-400, -280, -150, 0},
              {-450, -250, 100, 0},
              {-350, -230, 300, 0},
              {-200, -200, 450, kPathEndMark}}};
  t.path2 = {{{0, -100, 700, 0},
              {250, -150, 600, 0},
              {450, -200, 350, 0},
              {500, -250, 0, 0},
              {400, -250, -300, 0},
              {150, -200, -500, 0},
              {-150, -150, -550, 0},
              {-400, -100, -450, kPathEndMark}}};
  return t;
}

Scene14Tables make14() {
  Scene14Tables t;
  t.states = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 1, 1, 1};
  // The big shake falls for 449 frames before the camera jumps; the fixed-eye pass takes 95,
  // the shake dies in 113 and rises in 57; the rig flies its path in about 172.
  t.durations = {30, 460, 100, 110, 60, 120, 60, 200, 70, 0, 0, 0, 0, 0};
  t.exhaust_angle = {0, 3200, 0, 0};
  t.rig_path = {{{23400, -40, 25000, 0},
                 {23500, -60, 25200, 0},
                 {23650, -90, 25400, 0},
                 {23800, -140, 25600, 0},
                 {23900, -220, 25850, 0},
                 {23950, -320, 26100, 0},
                 {23900, -450, 26350, 0},
                 {23800, -600, 26550, 0},
                 {23650, -750, 26700, 0},
                 {23450, -880, 26800, 0},
                 {23250, -980, 26850, kPathEndMark}}};
  return t;
}

using Colour = std::array<std::uint8_t, 3>;

// The first record of emitter group `group`, idle until started: a puff of rising particles of
// its own colour, placed at (x, y, z) for a start that gives no position.
std::pair<std::uint32_t, EmitterRecord> group_puff(std::uint32_t group, Colour c,
                                                   std::int16_t x = 0, std::int16_t y = 0,
                                                   std::int16_t z = 0) {
  EmitterRecord e;
  e.max_particles = 10;
  e.life = 24;
  e.period = 2;
  e.spawn_offset[0] = x, e.spawn_offset[1] = y, e.spawn_offset[2] = z;  // a start's position is 0
  e.target_offset[1] = -64;
  e.speed = 2 << 12;
  e.spawn_spread = 16;
  e.target_spread = 40;
  e.scale_step_x = e.scale_step_y = 48;
  e.r = c[0], e.g = c[1], e.b = c[2];
  e.r_step = e.g_step = e.b_step = -4;
  e.flags = 0x20 | 0x01;  // level spawn spread, additive blend; not running until started
  constexpr std::uint32_t kPerGroup = 8;
  return {kPerGroup * group, e};
}

}  // namespace

TableRuns Scene12Tables::runs() const {
  return {{kCueStates, halves(states)},
          {kCueDurations, halves(durations)},
          {kPath1, points(path1)},
          {kPath2, points(path2)}};
}

TableRuns Scene14Tables::runs() const {
  return {{kCueStates, halves(states)},
          {kCueDurations, halves(durations)},
          {kExhaustAngle, points(std::array<PathPoint, 1>{exhaust_angle})},
          {kRigPath, points(rig_path)}};
}

const Scene12Tables& scene12_tables() {
  static const Scene12Tables t = make12();
  return t;
}

const Scene14Tables& scene14_tables() {
  static const Scene14Tables t = make14();
  return t;
}

ObjectArea scene12_area() {
  ObjectArea area;
  area.placements.assign(Scene12Tables::kObjects, ObjectPlacement{});
  // The trails (19, 21 to 25), the blast (20), the shake's (26, 27), the vanishing (28, 29) and
  // the second groups (30, 31).
  const std::uint32_t groups[] = {19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
  for (std::size_t k = 0; k < std::size(groups); ++k) {
    const auto level = static_cast<std::uint8_t>(120 + 10 * k);
    area.emitters.push_back(
        group_puff(groups[k], {level, static_cast<std::uint8_t>(200 - 10 * k), 90}));
  }
  return area;
}

ObjectArea scene14_area() {
  ObjectArea area;
  area.placements.assign(Scene14Tables::kObjects, ObjectPlacement{});
  // The trail (9) and the rig's (18) go where they are started; 15 to 17 stand at the fixed point.
  area.emitters = {group_puff(9, {220, 140, 60}), group_puff(18, {90, 160, 230}),
                   group_puff(15, {230, 80, 80}, 23533, -200, 25256),
                   group_puff(16, {80, 230, 80}, 23500, -160, 25300),
                   group_puff(17, {230, 230, 120}, 23560, -180, 25200)};
  return area;
}

}  // namespace qel_testkit::worldmap
