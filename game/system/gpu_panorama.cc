// The constructors of the panorama backdrop and of texture scrolls, both on the game heap under
// owner tag 4; the drawer and the scroll update fill in the rest every frame.
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

// Builds two kinds of record: a panorama of textured quads with optional colour fills, and a
// texture scroll with a phase for each of its parts. The panorama is one heap block whose
// primitives get their lengths, codes and fixed coordinates here, so that later drawing need not
// set them. A failed allocation yields 0 from the panorama constructor and a zero phases field in
// the scroll.
constexpr u16 kOwnerTag = 4;
constexpr u32 kPanoramaSize = 844;
constexpr u32 kQuadSize = 40;
constexpr u32 kQuads = 0;
// The offsets follow from the counts: 16 quads of 40 bytes end at 640, 4 fills of 24 at 736, and 2
// fades of 36 at 808, where the remaining 36 bytes hold the other fields.
constexpr u32 kFills = 640;
constexpr u32 kFillSize = 24;
constexpr u32 kFades = 736;
constexpr u32 kFadeSize = 36;

static_assert(sizeof(Panorama) == kPanoramaSize);

// Copies three bytes and leaves the fourth alone, because in a primitive's first colour word that
// byte is the command code.
void set_colour(u32 p, u32 colour) {
  folded<u8>(p + 4) = folded<u8>(colour);
  folded<u8>(p + 5) = folded<u8>(colour + 1);
  folded<u8>(p + 6) = folded<u8>(colour + 2);
}

// The stride is 4 for flat primitives and 8 for shaded ones, where a colour word stands between
// the vertices.
void set_x(u32 p, u32 vertex, s16 x, u32 stride) { folded<s16>(p + 8 + stride * vertex) = x; }
void set_y(u32 p, u32 vertex, s16 y, u32 stride) { folded<s16>(p + 10 + stride * vertex) = y; }

// A band: both edges at x 0 and 320, the rows left open for the drawer except where given.
void band(u32 p, u32 colour) {
  SetPolyF4(p);
  set_colour(p, colour);
  // Odd vertices are on the right; 0 and 1 form the upper edge, 2 and 3 the lower.
  for (u32 vertex = 0; vertex < 4; vertex++) set_x(p, vertex, (vertex & 1) ? 320 : 0, 4);
}

void fade(u32 p, u32 upper, u32 lower) {
  set_colour(p, upper);
  set_colour(p + 8, upper);
  set_colour(p + 16, lower);
  set_colour(p + 24, lower);
  SetPolyG4(p);
  for (u32 vertex = 0; vertex < 4; vertex++) set_x(p, vertex, (vertex & 1) ? 320 : 0, 8);
}

// Takes three colours of four bytes: the first for the top bands, the second and third for the two
// ends of the fades, the third again for the bottom bands. Top bands are pinned to row 0 and
// bottom bands to row 240.
void build_colours(u32 record, u32 colours) {
  for (u32 i = 0; i < 2; i++) {
    const u32 p = record + kFills + kFillSize * i;
    band(p, colours);
    set_y(p, 0, 0, 4);
    set_y(p, 1, 0, 4);
    qel_loop_poll();
  }
  for (u32 i = 0; i < 2; i++) {
    fade(record + kFades + kFadeSize * i, colours + 4, colours + 8);
    qel_loop_poll();
  }
  for (u32 i = 2; i < 4; i++) {
    const u32 p = record + kFills + kFillSize * i;
    band(p, colours + 8);
    set_y(p, 2, 240, 4);
    set_y(p, 3, 240, 4);
    qel_loop_poll();
  }
}

}  // namespace

extern "C" {

u32 qel_adapt_gpu_create_panorama(u32 tex_x, u32 tex_y, u32 width, u32 height, u32 clut_x,
                                  u32 clut_y, u32 mode, u32 turn, u32 direction, u32 colours,
                                  u32 fill_scale, u32 fade_range, u32 fade_start) {
  // The tag has to be selected before the allocation that it applies to.
  heap_select_owner_tag(kOwnerTag, 0);
  const u32 record = heap_alloc(kPanoramaSize, heap::kFirstFit);
  if (record == 0) return 0;
  Panorama& p = folded<Panorama>(record);
  const s32 vz = folded<s32>(direction + 8);
  p.width = static_cast<u16>(width);
  p.height = static_cast<u16>(height);
  p.vx = static_cast<s16>(folded<s32>(direction));
  p.vy = static_cast<s16>(folded<s32>(direction + 4));
  p.vz = static_cast<s16>(vz);
  p.fill_scale = static_cast<s16>(fill_scale);
  p.fade_range = static_cast<s16>(fade_range);
  p.fade_start = static_cast<s16>(fade_start);
  // The turn is cut to 16 bits and takes the sign of the direction's z: turn 16 with z -1 is
  // stored as -16.
  p.turn = vz < 0 ? -static_cast<s32>(static_cast<u16>(turn)) : static_cast<u16>(turn);
  p.tex_x = static_cast<s16>(tex_x);
  p.tex_y = static_cast<s16>(tex_y);
  p.mode = static_cast<s16>(mode);
  // Row within a 256-line texture page: tex_y 300 gives 44.
  p.v = static_cast<s16>(tex_y & 0xFF);
  const u16 clut = GetClut(static_cast<s32>(clut_x), static_cast<s32>(clut_y));
  for (u32 i = 0; i < 16; i++) {
    const u32 quad = record + kQuads + kQuadSize * i;
    SetPolyFT4(quad);
    // Must follow SetPolyFT4, which rewrites the code byte; the bit turns 0x2C into 0x2D, so the
    // texture is drawn without colour shading.
    SetShadeTex(quad, 1);
    folded<u16>(quad + 14) = clut;
    qel_loop_poll();
  }
  // With no colours the bands and fades stay unwritten, and fill 0 records that they must not be
  // used.
  if (colours == 0) {
    p.fill = 0;
    return record;
  }
  p.fill = 1;
  build_colours(record, colours);
  return record;
}

void qel_adapt_gpu_init_texture_scroll(u32 scroll, u32 x, u32 y, u32 w, u32 h, u32 count,
                                       u32 source_x, u32 source_y, u32 speeds) {
  heap_select_owner_tag(kOwnerTag, 0);
  TextureScroll& s = folded<TextureScroll>(scroll);
  s.x = static_cast<u16>(x);
  s.y = static_cast<u16>(y);
  s.w = static_cast<u16>(w);
  s.h = static_cast<u16>(h);
  // Height of one part, by signed 16-bit division: height 64 in 4 parts gives 16.
  s.step = static_cast<u16>(qel_mips_div(static_cast<s16>(h), static_cast<s16>(count)));
  s.count = static_cast<u16>(count);
  s.source_x = static_cast<u16>(source_x);
  s.source_y = static_cast<u16>(source_y);
  // Just the address is kept, so the speeds must outlive the scroll.
  s.speeds = speeds;
  s.phases = heap_alloc(2 * count, heap::kFirstFit);
  if (s.phases == 0 || static_cast<s32>(count) <= 0) return;
  for (u32 i = 0; i < count; i++) {
    folded<u16>(s.phases + 2 * i) = 0;
    qel_loop_poll();
  }
}

}  // extern "C"
