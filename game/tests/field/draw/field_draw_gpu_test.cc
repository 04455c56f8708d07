// Frames drawn through the real GPU device: the fades over a picture, the screen pieces before
// and after the STP pass and with a shade, the darkened grid quad, and the dimmed menu picture.
// Every pixel of the buffer's picture area equals what the colour arithmetic gives, the
// device's blending rates included.
#include "field_draw_fixture.h"

namespace field_draw_test {
namespace {

constexpr u32 kWidth = 320, kHeight = 224;

class Frames : public FieldDrawTest {
 protected:
  // Every pixel of buffer b's picture area against `want`; stops at the first difference.
  void expect_picture(u32 b, const std::function<u16(u32, u32)>& want) {
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x) {
        ASSERT_EQ(pixel(x, 256 * b + y), want(x, y)) << "at " << x << "," << y;
      }
    }
  }
  static u16 scene(u32 x, u32 y) { return static_cast<u16>((x * 37 + y * 1021) & 0x7FFF); }
  // The captured picture: a pattern with some 0x0000 texels, none with the STP bit.
  static u16 captured(u32 x, u32 y) {
    return (x + y) % 29 == 0 ? u16{0} : static_cast<u16>((x * 97 + y * 331 + 5) & 0x7FFF);
  }
  static u16 per_channel(u16 c, const std::function<u32(u32)>& f) {
    const Rgb5 v = channels(c);
    return colour({f(v.r), f(v.g), f(v.b)});
  }
  void present_pieces() {
    call(kSwapAndClear);
    call(kPiecesDraw);
    call(kPresentOverlay);
    call(kSync);
  }
};

TEST_F(Frames, FadeChannelsBlendOverTheScenePictureAtTheirRates) {
  call(kSwapAndClear);
  const u32 b = buffer();
  fill_vram(0, 256 * b, kWidth, kHeight, scene);
  call(kFadeInit, {0});
  call(kFadeInit, {1});
  set_half(kFadedOut, 0);
  call(kFadeOut, {30});  // channel 0 after its first step: colour 2176 >> 8 = 8
  const u32 c1 = kFades + kFadeChannelSize;
  set_half(c1 + 82, 1);  // channel 1 holding at (200, 40, 96), half and half
  set_half(c1 + 80, 0);
  set(c1 + 56, 200 << 8);
  set(c1 + 60, 40 << 8);
  set(c1 + 64, 96 << 8);
  call(kFadeStage);
  call(kDrawOverlay);
  // Entry 1 (channel 1) is drawn before entry 0 (channel 0).
  expect_picture(b, [](u32 x, u32 y) {
    return blend_flat(2, blend_flat(0, scene(x, y), 200, 40, 96), 8, 8, 8);
  });
}

TEST_F(Frames, PiecesAreOpaqueBeforeTheStpPassAndBlendAfterIt) {
  fill_vram(704, 256, kWidth, kHeight, captured);
  call(kPiecesInit, {1, 0});
  present_pieces();
  // Row 223 lies under the quads' bottom edge and stays cleared.
  const auto opaque = [](u32 x, u32 y) { return y < 223 ? captured(x, y) : u16{0}; };
  expect_picture(buffer(), opaque);
  for (u32 i = 0; i < 5; ++i) call(kSetStpBits, {704 + 64 * i});
  present_pieces();
  expect_picture(buffer(), [](u32 x, u32 y) -> u16 {
    if (y == 223) return 0;
    return per_channel(captured(x, y), [](u32 v) { return v >> 1; }) | 0x8000;
  });
}

TEST_F(Frames, ShowEndsWithTheBlendedPiecesAndAnOpaqueShowKeepsThemWhole) {
  struct Case {
    u32 semi, rate;
  };
  for (const Case& c : {Case{1, 0}, Case{0, 0}}) {
    SCOPED_TRACE(c.semi);
    fill_vram(704, 256, kWidth, kHeight, captured);
    call(kPiecesShow, {c.semi, c.rate});
    call(kSync);
    expect_picture(buffer(), [&](u32 x, u32 y) -> u16 {
      if (y == 223) return 0;
      const u16 t = captured(x, y);
      return (c.semi ? per_channel(t, [](u32 v) { return v >> 1; }) : t) | 0x8000;
    });
  }
}

TEST_F(Frames, AShadeSetAfterASwapShowsInTheNextFrame) {
  fill_vram(704, 256, kWidth, kHeight, captured);
  call(kPiecesInit, {0, 0});
  call(kSwapAndClear);
  call(kPiecesSetShade, {64});
  call(kPiecesDraw);
  call(kPresentOverlay);
  call(kSync);
  expect_picture(buffer(), [](u32 x, u32 y) { return y < 223 ? captured(x, y) : u16{0}; });
  present_pieces();
  expect_picture(buffer(), [](u32 x, u32 y) -> u16 {
    const u16 t = captured(x, y);
    if (y == 223 || t == 0) return 0;
    return per_channel(t, [](u32 v) { return std::min((v * 8 * 64) >> 7, 255u) >> 3; });
  });
}

TEST_F(Frames, GridQuadsDarkenTowardTheCentreFrameByFrame) {
  // Two Gouraud-textured quads of the grid: one about the centre, one in the corner, each
  // drawing the captured picture at its own place.
  fill_vram(704, 256, kWidth, kHeight, captured);
  const u32 quads = kScratch + 0x100, cells = kScratch + 0x200, mode = kScratch + 0x280;
  const std::array<std::pair<s16, s16>, 2> origins = {std::pair<s16, s16>{144, 96}, {0, 0}};
  for (u32 q = 0; q < 2; ++q) {
    const u32 p = quads + 52 * q;
    set(p, 12u << 24 | kTerminator);
    set_byte(p + 7, 0x3C);
    const auto [x0, y0] = origins[q];
    for (u32 k = 0; k < 4; ++k) {
      const s16 x = static_cast<s16>(x0 + 32 * (k & 1)), y = static_cast<s16>(y0 + 32 * (k >> 1));
      set_half(p + 8 + 12 * k, static_cast<u16>(x));
      set_half(p + 10 + 12 * k, static_cast<u16>(y));
      set_byte(p + 12 + 12 * k, static_cast<u8>(x));
      set_byte(p + 13 + 12 * k, static_cast<u8>(y));
      for (u32 ch = 0; ch < 3; ++ch) set_byte(p + 4 + 12 * k + ch, 128);
      set_half(cells + 8 * q + 2 * k, 128);
    }
    set_half(p + 26, 2u << 7 | 0x10 | 11);  // the captured picture's 15-bit page
  }
  // The wipe's frames: radius 0, 6, 12, ... after each; the centre quad's corners lie 22.6
  // from the centre, so they darken from radius 12 on; the corner quad's stay.
  const u32 frames = 6;
  for (u32 f = 0; f < frames; ++f) {
    for (u32 q = 0; q < 2; ++q) {
      for (u32 k = 0; k < 4; ++k) {
        call(kDarkenCorner, {quads + 52 * q, k, 6 * f, cells + 8 * q + 2 * k});
      }
    }
  }
  const u8 centre_shade = 128 - 6 * 4;  // radii 12 to 30
  EXPECT_EQ(half(cells), centre_shade);
  EXPECT_EQ(half(cells + 8), 128u);
  call(kSwapAndClear);
  fill_vram(0, 256 * buffer(), kWidth, kHeight, [](u32, u32) { return u16{0x1234}; });
  set(mode, 2u << 24 | kTerminator);
  set(mode + 4, 0xE1000000 | (2u << 7 | 0x10 | 11));  // no dithering
  set(mode + 8, 0xE2000000);
  set(mode, 2u << 24 | (quads & kLinkMask));  // the mode, then both quads
  set(quads, 12u << 24 | ((quads + 52) & kLinkMask));
  call(kDrawOverlay);  // puts the block's environment
  call(kDrawTable, {mode});
  expect_picture(buffer(), [&](u32 x, u32 y) -> u16 {
    for (u32 q = 0; q < 2; ++q) {
      const auto [x0, y0] = origins[q];
      if (x >= u32(x0) && x < u32(x0) + 32 && y >= u32(y0) && y < u32(y0) + 32) {
        const u32 shade = q == 0 ? centre_shade : 128;
        if (captured(x, y) == 0) return 0x1234;  // a transparent texel
        return per_channel(captured(x, y),
                           [&](u32 v) { return std::min((v * 8 * shade) >> 7, 255u) >> 3; });
      }
    }
    return 0x1234;
  });
}

TEST_F(Frames, DimmedMenuPictureSubtractsLevelTimesFourAndAlternatesBuffers) {
  fill_vram(704, 256, kWidth, kHeight, scene);
  set_rect(kMenuFadeSourceRect, 704, 256, 320, 224);
  for (u32 b = 0; b < 2; ++b) {
    const u32 tile = kMenuFadeTiles + 16 * b, mode = kMenuFadeDrawModes + 12 * b;
    set(tile, 3u << 24 | kTerminator);
    set(tile + 4, 0x62000000);
    set_rect(tile + 8, 0, 0, 320, 224);
    set(mode, 2u << 24 | kTerminator);
    set(mode + 4, 0xE1000000 | 2u << 5);
    set(mode + 8, 0xE2000000);
  }
  struct Case {
    s32 level;
    u8 colour;
  };
  u32 last = 2;
  for (const Case& c : {Case{0, 0}, Case{63, 252}, Case{64, 0}, Case{31, 124}, Case{33, 132}}) {
    SCOPED_TRACE(c.level);
    call(kMenuDimmed, {u(c.level)});
    call(kSync);
    const u32 b = buffer();
    EXPECT_NE(b, last);
    last = b;
    EXPECT_EQ(byte(kMenuFadeTiles + 16 * b + 4), c.colour);
    EXPECT_EQ(byte(kMenuFadeTiles + 16 * b + 6), c.colour);
    expect_picture(
        b, [&](u32 x, u32 y) { return blend_flat(2, scene(x, y), c.colour, c.colour, c.colour); });
  }
  EXPECT_EQ(count_calls(kCallSyncAndVsync), 5u);
}

TEST_F(Frames, AnOverlayFrameWithNothingAddedIsBlack) {
  call(kSwapAndClear);
  fill_vram(0, 256 * buffer(), kWidth, kHeight, scene);
  call(kPresentOverlay);
  call(kSync);
  expect_picture(buffer(), [](u32, u32) { return u16{0}; });
}

}  // namespace
}  // namespace field_draw_test
