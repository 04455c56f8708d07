// The arena's textures and the packets its drawing links every frame without rebuilding them:
// the captions, the HUD overlay, the sky and the backdrop, the ground mesh buffers, and the
// texture bank's images with their palettes altered before upload (entry 0 made transparent,
// entries marked semi-transparent) and the texture pages, palettes and quads made from them.
// Each loop over many packets polls once a packet.
#include "arena/actor.h"
#include "arena/effects.h"
#include "arena/hud.h"
#include "arena/menus.h"
#include "arena/task.h"
#include "dialogue/dialogue.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace arena;

namespace {

// The GPU keeps reading polyline vertices until it meets this word, so it must follow the last
// vertex and be counted in the packet's length.
constexpr u32 kPolylineEndWord = 0x55555555;
// Bit 15 of a palette entry. A primitive drawn semi-transparent blends texels that have it; on an
// opaque primitive it still matters, because an entry of 0x0000 is not drawn while 0x8000 is drawn
// as black.
constexpr u16 kSemiTransparent = 0x8000;

// A packet's first word holds its length in words, without the tag itself, in the top byte. The
// link address in the low 24 bits starts as zero.
u32 tag_of(u32 length) { return length << 24; }
// Writes the packet's second word whole, red in the lowest byte and the GPU command in the
// highest, so a recolour must pass the command again.
void set_code(u32 packet, u8 r, u8 g, u8 b, u8 code) {
  folded<u32>(packet + 4) = r | g << 8 | b << 16 | static_cast<u32>(code) << 24;
}
void set_xy(u32 at, s32 x, s32 y) {
  folded<s16>(at) = static_cast<s16>(x);
  folded<s16>(at + 2) = static_cast<s16>(y);
}
void copy(u32 destination, u32 source, u32 bytes) {
  arena_copy_words(destination, source, static_cast<s32>(bytes));
}
// Turns a video memory x, counted in 16-bit words, into a texel column within its texture page. It
// holds for 4-bit images, with four texels to a word and pages 64 words wide: x 976 gives 208,
// shifted to 832, and the cast to a byte leaves 64.
u8 texture_u(s16 px) { return static_cast<u8>((px & 0xFF) << 2); }
// Texture pages are 256 rows high, so row 272 becomes v 16.
u8 texture_v(s16 py) { return static_cast<u8>(py & 0xFF); }

// One image of the bank read, its palette treated, uploaded.
struct Image {
  ::TimImage tim;
  const RECT& palette() const { return folded<RECT>(tim.crect); }
  const RECT& pixels() const { return folded<RECT>(tim.prect); }
  // Refers to the palette inside the bank in memory, not to a copy: a change reaches video memory
  // only if made before `upload`, and a later `read_image` of the same entry sees it.
  u16& entry(u32 k) { return folded<u16>(tim.caddr + 2 * k); }
  u16 clut() const { return GetClut(palette().x, palette().y); }
  u32 address() { return address_of(&tim); }
};

// Uses the table word as an address as it stands, so the bank's offsets must already be relocated.
// `image` is overwritten, so whatever is needed from the previous image must be saved first.
void read_image(u32 bank, u32 k, Image& image) {
  OpenTIM(folded<u32>(bank + 4 + 4 * k));  // entry k follows the count
  ReadTIM(image.address());
}
void upload(Image& image) {
  LoadImage(image.tim.crect, image.tim.caddr);
  LoadImage(image.tim.prect, image.tim.paddr);
}
// Both ends are included. An entry 0 marked this way is no longer 0x0000 and stops being
// transparent.
void mark(Image& image, u32 first, u32 last) {
  for (u32 k = first; k <= last; k++) image.entry(k) |= kSemiTransparent;
}
// Entry 0 transparent, 1 to 15 semi-transparent: the treatment of most 4-bit effect images.
void clear_and_mark(Image& image) {
  image.entry(0) = 0;
  mark(image, 1, 15);
}

void set_draw_tpage(u32 packet, s32 dtd, u16 tpage) { SetDrawTPage(packet, 0, dtd, tpage); }

// The HUD overlay of the first buffer; the second is its copy.
void place_points(u32 vertex, const u8 (&points)[4], bool right, u32 stride) {
  // `stride` is the distance between vertices in the packet. Flat lines and quads store them back
  // to back, hence the 4 both callers pass.
  for (u32 k = 0; k < 4; k++) {
    const u32 point = kHudGaugeFrameLayout + 4 * points[k];
    if (right) {
      arena_hud_place_right_gauge_point(point, vertex + stride * k);
    } else {
      arena_hud_place_left_gauge_point(point, vertex + stride * k);
    }
  }
}

// Draws the outline as two open polylines, 0-1-2-3 and 3-4-5-0, which meet at points 3 and 0 and
// so close the shape.
void gauge_frame(u32 first, bool right) {
  static constexpr u8 kLines[2][4] = {{0, 1, 2, 3}, {3, 4, 5, 0}};
  for (u32 l = 0; l < 2; l++) {
    const u32 line = first + sizeof(HudLine4) * l;
    // Six words follow the tag: the colour with its command, four vertices and the end word.
    folded<u32>(line) = tag_of(6);
    set_code(line, 0, 0, 0, 0x4C);
    place_points(line + 8, kLines[l], right, 4);
    folded<u32>(line + 24) = kPolylineEndWord;
  }
  // Joins the two lines into one packet so that a single link draws both. This relies on the
  // second lying directly behind the first.
  MargePrim(first, first + sizeof(HudLine4));
  // Moves just the start of the first line. The second line ends on the same layout point and
  // keeps the x it was given.
  folded<s16>(first + 8) = right ? 289 : 29;
}

// Three quads for the left side, then three for the right, fill the shape the frame outlines.
// Points 6 and 7 divide it, and neighbouring quads share an edge (7-4, then 6-3), so they meet
// without a gap. The corners go in zigzag order, because the GPU draws a quad as triangles 0-1-2
// and 1-2-3.
void flat_quads(u32 first, u8 r, u8 g, u8 b) {
  static constexpr u8 kQuads[3][4] = {{0, 7, 5, 4}, {7, 6, 4, 3}, {6, 1, 3, 2}};
  for (u32 q = 0; q < 6; q++) {
    const u32 quad = first + sizeof(POLY_F4) * q;
    folded<u32>(quad) = tag_of(5);
    set_code(quad, r, g, b, 0x28);
    place_points(quad + 8, kQuads[q % 3], q >= 3, 4);
  }
}

void recolor_quads(u32 first, u8 r, u8 g, u8 b) {
  for (u32 q = 0; q < 6; q++) set_code(first + sizeof(POLY_F4) * q, r, g, b, 0x28);
}

// Takes the corners as x, y pairs in the GPU's zigzag order. Green and blue are fixed at 0, so `r`
// chooses between black (0) and red (255).
void flat_quad(u32 quad, u8 r, const s16 (&xy)[8]) {
  folded<u32>(quad) = tag_of(5);
  set_code(quad, r, 0, 0, 0x28);
  for (u32 k = 0; k < 4; k++) set_xy(quad + 8 + 4 * k, xy[2 * k], xy[2 * k + 1]);
}

// Three triangles for the left, then the same three mirrored about the 320-wide screen: x 20
// becomes 300.
void charge_marks(u32 first) {
  static constexpr s16 kMarks[3][6] = {
      {20, 32, 28, 32, 28, 40}, {19, 32, 19, 41, 27, 41}, {19, 50, 19, 42, 27, 42}};
  constexpr u32 kTriangleBytes = 20;
  for (u32 side = 0; side < 2; side++) {
    for (u32 t = 0; t < 3; t++) {
      const u32 tri = first + kTriangleBytes * (3 * side + t);
      folded<u32>(tri) = tag_of(4);
      set_code(tri, 0, 255, 0, 0x20);
      for (u32 k = 0; k < 3; k++) {
        const s32 x = kMarks[t][2 * k];
        set_xy(tri + 8 + 4 * k, side == 0 ? x : 320 - x, kMarks[t][2 * k + 1]);
      }
    }
  }
  // Triangle 4 is the right side's second one (3 * 1 + 1). Mirroring put its corners at (301, 32),
  // (301, 41) and (293, 41); the two steps below make the first y 31 and the third x 292.
  const u32 second_mirrored = first + kTriangleBytes * 4;
  folded<s16>(second_mirrored + 10) -= 1;  // first vertex's y
  folded<s16>(second_mirrored + 16) -= 1;  // third vertex's x
}

// The overlay is one block of packets at fixed offsets, each starting where the one before ends:
// two page packets of 8 bytes, two frames of 56 from 0x010, six quads of 24 from 0x080, and so on
// to 0x310, which is `kHudOverlayBytes`. A packet that changes size moves every offset after it.
void hud_overlay() {
  set_draw_tpage(kHudOverlayBuffers + 0x000, 1, GetTPage(0, 2, 0, 0));
  set_draw_tpage(kHudOverlayBuffers + 0x008, 0, GetTPage(0, 1, 0, 0));
  gauge_frame(kHudOverlayBuffers + 0x010, false);
  gauge_frame(kHudOverlayBuffers + 0x048, true);
  flat_quads(kHudOverlayBuffers + 0x080, 255, 0, 0);
  set_draw_tpage(kHudOverlayBuffers + 0x110, 1, GetTPage(0, 1, 0, 0));
  // Copies the corners already placed and then changes the colour alone. The third set is copied
  // from the first again, so it stays red.
  copy(kHudOverlayBuffers + 0x118, kHudOverlayBuffers + 0x080, 6 * sizeof(POLY_F4));
  recolor_quads(kHudOverlayBuffers + 0x118, 0x60, 0x60, 0x80);
  copy(kHudOverlayBuffers + 0x1A8, kHudOverlayBuffers + 0x080, 6 * sizeof(POLY_F4));
  charge_marks(kHudOverlayBuffers + 0x238);
  flat_quad(kHudOverlayBuffers + 0x2B0, 0, {30, 9, 99, 9, 30, 20, 94, 20});
  flat_quad(kHudOverlayBuffers + 0x2C8, 0, {290, 19, 227, 19, 290, 30, 222, 30});
  flat_quad(kHudOverlayBuffers + 0x2E0, 255, {6, 50, 10, 54, 6, 76, 10, 72});
  flat_quad(kHudOverlayBuffers + 0x2F8, 255, {314, 50, 310, 54, 314, 76, 310, 72});
  // Must come last, since the second buffer gets just what the first holds at this point.
  copy(kHudOverlayBuffers + kHudOverlayBytes, kHudOverlayBuffers, kHudOverlayBytes);
}

void sky_and_backdrop() {
  POLY_G4& sky = at<POLY_G4>(kSkyGradients);
  sky.tag = tag_of(8);
  sky.code = 0x38;
  // The gradient runs from (16, 96, 127) along the top edge to an even grey of 127 at row 96.
  sky.r0 = sky.r1 = 16;
  sky.g0 = sky.g1 = 96;
  sky.b0 = sky.b1 = 127;
  sky.r2 = sky.g2 = sky.b2 = sky.r3 = sky.g3 = sky.b3 = 127;
  sky.x0 = 0, sky.y0 = 0, sky.x1 = 320, sky.y1 = 0;
  sky.x2 = 0, sky.y2 = 96, sky.x3 = 320, sky.y3 = 96;
  copy(kSkyGradients + sizeof(POLY_G4), kSkyGradients, sizeof(POLY_G4));

  // The pages are 16-bit, so one covers 256 texels and a 320-wide picture needs two side by side.
  // Each pair holds the same columns at row 256 and at row 0.
  static constexpr s16 kPages[4][2] = {{0, 256}, {0, 0}, {256, 256}, {256, 0}};
  for (u32 k = 0; k < 4; k++)
    set_draw_tpage(kBackdropTpages + sizeof(DR_TPAGE) * k, 0,
                   GetTPage(2, 2, kPages[k][0], kPages[k][1]));

  SPRT& first = at<SPRT>(kBackdropSprites);
  first.tag = tag_of(4);
  // A textured primitive's neutral colour is 0x80, so 0x70 darkens the picture to seven eighths.
  first.r0 = first.g0 = first.b0 = 0x70;
  first.code = 0x66;
  first.x0 = first.y0 = 0;
  first.u0 = first.v0 = 0;
  first.w = 128;
  first.h = 219;
  for (u32 k = 1; k < 6; k++)
    copy(kBackdropSprites + sizeof(SPRT) * k, kBackdropSprites, sizeof(SPRT));
  // The sprites go in pairs, one pair for each strip of the screen: 128, 128 and 64 wide, 320
  // together.
  for (u32 k = 2; k < 4; k++) {
    SPRT& s = at<SPRT>(kBackdropSprites + sizeof(SPRT) * k);
    s.u0 = 128;
    s.x0 = 128;
  }
  // The last strip starts at screen x 256, where the first page ends, so its u stays 0 and it has
  // to be drawn with the second page.
  for (u32 k = 4; k < 6; k++) {
    SPRT& s = at<SPRT>(kBackdropSprites + sizeof(SPRT) * k);
    s.x0 = 256;
    s.w = 64;
  }
}

// The wall: 32 segments of two quads, the texture's left and right halves.
void wall_quads(const Image& wall) {
  const u8 v = texture_v(wall.pixels().y);
  for (u32 b = 0; b < 2; b++) at<u32>(kWallQuads + 4 * b) = heap_alloc(kWallQuadBytes, 0);
  const u32 quads = at<u32>(kWallQuads);
  static constexpr u8 kU[2][2] = {{127, 63}, {63, 0}};
  for (u32 q = 0; q < 2 * kWallSegments; q++) {
    POLY_FT4& p = folded<POLY_FT4>(quads + sizeof(POLY_FT4) * q);
    p.tag = tag_of(9);
    p.code = 0x2C;
    p.clut = at<u16>(kWallClut);
    p.tpage = at<u16>(kWallTpage);
    // u falls along the wall, from 127 to 63 in a segment's first quad and from 63 to 0 in its
    // second, so the texture continues from one to the other. In each quad corners 0 and 2 take
    // the texture's bottom row and 1 and 3 its top.
    const u8 near = kU[q % 2][0], far = kU[q % 2][1];
    p.u0 = near, p.v0 = static_cast<u8>(v + 63);
    p.u1 = near, p.v1 = v;
    p.u2 = far, p.v2 = static_cast<u8>(v + 63);
    p.u3 = far, p.v3 = v;
    qel_loop_poll();
  }
  copy(at<u32>(kWallQuads + 4), quads, kWallQuadBytes);
}

SparkleKind& kind(u32 k) { return at<SparkleKind>(kSparkleKinds + sizeof(SparkleKind) * k); }

// The table holds rows counted from the image's top, and this adds the image's place in its page,
// modulo 256. It changes the table in place, so running it twice on the same values would add the
// place twice.
void add_to_table(u32 table, u32 entries, s16 py) {
  for (u32 f = 0; f < entries; f++) folded<u8>(table + f) += static_cast<u8>(py);
}

void set_kind(u32 k, u32 u, u32 v, u8 side, u8 frames, u16 clut, u16 tpage, s16 gravity,
              u8 corners) {
  SparkleKind& s = kind(k);
  s.u = u;
  s.v = v;
  s.w = s.h = side;
  s.frame_count = frames;
  s.clut = clut;
  s.tpage = tpage;
  s.gravity = gravity;
  s.corner_set = corners;
}

// Fills kinds 0 to 4. Kind 0 has twelve separate images, each with its own palette; the others
// keep their frames in one image with one palette.
void sparkle_images(u32 bank, Image& image) {
  for (u32 f = 0; f < kSparkFrameCount; f++) {
    read_image(bank, kSparkFrameImages + f, image);
    upload(image);
    at<u8>(kSparkle0FrameU + f) = texture_u(image.pixels().x);
    at<u8>(kSparkle0FrameV + f) = texture_v(image.pixels().y);
    at<u16>(kSparkle0FrameCluts + 2 * f) = image.clut();
  }
  // The palette is 0 because kind 0's palettes stand in the table filled above. One page serves
  // the twelve frames, so the images must lie in the page at (960, 256).
  set_kind(0, kSparkle0FrameU, kSparkle0FrameV, 38, 12, 0, GetTPage(0, 1, 960, 256), 0, 0);

  const auto strip = [&](u32 k, u32 index, u32 u, u32 v, u8 side, u8 frames, s16 gravity,
                         u8 corners) {
    read_image(bank, index, image);
    clear_and_mark(image);
    upload(image);
    // Just the v table is moved by the image's place; the u table is used as it stands, which lets
    // kinds 2 and 4 share one.
    add_to_table(v, frames, image.pixels().y);
    set_kind(k, u, v, side, frames, image.clut(),
             GetTPage(0, 1, image.pixels().x, image.pixels().y), gravity, corners);
  };
  strip(1, kSparkle1Image, kSparkle1FrameU, kSparkle1FrameV, 31, 16, -2, 0);
  strip(2, kSparkle2Image, kSparkle2FrameU, kSparkle2FrameV, 15, 12, 0, 1);
  kind(3) = kind(1);
  // Kind 3 has kind 1's images but another blend. Bits 5 and 6 of a page word choose it: the mask
  // clears kind 1's mode 1 (add) and 0x40 sets mode 2 (subtract), so 0x003F would become 0x005F.
  // Kind 1 must be complete before it is copied.
  kind(3).tpage = static_cast<u16>((kind(3).tpage & 0xFF9F) | 0x40);
  strip(4, kSparkle4Image, kSparkle2FrameU, kSparkle4FrameV, 15, 16, 0, 2);

  for (u32 i = 0; i < kSparkleCount; i++) {
    Sparkle& s = at<Sparkle>(sparkle_at(i));
    s.prim[0].tag = tag_of(9);
    s.prim[0].r0 = s.prim[0].g0 = s.prim[0].b0 = 0x80;
    // A semi-transparent textured quad, so the palette marks set by `clear_and_mark` take effect.
    s.prim[0].code = 0x2E;
    s.prim[1] = s.prim[0];
    s.active = 0;
    s.frame = 0;
    qel_loop_poll();
  }
}

void pools_and_lists() {
  const u32 particles = heap_alloc(kGroundParticleCount * sizeof(SceneCell10), 0);
  at<u32>(kGroundParticles) = particles;
  for (u32 b = 0; b < 2; b++)
    at<u32>(kGroundParticleTiles + 4 * b) = heap_alloc(kGroundParticleCount * sizeof(Tile1), 0);
  for (u32 i = 0; i < kGroundParticleCount; i++) {
    SceneCell10& c = folded<SceneCell10>(particles + sizeof(SceneCell10) * i);
    c.x = c.y = c.z = 0;
    c.life = 0;
    for (u32 b = 0; b < 2; b++) {
      const u32 tile = at<u32>(kGroundParticleTiles + 4 * b) + sizeof(Tile1) * i;
      folded<u32>(tile) = tag_of(2);
      // 0x68 is the one-pixel tile, which has no size word: the colour and the position make the
      // length of 2.
      set_code(tile, 0xF0, 0xB0, 0x80, 0x68);
    }
    qel_loop_poll();
  }

  const u32 cells = heap_alloc(kThrownCellCount * sizeof(SceneCell12), 0);
  at<u32>(kThrownCells) = cells;
  for (u32 b = 0; b < 2; b++)
    at<u32>(kThrownCellTiles + 4 * b) = heap_alloc(kThrownCellCount * sizeof(TILE), 0);
  const u32 tiles = at<u32>(kThrownCellTiles);
  for (u32 i = 0; i < kThrownCellCount; i++) {
    SceneCell12& c = folded<SceneCell12>(cells + sizeof(SceneCell12) * i);
    c = SceneCell12{};
    TILE& t = folded<TILE>(tiles + sizeof(TILE) * i);
    t.tag = tag_of(3);
    t.r0 = 0xA0, t.g0 = 0xD0, t.b0 = 0xFF;
    t.code = 0x60;
    // Sides of 2 to 4 pixels, drawn once here and kept. Each cell takes two numbers from the
    // shared random sequence, width first.
    t.w = static_cast<s16>(libc_rand() % 3 + 2);
    t.h = static_cast<s16>(libc_rand() % 3 + 2);
    qel_loop_poll();
  }
  // Copied rather than filled by a second loop, so that a cell has the same random size in both
  // buffers.
  copy(at<u32>(kThrownCellTiles + 4), tiles, kThrownCellCount * sizeof(TILE));

  for (u32 i = 0; i < kLineCount; i++) {
    SceneLine& l = at<SceneLine>(kEffectLines + sizeof(SceneLine) * i);
    l.tag = tag_of(3);
    l.code = 0x40;
    qel_loop_poll();
  }
  at<s32>(kQueuedLineCount) = 0;
  at<s32>(kLatchedLineCount) = 0;

  for (u32 b = 0; b < 2; b++) {
    const u32 quads = heap_alloc(kTextQuadBytes, 0);
    at<u32>(kTextQuads + 4 * b) = quads;
    for (u32 q = 0; q < static_cast<u32>(kTextQuadLimit); q++) {
      // Clears the length byte of the tag. A packet of length 0 draws nothing if linked, and
      // `arena_text_draw_char` sets the length to 9 when it fills the quad.
      folded<u8>(quads + sizeof(POLY_FT4) * q + 3) = 0;
      qel_loop_poll();
    }
  }
}

}  // namespace

extern "C" {

// Both captions use one image buffer and the same texture rows, so just the palette and the screen
// row tell them apart. The two palette words are read here and must be set before this runs.
void arena_mode_prepare_captions() {
  const u32 image = heap_alloc(1716, 0);
  static constexpr s16 kY[2] = {180, 195};
  const u32 cluts[2] = {text::kPlane0Clut, text::kPlane1Clut};
  for (u32 c = 0; c < 2; c++) {
    Caption& caption = at<Caption>(kCaptions + sizeof(Caption) * c);
    caption.image = image;
    const u32 sprite = address_of(&caption.sprite[0]);
    SetSprt(sprite);
    // Turns shading off: the texture is drawn in its own colours and the sprite's colour bytes
    // need no value.
    SetShadeTex(sprite, 1);
    caption.sprite[0].x0 = 0;
    caption.sprite[0].y0 = kY[c];
    caption.sprite[0].u0 = 0;
    caption.sprite[0].v0 = 48;
    caption.sprite[0].h = 13;
    caption.sprite[0].clut = at<u16>(cluts[c]);
    caption.sprite[1] = caption.sprite[0];
  }
  // Row 48 lies in the page that starts at row 0, which is why the sprites' v is 48.
  set_draw_tpage(kCaptionTpages, 0, GetTPage(0, 0, 320, 48));
  copy(kCaptionTpages + sizeof(DR_TPAGE), kCaptionTpages, sizeof(DR_TPAGE));
}

void arena_mode_prepare_screen_packets() {
  hud_overlay();
  sky_and_backdrop();
}

// Writes just the length and the command of each triangle; 1800 packets of 32 bytes fill the 57600
// exactly.
void arena_mode_prepare_mesh_buffers() {
  for (u32 b = 0; b < 2; b++) at<u32>(kGroundPackets + 4 * b) = heap_alloc(kMeshBufferBytes, 0);
  const u32 first = at<u32>(kGroundPackets);
  for (u32 t = 0; t < kMeshTriangles; t++) {
    const u32 p = first + sizeof(POLY_FT3) * t;
    folded<u32>(p) = tag_of(7);
    folded<u8>(p + 7) = 0x24;
    qel_loop_poll();
  }
  copy(at<u32>(kGroundPackets + 4), first, kMeshBufferBytes);
}

// Takes the bank's images in an order that matters in places: the wall's globals before its quads,
// and the name plate before the bars, which borrow its palette.
void arena_mode_upload_texture_bank(u32 bank) {
  Image image{};
  read_image(bank, kWallImage, image);
  // An 8-bit image, so the mark covers 256 entries, and entry 0 is included: the wall gets no
  // transparent texels.
  mark(image, 0, 255);
  upload(image);
  at<u16>(kWallClut) = image.clut();
  at<u16>(kWallTpage) = GetTPage(1, 0, image.pixels().x, image.pixels().y);
  at<s32>(kWallTextureV) = texture_v(image.pixels().y);
  wall_quads(image);

  sparkle_images(bank, image);

  // The palette goes up as it is in the bank. The same image is loaded to the same place again
  // further down, so the coordinates stored here hold for both uploads.
  read_image(bank, kShadowImage, image);
  upload(image);
  at<s16>(kShadowTimX) = image.pixels().x;
  at<s16>(kShadowTimY) = image.pixels().y;
  at<u16>(kShadowTimClut) = image.clut();
  at<u16>(kShadowTimTpage) = GetTPage(0, 2, image.pixels().x, image.pixels().y);

  read_image(bank, kTrailImage, image);
  clear_and_mark(image);
  upload(image);
  at<u8>(kTrailTextureU) = texture_u(image.pixels().x);
  at<u8>(kTrailTextureV) = texture_v(image.pixels().y);
  at<u16>(kTrailTextureClut) = image.clut();
  at<u16>(kTrailTexturePage) = GetTPage(0, 1, image.pixels().x, image.pixels().y);
  at<s32>(kEffectFrameCount) = 0x8000;
  at<s16>(kSidePaletteX) = image.palette().x;
  // The row directly below the trail's palette: a palette at row 480 would give 481. Just the
  // place is recorded here.
  at<s16>(kSidePaletteY) = static_cast<s16>(image.palette().y + 1);

  pools_and_lists();

  read_image(bank, kFontImage, image);
  image.entry(0) = 0;
  // A near-black with bit 15 set. The text quads are opaque, so the bit causes no blending there;
  // entry 3's white is what takes on the text colour.
  image.entry(2) = 0x9063;
  image.entry(3) = 0xFFFF;
  upload(image);
  at<u16>(kTextClut) = image.clut();
  at<u16>(kTextTpage) = GetTPage(0, 1, image.pixels().x, image.pixels().y);
  at<s32>(kTextQuadCount) = 0;

  read_image(bank, kBannerImage, image);
  image.entry(0) = 0;
  upload(image);
  set_draw_tpage(kBannerSprites, 0, GetTPage(0, 1, image.pixels().x, image.pixels().y));
  SPRT& banner = at<SPRT>(kBannerSprites + sizeof(DR_TPAGE));
  banner.tag = tag_of(4);
  // 0x65 is an opaque sprite with its texture unshaded, so the colour bytes can stay unset.
  banner.code = 0x65;
  banner.clut = image.clut();
  banner.x0 = 64, banner.y0 = 190, banner.w = 196, banner.h = 13;
  banner.u0 = texture_u(image.pixels().x);
  banner.v0 = texture_v(image.pixels().y);
  // A record is the page packet (8 bytes) and the sprite (20), copied together for the second
  // buffer.
  copy(kBannerSprites + kBannerRecordBytes, kBannerSprites, kBannerRecordBytes);

  for (u32 k = 0; k < 4; k++) {
    read_image(bank, kGroundImages + k, image);
    upload(image);
    // Each ground texture has a pair of half-words, page then palette, from byte 32 of the table:
    // texture 2 has its page at 40 and its palette at 42.
    const u32 words = kGroundDrawTable + kGroundTextureWords;
    at<u16>(words + 4 * k) = GetTPage(1, 1, image.pixels().x, image.pixels().y);
    at<u16>(words + 4 * k + 2) = image.clut();
  }

  // The shadow image again, now treated: this upload is the one that stays.
  read_image(bank, kShadowImage, image);
  clear_and_mark(image);
  upload(image);
  at<u32>(kStageShadowClut) = image.clut();
  at<u32>(kStageShadowTpage) = GetTPage(0, 2, image.pixels().x, image.pixels().y);
  at<s32>(kStageShadowU) = texture_u(image.pixels().x);
  at<s32>(kStageShadowV) = texture_v(image.pixels().y);

  for (u32 k = kPlainImages; k <= kLastImage; k++) {
    read_image(bank, k, image);
    upload(image);
    qel_loop_poll();
  }

  Hud& hud = at<Hud>(kHudPackets);
  read_image(bank, kNamePlateImage, image);
  image.entry(0) = 0;
  // Black that is still drawn, since plain 0x0000 would be transparent.
  image.entry(1) = 0x8000;
  upload(image);
  arena_hud_build_tim_quad(image.address(), 7, address_of(&hud.name_l[0]));
  // The width in video memory words times 4 is the width in texels, so the plate ends at x 314: 20
  // words would start it at 234.
  arena_hud_build_mirrored_tim_quad(image.address(), 314 - 4 * image.pixels().w, 7,
                                    address_of(&hud.name_r[0]));

  set_draw_tpage(kHudTpages, 1, GetTPage(1, 0, 896, 256));
  set_draw_tpage(kHudTpages + 16, 1, GetTPage(0, 0, 896, 256));
  copy(kHudTpages + 8, kHudTpages, sizeof(DR_TPAGE));
  copy(kHudTpages + 24, kHudTpages + 16, sizeof(DR_TPAGE));

  SPRT& icon = hud.icon[0].s[0];
  icon.tag = tag_of(4);
  icon.code = 0x65;
  icon.x0 = 7, icon.y0 = 9, icon.u0 = 0, icon.v0 = 0, icon.w = 22, icon.h = 22;
  icon.clut = GetClut(0, 502);
  // Records 0 and 1 are the left icon for the two buffers, 2 and 3 the right one. Each copy
  // follows the last change to its source; the gauges below are built the same way.
  hud.icon[1] = hud.icon[0];
  hud.icon[2] = hud.icon[0];
  hud.icon[2].s[0].x0 = 291;
  hud.icon[2].s[0].u0 = 32;
  hud.icon[2].s[0].clut = GetClut(0, 503);
  hud.icon[3] = hud.icon[2];

  read_image(bank, kBarImage, image);
  upload(image);
  arena_hud_build_tim_quad(image.address(), 32, address_of(&hud.bar_l[0]));
  arena_hud_build_mirrored_tim_quad(image.address(), 314 - 4 * image.pixels().w, 32,
                                    address_of(&hud.bar_r[0]));
  // Keeps the v that the quad builders chose, one for each side.
  at<u8>(kChargeBarV) = hud.bar_l[0].v0;
  at<u8>(kHudBarRightV) = hud.bar_r[0].v0;
  POLY_FT4* const bars[4] = {&hud.bar_l[0], &hud.bar_l[1], &hud.bar_r[0], &hud.bar_r[1]};
  for (POLY_FT4* bar : bars) {
    // Replaces the length and keeps the link bits. The bars are tinted pure red and use the name
    // plate's palette in place of their own image's.
    bar->tag = tag_of(9) | (bar->tag & 0xFFFFFF);
    bar->r0 = 0x80, bar->g0 = 0, bar->b0 = 0;
    bar->code = 0x2C;
    bar->clut = hud.name_l[0].clut;
  }

  SPRT& gauge = hud.gauge[0].s[0];
  gauge.tag = tag_of(4);
  gauge.code = 0x65;
  gauge.w = 64, gauge.h = 8, gauge.u0 = 128, gauge.v0 = 0;
  // Must name the same place as the `gauge_palette` rectangle below, which loads the 16 entries
  // there.
  gauge.clut = GetClut(928, 272);
  gauge.x0 = 30, gauge.y0 = 11;
  hud.gauge[1] = hud.gauge[0];
  hud.gauge[2] = hud.gauge[0];
  // The right gauge takes the 8-row strip below the left one's in the same page.
  hud.gauge[2].s[0].u0 = 128, hud.gauge[2].s[0].v0 = 8;
  hud.gauge[2].s[0].x0 = 227, hud.gauge[2].s[0].y0 = 21;
  hud.gauge[3] = hud.gauge[2];

  RECT gauge_palette{928, 272, 16, 1};
  LoadImage(address_of(&gauge_palette), kHudGaugePalette);

  read_image(bank, kMarkerImage, image);
  image.entry(0) = 0;
  image.entry(2) = 0x8000;
  image.entry(3) = 0xFFFF;
  upload(image);
  set_draw_tpage(kMarkerTpages, 0, GetTPage(0, 1, image.pixels().x, image.pixels().y));
  copy(kMarkerTpages + sizeof(DR_TPAGE), kMarkerTpages, sizeof(DR_TPAGE));
  ArenaDisplayBuffer& first = at<ArenaDisplayBuffer>(display_buffer(0));
  const u32 marker = address_of(&first.marker[0]);
  folded<u8>(marker + 12) = texture_u(image.pixels().x);
  folded<u8>(marker + 13) = texture_v(image.pixels().y);
  folded<u16>(marker + 14) = image.clut();
  // Sixteen bytes reach from the tag through the palette word, so the second buffer's marker also
  // takes the first's colour and position. Fields from byte 16 on are not copied.
  copy(address_of(&at<ArenaDisplayBuffer>(display_buffer(1)).marker[0]), marker, 16);
}

}  // extern "C"
