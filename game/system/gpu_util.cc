// Graphics utilities between the modes and the graphics library: sine and cosine from the
// geometry table, rotation matrices, the panorama's wide-view wrapper and texture scrolls.
#include "hooks/reveals.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace gpu;

// Looks up fixed-point sines and cosines, builds rotation matrices from them, and wraps two
// drawing jobs: the panorama call and strips of texture that scroll sideways. An angle of 4096 is
// a full turn and a value of 4096 stands for 1.0, so products are shifted right by 12. The
// scroll's phases sit in a heap block whose address in the record also tells whether the scroll is
// active.
u32 table_entry(s32 angle) {
  return at<u32>(geometry::rcossin_tbl + 4 * (static_cast<u32>(angle) & 0xFFF));
}

s16& element(u32 matrix, u32 row, u32 column) { return folded<s16>(matrix + 6 * row + 2 * column); }

// One row of a scroll: the first `shift` pixels go to the right end, the rest to the left end.
void move_row(const TextureScroll& s, RECT& row, u16 shift, u32 destination_y) {
  const u32 row_address = reinterpret_cast<u32>(&row);
  // With w 64 and shift 16, columns 0-15 land at source_x + 48, then columns 16-63 land at
  // source_x.
  row.x = static_cast<s16>(s.x);
  row.w = static_cast<s16>(shift);
  MoveImage(row_address, s.source_x + s.w - shift, static_cast<s32>(destination_y));
  row.x = static_cast<s16>(s.x + shift);
  row.w = static_cast<s16>(s.w - shift);
  MoveImage(row_address, s.source_x, static_cast<s32>(destination_y));
}

}  // namespace

extern "C" {

s16 gpu_get_sin(s32 angle) { return static_cast<s16>(table_entry(angle)); }
s16 gpu_get_cos(s32 angle) { return static_cast<s16>(table_entry(angle) >> 16); }

void gpu_build_rotation_matrix(u32 angles, u32 m) {
  const s32 ax = folded<s16>(angles), ay = folded<s16>(angles + 2), az = folded<s16>(angles + 4);
  const s32 sx = gpu_get_sin(ax), cx = gpu_get_cos(ax);
  const s32 sy = gpu_get_sin(ay), cy = gpu_get_cos(ay);
  const s32 sz = gpu_get_sin(az), cz = gpu_get_cos(az);
  // Each product is shifted before any sum, which fixes the rounding: two products of 2048 give 0
  // + 0, while shifting their sum would give 1.
  const s32 t1 = (cz * -sy) >> 12;
  const s32 t2 = (sz * -sy) >> 12;
  element(m, 0, 0) = static_cast<s16>((cz * cy) >> 12);
  element(m, 0, 1) = static_cast<s16>((-(cy * sz)) >> 12);
  element(m, 0, 2) = static_cast<s16>(sy);
  element(m, 1, 0) = static_cast<s16>(((cx * sz) >> 12) - ((sx * t1) >> 12));
  element(m, 1, 1) = static_cast<s16>(((cz * cx) >> 12) + ((sx * t2) >> 12));
  element(m, 1, 2) = static_cast<s16>((-(cy * sx)) >> 12);
  element(m, 2, 0) = static_cast<s16>(((t1 * cx) >> 12) + ((sz * sx) >> 12));
  element(m, 2, 1) = static_cast<s16>(((cz * sx) >> 12) - ((cx * t2) >> 12));
  element(m, 2, 2) = static_cast<s16>((cy * cx) >> 12);
}

void gpu_draw_panorama(u32 panorama, u32 a, u32 b, u32 view, u32 entry, s32 buffer) {
  const u32 wide = at<u32>(kWideView);
  if (wide == 0 || at<u32>(kRevealPass) != 0) {
    qel_original_gpu_draw_panorama(panorama, a, b, view, entry, buffer);
    return;
  }
  // Read before the draw, so the backdrop fills get the entry's value from before the call.
  const u32 tag = folded<u32>(entry);
  qel_original_gpu_draw_panorama(panorama, a, b, view, entry, buffer);
  if ((wide & 0xFFFF) == 0) return;
  // Any bit from 9 to 15 means 512 or more, so 640 becomes 512 while 400 stays 400.
  const u32 width = (wide & 0xFE00) != 0 ? 512 : (wide & 0xFFFF);
  qel_reveal_backdrop_fills(entry, tag, width);
}

void gpu_free_panorama(u32 panorama) {
  // The test matters because heap_free treats 0 as a bad free, which is a fatal error unless
  // failures are quiet.
  if (panorama != 0) heap_free(panorama);
}

void gpu_update_texture_scroll(u32 scroll) {
  const TextureScroll& s = folded<TextureScroll>(scroll);
  if (s.phases == 0 || s.count == 0) return;
  RECT row{0, static_cast<s16>(s.y), 0, static_cast<s16>(s.step)};
  u32 destination_y = s.source_y;
  for (u32 i = 0; i < s.count; i++) {
    u16& phase = folded<u16>(s.phases + 2 * i);
    phase = static_cast<u16>(phase + folded<s8>(s.speeds + i));
    // The phase counts sixteenths of a pixel: with w 64, phase 40 shifts by 2, and phase -16
    // becomes 65535 and shifts by 63.
    const u16 shift =
        static_cast<u16>(qel_mips_remu(static_cast<u16>(static_cast<s16>(phase) >> 4), s.w));
    move_row(s, row, shift, destination_y);
    row.y = static_cast<s16>(row.y + s.step);
    destination_y += s.step;
    qel_loop_poll();
  }
}

void gpu_free_texture_scroll(u32 scroll) {
  TextureScroll& s = folded<TextureScroll>(scroll);
  if (s.phases == 0) return;
  heap_free(s.phases);
  // Clearing the address makes a second call, or a later update, return at once.
  s.phases = 0;
}

}  // extern "C"
