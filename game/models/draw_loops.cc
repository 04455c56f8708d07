// The depth-ordered draw loops: each face projected on the coprocessor, culled against the
// screen limits and by its facing, ordered by its average, nearest or farthest depth, its
// screen words written into its ready packet and the packet linked into the ordering table.
// Faces the console drops are offered to the wide view. Also the run record, the linking
// step with its deferred list and the XY store with its vertex-address links.
#include "models/draw_steps.h"
#include "models/models.h"
#include "runtime/memory.h"

using namespace models;
using gte::data;

namespace {

using namespace models::steps;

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
void draw_triangles(u32 records, s32 count, u32 xy_stride, u32 tag, u32 packet_bytes, u32 order) {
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
  at<DeferredLink>(kDeferredLinks + sizeof(DeferredLink) * count) = {entry, run.packet, tag,
                                                                     at<u32>(kProjectionCounter)};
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
void model_draw_ft3_near(u32 r, u32 n) {
  qel_draw_depth_triangles(r, s32(n), 8, 0x07000000, 32, 0);
}
void model_draw_ft3_far(u32 r, u32 n) { qel_draw_depth_triangles(r, s32(n), 8, 0x07000000, 32, 1); }
void model_draw_g3_avg(u32 r, u32 n) { qel_draw_avg_triangles(r, s32(n), 8, 0x06000000, 28); }
void model_draw_g3_near(u32 r, u32 n) { qel_draw_depth_triangles(r, s32(n), 8, 0x06000000, 28, 0); }
void model_draw_g3_far(u32 r, u32 n) { qel_draw_depth_triangles(r, s32(n), 8, 0x06000000, 28, 1); }
void model_draw_gt3_avg(u32 r, u32 n) { qel_draw_avg_triangles(r, s32(n), 12, 0x09000000, 40); }
void model_draw_gt3_near(u32 r, u32 n) {
  qel_draw_depth_triangles(r, s32(n), 12, 0x09000000, 40, 0);
}
void model_draw_gt3_far(u32 r, u32 n) {
  qel_draw_depth_triangles(r, s32(n), 12, 0x09000000, 40, 1);
}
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
