// The staff roll: its set-up, the lines rendered glyph by glyph every sixteen frames (cut at 28
// characters or at byte 13, blank once the text has run out), the scroll that goes on without
// new lines once the roll is switched off, the black last frames, and the display given back.
#include <algorithm>

#include "field_movies_fixture.h"

namespace field_movies_test {
namespace {

constexpr u32 kBitmap = 0x80110000;

class StaffRollTest : public FieldMoviesTest {
 protected:
  void SetUp() override {
    FieldMoviesTest::SetUp();
    set(kMovieStopped, 0);
    set(kStaffRollEnabled, 1);
    set(kFrameStep, 1);
    place_file(172, std::vector<u8>(64, 0));
  }
  // Runs the roll from `frame`: a pass steps the movie by five frames.
  void roll(const std::vector<u8>& text, s32 frame) {
    place_file(171, text);
    call(kRollSetUp);
    set(kMovieFrame, static_cast<u32>(frame));
    clear_calls();
    set(kLinkedCount, 0);
    call(kRollRun);
  }
  static std::vector<u8> built_in(u32 first, u32 n) {
    std::vector<u8> out;
    for (u32 i = 0; i < n; ++i) {
      out.push_back(static_cast<u8>((0x8540 + first + i) >> 8));
      out.push_back(static_cast<u8>(0x8540 + first + i));
    }
    return out;
  }
  // What the lines put into the texture area, in order.
  std::vector<Call> texture_writes() const {
    std::vector<Call> out;
    for (const Call& c : calls({kCallMoveImage, kCallClearImage, kCallLoadImage})) {
      const u32 x = c.tag == kCallMoveImage ? c.args[2] & 0xFFFF : c.args[0] & 0xFFFF;
      const u32 y = c.tag == kCallMoveImage ? c.args[2] >> 16 : c.args[0] >> 16;
      if (x >= 768 && x < 1020 && y < 256 && c.args[1] != xy(512, 256)) out.push_back(c);
    }
    return out;
  }
  static Call glyph(u32 i, u32 cell, u32 row) {
    return logged(kCallMoveImage,
                  {xy(896 + 9 * (i % 7), 256 + 16 * (i / 7)), xy(9, 16), xy(768 + 9 * cell, row)});
  }
  static Call blank(u32 cell, u32 row) {
    return logged(kCallClearImage, {xy(768 + 9 * cell, row), xy(9 * (28 - cell), 16), 0});
  }
};

// 60 characters without byte 13: lines of 28, 28 and 4, then blank lines; the texture rows
// start at row 15 and go round.
TEST_F(StaffRollTest, CutsATextWithoutLineEndsAt28CharactersThenShowsBlankLines) {
  roll(built_in(0, 60), 6370 - 5 * 56);
  std::vector<Call> expected;
  const u32 rows[3] = {240, 0, 16};
  for (u32 line = 0; line < 3; ++line) {
    const u32 n = line < 2 ? 28 : 4;
    for (u32 c = 0; c < n; ++c) expected.push_back(glyph(28 * line + c, c, rows[line]));
    if (n < 28) expected.push_back(blank(n, rows[line]));
  }
  expected.push_back(blank(0, 32));
  EXPECT_EQ(texture_writes(), expected);
  EXPECT_EQ(sword(kRollBytesLeft), 0);
  EXPECT_EQ(word(kRollVramRow), 19u);
  EXPECT_EQ(word(kRollPassCount), 56u);
}

// Byte 13 ends a line and is consumed with it; a kanji comes from the console's font as 0xFF
// texels on a clear background; a code neither font holds leaves its cell blank.
TEST_F(StaffRollTest, RendersKanjiAndEndsLinesAtByte13) {
  for (u32 r = 0; r < 16; ++r) {
    set_byte(kBitmap + 2 * r, static_cast<u8>(0x80 >> (r % 8)));
    set_byte(kBitmap + 2 * r + 1, static_cast<u8>(r));
  }
  set(kKanjiBitmap, kBitmap);
  std::vector<u8> text = built_in(3, 1);
  for (const u8 b : {0x88, 0x9F, 13}) text.push_back(b);
  for (const u8 b : {0x88, 0xA0}) text.push_back(b);
  roll(text, 6370 - 5 * 20);
  u32 h = 2166136261u;
  for (u32 r = 0; r < 16; ++r) {
    const u32 bits = static_cast<u32>(0x80 >> (r % 8)) << 8 | r;
    for (u32 t = 0; t < 18; ++t) {
      const u8 texel = t < 16 && ((bits >> (15 - t)) & 1) ? 0xFF : 0;
      h = (h ^ texel) * 16777619u;
    }
  }
  const std::vector<Call> writes = texture_writes();
  ASSERT_EQ(writes.size(), 5u);
  EXPECT_EQ(writes[0], glyph(3, 0, 240));
  EXPECT_EQ(writes[1].tag, kCallLoadImage);
  EXPECT_EQ(writes[1].args[0], xy(777, 240));
  EXPECT_EQ(writes[1].args[1], xy(9, 16));
  EXPECT_EQ(writes[1].args[3], h);
  EXPECT_EQ(writes[2], blank(2, 240));
  EXPECT_EQ(writes[3].args[0], xy(768, 0));
  EXPECT_EQ(writes[4], blank(1, 0));
  EXPECT_EQ(sword(kRollBytesLeft), 0);
  EXPECT_EQ(word(kRollPosition), word(kRollText) + 7);

  set(kKanjiBitmap, 0xFFFFFFFF);
  roll({0x88, 0x9F}, 6370 - 5 * 2);
  EXPECT_EQ(
      texture_writes(),
      (std::vector<Call>{logged(kCallClearImage, {xy(768, 240), xy(9, 16), 0}), blank(1, 240)}));
}

// Switched off during the roll, no new line is rendered but the lines keep scrolling; the
// frames from 6366 on are black.
TEST_F(StaffRollTest, ScrollsOnWithoutNewLinesOnceSwitchedOffAndEndsBlack) {
  set(kRollOffFrame, 6171 + 5 * 10);
  roll(built_in(0, 200), 6171);
  EXPECT_EQ(texture_writes().size(), 28u);  // one line, at the first pass
  EXPECT_EQ(word(kRollPassCount), 40u);
  // The primitives each pass linked: the bands and each line's four sprites with their modes.
  const std::vector<Call> switches = calls({kCallSwitchBlock});
  u32 black = 0, drawn = 0;
  for (u32 k = 0; k < switches.size(); ++k) {
    const u32 next = k + 1 < switches.size() ? switches[k + 1].args[1] : word(kLinkedCount);
    const u32 linked = next - switches[k].args[1];
    EXPECT_TRUE(linked == 0 || linked == 2 + 16 * 8) << linked;
    (linked == 0 ? black : drawn) += 1;
  }
  EXPECT_EQ(drawn, 39u);
  EXPECT_EQ(black, 1u);
  const u32 lines = word(kRollLines);
  for (u32 n = 0; n < 16; ++n) {
    for (u32 k = 0; k < 4; ++k) {
      EXPECT_EQ(half(lines + 256 * n + 96 + 20 * k + 10), (16 * n - 39) & 0xFF) << n;
      EXPECT_EQ(half(lines + 256 * n + 176 + 20 * k + 10), (16 * n - 38) & 0xFF) << n;
    }
  }
}

// The line records lie where the heap put them: a block across RAM's end is built and scrolled
// on from RAM's start, as the console writes it, byte for byte as one inside RAM.
TEST_F(StaffRollTest, LinesAcrossTheEndOfRamAreBuiltAndScrolledOnFromItsStart) {
  constexpr u32 kRamEnd = 0x80200000, kLineBytes = 16 * 256;
  const auto mirrored = [](u32 address) { return 0x80000000u | (address & 0x1FFFFFu); };
  // The roll from a heap starting at `heap`: where its lines went and what they hold after it.
  const auto run = [&](u32 heap) {
    set(kHeapNext, heap);
    set(kLinkedCount, 0);
    roll(built_in(0, 200), 6171);
    const u32 lines = word(kRollLines);
    std::vector<u8> out;
    for (u32 k = 0; k < kLineBytes; ++k) out.push_back(byte(mirrored(lines + k)));
    return std::pair{lines, out};
  };
  const u32 heap = word(kHeapNext);
  const auto [inside, built] = run(heap);
  const u32 linked = word(kLinkedCount);
  for (const u32 before_end : {1000u, 1380u, 8u}) {
    SCOPED_TRACE(before_end);
    const u32 lines = kRamEnd - before_end;
    // The block starts out clear, as the one inside RAM did: the build leaves the tags' links.
    for (u32 k = 0; k < kLineBytes; ++k) set_byte(mirrored(lines + k), 0);
    const auto [at, bytes] = run(lines - (inside - heap));
    ASSERT_EQ(at, lines);
    EXPECT_EQ(bytes, built);
    EXPECT_EQ(word(kLinkedCount), linked);
  }
}

TEST_F(StaffRollTest, WidensTheDisplayAndGivesItBack) {
  roll(built_in(0, 4), 6370 - 5 * 3);
  EXPECT_EQ(word(kStaffRollDrawing), 0u);
  EXPECT_EQ(word(kLoadRestart), 1u);
  const std::vector<Call> envs = calls({kCallDefDrawEnv, kCallDefDispEnv});
  ASSERT_EQ(envs.size(), 8u);
  for (u32 k = 0; k < 8; ++k) {
    const u32 block = kDrawBlocks + kDrawBlockBytes * ((k / 2) % 2);
    const bool draw = k % 2 == 0;
    const u32 y = draw ? 256 * ((k / 2) % 2) : 256 - 256 * ((k / 2) % 2);
    EXPECT_EQ(envs[k], logged(draw ? kCallDefDrawEnv : kCallDefDispEnv,
                              {draw ? block : block + kDispOffset, y, k < 4 ? 640u : 320u, 224}))
        << k;
  }
  for (u32 b = 0; b < 2; ++b)
    EXPECT_EQ(byte(kDrawBlocks + kDrawBlockBytes * b + kDispOffset + 17), 1);
  EXPECT_TRUE(has_call(logged(kCallClearImage, {xy(0, 0), xy(1280, 512), 0})));
  EXPECT_TRUE(has_call(logged(kCallLoadTim, {word(kRollFontTim), xy(896, 256), xy(0, 511), 0})));
  u32 h = 2166136261u;
  for (u32 k = 0; k < 512; ++k) h = (h ^ 0xFF) * 16777619u;
  u32 white = 0;
  for (const Call& c : calls({kCallLoadImage})) {
    if (c.args[0] == xy(960, 256) && c.args[1] == xy(64, 4) && c.args[3] == h) white += 1;
  }
  EXPECT_EQ(white, 1u);
  EXPECT_TRUE(has_call(logged(kCallHeapFree, {word(kRollText)})));
  EXPECT_TRUE(has_call(logged(kCallHeapFree, {word(kRollLines)})));
}

}  // namespace
}  // namespace field_movies_test
