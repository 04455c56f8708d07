// The game's LZSS unpacker, through which every overlay and most data files pass, the offset
// tables at the head of loaded blocks, the decoding of 16-bit character codes into game text
// through the system text's code table, and the message-text palettes.
#include "dialogue/dialogue.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

// No destination in the game program is larger than console RAM or reaches past its end: a size
// word beyond either can only be corrupt, and unpacking it whole would wrap round RAM over the
// resident program and hold the host for seconds.
constexpr u32 kLargestOutput = 0x200000;
constexpr u32 kRamStart = 0x80000000;
constexpr u32 kRamEnd = 0x80200000;

u32 bounded(u32 size, u32 destination) {
  const u32 base = qel_fold(destination);
  const u32 room = base >= kRamStart && base < kRamEnd ? kRamEnd - base : kLargestOutput;
  return size < room ? size : room;
}

// Offsets a block in RAM can hold before the end of RAM: a larger count is corrupt, and
// relocating it would wrap round RAM and run on for billions of passes.
u32 offsets_within_ram(u32 block) {
  const u32 base = qel_fold(block);
  if (base < kRamStart || base >= kRamEnd) return 0;
  return (kRamEnd - base) / 4 - 1;
}

}  // namespace

extern "C" {

// Groups of a flag byte (bit 0 first) and eight items: a literal byte, or a back-reference of
// 12-bit distance and length 3 to 18 copied forwards one byte at a time from the output itself.
// Valid streams end between groups; a broken one stops at the size word's end.
void text_unpack_lzss(u32 source, u32 destination) {
  const u32 size = bounded(folded<u32>(source), destination);
  if (size == 0) return;
  u32 in = source + 4;
  u32 out = destination;
  const u32 end = destination + size;
  for (;;) {
    const u32 flags = folded<u8>(in++);
    for (u32 bit = 0; bit < 8; bit++) {
      if (out == end) return;
      if ((flags >> bit & 1) == 0) {
        folded<u8>(out++) = folded<u8>(in++);
        continue;
      }
      const u32 b0 = folded<u8>(in);
      const u32 b1 = folded<u8>(in + 1);
      in += 2;
      const u32 distance = b0 | (b1 & 0x0F) << 8;
      for (u32 n = (b1 >> 4) + 3; n != 0 && out != end; n--, out++) {
        folded<u8>(out) = folded<u8>(out - distance);
      }
    }
    if (out == end) return;
  }
}

u32 text_unpack_lzss_alloc(u32 source, s32 placement) {
  const u32 block = heap_alloc(folded<u32>(source), placement);
  if (block != 0) text_unpack_lzss(source, block);
  return block;
}

// The count is read again on every pass, as the offsets after it change.
void text_relocate_offset_table(u32 block) {
  const u32 limit = offsets_within_ram(block);
  for (u32 i = 1; i <= folded<u32>(block) && i <= limit; i++) {
    folded<u32>(block + 4 * i) += block;
    qel_loop_poll();
  }
}

// A code's pair (first, second) is one text byte when first is 0, else two; a 0 ends the text.
void text_decode_codes(u32 codes, u32 destination, s32 count) {
  const u32 pairs = folded<u32>(at<u32>(text::kSystemResources) + 4 * text::kCodeTable);
  for (s32 i = 0; i < count; i++) {
    const u32 code = folded<u16>(codes);
    codes += 2;
    const u8 first = folded<u8>(pairs + 2 * code);
    const u8 second = folded<u8>(pairs + 2 * code + 1);
    if (first != 0) folded<u8>(destination++) = first;
    folded<u8>(destination++) = second;
    qel_loop_poll();
  }
  folded<u8>(destination) = 0;
}

// Queued, not awaited: the palette stays where it is.
void text_load_palette(s32 x, s32 y) {
  RECT area{static_cast<s16>(x), static_cast<s16>(y), text::kPaletteWidth, 1};
  LoadImage(reinterpret_cast<u32>(&area), text::kPalette);
  at<u16>(text::kPlane0Clut) = GetClut(x, y);
  at<u16>(text::kPlane1Clut) = GetClut(x + 16, y);
}

}  // extern "C"
