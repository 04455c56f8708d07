// The depth-ordered draw loops: each face projected on the coprocessor, culled against the
// screen limits and by its facing, ordered by its average, nearest or farthest depth, its
// screen words written into its ready packet and the packet linked into the ordering table.
// Faces the console drops are offered to the wide view. Also the run record, the linking
// step with its deferred list and the XY store with its vertex-address links.
#include "gte/gte.h"
#include "hooks/reveals.h"
#include "hooks/scene.h"
#include "models/models.h"
#include "runtime/memory.h"

using namespace models;
using gte::data;

namespace {

constexpr u32 kNclip = 0x1400006;
constexpr u32 kAvsz3 = 0x158002D;
constexpr u32 kAvsz4 = 0x168002E;
constexpr u32 kRecordBytes = 8;

// The hooks' order argument.
enum Order : u32 { kAverage = 0, kFarthest = 1, kNearest = 2 };

u32 address_of(const void* p) { return reinterpret_cast<u32>(p); }

void load_vertex(u32 slot, u32 vertices, u32 index) {
  const u32 v = vertices + 8 * index;
  data(gte::VXY0 + 2 * slot) = folded<s32>(v);
  data(gte::VZ0 + 2 * slot) = folded<s16>(v + 4);
}

// Vertices 0 to 2 of the run's current record projected; the facing value (NCLIP's MAC0).
s32 project_three(ModelDrawRun& run, u32 xy[4]) {
  run.first_pair = folded<u32>(run.source);
  run.third_index = folded<u16>(run.source + 4);
  load_vertex(0, run.vertices, run.first_pair & 0xFFFF);
  load_vertex(1, run.vertices, run.first_pair >> 16);
  load_vertex(2, run.vertices, run.third_index);
  qel_gte_rtpt();
  qel_gte_execute(kNclip);
  xy[0] = static_cast<u32>(data(gte::SXY0));
  xy[1] = static_cast<u32>(data(gte::SXY1));
  xy[2] = static_cast<u32>(data(gte::SXY2));
  xy[3] = 0;
  return data(gte::MAC0);
}

u32 fourth_vertex(const ModelDrawRun& run) {
  return run.vertices + 8 * folded<u16>(run.source + 6);
}

// Vertex 3 alone; the four depths are then SZ0 to SZ3.
void project_fourth(const ModelDrawRun& run, u32 xy[4]) {
  load_vertex(0, run.vertices, folded<u16>(run.source + 6));
  qel_gte_rtps();
  xy[3] = static_cast<u32>(data(gte::SXY2));
}

// Some packed word below the y limit (unsigned) and some x below the x limit.
bool on_screen(const ModelDrawRun& run, const u32 xy[4], u32 n) {
  u32 smallest = xy[0];
  bool x_inside = false;
  for (u32 i = 0; i < n; i++) {
    if (xy[i] < smallest) smallest = xy[i];
    if ((xy[i] & 0xFFFF) < run.x_limit) x_inside = true;
  }
  return smallest < run.y_limit && x_inside;
}

void off_screen(ModelDrawRun& run, u32 n, u32 xy_stride, u32 tag, u32 order, const u32 xy[4]) {
  if (at<u32>(kWideViewSwitch) == 0) return;
  const u32 c = at<u32>(kProjectionCounter);
  if (qel_present_face_visible(c, n, static_cast<s32>(run.x_limit + 1),
                               static_cast<s32>((run.y_limit >> 16) + 1)) != 0) {
    qel_reveal_kept(address_of(&run), n, xy_stride, tag >> 24, c, order, xy[0], xy[1], xy[2],
                    xy[3]);
  }
}

void dropped(ModelDrawRun& run, u32 n, u32 xy_stride, u32 tag, u32 order, const u32 xy[4]) {
  qel_reveal_dropped(address_of(&run), n, xy_stride, tag, order, xy[0], xy[1], xy[2], xy[3]);
}

void link_at_depth(ModelDrawRun& run, u32 depth, u32 tag) {
  const u32 entry = run.ot + 4 * (depth >> run.depth_shift);
  qel_link(address_of(&run), entry, folded<u32>(entry), tag);
}

// One XY word and its vertex-address link; `age` projections were made after the vertex's.
void store_xy(const ModelDrawRun& run, u32 offset, u32 value, u32 age) {
  const u32 address = run.packet + offset;
  folded<u32>(address) = value;
  if (at<u32>(kTracking) == 0) return;
  if ((address & 0x1FE00000) != 0 &&
      !(at<u32>(kLinkWindowStart) <= address && address < at<u32>(kLinkWindowEnd))) {
    return;
  }
  const u32 count = at<u32>(kLinkCount);
  const u32 counter = at<u32>(kProjectionCounter);
  u32* link = &at<u32>(kLinks + 16 * (count & 0xFFFF));
  link[0] = address & 0xFFFFFF;
  link[1] = value;
  link[2] = counter;
  link[3] = counter - age;
  at<u32>(kLinkCount) = count + 1;
}

void store_quad(const ModelDrawRun& run, u32 xy_stride, const u32 xy[4]) {
  for (u32 i = 0; i < 4; i++) store_xy(run, 8 + i * xy_stride, xy[i], 3 - i);
}

void next_face(ModelDrawRun& run, u32 packet_bytes) {
  run.source += kRecordBytes;
  run.packet += packet_bytes;
  run.remaining -= 1;
}

void end_run(const ModelDrawRun& run) {
  at<u32>(kCurrentPacket) = run.packet;
  at<u32>(kDrawnPrimitiveCount) = run.drawn;
}

u32 smallest_of(const u32* z, u32 n) {
  u32 d = z[0];
  for (u32 i = 1; i < n; i++) d = z[i] < d ? z[i] : d;
  return d;
}
u32 largest_of(const u32* z, u32 n) {
  u32 d = z[0];
  for (u32 i = 1; i < n; i++) d = z[i] > d ? z[i] : d;
  return d;
}

// The nearest and farthest loops index on the same scale as the average ones.
void begin_run(ModelDrawRun& run, u32 records, s32 count, u32 order) {
  qel_draw_begin(address_of(&run), records, count, 0);
  if (order != kAverage) run.depth_shift += 2;
}

u32 chosen_depth(const u32* z, u32 n, u32 order) {
  return order == kFarthest ? largest_of(z, n) : smallest_of(z, n);
}

// Triangles: the screen test before the facing; every face past both is counted, then one of
// depth 0 is dropped.
void draw_triangles(u32 records, s32 count, u32 xy_stride, u32 tag, u32 packet_bytes,
                    u32 order) {
  ModelDrawRun run;
  begin_run(run, records, count, order);
  u32 xy[4];
  for (; run.remaining != 0; next_face(run, packet_bytes)) {
    const s32 facing = project_three(run, xy);
    if (!on_screen(run, xy, 3)) {
      off_screen(run, 3, xy_stride, tag, order, xy);
      continue;
    }
    if (facing <= 0) {
      dropped(run, 3, xy_stride, tag, order, xy);
      continue;
    }
    u32 depth;
    if (order == kAverage) {
      qel_gte_execute(kAvsz3);
      depth = static_cast<u32>(data(gte::OTZ));
    } else {
      const u32 z[3] = {static_cast<u32>(data(gte::SZ1)), static_cast<u32>(data(gte::SZ2)),
                        static_cast<u32>(data(gte::SZ3))};
      depth = chosen_depth(z, 3, order);
    }
    run.drawn += 1;
    if (depth == 0) {
      dropped(run, 3, xy_stride, tag, order, xy);
      continue;
    }
    link_at_depth(run, depth, tag);
    qel_store_xy3(address_of(&run), xy_stride, xy[0], xy[1], xy[2]);
  }
  end_run(run);
}

// Quads: a back face goes to its own hook before the fourth vertex is projected; the average
// loop counts before its zero test, the others only the faces they link (any depth 0 drops).
void draw_quads(u32 records, s32 count, u32 xy_stride, u32 tag, u32 packet_bytes, u32 order) {
  ModelDrawRun run;
  begin_run(run, records, count, order);
  u32 xy[4];
  for (; run.remaining != 0; next_face(run, packet_bytes)) {
    if (project_three(run, xy) <= 0) {
      qel_reveal_dropped_quad(address_of(&run), fourth_vertex(run), xy_stride, tag, order);
      continue;
    }
    project_fourth(run, xy);
    if (!on_screen(run, xy, 4)) {
      off_screen(run, 4, xy_stride, tag, order, xy);
      continue;
    }
    u32 depth;
    bool zero;
    if (order == kAverage) {
      qel_gte_execute(kAvsz4);
      depth = static_cast<u32>(data(gte::OTZ));
      run.drawn += 1;
      zero = depth == 0;
    } else {
      const u32 z[4] = {static_cast<u32>(data(gte::SZ0)), static_cast<u32>(data(gte::SZ1)),
                        static_cast<u32>(data(gte::SZ2)), static_cast<u32>(data(gte::SZ3))};
      depth = chosen_depth(z, 4, order);
      zero = smallest_of(z, 4) == 0;
      if (!zero) run.drawn += 1;
    }
    if (zero) {
      dropped(run, 4, xy_stride, tag, order, xy);
      continue;
    }
    link_at_depth(run, depth, tag);
    store_quad(run, xy_stride, xy);
  }
  end_run(run);
}

}  // namespace

extern "C" {

void qel_draw_begin(u32 run_address, u32 records, s32 count, u32 reveal_kind) {
  ModelDrawRun& run = folded<ModelDrawRun>(run_address);
  run.source = records;
  run.remaining = static_cast<u32>(count);
  run.reveal_kind = reveal_kind;
  run.vertices = at<u32>(kCurrentVertices);
  run.drawn = at<u32>(kDrawnPrimitiveCount);
  run.packet = at<u32>(kCurrentPacket);
  run.ot = at<u32>(kOt);
  run.y_limit = at<u32>(kScreenYLimit);
  run.x_limit = at<u32>(kScreenXLimit);
  run.depth_shift = at<u32>(kOtDepthShift);
  run.color_records = at<u32>(kLitColorCache);
}

void qel_link(u32 run_address, u32 entry, u32 entry_value, u32 tag) {
  const ModelDrawRun& run = folded<ModelDrawRun>(run_address);
  if (at<u32>(kDeferredLinkSwitch) == 0) {
    folded<u32>(entry) = run.packet & 0xFFFFFF;
    folded<u32>(run.packet) = entry_value | tag;
    return;
  }
  const u32 count = at<u32>(kDeferredLinkCount);
  if (count >= kDeferredLinkCapacity) return;
  at<DeferredLink>(kDeferredLinks + sizeof(DeferredLink) * count) = {
      entry, run.packet, tag, at<u32>(kProjectionCounter)};
  at<u32>(kDeferredLinkCount) = count + 1;
}

void qel_store_xy3(u32 run_address, u32 xy_stride, u32 xy0, u32 xy1, u32 xy2) {
  const ModelDrawRun& run = folded<ModelDrawRun>(run_address);
  store_xy(run, 8, xy0, 2);
  store_xy(run, 8 + xy_stride, xy1, 1);
  store_xy(run, 8 + 2 * xy_stride, xy2, 0);
}

void qel_draw_avg_triangles(u32 records, s32 count, u32 xy_stride, u32 tag, u32 packet_bytes) {
  draw_triangles(records, count, xy_stride, tag, packet_bytes, kAverage);
}

void qel_draw_depth_triangles(u32 records, s32 count, u32 xy_stride, u32 tag, u32 packet_bytes,
                              s32 far) {
  draw_triangles(records, count, xy_stride, tag, packet_bytes, far ? kFarthest : kNearest);
}

void qel_draw_avg_quads(u32 records, s32 count, u32 xy_stride, u32 tag, u32 packet_bytes) {
  draw_quads(records, count, xy_stride, tag, packet_bytes, kAverage);
}

void qel_draw_depth_quads(u32 records, s32 count, u32 xy_stride, u32 tag, u32 packet_bytes,
                          s32 far) {
  draw_quads(records, count, xy_stride, tag, packet_bytes, far ? kFarthest : kNearest);
}

// Each routine forwards to its loop with the constants of its kind.
void model_draw_f3_avg(u32 r, u32 n) { qel_draw_avg_triangles(r, s32(n), 4, 0x04000000, 20); }
void model_draw_f3_near(u32 r, u32 n) { qel_draw_depth_triangles(r, s32(n), 4, 0x04000000, 20, 0); }
void model_draw_f3_far(u32 r, u32 n) { qel_draw_depth_triangles(r, s32(n), 4, 0x04000000, 20, 1); }
void model_draw_ft3_avg(u32 r, u32 n) { qel_draw_avg_triangles(r, s32(n), 8, 0x07000000, 32); }
void model_draw_ft3_near(u32 r, u32 n) { qel_draw_depth_triangles(r, s32(n), 8, 0x07000000, 32, 0); }
void model_draw_ft3_far(u32 r, u32 n) { qel_draw_depth_triangles(r, s32(n), 8, 0x07000000, 32, 1); }
void model_draw_g3_avg(u32 r, u32 n) { qel_draw_avg_triangles(r, s32(n), 8, 0x06000000, 28); }
void model_draw_g3_near(u32 r, u32 n) { qel_draw_depth_triangles(r, s32(n), 8, 0x06000000, 28, 0); }
void model_draw_g3_far(u32 r, u32 n) { qel_draw_depth_triangles(r, s32(n), 8, 0x06000000, 28, 1); }
void model_draw_gt3_avg(u32 r, u32 n) { qel_draw_avg_triangles(r, s32(n), 12, 0x09000000, 40); }
void model_draw_gt3_near(u32 r, u32 n) { qel_draw_depth_triangles(r, s32(n), 12, 0x09000000, 40, 0); }
void model_draw_gt3_far(u32 r, u32 n) { qel_draw_depth_triangles(r, s32(n), 12, 0x09000000, 40, 1); }
void model_draw_f4_avg(u32 r, u32 n) { qel_draw_avg_quads(r, s32(n), 4, 0x05000000, 24); }
void model_draw_f4_near(u32 r, u32 n) { qel_draw_depth_quads(r, s32(n), 4, 0x05000000, 24, 0); }
void model_draw_f4_far(u32 r, u32 n) { qel_draw_depth_quads(r, s32(n), 4, 0x05000000, 24, 1); }
void model_draw_ft4_avg(u32 r, u32 n) { qel_draw_avg_quads(r, s32(n), 8, 0x09000000, 40); }
void model_draw_ft4_near(u32 r, u32 n) { qel_draw_depth_quads(r, s32(n), 8, 0x09000000, 40, 0); }
void model_draw_ft4_far(u32 r, u32 n) { qel_draw_depth_quads(r, s32(n), 8, 0x09000000, 40, 1); }
void model_draw_g4_avg(u32 r, u32 n) { qel_draw_avg_quads(r, s32(n), 8, 0x08000000, 36); }
void model_draw_g4_near(u32 r, u32 n) { qel_draw_depth_quads(r, s32(n), 8, 0x08000000, 36, 0); }
void model_draw_g4_far(u32 r, u32 n) { qel_draw_depth_quads(r, s32(n), 8, 0x08000000, 36, 1); }
void model_draw_gt4_avg(u32 r, u32 n) { qel_draw_avg_quads(r, s32(n), 12, 0x0C000000, 52); }
void model_draw_gt4_near(u32 r, u32 n) { qel_draw_depth_quads(r, s32(n), 12, 0x0C000000, 52, 0); }
void model_draw_gt4_far(u32 r, u32 n) { qel_draw_depth_quads(r, s32(n), 12, 0x0C000000, 52, 1); }

}  // extern "C"
