// The sprites-on-screen test module's entry: one case per routine under test, its arguments
// from the argument block, and a whole frame of sprites for the benchmark.
#include "sprite_screen_entries.h"

#include "dispatch/dispatchers.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace sprite_screen_test;

namespace {

// Word i sits at kArguments + 4 * i, so arg(2) reads 0x80042008. The block is eight words long,
// which bounds i to 0..7.
u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
// The same word read as signed: a cut of -8 is written as 0xFFFFFFF8 and comes back as -8.
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }
// Keeps only the low 16 bits, so 0xFFFF reads as -1 and 0x10000 as 0.
s16 harg(u32 i) { return static_cast<s16>(arg(i)); }

// Each environment is filled in before it is put in place. The last two calls set the projection:
// a point at depth z lands at x + px * h / z, so with (160, 120, 256) the point (10, 0, 256) shows
// at column 170.
void gpu_start(s32 x, s32 y, s32 h) {
  SetDefDrawEnv(kDrawEnv, 0, 320, 240);
  PutDrawEnv(kDrawEnv);
  SetDefDispEnv(kDispEnv, 0, 320, 240);
  PutDispEnv(kDispEnv);
  SetDispMask(1);
  SetGeomOffset(x, y);
  SetGeomScreen(h);
}

// One frame of a crowd (sprite addresses in a list): the frame's queue started, every sprite's
// next frame requested and built, drawn with its shadow into the table's entry 100, and the
// uploads run.
void run_frame(u32 list, u32 count, u32 table, u32 index) {
  // The frame number's low bit picks queue 0 or 1, so successive frames alternate between the two.
  sprite_queue_start_fill(static_cast<s32>(index & 1));
  for (u32 i = 0; i < count; i++) {
    // Neighbours take different frames and each sprite changes frame on every call: at index 0
    // sprite 0 asks for frame 1 and sprite 1 for frame 2, at index 1 the reverse. Only the sum's
    // parity counts, so wrapping does no harm.
    sprite_request_frame(at<u32>(list + 4 * i), static_cast<u16>(1 + ((index + i) & 1)));
  }
  // Comes after all the requests and before the first draw, so that the parts drawn are those of
  // the frame just asked for.
  sprite_build_pending_frames();
  // Entries are 4 bytes, so a table at 0x80044000 gives 0x80044190. The whole crowd shares this
  // one entry; the table is not drawn here, and the benchmark clears it after each frame.
  for (u32 i = 0; i < count; i++) sprite_draw(at<u32>(list + 4 * i), table + 4 * 100);
  sprite_queue_run_uploads();
}

// Routines without a result answer 0, the others pass theirs through. A number not listed falls
// out of the switch to 0xFFFFFFFF.
u32 system_entry(u32 entry) {
  switch (entry) {
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      return heap_alloc(arg(0), heap::kFirstFit);
    case kHeapFree:
      heap_free(arg(0));
      return 0;
    case kHeapCoalesce:
      heap_coalesce();
      return 0;
    case kCreate:
      // The resource is a full address, the four coordinates signed halfwords: (resource, 0, 480,
      // 512, 0) puts the palette at (0, 480) and the texture at (512, 0).
      return sprite_create(arg(0), harg(1), harg(2), harg(3), harg(4));
    case kDestroy:
      sprite_destroy(arg(0));
      return 0;
    case kReallocParts:
      sprite_realloc_parts_from_bottom(arg(0));
      return 0;
    case kSetScale:
      sprite_set_scale(arg(0), harg(1));
      return 0;
    case kStartAnimation:
      return sprite_start_animation(arg(0), sarg(1));
    case kGpuStart:
      gpu_start(sarg(0), sarg(1), sarg(2));
      return 0;
    case kClearOt:
      // Links the table backwards, each entry to the one before it, which is why kDrawOt must be
      // given the last entry to draw all of it.
      ClearOTagR(arg(0), sarg(1));
      return 0;
    case kDrawOt:
      DrawOTag(arg(0));
      return 0;
    case kSync:
      _sync();
      return 0;
    case kFrame:
      run_frame(arg(0), arg(1), arg(2), arg(3));
      return 0;
  }
  return 0xFFFFFFFF;
}

u32 queue_entry(u32 entry) {
  switch (entry) {
    case kAllocQueues:
      sprite_alloc_queues(sarg(0));
      return 0;
    case kFreeQueues:
      sprite_free_queues();
      return 0;
    case kStartFill:
      sprite_queue_start_fill(sarg(0));
      return 0;
    case kFreeLater:
      sprite_queue_free_later(arg(0));
      return 0;
    case kUpload:
      sprite_queue_upload(arg(0), sarg(1), sarg(2), sarg(3), sarg(4));
      return 0;
    case kRunUploads:
      sprite_queue_run_uploads();
      return 0;
    case kBuildFrame:
      sprite_build_frame(arg(0), sarg(1), arg(2));
      return 0;
    case kRequestFrame:
      sprite_request_frame(arg(0), static_cast<u16>(arg(1)));
      return 0;
    case kBuildPending:
      sprite_build_pending_frames();
      return 0;
  }
  return 0xFFFFFFFF;
}

u32 draw_entry(u32 entry) {
  switch (entry) {
    case kDraw:
      sprite_draw(arg(0), arg(1));
      return 0;
    case kDrawCutAbove:
      sprite_draw_cut_above(arg(0), arg(1), sarg(2));
      return 0;
    case kDrawCutBelow:
      sprite_draw_cut_below(arg(0), arg(1), sarg(2));
      return 0;
    case kDrawParts:
      sprite_draw_parts(arg(0), arg(1));
      return 0;
    case kPlainParts:
      // The three qel_original_ part drawers are called directly here, so a test can set them
      // beside the routines above.
      qel_original_sprite_draw_parts(arg(0), arg(1));
      return 0;
    case kPlainCutAbove:
      qel_original_sprite_draw_parts_cut_above(arg(0), arg(1), sarg(2));
      return 0;
    case kPlainCutBelow:
      qel_original_sprite_draw_parts_cut_below(arg(0), arg(1), sarg(2));
      return 0;
    case kSetDrawMatrix:
      sprite_set_draw_matrix(arg(0));
      return 0;
    case kPlainDrawMatrix:
      qel_original_sprite_set_draw_matrix(arg(0));
      return 0;
    case kSetViewMatrix:
      sprite_set_view_matrix(arg(0));
      return 0;
    case kSetOt:
      sprite_set_ot(arg(0));
      return 0;
    case kDrawShadow:
      sprite_draw_shadow(arg(0), arg(1));
      return 0;
  }
  return 0xFFFFFFFF;
}

u32 colour_entry(u32 entry) {
  switch (entry) {
    case kSetPartColor:
      sprite_set_part_color(arg(0), sarg(1), sarg(2), sarg(3));
      return 0;
    case kRecolorParts:
      sprite_recolor_parts(arg(0));
      return 0;
    case kSetBlendRate:
      sprite_set_blend_rate(arg(0), sarg(1));
      return 0;
    case kAddClampByte:
      // The value is cut to 8 bits before the call (0x1FF becomes 0xFF), while the delta goes in
      // whole.
      return sprite_add_clamp_byte(static_cast<u8>(arg(0)), arg(1));
    case kDarkenPixels:
      sprite_darken_pixels(sarg(0), sarg(1), arg(2), arg(3));
      return 0;
    case kNothing:
      // Reads no argument and calls nothing, so timing it gives the cost of entering the module
      // and this dispatch alone.
      return 0;
  }
  return 0xFFFFFFFF;
}

}  // namespace

// The three unnamed parameters are ignored because arguments travel in the block. Routing depends
// on the order of the Entry enum: a new entry must be added inside the range of the function that
// handles it.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  // The system entries form two ranges, 1..10 and 37..41. The second must be caught here, or it
  // would pass the tests below and end in colour_entry.
  if (entry <= kStartAnimation || (entry >= kGpuStart && entry <= kFrame)) {
    return system_entry(entry);
  }
  if (entry <= kBuildPending) return queue_entry(entry);
  if (entry <= kDrawShadow) return draw_entry(entry);
  // Takes what is left: 32..36, kNothing (42) and any larger number, which gets 0xFFFFFFFF.
  return colour_entry(entry);
}
