// The trail: five anchor points of the sprite's frame, four of them eased behind, a curve laid
// through them in two groups and drawn as sixteen textured quads of a strip without gaps.
#include "battle/effects/effects.h"
#include "dispatch/dispatchers.h"
#include "dispatch/routines.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/task.h"

namespace {

using namespace sprite;
using namespace battle_effects;

// The coprocessor's general interpolation with the products shifted right by 12.
constexpr u32 kInterpolateShifted = 0x4B98003D;
constexpr u32 kAnchors = 5;
constexpr u32 kSteps = 8;
// The group number picks the weight rows, eight to a group: group 0 uses rows 0 to 7, this one
// rows 32 to 39.
constexpr s32 kSecondGroup = 4;
constexpr u32 kLineBytes = 16, kQuadBytes = 40;
constexpr s32 kDepthLowering = 4;
constexpr s32 kLowestDepth = -1, kHighestDepth = 4093;  // entry z + 2 stays in 1 to 4095
constexpr u8 kGrey = 240;
constexpr s32 kDefaultWidth = 4;
// Texel position of video memory (1008, 496) within its page: the page starts at (960, 256), and
// 48 words of four 4-bit texels make u = 192, while 496 - 256 makes v = 240.
constexpr u8 kColumn = 0xC0, kTop = 240, kBottom = 247;

BattleTrail& trail_at(u32 block) { return folded<BattleTrail>(block); }
// Four halfwords in a row: x and y of the last quad's minus side, then of its plus side.
s16& corner(u32 n) { return at<s16>(kTrailLastCornerX2 + 2 * n); }

s32 animation_tag(const Sprite& s) { return static_cast<s8>(s.motion >> 24); }

// Half of the remaining distance, rounding toward zero, so a gap of one never closes.
s16 eased(s16 point, s16 anchor) { return static_cast<s16>(point + (anchor - point) / 2); }

struct Edge {
  s32 x, y;
};

// The half-width offset across the segment from (x0, y0) to (x1, y1).
Edge across(s32 x0, s32 y0, s32 x1, s32 y1, s32 width) {
  // A quarter turn (1,024 of 4,096) makes the angle perpendicular to the segment, and the mask
  // keeps it within the table. Dividing by 8,192 removes the table's scale of 4,096 and halves the
  // width: a segment running right with width 4 gives (0, 2).
  const s32 angle = (ratan2(y1 - y0, x1 - x0) + 1024) & 4095;
  const u32 entry = at<u32>(geometry::rcossin_tbl + 4 * static_cast<u32>(angle));
  const s32 sine = static_cast<s16>(entry & 0xFFFF), cosine = static_cast<s16>(entry >> 16);
  return {cosine * width / 8192, sine * width / 8192};
}

void put_xy(u32 at_address, s32 x, s32 y) {
  at<s16>(at_address) = static_cast<s16>(x);
  at<s16>(at_address + 2) = static_cast<s16>(y);
}

}  // namespace

extern "C" {

// Blends four consecutive points by one row of weights. Each product is shifted down by 12 and the
// sum by 2 more, so weights adding up to 16,384 keep the scale: four points at x = 100 then give
// 400 >> 2 = 100.
void battle_curve_eval_point(s32 group, s32 step, u32 points, u32 out) {
  const u32 row = at<u32>(kCurveCellWeights) + 16 * static_cast<u32>(8 * group + step);
  s32 sum[3] = {0, 0, 0};
  for (u32 k = 0; k < 4; ++k) {
    const SVECTOR& p = folded<SVECTOR>(points + 8 * k);
    VECTOR in = {p.vx, p.vy, p.vz, 0}, product = {};
    qel_gte_lddp(folded<u32>(row + 4 * k));
    qel_gte_ldlvl(address_of(&in));
    qel_gte_execute(kInterpolateShifted);
    qel_gte_stlvl(address_of(&product));
    sum[0] += product.vx;
    sum[1] += product.vy;
    sum[2] += product.vz;
  }
  VECTOR& o = folded<VECTOR>(out);
  o.vx = sum[0] >> 2;
  o.vy = sum[1] >> 2;
  o.vz = sum[2] >> 2;
}

// Leaves out untouched when the sprite has no parts renderer or no entry table, so callers must
// have filled it beforehand.
void battle_trail_get_anchors(u32 sprite, u32 out) {
  const Sprite& s = sprite_at(sprite);
  if ((s.render & kRenderSidesMask) != kRenderSidesParts || s.renderer == 0) return;
  const u32 table = renderer_of(s).entries;
  if (table == 0) return;
  for (u32 i = 0; i < kAnchors; ++i) {
    const u32 index = at<u8>(kTrailAnchorIndices + i);
    const SpriteRendererEntry& e =
        folded<SpriteRendererEntry>(table + sizeof(SpriteRendererEntry) * index);
    const s32 x = (s.motion & kMirror) != 0 ? -e.dx : e.dx;
    SVECTOR& o = folded<SVECTOR>(out + sizeof(SVECTOR) * i);
    // The divisor halves the offset as well as scaling it: 100 at scale 4,096 becomes 50.
    o.vx = static_cast<s16>(x * s.scale / 8192);
    o.vy = static_cast<s16>(e.dy * s.scale / 8192);
    o.vz = 0;
  }
}

u32 battle_trail_start(u32 sprite, u32 params) {
  const Sprite& s = sprite_at(sprite);
  const u32 block = task_alloc_two_node_task(kTrailBytes, s.block, kTrailUpdate, kTrailDraw, 0);
  if (block == 0) return 0;
  BattleTrail& t = trail_at(block);
  t.sprite = sprite;
  t.frame = s.frame;
  t.motion_tag = animation_tag(s);
  // Only the address is kept, and drawing reads through it later, so the bytes must outlive the
  // trail. The first byte is both the width and the flag for the first eight segments.
  t.params = params;
  t.blend = static_cast<s32>((s.render >> 5) & 7);
  const u8 width = folded<u8>(params);
  t.width = width != 0 ? width : kDefaultWidth;
  // Without an anchor table nothing is read: the points start at the block's zeroed bytes.
  for (u32 i = 0; i < kAnchors; ++i) t.anchors[i] = t.points[i] = {0, 0, 0, 0};
  // Points and anchors start equal, so nothing eases until the sprite's frame changes.
  battle_trail_get_anchors(sprite, address_of(&t.points[0]));
  battle_trail_get_anchors(sprite, address_of(&t.anchors[0]));
  return block;
}

void battle_trail_update(u32 task) {
  const u32 block = folded<Task>(task).data;
  BattleTrail& t = trail_at(block);
  const Sprite& s = sprite_at(t.sprite);
  // battle_trail_draw_segment receives only two points and takes the rest from these globals,
  // which keep their values until the next update writes them.
  at<u32>(kTrailColors) = t.params;
  at<s16>(kTrailColorCount) = static_cast<s16>(t.width);
  at<s16>(kTrailBlend) = static_cast<s16>(t.blend);
  at<s16>(kTrailDepth) = s.depth;
  // Anchors are read again only on a new frame; if that frame offers none, the old ones stay and
  // the points go on easing toward them.
  if (static_cast<s32>(s.frame) != t.frame) {
    t.frame = s.frame;
    battle_trail_get_anchors(t.sprite, address_of(&t.anchors[0]));
  }
  // With the anchor at 17, a point at 10 moves to 13, 15, 16 and stays there.
  for (u32 i = 1; i < kAnchors; ++i) {
    t.points[i].vx = eased(t.points[i].vx, t.anchors[i].vx);
    t.points[i].vy = eased(t.points[i].vy, t.anchors[i].vy);
    t.points[i].vz = eased(t.points[i].vz, t.anchors[i].vz);
  }
  // The first point is not eased, which keeps the head of the trail on the sprite while the others
  // lag.
  t.points[0] = t.anchors[0];
  // The trail lives only while the animation it started with is still playing. The destroy call
  // comes last because the block must not be touched after it.
  if (t.motion_tag == animation_tag(s) && (s.frame_bits & kScriptRunning) != 0) return;
  qel_icall_void_i32_6a4c9609(folded<Task>(task).destroy, block);
}

void battle_trail_draw(u32 task) {
  const u32 block = folded<Task>(task).data;
  BattleTrail& t = trail_at(block);
  sprite_set_draw_matrix(t.sprite);
  // The count picks the flag byte, the texture column and whether a quad has a predecessor to
  // join, so it must restart for each trail.
  at<s32>(kCurveSegmentsDrawn) = 0;
  const u32 first = address_of(&t.points[0]), second = address_of(&t.points[1]);
  VECTOR buffers[2] = {};
  u32 older = address_of(&buffers[0]), newer = address_of(&buffers[1]);
  // Two buffers swap roles, so each segment starts where the last one ended. Seven segments from
  // the first group, eight from the second and one to the last point make sixteen.
  battle_curve_eval_point(0, 0, first, older);
  for (s32 step = 1; step < static_cast<s32>(kSteps); ++step) {
    battle_curve_eval_point(0, step, first, newer);
    qel_icall_void_i32i32_c1e15438(kTrailSegmentRoutine, older, newer);
    const u32 swap = older;
    older = newer;
    newer = swap;
  }
  for (s32 step = 0; step < static_cast<s32>(kSteps); ++step) {
    battle_curve_eval_point(kSecondGroup, step, second, newer);
    qel_icall_void_i32i32_c1e15438(kTrailSegmentRoutine, older, newer);
    const u32 swap = older;
    older = newer;
    newer = swap;
  }
  VECTOR& end = folded<VECTOR>(newer);
  // The steps stop short of the curve's end, so the last segment goes to the fifth point itself.
  end = {t.points[4].vx, t.points[4].vy, t.points[4].vz, 0};
  qel_icall_void_i32i32_c1e15438(kTrailSegmentRoutine, older, newer);
}

void battle_trail_draw_segment(u32 from, u32 to) {
  const VECTOR& a = folded<VECTOR>(from);
  const VECTOR& b = folded<VECTOR>(to);
  // A segment without length has no direction to set a width across. Leaving here does not advance
  // the count, so the next segment takes this one's texture column.
  if (a.vx == b.vx && a.vy == b.vy && a.vz == b.vz) return;
  if (!queue_has_room(kLineBytes)) return;
  // The line is never linked for drawing; its packet only holds the two projected ends, read back
  // below.
  const u32 line = queue_take(kLineBytes);
  SetLineF2(line);
  const s32 blend = at<s16>(kTrailBlend);
  SetSemiTrans(line, blend != 0 ? 1 : 0);
  at<u8>(line + 4) = kGrey;
  at<u8>(line + 5) = kGrey;
  at<u8>(line + 6) = kGrey;
  const s32 drawn = at<s32>(kCurveSegmentsDrawn);
  // Segments 0 to 7 read the first parameter byte, 8 to 15 the second.
  const u8 flag = folded<u8>(at<u32>(kTrailColors) + static_cast<u32>(drawn / 8));
  SVECTOR ends[2] = {{static_cast<s16>(a.vx), static_cast<s16>(a.vy), static_cast<s16>(a.vz), 0},
                     {static_cast<s16>(b.vx), static_cast<s16>(b.vy), static_cast<s16>(b.vz), 0}};
  u32 third = 0, flags = 0;
  s32 interpolation = 0;
  RotTransPers3(address_of(&ends[0]), address_of(&ends[1]), address_of(&ends[1]), line + 8,
                line + 12, address_of(&third), address_of(&interpolation), address_of(&flags));
  s32 z = at<s16>(kTrailDepth);
  // A lower entry is drawn later, so a zero flag brings the segment forward. With sprite depth 3
  // it becomes -1 and lands in entry 1; with depth 2 it becomes -2 and is not drawn.
  if (flag == 0) z -= kDepthLowering;
  if (z < kLowestDepth || z > kHighestDepth) return;
  const s32 x0 = at<s16>(line + 8), y0 = at<s16>(line + 10);
  const s32 x1 = at<s16>(line + 12), y1 = at<s16>(line + 14);
  const Edge e = across(x0, y0, x1, y1, at<s16>(kTrailColorCount));
  if (!queue_has_room(kQuadBytes)) return;
  const u32 quad = queue_take(kQuadBytes);
  SetPolyFT4(quad);
  SetShadeTex(quad, 1);
  at<u8>(quad + 4) = kGrey;
  at<u8>(quad + 5) = kGrey;
  at<u8>(quad + 6) = kGrey;
  at<u16>(quad + 22) = GetTPage(0, blend != 0 ? blend - 1 : 0, 1008, 496);
  at<u16>(quad + 14) = GetClut(1008, 494);
  // Each quad shows one texel column, so the eight columns repeat once over sixteen segments: quad
  // 9 spans u 193 to 194.
  const u8 k = static_cast<u8>(drawn & 7);
  at<u8>(quad + 12) = at<u8>(quad + 28) = static_cast<u8>(kColumn + k);
  at<u8>(quad + 20) = at<u8>(quad + 36) = static_cast<u8>(kColumn + 1 + k);
  at<u8>(quad + 13) = at<u8>(quad + 21) = kTop;
  at<u8>(quad + 29) = at<u8>(quad + 37) = kBottom;
  // Only the first quad works out its own starting edge. Later ones reuse the stored end of the
  // quad before, which closes the gaps a change of direction would open.
  if (drawn == 0) {
    put_xy(quad + 8, x0 - e.x, y0 - e.y);
    put_xy(quad + 16, x0 + e.x, y0 + e.y);
  } else {
    put_xy(quad + 8, corner(0), corner(1));
    put_xy(quad + 16, corner(2), corner(3));
  }
  put_xy(quad + 24, x1 - e.x, y1 - e.y);
  put_xy(quad + 32, x1 + e.x, y1 + e.y);
  corner(0) = static_cast<s16>(x1 - e.x);
  corner(1) = static_cast<s16>(y1 - e.y);
  corner(2) = static_cast<s16>(x1 + e.x);
  corner(3) = static_cast<s16>(y1 + e.y);
  AddPrim(at<u32>(kSpriteOt) + 4 * static_cast<u32>(z + 2), quad);
  // Reached only once a quad is linked, so after a skipped segment the next quad joins the last
  // one drawn.
  at<s32>(kCurveSegmentsDrawn) = drawn + 1;
}

}  // extern "C"
