// The spark emitters: the record made at arena load with its shape's routines copied from the
// shape table, its pool of sparks, the five shapes' setup, reset and draw routines (primitives
// double-buffered in each spark), the six placement rules and the floor bounce. The tables'
// routines are console code addresses reached through the dispatchers.
#include "arena/effects.h"
#include "arena/stage.h"
#include "dispatch/dispatchers.h"
#include "dispatch/routines.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/system.h"

using namespace arena;

namespace {

// Builds emitters and the pools of sparks they own, and draws the sparks as points, lines or
// tiles. Creating an emitter copies its shape's routine addresses and spark size into the record;
// allocating the pool then runs the setup routine on each spark, which writes both of its
// primitives. A placement rule sets a spark's head, the reset routine gathers its trail there, and
// the draw routine projects the points and links the current buffer's primitive into the ordering
// table. Emitter colour must be set before the pool is allocated, since setup copies it.
Emitter& emitter_at(u32 e) { return folded<Emitter>(e); }
Spark& spark_at(u32 s) { return folded<Spark>(s); }
s16 low(s32 v) { return static_cast<s16>(v); }

// The first primitive gets its length, code and the emitter's colour; the second is its copy.
void set_up_primitive(u32 spark, u32 emitter, const SparkShapeLayout& l, u8 length, u8 code) {
  const u32 p = spark + l.prim;
  const Emitter& e = emitter_at(emitter);
  // The top byte is the length in words after the tag; the low 24 bits are the link that AddPrim
  // fills, so they are kept.
  folded<u32>(p) = static_cast<u32>(length) << 24 | (folded<u32>(p) & 0xFFFFFF);
  folded<u8>(p + 4) = e.r;
  folded<u8>(p + 5) = e.g;
  folded<u8>(p + 6) = e.b;
  folded<u8>(p + 7) = code;
}

// Must run last in a setup routine, because whatever is written to the first primitive afterwards
// would be missing in every other frame.
void copy_to_second(u32 spark, const SparkShapeLayout& l) {
  for (u32 k = 0; k < l.prim_bytes; k += 4)
    folded<u32>(spark + l.prim + l.prim_bytes + k) = folded<u32>(spark + l.prim + k);
}

// The path point k of a line spark.
u32 trail(u32 spark, u32 k) { return spark + kSparkTrail + 8 * k; }
void copy8(u32 to, u32 from) {
  folded<u32>(to) = folded<u32>(from);
  folded<u32>(to + 4) = folded<u32>(from + 4);
}

// The low bit of the buffer index picks the copy, so the primitive linked for the previous frame
// is not overwritten while it may still be drawing.
u32 current_prim(u32 spark, const SparkShapeLayout& l) {
  return spark + l.prim + (at<u8>(kBufferIndex) & 1) * l.prim_bytes;
}

void link(u32 ot, u32 prim, u8 length, s32 depth) {
  folded<u32>(prim) = static_cast<u32>(length) << 24 | (folded<u32>(prim) & 0xFFFFFF);
  AddPrim(ot + static_cast<u32>((depth & 0xFFFF) >> 4) * 4, prim);
}

// Reads the depth of the last vertex projected, so lines are sorted by their oldest point. It has
// to be called before anything else is projected.
s32 screen_depth() {
  s32 z = 0;
  qel_gte_stsz(address_of(&z));
  return z;
}

// Head (or a path point) minus the view origin, into a scratch vector.
void relative(u32 out, u32 point) {
  const SVECTOR& o = folded<SVECTOR>(at<u32>(kSparkViewOrigin));
  const SVECTOR& p = folded<SVECTOR>(point);
  folded<SVECTOR>(out) = {low(p.vx - o.vx), low(p.vy - o.vy), low(p.vz - o.vz), 0};
}

s32 rand_rem(s32 divisor) { return qel_mips_rem(libc_rand(), divisor); }

// origin + the current rotation applied to a local offset.
void place_rotated(const Emitter& e, u32 spark, SVECTOR local) {
  // Uses whatever rotation is loaded in the coprocessor; the emitter's own angles are not applied
  // here, so the caller must load the matrix first.
  VECTOR r;
  libgte_rotate_svector(address_of(&local), address_of(&r));
  Spark& s = spark_at(spark);
  s.x = low(e.origin.vx + r.vx);
  s.y = low(e.origin.vy + r.vy);
  s.z = low(e.origin.vz + r.vz);
}

}  // namespace

extern "C" {

u32 arena_spark_create_emitter(s16 shape) {
  heap_set_next_class(kEmitterHeapClass);
  const u32 a = heap_alloc(sizeof(Emitter), 0);
  Emitter& e = emitter_at(a);
  e.range = {4096, 4096, 4096, e.range.pad};
  e.spread = 1;
  e.placement = 0;
  e.unk2[0] = e.unk2[1] = e.unk2[2] = 0;
  e.base = {0, 0, 0, e.base.pad};
  e.angles = {0, 0, 0, e.angles.pad};
  e.turn = {0, 0, 0, e.turn.pad};
  e.gravity = 0;
  e.unk46 = 0;
  e.speed = 256;
  e.speed_range = 256;
  // Half the range, which centres the box rules on the origin: 4096 gives 2048, so offsets run
  // from -2048 to 2047. It is worked out only here, so code that changes range must also change
  // offset.
  e.offset = {low(e.range.vx / 2), low(e.range.vy / 2), low(e.range.vz / 2), e.offset.pad};
  e.place = at<u32>(kSparkPlacementRules);
  e.update = at<u32>(kSparkUpdateCallbacks);
  // Zero tells arena_spark_alloc_pool that there is no earlier pool to free.
  e.sparks = 0;
  e.shape = shape;
  e.unk64 = 0;
  e.unk68 = 0;
  e.life = 100;
  e.r = e.g = e.b = 255;
  const SparkShape& s = folded<SparkShape>(
      kSparkShapes + static_cast<u32>(static_cast<s32>(shape)) * sizeof(SparkShape));
  e.size = low(s.size);
  e.reset = s.reset;
  e.draw = s.draw;
  e.setup = s.setup;
  return a;
}

void arena_spark_alloc_pool(u32 emitter, s16 count) {
  Emitter& e = emitter_at(emitter);
  // Primitives live inside the sparks, so an ordering table may still point into the old pool; it
  // is therefore freed with a delay.
  if (e.sparks != 0) heap_delay_free(e.sparks, 3);
  e.count = count;
  heap_set_next_class(kSparkPoolHeapClass);
  // A count below 1 keeps an empty pool rather than a block sized by a negative product.
  const s32 bytes = count < 1 ? 0 : static_cast<s32>(e.size) * count;
  e.sparks = heap_alloc(static_cast<u32>(bytes), 0);
  for (s32 i = 0; i < count; i++) {
    // Sparks are e.size bytes apart, a size that depends on the shape, so the pool can't be
    // indexed as an array of Spark.
    const u32 s = e.sparks + static_cast<u32>(i * e.size);
    qel_icall_void_i32i32_c1e15438(e.setup, s, emitter);
    spark_at(s).life = 0;
    qel_loop_poll();
  }
}

// Ends the sparks but keeps the pool and its prepared primitives for reuse. The count it loops
// over is set by arena_spark_alloc_pool, which must have run before.
void arena_spark_stop_all(u32 emitter) {
  const Emitter& e = emitter_at(emitter);
  for (s32 i = 0; i < e.count; i++) {
    spark_at(e.sparks + static_cast<u32>(i * e.size)).life = 0;
    qel_loop_poll();
  }
}

void arena_spark_init_dot(u32 spark, u32 emitter) {
  set_up_primitive(spark, emitter, kDotLayout, 2, 0x6A);
  copy_to_second(spark, kDotLayout);
}

void arena_spark_init_line2(u32 spark, u32 emitter) {
  set_up_primitive(spark, emitter, kLine2Layout, 3, 0x42);
  copy_to_second(spark, kLine2Layout);
}

void arena_spark_init_line3(u32 spark, u32 emitter) {
  set_up_primitive(spark, emitter, kLine3Layout, 5, 0x48 | 2);
  // The terminator is the fifth word after the tag, behind the colour and three points, and must
  // be in place before the copy.
  folded<u32>(spark + kLine3Layout.prim + kLine3Layout.prim_bytes - 4) = kPolylineEnd;
  copy_to_second(spark, kLine3Layout);
}

void arena_spark_init_line4(u32 spark, u32 emitter) {
  set_up_primitive(spark, emitter, kLine4Layout, 6, 0x4C | 2);
  folded<u32>(spark + kLine4Layout.prim + kLine4Layout.prim_bytes - 4) = kPolylineEnd;
  copy_to_second(spark, kLine4Layout);
}

void arena_spark_init_tile(u32 spark, u32 emitter) {
  set_up_primitive(spark, emitter, kTileLayout, 3, 0x62);
  // One draw decides both sizes, so tiles are either 4 by 2 or 6 by 3.
  const s32 r = libc_rand();
  TILE& t = folded<TILE>(spark + kTileLayout.prim);
  t.w = low(4 + 2 * (r % 2));
  t.h = low(2 + r % 2);
  copy_to_second(spark, kTileLayout);
}

// Putting the trail on the head makes a reused spark start as a line of no length instead of a
// streak from where it last ended.
void arena_spark_reset_line2(u32 spark) { copy8(trail(spark, 0), spark); }

void arena_spark_reset_line3(u32 spark) {
  copy8(trail(spark, 1), spark);
  copy8(trail(spark, 0), spark);
}

void arena_spark_reset_line4(u32 spark) {
  copy8(trail(spark, 2), spark);
  copy8(trail(spark, 1), spark);
  copy8(trail(spark, 0), spark);
}

void arena_spark_draw_dot(u32 spark, u32 ot) {
  const u32 p = current_prim(spark, kDotLayout);
  s32 cue = 0, flag = 0;
  RotTransPers(spark, p + 8, address_of(&cue), address_of(&flag));
  link(ot, p, 2, screen_depth());
}

void arena_spark_draw_line2(u32 spark, u32 ot) {
  const u32 p = current_prim(spark, kLine2Layout);
  s32 cue = 0, flag = 0;
  RotTransPers(spark, p + 8, address_of(&cue), address_of(&flag));
  RotTransPers(trail(spark, 0), p + 12, address_of(&cue), address_of(&flag));
  const s32 z = screen_depth();
  // The trail takes the head only after both are projected, so each line runs from the position at
  // the last draw to the present one.
  copy8(trail(spark, 0), spark);
  link(ot, p, 3, z);
}

void arena_spark_draw_line3(u32 spark, u32 ot) {
  const u32 p = current_prim(spark, kLine3Layout);
  const u32 scratch = at<u32>(kSparkGteScratch);
  relative(scratch, spark);
  relative(scratch + 8, trail(spark, 0));
  relative(scratch + 16, trail(spark, 1));
  qel_gte_ldv3c(scratch);
  qel_gte_rtpt();
  // The oldest point is overwritten first; in the other order both trail points would end up on
  // the head.
  copy8(trail(spark, 1), trail(spark, 0));
  copy8(trail(spark, 0), spark);
  qel_gte_stsxy3(p + 8, p + 12, p + 16);
  link(ot, p, 5, screen_depth());
}

void arena_spark_draw_line4(u32 spark, u32 ot) {
  const u32 p = current_prim(spark, kLine4Layout);
  s32 cue = 0, flag = 0;
  RotTransPers4(spark, trail(spark, 0), trail(spark, 1), trail(spark, 2), p + 8, p + 12, p + 16,
                p + 20, address_of(&cue), address_of(&flag));
  const s32 z = screen_depth();
  // Shifts from the oldest end, as in the three-point line, so each point keeps the position of
  // one draw earlier than the next.
  copy8(trail(spark, 2), trail(spark, 1));
  copy8(trail(spark, 1), trail(spark, 0));
  copy8(trail(spark, 0), spark);
  link(ot, p, 6, z);
}

void arena_spark_draw_tile(u32 spark, u32 ot) {
  const u32 p = current_prim(spark, kTileLayout);
  const u32 scratch = at<u32>(kSparkGteScratch);
  relative(scratch, spark);
  qel_gte_ldv0(scratch);
  qel_gte_rtps();
  qel_gte_stsxy2(p + 8);
  link(ot, p, 3, screen_depth());
}

void arena_spark_place_at_origin(u32 emitter, u32 spark) {
  copy8(spark, emitter + __builtin_offsetof(Emitter, origin));
}

void arena_spark_place_in_box(u32 emitter, u32 spark) {
  const Emitter& e = emitter_at(emitter);
  Spark& s = spark_at(spark);
  // With a range of 100 and an offset of 50 the spark lands from 50 units below the origin's x to
  // 49 above it.
  s.x = low(e.origin.vx + rand_rem(e.range.vx) - e.offset.vx);
  s.y = low(e.origin.vy + rand_rem(e.range.vy) - e.offset.vy);
  s.z = low(e.origin.vz + rand_rem(e.range.vz) - e.offset.vz);
}

void arena_spark_place_in_rotated_box(u32 emitter, u32 spark) {
  const Emitter& e = emitter_at(emitter);
  const s16 x = low(rand_rem(e.range.vx) - e.offset.vx);
  const s16 y = low(rand_rem(e.range.vy) - e.offset.vy);
  const s16 z = low(rand_rem(e.range.vz) - e.offset.vz);
  place_rotated(e, spark, {x, y, z, 0});
}

void arena_spark_place_in_rotated_rect(u32 emitter, u32 spark) {
  const Emitter& e = emitter_at(emitter);
  const s16 x = low(rand_rem(e.range.vx) - e.offset.vx);
  const s16 z = low(rand_rem(e.range.vz) - e.offset.vz);
  place_rotated(e, spark, {x, 0, z, 0});
}

void arena_spark_place_in_rotated_ellipse(u32 emitter, u32 spark) {
  const Emitter& e = emitter_at(emitter);
  const s32 a = libc_rand();
  const s32 d = libc_rand();
  // The shift by 13 instead of 12 halves the result, so the range acts as a diameter: 100 reaches
  // at most 49 units out. The same d serves both axes, so equal ranges give x and z one radius.
  const s16 x = low((gpu_get_sin(a) * qel_mips_rem(d, e.range.vx)) >> 13);
  const s16 z = low((gpu_get_cos(a) * qel_mips_rem(d, e.range.vz)) >> 13);
  place_rotated(e, spark, {x, 0, z, 0});
}

void arena_spark_place_on_rotated_ring(u32 emitter, u32 spark) {
  const Emitter& e = emitter_at(emitter);
  const s16 x = low((gpu_get_sin(0) * e.range.vx) >> 12);
  // Centred by half the range itself, so the emitter's offset has no effect in this rule.
  const s16 y = low(rand_rem(e.range.vy) - e.range.vy / 2);
  const s16 z = low((gpu_get_cos(0) * e.range.vz) >> 12);
  place_rotated(e, spark, {x, y, z, 0});
}

void arena_spark_bounce_on_floor(u32 spark) {
  Spark& s = spark_at(spark);
  // y grows downward, so only a falling spark can bounce. The spark is not lifted back to the
  // floor, and this test keeps it from being turned round again while it rises from below.
  if (s.vy <= 0) return;
  VECTOR p = {s.x, s.y, s.z, 0};
  // Half the speed is lost at each bounce: 9 becomes -4, and 1 becomes 0.
  if (arena_stage_get_ground_height(address_of(&p), 0) < s.y) s.vy = low(-(s.vy / 2));
}

}  // extern "C"
