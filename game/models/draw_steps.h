// The face steps every model draw loop shares: projecting a record's vertices, the screen-limit
// test, the off-screen and dropped paths to the wide view's hooks, linking at a depth and the
// XY stores with their vertex-address links.
#pragma once

#include "gte/gte.h"
#include "hooks/reveals.h"
#include "hooks/scene.h"
#include "models/models.h"
#include "runtime/memory.h"

namespace models::steps {

using gte::data;

constexpr u32 kNclip = 0x1400006;
constexpr u32 kAvsz3 = 0x158002D;
constexpr u32 kAvsz4 = 0x168002E;
constexpr u32 kRecordBytes = 8;

// The hooks' order argument.
enum Order : u32 { kAverage = 0, kFarthest = 1, kNearest = 2 };

inline void load_vertex(u32 slot, u32 vertices, u32 index) {
  const u32 v = vertices + 8 * index;
  data(gte::VXY0 + 2 * slot) = folded<s32>(v);
  data(gte::VZ0 + 2 * slot) = folded<s16>(v + 4);
}

// Vertices 0 to 2 of the run's current record projected; the facing value (NCLIP's MAC0).
inline s32 project_three(ModelDrawRun& run, u32 xy[4]) {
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

inline u32 fourth_vertex(const ModelDrawRun& run) {
  return run.vertices + 8 * folded<u16>(run.source + 6);
}

// Vertex 3 alone; the four depths are then SZ0 to SZ3.
inline void project_fourth(const ModelDrawRun& run, u32 xy[4]) {
  load_vertex(0, run.vertices, folded<u16>(run.source + 6));
  qel_gte_rtps();
  xy[3] = static_cast<u32>(data(gte::SXY2));
}

// Some packed word below the y limit (unsigned) and some x below the x limit.
inline bool on_screen(const ModelDrawRun& run, const u32 xy[4], u32 n) {
  u32 smallest = xy[0];
  bool x_inside = false;
  for (u32 i = 0; i < n; i++) {
    if (xy[i] < smallest) smallest = xy[i];
    if ((xy[i] & 0xFFFF) < run.x_limit) x_inside = true;
  }
  return smallest < run.y_limit && x_inside;
}

inline void off_screen(ModelDrawRun& run, u32 n, u32 xy_stride, u32 tag, u32 order,
                       const u32 xy[4]) {
  if (at<u32>(kWideViewSwitch) == 0) return;
  const u32 c = at<u32>(kProjectionCounter);
  if (qel_present_face_visible(c, n, static_cast<s32>(run.x_limit + 1),
                               static_cast<s32>((run.y_limit >> 16) + 1)) != 0) {
    qel_reveal_kept(address_of(&run), n, xy_stride, tag >> 24, c, order, xy[0], xy[1], xy[2],
                    xy[3]);
  }
}

inline void dropped(ModelDrawRun& run, u32 n, u32 xy_stride, u32 tag, u32 order, const u32 xy[4]) {
  qel_reveal_dropped(address_of(&run), n, xy_stride, tag, order, xy[0], xy[1], xy[2], xy[3]);
}

inline void link_at_depth(ModelDrawRun& run, u32 depth, u32 tag) {
  const u32 entry = run.ot + 4 * (depth >> run.depth_shift);
  qel_link(address_of(&run), entry, folded<u32>(entry), tag);
}

// One XY word and its vertex-address link; `age` projections were made after the vertex's.
inline void store_xy(const ModelDrawRun& run, u32 offset, u32 value, u32 age) {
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

inline void store_quad(const ModelDrawRun& run, u32 xy_stride, const u32 xy[4]) {
  for (u32 i = 0; i < 4; i++) store_xy(run, 8 + i * xy_stride, xy[i], 3 - i);
}

inline void next_face(ModelDrawRun& run, u32 packet_bytes) {
  run.source += kRecordBytes;
  run.packet += packet_bytes;
  run.remaining -= 1;
}

inline void end_run(const ModelDrawRun& run) {
  at<u32>(kCurrentPacket) = run.packet;
  at<u32>(kDrawnPrimitiveCount) = run.drawn;
}

inline u32 smallest_of(const u32* z, u32 n) {
  u32 d = z[0];
  for (u32 i = 1; i < n; i++) d = z[i] < d ? z[i] : d;
  return d;
}
inline u32 largest_of(const u32* z, u32 n) {
  u32 d = z[0];
  for (u32 i = 1; i < n; i++) d = z[i] > d ? z[i] : d;
  return d;
}

}  // namespace models::steps
