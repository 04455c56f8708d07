// The panorama backdrop as the console draws it (a wrapping texture strip that scrolls with the
// camera's heading, a top fill, a gradient and a bottom fill, 320 pixels wide), the wide bands
// that continue the strip beside the picture, and the side pieces of full-width fills.
#include "gte/gte.h"
#include "hooks/reveals.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace {

using namespace reveal::panorama;

constexpr s32 kPictureWidth = 320;
constexpr s32 kPictureHeight = 240;
// The bands reach at most this many pixels past either side of the picture, however wide the view
// is.
constexpr s32 kSideLimit = 512;
// The largest shrink. The drawing code divides by shrink + 256, so 256 shows the strip at half
// size and 0 at full size.
constexpr s32 kFullShrink = 256;
constexpr u32 kStripWords = 9;
constexpr u32 kEndMarker = 0xFFFFFF;
// Ends the walk over a list that never meets its end word or the end marker.
constexpr u32 kChainLimit = 256;
constexpr u32 kFillLimit = 16;
// A texture only a pixel wide or less at this shrink lays zero-width strips forever.
constexpr u32 kZeroStripLimit = 8;

Panorama& record(u32 panorama) { return folded<Panorama>(panorama); }

// How far a texel column moves per screen pixel column, by colour depth.
u32 texel_shift(s32 mode) { return static_cast<u32>(2 - mode) & 31; }
// A page is 64 halfwords wide, which gives 256 texels in mode 0, 128 in mode 1 and 64 in mode 2.
s32 page_texels(s32 mode) { return 256 >> (static_cast<u32>(mode) & 31); }
// A picture of width 0 does not wrap (the module's remainder would trap).
s32 modulo(s32 value, s32 width) {
  if (width == 0) return value;
  const s32 r = value % width;
  // C++ remainders take the sign of the dividend, so a negative one is moved up into range: -5
  // with width 256 gives 251.
  return r < 0 ? r + width : r;
}
// x is masked because the sign bits of a negative x would otherwise overwrite y in the upper half.
u32 packed(s32 x, s32 y) { return (static_cast<u32>(x) & 0xFFFF) | static_cast<u32>(y) << 16; }

// The console's insertion at the head of the entry's list.
void link_into(u32 entry, u32 packet) {
  u32& head = folded<u32>(entry);
  u32& tag = folded<u32>(packet);
  // The packet must take over the old head before the entry points at it, or the rest of the list
  // is lost. Both top bytes stay as they are; in a packet that byte is its word count. The packet
  // linked last is the first one met when the list is walked.
  tag = (tag & 0xFF000000) | (head & kEndMarker);
  head = (head & 0xFF000000) | (packet & kEndMarker);
}

// The screen y of a point under the view matrix the caller loaded.
s32 projected_y(s32 x, s32 y, s32 z) {
  SVECTOR v{static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(z), 0};
  qel_gte_ldv0(address_of(&v));
  qel_gte_rtps();
  // The register holds y in its upper half; the cast restores the sign of a point above the
  // screen.
  return static_cast<s16>(static_cast<u32>(gte::data(gte::SXY2)) >> 16);
}

// The shrink grows with the distance from eye to target: one step for each fade_range units past
// fade_start, held between 0 and 256. With fade_start 1000 and fade_range 10, a distance of 2000
// gives 100. A fade_range of 0 means no shrink and also avoids the division.
s32 shrink_of(const Panorama& p, s32 dx, s32 dy, s32 dz) {
  if (p.fade_range == 0) return 0;
  const s32 d = SquareRoot0(dx * dx + dy * dy + dz * dz);
  const s32 s = static_cast<s16>((d - p.fade_start) / p.fade_range);
  return s < 0 ? 0 : s > kFullShrink ? kFullShrink : s;
}

// The first texel column a strip shows, and how many it can cover before the texture page or
// the picture ends.
struct StripStart {
  s32 u0, texels;
};
StripStart strip_start(const Panorama& p, s32 texel) {
  // tex_x counts halfwords, so its offset within the 64-halfword page is scaled to texels. In mode
  // 0 with tex_x 80 and texel 200, the offset is 64 and u0 is 264 & 255 = 8. That leaves 248
  // texels to the page limit, and a picture 512 wide has 312 left, so the strip takes 248.
  const s32 page_offset = (p.tex_x % 64) << texel_shift(p.mode);
  const s32 u0 = (page_offset + texel) & (page_texels(p.mode) - 1);
  const s32 to_end = p.width - texel;
  const s32 to_page = 256 - u0;
  return {u0, to_end < to_page ? to_end : to_page};
}

// The texture page of a strip starting at the texel, as the console's GetTPage builds it.
u16 strip_page(const Panorama& p, s32 texel) {
  const u32 row = static_cast<u32>(p.tex_y / 256);
  // The texel is turned back into halfwords to find the page column. In mode 0, tex_x 448 and
  // texel 300 give (448 + 75) / 64 = column 8.
  const u32 column = static_cast<u32>((p.tex_x + (texel >> texel_shift(p.mode))) / 64);
  return static_cast<u16>((column & 15) | (row & 1) << 4 | (static_cast<u32>(p.mode) & 3) << 7 |
                          ((row >> 1) & 1) << 11);
}

// Sets y on two neighbouring vertices of a flat quad, 4 bytes apart: first_vertex 0 moves the top
// edge and 2 the bottom edge.
void set_fill_rows(u32 fill, u32 first_vertex, s32 y) {
  for (u32 k = first_vertex; k < first_vertex + 2; k++)
    folded<s16>(fill + 10 + 4 * k) = static_cast<s16>(y);
}

// As for the fills, but each vertex of the gradient carries its own colour word, so they lie 8
// bytes apart.
void set_fade_rows(u32 fade, u32 first_vertex, s32 y) {
  for (u32 k = first_vertex; k < first_vertex + 2; k++)
    folded<s16>(fade + 10 + 8 * k) = static_cast<s16>(y);
}

// The band strips beside the picture, from the texel at screen x 0 on.
struct Band {
  u32 panorama, entry;
  s32 anchor_y, height, shrink;
  u32 colour, palette;
};

// Lays one strip; false when it is narrower than a pixel. Written strips become reveal entries.
bool lay_strip(const Band& band, s32& texel, s32& x, s32 right_limit, bool write) {
  u32 body[kStripWords];
  s32 width = 0;
  const s32 texels =
      qel_strip_quad(band.panorama, texel, x, right_limit, band.anchor_y, band.height, band.shrink,
                     band.colour, band.palette, address_of(body), address_of(&width));
  // The texel moves on even when the strip has no width; otherwise a retry would meet the same
  // narrow remainder again.
  texel = modulo(texel + texels, record(band.panorama).width);
  if (width < 1) return false;
  if (write) {
    scene::write_reveal(scene::slot_link(band.entry), 0, scene::projection_count(), body,
                        kStripWords);
  }
  x += width;
  return true;
}

// Strips from x up to the limit; zero-width strips go on with the next texel.
void lay_strips(const Band& band, s32& texel, s32& x, s32 limit, bool write) {
  u32 zero_strips = 0;
  // Only zero-width strips in a row count towards the limit, since a visible one resets the
  // counter.
  while (x < limit && zero_strips < kZeroStripLimit) {
    zero_strips = lay_strip(band, texel, x, limit, write) ? 0 : zero_strips + 1;
  }
}

void draw_bands(u32 panorama, s32 scroll, s32 anchor_y, s32 shrink, u32 entry, s32 buffer) {
  const Panorama& p = record(panorama);
  // k is the number of texels shown per 256 pixels. At shrink 128 it is 384, so a picture 640
  // texels wide covers 426 pixels.
  const s32 k = shrink + 256;
  const s32 strip_height = p.height * 256 / k;
  if (scene::reach_x() == 0 || p.width < 1 || anchor_y < 0 || p.height + 240 < anchor_y ||
      strip_height < 1) {
    return;
  }
  const s32 side = scene::reach_x() < kSideLimit ? scene::reach_x() : kSideLimit;
  // Rounded up so that the left band has enough texels for its pixels: 53 pixels at k 384 need
  // 79.5, so 80.
  const s32 side_texels = (k * side + 255) / 256;
  const s32 centre = (kPictureWidth - p.width * 256 / k) / 2;
  // The same start the console strip computes for screen x 0. The two must agree, or the bands
  // would not join the picture.
  const s32 at_zero = modulo(static_cast<s16>(scroll - centre - shrink * centre / 256), p.width);
  const u32 first = panorama + kQuadBytes * kQuadsPerBuffer * static_cast<u32>(buffer);
  // Colour and palette come from the first console quad of this buffer, so the bands match the
  // strip in the picture.
  const Band band{panorama,
                  entry,
                  anchor_y,
                  strip_height,
                  shrink,
                  folded<u32>(first + 4),
                  folded<u16>(first + 14)};

  s32 texel = modulo(p.width + modulo(at_zero - side_texels, p.width), p.width);
  // The left band starts where its texels, counted back from x 0, would begin: 80 texels at k 384
  // give x -53. Its strips are clipped at x 0, and a zero-width strip ends the band.
  s32 x = -(side_texels * 256 / k);
  while (lay_strip(band, texel, x, 0, true) && x < 0) {
  }

  texel = at_zero;
  x = 0;
  // This pass writes nothing. It walks across the picture only to carry texel and x through the
  // same strip breaks and rounding, so that the right band continues from the correct texel at x
  // 320.
  lay_strips(band, texel, x, kPictureWidth, false);
  lay_strips(band, texel, x, kPictureWidth + side, true);
}

// The gradient and the two fills around the strip, linked when they show.
void draw_fills(u32 panorama, s32 anchor_y, s32 lower_y, u32 entry, s32 buffer) {
  const Panorama& p = record(panorama);
  const u32 b = static_cast<u32>(buffer);
  const u32 top_fill = panorama + kFills + kFillBytes * b;
  const s32 top = static_cast<s16>(anchor_y - p.height);
  // The top fill is left out when the strip reaches row 0, and its lower edge never goes past row
  // 240.
  if (top >= 1) {
    set_fill_rows(top_fill, 2, top >= kPictureHeight ? kPictureHeight : top);
    link_into(entry, top_fill);
  }
  // The gradient's lower edge is at most 240 lines below the strip's foot.
  const s32 z = lower_y < anchor_y + 240 ? lower_y : anchor_y + 240;
  if (anchor_y <= 239 && z >= 0) {
    const u32 fade = panorama + kFades + kFadeBytes * b;
    set_fade_rows(fade, 0, anchor_y);
    set_fade_rows(fade, 2, z);
    link_into(entry, fade);
  }
  // The bottom fill takes over where the gradient ends. With z above the screen it starts at row 0
  // and covers the whole height.
  if (z <= 239) {
    const u32 bottom_fill = panorama + kFills + kFillBytes * (2 + b);
    set_fill_rows(bottom_fill, 0, z < 0 ? 0 : z);
    link_into(entry, bottom_fill);
  }
}

bool full_width_fill(u32 primitive) {
  const u32 words = folded<u32>(primitive) >> 24;
  // The two low command bits, which only choose blending and texture shading, are ignored. A flat
  // quad has 5 words with its corners one word apart; a shaded one has 8 with a colour word
  // between corners.
  const u32 command = folded<u8>(primitive + 7) & 0xFC;
  u32 stride = 0;
  if (words == 5 && command == 0x28) stride = 1;
  if (words == 8 && command == 0x38) stride = 2;
  if (stride == 0) return false;
  for (u32 k = 0; k < 4; k++) {
    const s16 x = folded<s16>(primitive + 8 + 4 * stride * k);
    // Corners 0 and 2 must lie at x 0 and corners 1 and 3 at x 320, so narrower quads are passed
    // over.
    if (x != ((k & 1) != 0 ? kPictureWidth : 0)) return false;
  }
  return true;
}

void write_side(u32 primitive, const u32* body, u32 count, u32 stride, s32 at_zero, s32 other) {
  u32 piece[scene::kRevealWordsMax];
  for (u32 i = 0; i < count; i++) piece[i] = body[i];
  // Word 0 is the colour and command, so the first corner is word 1. Only x changes; rows and
  // colours stay those of the fill.
  for (u32 w = 1; w < count; w += stride) {
    const s32 x = static_cast<s16>(piece[w]) == 0 ? at_zero : other;
    piece[w] = (piece[w] & 0xFFFF0000) | (static_cast<u32>(x) & 0xFFFF);
  }
  scene::write_reveal(primitive & kEndMarker, 0, scene::projection_count(), piece, count);
}

}  // namespace

extern "C" {

void qel_original_gpu_draw_panorama_strip(u32 panorama, s32 scroll, s32 anchor_y, s32 shrink,
                                          u32 entry, s32 buffer) {
  const Panorama& p = record(panorama);
  const s32 k = shrink + 256;
  const s32 centre = (kPictureWidth - p.width * 256 / k) / 2;
  s32 start = static_cast<s16>(scroll - (centre + shrink * centre / 256));
  if (p.width != 0) start %= p.width;
  if (anchor_y < 0 || p.height + 240 < anchor_y) return;
  const s32 h = static_cast<s16>(p.height * 256 / k);
  if (h < 1) return;
  s32 texel = start < 0 ? start + p.width : start;
  s32 x = 0;
  const s32 top = anchor_y - h;
  const u32 first = panorama + kQuadBytes * kQuadsPerBuffer * static_cast<u32>(buffer);
  // The strip is cut at page limits and at the picture's wrap, and the quads laid in one frame
  // never exceed those the buffer holds.
  for (u32 i = 0; i < kQuadsPerBuffer; i++) {
    const StripStart s = strip_start(p, texel);
    s32 texels = s.texels;
    s32 w = texels * 256 / k;
    // The last quad is cut at the right edge and its texels are reduced in proportion, so the
    // texture is not squeezed. At shrink 0, x 300 and w 100 become w 20 and 20 texels.
    if (x + w > kPictureWidth) {
      w = kPictureWidth - x;
      texels = (kPictureWidth - x) * k / 256;
    }
    const u32 address = first + kQuadBytes * i;
    POLY_FT4& q = folded<POLY_FT4>(address);
    q.x0 = q.x2 = static_cast<s16>(x);
    q.x1 = q.x3 = static_cast<s16>(x + w);
    q.y0 = q.y1 = static_cast<s16>(top);
    q.y2 = q.y3 = static_cast<s16>(anchor_y);
    q.u0 = q.u2 = static_cast<u8>(s.u0);
    // The right edge names the last texel, not the one after it: 256 texels from u0 0 end at 255,
    // where 256 would wrap to 0 in a byte.
    q.u1 = q.u3 = static_cast<u8>(s.u0 + texels - 1);
    q.v0 = q.v1 = static_cast<u8>(p.v);
    q.v2 = q.v3 = static_cast<u8>(p.v + p.height);
    q.tpage = strip_page(p, texel);
    link_into(entry, address);
    if (x + w > kPictureWidth - 1) return;
    x += w;
    texel = modulo(texel + texels, p.width);
    qel_loop_poll();
  }
}

// Cuts one strip as the console strip's loop does, but writes it as nine packet words without a
// tag and links nothing. It returns the texels used and stores the pixel width, which may be 0;
// lay_strip advances by both.
s32 qel_strip_quad(u32 panorama, s32 texel, s32 left_x, s32 right_limit, s32 bottom_y, s32 height,
                   s32 shrink, u32 colour, u32 palette, u32 body, u32 width_out) {
  const Panorama& p = record(panorama);
  const StripStart s = strip_start(p, texel);
  s32 texels = s.texels;
  const s32 k = shrink + 256;
  s32 w = texels * 256 / k;
  if (left_x + w > right_limit) {
    w = right_limit - left_x;
    texels = k * w / 256;
  }
  folded<s32>(width_out) = w;
  const u32 u0 = static_cast<u32>(s.u0) & 0xFF;
  const u32 u1 = static_cast<u32>(s.u0 + texels - 1) & 0xFF;
  const u32 v_top = static_cast<u32>(p.v) & 0xFF;
  const u32 v_bottom = static_cast<u32>(p.v + p.height) & 0xFF;
  const u32 page = strip_page(p, texel);
  const s32 top = bottom_y - height;
  // The colour word comes first, then position and texture words for each corner: top left, top
  // right, bottom left, bottom right. The palette goes with the first corner and the page with the
  // second.
  const u32 words[kStripWords] = {colour,
                                  packed(left_x, top),
                                  u0 | v_top << 8 | (palette & 0xFFFF) << 16,
                                  packed(left_x + w, top),
                                  u1 | v_top << 8 | page << 16,
                                  packed(left_x, bottom_y),
                                  u0 | v_bottom << 8,
                                  packed(left_x + w, bottom_y),
                                  u1 | v_bottom << 8};
  for (u32 i = 0; i < kStripWords; i++) folded<u32>(body + 4 * i) = words[i];
  return texels;
}

void qel_original_gpu_draw_panorama(u32 panorama, u32 eye, u32 target, u32 matrix, u32 entry,
                                    s32 buffer) {
  if (panorama == 0) return;
  const Panorama& p = record(panorama);
  const SVECTOR& from = folded<SVECTOR>(eye);
  const SVECTOR& to = folded<SVECTOR>(target);
  const s32 dx = to.vx - from.vx, dy = to.vy - from.vy, dz = to.vz - from.vz;
  // The height is left out so that the normal is level, and looking up or down does not change how
  // far ahead of the target the projected point lies.
  VECTOR heading{dx, 0, dz, 0};
  SVECTOR n{};
  VectorNormalS(address_of(&heading), address_of(&n));
  // Both projected_y calls below depend on this matrix being loaded.
  qel_gte_SetRotMatrix(matrix);
  qel_gte_SetTransMatrix(matrix);
  const s32 anchor_y = projected_y(to.vx + n.vx * p.vz / 4096, p.vy, to.vz + n.vz * p.vz / 4096);
  const s32 shrink = shrink_of(p, dx, dy, dz);
  // A full turn is 4096 steps and scrolls the picture p.turn times its width. With turn 2 and
  // width 640, a quarter turn of 1024 gives 320 texels.
  const s32 scroll = p.turn * p.width * (ratan2(dx, dz) & 0xFFF) / 4096;
  qel_original_gpu_draw_panorama_strip(panorama, scroll, anchor_y, shrink, entry, buffer);
  if (scene::wide_view().reach != 0 && !scene::capturing()) {
    draw_bands(panorama, scroll, anchor_y, shrink, entry, buffer);
  }
  // Only the gradient and fills are skipped here; the strip and its bands are already drawn.
  if (p.fill < 1) return;
  // The strip's foot point again, with its distance and height scaled by fill_scale / 256: 256
  // gives the same point and 512 one twice as far.
  const s32 lower_y =
      projected_y(to.vx + (p.vz * n.vx / 4096) * p.fill_scale / 256, p.fill_scale * p.vy / 256,
                  to.vz + p.fill_scale * (p.vz * n.vz / 4096) / 256);
  draw_fills(panorama, anchor_y, lower_y, entry, buffer);
}

void qel_reveal_backdrop_fills(u32 entry, u32 end_word, u32 side_width) {
  const u32 end = end_word & kEndMarker;
  u32 link = folded<u32>(entry) & kEndMarker;
  if (link == end || link == kEndMarker) return;
  u32 fills[kFillLimit];
  u32 found = 0;
  for (u32 i = 0; i < kChainLimit && link != end && link != kEndMarker; i++) {
    // Fills are gathered first and revealed after the walk; those past the sixteenth are ignored.
    if (found < kFillLimit && full_width_fill(link)) fills[found++] = link;
    link = folded<u32>(link) & kEndMarker;
  }
  for (u32 i = found; i-- > 0;) {
    const u32 count = folded<u32>(fills[i]) >> 24;
    if (count > scene::kRevealWordsMax) continue;
    u32 body[scene::kRevealWordsMax];
    // The copy starts after the tag word, the form qel_reveal_beside expects.
    for (u32 w = 0; w < count; w++) body[w] = folded<u32>(fills[i] + 4 + 4 * w);
    qel_reveal_beside(fills[i], address_of(body), count, side_width);
  }
}

// Makes two copies of a full-width fill, one from -side_width to 0 and one from 320 to 320 +
// side_width. The body must be a 5-word flat or 8-word shaded quad, since the word count alone
// decides how far apart the corners lie.
void qel_reveal_beside(u32 primitive, u32 body, u32 word_count, u32 side_width) {
  if (word_count > scene::kRevealWordsMax) return;
  u32 words[scene::kRevealWordsMax];
  for (u32 i = 0; i < word_count; i++) words[i] = folded<u32>(body + 4 * i);
  const u32 stride = word_count == 5 ? 1 : 2;
  const s32 side = static_cast<s32>(side_width);
  write_side(primitive, words, word_count, stride, -side, 0);
  write_side(primitive, words, word_count, stride, kPictureWidth, kPictureWidth + side);
}

}  // extern "C"
