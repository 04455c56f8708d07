// Facing and orientation: the facing table and mirroring of every direction under each facing
// method, the restart and replay when the facing index changes, and the orientation matrix.
#include "sprite_fixture.h"

namespace sprite_test {
namespace sprite_facing_test {
namespace {

// Facing table k holds, at index j, frame 10k + j + 1, flipped in the odd tables.
std::vector<u16> facing_table(u32 k) {
  std::vector<u16> t;
  for (u32 j = 0; j < 8; ++j) t.push_back(static_cast<u16>((10 * k + j + 1) | (k % 2 ? 0x200 : 0)));
  return t;
}

// One animation per facing method, each showing index 0 for 16 units, then the replay script
// of method 1 (animation 4).
AnimationResource facing_resource() {
  AnimationResource r;
  std::vector<std::vector<u16>> tables;
  for (u32 k = 0; k < 5; ++k) tables.push_back(facing_table(k));
  for (u16 method = 0; method < 4; ++method) r.animations.push_back({method, tables, {0x1F, 0x80}});
  r.animations.push_back(
      {1,
       tables,
       {0x10, 0x00, 0xE2, 5, 0, 0x3F, 0x80, 0xB3, 0x05, 0x10, 0xBE, 0x07, 0x02, 0x30, 0x85}});
  r.animations.push_back({1, tables, {0x10, 0x80, 0x10, 0x10, 0x10}});
  r.animations.push_back({1, tables, {0x10, 0x86, 0xE1, 0xFF, 0xFF, 0x80}});
  r.animations.push_back({1, tables, {0xE2, 3, 0, 0x1F, 0x80}});
  r.frames.assign(60, Frame{0x00, {}});
  return r;
}

struct Side {
  u32 table;
  bool mirrored;
};

// The tables of directions, as ranges: [from, to] inclusive.
struct Range {
  s32 from, to;
  Side side;
};
const std::vector<Range> kMethod2 = {
    {2816, 3327, {0, false}}, {3328, 3839, {1, false}}, {3840, 4095, {2, false}},
    {0, 255, {2, false}},     {256, 767, {3, false}},   {768, 1279, {4, false}},
    {1280, 1791, {3, true}},  {1792, 2303, {2, true}},  {2304, 2815, {1, true}}};
const std::vector<Range> kMethod1 = {{2560, 3583, {0, false}},
                                     {3584, 4095, {1, false}},
                                     {0, 511, {1, false}},
                                     {512, 1535, {2, false}},
                                     {1536, 2559, {1, true}}};
const std::vector<Range> kMethod0 = {
    {0, 1024, {0, false}}, {1025, 3071, {0, true}}, {3072, 4095, {0, false}}};

Side side_of(const std::vector<Range>& ranges, s32 d) {
  d &= 4095;
  for (const Range& r : ranges) {
    if (d >= r.from && d <= r.to) return r.side;
  }
  return {99, false};
}

class SpriteFacing : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    resource = place(facing_resource());
  }
  // A sprite playing animation n that has shown index 0 of its table.
  u32 turned_sprite(s32 animation) {
    const u32 s = create(resource.base);
    call(kStartAnimation, {s, u(animation)});
    call(kTick, {s});
    return s;
  }
  void face(u32 s, s32 d) { call(kSetFacing, {s, u(d)}); }
  // What the sprite must show after turning to d under a method's ranges: table k's index 0.
  void expect_side(u32 s, Side side, s32 d, u32 method) {
    const u16 entry = facing_table(side.table)[0];
    EXPECT_EQ(word(s + off::kFrameTable), resource.facing_tables[method][side.table])
        << "method " << method << " direction " << d;
    EXPECT_EQ(frame(s), entry & 0x1FF) << "method " << method << " direction " << d;
    EXPECT_EQ(mirrored(s), side.mirrored) << "method " << method << " direction " << d;
    EXPECT_EQ(frame_flipped(s), (entry & 0x200) != 0) << "method " << method << " direction " << d;
    EXPECT_EQ(render_flipped(s), ((entry & 0x200) != 0) != side.mirrored)
        << "method " << method << " direction " << d;
    EXPECT_EQ(countdown(s), 16) << "method " << method << " direction " << d;
  }
  PlacedResource resource;
};

TEST_F(SpriteFacing, AFullCircleInSixtyFourStepsShowsEachMethodsTableAndFlip) {
  const std::vector<Range>* ranges[] = {&kMethod0, &kMethod1, &kMethod2};
  for (u32 method = 0; method < 3; ++method) {
    const u32 s = turned_sprite(static_cast<s32>(method));
    for (s32 k = 0; k <= 64; ++k) {
      const s32 d = (k * 64 + 1024) & 4095;
      face(s, d);
      expect_side(s, side_of(*ranges[method], d), d, method);
    }
  }
  // Method 3 keeps its table and mirrors by the direction's bit 0.
  const u32 s = turned_sprite(3);
  for (s32 k = 0; k < 64; ++k) {
    const s32 d = k * 64 + (k & 1);
    face(s, d);
    expect_side(s, {0, (k & 1) != 0}, d, 3);
  }
}

TEST_F(SpriteFacing, EverySectorBoundaryTurnsOnItsOwnDirection) {
  struct Boundary {
    u32 method;
    s32 direction;
  };
  const std::vector<Range>* ranges[] = {&kMethod0, &kMethod1, &kMethod2};
  std::vector<Boundary> boundaries;
  for (u32 method = 0; method < 3; ++method) {
    for (const Range& r : *ranges[method]) {
      boundaries.push_back({method, r.from});
      boundaries.push_back({method, r.to});
    }
  }
  for (const Boundary b : boundaries) {
    const u32 s = turned_sprite(static_cast<s32>(b.method));
    face(s, b.direction + 2048);  // from the other side
    face(s, b.direction);
    expect_side(s, side_of(*ranges[b.method], b.direction), b.direction, b.method);
    // Directions are taken modulo 4096: a negative one turns the same.
    face(s, b.direction + 2048);
    face(s, b.direction - 4096);
    expect_side(s, side_of(*ranges[b.method], b.direction), b.direction - 4096, b.method);
  }
}

TEST_F(SpriteFacing, TurningWithinOneTableOnlyUpdatesTheFlip) {
  const u32 s = turned_sprite(2);
  face(s, 512);
  EXPECT_EQ(step(s), 3u);
  set_half(s + off::kFrame, 999);  // a replay would request a frame
  face(s, 1536);
  EXPECT_EQ(step(s), 3u);
  EXPECT_EQ(frame(s), 999);
  EXPECT_TRUE(mirrored(s));
  EXPECT_EQ(render_flipped(s), !frame_flipped(s));
  // Method 1: 0 and 2048 share table 1, but the step changes, so the script replays.
  const u32 t = turned_sprite(1);
  face(t, 0);
  set_half(t + off::kFrame, 999);
  face(t, 2048);
  EXPECT_EQ(step(t), 3u);
  EXPECT_EQ(frame(t), facing_table(1)[0] & 0x1FF);
}

TEST_F(SpriteFacing, WithoutAResourceOnlyTheFacingAndTheMirrorChange) {
  const u32 s = turned_sprite(2);
  set(s + off::kAnimations, 0);
  const u32 render = word(s + off::kRender);
  const u32 table = word(s + off::kFrameTable);
  face(s, 1537);
  EXPECT_EQ(shalf(s + off::kFacing), 1537);
  EXPECT_TRUE(mirrored(s));
  EXPECT_EQ(word(s + off::kRender), render);
  EXPECT_EQ(word(s + off::kFrameTable), table);
}

TEST_F(SpriteFacing, TheReplayFollowsCallsFramesAndLookupsUpToWhereTheScriptStood) {
  const u32 s = create(resource.base);
  call(kStartAnimation, {s, 4});
  face(s, 0);  // method 1, step 1
  const u32 start = resource.scripts[4];
  set(s + off::kScript, start + 13);
  set(s + off::kFrameBits, (frame_bits(s) & ~(63u << 22)) | 3u << 22);
  set_half(s + off::kCountdown, 9);
  face(s, 2048);  // step 3: table 1 mirrored
  EXPECT_EQ(script(s), start + 13);
  EXPECT_EQ(frame_count(s), 3u);
  EXPECT_EQ(countdown(s), 9);
  EXPECT_EQ(frame_index(s), 6u);  // 0xB3 5 in the call, then one more
  EXPECT_EQ(frame(s), 7);         // 0xBE's frame
  EXPECT_TRUE(frame_flipped(s));
  EXPECT_TRUE(mirrored(s));
  EXPECT_FALSE(render_flipped(s));
  // The call pushed its return position.
  EXPECT_EQ(stack_top(s), 13);
  const u32 back = start + 5;
  EXPECT_EQ(bytes(s + off::kStack + 13, 3),
            (std::vector<u8>{static_cast<u8>(back), static_cast<u8>(back >> 8),
                             static_cast<u8>(back >> 16)}));
}

TEST_F(SpriteFacing, AReplayStopsAtAnEndCommandWithTheDelayRestored) {
  const u32 s = create(resource.base);
  call(kStartAnimation, {s, 5});
  face(s, 0);
  const u32 start = resource.scripts[5];
  set(s + off::kScript, start + 4);
  set(s + off::kFrameBits, (frame_bits(s) & ~(63u << 22)) | 4u << 22);
  set_half(s + off::kCountdown, 5);
  face(s, 2048);
  EXPECT_EQ(script(s), start + 1);  // at the 0x80
  EXPECT_EQ(frame_count(s), 1u);
  EXPECT_EQ(countdown(s), 5);
  EXPECT_EQ(frame(s), facing_table(1)[0] & 0x1FF);
}

TEST_F(SpriteFacing, AReplayStopsAtAWaitWhereTheScriptStoodWhateverTheCount) {
  const u32 s = create(resource.base);
  call(kStartAnimation, {s, 6});
  face(s, 0);
  const u32 start = resource.scripts[6];
  // Looped once through the jump back, the script waits at 0x86 with two frame commands run.
  set(s + off::kScript, start + 1);
  set(s + off::kFrameBits, (frame_bits(s) & ~(63u << 22)) | 2u << 22);
  face(s, 2048);
  EXPECT_EQ(script(s), start + 1);
  EXPECT_EQ(frame_count(s), 1u);
  EXPECT_EQ(frame_index(s), 0u);
}

// Every replay passes the call again and pushes its return position on top of the ones before:
// the stack fills to its last whole entry and no push goes past it.
TEST_F(SpriteFacing, ReplaysInsideACallFillTheStackButNeverPassIt) {
  const u32 s = create(resource.base);
  call(kStartAnimation, {s, 7});
  face(s, 0);
  call(kTick, {s});
  EXPECT_EQ(stack_top(s), 13);
  const auto frames_area = bytes(s + off::kFramesArea, 4);
  const u8 parent_animation = byte(s + off::kParentAnimation);
  const auto after = bytes(s + off::kCountdown, 4);
  for (u32 turn = 1; turn <= 8; ++turn) {
    face(s, turn % 2 ? 2048 : 0);
    EXPECT_EQ(stack_top(s), std::max(16 - 3 * static_cast<s32>(turn + 1), 1)) << turn;
    EXPECT_EQ(script(s), resource.scripts[7] + 4) << turn;
  }
  EXPECT_EQ(bytes(s + off::kFramesArea, 4), frames_area);
  EXPECT_EQ(byte(s + off::kParentAnimation), parent_animation);
  EXPECT_EQ(bytes(s + off::kCountdown, 4), after);
}

TEST_F(SpriteFacing, AnAnimationStartTurnsToTheLastFacing) {
  const u32 s = create(resource.base);
  face(s, 1536);
  call(kStartAnimation, {s, 2});  // method 2: 1536 is table 3, mirrored
  EXPECT_EQ(word(s + off::kFrameTable), resource.facing_tables[2][3]);
  EXPECT_EQ(step(s), 3u);
  EXPECT_TRUE(mirrored(s));
}

TEST_F(SpriteFacing, TheOrientationMatrixTakesScaleRateAndOrder) {
  const u32 s = turned_sprite(0);
  const u32 ren = renderer(s);
  auto m = [&](u32 row, u32 col) { return shalf(ren + off::kMatrix + 2 * (3 * row + col)); };
  set_half(ren + off::kAngleX + 4, 1024);  // a quarter turn about z
  set_half(ren + off::kScaleX, 8192);
  set_half(ren + off::kScaleY, 4096);
  set_half(ren + off::kScaleZ, 4096);
  set(ren + off::kMatrix + 20, 0x11111111);  // the translation is not touched
  struct Case {
    u32 flags;
    u16 rate;
    s32 m01, m10;
  };
  // Rows scaled by default, columns when the sprite scales in its own axes first; the rate
  // scales all by rate / 8192.
  for (const Case c : {Case{0, 0, 8192, 4096}, Case{1, 0, 4096, 8192}, Case{0, 8192, 8192, 4096},
                       Case{0, 4096, 4096, 2048}}) {
    set(s + off::kFlags, c.flags);
    set_half(s + off::kRate, c.rate);
    call(kRebuildOrientation, {s});
    EXPECT_EQ(std::abs(m(0, 1)), c.m01) << c.flags << " " << c.rate;
    EXPECT_EQ(std::abs(m(1, 0)), c.m10) << c.flags << " " << c.rate;
    EXPECT_EQ(m(0, 0), 0);
    EXPECT_EQ(m(2, 2), c.rate == 0 ? 4096 : c.rate / 2);
    EXPECT_EQ(word(ren + off::kMatrix + 20), 0x11111111u);
  }
  // The update rebuilds only a stale matrix, and clears the mark.
  set(s + off::kRate, 0);
  set(s + off::kFlags, 0);
  set(s + off::kRender, word(s + off::kRender) & ~(1u << 28));
  set_half(ren + off::kMatrix, 77);
  call(kUpdateOrientation, {s});
  EXPECT_EQ(m(0, 0), 77);
  set(s + off::kRender, word(s + off::kRender) | 1u << 28);
  call(kUpdateOrientation, {s});
  EXPECT_EQ(m(0, 0), 0);
  EXPECT_EQ(word(s + off::kRender) & 1u << 28, 0u);
}

}  // namespace
}  // namespace sprite_facing_test
}  // namespace sprite_test
