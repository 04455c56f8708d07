// Sprite sheets: cells drawn scaled, upward and rotated into two packet slots per part, their
// mirrored edges, empty cells, part records and texture words; and the screens' uploads, side
// by side and the LZSS-packed pause image, through the real GPU device into video memory.
#include <algorithm>

#include "qel_testkit/lzss.h"
#include "sprite/global_addresses.h"
#include "sprite_tasks_fixture.h"
#include "system/global_addresses.h"

namespace sprite_tasks_test {
namespace sprite_sheet_test {
namespace {

// The packet area, the part records, the output words and the image list are laid out from kArea
// in that order; SetUp's 0x800-byte clear stops short of kParts.
constexpr u32 kSheet = 0x80050800;  // past the game data the tests write
constexpr u32 kArea = 0x80060000;   // the packet area
constexpr u32 kParts = 0x80061000;  // SpritePart records
constexpr u32 kOut = 0x80061800;    // six words
constexpr u32 kImages = 0x80062000;
constexpr u32 kPauseImage = game_globals::sprite_pause_image;
constexpr u32 kSheetCorners = game_globals::sprite_sheet_corners;
constexpr u32 kLoadImageRect = game_globals::sprite_load_image_rect,
              kLoadImagePixels = game_globals::sprite_load_image_pixels;
constexpr u32 kMatrixStackDepth = game_globals::system_matrix_stack_depth;

// A cell part with defaults that give round texture words. Palette (256, 480) packs as 480 << 6 |
// 256 >> 4 = 0x7810, and mode 1 on page (640, 256) as 1 << 7 | 0x10 | 640 >> 6 = 0x9A.
struct Part {
  u16 u = 0, v = 0;
  s16 w = 16, h = 8, x = 0, y = 0;
  s16 mode = 1, clut_x = 256, clut_y = 480, page_x = 640, page_y = 256;
  u8 mirror_x = 0, mirror_y = 0;
};

// One packet as its ten words read back.
struct Quad {
  // Vertices run top left, top right, bottom left, bottom right when nothing is mirrored, so
  // indexes 0 and 3 alone give both edges in each direction.
  s16 x[4], y[4];
  u8 u[4], v[4];
  u16 clut, tpage;
  u32 tag, code;
};

class Sheets : public SpriteTasksTest {
 protected:
  void SetUp() override {
    SpriteTasksTest::SetUp();
    // Several tests take a zero word as proof that a packet slot was not written, so the area has
    // to start out clear.
    std::fill(memory + kArea, memory + kArea + 0x800, 0);
  }
  // A sheet whose cell n holds the parts of cells[n].
  void sheet(const std::vector<std::vector<Part>>& cells) {
    // Cell data starts behind a four-byte header, not filled in here, and one halfword offset per
    // cell: at byte 6 for a single cell.
    u32 at = kSheet + 4 + 2 * static_cast<u32>(cells.size());
    for (u32 n = 0; n < cells.size(); ++n) {
      // Offsets count from the start of the sheet and are halfwords, so a test sheet has to stay
      // below 64 KB.
      set_half(kSheet + 4 + 2 * n, static_cast<u16>(at - kSheet));
      set_half(at, static_cast<u16>(cells[n].size()));
      // Filler beside the part count: a count read as a 32-bit word would come out as 0xBEEF0001
      // for one part.
      set_half(at + 2, 0xBEEF);
      u32 p = at + 4;
      for (const Part& q : cells[n]) {
        // Thirteen halfwords make the first 26 bytes of a record and the two mirror bytes complete
        // its 28. The 0xAAAA halfwords are filler between the offset and the mode.
        const u16 halves[] = {
            q.u,    q.v,         u16(q.w),      u16(q.h),      u16(q.x),      u16(q.y),     0xAAAA,
            0xAAAA, u16(q.mode), u16(q.clut_x), u16(q.clut_y), u16(q.page_x), u16(q.page_y)};
        for (u32 i = 0; i < 13; ++i) set_half(p + 2 * i, halves[i]);
        set_byte(p + 26, q.mirror_x);
        set_byte(p + 27, q.mirror_y);
        p += 28;
      }
      at = p;
    }
  }
  // Decodes a 40-byte textured quad: tag, code and colour, then a position word and a texture word
  // per vertex. The palette sits in the upper half of vertex 0's texture word, the page in that of
  // vertex 1's.
  Quad quad(u32 packet) const {
    Quad q{};
    q.tag = word(packet);
    q.code = word(packet + 4);
    for (u32 i = 0; i < 4; ++i) {
      q.x[i] = shalf(packet + 8 + 8 * i);
      q.y[i] = shalf(packet + 10 + 8 * i);
      q.u[i] = byte(packet + 12 + 8 * i);
      q.v[i] = byte(packet + 13 + 8 * i);
    }
    q.clut = half(packet + 14);
    q.tpage = half(packet + 22);
    return q;
  }
  // The result is the number of parts drawn. The buffer number picks which of a part's two packet
  // slots is written.
  u32 scaled(u32 cell, s32 x, s32 y, u32 scale, u32 buffer = 0) {
    return call(kDrawScaled, {kSheet, cell, kArea, buffer, u(x), u(y), scale});
  }
  // Writes buffer 0 only. Both scales are fixed point with 4096 as 1.0, and 4096 angle units make
  // a full turn.
  u32 rotated(u32 cell, s32 x, s32 y, s32 sx, s32 sy, u32 angle) {
    return call(kDrawRotated, {kSheet, cell, kArea, 0, u(x), u(y), u(sx), u(sy), angle});
  }
  // The corners' z and fourth halfword are the game's data: 4096 puts them at the projection
  // distance, 1:1.
  void corner_depths() {
    for (u32 i = 0; i < 4; ++i) set_half(kSheetCorners + 8 * i + 4, 4096);
  }
  // Reads a GTE control register: 24 and 25 are the screen offset, 26 the projection distance.
  u32 control(u32 n) const { return word(kGteControl + 4 * n); }
};

TEST_F(Sheets, AScaledPartIsTheQuadOfTheHandTable) {
  Part p;
  p.u = 32, p.v = 40, p.x = 3, p.y = 4;
  sheet({{p}});
  EXPECT_EQ(scaled(0, 100, 50, 4096), 1u);
  // The tag's top byte counts the nine words after it. The offset (3, 4) from (100, 50) gives 103
  // and 54, and the 16 x 8 size gives the far edges 119 and 62. The texture words of vertices 2
  // and 3 have an empty upper half.
  const u32 expected[10] = {0x09000000,      0x2D000000,
                            103 | 54u << 16, 32 | 40 << 8 | 0x7810u << 16,
                            119 | 54u << 16, 48 | 40 << 8 | 0x9Au << 16,
                            103 | 62u << 16, 32 | 48 << 8,
                            119 | 62u << 16, 48 | 48 << 8};
  for (u32 i = 0; i < 10; ++i) EXPECT_EQ(word(kArea + 4 * i), expected[i]) << "word " << i;
}

TEST_F(Sheets, ScalingScalesOffsetsAndSizesTowardZero) {
  // Offset and size are scaled separately and each loses its fraction. At 2048, 3 becomes 1 and 16
  // becomes 8, so the edges are 101 and 109; at 1000, 3 becomes 0 and 16 becomes 3, giving 100 and
  // 103.
  const struct {
    u32 scale;
    s16 x0, x1, y0, y2;
  } cases[] = {{4096, 103, 119, 54, 62},
               {2048, 101, 109, 52, 56},
               {8192, 106, 138, 58, 74},
               {1000, 100, 103, 50, 51}};
  Part p;
  p.x = 3, p.y = 4;
  sheet({{p}});
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "scale " << c.scale);
    scaled(0, 100, 50, c.scale);
    const Quad q = quad(kArea);
    EXPECT_EQ(q.x[0], c.x0);
    EXPECT_EQ(q.x[3], c.x1);
    EXPECT_EQ(q.y[0], c.y0);
    EXPECT_EQ(q.y[3], c.y2);
  }
}

TEST_F(Sheets, AMirroredEdgeMovesItsTextureInByOne) {
  // Both texture edges step back by one: 10 gives 9 and 10 + 16 - 1 = 25. At u 0 the left edge
  // stays at 0 instead of wrapping to 0xFF. Only the low byte reaches the packet: 0x8000 - 1 is
  // 0x7FFF and leaves 0xFF.
  const struct {
    u16 u;
    u8 u0, u1;
  } cases[] = {{0, 0, 15}, {10, 9, 25}, {0x8000, 0xFF, 0x0F}, {0x8001, 0, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "u " << c.u);
    Part p;
    p.u = c.u, p.mirror_x = 1;
    sheet({{p}});
    scaled(0, 100, 50, 4096);
    const Quad q = quad(kArea);
    EXPECT_EQ(q.u[0], c.u0);
    EXPECT_EQ(q.u[2], c.u0);
    EXPECT_EQ(q.u[1], c.u1);
    // Mirroring swaps the x of the vertices, not their texture order: vertex 0 goes to 100 + 16
    // and vertex 1 to 100.
    EXPECT_EQ(q.x[0], 116) << "vertex 0 on the right";
    EXPECT_EQ(q.x[1], 100);
    EXPECT_EQ(q.v[0], 0) << "the rows are not mirrored";
  }
}

TEST_F(Sheets, AnEmptyCellDrawsNothingAndKeepsTheGeometry) {
  // One cell with a part count of zero, not a sheet without cells.
  sheet({{}});
  corner_depths();
  // Taken before the draws, because the rotated draw works through the GTE and has to leave
  // offset, distance and matrix stack alone even when there is nothing to draw.
  const u32 ofx = control(24), h = control(26), depth = word(kMatrixStackDepth);
  EXPECT_EQ(scaled(0, 1, 2, 4096), 0u);
  EXPECT_EQ(call(kDrawFlip, {kSheet, 0, kArea, 0, 1, 2}), 0u);
  EXPECT_EQ(rotated(0, 1, 2, 4096, 4096, 0x123), 0u);
  // The records are aimed at the packet area here, so the one scan below covers all four routines.
  EXPECT_EQ(call(kFillParts, {kSheet, 0, kArea, 1, 2}), 0u);
  EXPECT_TRUE(std::all_of(memory + kArea, memory + kArea + 0x100, [](u8 b) { return b == 0; }));
  EXPECT_EQ(control(24), ofx);
  EXPECT_EQ(control(26), h);
  EXPECT_EQ(word(kMatrixStackDepth), depth);
}

TEST_F(Sheets, PartTwoOfBufferOneLiesEightyBytesAPartIn) {
  sheet({{Part{}, Part{}, Part{}}});
  EXPECT_EQ(scaled(0, 0, 0, 4096, 1), 3u);
  // Each part owns two neighbouring 40-byte slots, so part k of buffer b lies at 80 * k + 40 * b.
  // Part 2 of buffer 1 is at 200, and the buffer 0 slots must stay untouched.
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_EQ(word(kArea + 80 * k), 0u) << "buffer 0 of part " << k;
    EXPECT_EQ(word(kArea + 80 * k + 40), 0x09000000u) << "buffer 1 of part " << k;
  }
  EXPECT_EQ(word(kArea + 200) >> 24, 9u);
}

TEST_F(Sheets, DrawnUpwardAPartStandsAboveItsOffsetWithItsRowsTurned) {
  // The y offset is taken upward: 100 - 4 = 96 is the part's first row and 96 - 8 = 88 its far
  // edge. Turned rows count as a mirrored edge, so v 20 to 28 becomes 19 to 27. With mirror_y the
  // rows are turned back, and v keeps 20 and 28.
  const struct {
    u8 mirror_x, mirror_y;
    s16 x0, x3, y0, y3;
    u8 u0, u1, v0, v2;
  } cases[] = {
      {0, 0, 13, 29, 96, 88, 32, 48, 19, 27},
      {0, 1, 13, 29, 88, 96, 32, 48, 20, 28},
      {1, 0, 29, 13, 96, 88, 31, 47, 19, 27},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mirror " << int{c.mirror_x} << int{c.mirror_y});
    Part p;
    p.u = 32, p.v = 20, p.x = 3, p.y = 4, p.mirror_x = c.mirror_x, p.mirror_y = c.mirror_y;
    sheet({{p}});
    EXPECT_EQ(call(kDrawFlip, {kSheet, 0, kArea, 0, 10, 100}), 1u);
    const Quad q = quad(kArea);
    EXPECT_EQ(q.x[0], c.x0);
    EXPECT_EQ(q.x[3], c.x3);
    EXPECT_EQ(q.y[0], c.y0);
    EXPECT_EQ(q.y[3], c.y3);
    EXPECT_EQ(q.u[0], c.u0);
    EXPECT_EQ(q.u[3], c.u1);
    EXPECT_EQ(q.v[0], c.v0);
    EXPECT_EQ(q.v[3], c.v2);
    EXPECT_EQ(q.code >> 24, 0x2Du);
  }
}

TEST_F(Sheets, RotatedAtZeroItIsPlacedAsDrawnAndAFullTurnIsTheSame) {
  corner_depths();
  Part p;
  p.u = 32, p.v = 20, p.x = 3, p.y = 4;
  sheet({{p}});
  EXPECT_EQ(rotated(0, 100, 50, 4096, 4096, 0), 1u);
  const Quad at_zero = quad(kArea);
  EXPECT_EQ(std::vector<s16>(at_zero.x, at_zero.x + 4), (std::vector<s16>{103, 119, 103, 119}));
  EXPECT_EQ(std::vector<s16>(at_zero.y, at_zero.y + 4), (std::vector<s16>{54, 54, 62, 62}));
  EXPECT_EQ(std::vector<u8>(at_zero.u, at_zero.u + 4), (std::vector<u8>{32, 48, 32, 48}));
  EXPECT_EQ(std::vector<u8>(at_zero.v, at_zero.v + 4), (std::vector<u8>{20, 20, 28, 28}));
  // Cleared so that the comparison cannot pass on the packet left by the first draw.
  std::fill(memory + kArea, memory + kArea + 40, 0);
  // 0x1000 is one whole turn and has to match angle 0 in places and in texture edges.
  rotated(0, 100, 50, 4096, 4096, 0x1000);
  const Quad at_turn = quad(kArea);
  EXPECT_EQ(std::vector<s16>(at_turn.x, at_turn.x + 4), std::vector<s16>(at_zero.x, at_zero.x + 4));
  EXPECT_EQ(std::vector<u8>(at_turn.u, at_turn.u + 4), std::vector<u8>(at_zero.u, at_zero.u + 4));
  EXPECT_EQ(std::vector<u8>(at_turn.v, at_turn.v + 4), std::vector<u8>(at_zero.v, at_zero.v + 4));
}

TEST_F(Sheets, RotatedAtThreeQuartersOnlyTheFirstColumnMovesIn) {
  corner_depths();
  Part p;
  p.u = 32, p.v = 20, p.x = 3, p.y = 4;
  sheet({{p}});
  rotated(0, 100, 50, 4096, 4096, 0xC00);
  const Quad q = quad(kArea);
  // At 0xC00 only the u of the first column steps in, 32 to 31; the second column and both rows
  // keep their unmirrored values.
  EXPECT_EQ(std::vector<u8>(q.u, q.u + 4), (std::vector<u8>{31, 48, 31, 48}));
  EXPECT_EQ(std::vector<u8>(q.v, q.v + 4), (std::vector<u8>{20, 20, 28, 28}));
  // A quarter turn the other way maps (x, y) to (y, -x) on screen.
  EXPECT_EQ(q.x[0], 100 + 4);
  // The part's corner (3, 4) turns to (4, -3) and so lands at (104, 47).
  EXPECT_EQ(q.y[0], 50 - 3);
}

TEST_F(Sheets, RotatedMirroredAtZeroTheEdgesFollowThePlacedQuad) {
  corner_depths();
  Part p;
  p.u = 32, p.v = 20, p.mirror_x = 1, p.mirror_y = 1;
  sheet({{p}});
  rotated(0, 100, 50, 4096, 4096, 0);
  const Quad q = quad(kArea);
  // With no offset the mirrored corner is the far one: 100 + 16 and 50 + 8. Both axes are
  // reversed, so both texture edges of each step back by one.
  EXPECT_EQ(q.x[0], 116);
  EXPECT_EQ(q.y[0], 58);
  EXPECT_EQ(std::vector<u8>(q.u, q.u + 4), (std::vector<u8>{31, 47, 31, 47}));
  EXPECT_EQ(std::vector<u8>(q.v, q.v + 4), (std::vector<u8>{19, 19, 27, 27}));
}

TEST_F(Sheets, RotatedScalingAndTheGeometryStateAreRestored) {
  corner_depths();
  Part p;
  p.x = 3, p.y = 4;
  sheet({{p}});
  // Gives the registers known values, with a projection distance of 512. Corners at depth 4096
  // would shrink to an eighth under it, so the full-size result below shows that the draw projects
  // at a distance of its own, and the register checks that 512 comes back.
  call(kGpuStart, {160, 120, 512});
  const u32 ofx = control(24), ofy = control(25), h = control(26), depth = word(kMatrixStackDepth);
  // Twice as wide and half as high: x offset 3 becomes 6 and width 16 becomes 32, y offset 4
  // becomes 2 and height 8 becomes 4.
  rotated(0, 100, 50, 8192, 2048, 0);
  const Quad q = quad(kArea);
  EXPECT_EQ(q.x[0], 106);
  EXPECT_EQ(q.x[1], 138);
  EXPECT_EQ(q.y[0], 52);
  EXPECT_EQ(q.y[2], 56);
  EXPECT_EQ(control(24), ofx);
  EXPECT_EQ(control(25), ofy);
  EXPECT_EQ(control(26), h);
  EXPECT_EQ(word(kMatrixStackDepth), depth);
}

TEST_F(Sheets, FilledPartsTakeTheirTextureWordsAndPlaces) {
  Part a;
  a.u = 0x37, a.v = 0x22, a.w = 12, a.h = 10, a.x = -5, a.y = 6, a.mode = 0, a.page_x = 700,
  a.page_y = 0x1FF, a.mirror_x = 1;
  Part b = a;
  b.mode = 2, b.u = 0x40;
  sheet({{a, b}});
  // Fills both 24-byte records with a marker, so bytes the routine does not write can be told from
  // those it does.
  std::fill(memory + kParts, memory + kParts + 48, 0xEE);
  EXPECT_EQ(call(kFillParts, {kSheet, 0, kParts, 100, u(-20)}), 2u);
  // Page x 700 rounds down to 640 before the share of u is added: 643 for the first part, 656 for
  // the second. Both fall in page column 10.
  const struct {
    u32 page_x;
    u8 u;
  } parts[] = {{640 + (0x37 >> 4), 0x37}, {640 + (0x40 >> 2), 0x40}};
  for (u32 k = 0; k < 2; ++k) {
    const u32 r = kParts + 24 * k;
    const u32 mode = k == 0 ? 0 : 2;
    const u32 y = 0x22 + 0x100;
    // With y at 0x122 the words come to 0x3A for mode 0 and 0x13A for mode 2.
    const u16 tpage = static_cast<u16>(mode << 7 | 1 << 5 | (y & 0x100) >> 4 |
                                       (parts[k].page_x & 0x3FF) >> 6 | (y & 0x200) << 2);
    // 100 - 5 and -20 + 6. The parts are mirrored in x, yet place and u are stored as if they were
    // not.
    EXPECT_EQ(shalf(r), 95);
    EXPECT_EQ(shalf(r + 2), -14);
    EXPECT_EQ(byte(r + 4), parts[k].u);
    EXPECT_EQ(byte(r + 5), 0x22);
    EXPECT_EQ(byte(r + 6), 12);
    EXPECT_EQ(byte(r + 7), 10);
    EXPECT_EQ(half(r + 10), tpage);
    EXPECT_EQ(half(r + 12), 0x7810);
    EXPECT_EQ(word(r + 16), 0xEEEEEEEEu) << "the colour is left alone";
    EXPECT_EQ(byte(r + 8), 0xEE);
  }
}

TEST_F(Sheets, TheTextureOfACellIsItsFirstPartsPageAndPalette) {
  Part a;
  a.u = 0xFFF0, a.v = 0x22, a.mode = 0, a.clut_x = 48, a.clut_y = 500, a.page_x = 700,
  a.page_y = 0x1FF;
  // The later parts keep the default mode, palette and page, so values taken from them would
  // differ from the expected ones.
  sheet({{a, Part{}, Part{}}});
  call(kGetTexture, {kSheet, 0, kOut, kOut + 4, kOut + 8, kOut + 12, kOut + 16, kOut + 20});
  EXPECT_EQ(word(kOut), 3u);
  EXPECT_EQ(word(kOut + 4), 0u);
  EXPECT_EQ(word(kOut + 8), 48u);
  EXPECT_EQ(word(kOut + 12), 500u);
  // 0xFFF0 is -16, and -16 >> 4 is -1, giving 639; taken as unsigned it would add 4095.
  EXPECT_EQ(sword(kOut + 16), 640 + (static_cast<s16>(0xFFF0) >> 4)) << "u taken as signed";
  EXPECT_EQ(word(kOut + 20), 0x22u + 0x100);
}

// An image of w x 4 pixels of one colour, at an offset in the list.
u32 put_image(SpriteTasksTest& t, u32 at, u16 w, u16 colour) {
  // An image is its width, its height and then 16-bit pixels. The result is the address just past
  // them, 132 bytes on for a width of 16, where the next image can start.
  t.set_half(at, w);
  t.set_half(at + 2, 4);
  for (u32 i = 0; i < w * 4u; ++i) t.set_half(at + 4 + 2 * i, colour);
  return at + 4 + 2 * w * 4;
}

TEST_F(Sheets, ImagesSideBySideStepSixtyFourColumnsAlongOneRow) {
  call(kGpuStart, {160, 120, 256});
  set(kImages, 3);
  const u16 widths[3] = {16, 20, 12};
  // Image data begins behind the count and three offsets, 4 + 3 * 4 bytes; the offsets count from
  // the start of the list.
  u32 at = kImages + 16;
  for (u32 i = 0; i < 3; ++i) {
    set(kImages + 4 + 4 * i, at - kImages);
    at = put_image(*this, at, widths[i], static_cast<u16>(0x1111 * (i + 1)));
  }
  call(kUploadSideBySide, {kImages, 320, 256});
  // Uploads can be queued on this hardware, so video memory is read only after the sync.
  call(kSync);
  const auto& vram = hosted.gpu.vram();
  for (u32 i = 0; i < 3; ++i) {
    // The step is 64 columns whatever the width; the images are 16, 20 and 12 wide. Row 259 is the
    // last of the four rows from 256, and row 260 must still be empty.
    const u32 x = 320 + 64 * i;
    EXPECT_EQ(vram[259 * 1024 + x], 0x1111 * (i + 1)) << "image " << i;
    EXPECT_EQ(vram[259 * 1024 + x + widths[i] - 1], 0x1111 * (i + 1));
    EXPECT_EQ(vram[259 * 1024 + x + widths[i]], 0u) << "no wider";
    EXPECT_EQ(vram[260 * 1024 + x], 0u) << "no taller";
  }
  // The pixel pointer is left at the last image: 16 bytes of list head, 132 and 164 bytes of
  // images, then 4 of its own header, 316 in all.
  EXPECT_EQ(word(kLoadImagePixels), kImages + 16 + 4 + 2 * 16 * 4 + 4 + 2 * 20 * 4 + 4);
  EXPECT_NE(word(kLoadImageRect), 0u);
  EXPECT_EQ(heap_layout(), heap_start) << "the scratch block is freed";
}

TEST_F(Sheets, NoImagesUploadNothing) {
  // The count is signed: -3 has to end the loop at once like 0, and the marker in the rectangle
  // pointer shows that no upload was set up.
  for (const s32 count : {0, -3}) {
    set(kImages, u(count));
    set(kLoadImageRect, 0x5A5A5A5A);
    call(kUploadSideBySide, {kImages, 0, 0});
    EXPECT_EQ(word(kLoadImageRect), 0x5A5A5A5Au);
  }
}

TEST_F(Sheets, ThePauseImageIsUnpackedAndUploadedAtColumn136) {
  call(kGpuStart, {160, 120, 256});
  // One image record of kind 0x1100, 8 x 2 pixels at (4, 1) of the placement.
  std::vector<u8> list = {1, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x11, 0, 0,
                          0, 0, 0, 0, 4, 0, 1, 0, 8,    0,    2, 0};
  // Sixteen pixels for the 8 x 2 image, low byte first, so each reads back as 0x1234.
  for (u32 i = 0; i < 16; ++i) list.insert(list.end(), {0x34, 0x12});
  set_bytes(kPauseImage, qel_testkit::lzss::pack(list));
  call(kUploadPause, {300});
  const auto& vram = hosted.gpu.vram();
  // Column 136 + 4 and row 300 + 1 give the first pixel at (140, 301); the last is at (147, 302),
  // and the columns on either side stay empty.
  EXPECT_EQ(vram[301 * 1024 + 140], 0x1234);
  EXPECT_EQ(vram[302 * 1024 + 147], 0x1234);
  EXPECT_EQ(vram[301 * 1024 + 148], 0u);
  EXPECT_EQ(vram[301 * 1024 + 139], 0u);
  EXPECT_EQ(heap_layout(), heap_start) << "the unpacked block is freed";
}

}  // namespace
}  // namespace sprite_sheet_test
}  // namespace sprite_tasks_test
