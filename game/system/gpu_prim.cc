// Primitive setters, the drawing-setting packets that change the GPU's state inside a list,
// texture-page and palette identifiers, and the reader of TIM images.
#include "runtime/memory.h"
#include "system/gpu.h"

namespace {

using namespace gpu;

// Writes the fixed parts of primitives and state packets, packs texture-page and palette
// identifiers, and steps through TIM images. The setters fill in the length and command code but
// no vertices, and mostly leave links to the list functions. OpenTIM stores a cursor that ReadTIM
// uses and moves on, so the two share one position and cannot read two files in turn.
constexpr u32 kTimId = 0x10;

// Byte 3 is the top of the tag, the count of words after it; byte 7 is the command above the three
// colour bytes, which are kept.
void set_length_and_code(u32 p, u8 length, u8 code) {
  folded<u8>(p + 3) = length;
  folded<u8>(p + 7) = code;
}

void set_code_bit(u32 p, u8 bit, s32 on) {
  u8& code = folded<u8>(p + 7);
  code = on ? (code | bit) : (code & ~bit);
}

void set_length(u32 p, u8 length) { folded<u8>(p + 3) = length; }
u32& code_word(u32 packet, u32 i) { return folded<u32>(packet + 4 + 4 * i); }

}  // namespace

extern "C" {

void SetLineF2(u32 p) { set_length_and_code(p, 3, 0x40); }
void SetLineF3(u32 p) {
  set_length_and_code(p, 5, 0x48);
  // A polyline runs until its end mark, which fills the fifth word, after the colour and three
  // vertices.
  folded<u32>(p + 20) = 0x55555555;
}
void SetPolyF4(u32 p) { set_length_and_code(p, 5, 0x28); }
void SetPolyFT3(u32 p) { set_length_and_code(p, 7, 0x24); }
// Nine words: one for colour and two for each of four corners, position and texture coordinates.
void SetPolyFT4(u32 p) { set_length_and_code(p, 9, 0x2C); }
void SetPolyG4(u32 p) { set_length_and_code(p, 8, 0x38); }
void SetPolyGT3(u32 p) { set_length_and_code(p, 9, 0x34); }
void SetPolyGT4(u32 p) { set_length_and_code(p, 12, 0x3C); }
void SetSprt(u32 p) { set_length_and_code(p, 4, 0x64); }
void SetTile(u32 p) { set_length_and_code(p, 3, 0x60); }

// Changes a bit in the code byte, so it has to come after the primitive's own setter, which would
// overwrite it.
void SetSemiTrans(u32 p, s32 on) { set_code_bit(p, 0x02, on); }
void SetShadeTex(u32 p, s32 on) { set_code_bit(p, 0x01, on); }

void SetDrawArea(u32 packet, u32 rect_address) {
  const RECT& r = folded<RECT>(rect_address);
  set_length(packet, 2);
  code_word(packet, 0) = gpu_corner_word(0xE3000000, r.x, r.y);
  // The GPU's far corner is inclusive, hence the -1: a 320 by 240 area at 0, 0 ends at 319, 239.
  code_word(packet, 1) = gpu_corner_word(0xE4000000, r.x + r.w - 1, r.y + r.h - 1);
}

void SetDrawOffset(u32 packet, u32 offset) {
  set_length(packet, 2);
  code_word(packet, 0) = gpu_offset_word(folded<u16>(offset), folded<u16>(offset + 2));
  // A zero word is a no-op that fills the packet to its length of 2.
  code_word(packet, 1) = 0;
}

void SetDrawMode(u32 packet, s32 dfe, s32 dtd, s32 tpage, u32 tw) {
  set_length(packet, 2);
  code_word(packet, 0) = gpu_mode_word(dfe, dtd, static_cast<u32>(tpage));
  code_word(packet, 1) = get_tw(tw);
}

void SetDrawTPage(u32 packet, s32 dfe, s32 dtd, s32 tpage) {
  set_length(packet, 1);
  // Bits 9 and 10 of tpage are masked out and come from dtd and dfe instead: tpage 10 with both
  // set gives 0xE100060A.
  code_word(packet, 0) =
      0xE1000000 | (static_cast<u32>(tpage) & 0x9FF) | (dfe ? 0x400 : 0) | (dtd ? 0x200 : 0);
}

void SetTexWindow(u32 packet, u32 tw) {
  set_length(packet, 2);
  code_word(packet, 0) = get_tw(tw);
  code_word(packet, 1) = 0;
}

void SetDrawMove(u32 packet, u32 rect_address, s32 x, s32 y) {
  const RECT& r = folded<RECT>(rect_address);
  // An empty rectangle gets length 0, so the packet can stay linked in a list and sends nothing.
  set_length(packet, (r.w == 0 || r.h == 0) ? 0 : 5);
  code_word(packet, 0) = 0x01000000;
  code_word(packet, 1) = 0x80000000;
  code_word(packet, 2) = rect_first_word(r);
  code_word(packet, 3) = static_cast<u32>(y) << 16 | (static_cast<u32>(x) & 0xFFFF);
  code_word(packet, 4) = rect_second_word(r);
}

// The window is given in units of 8 pixels, its size as a negated mask: x 128 and width 64, with y
// and height 0, give 0xE2004018. A null address gives 0, a no-op, so the calling packet keeps its
// length.
u32 get_tw(u32 tw) {
  if (tw == 0) return 0;
  const RECT& r = folded<RECT>(tw);
  return 0xE2000000 | (static_cast<u32>(r.y >> 3) & 0x1F) << 15 |
         (static_cast<u32>(r.x >> 3) & 0x1F) << 10 | (static_cast<u32>((-r.h) >> 3) & 0x1F) << 5 |
         (static_cast<u32>((-r.w) >> 3) & 0x1F);
}

// The page base steps by 64 pixels across and 256 lines down: tp 1, abr 0, x 640, y 256 give 0x9A.
// Bit 9 of y moves up to bit 11.
u16 GetTPage(s32 tp, s32 abr, s32 x, s32 y) {
  return static_cast<u16>((tp & 3) << 7 | (abr & 3) << 5 | (y & 0x100) >> 4 | (x & 0x3FF) >> 6 |
                          (y & 0x200) << 2);
}

// The low four bits of x are dropped, so palettes must start on a multiple of 16: x 320, y 480
// give 0x7814.
u16 GetClut(s32 x, s32 y) { return static_cast<u16>(y << 6 | ((x >> 4) & 0x3F)); }

void OpenTIM(u32 address) { at<u32>(kTimCursor) = address; }

u32 ReadTIM(u32 image_address) {
  const u32 p = at<u32>(kTimCursor);
  // On a wrong id neither the cursor nor the image record changes, so a caller can loop until 0 is
  // returned.
  if (folded<u32>(p) != kTimId) return 0;
  TimImage& image = folded<TimImage>(image_address);
  image.mode = folded<u32>(p + 4);
  u32 pixels;
  u32 advance;
  if (image.mode & 8) {
    image.crect = p + 12;
    image.caddr = p + 20;
    // The block length includes its own 12-byte header. A length of 44 puts the pixel block at p +
    // 52, and advance is 52 as well.
    const u32 palette_length = folded<u32>(p + 8);
    pixels = p + 8 + (palette_length & ~3u);
    advance = 4 * (palette_length / 4 + 2);
  } else {
    image.crect = 0;
    image.caddr = 0;
    pixels = p + 8;
    advance = 8;
  }
  image.prect = pixels + 4;
  image.paddr = pixels + 12;
  at<u32>(kTimCursor) = p + advance + (folded<u32>(pixels) & ~3u);
  return image_address;
}

}  // extern "C"
