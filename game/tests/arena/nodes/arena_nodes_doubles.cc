// Logging doubles of the heap and the model system's routines that the scene graph reaches: the
// heap hands out blocks upward and frees nothing, so a test sees exactly which blocks a routine
// gives back; the packet building fills its buffer with a pattern of the model's packet size.
#include "arena_nodes_ids.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace arena_nodes_test;

namespace {

u16 next_class = 0;

void log(u32 word) {
  u32& count = at<u32>(kLogCount);
  if (count < kLogCapacity) at<u32>(kLog + 4 * count) = word;
  count += 1;
}

void call(Call c, u32 a) {
  log(kTag | c);
  log(a);
}
void call(Call c, u32 a, u32 b) {
  call(c, a);
  log(b);
}
void call(Call c, u32 a, u32 b, u32 c3) {
  call(c, a, b);
  log(c3);
}

}  // namespace

extern "C" {

void heap_set_next_class(u16 block_class) { next_class = block_class; }
u32 heap_alloc(u32 size, s32) {
  u32& next = at<u32>(kHeapNext);
  if (next == 0) next = kHeapBase;
  const u32 block = next;
  next += (size + 15) & ~15u;
  call(kAlloc, next_class, size, block);
  return block;
}
void heap_free(u32 block) { call(kFree, block); }
void heap_delay_free(u32 block, s32 frames) { call(kDelayFree, block, static_cast<u32>(frames)); }

u32 model_start_morph(u32 model, s32 mode) {
  call(kStartMorph, model, static_cast<u32>(mode));
  return kMorphState;
}
void model_alloc_packet_buffers(u32 model, u32 first, u32 second) {
  const u32 size = static_cast<u32>(folded<SpriteModel>(model).packet_size);
  heap_set_next_class(2);
  const u32 block = heap_alloc(2 * size, 0);
  folded<u32>(first) = block;
  folded<u32>(second) = block + size;
}
void model_build_packets(u32 model, u32 packets, s32 mode) {
  call(kBuildPackets, model, packets, static_cast<u32>(mode));
  const u32 size = static_cast<u32>(folded<SpriteModel>(model).packet_size);
  for (u32 k = 0; k < size; k += 4) folded<u32>(packets + k) = 0x5EED0000 + k;
}
void model_set_clut_override(s32 x, s32 y) {
  call(kClutOverride, static_cast<u32>(x), static_cast<u32>(y));
}
void model_free_owned_block(u32 model) { call(kFreeOwnedBlock, model); }
s32 model_relocate_group(u32 group) {
  call(kRelocateGroup, group);
  return 1;
}
void model_load_image_list(u32 list, s16 mode_a, u32 x_a, u32 y_a, s16 mode_b, u16 x_b, u16 y_b) {
  call(kLoadImageList, list, static_cast<u32>(mode_a), x_a);
  log(y_a);
  log(static_cast<u32>(mode_b));
  log(x_b);
  log(y_b);
}
s32 LoadImage(u32 rect, u32 data) {
  const RECT& r = folded<RECT>(rect);
  call(kLoadImage, static_cast<u16>(r.x) | static_cast<u32>(static_cast<u16>(r.y)) << 16,
       static_cast<u16>(r.w) | static_cast<u32>(static_cast<u16>(r.h)) << 16, data);
  return 0;
}

void qel_loop_poll() {}

}  // extern "C"
