// Culled model faces: the ordering depth and slot of a re-emitted face, its packet with the
// face's coordinates, the gates of the dropped paths, the lighting modes against the
// coprocessor's own commands, and the quad whose fourth vertex the hook projects itself.
#include "reveals_fixture.h"

namespace reveals_test {
namespace culled_faces_test {
namespace {

constexpr u32 kRun = 0x80010000;
constexpr u32 kPacket = 0x80010200;
constexpr u32 kColours = 0x80010400;  // lighting records, the cursor just past them
constexpr u32 kNormals = 0x80010500;
constexpr u32 kOt = 0x80011000;
constexpr u32 kEnd = 0x00FFFFFF;
constexpr u32 kFt3 = 0x07000000, kGt4 = 0x0C000000;

class CulledFaces : public Reveals {
 protected:
  void SetUp() override {
    Reveals::SetUp();
    run(0);
  }
  void run(u32 kind, u32 shift = 0) {
    set(kRun + 16, kPacket);
    set(kRun + 20, kOt);
    set(kRun + 24, 240u << 16);
    set(kRun + 28, 320);
    set(kRun + 32, shift);
    set(kRun + 44, kColours + 12);
    set(kRun + 48, kind);
  }
  void packet(u32 count) {
    for (u32 i = 0; i < count; i++) set(kPacket + 4 + 4 * i, 0x11110000 + i);
  }
  void depths(u32 sz0, u32 sz1, u32 sz2, u32 sz3) {
    reg(SZ0, sz0);
    reg(SZ0 + 1, sz1);
    reg(SZ0 + 2, sz2);
    reg(SZ0 + 3, sz3);
  }
  void kept(u32 vertices, u32 stride, u32 count, u32 depth_mode = 0,
            std::array<u32, 4> sxy = {xy(1, 2), xy(3, 4), xy(5, 6), xy(7, 8)}) {
    call(kRevealKept,
         {kRun, vertices, stride, count, 77, depth_mode, sxy[0], sxy[1], sxy[2], sxy[3]});
  }
};

TEST_F(CulledFaces, TheFaceGoesToTheSlotItsDepthModeGives) {
  struct Case {
    u32 vertices, mode, slot;
  } cases[] = {{3, 0, 49}, {3, 1, 300}, {3, 2, 100}, {3, 9, 100},
               {4, 0, 40}, {4, 1, 300}, {4, 2, 40}};
  depths(40, 100, 300, 200);
  for (const Case& c : cases) {
    set(kOt + 4 * c.slot, 0x00AB0000 | c.slot);
    const u32 before = reveal_count();
    kept(c.vertices, 4, 4, c.mode);
    ASSERT_EQ(reveal_count(), before + 1) << c.vertices << " " << c.mode;
    EXPECT_EQ(reveal(before).link, 0x00AB0000 | c.slot) << c.vertices << " " << c.mode;
  }
}

TEST_F(CulledFaces, TheAverageDepthIsClampedAndShiftedToItsSlot) {
  depths(0, 100, 300, 200);
  run(0, 8);
  reg(ZSF3, 0x7FFFFFFF);  // far past 65,535: slot 255 with the shift
  set(kOt + 4 * 255, 0x00CD00FF);
  kept(3, 4, 4);
  EXPECT_EQ(reveal(0).link, 0x00CD00FFu);
  reg(ZSF3, static_cast<u32>(-341));  // negative: depth 0, nothing without pull-back or around
  kept(3, 4, 4);
  EXPECT_EQ(reveal_count(), 1u);
}

TEST_F(CulledFaces, DepthZeroShowsOnlyPulledBackOrAroundAndThenInSlotZero) {
  depths(0, 0, 0, 0);
  set(kOt, kEnd);
  struct Case {
    Settings settings;
    u32 entries;
  } cases[] = {{{.reach_x = 64, .margin = 4096}, 0}, {{.pull_back = 100}, 1}, {{.around = 1}, 1}};
  for (const Case& c : cases) {
    settings(c.settings);
    const u32 before = reveal_count();
    kept(3, 4, 4);
    ASSERT_EQ(reveal_count(), before + c.entries);
    // An empty slot is drawn with the slot itself.
    if (c.entries == 1) {
      EXPECT_EQ(reveal(before).link, kOt & 0xFFFFFF);
    }
  }
}

TEST_F(CulledFaces, ThePacketIsCopiedWithTheFacesCoordinatesAtItsStride) {
  depths(10, 10, 10, 10);
  packet(12);
  kept(3, 8, 7);
  kept(4, 12, 12);
  const Reveal t = reveal(0), q = reveal(1);
  EXPECT_EQ(t.shape, 0x0307u);
  EXPECT_EQ(t.projection_count, 77u);
  EXPECT_EQ(t.distances, 0u);
  EXPECT_EQ(t.words, (std::vector<u32>{0x11110000, xy(1, 2), 0x11110002, xy(3, 4), 0x11110004,
                                       xy(5, 6), 0x11110006}));
  EXPECT_EQ(q.shape, 0x040Cu);
  EXPECT_EQ(q.words,
            (std::vector<u32>{0x11110000, xy(1, 2), 0x11110002, 0x11110003, xy(3, 4), 0x11110005,
                              0x11110006, xy(5, 6), 0x11110008, 0x11110009, xy(7, 8), 0x1111000B}));
  // A triangle's fourth coordinate is not placed; more than 12 words are not copied.
  kept(3, 4, 13);
  EXPECT_EQ(reveal(2).shape, 0x030Cu);
  EXPECT_EQ(reveal(2).words[4], 0x11110004u);
}

// A face inside the picture at a sub-pixel front-facing angle, whose console coordinates are
// given separately to the dropped path.
class DroppedFaces : public CulledFaces {
 protected:
  void SetUp() override {
    CulledFaces::SetUp();
    depths(10, 10, 10, 10);
    project({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}});
  }
  void dropped(std::array<u32, 3> sxy) {
    call(kRevealDropped, {kRun, 3, 4, 0x04000000, 0, sxy[0], sxy[1], sxy[2], 0});
  }
};

TEST_F(DroppedFaces, NothingIsEmittedWithoutPullBackAroundOrMargin) {
  for (const Settings s : {Settings{}, Settings{.reach_x = 64, .reach_y = 64}}) {
    settings(s);
    dropped({xy(0, 0), xy(10, 0), xy(0, 10)});
    call(kRevealDroppedQuad, {kRun, kNormals, 12, kGt4, 0});
  }
  EXPECT_EQ(reveal_count(), 0u);
  EXPECT_EQ(word(kProjectionCount), 103u);
}

TEST_F(DroppedFaces, AFaceTurnedByLessThanWholePixelsPassesTheScreenTolerance) {
  // Normal clip -3 passes when the view is not widened; -100 does not, unless it is.
  const std::array<u32, 3> slight = {xy(0, 0), xy(1, 3), xy(0, -3)};
  const std::array<u32, 3> turned = {xy(0, 0), xy(10, 0), xy(0, -10)};
  settings({.margin = 286});
  dropped(slight);
  EXPECT_EQ(reveal_count(), 1u);
  EXPECT_EQ(reveal(0).shape, 0x0304u);
  dropped(turned);
  EXPECT_EQ(reveal_count(), 1u);
  settings({.reach_x = 1, .margin = 286});
  dropped(turned);
  EXPECT_EQ(reveal_count(), 2u);
}

// Lighting: each mode's colour work equals the coprocessor's command run directly on the same
// registers, and the registers are as before the hook.
class Lighting : public CulledFaces {
 protected:
  void SetUp() override {
    CulledFaces::SetUp();
    depths(10, 10, 10, 10);
    const u32 light[5] = {0x0800F000, 0x1000FC00, 0x0400E000, 0xF8000200, 0x0C00};
    const u32 colour[5] = {0x00000C00, 0x08000000, 0x00000E00, 0x02000400, 0x0A00};
    for (u32 i = 0; i < 5; i++) {
      reg(L11 + i, light[i]);
      reg(LR1 + i, colour[i]);
    }
    reg(RBK, 0x300), reg(RBK + 1, 0x180), reg(RBK + 2, 0x80);
    reg(RFC, 0x600), reg(RFC + 1, 0x300), reg(RFC + 2, 0x900);
    reg(IR0, 0x700);
    reg(RGBC, 0x3C406080);
    set(kPacket + 4, 0x25808080);
    for (u32 k = 0; k < 3; k++) {
      svector(kNormals + 8 * k, 1000 * static_cast<s32>(k) - 1200, 2500 - 900 * static_cast<s32>(k),
              -3000 + 500 * static_cast<s32>(k));
      set(0x1F800000 + 4 * k, kNormals + 8 * k);
    }
    set(kColours, 0x36102030);              // cursor - 12: the face colour of mode 3
    set(kColours + 4, word(kNormals));      // cursor - 8: the face normal's x and y
    set(kColours + 8, word(kNormals + 4));  // cursor - 4: its z
  }
  // The colour FIFO after the command runs on V0 to V2 (loaded from `normals`) and RGBC.
  std::array<u32, 3> direct(u32 command, u32 normals, u32 count, u32 rgbc) {
    for (u32 k = 0; k < count; k++) {
      reg(VXY0 + 2 * k, word(normals + 8 * k));
      reg(VZ0 + 2 * k, static_cast<u32>(static_cast<std::int16_t>(word(normals + 8 * k + 4))));
    }
    reg(RGBC, rgbc);
    call(kGteCommand, {command});
    return {reg(RGB0), reg(RGB0 + 1), reg(RGB0 + 2)};
  }
};

TEST_F(Lighting, FlatModesLightTheFaceAsTheirCommandsDo) {
  struct Case {
    u32 mode, command, rgbc, top;
  } cases[] = {{1, 0x00080010, 0x3C406080, 0x24},
               {2, 0xC8041E, 0x3C406080, 0x25},
               {3, 0x108041B, 0x36102030, 0x36}};
  for (const Case& c : cases) {
    run(c.mode);
    reg(RGBC, 0x3C406080);
    const auto before = registers();
    const u32 n = reveal_count();
    kept(3, 8, 7);
    EXPECT_EQ(registers(), before) << c.mode;
    const u32 colour = direct(c.command, kNormals, 1, c.rgbc)[2];
    EXPECT_EQ(reveal(n).words[0], c.top << 24 | (colour & 0xFFFFFF)) << c.mode;
    EXPECT_NE(colour & 0xFFFFFF, 0u) << c.mode;
    EXPECT_EQ(reveal(n).words[1], xy(1, 2));
  }
}

TEST_F(Lighting, VertexModesColourEachVertexAsTheirCommandsDo) {
  set(kColours + 8, 0x3A405060);  // cursor - 4: the colour of mode 5
  struct Case {
    u32 mode, command, rgbc, top;
  } cases[] = {{4, 0xD80420, 0x3C406080, 0x25}, {5, 0x118043F, 0x3A405060, 0x3A}};
  for (const Case& c : cases) {
    run(c.mode);
    reg(RGBC, 0x3C406080);
    const auto before = registers();
    const u32 n = reveal_count();
    kept(3, 12, 9);
    EXPECT_EQ(registers(), before) << c.mode;
    const auto colours = direct(c.command, kNormals, 3, c.rgbc);
    const Reveal r = reveal(n);
    EXPECT_EQ(r.words[0], c.top << 24 | (colours[0] & 0xFFFFFF)) << c.mode;
    EXPECT_EQ(r.words[3], colours[1]) << c.mode;
    EXPECT_EQ(r.words[6], colours[2]) << c.mode;
    EXPECT_EQ(r.words[1], xy(1, 2));
  }
}

TEST_F(Lighting, TheMappedModeTakesTextureCoordinatesFromRotatedNormals) {
  run(6);
  const s32 shifts[3][2] = {{5, 4}, {0, 31}, {12, 3}};
  for (u32 k = 0; k < 3; k++) {
    set(kRun + 52 + 4 * k, kNormals + 8 * k);
    set(kRun + 64 + 8 * k, static_cast<u32>(shifts[k][0]));
    set(kRun + 68 + 8 * k, 64);
    set(kRun + 88 + 8 * k, static_cast<u32>(shifts[k][1]));
    set(kRun + 92 + 8 * k, static_cast<u32>(-10 * static_cast<s32>(k)));
  }
  svector(kNormals, -4096, 0, 0);  // MAC1 -4096 with shift 5: u = 192
  packet(7);
  const auto before = registers();
  kept(3, 8, 7);
  EXPECT_EQ(registers(), before);
  const Reveal r = reveal(0);
  for (u32 k = 0; k < 3; k++) {
    direct(0x86012, kNormals + 8 * k, 1, 0);
    const u32 u = (64 + (reg(MAC0 + 1) >> shifts[k][0])) & 0xFF;
    const u32 v =
        (static_cast<u32>(-10 * static_cast<s32>(k)) + (reg(MAC0 + 2) >> shifts[k][1])) & 0xFF;
    EXPECT_EQ(r.words[2 + 2 * k], 0x11110000u | u | v << 8) << k;
  }
  EXPECT_EQ(r.words[2] & 0xFF, 192u);
}

// The quad path: the fourth vertex projected by the hook, everything else put back.
class DroppedQuads : public CulledFaces {
 protected:
  void SetUp() override {
    CulledFaces::SetUp();
    packet(12);
    project({{800, 0, 0}, {900, 0, 0}, {800, 100, 0}});
    svector(kNormals, 900, 100, 0);
  }
};

TEST_F(DroppedQuads, TheFourthVertexIsProjectedAndEverythingElsePutBack) {
  settings({.reach_x = 64, .pull_back = 1});
  const auto before = registers();
  const auto queue = words(kQueueWords, 5);
  call(kRevealDroppedQuad, {kRun, kNormals, 12, kGt4, 1});
  EXPECT_EQ(registers(), before);
  EXPECT_EQ(words(kQueueWords, 5), queue);
  EXPECT_EQ(word(kProjectionCount), 104u);
  ASSERT_EQ(reveal_count(), 1u);
  const Reveal r = reveal(0);
  EXPECT_EQ(r.shape, 0x040Cu);
  EXPECT_EQ(r.projection_count, 104u);
  EXPECT_EQ(r.words[1], before[SXY0]);
  EXPECT_EQ(r.words[4], before[SXY0 + 1]);
  EXPECT_EQ(r.words[7], before[SXY0 + 2]);
  EXPECT_EQ(r.words[10], word(kProjections + 103 * 40));  // the fourth vertex's screen word
}

TEST_F(DroppedQuads, TheMarginPretestSpendsNoProjectionOnANearFace) {
  settings({.reach_x = 64, .margin = 4096});
  // The three vertices' view depths say too near: H 256 >= 2 z.
  for (u32 n = 100; n < 103; n++) set(kProjections + 40 * n + 36, 128);
  call(kRevealDroppedQuad, {kRun, kNormals, 12, kGt4, 1});
  EXPECT_EQ(word(kProjectionCount), 103u);
  EXPECT_EQ(reveal_count(), 0u);
  set(kProjections + 40 * 102 + 36, 1000);
  for (u32 n = 100; n < 102; n++) set(kProjections + 40 * n + 36, 1000);
  call(kRevealDroppedQuad, {kRun, kNormals, 12, kGt4, 1});
  EXPECT_EQ(word(kProjectionCount), 104u);
  EXPECT_EQ(reveal_count(), 1u);
}

}  // namespace
}  // namespace culled_faces_test
}  // namespace reveals_test
