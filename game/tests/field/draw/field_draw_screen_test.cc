// The screen effects: the screen copy, the pieces' record, draw, zoom and shade, the STP pass,
// the 24-bit conversion with its channel reader, and the circular wipe's corner darkening.
#include "field/global_addresses.h"
#include "field_draw_fixture.h"
#include "gte/gte.h"
#include "tests/shared/host/heap_blocks.h"

namespace field_draw_test {
namespace field_draw_screen_test {
namespace {

// The record holds five pairs of 12-byte draw modes from 0, five pairs of 8-byte rectangles from
// 120, five pairs of 40-byte quads from 200, and 32 bytes of corners for each strip from 600.
constexpr u32 kModes = 0, kQuads = 200;
constexpr u32 kConvertStream = game_globals::field_screen_convert_stream;
constexpr u32 kConvertNibbleCount = game_globals::field_screen_convert_nibble_count;
constexpr u32 kGteControl = gte::kControl;
// Control register 26 of the GTE holds the distance of the projection plane.
constexpr u32 kGteScreenDistance = 26;

class Screen : public FieldDrawTest {
 protected:
  static u32 quad(u32 i, u32 b) { return kScreenPieces + kQuads + 80 * i + 40 * b; }
  static u32 mode(u32 i, u32 b) { return kScreenPieces + kModes + 24 * i + 12 * b; }
  std::vector<u32> used_heap() {
    auto ram = module.memory();
    return heap_test::used_blocks(ram);
  }
};

TEST_F(Screen, CopyMovesThePictureIntoTheLowerHalfAndWaitsAFrame) {
  fill_vram(0, 0, 320, 224, [](u32 x, u32 y) { return static_cast<u16>(x * 7 + y * 131); });
  // Only the destination's x is passed; the picture lands at y 256, and the projection distance is
  // 512 afterwards.
  call(kScreenCopyTo, {704});
  EXPECT_EQ(count_calls(kCallSyncAndVsync), 1u);
  EXPECT_EQ(word(kGteControl + 4 * kGteScreenDistance), 512u);
  for (const auto& [x, y] : {std::pair{0u, 0u}, {319u, 223u}, {64u, 100u}, {300u, 7u}}) {
    EXPECT_EQ(pixel(704 + x, 256 + y), static_cast<u16>(x * 7 + y * 131)) << x << "," << y;
  }
}

TEST_F(Screen, InitialisationBuildsFiveStripsOfTheCapturedPictureInBothBuffers) {
  set(kScreenPiecesScale, 1234);
  for (const auto& [semi, rate] : {std::pair{0u, 2u}, {1u, 1u}}) {
    SCOPED_TRACE(semi);
    call(kPiecesInit, {semi, rate});
    EXPECT_EQ(sword(kScreenPiecesScale), 4096);
    for (u32 i = 0; i < 5; ++i) {
      for (u32 b = 0; b < 2; ++b) {
        const u32 q = quad(i, b);
        const s16 l = static_cast<s16>(64 * i), r = static_cast<s16>(64 * i + 64);
        // The bottom edge is 223, and the GPU leaves out a quad's last row, so row 223 of the
        // screen is not covered.
        EXPECT_EQ(positions(q), (std::vector<s16>{l, 0, r, 0, l, 223, r, 223})) << i;
        // Bit 1 of the primitive code turns on semi-transparency, hence 0x2E against 0x2C.
        EXPECT_EQ(byte(q + 7), semi ? 0x2Eu : 0x2Cu);
        EXPECT_EQ((std::vector<u8>{byte(q + 4), byte(q + 5), byte(q + 6)}),
                  (std::vector<u8>{128, 128, 128}));
        EXPECT_EQ((std::vector<u8>{byte(q + 12), byte(q + 13), byte(q + 20), byte(q + 21),
                                   byte(q + 28), byte(q + 29), byte(q + 36), byte(q + 37)}),
                  (std::vector<u8>{0, 0, 64, 0, 0, 223, 64, 223}));
        // The page is 15-bit colour, with the blending rate in bits 5 and 6, the lower half of
        // video memory, and column 11 + i, which starts at 64 * 11 = 704 for strip 0. At rate 2
        // strip 0 gives 0x15B.
        const u32 tpage = 2u << 7 | rate << 5 | 0x10 | (11 + i);
        EXPECT_EQ(half(q + 22), tpage) << i;
        EXPECT_EQ(word(mode(i, b) + 4), 0xE1000000u | tpage) << i;
        EXPECT_EQ(rect(kScreenPieces + 120 + 16 * i + 8 * b), (std::vector<s16>{0, 0, 255, 255}));
      }
      // The left edges run -80, -48, -16, 16, 48: five strips 32 units wide, centred on 0.
      EXPECT_EQ(shalf(kScreenPieces + 600 + 32 * i), s16(32 * i - 80));
    }
  }
}

TEST_F(Screen, DrawLinksTheCurrentBuffersPiecesPieceFourFirstAndKeepsThemAtScale4096) {
  call(kPiecesInit, {0, 0});
  call(kSwapAndClear);
  call(kPiecesDraw);
  const u32 b = buffer();
  std::vector<u32> expected;
  for (u32 i = 5; i-- > 0;) {
    expected.push_back(mode(i, b));
    expected.push_back(quad(i, b));
  }
  EXPECT_EQ(chain(overlay_entry(b, 0), 0), expected);
  // At scale 4096 the quads keep the exact positions the initialisation gave them.
  EXPECT_EQ(positions(quad(2, b)), (std::vector<s16>{128, 0, 192, 0, 128, 223, 192, 223}));
}

TEST_F(Screen, AtScale8192EachStripIs128PixelsWideAboutTheCentre) {
  call(kSetGeometry, {512});
  call(kPiecesInit, {0, 0});
  set(kScreenPiecesScale, 8192);
  call(kSwapAndClear);
  call(kPiecesDraw);
  // Projected corners may be off by one pixel from rounding.
  const auto near = [](s16 got, s32 want) { return std::abs(got - want) <= 1; };
  for (u32 i = 0; i < 5; ++i) {
    const auto p = positions(quad(i, buffer()));
    // Doubled, the five strips span 640 pixels about x 160, so strip 0 starts at 160 - 320 = -160.
    // The height doubles to 448 about y 112, from -112 to 336.
    const s32 left = 128 * static_cast<s32>(i) - 160;
    EXPECT_TRUE(near(p[0], left) && near(p[2], left + 128) && near(p[1], 112 - 224) &&
                near(p[5], 112 + 224))
        << i << ": " << p[0] << " " << p[2] << " " << p[1] << " " << p[5];
  }
}

TEST_F(Screen, ShadeAfterASwapColoursTheOtherBuffersQuadsOnly) {
  call(kPiecesInit, {0, 0});
  call(kSwapAndClear);
  const u32 b = buffer();
  // Only the low byte of the shade is stored, so 0x1F40 becomes 0x40. The current buffer's quads
  // keep 128, and the change is seen after the next swap.
  call(kPiecesSetShade, {0x1F40});
  for (u32 i = 0; i < 5; ++i) {
    EXPECT_EQ(byte(quad(i, 1 - b) + 4), 0x40u) << i;
    EXPECT_EQ(byte(quad(i, 1 - b) + 6), 0x40u) << i;
    EXPECT_EQ(byte(quad(i, b) + 4), 128u) << i;
  }
}

TEST_F(Screen, StpPassMarksEveryPixelOfOneColumnAndFreesItsBlock) {
  // The picture reaches 64 pixels past the column on either side, so a pass that marked a
  // neighbouring column would be caught.
  fill_vram(640, 256, 192, 224,
            [](u32 x, u32 y) { return static_cast<u16>((x * 3 + y) & 0x7FFF); });
  call(kSetStpBits, {704});
  EXPECT_EQ(pixel(704 + 0, 256 + 0), 0x8000u | 192);  // (64 * 3) & 0x7FFF
  for (u32 y = 0; y < 224; y += 37) {
    for (u32 x = 0; x < 192; x += 13) {
      const u16 before = static_cast<u16>((x * 3 + y) & 0x7FFF);
      const bool inside = x >= 64 && x < 128;
      EXPECT_EQ(pixel(640 + x, 256 + y), inside ? before | 0x8000 : before) << x << "," << y;
    }
  }
  // The pass works through a heap block, which must be given back or repeated passes would use up
  // the heap.
  EXPECT_TRUE(used_heap().empty());
}

TEST_F(Screen, ChannelReaderKeepsDarkChannelsVisibleAndReadsBytesInMemoryOrder) {
  // A channel is its byte shifted right by 3, except that 1 to 7, which would shift to 0, become
  // 1. Only a byte of 0 gives 0.
  const std::vector<std::pair<u8, u32>> cases = {{0, 0},    {1, 1},    {7, 1},  {8, 1},
                                                 {9, 1},    {15, 1},   {16, 2}, {17, 2},
                                                 {248, 31}, {255, 31}, {0, 0},  {64, 8}};
  const u32 stream = kScratch + 0x100;
  for (u32 k = 0; k < cases.size(); ++k) set_byte(stream + k, cases[k].first);
  set(kConvertStream, stream);
  set(kConvertNibbleCount, 0);
  for (const auto& [in, out] : cases) EXPECT_EQ(call(kReadChannel), out) << int(in);
  // Each read moves the stream on by one byte, twelve in all.
  EXPECT_EQ(word(kConvertStream), stream + 12);
}

TEST_F(Screen, ConversionTurnsA24BitPictureIntoA15BitOneInTheLowerBuffer) {
  // 24-bit pixel p of row y: red p, green y, blue 255 - p (bytes in memory order).
  auto rgb = [](u32 p, u32 y) { return std::array<u8, 3>{u8(p), u8(y), u8(255 - p)}; };
  // Bytes up to 8 give 1 here; from 9 on the plain shift gives the same result as the reader.
  auto channel5 = [](u8 c) { return c == 0 ? 0u : c <= 8 ? 1u : c >> 3u; };
  // 320 pixels of 3 bytes fill 480 halfwords a row. Halfword 1 holds bytes 2 and 3, which are
  // pixel 0's blue 255 and pixel 1's red 1, so it is 0x01FF.
  fill_vram(0, 0, 480, 224, [&](u32 x, u32 y) {
    const u32 b0 = 2 * x, b1 = 2 * x + 1;
    return static_cast<u16>(rgb(b0 / 3, y)[b0 % 3] | rgb(b1 / 3, y)[b1 % 3] << 8);
  });
  call(kConvert24);
  for (u32 y = 0; y < 224; y += 31) {
    for (u32 p = 0; p < 320; p += 17) {
      const auto c = rgb(p, y);
      // Pixel 17 of row 31 has the bytes 17, 31 and 238, which become 2, 3 and 29, packed as
      // 0x7462.
      const u16 want =
          static_cast<u16>(channel5(c[0]) | channel5(c[1]) << 5 | channel5(c[2]) << 10);
      ASSERT_EQ(pixel(p, 256 + y), want) << p << "," << y;
    }
  }
  EXPECT_TRUE(used_heap().empty());
  // Black must come out as 0x0000, with neither a raised channel nor the STP bit.
  fill_vram(0, 0, 480, 224, [](u32, u32) { return u16{0}; });
  call(kConvert24);
  EXPECT_EQ(pixel(100, 300), 0x0000u);
}

TEST_F(Screen, CornerDarkeningStartsOnceTheRadiusPassesHalfTheDistanceFromTheCentre) {
  struct Case {
    s16 x, y;
    s32 radius;
    s16 shade, after;
  };
  // Corner (0, 0) lies about 195.3 from the centre (160, 112), half of which is 97.65, so radius
  // 97 leaves it and 98 darkens it. At the centre itself radius 0 is not enough. A step takes 6
  // off the shade and stops at 0, as 4 shows.
  const std::vector<Case> cases =
      {
          {160, 112, 1, 128, 122}, {160, 112, 0, 128, 128}, {0, 0, 97, 128, 128},
          {0, 0, 98, 128, 122},    {0, 0, 98, 4, 0},        {0, 0, 0x7FFF, 6, 0},
          {0, 0, -1, 64, 64},  // signed: a negative radius darkens nothing
      };
  const u32 q = kScratch + 0x200, cell = kScratch + 0x280;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " r " << c.radius);
    // The filler makes any byte written beyond the corner's colour visible.
    for (u32 k = 0; k < 52; ++k) set_byte(q + k, 0x55);
    set_half(q + 8 + 12 * 2, static_cast<u16>(c.x));
    set_half(q + 10 + 12 * 2, static_cast<u16>(c.y));
    set_half(cell, static_cast<u16>(c.shade));
    call(kDarkenCorner, {q, 2, u(c.radius), cell});
    EXPECT_EQ(shalf(cell), c.after);
    // When nothing darkens, the colour bytes are not written at all, so the filler remains there
    // even though the cell holds a shade.
    const u8 colour = c.after == c.shade ? 0x55 : static_cast<u8>(c.after);
    // Corner 2's colour starts at 4 + 12 * 2 = 28; the fourth byte is not part of it and must
    // survive.
    EXPECT_EQ((std::vector<u8>{byte(q + 28), byte(q + 29), byte(q + 30), byte(q + 31)}),
              (std::vector<u8>{colour, colour, colour, 0x55}));
    EXPECT_EQ(byte(q + 16), 0x55u);  // corner 1 untouched
  }
}

}  // namespace
}  // namespace field_draw_screen_test
}  // namespace field_draw_test
