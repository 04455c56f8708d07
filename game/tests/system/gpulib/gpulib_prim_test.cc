// Ordering tables and packet links, primitive setters, drawing-setting packets, TIM reading, the
// graphics utilities, the panorama and texture-scroll records and the battle draw buffers.
#include "gpulib_fixture.h"
#include "system/global_addresses.h"

namespace gpulib_test {
namespace gpulib_prim_test {
namespace {

// The areas are 0x100 bytes apart, so a table of 64 entries at kOt fills its area exactly and ends
// where kPrim begins.
constexpr u32 kOt = kScratch;
constexpr u32 kPrim = kScratch + 0x100;
constexpr u32 kPrim2 = kScratch + 0x200;
constexpr u32 kRect = kScratch + 0x300;
constexpr u32 kTim = kScratch + 0x400;
constexpr u32 kRcossin = game_globals::system_cossin_tbl;
// The word expected in the first entry of a cleared table. Its top byte is zero, so a packet that
// takes it over as its link can still hold its length there.
constexpr u32 kOtEnd = 0x0005698C;

class Prim : public GpuLib {
 protected:
  void SetUp() override {
    GpuLib::SetUp();
    reset_graph();
  }
};

// ---- Ordering tables ----

TEST_F(Prim, ClearOTagRLinksEachEntryToThePreviousOne) {
  call(kClearOTagR, {kOt, 4});
  // Entry 0 ends the chain and entry k holds the low 24 bits of entry k - 1's address, so a walk
  // starts at the last entry and runs down to the first.
  EXPECT_EQ(words(kOt, 4),
            (std::vector<u32>{kOtEnd, kOt & 0xFFFFFF, (kOt + 4) & 0xFFFFFF, (kOt + 8) & 0xFFFFFF}));
  // A count of 0 behaves like a count of 1: the first word is still written, so even an empty
  // table needs room for one entry.
  for (u32 n : {1u, 0u}) {
    set(kOt, 0x12345678);
    call(kClearOTagR, {kOt, n});
    EXPECT_EQ(word(kOt), kOtEnd) << n;
  }
}

// Every entry is written where its address folds: a table reaching past RAM's end goes on at
// RAM's start, and a mirror's table is RAM's, each entry linked by the address it was given.
TEST_F(Prim, ClearOTagRWritesEachEntryWhereItsAddressFolds) {
  struct Case {
    const char* name;
    u32 ot;
    u32 n;
  };
  const Case cases[] = {
      {"in RAM", kOt, 64},
      {"in a mirror of RAM", (kOt & 0x1FFFFF) | 0xA0000000, 64},
      {"across RAM's end", 0x801FFFE0, 16},
      {"across a mirror's end", 0x001FFFF8, 5},
  };
  // Folds an address onto the 2 MB of RAM. The table at 0x801FFFE0 has eight entries before the
  // end, and its ninth, at 0x80200000, lands on 0x80000000.
  const auto ram = [](u32 address) { return 0x80000000 | (address & 0x1FFFFF); };
  for (const Case& c : cases) {
    call(kClearOTagR, {c.ot, c.n});
    EXPECT_EQ(word(ram(c.ot)), kOtEnd) << c.name;
    for (u32 k = 1; k < c.n; ++k) {
      // The link is made from the unfolded address. In the table across RAM's end, entry 9 is
      // stored at 0x80000004 but links to 0x200000, not to 0.
      EXPECT_EQ(word(ram(c.ot + 4 * k)), (c.ot + 4 * (k - 1)) & 0xFFFFFF)
          << c.name << ", entry " << k;
    }
  }
}

TEST_F(Prim, TheLastPrimitiveAddedIsDrawnFirst) {
  call(kClearOTagR, {kOt, 1});
  set(kPrim, 0x04000000);
  set(kPrim2, 0x03000000);
  // Adding pushes at the head: the packet takes over the link the table entry held, keeping its
  // own length byte, and the entry then points at the packet.
  call(kAddPrim, {kOt, kPrim});
  call(kAddPrim, {kOt, kPrim2});
  EXPECT_EQ(word(kOt), kPrim2 & 0xFFFFFF);
  EXPECT_EQ(word(kPrim2), 0x03000000 | (kPrim & 0xFFFFFF));
  EXPECT_EQ(word(kPrim), 0x04000000 | kOtEnd);

  call(kClearOTagR, {kOt, 1});
  // The second argument is the head of a ready-made chain and the third its tail. The entry points
  // at the head, and the tail receives the entry's old link.
  call(kAddPrims, {kOt, kPrim2, kPrim});
  EXPECT_EQ(word(kOt), kPrim2 & 0xFFFFFF);
  EXPECT_EQ(word(kPrim), 0x04000000 | kOtEnd);
  // Ending a chain sets the 24 link bits to ones and leaves the length byte alone.
  call(kTermPrim, {kPrim});
  EXPECT_EQ(word(kPrim), 0x04FFFFFFu);
}

TEST_F(Prim, MargePrimJoinsAdjacentPacketsUpToFifteenWords) {
  set(kPrim, 0x04ABCDEF);
  set(kPrim + 20, 0x03000000);
  // The second packet's tag becomes a data word of the first, so it counts towards the length and
  // must be zero: 4 + 1 + 3 = 8 words. The packets must touch: one tag and four words put the
  // second at offset 20.
  call(kMargePrim, {kPrim, kPrim + 20});
  EXPECT_EQ(word(kPrim), 0x08ABCDEFu);
  EXPECT_EQ(word(kPrim + 20), 0u);

  set(kPrim, 0x0C000000);
  set(kPrim + 52, 0x04000000);
  // Here the sum is 12 + 1 + 4 = 17, over the limit of 15, and both tags must stay as they were.
  call(kMargePrim, {kPrim, kPrim + 52});
  EXPECT_EQ(word(kPrim), 0x0C000000u);
  EXPECT_EQ(word(kPrim + 52), 0x04000000u);
}

TEST_F(Prim, SpritesAndTilesLinkWithTheirFixedLengths) {
  set(kOt, 0x00ABCDEF);
  // No length is stored in the packet beforehand: the link call builds the whole tag, with 4 words
  // for a sprite and 3 for a tile, around the entry's old link.
  call(kLinkSprt, {kOt, kPrim});
  EXPECT_EQ(word(kOt), kPrim & 0xFFFFFF);
  EXPECT_EQ(word(kPrim), 0x04ABCDEFu);
  call(kLinkTile, {kOt, kPrim2});
  EXPECT_EQ(word(kPrim2), 0x03000000 | (kPrim & 0xFFFFFF));
}

// ---- Setters and drawing-setting packets ----

TEST_F(Prim, SettersWriteLengthAndCodeOnly) {
  // Indexed by the setter number that kSetPrimitive takes, so the order here must match the
  // module's. The length counts the words after the tag.
  const struct {
    u32 length, code;
  } setters[] = {{3, 0x40}, {5, 0x48}, {5, 0x28},  {7, 0x24}, {9, 0x2C},
                 {8, 0x38}, {9, 0x34}, {12, 0x3C}, {4, 0x64}, {3, 0x60}};
  for (u32 which = 0; which < 10; ++which) {
    // The filler makes a stray write show up, and the link 0x123456 checks that a setter changes
    // the tag's top byte alone.
    for (u32 i = 0; i < 16; ++i) set(kPrim + 4 * i, 0xEEEEEEEE);
    set(kPrim, 0x00123456);
    call(kSetPrimitive, {which, kPrim});
    EXPECT_EQ(word(kPrim), setters[which].length << 24 | 0x123456) << which;
    EXPECT_EQ(word(kPrim + 4), setters[which].code << 24 | 0xEEEEEE) << which;
    // Setter 1 writes one word more than the others, an end mark in the fifth and last word of its
    // packet.
    EXPECT_EQ(word(kPrim + 20), which == 1 ? 0x55555555u : 0xEEEEEEEEu) << which;
  }
}

TEST_F(Prim, SemiTransparencyAndShadingSwitchOneBitEach) {
  set(kPrim + 4, 0x2C000000);
  // Byte 7 is the command code, the top byte of the first word after the tag. A nonzero flag such
  // as 5 sets bit 1 and does not spill into other bits; the shading call switches bit 0. The code
  // runs 2C, 2E, 2F, 2D and back to 2C.
  call(kSetSemiTrans, {kPrim, 5});
  EXPECT_EQ(byte(kPrim + 7), 0x2Eu);
  call(kSetShadeTex, {kPrim, 1});
  EXPECT_EQ(byte(kPrim + 7), 0x2Fu);
  call(kSetSemiTrans, {kPrim, 0});
  EXPECT_EQ(byte(kPrim + 7), 0x2Du);
  call(kSetShadeTex, {kPrim, 0});
  EXPECT_EQ(byte(kPrim + 7), 0x2Cu);
}

TEST_F(Prim, DrawingSettingPacketsFollowTheNarrowLayout) {
  set_halves(kRect, {0, 0, 1024, 512});
  call(kSetDrawArea, {kPrim, kRect});
  // The second corner is inclusive, so 1024 x 512 at the origin ends at 1023, 511, with y shifted
  // by 10 bits.
  EXPECT_EQ(words(kPrim + 4, 2), (std::vector<u32>{0xE3000000, 0xE4000000 | 1023 | 511 << 10}));
  EXPECT_EQ(byte(kPrim + 3), 2u);
  set_halves(kRect, {-8, 4, 16, 16});
  // The left edge is clamped to 0, but the right edge still comes from the x that was given: -8 +
  // 16 - 1 = 7. The bottom is 4 + 16 - 1 = 19.
  call(kSetDrawArea, {kPrim, kRect});
  EXPECT_EQ(words(kPrim + 4, 2),
            (std::vector<u32>{0xE3000000 | 4 << 10, 0xE4000000 | 7 | 19 << 10}));

  set_halves(kRect, {100, 200});
  call(kSetDrawOffset, {kPrim, kRect});
  // The offset's y is shifted by 11 bits, unlike the 10 of the drawing area. The packet's second
  // word is written as zero.
  EXPECT_EQ(words(kPrim + 4, 2), (std::vector<u32>{0xE5000000 | 100 | 200 << 11, 0}));

  call(kSetDrawMode, {kPrim, 1, 0, 0x1FF, 0});
  // The first flag is bit 10: 0x400 | 0x1FF = 0x5FF.
  EXPECT_EQ(words(kPrim + 4, 2), (std::vector<u32>{0xE10005FF, 0}));
  call(kSetDrawTPage, {kPrim, 1, 1, 0xFFFF});
  // The page is masked with 0x9FF, so bit 11 survives while bits 9 and 10 are left to the two
  // flags: 0x9FF | 0x600 = 0xFFF.
  EXPECT_EQ(word(kPrim + 4), 0xE1000FFFu);
  EXPECT_EQ(byte(kPrim + 3), 1u);

  set_halves(kRect, {64, 32, 32, 32});
  call(kSetTexWindow, {kPrim, kRect});
  // The window is counted in units of 8 texels. The offsets are 64 / 8 = 8 and 32 / 8 = 4, and a
  // size of 32 becomes the mask (-32 & 0xFF) / 8 = 28.
  EXPECT_EQ(words(kPrim + 4, 2),
            (std::vector<u32>{0xE2000000 | 4 << 15 | 8 << 10 | 28 << 5 | 28, 0}));
  // A null rectangle gives a zero word, which differs from an all-zero rectangle: that one still
  // gives a window command with empty fields.
  EXPECT_EQ(call(kGetTw, {0}), 0u);
  set_halves(kRect, {0, 0, 0, 0});
  EXPECT_EQ(call(kGetTw, {kRect}), 0xE2000000u);
}

TEST_F(Prim, WideLayoutGpusPackCoordinatesInTwelveBits) {
  // The layout is chosen from the type cell at each call, so changing it after the reset is
  // enough.
  set_byte(kGpuType, 1);
  set_halves(kRect, {100, 200});
  call(kSetDrawOffset, {kPrim, kRect});
  EXPECT_EQ(word(kPrim + 4), 0xE5000000u | 100 | 200 << 12);
  call(kSetDrawMode, {kPrim, 1, 1, 0x27FF, 0});
  // In the wide layout the flags are bits 11 and 12 and the page mask is 0x27FF: 0x27FF | 0x1800 =
  // 0x3FFF.
  EXPECT_EQ(word(kPrim + 4), 0xE1003FFFu);
  // The narrow mask applies here whatever the type: 0x27FF & 0x9FF = 0x1FF.
  call(kSetDrawTPage, {kPrim, 0, 0, 0x27FF});
  EXPECT_EQ(word(kPrim + 4), 0xE10001FFu);  // always the narrow layout
}

// A rectangle without width or height gives an empty packet (the GPU would read a height of 0
// as 512 lines), its words still written; the link is kept.
TEST_F(Prim, SetDrawMoveKeepsItsWordsWhenTheRectangleIsEmpty) {
  const struct {
    u16 w, h;
    u32 tag;
  } cases[] = {{0, 4, 0x00123456}, {3, 0, 0x00123456}, {0, 0, 0x00123456}, {3, 4, 0x05123456}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    set(kPrim, 0x00123456);
    set_halves(kRect, {1, 2, c.w, c.h});
    call(kSetDrawMove, {kPrim, kRect, 10, 20});
    // Only the tag's length tells the cases apart: 5 when both sides are nonzero, otherwise 0.
    // Coordinate pairs are packed as y << 16 | x, so the target 10, 20 reads 0x0014000A.
    EXPECT_EQ(words(kPrim, 6), (std::vector<u32>{c.tag, 0x01000000, 0x80000000, 0x00020001,
                                                 0x0014000A, u32{c.h} << 16 | c.w}));
  }
}

TEST_F(Prim, PageAndPaletteIdentifiers) {
  // Mode 2 gives 0x100, blend 1 gives 0x20, y 256 gives 0x10 and x 640 / 64 gives 0xA. In the next
  // case y 512 goes to a bit of its own, 0x800.
  EXPECT_EQ(call(kGetTPage, {2, 1, 640, 256}), 0x013Au);
  EXPECT_EQ(call(kGetTPage, {0, 0, 64, 512}), 0x0801u);
  EXPECT_EQ(call(kGetClut, {0, 480}), 0x7800u);
  EXPECT_EQ(call(kGetClut, {272, 1}), 0x0051u);
}

TEST_F(Prim, ReadTimWalksImagesBackToBack) {
  // The first image is an 8-byte header and one 20-byte block, 28 bytes in all. A block's length
  // includes its own length word and its rectangle.
  const u32 second = kTim + 28;
  set_words(kTim, {0x10, 0x02, 20, 0x00000000, 0x00020002, 0xA, 0xB});
  // Flag 8 announces a palette block ahead of the pixels. It is 44 bytes long, so the pixel block
  // starts at 8 + 44 = 52 and the image ends at 72.
  set_words(second, {0x10, 0x08, 44, 0x01E00000, 0x00010010});
  set_words(second + 52, {20, 0x00000140, 0x00020002, 0xC, 0xD, 0});
  const u32 image = kScratch + 0x800;
  call(kOpenTim, {kTim});
  EXPECT_EQ(call(kReadTim, {image}), image);
  // Without a palette its two pointers are null. The pixel rectangle lies behind the header and
  // the length word, at 8 + 4 = 12, and the pixels 8 bytes further on.
  EXPECT_EQ(words(image, 5), (std::vector<u32>{2, 0, 0, kTim + 12, kTim + 20}));
  EXPECT_EQ(call(kReadTim, {image}), image);
  EXPECT_EQ(words(image, 5),
            (std::vector<u32>{8, second + 12, second + 20, second + 56, second + 64}));
  EXPECT_EQ(word(game_globals::gpu_tim_cursor), second + 72);
  // The word after the second image is 0, not the 0x10 both images start with, so the reader
  // returns null and leaves the cursor where it was.
  EXPECT_EQ(call(kReadTim, {image}), 0u);
  EXPECT_EQ(word(game_globals::gpu_tim_cursor), second + 72);
}

// ---- Utilities ----

TEST_F(Prim, SineAndCosineWrapAtAFullTurn) {
  set(kRcossin, 0x10000000);
  set(kRcossin + 4 * 1024, 0x00001000);
  set(kRcossin + 4 * 3072, 0x0000F000);
  // Each table word holds one angle, with the sine in the low half and the cosine in the high
  // half. A turn has 4096 steps and 4096 also stands for 1.0.
  EXPECT_EQ(call(kGetSin, {1024}), 4096u);
  EXPECT_EQ(call(kGetSin, {4096 + 1024}), 4096u);
  // -1024 wraps to entry 3072, whose low half 0xF000 must be read as signed to give -4096.
  EXPECT_EQ(static_cast<std::int32_t>(call(kGetSin, {static_cast<u32>(-1024)})), -4096);
  EXPECT_EQ(call(kGetCos, {0}), 4096u);
  EXPECT_EQ(call(kGetCos, {1024}), 0u);
}

TEST_F(Prim, RotationMatricesLeaveTheTranslation) {
  set(kRcossin, 0x10000000);
  set(kRcossin + 4 * 1024, 0x00001000);
  const u32 angles = kScratch + 0x500, matrix = kScratch + 0x600;
  // The filler shows which words the call leaves alone: nine halves take 18 bytes, and the
  // translation starts at byte 20.
  for (u32 i = 0; i < 8; ++i) set(matrix + 4 * i, 0xEEEEEEEE);
  set_halves(angles, {0, 0, 0});
  call(kRotationMatrix, {angles, matrix});
  std::vector<int> m;
  for (u32 i = 0; i < 9; ++i) m.push_back(shalf(matrix + 2 * i));
  EXPECT_EQ(m, (std::vector<int>{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}));
  EXPECT_EQ(words(matrix + 20, 3), (std::vector<u32>(3, 0xEEEEEEEE)));

  // A quarter turn has sine 4096 and cosine 0, so one nonzero table entry is enough to show where
  // each sine goes and with which sign.
  set_halves(angles, {1024, 0, 0});
  call(kRotationMatrix, {angles, matrix});
  m.clear();
  for (u32 i = 0; i < 9; ++i) m.push_back(shalf(matrix + 2 * i));
  EXPECT_EQ(m, (std::vector<int>{4096, 0, 0, 0, 0, -4096, 0, 4096, 0}));
  set_halves(angles, {0, 1024, 0});
  call(kRotationMatrix, {angles, matrix});
  m.clear();
  for (u32 i = 0; i < 9; ++i) m.push_back(shalf(matrix + 2 * i));
  EXPECT_EQ(m, (std::vector<int>{0, 0, 4096, 0, 4096, 0, -4096, 0, 0}));
}

TEST_F(Prim, ThePanoramaWrapperExtendsFillsOnlyUnderAWideView) {
  const u32 entry = kOt;
  struct Case {
    u32 wide, reveal_pass;
    std::vector<u32> reveal;
  };
  // Widths above 512 are capped, 600 becoming 512. A value of 0x10000, whose low half is zero,
  // adds no reveal, and neither does a set reveal pass.
  const Case cases[] = {
      {0, 0, {}},
      {600, 0, {kTagReveal, entry, 0x00111111, 512}},
      {300, 0, {kTagReveal, entry, 0x00111111, 300}},
      {0x10000, 0, {}},
      {300, 1, {}},
  };
  for (const Case& c : cases) {
    set(0x70500004, c.wide);
    set(0x70A00000, c.reveal_pass);
    set(entry, 0x00111111);
    clear_log();
    call(kDrawPanorama, {0x80090000, 1, 2, 0x80009000, entry, 1});
    // The panorama call is logged first with its six arguments unchanged. When a reveal follows,
    // it receives the entry, the link that entry held and the width.
    std::vector<u32> expected{kTagPanorama, 0x80090000, 1, 2, 0x80009000, entry, 1};
    expected.insert(expected.end(), c.reveal.begin(), c.reveal.end());
    EXPECT_EQ(log(), expected) << c.wide;
  }
}

class Heaped : public Prim {
 protected:
  void SetUp() override {
    Prim::SetUp();
    // The heap must be initialised after the reset and before any creator runs; with a fresh heap
    // the first allocation lands at kFirstBlock.
    call(kHeapInit);
  }
  // The first block the heap hands out, after the boot layout's first header.
  static constexpr u32 kFirstBlock = game_globals::heap_boot_first_block;
  void fill(u32 address, u32 bytes, std::uint8_t value) {
    for (u32 i = 0; i < bytes; ++i) set_byte(address + i, value);
  }
  // The owner sits in bits 21 to 24 of the word just before the block. The tests expect 4 while
  // the record is allocated and 0 once it is freed.
  u32 owner_tag(u32 block) { return (word(block - 4) >> 21) & 0xF; }
};

TEST_F(Heaped, APanoramaWithoutColoursPreparesOnlyItsQuads) {
  // Covers the whole 844-byte record before it is allocated, so that fields the creator skips
  // still read 0xEE.
  fill(kFirstBlock, 844, 0xEE);
  set_words(kScratch, {1, 2, static_cast<u32>(-5)});
  const u32 p =
      call(kCreatePanorama, {640, 0x1234, 0x10140, 240, 32, 480, 3, 300, kScratch, 0, 7, 8, 9});
  ASSERT_EQ(p, kFirstBlock);
  EXPECT_EQ(owner_tag(p), 4u);
  // The x of 0x10140 is cut to 16 bits, and 300 is stored negated here, while the test with
  // colours finds it positive at the same offset.
  EXPECT_EQ(words(p + 808, 3), (std::vector<u32>{0x140, 240, static_cast<u32>(-300)}));
  std::vector<int> fields;
  for (u32 i = 0; i < 12; ++i) fields.push_back(shalf(p + 820 + 2 * i));
  // -4370 is 0xEEEE read as signed, a field the creator left alone. The 0 after it is the colour
  // flag, which is 1 when colours are given.
  EXPECT_EQ(fields, (std::vector<int>{640, 0x1234, 3, 0x34, 1, 2, -5, -4370, 0, 7, 8, 9}));
  for (u32 q = 0; q < 16; ++q) {
    EXPECT_EQ(byte(p + 40 * q + 3), 9u);
    EXPECT_EQ(byte(p + 40 * q + 7), 0x2Du);  // textured quad, raw texture
    // The palette at 32, 480 packs to 480 << 6 | 32 / 16 = 0x7802.
    EXPECT_EQ(half(p + 40 * q + 14), 0x7802u);
  }
  // The 42 words between the quads and the position hold the bands and gradients, and stay
  // untouched when no colours are passed.
  EXPECT_EQ(words(p + 640, 42), std::vector<u32>(42, 0xEEEEEEEE));
}

TEST_F(Heaped, APanoramaWithColoursPaintsItsBandsAndGradient) {
  set_words(kScratch, {0, 0, 0});
  set_words(kScratch + 0x10, {0xFF1E140A, 0xFF3C3228, 0xFF5A5046});
  const u32 p =
      call(kCreatePanorama, {0, 0, 320, 240, 0, 0, 0, 300, kScratch, kScratch + 0x10, 0, 0, 0});
  EXPECT_EQ(shalf(p + 836), 1);
  EXPECT_EQ(word(p + 816), 300u);
  // Four flat quads of 24 bytes fill 640 to 736, and two gradient quads of 36 bytes fill 736 to
  // 808.
  const u32 fills = p + 640, fades = p + 736;
  for (u32 i = 0; i < 4; ++i) {
    const u32 f = fills + 24 * i;
    EXPECT_EQ(byte(f + 3), 5u);
    // The command code replaces the colour's top byte, turning 0xFF1E140A into 0x281E140A. The
    // first two bands take the first colour and the last two the third.
    EXPECT_EQ(word(f + 4), i < 2 ? 0x281E140Au : 0x285A5046u) << i;
    EXPECT_EQ(half(f + 8), 0u);
    EXPECT_EQ(half(f + 12), 320u);
    EXPECT_EQ(half(f + 16), 0u);
    EXPECT_EQ(half(f + 20), 320u);
  }
  EXPECT_EQ(half(fills + 14), 0u);
  // Offsets 18 and 22 are the y of the last two corners, so the third band already reaches down to
  // the given height of 240.
  EXPECT_EQ(half(fills + 48 + 18), 240u);
  EXPECT_EQ(half(fills + 48 + 22), 240u);
  for (u32 i = 0; i < 2; ++i) {
    const u32 g = fades + 36 * i;
    EXPECT_EQ(byte(g + 3), 8u);
    // The upper two corners take the second colour and the lower two the third. The y halves are
    // still zero at this point.
    EXPECT_EQ(words(g + 4, 8),
              (std::vector<u32>{0x383C3228, 0, 0x003C3228, 320, 0x005A5046, 0, 0x005A5046, 320}));
  }
}

TEST_F(Heaped, ATextureScrollSplitsItsHeightIntoZeroedPhases) {
  fill(kFirstBlock, 16, 0xEE);
  const u32 scroll = kScratch;
  // A height of 96 in 8 phases gives rows of 96 / 8 = 12 lines. The phases take one half each, so
  // the block is 16 bytes and the filler above proves it was zeroed.
  call(kInitScroll, {scroll, 0x10140, 8, 64, 96, 8, 512, 256, kScratch + 0x100});
  EXPECT_EQ(words(scroll, 6), (std::vector<u32>{0x00080140, 0x00600040, 0x0008000C, 0x01000200,
                                                kScratch + 0x100, kFirstBlock}));
  EXPECT_EQ(owner_tag(kFirstBlock), 4u);
  EXPECT_EQ(words(kFirstBlock, 4), std::vector<u32>(4, 0));

  // Freeing also clears the pointer in the record, and that is what makes the second call
  // harmless.
  call(kFreeScroll, {scroll});
  EXPECT_EQ(word(scroll + 20), 0u);
  EXPECT_EQ(owner_tag(kFirstBlock), 0u);
  call(kFreeScroll, {scroll});  // nothing left to free: no bad-free error
  EXPECT_TRUE(log().empty());

  const u32 panorama = call(kCreatePanorama, {0, 0, 0, 0, 0, 0, 0, 0, kScratch + 0x40, 0, 0, 0, 0});
  call(kFreePanorama, {panorama});
  EXPECT_EQ(owner_tag(panorama), 0u);
  call(kFreePanorama, {0});
  EXPECT_TRUE(log().empty());
}

TEST_F(Prim, TextureScrollsRotateEachRowByItsPhase) {
  set_words(kMovePacket, {0x04FFFFFF, 0x80000000});
  const u32 scroll = kScratch, speeds = kScratch + 0x40, phases = kScratch + 0x50;
  // Source position, size, row height, row count and target, in the order kInitScroll writes them.
  // The row count of 3 decides how many rows move.
  set_halves(scroll, {320, 0, 64, 16, 8, 3, 512, 256});
  set_words(scroll + 16, {speeds, phases});
  // One signed byte per row, added to that row's phase on each update; 16 phase units make one
  // pixel.
  set_words(speeds, {0x0000F010});  // +16, -16, 0
  set_words(phases, {0, 0});
  call(kUpdateScroll, {scroll});
  auto move = [](u32 src, u32 dst, u32 size) {
    return "dma " + hex(kMovePacket) + " 00000000 01000401: 80000000 " + hex(src) + " " + hex(dst) +
           " " + hex(size);
  };
  Trace expected;
  // Row 0 shifts left by one: its first column goes to the right end, x 0x23F, and the other 63
  // move to 0x200. Row 1 shifts right in the same way. Row 2 has phase 0 and needs one move of all
  // 64 columns.
  for (const auto& m :
       {move(0x00000140, 0x0100023F, 0x00080001), move(0x00000141, 0x01000200, 0x0008003F),
        move(0x00080140, 0x01080201, 0x0008003F), move(0x0008017F, 0x01080200, 0x00080001),
        move(0x00100140, 0x01100200, 0x00080040)}) {
    expected.insert(expected.end(), {"projections", "gp1 04000002", m});
  }
  EXPECT_EQ(gpu.trace, expected);
  // Phases are signed halves, so the first word holds -16 above +16.
  EXPECT_EQ(words(phases, 2), (std::vector<u32>{0xFFF00010, 0}));

  gpu.trace.clear();
  set(scroll + 20, 0);
  // A null phase pointer, as left by kFreeScroll, makes the update send nothing.
  call(kUpdateScroll, {scroll});
  EXPECT_TRUE(gpu.trace.empty());
}

TEST_F(Prim, SwapBuffersAlternatesAndEmptiesTheNewTable) {
  constexpr u32 kCurrent = 0x800CCB00, kState = 0x800CCB04;
  set(kCurrent, 0x800C4A20);
  call(kSwapBuffers);
  // The two buffer records are 0x4070 bytes apart: 0x70 bytes ahead of the table, then 4096
  // entries of 4 bytes.
  EXPECT_EQ(word(kCurrent), 0x800C8A90u);
  EXPECT_EQ(word(kState), 0x800C8B00u);
  EXPECT_EQ(word(0x800C8B00), kOtEnd);
  EXPECT_EQ(word(0x800C8B00 + 4 * 4095), (0x800C8B00 + 4 * 4094) & 0xFFFFFF);
  call(kSwapBuffers);
  EXPECT_EQ(word(kCurrent), 0x800C4A20u);
  EXPECT_EQ(word(kState), 0x800C4A90u);
  set(kCurrent, 0x12345678);
  call(kSwapBuffers);
  // Any current value other than the first buffer's address, such as this one, leads to the first
  // buffer.
  EXPECT_EQ(word(kCurrent), 0x800C4A20u);
}

}  // namespace
}  // namespace gpulib_prim_test
}  // namespace gpulib_test
