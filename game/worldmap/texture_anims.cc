// The area's two sets of texture animations: one record per animation of the set's section,
// animation i bound to the set's slot i, each starting on its first frame with one frame to go,
// so that the first change comes on the first frame played.
#include "runtime/runtime.h"
#include "system/system.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

struct Set {
  u32 section;
  u32 count;
  u32 records;
  u32 slots;
};
constexpr Set kFirst = {worldmap_texture_anim_section, worldmap_texture_anim_count,
                        worldmap_texture_anims, worldmap_texture_anim_slots};
constexpr Set kSecond = {worldmap_texture_anim2_section, worldmap_texture_anim2_count,
                         worldmap_texture_anims2, worldmap_texture_anim2_slots};

// A count whose records could not fit in console RAM asks the heap for more than RAM holds,
// which is its fatal error, rather than for a size that wrapped round to a small block.
constexpr u32 kRamBytes = 0x200000;
constexpr s32 kMostRecords = kRamBytes / sizeof(TexAnim);
constexpr u32 kNoSuchBlock = 2 * kRamBytes;

void create(const Set& set) {
  const u32 section = cell(set.section);
  const s32 n = folded<s32>(section);
  word(set.count) = n;
  const u32 bytes =
      n >= 0 && n <= kMostRecords ? sizeof(TexAnim) * static_cast<u32>(n) : kNoSuchBlock;
  const u32 block = heap_alloc(bytes, heap::kFirstFit);
  cell(set.records) = block;
  if (block == 0) return;  // a heap told to fail quietly gave none
  for (s32 i = 0; i < n; i++) {
    const u32 k = static_cast<u32>(i);
    TexAnim& r = folded<TexAnim>(block + sizeof(TexAnim) * k);
    r.pixels = section + folded<u32>(section + 4 + 4 * k);
    r.slot = set.slots + sizeof(TexAnimSlot) * k;
    r.frame = 0;
    r.countdown = 1;
    qel_loop_poll();
  }
}

}  // namespace

extern "C" {

void worldmap_texture_anim_create() { create(kFirst); }
void worldmap_texture_anim2_create() { create(kSecond); }
void worldmap_texture_anim_free() { heap_free(cell(worldmap_texture_anims)); }
void worldmap_texture_anim2_free() { heap_free(cell(worldmap_texture_anims2)); }

}  // extern "C"
