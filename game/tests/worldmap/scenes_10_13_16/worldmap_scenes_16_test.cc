// Scene 16's actors in the translated module: its quad restyling, the director over its cue
// table, the camera, the fading objects, the haze and its strength, and the haze's blocks at
// the scene's leave. Expected frames and values are written from the scene's rules; the random
// numbers are the C library's, worked out on the host.
#include "worldmap_scenes_10_13_16_fixture.h"

namespace worldmap_scenes_10_13_16_test {
namespace worldmap_scenes_16_test {
namespace {

// Actor slot numbers, used as indexes by request, phase, own and slot. The director posts to these
// slots itself, so a changed number here would make the tests watch the wrong actor.
constexpr u32 kDirector = 1, kCam = 2, kObject2 = 3, kObjects01 = 4, kStrength = 6;
constexpr u32 kStrips = 192;

// Packs a texture page word: x in steps of 64 from bit 0, y in steps of 256 at bit 4, the blend
// rate at bit 5 and the colour mode at bit 7. For example tpage(0, 1, 384, 0) is 6 + 0x20 = 0x26,
// and tpage(2, 0, 640, 256) is 10 + 0x10 + 0x100 = 0x11A.
u16 tpage(u32 mode, u32 rate, u32 x, u32 y) {
  return static_cast<u16>(x / 64 | (y / 256) << 4 | rate << 5 | mode << 7);
}

// Adds access to the cue table and the haze's spreads to the shared actor fixture. The haze's
// block exists once kHazeStart has run, so the spread helpers have nothing to address before that.
class Scene16 : public SceneActors {
 protected:
  void SetUp() override {
    SceneActors::SetUp();
    // Object 2's expected place is worked out from this point, so changing it means changing that
    // test's numbers too.
    set_vec(kPlayerPosition, 0x4000000, -0xC0000, 0x4000000);
  }
  // Writes the codes and the frame counts into two parallel halfword tables. Entries past the
  // given ones keep what they held, so a test that runs the director beyond them has to supply the
  // end code 64 itself.
  void cues(std::initializer_list<std::pair<s16, u16>> entries) {
    u32 k = 0;
    for (const auto& [code, frames] : entries) {
      set_half(kCues16 + 2 * k, static_cast<u16>(code));
      set_half(kDurations16 + 2 * k, frames);
      k++;
    }
  }
  // The word holds the address of a heap block, so it is read afresh at each use instead of being
  // kept.
  u32 spreads() const { return word(kHazeSpreads); }
  u16 spread(u32 i) const { return half(spreads() + 2 * i); }
  std::vector<u16> all_spreads() const {
    std::vector<u16> v;
    for (u32 i = 0; i < kStrips; i++) v.push_back(spread(i));
    return v;
  }
  // Expects at least 192 values in v; a shorter vector would be read past its end.
  void set_spreads(const std::vector<u16>& v) {
    for (u32 i = 0; i < kStrips; i++) set_half(spreads() + 2 * i, v[i]);
  }
};

TEST_F(Scene16, RestylingSetsLengthCodeAndPageAndCopiesToTheSecondArray) {
  for (const u32 rate : {1u, 3u}) {
    // The two arrays are filled differently, so their being equal afterwards can come from nothing
    // but the copy.
    fill(packets(2, 0), kArrayBytes, 9);
    fill(packets(2, 1), kArrayBytes, 200);
    const auto before = bytes(packets(2, 0), kArrayBytes);
    const auto beyond = bytes(packets(2, 1) + 2 * kQuadBytes, kQuadBytes);
    // The count of 2 is one less than the quads the array holds, which leaves a third quad to show
    // where the routine stops.
    args({object(2), packets(2, 0), 2, rate});
    run(kBuildQuads16);
    for (u32 q = 0; q < 2; q++) {
      auto want =
          std::vector<u8>(before.begin() + kQuadBytes * q, before.begin() + kQuadBytes * (q + 1));
      // Byte 3 is the packet's length in words after its tag: 9 words and the tag make the 40
      // bytes of a textured quad. Code 0x2E is that quad with blending on. The remaining bytes
      // have to come through as they were filled.
      want[3] = 9;
      want[7] = 0x2E;
      const u16 page = tpage(0, rate, 384, 0);
      want[22] = static_cast<u8>(page);
      want[23] = static_cast<u8>(page >> 8);
      EXPECT_EQ(bytes(packets(2, 0) + kQuadBytes * q, kQuadBytes), want) << rate << " quad " << q;
    }
    // The third quad lies past the count, so it must stay untouched in both arrays.
    EXPECT_EQ(bytes(packets(2, 0) + 2 * kQuadBytes, kQuadBytes),
              std::vector<u8>(before.begin() + 2 * kQuadBytes, before.begin() + 3 * kQuadBytes));
    EXPECT_EQ(bytes(packets(2, 1), 2 * kQuadBytes), bytes(packets(2, 0), 2 * kQuadBytes));
    EXPECT_EQ(bytes(packets(2, 1) + 2 * kQuadBytes, kQuadBytes), beyond);
  }
  const auto a = bytes(packets(2, 0), kArrayBytes), b = bytes(packets(2, 1), kArrayBytes);
  // A count of 0 must write nothing, neither the restyling nor the copy.
  args({object(2), packets(2, 0), 0, 1});
  run(kBuildQuads16);
  EXPECT_EQ(bytes(packets(2, 0), kArrayBytes), a);
  EXPECT_EQ(bytes(packets(2, 1), kArrayBytes), b);
}

TEST_F(Scene16, TheDirectorsFirstEntryActsOnceOnTheFirstUpdate) {
  cues({{2, 2}, {64, 0}});
  set(kLoopRunning, 1);
  // The start already loads entry 0: its code becomes the phase, its frames the counter, and the
  // index at word 80 moves on to 1.
  EXPECT_EQ(call(kDirector16Start, kDirector), 1u);
  EXPECT_EQ(phase(kDirector), 2);
  EXPECT_EQ(counter(kDirector), 2);
  EXPECT_EQ(own(kDirector, 80), 1);
  std::vector<int> asked;
  int ended = 0;
  for (int n = 1; n <= 20 && ended == 0; n++) {
    // The strength actor is not run here to take its request, so the test clears it. Otherwise the
    // request of frame 1 would be counted again in the frames after it.
    set_half(slot(kStrength) + 4, 0);
    call(kDirector16Update, kDirector);
    if (request(kStrength) == 1) asked.push_back(n);
    if (word(kLoopRunning) == 0) ended = n;
  }
  EXPECT_EQ(asked, std::vector<int>{1});
  EXPECT_EQ(ended, 5);  // acts in 1, waits 3 frames (2 + 1), the end in 5
  EXPECT_EQ(word(kLoopResult), 0u);
  EXPECT_EQ(phase(kDirector), 0);
}

TEST_F(Scene16, EachStateTakesItsAction) {
  // The slot fields are the request codes expected in those slots after one update, with 0 for no
  // request.
  struct Case {
    s16 state;
    s16 slot0, slot3, slot4, slot6;
    std::vector<u32> effects;
    bool music_fade;
  };
  const Case cases[] = {
      {2, 0, 0, 0, 1, {}, false},  {4, 0, 0, 0, 2, {}, false},
      {5, 0, 0, 0, 3, {}, false},  {6, 0, 0, 0, 4, {}, false},
      {7, 0, 0, 0, 5, {}, false},  {8, 0, 0, 0, 0, {46, 47, 48}, false},
      {16, 0, 1, 1, 0, {}, false}, {17, 0, 2, 0, 0, {}, false},
      {63, 13, 0, 0, 0, {}, true}, {9, 0, 0, 0, 0, {}, false},
      {0, 0, 0, 0, 0, {}, false},
  };
  set(kMusicSeq, 0x5E0);
  for (const Case& c : cases) {
    // Fresh slots for each case, since a request left by the case before would be read as this
    // one's.
    run(kAllocSlots);
    set(kFadeRate, 9);
    set(kFadeStep, 9);
    // One entry is enough because a single update follows; the 7 frames are not waited out.
    cues({{c.state, 7}});
    call(kDirector16Start, kDirector);
    call(kDirector16Update, kDirector);
    EXPECT_EQ(request(0), c.slot0) << c.state;
    EXPECT_EQ(request(3), c.slot3) << c.state;
    EXPECT_EQ(request(4), c.slot4) << c.state;
    EXPECT_EQ(request(6), c.slot6) << c.state;
    Calls sounds;
    for (const u32 e : c.effects) sounds.push_back(logged(kPlayEffect, {effect(e)}));
    EXPECT_EQ(calls({kPlayEffect}), sounds) << c.state;
    EXPECT_EQ(calls({kSeqFade}), c.music_fade ? Calls{logged(kSeqFade, {0x5E0, 0, 240})} : Calls{})
        << c.state;
    // The 9s written before the update show whether the fade was touched: code 63 must put 2 and 4
    // there, and the other codes must leave both.
    EXPECT_EQ(sword(kFadeRate), c.music_fade ? 2 : 9) << c.state;
    EXPECT_EQ(sword(kFadeStep), c.music_fade ? 4 : 9) << c.state;
    // Codes 0 and 9 have no action, so the director stays in them. After an action it goes to
    // phase 1, the wait.
    const bool acts = c.state >= 2 && c.state != 9 && c.state != 0;
    EXPECT_EQ(phase(kDirector), acts ? 1 : c.state) << c.state;
  }
}

TEST_F(Scene16, StateThreePostsHazeCodeZeroWhichWakesTheSlotAndChangesNothing) {
  // A state other than 1 makes the waking visible: the post has to turn this 3 into 1 although the
  // code it carries is 0.
  set_half(slot(kStrength), 3);
  cues({{3, 4}});
  call(kDirector16Start, kDirector);
  call(kDirector16Update, kDirector);
  EXPECT_EQ(state(kStrength), 1);
  EXPECT_EQ(request(kStrength), 0);
  EXPECT_EQ(phase(kDirector), 1);
  call(kStrengthStart, kStrength);
  call(kStrengthUpdate, kStrength);
  // With a request of 0 the strength actor has no mode to enter, so its base stays at the starting
  // 1.
  EXPECT_EQ(phase(kStrength), 0);
  EXPECT_EQ(own(kStrength, 80), 1);
}

TEST_F(Scene16, ATableWithoutItsEndCodeEndsTheSceneAfterItsEntries) {
  // Code 1 is the plain wait, so these 38 entries fill the table without an action or an end code.
  for (u32 k = 0; k < 38; k++) {
    set_half(kCues16 + 2 * k, 1);
    set_half(kDurations16 + 2 * k, 0);
  }
  set(kLoopRunning, 1);
  call(kDirector16Start, kDirector);
  // The bound of 200 updates turns a director that does not end into a failed expectation instead
  // of a hang.
  for (int n = 0; n < 200 && word(kLoopRunning) == 1; n++) call(kDirector16Update, kDirector);
  EXPECT_EQ(word(kLoopRunning), 0u);
  // The index stops at 38, the number of entries, so nothing behind the table is taken as a cue.
  EXPECT_EQ(own(kDirector, 80), 38);
}

TEST_F(Scene16, TheCameraSwoopsFromItsStartValuesAndKeepsOtherCodes) {
  // Scene 16 shares scene 13's camera start and has its own update.
  call(kCamera13Start, kCam);
  // Taken before the update, which moves the seed on; the one draw is then repeated on the host.
  Rand r = rand_now();
  r.next();
  EXPECT_EQ(call(kCamera16Update, kCam), 1u);
  EXPECT_EQ(word(kRandSeed), r.seed);  // one draw a frame
  // The orbit is placed from the values as they stood before this frame's step: -0x80000 >> 12 is
  // -128 and -0x200000 >> 12 is -512.
  EXPECT_EQ(calls({kPlaceOrbit}), (Calls{logged(kPlaceOrbit, {0x980000, pair(-128, -512), 0})}));
  EXPECT_EQ(own(kCam, 80), 0x970000);
  // The limits at 80, 84 and 92 move by a fixed step, and the used values follow by a fraction of
  // the gap. Here the gap is -0x10000, and a shift by 5 gives -0x800.
  EXPECT_EQ(sword(kCameraDistance), 0x980000 - 0x800);
  EXPECT_EQ(own(kCam, 84), -0x80000 + 4096);
  EXPECT_EQ(own(kCam, 88), -0x80000 + (4096 >> 4));
  EXPECT_EQ(own(kCam, 92), -0x200000 + 0x10000);
  EXPECT_EQ(own(kCam, 96), -0x200000 + (0x10000 >> 5));
  // The first step is less than one whole unit, so after rounding down the angles still read -128
  // and -512.
  EXPECT_EQ(svec(kCameraAngle), (std::array<s16, 3>{-128, -512, 0}));
  // Never shaken: the eye stays where the orbit put it.
  EXPECT_EQ(svec(kViewSetup), (std::array<s16, 3>{kOrbitEye[0], kOrbitEye[1], kOrbitEye[2]}));
  // The slowest of the three limits needs 0x90000 / 0x1000 = 144 frames; the rest of the run lets
  // the eased values settle.
  for (int n = 0; n < 2000; n++) call(kCamera16Update, kCam);
  EXPECT_EQ(own(kCam, 80), 0x630000);
  EXPECT_EQ(own(kCam, 84), 0x10000);
  EXPECT_EQ(own(kCam, 92), 0x4B0000);
  // The distance eases from above, where a negative gap shifted right rounds down to at least -1,
  // so it reaches its limit exactly.
  EXPECT_EQ(sword(kCameraDistance), 0x630000);
  // Eased from below by a shift: short of the limit by less than the shift's reach.
  EXPECT_GT(own(kCam, 88), 0x10000 - 16);
  // A gap of 31 shifted right by 5 is 0, so the easing stops up to 31 short.
  EXPECT_GT(own(kCam, 96), 0x4B0000 - 32);
  EXPECT_EQ(phase(kCam), 1);
  post(kCam, 2);
  call(kCamera16Update, kCam);
  // The camera does not take code 2: the request stays posted and the word at 124 keeps its value.
  EXPECT_EQ(request(kCam), 2);
  EXPECT_EQ(own(kCam, 124), 4096);
}

TEST_F(Scene16, ObjectTwoFadesInOver255Frames) {
  EXPECT_EQ(call(kObject2Start, kObject2), 1u);
  EXPECT_EQ(vec(slot(kObject2) + 40),
            (std::array<s32, 3>{0x4000000, -0xC0000 - 0x100000, 0x4000000}));
  // The object's position is the slot's shifted down by 12 bits: -0x1C0000 becomes -0x1C0.
  EXPECT_EQ(vec(object(2) + 8), (std::array<s32, 3>{0x4000, -0x1C0, 0x4000}));
  EXPECT_EQ(half(packets(2, 0) + 22), tpage(0, 1, 384, 0));
  EXPECT_EQ(memory[packets(2, 1) + 7], 0x2E);
  post(kObject2, 1);
  int frames = 0;
  for (; frames < 400; frames++) {
    call(kObject2Update, kObject2);
    // The frame that brings the colour to 255 also ends the phase, so the loop leaves before
    // counting it; hence the frames + 1 below.
    if (phase(kObject2) == 0) break;
    ASSERT_EQ(memory[packets(2, 0) + 4], frames + 1);
  }
  EXPECT_EQ(frames + 1, 255);
  EXPECT_EQ(bytes(packets(2, 0) + 2 * kQuadBytes + 4, 3), (std::vector<u8>{255, 255, 255}));
  call(kObject2Update, kObject2);
  // The level holds at 255. One step more would wrap to 0 when stored as a colour byte.
  EXPECT_EQ(own(kObject2, 80), 255);
}

TEST_F(Scene16, CodeTwoMakesOnlyTheCurrentBuffersArrayOpaque) {
  call(kObject2Start, kObject2);
  post(kObject2, 1);
  for (int n = 0; n < 10; n++) call(kObject2Update, kObject2);
  // Ten frames were drawn into buffer 0's array, so the level is 10 when the buffer changes.
  use_buffer(1);
  post(kObject2, 2);
  call(kObject2Update, kObject2);
  EXPECT_EQ(phase(kObject2), 0);
  EXPECT_EQ(request(kObject2), 0);
  for (u32 q = 0; q < 3; q++) {
    // 0x2C is 0x2E without the blending bit. The array of buffer 0 was not current and keeps its
    // blending.
    EXPECT_EQ(memory[packets(2, 1) + kQuadBytes * q + 7], 0x2C) << q;
    // The fade's colour of this frame overwrites the 128s.
    EXPECT_EQ(bytes(packets(2, 1) + kQuadBytes * q + 4, 3), (std::vector<u8>{10, 10, 10})) << q;
    EXPECT_EQ(memory[packets(2, 0) + kQuadBytes * q + 7], 0x2E) << q;
  }
  // Held: the colour stays.
  call(kObject2Update, kObject2);
  EXPECT_EQ(own(kObject2, 80), 10);
}

TEST_F(Scene16, ObjectsZeroAndOneStandTallerAndFadeToOrangeIn63Frames) {
  EXPECT_EQ(call(kObjects01Start, kObjects01), 1u);
  // The y scale 0x7000 is 7 times 4096, the matrix's 1, so the objects stand seven times as tall.
  EXPECT_EQ(calls({kScaleMatrix}), (Calls{logged(kScaleMatrix, {4096, 0x7000, 4096})}));
  const std::array<s16, 9> tall{4096, 0, 0, 0, 0x7000, 0, 0, 0, 4096};
  EXPECT_EQ(matrix(object(0) + 32), tall);
  EXPECT_EQ(matrix(object(1) + 32), tall);
  for (const u32 n : {0u, 1u}) {
    EXPECT_EQ(half(packets(n, 0) + 22), tpage(0, 3, 384, 0)) << n;
    EXPECT_EQ(bytes(packets(n, 1), 3 * kQuadBytes), bytes(packets(n, 0), 3 * kQuadBytes)) << n;
  }
  post(kObjects01, 1);
  int frames = 0;
  // The phase is not yet 1 before the first update takes the request, so the first pass is let
  // through without looking at it.
  for (; frames < 200 && (frames == 0 || phase(kObjects01) == 1); frames++)
    call(kObjects01Update, kObjects01);
  EXPECT_EQ(frames, 63);
  for (const u32 n : {0u, 1u}) {
    // The colours rise by 4, 2 and 1 a frame: 63 frames give 252, 126 and 63.
    EXPECT_EQ(bytes(packets(n, 0) + 4, 3), (std::vector<u8>{252, 126, 63})) << n;
  }
  // One more update after the end must hold the colour, checked here on the last quad of the
  // second object.
  call(kObjects01Update, kObjects01);
  EXPECT_EQ(bytes(packets(1, 0) + 2 * kQuadBytes + 4, 3), (std::vector<u8>{252, 126, 63}));
}

// ---- The haze ----

class Haze : public Scene16 {
 protected:
  // The haze is a plain routine and no actor, so it is started through kCallRoutine. Its
  // allocations are taken at once because the log of calls is renewed by the next run.
  void SetUp() override {
    Scene16::SetUp();
    EXPECT_EQ(run(kCallRoutine, kHazeStart, 0), 1u);
    allocated = calls({kHeapAlloc});
    call(kStrengthStart, kStrength);
  }
  // Display buffer b has its own strip array, so one can be filled while the other is being drawn.
  u32 strips(u32 b) const { return word(kHazeQuads + 4 * b); }
  Calls allocated;
};

TEST_F(Haze, StartMakesTwoStripArraysAndSpreadsOfOne) {
  ASSERT_EQ(allocated.size(), 3u);
  // 192 strips of 40 bytes are 7680, and 192 halfword spreads are 384.
  EXPECT_EQ(allocated[0].args[0], 7680u);
  EXPECT_EQ(allocated[1].args[0], 7680u);
  EXPECT_EQ(allocated[2].args[0], 384u);
  EXPECT_EQ(strips(0), allocated[0].args[2]);
  EXPECT_EQ(strips(1), allocated[1].args[2]);
  EXPECT_EQ(spreads(), allocated[2].args[2]);
  for (u32 i = 0; i < kStrips; i++) {
    const u32 q = strips(0) + kQuadBytes * i;
    ASSERT_EQ(memory[q + 3], 9) << i;
    // Code 0x2D draws raw texels, so the picture comes back in its own colours. The page below is
    // 15-bit direct colour at (640, 256), where the copy of the frame is put.
    ASSERT_EQ(bytes(q + 4, 4), (std::vector<u8>{128, 128, 128, 0x2D})) << i;
    ASSERT_EQ(half(q + 22), tpage(2, 0, 640, 256)) << i;
  }
  EXPECT_EQ(bytes(strips(1), 7680), bytes(strips(0), 7680));
  EXPECT_EQ(all_spreads(), std::vector<u16>(kStrips, 1));
}

// The strips' x from the spreads, with the C library's numbers from `r`.
std::vector<s16> strip_x(Rand r, const std::vector<u16>& spreads) {
  std::vector<s16> x;
  for (const u16 s : spreads) {
    // A spread s gives offsets from -(s / 2) to s - 1 - s / 2: 64 gives -32 to 31, and 1 gives 0.
    // A spread of 0 would divide by zero. One number is drawn for each strip, from strip 0
    // upwards.
    const s32 offset = r.next() % s - s / 2;
    x.push_back(static_cast<s16>(64 + offset));
  }
  return x;
}

TEST_F(Haze, EachStripIsARowShiftedByItsOffsetLinkedBeforeTheCopy) {
  std::vector<u16> s(kStrips, 1);
  // Spreads from 1 to 64 in mixed order; strips 5, 6 and 7 are then pinned to the values whose
  // ranges are checked at the end.
  for (u32 i = 0; i < kStrips; i++) s[i] = static_cast<u16>(1 + (i * 7) % 64);
  s[5] = 1;
  s[6] = 2;
  s[7] = 64;
  set_spreads(s);
  for (const u32 b : {0u, 1u}) {
    use_buffer(b);
    const u32 ot = kOt + 0x1000 * b;
    set(ot, 0xAB000000 | 0x123456);
    // Worked out before the update, while the seed is still the one the module will start from.
    const auto want_x = strip_x(rand_now(), s);
    EXPECT_EQ(run(kCallRoutine, kHazeUpdate, 0), 1u);
    const u32 copy = kHazeCopies + 24 * b;
    // Entry 0: the copy, then strips 191 down to 0, then what the entry held; top bytes kept.
    EXPECT_EQ(word(ot), 0xAB000000 | (copy & 0xFFFFFF));
    // The low 24 bits of a tag are the next packet's address. The device follows them from the
    // entry, so the copy is done before the strips that read it.
    u32 next = word(copy) & 0xFFFFFF;
    EXPECT_EQ(memory[copy + 3], 5);
    // The texture cache is cleared first, then the rectangle is copied in video memory; strips
    // drawn from stale cache lines would show the frame before. The words after these are source,
    // destination and size, with y in the high half.
    EXPECT_EQ(word(copy + 4), 0x01000000u);
    EXPECT_EQ(word(copy + 8), 0x80000000u);
    EXPECT_EQ(word(copy + 12), (216 * b) << 16 | 64);
    EXPECT_EQ(word(copy + 16), 256u << 16 | 640);
    EXPECT_EQ(word(copy + 20), 216u << 16 | 192);
    for (s32 i = kStrips - 1; i >= 0; i--) {
      const u32 q = strips(b) + kQuadBytes * static_cast<u32>(i);
      ASSERT_EQ(next, q & 0xFFFFFF) << "strip " << i;
      EXPECT_EQ(memory[q + 3], 9) << i;
      const s16 x = want_x[static_cast<u32>(i)];
      const auto row = static_cast<s16>(i);
      // The offset moves the corners' x and leaves the texture coordinates alone, which is what
      // shifts the row. A strip is one row high: its lower corners lie at row + 1.
      EXPECT_EQ(shalf(q + 8), x) << i;
      EXPECT_EQ(shalf(q + 10), row);
      EXPECT_EQ(shalf(q + 16), x + 192);
      EXPECT_EQ(shalf(q + 18), row);
      EXPECT_EQ(shalf(q + 24), x);
      EXPECT_EQ(shalf(q + 26), row + 1);
      EXPECT_EQ(shalf(q + 32), x + 192);
      EXPECT_EQ(shalf(q + 34), row + 1);
      EXPECT_EQ(bytes(q + 12, 2), (std::vector<u8>{0, static_cast<u8>(i)})) << i;
      EXPECT_EQ(bytes(q + 20, 2), (std::vector<u8>{192, static_cast<u8>(i)})) << i;
      EXPECT_EQ(bytes(q + 28, 2), (std::vector<u8>{0, static_cast<u8>(i + 1)})) << i;
      EXPECT_EQ(bytes(q + 36, 2), (std::vector<u8>{192, static_cast<u8>(i + 1)})) << i;
      next = word(q) & 0xFFFFFF;
    }
    EXPECT_EQ(next, 0x123456u);
    // Spreads of 1, 2 and 64: offsets 0, -1 to 0, -32 to 31.
    EXPECT_EQ(want_x[5], 64);
    EXPECT_GE(want_x[6], 63);
    EXPECT_LE(want_x[6], 64);
    EXPECT_GE(want_x[7], 32);
    EXPECT_LE(want_x[7], 95);
  }
}

TEST_F(Haze, SpreadsOfOneTwoAndSixtyFourGiveTheirOffsetRanges) {
  struct Case {
    u16 spread;
    s32 low, high;
  };
  for (const Case c : {Case{1, 0, 0}, Case{2, -1, 0}, Case{64, -32, 31}}) {
    set_spreads(std::vector<u16>(kStrips, c.spread));
    s32 lowest = 1000, highest = -1000;
    // Four frames give 768 offsets for each spread, enough to meet both ends of the widest range.
    for (int frame = 0; frame < 4; frame++) {
      run(kCallRoutine, kHazeUpdate, 0);
      for (u32 i = 0; i < kStrips; i++) {
        const s32 offset = shalf(strips(0) + kQuadBytes * i + 8) - 64;
        lowest = std::min(lowest, offset);
        highest = std::max(highest, offset);
      }
    }
    EXPECT_EQ(lowest, c.low) << c.spread;
    EXPECT_EQ(highest, c.high) << c.spread;
  }
}

TEST_F(Haze, ModesTwoAndThreeStopAtSixtyFourAndTwo) {
  post(kStrength, 2);
  for (int n = 1; n <= 70; n++) {
    call(kStrengthUpdate, kStrength);
    // The base starts at 1 and grows by one a frame, reaching 64 in frame 63; the frames after
    // that show it holding.
    const s32 base = std::min(1 + n, 64);
    ASSERT_EQ(own(kStrength, 80), base) << n;
    ASSERT_EQ(all_spreads(), std::vector<u16>(kStrips, static_cast<u16>(base))) << n;
  }
  post(kStrength, 3);
  for (int n = 1; n <= 70; n++) {
    call(kStrengthUpdate, kStrength);
    // Falling from 64, the base reaches 2 in frame 62 and stays there, not going back to the
    // starting 1.
    const s32 base = std::max(64 - n, 2);
    ASSERT_EQ(own(kStrength, 80), base) << n;
    ASSERT_EQ(all_spreads(), std::vector<u16>(kStrips, static_cast<u16>(base))) << n;
  }
  post(kStrength, 5);
  // Mode 5 writes the base over the whole table without changing it, so the 9s become 2s.
  set_spreads(std::vector<u16>(kStrips, 9));
  call(kStrengthUpdate, kStrength);
  EXPECT_EQ(all_spreads(), std::vector<u16>(kStrips, 2));
  EXPECT_EQ(own(kStrength, 80), 2);
}

// A quarter of the strips, picked by the C library's numbers, given a spread of 1 to 64.
void sprinkle(Rand& r, std::vector<u16>& s, u32 i) {
  // The second number is drawn just for a picked strip, so the count of draws depends on the
  // results; a changed order would put all later numbers out of step. The + 1 keeps a spread from
  // being 0, by which the haze would divide.
  if ((r.next() & 3) == 0) s[i] = static_cast<u16>((r.next() & 63) + 1);
}

TEST_F(Haze, ModeFourAccumulatesItsRandomSpreads) {
  post(kStrength, 4);
  // Kept outside the frame loop, since mode 4 leaves the spreads of earlier frames standing.
  std::vector<u16> want(kStrips, 1);
  std::size_t changed_before = 0;
  for (int frame = 0; frame < 6; frame++) {
    Rand r = rand_now();
    for (u32 i = 0; i < kStrips; i++) sprinkle(r, want, i);
    call(kStrengthUpdate, kStrength);
    ASSERT_EQ(all_spreads(), want) << frame;
    const auto changed = static_cast<std::size_t>(
        std::count_if(want.begin(), want.end(), [](u16 v) { return v != 1; }));
    EXPECT_GE(changed, changed_before) << frame;
    changed_before = changed;
  }
  // With a quarter picked each frame, about 1 - 0.75^6, or 82 percent, are touched after six
  // frames, well over half.
  EXPECT_GT(changed_before, kStrips / 2);
}

TEST_F(Haze, ModeOneCopiesTheBaseAndAddsThreeBands) {
  set_s(slot(kStrength) + 80, 5);
  post(kStrength, 1);
  for (int frame = 0; frame < 20; frame++) {
    Rand r = rand_now();
    // Built anew in each frame: mode 1 lays the base down first, so the bands of the frame before
    // vanish.
    std::vector<u16> want(kStrips, 5);
    std::vector<std::pair<u32, u32>> bands;
    for (const auto& [offset, mask] : {std::pair<u32, s32>{0, 63}, {64, 63}, {128, 31}}) {
      const u32 start = offset + static_cast<u32>(r.next() & mask);
      // The module draws a number here whose value has no effect on the spreads; leaving it out
      // would shift the numbers that follow.
      r.next();
      u32 i = start;
      do {
        sprinkle(r, want, i);
        // The limit is drawn again after each strip, so a band has at least one strip and at most
        // 32, as 32 <= 31 fails. The last band starts at 159 at the latest and so ends by 191,
        // inside the table.
        i++;
      } while (static_cast<s32>(i - start) <= (r.next() & 31));
      bands.push_back({start, i});
    }
    call(kStrengthUpdate, kStrength);
    ASSERT_EQ(all_spreads(), want) << frame;
    for (const auto& [from, to] : bands) {
      EXPECT_GE(to - from, 1u);
      EXPECT_LE(to - from, 32u);
      EXPECT_LE(to, kStrips);
    }
    // Outside the bands every spread is the base.
    for (u32 i = 0; i < kStrips; i++) {
      bool in_band = false;
      // Bands can overlap: the first may start at 63 and run into the second's strips, so a strip
      // is tested against all three.
      for (const auto& [from, to] : bands) in_band = in_band || (i >= from && i < to);
      if (!in_band) {
        ASSERT_EQ(spread(i), 5) << i;
      }
    }
  }
}

TEST_F(Haze, CodesOutsideOneToFiveStayAndChangeNothing) {
  post(kStrength, 2);
  call(kStrengthUpdate, kStrength);
  post(kStrength, 6);
  call(kStrengthUpdate, kStrength);
  EXPECT_EQ(request(kStrength), 6);
  EXPECT_EQ(phase(kStrength), 2);
  // The base went from 1 to 2 under code 2 and to 3 in the next update, where mode 2 ran on beside
  // the refused code 6.
  EXPECT_EQ(own(kStrength, 80), 3);
}

TEST_F(Haze, ItsBlocksAreFreedOnceAtTheScenesLeave) {
  run(kStart16);
  const Calls start_allocs = calls({kHeapAlloc});
  run(kCallRoutine, kHazeStart, 0);
  // The log now holds this run's three blocks, apart from those of the scene's start.
  const Calls haze_allocs = calls({kHeapAlloc});
  ASSERT_EQ(haze_allocs.size(), 3u);
  run(kLeave16);
  Calls frees = calls({kHeapFree});
  // Every block the start and the haze made is given back, the haze's last.
  ASSERT_GE(frees.size(), 3u);
  for (u32 k = 0; k < 3; k++) {
    // The haze's blocks are freed in the order they were made: the two strip arrays, then the
    // spreads.
    EXPECT_EQ(frees[frees.size() - 3 + k], logged(kHeapFree, {haze_allocs[k].args[2]})) << k;
  }
  for (const Call& a : start_allocs) {
    EXPECT_EQ(std::count(frees.begin(), frees.end(), logged(kHeapFree, {a.args[2]})), 1)
        << a.args[2];
  }
  // The cleared words are what keeps a second free from giving the same blocks back again.
  EXPECT_EQ(word(kHazeQuads), 0u);
  EXPECT_EQ(word(kHazeQuads + 4), 0u);
  EXPECT_EQ(word(kHazeSpreads), 0u);
  // A second leave (or one without the haze) frees none of them again.
  run(kCallRoutine, kHazeFree, 0);
  EXPECT_EQ(count(kHeapFree), 0u);
}

}  // namespace
}  // namespace worldmap_scenes_16_test
}  // namespace worldmap_scenes_10_13_16_test
