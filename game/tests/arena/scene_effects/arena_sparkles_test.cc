// The sparkle pool, the line list and the bolts: the pool's and the list's limits, the kinds a
// spawn takes and the draws it makes, a sparkle's lifetime and fall, the chains of trail and line
// sparkles, the bolts' colours and ends, the latch between advances and the lines' drawing; the
// random state after each sequence against a host count of the draws, on several seeds.
#include <gtest/gtest.h>

#include "arena_scene_effects_fixture.h"

namespace arena_scene_effects_test {
namespace arena_sparkles_test {
namespace {

using namespace sparkle;

// The helpers write their points and colour to the same addresses, kPoint, kPoint2 and kColour,
// before the call, so a call overwrites what the one before it left there.
class Sparkles : public SceneEffects {
 protected:
  void spawn(s32 x, s32 y, s32 z, s32 kind) {
    put_vector(kPoint, x, y, z);
    call(kSpawnSparkle, {kPoint, static_cast<u32>(kind)});
  }
  void trail(s32 side, s32 x, s32 key, s32 size = 1) {
    put_vector(kPoint, x, -100, 0);
    call(kStartTrail,
         {static_cast<u32>(side), kPoint, static_cast<u32>(key), static_cast<u32>(size)});
  }
  void line(s32 side, s32 x, s32 key) {
    put_vector(kPoint, x, -100, 0);
    put_vector(kPoint2, x + 50, -150, 10);
    call(kStartLine, {static_cast<u32>(side), kPoint, kPoint2, static_cast<u32>(key)});
  }
  void queue(s32 x) {
    put_vector(kPoint, x, 0, 0);
    put_vector(kPoint2, x, 100, 0);
    set(kColour, 0x00112233);
    call(kQueueLine, {kPoint, kPoint2, kColour});
  }
  void bolt(s32 type, const std::array<s32, 3>& from, const std::array<s32, 3>& to) {
    put_vector(kPoint, from[0], from[1], from[2]);
    put_vector(kPoint2, to[0], to[1], to[2]);
    call(kBolt, {kPoint, kPoint2, static_cast<u32>(type)});
  }
  // A line record takes 32 bytes. The ends stay there as world coordinates at 16 and 24, while
  // bytes 8 to 15 receive the projected ends when the line is drawn.
  u32 line_at(u32 i) const { return g::arena_effect_lines + 32 * i; }
  std::array<s16, 3> line_from(u32 i) const {
    return {shalf(line_at(i) + 16), shalf(line_at(i) + 18), shalf(line_at(i) + 20)};
  }
  std::array<s16, 3> line_to(u32 i) const {
    return {shalf(line_at(i) + 24), shalf(line_at(i) + 26), shalf(line_at(i) + 28)};
  }
  // The top byte of the word is masked off because it holds the packet's command, not the colour.
  // Red is the low byte, so 0x0000FF is red.
  u32 line_rgb(u32 i) const { return word(line_at(i) + 4) & 0xFFFFFF; }
};

TEST_F(Sparkles, TheSixtyFirstSparkleAndTheHundredAndFirstLineAreDropped) {
  for (s32 i = 0; i < 60; ++i) spawn(i, 0, 0, 0);
  EXPECT_EQ(active_count(), 60u);
  // The snapshot covers the whole pool of 60 records, so a dropped spawn that overwrote an old
  // sparkle would show up here.
  const auto pool = bytes(g::arena_effect_sparkles, 60 * kBytes);
  const u32 before = seed();
  spawn(999, 0, 0, 8);  // jittered: its draws happen before the pool is found full
  EXPECT_EQ(bytes(g::arena_effect_sparkles, 60 * kBytes), pool);
  HostRand r{before};
  for (int k = 0; k < 3; ++k) r.next();
  EXPECT_EQ(seed(), r.seed);

  for (s32 i = 0; i < 100; ++i) queue(i);
  const auto lines = bytes(g::arena_effect_lines, 3200);
  queue(500);
  EXPECT_EQ(sword(g::arena_effect_queued_line_count), 100);
  EXPECT_EQ(bytes(g::arena_effect_lines, 3200), lines);
}

TEST_F(Sparkles, ABoltPastTheListsEndQueuesOnlyWhatFits) {
  for (s32 i = 0; i < 95; ++i) queue(i);
  // Five slots are left and the bolt wants 21 lines, three strands of seven, so it is cut within
  // its first strand.
  bolt(19, {0, 0, 0}, {700, -70, 0});
  EXPECT_EQ(sword(g::arena_effect_queued_line_count), 100);
  // The first five segments of the first bolt, from the start.
  EXPECT_EQ(line_from(95), (std::array<s16, 3>{0, 0, 0}));
  EXPECT_EQ(line_rgb(95), 0x0000FFu);
  EXPECT_EQ(line_rgb(96), 0xFFFFFFu);
}

// Kinds 0 to 4 take the record of their own number; 8, 10 and 12 take the record eight lower, with
// jitter on top. 5 to 7, 13 and -1 lie outside both ranges and must start nothing.
TEST_F(Sparkles, KindsTakeTheirRecordOrJitterOrNothing) {
  struct Case {
    s32 kind;
    bool starts;
    s32 used;  // the kind record taken
    bool jittered;
  };
  for (const Case c : {Case{0, true, 0, false}, Case{1, true, 1, false}, Case{2, true, 2, false},
                       Case{3, true, 3, false}, Case{4, true, 4, false}, Case{5, false, 0, false},
                       Case{6, false, 0, false}, Case{7, false, 0, false}, Case{8, true, 0, true},
                       Case{10, true, 2, true}, Case{12, true, 4, true}, Case{13, false, 0, false},
                       Case{-1, false, 0, false}}) {
    for (const u32 s0 : {1u, 0x1234567u, 0xDEADBEEFu}) {
      SCOPED_TRACE(testing::Message() << "kind " << c.kind << " seed " << s0);
      call(kClearSparkles);
      set_seed(s0);
      spawn(1000, -200, 3000, c.kind);
      HostRand r{s0};
      std::array<s32, 3> d{0, 0, 0};
      // The draws go to x, y and z in that order. A draw of 100 gives 100 % 48 - 24 = -20.
      if (c.jittered)
        for (s32& v : d) v = r.next() % 48 - 24;
      EXPECT_EQ(seed(), r.seed);
      EXPECT_EQ(active_count(), c.starts ? 1u : 0u);
      if (!c.starts) continue;
      const u32 s = sparkle_at(0);
      const u32 kind = g::arena_effect_sparkle_kinds + 20 * static_cast<u32>(c.used);
      EXPECT_EQ(word(s + kKind), kind);
      EXPECT_EQ(byte(s + kFrameCount), byte(kind + 10));
      EXPECT_EQ(shalf(s + kGravity), shalf(kind + 16));
      EXPECT_EQ(shalf(s + kX), 1000 + d[0]);
      EXPECT_EQ(shalf(s + kY), -200 + d[1]);
      EXPECT_EQ(shalf(s + kZ), 3000 + d[2]);
      EXPECT_GE(d[0], -24);
      EXPECT_LE(d[0], 23);
      // Kind 2 is shaded by its colour, the others show their texture as it is; both copies.
      for (u32 q = 0; q < 2; ++q) {
        // A sparkle holds two 40-byte packets, one for each display buffer. Bit 0 of the command
        // byte at 7 tells the GPU to show the texel unshaded, so it has to be clear for the set
        // colour to count.
        EXPECT_EQ(byte(s + 40 * q + 7) & 1, c.used == 2 ? 0 : 1);
        EXPECT_EQ(half(s + 40 * q + 22), half(kind + 14));
        EXPECT_EQ(half(s + 40 * q + 14), half(kind + 12));
      }
    }
  }
}

TEST_F(Sparkles, KindTwoTakesTheSetColourAndIsFreedAtTheThirteenthAdvance) {
  set(kColour, 0x00405060);
  call(kSetSparkle2Color, {kColour});
  spawn(0, 0, 0, 2);
  const u32 s = sparkle_at(0);
  EXPECT_EQ(word(s + 4) & 0xFFFFFF, 0x405060u);
  EXPECT_EQ(word(s + 44) & 0xFFFFFF, 0x405060u);
  for (int a = 1; a <= 13; ++a) {
    call(kAdvance);
    EXPECT_EQ(byte(s + kActive), a < 13 ? 1 : 0) << "advance " << a;
    if (a < 13) {
      EXPECT_EQ(byte(s + kFrame), a);
    }
  }
  EXPECT_EQ(shalf(s + kY), 0);  // gravity 0: it stands still
}

// The speed changes before the position, so the first advance already moves the sparkle: speeds
// -2, -4, -6 give heights 498, 494, 488. After sixteen advances the speed is -32 and the height
// 500 - 272 = 228.
TEST_F(Sparkles, AKindOneSparkleRisesFasterAndFaster) {
  spawn(0, 500, 0, 1);
  const u32 s = sparkle_at(0);
  s32 y = 500, v = 0;
  for (int a = 1; a <= 16; ++a) {
    call(kAdvance);
    v -= 2;
    y += v;
    EXPECT_EQ(shalf(s + kY), y);
    EXPECT_EQ(shalf(s + kFallSpeed), v);
  }
  call(kAdvance);
  EXPECT_EQ(byte(s + kActive), 0);
}

// Two clocks matter here. The displayed frame counter decides whether a second start with the same
// key is ignored, while kAdvance moves the effect frame that decides which older sparkle a new one
// links to.
TEST_F(Sparkles, OneTrailSparkleAKeyAFrameChainedToThePreviousFrame) {
  trail(0, 100, 0x0101);
  trail(0, 120, 0x0101);  // same displayed frame: ignored
  trail(1, 100, 0x0202);  // another key: its own chain
  EXPECT_EQ(active_count(), 2u);
  EXPECT_EQ(word(sparkle_at(0) + kTrailPrev), 0u);
  for (u32 f = 1; f <= 3; ++f) {
    call(kAdvance);
    set(g::arena_mode_frame_counter, f);
    trail(0, 100 + 10 * static_cast<s32>(f), 0x0101, 2);
  }
  // Sparkles 2, 3 and 4 hold the later starts of key 0x0101, each pointing at the one before.
  EXPECT_EQ(word(sparkle_at(2) + kTrailPrev), sparkle_at(0));
  EXPECT_EQ(word(sparkle_at(3) + kTrailPrev), sparkle_at(2));
  EXPECT_EQ(word(sparkle_at(4) + kTrailPrev), sparkle_at(3));
  EXPECT_EQ(sword(sparkle_at(4) + kTrailSize), kit::kTrailSizes[2]);
  EXPECT_EQ(sword(sparkle_at(4) + kTrailKey), 0x0101);
  // A second start in the same effect frame (a later displayed frame) joins the same sparkle of
  // the frame before, not the one started in its own effect frame.
  set(g::arena_mode_frame_counter, 9);
  trail(0, 0, 0x0101);
  // Slots 4 and 5 thus share slot 3 as their predecessor: the chain forks instead of linking two
  // sparkles of one effect frame.
  EXPECT_EQ(word(sparkle_at(5) + kTrailPrev), sparkle_at(3));
  // A size index outside the table's three starts nothing.
  set(g::arena_mode_frame_counter, 10);
  trail(0, 0, 0x0303, 3);
  trail(0, 0, 0x0303, -1);
  EXPECT_EQ(byte(sparkle_at(6) + kActive), 0);
}

TEST_F(Sparkles, LineSparklesChainAndShowTheirSidesTexel) {
  line(1, 0, 77);
  call(kAdvance);
  set(g::arena_mode_frame_counter, 1);
  line(1, 10, 77);
  line(1, 20, 77);
  EXPECT_EQ(active_count(), 2u);
  EXPECT_EQ(word(sparkle_at(1) + kLinePrev), sparkle_at(0));
  EXPECT_EQ(byte(sparkle_at(1) + kType), 2);
  EXPECT_EQ(byte(sparkle_at(1) + kFrameCount), 7);
  const u32 q = sparkle_at(1);
  // The casts keep the low eight bits, which is what a texture coordinate byte holds: 4 * 832 + 12
  // = 3340 becomes 12, and 406 becomes 150.
  const u8 u = static_cast<u8>(4 * 832 + 4 + 8), v = static_cast<u8>(406);
  for (const u32 o : {12u, 20u, 28u, 36u}) {
    EXPECT_EQ(byte(q + o), u);
    EXPECT_EQ(byte(q + o + 1), v);
  }
  EXPECT_EQ(byte(q + 7) & 1, 0);
  EXPECT_EQ(half(q + 22), 0x2D);
  EXPECT_EQ(bytes(q, 40), bytes(q + 40, 40));
}

// The second argument fills the top byte, the low 16 bits of the third go to bits 8 to 23 and the
// fourth to the low byte, so 0x12345 loses its leading 1. Bit 0 of the first argument lands on bit
// 7, so 2 adds nothing.
TEST_F(Sparkles, PackedKeys) {
  struct Case {
    u32 a, b, c, d, key;
  };
  for (const Case k : {Case{0, 0, 0, 0, 0}, Case{1, 0, 0, 0, 0x80}, Case{2, 0, 0, 0, 0},
                       Case{3, 0xAB, 0x12345, 0xFF, 0xAB2345FF}, Case{0, 1, 1, 1, 0x01000101}}) {
    EXPECT_EQ(call(kPackKey, {k.a, k.b, k.c, k.d}), k.key);
  }
}

// The host model walks three strands of seven segments. The z distance of 790 does not divide by
// 7: steps of 112 cover 784 of it, so the last segment has to take the target itself as its end.
TEST_F(Sparkles, ATypeNineteenBoltAlternatesRedAndWhiteAndEndsAtTo) {
  for (const u32 s0 : {7u, 0x55AA55AAu, 123456789u}) {
    set(g::arena_effect_queued_line_count, 0);
    set_seed(s0);
    const std::array<s32, 3> from{100, -300, 50}, to{-600, -1000, 840};
    bolt(19, from, to);
    ASSERT_EQ(sword(g::arena_effect_queued_line_count), 21);
    HostRand r{s0};
    for (u32 b = 0; b < 3; ++b) {
      std::array<s32, 3> cur = from, prev = from;
      for (u32 s = 0; s < 7; ++s) {
        std::array<s32, 3> next;
        for (u32 k = 0; k < 3; ++k) {
          // cur follows the straight path and the jitter is added to next alone, so the offsets do
          // not build up from segment to segment.
          cur[k] += (to[k] - from[k]) / 7;
          next[k] = cur[k] + r.next() % 64 - 32;
        }
        const u32 i = 7 * b + s;
        // The last segment still uses up its three draws, though its jittered end is thrown away;
        // skipping them would shift the numbers of the next strand.
        const auto end = s == 6 ? to : next;
        EXPECT_EQ(line_from(i), (std::array<s16, 3>{s16(prev[0]), s16(prev[1]), s16(prev[2])}))
            << i;
        EXPECT_EQ(line_to(i), (std::array<s16, 3>{s16(end[0]), s16(end[1]), s16(end[2])})) << i;
        EXPECT_EQ(line_rgb(i), s % 2 ? 0xFFFFFFu : 0x0000FFu) << i;
        prev = next;
      }
    }
    EXPECT_EQ(seed(), r.seed);
  }
}

TEST_F(Sparkles, BoltColoursOfTypesSeventeenAndEighteenAndUnknownTypes) {
  for (const s32 type : {17, 18}) {
    for (const u32 s0 : {3u, 0xCAFEF00Du, 99u}) {
      set(g::arena_effect_queued_line_count, 0);
      set_seed(s0);
      bolt(type, {0, 0, 0}, {70, 70, 70});
      HostRand r{s0};
      for (u32 i = 0; i < 21; ++i) {
        // The jitter of the segment's end is drawn before its colour, so three numbers are passed
        // over to reach the colour's.
        for (int k = 0; k < 3; ++k) r.next();
        u32 red, green, blue;
        if (type == 17) {
          red = static_cast<u32>(r.next() & 0x3F);
          green = static_cast<u32>(r.next() % 191 + 64);
          blue = 255;
        } else {
          // Type 18 takes a single draw for the three channels: n = 100 gives red and green 164
          // and blue 54, while n = 200 caps red and green at 255 and gives blue 264 / 3 = 88.
          const s32 n = r.next() % 256;
          red = green = static_cast<u32>(n < 192 ? n + 64 : 255);
          blue = static_cast<u32>((n + 64) / 3);
        }
        EXPECT_EQ(line_rgb(i), red | green << 8 | blue << 16) << "type " << type << " line " << i;
      }
      EXPECT_EQ(seed(), r.seed);
    }
  }
  for (const s32 type : {16, 20, 0}) {
    set(g::arena_effect_queued_line_count, 0);
    const u32 s0 = seed();
    bolt(type, {0, 0, 0}, {70, 70, 70});
    EXPECT_EQ(sword(g::arena_effect_queued_line_count), 0);
    EXPECT_EQ(seed(), s0);
  }
}

TEST_F(Sparkles, TheAdvanceLatchesTheQueuedLinesAndNothingLingers) {
  put_vector(0x80010080, 0, 0, 0);
  for (u32 w = 0; w < 3; ++w) set(0x1F800000 + 4 * w, 0);
  queue(10);
  queue(-20);
  call(kDrawLines, {kOt, kView});
  EXPECT_TRUE(all_linked().empty());  // queued, not yet latched
  call(kAdvance);
  EXPECT_EQ(sword(g::arena_effect_latched_line_count), 2);
  EXPECT_EQ(sword(g::arena_effect_queued_line_count), 0);
  EXPECT_EQ(sword(g::arena_effect_frame_count), 0x8001);
  call(kDrawLines, {kOt, kView});
  EXPECT_EQ(all_linked().size(), 2u);
  // The table has to be emptied, or the two lines linked by the second drawing would still be
  // found after the third.
  clear_ot();
  call(kAdvance);
  EXPECT_EQ(sword(g::arena_effect_latched_line_count), 0);
  call(kDrawLines, {kOt, kView});
  EXPECT_TRUE(all_linked().empty());
}

TEST_F(Sparkles, LinesAreProjectedFromTheViewOriginIntoTheirToPointsDepth) {
  // 4096 stands for 1, so 3547 and 2048 are 0.866 and 0.5: the view is turned 30 degrees about x.
  set_view({4096, 0, 0, 0, 3547, -2048, 0, 2048, 3547}, {30, -40, 1200});
  const std::array<s32, 3> origin{16000, -500, 16300};
  for (u32 w = 0; w < 3; ++w) set(0x1F800000 + 4 * w, static_cast<u32>(origin[w]));
  const std::array<std::array<s32, 6>, 3> lines = {{{16000, -500, 16300, 16100, -700, 16500},
                                                    {15800, -200, 16000, 16250, -900, 16900},
                                                    {16000, -500, 16300, 16000, -520, 16310}}};
  for (const auto& l : lines) {
    put_vector(kPoint, l[0], l[1], l[2]);
    put_vector(kPoint2, l[3], l[4], l[5]);
    set(kColour, 0x00FFFFFF);
    call(kQueueLine, {kPoint, kPoint2, kColour});
  }
  call(kAdvance);
  call(kDrawLines, {kOt, kView});
  for (u32 i = 0; i < 3; ++i) {
    const auto& l = lines[i];
    const auto a = project(l[0] - origin[0], l[1] - origin[1], l[2] - origin[2]);
    const auto b = project(l[3] - origin[0], l[4] - origin[1], l[5] - origin[2]);
    // The second end's depth alone picks the table entry, z >> 4, so z = 1200 means entry 75.
    const s32 z = depth(l[3] - origin[0], l[4] - origin[1], l[5] - origin[2]);
    EXPECT_EQ(shalf(line_at(i) + 8), a.first);
    EXPECT_EQ(shalf(line_at(i) + 10), a.second);
    EXPECT_EQ(shalf(line_at(i) + 12), b.first);
    EXPECT_EQ(shalf(line_at(i) + 14), b.second);
    const auto at_entry = linked(static_cast<u32>(z) >> 4);
    EXPECT_NE(std::find(at_entry.begin(), at_entry.end(), line_at(i)), at_entry.end()) << i;
    // The top byte of the first word counts the words that follow it: the colour and the two
    // screen points.
    EXPECT_EQ(word(line_at(i)) >> 24, 3u);
  }
}

}  // namespace
}  // namespace arena_sparkles_test
}  // namespace arena_scene_effects_test
