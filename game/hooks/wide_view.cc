// The wide-view tests: whether a piece the console discarded shows in the view the host will
// present (wider, pulled back or free), and the reveal ring that carries the pieces that do.
#include "gte/gte.h"
#include "hooks/scene.h"
#include "runtime/memory.h"

namespace {

using scene::projection;
using scene::wide_view;

using scene::reach_x;
using scene::reach_y;
using scene::within_margin;

// Truncation toward zero that saturates: the module's own conversion traps out of range.
s32 saturate(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return 0x7FFFFFFF;
  if (value <= -2147483648.0) return static_cast<s32>(0x80000000);
  return static_cast<s32>(value);
}

// Whether entries projected since `projection_count`, `vertices` of them, are still in the ring.
bool expired(u32 projection_count, u32 vertices) {
  return vertices + (at<u32>(scene::kProjectionCount) - projection_count) > scene::kRingEntries;
}

// One vertex where the shown view puts it; false when it is at or behind the near limit.
struct Placed {
  s32 x, y;
  double fx, fy;  // for the facing test: 24.8 screen values, or the re-projected offsets
};

// Inlined, so that the caller's vertices stay out of game memory.
[[gnu::always_inline]] inline bool place(const ProjectionEntry& entry, u32 pull_back, Placed& out) {
  const u32 h = entry.h & 0xFFFF;
  if (pull_back == 0) {
    if (h >= 2 * (entry.sz & 0xFFFF)) return false;
    out.x = entry.screen_x >> 16;
    out.y = entry.screen_y >> 16;
    out.fx = entry.screen_x >> 8;
    out.fy = entry.screen_y >> 8;
    return true;
  }
  const s64 z = static_cast<s64>(entry.view_z) + pull_back;
  if (static_cast<s64>(h) >= 2 * z) return false;
  const double px = static_cast<double>(entry.view_x) * h / static_cast<double>(z);
  const double py = static_cast<double>(entry.view_y) * h / static_cast<double>(z);
  out.x = saturate(static_cast<s16>(entry.offset & 0xFFFF) + px);
  out.y = saturate(static_cast<s16>(entry.offset >> 16) + py);
  out.fx = px;
  out.fy = py;
  return true;
}

bool inside(s32 v, s32 limit, s32 reach) {
  return v >= -reach && static_cast<s64>(v) < static_cast<s64>(limit) + reach;
}
bool inside_x(s32 x, s32 limit) { return inside(x, limit, reach_x()); }
bool inside_y(s32 y, s32 limit) { return inside(y, limit, reach_y()); }

}  // namespace

namespace scene {

// Back faces turned away by less than the margin angle still count, in view space.
bool within_margin(u32 first, u32 pull_back, u32 margin) {
  double p[3][3];
  for (u32 i = 0; i < 3; i++) {
    const ProjectionEntry& e = projection(first + i);
    p[i][0] = e.view_x;
    p[i][1] = e.view_y;
    p[i][2] = static_cast<double>(e.view_z) + pull_back;
  }
  double a[3], b[3];
  for (u32 k = 0; k < 3; k++) {
    a[k] = p[1][k] - p[0][k];
    b[k] = p[2][k] - p[0][k];
  }
  const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]};
  const double s = p[0][0] * n[0] + p[0][1] * n[1] + p[0][2] * n[2];
  if (s > 0) return true;
  const double sine = margin / scene::kMarginUnit;
  const double n2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  const double p2 = p[0][0] * p[0][0] + p[0][1] * p[0][1] + p[0][2] * p[0][2];
  return s * s < sine * sine * n2 * p2;
}

u32 slot_link(u32 slot) {
  const u32 word = folded<u32>(slot) & 0xFFFFFF;
  return word == 0xFFFFFF ? slot & 0xFFFFFF : word;
}

// One block copy each way: the translated code checks one range instead of every word.
void save_gte(GteCopy& copy) {
  __builtin_memcpy(copy.words, &at<u32>(kGteRegisters), sizeof copy.words);
}

void load_gte(const GteCopy& copy) {
  __builtin_memcpy(&at<u32>(kGteRegisters), copy.words, sizeof copy.words);
}

void load_gte_from(u32 address) {
  for (u32 i = 0; i < 64; i++) at<u32>(kGteRegisters + 4 * i) = folded<u32>(address + 4 * i);
}

void write_reveal(u32 link, u32 vertex_count, u32 projection_count, const u32* words, u32 count) {
  WideViewSettings& settings = wide_view();
  const u32 n = count < kRevealWordsMax ? count : kRevealWordsMax;
  RevealEntry& entry =
      at<RevealEntry>(kReveals + (settings.reveal_count & kRingMask) * kRevealBytes);
  entry.vertex_distances = 0;
  entry.projection_count = projection_count;
  entry.shape = n | (vertex_count & 0xFF) << 8;
  entry.link = link;
  for (u32 i = 0; i < n; i++) entry.words[i] = words[i];
  settings.reveal_count += 1;
}

}  // namespace scene

extern "C" {

u32 qel_present_face_visible(u32 projection_count, u32 vertex_count, s32 x_limit, s32 y_limit) {
  if (vertex_count != 3 && vertex_count != 4) return 0;
  if (expired(projection_count, vertex_count)) return 0;
  const WideViewSettings& settings = wide_view();
  if (settings.around != 0) return 1;
  // Read once: each read of game memory is checked on its own.
  const u32 pull_back = settings.pull_back;
  const u32 reach = settings.reach;
  const s32 x_reach = static_cast<s32>(reach & 0xFFFF), y_reach = static_cast<s32>(reach >> 16);
  const u32 first = projection_count - vertex_count;
  // The first three vertices by name: an array would live in game memory.
  Placed a{}, b{}, c{};
  bool horizontal = false;
  bool vertical = false;
  for (u32 i = 0; i < vertex_count; i++) {
    Placed p;
    if (!place(projection(first + i), pull_back, p)) return 0;
    horizontal = horizontal || inside(p.x, x_limit, x_reach);
    vertical = vertical || inside(p.y, y_limit, y_reach);
    if (i == 0) a = p;
    if (i == 1) b = p;
    if (i == 2) c = p;
  }
  if (!horizontal || !vertical) return 0;
  if (pull_back == 0) {
    const s64 x0 = static_cast<s64>(a.fx), y0 = static_cast<s64>(a.fy);
    const s64 cross = (static_cast<s64>(b.fx) - x0) * (static_cast<s64>(c.fy) - y0) -
                      (static_cast<s64>(c.fx) - x0) * (static_cast<s64>(b.fy) - y0);
    if (cross > 0) return 1;
  } else {
    const double cross = (b.fx - a.fx) * (c.fy - a.fy) - (c.fx - a.fx) * (b.fy - a.fy);
    if (cross > 0) return 1;
  }
  const u32 margin = settings.margin & 0xFFFF;
  if (margin == 0) return 0;
  return within_margin(first, pull_back, margin) ? 1 : 0;
}

u32 qel_present_points_visible(u32 projection_count) {
  constexpr u32 kPoints = 4;
  constexpr s32 kWidth = 320;
  constexpr s32 kHeight = 216;
  if (expired(projection_count, kPoints)) return 0;
  const WideViewSettings& settings = wide_view();
  if (settings.around != 0) return 1;
  bool horizontal = false;
  bool vertical = false;
  for (u32 i = 0; i < kPoints; i++) {
    Placed p;
    if (!place(projection(projection_count - kPoints + i), settings.pull_back, p)) return 0;
    horizontal = horizontal || inside_x(p.x, kWidth);
    vertical = vertical || inside_y(p.y, kHeight);
  }
  return horizontal && vertical ? 1 : 0;
}

u32 qel_present_square_visible(s32 x, s32 y, s32 z, s32 half_size, s32 picture_height, s32 extra_x,
                               s32 extra_y) {
  constexpr s64 kWidth = 320;
  const WideViewSettings& settings = wide_view();
  if (settings.around != 0) return 1;
  const s64 depth = static_cast<s64>(z) + settings.pull_back;
  const s64 h = static_cast<u32>(gte::control(gte::H)) & 0xFFFF;
  const s64 ofx = gte::control(gte::OFX) >> 16;
  const s64 ofy = gte::control(gte::OFY) >> 16;
  const s64 half = half_size;
  if (h >= 2 * (depth + half)) return 0;
  if (h >= 2 * (depth - half)) return 1;
  const s64 left = (x - half) * h / depth + ofx;
  const s64 right = (x + half) * h / depth + ofx;
  const s64 top = (y - half) * h / depth + ofy;
  const s64 bottom = (y + half) * h / depth + ofy;
  const s64 ex = static_cast<s64>(extra_x) + reach_x();
  const s64 ey = static_cast<s64>(extra_y) + reach_y();
  return left < ex + kWidth && right > -ex && top < ey + picture_height && bottom > -ey ? 1 : 0;
}

}  // extern "C"
