// The frame body and its widened-view wrapper on a kit bout: two kit fighters, the arena's rig
// and layer, the kit stage, the HUD records at rest. The screen overlay by the kind of play and
// the mode state; the banner's blink and count; the marks, charge bars and flash gauges; the
// frame's lists linked in the root word; and the wrapper adding nothing with the widened view
// off, the margins' side copies of the sky and the background band with it on.
#include <algorithm>

#include "arena_view_fixture.h"

namespace arena_view_test {
namespace {

constexpr u32 kCharge = 0xB6, kMarks = 0xF2, kFlash = 0xC2;

TEST_F(ViewFrame, TheScreenOverlayFollowsTheKindOfPlayAndTheModeState) {
  struct Case {
    s32 kind, state, debug;
    u32 cursor_x;  // where the last move information left the text cursor
    bool hud;
  };
  const Case cases[] = {{4, 1, 0, 20, false},
                        {4, 8, 0, 20, false},
                        {4, 4, 1, 180, false},
                        {1, 4, 0, kSentinelCursor, false},
                        {2, 8, 1, kSentinelCursor, false},
                        {1, 1, 0, kSentinelCursor, true},
                        {3, 6, 1, kSentinelCursor, true}};
  for (const Case& c : cases) {
    set(kPlayKind, static_cast<u32>(c.kind));
    set(kModeState, static_cast<u32>(c.state));
    set(kDebugEnabled, static_cast<u32>(c.debug));
    set_half(kCursorX, kSentinelCursor);
    frame();
    EXPECT_EQ(half(kCursorX), c.cursor_x) << c.kind << " " << c.state;
    EXPECT_EQ(linked(ovl()), c.hud) << c.kind << " " << c.state;
    EXPECT_EQ(linked(kHudPackets), c.hud) << "the left name plate";
  }
}

TEST_F(ViewFrame, TheBannerShowsTwoFramesInFourAndItsTimerRunsOutInFive) {
  memory[kBannerTimer] = 5;
  for (u32 f = 0; f < 7; f++) {
    set(kFrameCounter, f);
    memory[kBufferIndex] = static_cast<u8>(f & 1);
    set(kRootWord, kDisplayBuffers + 112);
    frame();
    const u32 record = kBannerSprites + 28 * (f & 1);
    const bool shown = f < 5 && (f & 2) != 0;
    EXPECT_EQ(linked(record + 8), shown) << f;
    EXPECT_EQ(linked(record), shown) << f;
    EXPECT_EQ(memory[kBannerTimer], f < 5 ? 4 - f : 0) << f;
  }
}

TEST_F(ViewFrame, MarksChargeBarsAndFlashGaugesShowWhatEachFighterHolds) {
  struct Marks {
    s16 count;
    u32 shown;
  };
  for (const Marks m :
       {Marks{-1, 0}, Marks{0, 0}, Marks{1, 1}, Marks{2, 2}, Marks{3, 3}, Marks{5, 3}}) {
    set_half(kFirstActor + kMarks, static_cast<u16>(m.count));
    set_half(kSecondActor + kMarks, 0);
    frame();
    u32 shown = 0;
    for (u32 k = 0; k < 6; k++) shown += linked(ovl() + 0x238 + 20 * k);
    EXPECT_EQ(shown, m.shown) << m.count;
    for (u32 k = 0; k < m.shown; k++) EXPECT_TRUE(linked(ovl() + 0x238 + 20 * k)) << m.count;
  }
  // Charge: full brightness through 3,647, a pulse from the blank count past it.
  memory[kChargeBarV] = 100;
  set(kVblank, 5);
  for (const s16 charge : {s16{3647}, s16{3648}}) {
    set_half(kFirstActor + kCharge, static_cast<u16>(charge));
    frame();
    const u32 bar = kHudPackets + 480;
    EXPECT_EQ(memory[bar + 4], charge == 3647 ? 255 : 40) << charge;
    EXPECT_EQ(shalf(bar + 10), 96 - (charge >> 6));
    EXPECT_EQ(shalf(bar + 18), 96 - (charge >> 6));
    EXPECT_EQ(memory[bar + 13], static_cast<u8>(100 + 64 - (charge >> 6)));
    EXPECT_EQ(memory[bar + 21], static_cast<u8>(100 + 64 - (charge >> 6)));
  }
  // Flash: none on the first fighter, 128 on the second.
  for (u32 k = 0; k < 6; k++) set(ovl() + 0x1A8 + 24 * k + 4, 0x28010203);
  memory[kFirstActor + kFlash] = 0;
  memory[kSecondActor + kFlash] = 128;
  frame();
  for (u32 k = 0; k < 3; k++) {
    EXPECT_EQ(word(ovl() + 0x1A8 + 24 * k + 4), 0x28010203u) << "no flash, no colouring";
    EXPECT_EQ(word(ovl() + 0x1F0 + 24 * k + 4), 0x28000000u | 64u << 16 | 48u << 8 | 175u);
  }
}

TEST_F(ViewFrame, TheLayerTheHudsDrawModeAndTheSkyCloseTheRootWord) {
  frame();
  const std::vector<u32> c = root_chain();
  ASSERT_GE(c.size(), 3u);
  // Linked last, the sky is taken first, with its eight words.
  EXPECT_EQ(c[0], kSky);
  EXPECT_EQ(word(kSky) >> 24, 8u);
  // The layer's draw area and offset follow the HUD's draw mode.
  const u32 area = layer + 0x18, offset = layer + 0x30;
  const auto at_area = std::find(c.begin(), c.end(), area);
  ASSERT_NE(at_area, c.end());
  EXPECT_EQ(*(at_area + 1), offset);
  EXPECT_GT(at_area - c.begin(), 1) << "the HUD's draw mode lies between the sky and the layer";
  // The ground's packets are in the frame, under the layer.
  EXPECT_GT(
      std::count_if(c.begin(), c.end(), [](u32 p) { return p >= kPacketsA && p < kPacketsB; }),
      100);
}

// The frame's sound under the rig's camera: a voice started this frame plays with its volume from
// the depth and its pan from the screen x, one already playing is moved, an idle one is left.
TEST_F(ViewFrame, TheVoicesTakeVolumeFromDepthAndPanFromScreenX) {
  struct Voice {
    u8 mode, active, channel;
    u16 age;
    std::array<s32, 3> at;
  };
  const std::array<s32, 3> focus{kCentre, -300, kCentre},
      aside{kCentre + 900, -300, kCentre + 4000};
  const Voice voices[4] = {
      {1, 1, 0, 0, focus}, {2, 1, 2, 3, aside}, {1, 0, 4, 0, focus}, {0, 1, 6, 0, focus}};
  const u32 followed = 0x80020000;
  put(followed, aside);
  for (u32 i = 0; i < 4; i++) {
    const u32 v = kSoundVoices + 36 * i;
    for (u32 k = 0; k < 36; k += 4) set(v + k, 0);
    memory[v] = voices[i].mode;
    memory[v + 1] = voices[i].active;
    memory[v + 2] = voices[i].channel;
    set_half(v + 4, voices[i].age);
    set(v + 8, 0x60000 + i);
    put(v + 16, voices[i].at);
    set(v + 32, followed);
  }
  set(kLogCount, 0);
  frame();
  const u32 cam = word(rig + 4) + 12;
  HostMatrix m;
  for (u32 k = 0; k < 9; k++) m.m[k] = shalf(cam + 2 * k);
  for (u32 k = 0; k < 3; k++) m.t[k] = sword(cam + 20 + 4 * k);
  gte.load(m);
  const auto heard = [&](const std::array<s32, 3>& p) {
    const auto [sxy, sz] = gte.rtps(p[0] - focus[0], p[1] - focus[1], p[2] - focus[2]);
    const s32 q = (12288 - sz) * 127, sx = static_cast<s16>(sxy & 0xFFFF);
    const s32 volume = q < 503808 ? 40 : q > 1560575 ? 127 : q / 12288;
    const s32 pan = sx < 1 ? 0 : sx > 319 ? 127 : sx * 127 / 320;
    return std::pair<u32, u32>{static_cast<u32>(volume), static_cast<u32>(pan)};
  };
  std::vector<std::array<u32, 5>> log;
  for (u32 n = 0; n < word(kLogCount); n++) {
    std::array<u32, 5> r{};
    for (u32 k = 0; k < 5; k++) r[k] = word(kLog + 20 * n + 4 * k);
    if (r[0] != kMenuOverlay) log.push_back(r);
  }
  const auto [v0, p0] = heard(focus);
  const auto [v1, p1] = heard(aside);
  EXPECT_NE(v0, v1) << "the two voices lie at different depths";
  const std::vector<std::array<u32, 5>> want = {
      {kPlayVolumePan, 0x60000, 0, v0, p0}, {kSetPan, 2, p1, 0, 0}, {kSetVolume, 2, v1, 0, 0}};
  EXPECT_EQ(log, want);
  EXPECT_EQ(half(kSoundVoices + 4), 1u) << "the voices aged after the frame's sound";
}

// Off, or while the host defers links: the frame (packets and reveal records) is the body's.
TEST_F(ViewFrame, WithTheWidenedViewOffTheFrameIsTheBodysFrame) {
  struct Case {
    u32 flags, deferred;
  };
  const auto packets = [&] {
    std::vector<std::vector<u32>> out;
    for (const u32 p : root_chain()) {
      std::vector<u32> w(1 + (word(p) >> 24));
      for (u32 k = 0; k < w.size(); k++) w[k] = word(p + 4 * k);
      out.push_back(w);
    }
    return out;
  };
  for (const Case c : {Case{0, 0}, Case{64, 1}}) {
    set(kReach, c.flags);
    set(kReach + 0x18, 4096);
    set(kDeferredLinks, c.deferred);
    frame(kDrawBody);  // the fighters take the stage's back colour from the frame before
    set(kRevealCount, 0);
    frame(kDrawBody);
    const auto body = packets();
    const u32 body_reveals = word(kRevealCount);
    set(kRevealCount, 0);
    frame(kDrawArena);
    const auto wrapped = packets();
    ASSERT_EQ(wrapped.size(), body.size()) << c.flags;
    for (u32 k = 0; k < body.size(); k++)
      EXPECT_EQ(wrapped[k], body[k]) << c.flags << " packet " << k;
    EXPECT_EQ(word(kRevealCount), body_reveals) << c.flags;
    if (c.flags == 0) {
      EXPECT_EQ(body_reveals, 0u);
    }
  }
}

TEST_F(ViewFrame, TheMarginsRepeatTheSkyAndTheBackgroundBand) {
  struct Case {
    u32 flags;
    u8 driver;
    s16 tile_x, tile_w, tile_h;
    s32 margin;  // -1: no reveal at all
    bool band;
  };
  const Case cases[] = {{0x0300, 1, 0, 320, 218, 512, true},
                        {64, 1, 0, 320, 218, 64, true},
                        {0x00400000, 1, 0, 320, 218, -1, false},
                        {64, 1, 0, 300, 218, 64, false},
                        {64, 1, 8, 320, 218, 64, false},
                        {64, 0, 0, 320, 218, 64, false},
                        {64, 1, 0, 320, 0, 64, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    set(kReach, c.flags);
    set(kRevealCount, 0);
    memory[kDriverFlags] = c.driver;
    const u32 tile = kDisplayBuffers + 232;
    set(tile + 4, 0x62405060);
    set_half(tile + 8, static_cast<u16>(c.tile_x));
    set_half(tile + 10, 0);
    set_half(tile + 12, static_cast<u16>(c.tile_w));
    set_half(tile + 14, static_cast<u16>(c.tile_h));
    frame(kDrawArena);
    if (c.margin < 0) {
      EXPECT_EQ(word(kRevealCount), 0u);
      continue;
    }
    ASSERT_EQ(word(kRevealCount), c.band ? 4u : 2u);
    // The sky's two side copies: the left one from -margin to 0, the right from 320 on.
    const u32 left = kReveals, right = kReveals + 64;
    EXPECT_EQ(word(left), kSky & kTerminator);
    const std::array<s32, 2> xs_left{-c.margin, 0}, xs_right{320, 320 + c.margin};
    for (u32 v = 0; v < 4; v++) {
      EXPECT_EQ(shalf(left + 16 + 4 + 8 * v), xs_left[v & 1]) << v;
      EXPECT_EQ(shalf(right + 16 + 4 + 8 * v), xs_right[v & 1]) << v;
      EXPECT_EQ(shalf(left + 16 + 6 + 8 * v), shalf(kSky + 10 + 8 * v)) << "rows kept";
    }
    if (!c.band) continue;
    // The band: the tile's colour (the stage's far colour by now) as a flat quad, its bit 25
    // kept, after the root word's first packet.
    const u32 band = kReveals + 128;
    EXPECT_EQ(word(band), word(kDisplayBuffers + 112) & kTerminator);
    const auto& far = kStages[0].bottom;
    EXPECT_EQ(word(band + 16), 0x2A000000u | far[0] | far[1] << 8 | far[2] << 16);
    const std::array<u32, 4> corners{0, 320, 218u << 16, 218u << 16 | 320};
    for (u32 v = 0; v < 4; v++) {
      EXPECT_EQ(word(band + 20 + 4 * v) & 0xFFFF0000, corners[v] & 0xFFFF0000) << v;
      EXPECT_EQ(word(band + 20 + 4 * v) & 0xFFFF,
                static_cast<u32>(static_cast<u16>(v & 1 ? 0 : -c.margin)))
          << "left copy corner " << v;
    }
  }
}

}  // namespace
}  // namespace arena_view_test
