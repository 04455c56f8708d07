// The pad read into the menu's input code: the first tested bit of a queued state in the
// table's order decides with its sound, states without one are dropped, an overflowed queue is
// emptied for code 8; with no controller the voices are silenced until one answers and the
// blank count is put back. The name entry's sound behind the sound switch, a name's code count,
// the name image, the view's zoom phases and the screen's block.
#include "menu_member_change_fixture.h"

namespace menu_member_change_test {
namespace {

// A direction is tested only in a PadState's first word, the repeated one, and a button only in
// its second, the pressed one. A bit put in the other word decides nothing, so a new case must
// place each bit in its own word.
enum : u16 {
  kUp = 0x1000,
  kRight = 0x2000,
  kDown = 0x4000,
  kLeft = 0x8000,
  kTop = 0x10,
  kCircle = 0x20,
  kCross = 0x40,
  kLeftFace = 0x80,
  kL1 = 0x4,
  kR1 = 0x8,
  kL2 = 0x1,
  kSelect = 0x100,
  kStart = 0x800,
};

class ScreenInput : public MemberChangeTest {
 protected:
  // The log is cleared after queueing, so it then holds only what the input read itself caused.
  // With absent above 0, that many answers of no controller come before the pad answers.
  u32 read(const std::vector<PadState>& states, u32 absent = 0) {
    queue(states, absent);
    clear_log();
    call(kReadInput);
    return byte(state + st::kInputCode);
  }
  std::vector<Call> sounds() const { return calls({kTagSound}); }
  // The sound call takes a single argument, the bank in its high half and the effect in its low
  // half.
  Call sound(u32 effect) const { return logged(kTagSound, {u32{kBankId} << 16 | effect}); }
};

TEST_F(ScreenInput, TheFirstTestedBitOfAQueuedStateDecidesInTheTablesOrder) {
  struct Case {
    std::vector<PadState> states;
    u32 code, sound, taken, toggle, l2;
    const char* what;
  };
  // Code 8 is what a read gives when no tested bit yields a code. It need not mean an empty queue:
  // L2 ends its read after one state, and the kUp queued behind it is not taken.
  const Case cases[] = {
      {{{kRight | kDown | kLeft | kUp, 0}}, 0, 1, 1, 0, 0, "right before the other directions"},
      {{{kDown | kLeft, 0}}, 1, 1, 1, 0, 0, "down before left"},
      {{{kLeft | kUp, 0}}, 2, 1, 1, 0, 0, "left before up"},
      {{{kUp, kCircle}}, 3, 1, 1, 0, 0, "the directions before the buttons"},
      {{{0, kCircle | kCross}}, 4, 0, 1, 0, 0, "circle, silent"},
      {{{0, kCross | kLeftFace}}, 5, 3, 1, 0, 0, "cross with its sound"},
      {{{0, kLeftFace | kTop}}, 6, 0, 1, 0, 0, "the left face button"},
      {{{0, kTop | kL1}}, 7, 0, 1, 0, 0, "the top face button"},
      {{{0, kL1 | kR1}}, 10, 0, 1, 0, 0, "L1 before R1"},
      {{{0, kR1 | kStart}}, 9, 0, 1, 0, 0, "R1"},
      {{{0, kStart | kSelect}}, 11, 0, 1, 0, 0, "start before select"},
      {{{0, kSelect | kL2}}, 12, 0, 1, 1, 0, "select flips the toggle, before L2"},
      {{{0, kL2}, {kUp, 0}}, 8, 0, 1, 0, 1, "L2 counts and gives nothing"},
      {{{kCircle | kL1 | kL2, kUp | kRight}, {0, kCross}},
       5,
       3,
       2,
       0,
       0,
       "buttons in the repeated word and directions in the pressed word are not tested"},
      {{{0, 0}, {0, 0x200}, {0, kTop}}, 7, 0, 3, 0, 0, "states without a tested bit dropped"},
      {{{0, 0}, {0, 0x400}}, 8, 0, 2, 0, 0, "the queue runs empty"},
      {{}, 8, 0, 0, 0, 0, "nothing queued"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 99 is a code no case expects, so a read that stored nothing would fail. The L2 counter
    // starts at 1 so that adding one, which gives 2, differs from storing one.
    set_byte(state + st::kSelectToggle, 0);
    set_byte(state + st::kL2Counter, 1);
    set_byte(state + st::kInputCode, 99);
    EXPECT_EQ(read(c.states), c.code);
    // A sound of 0 in the table means that no sound call may be logged.
    EXPECT_EQ(sounds(), c.sound ? std::vector<Call>{sound(c.sound)} : std::vector<Call>{});
    EXPECT_EQ(taken(), c.taken);
    EXPECT_EQ(byte(state + st::kSelectToggle), c.toggle);
    EXPECT_EQ(byte(state + st::kL2Counter), 1 + c.l2);
  }
  // Select flips the toggle back.
  set_byte(state + st::kSelectToggle, 1);
  EXPECT_EQ(read({{0, kSelect}}), 12u);
  EXPECT_EQ(byte(state + st::kSelectToggle), 0u);
}

TEST_F(ScreenInput, AnOverflowedQueueIsEmptiedAndGivesNothing) {
  set(kPadOverflowed, 1);
  // Both queued states would give a code if read, so the 8 shows that the overflow flag is looked
  // at ahead of them.
  EXPECT_EQ(read({{kRight, 0}, {0, kCircle}}), 8u);
  EXPECT_EQ(calls(), std::vector<Call>({logged(kTagClearQueue, {2})}));
  // The flag has to drop along with the clearing. Left set, it would make the next read empty the
  // queue again and lose its kRight.
  EXPECT_EQ(word(kPadOverflowed), 0u);
  EXPECT_EQ(read({{kRight, 0}}), 0u) << "the next frame reads again";
}

TEST_F(ScreenInput, WithNoControllerTheVoicesAreSilencedUntilOneAnswersAndTheBlanksPutBack) {
  // Each answer of no controller comes a blank later; the first is the one that starts the wait.
  set(kPadVblankCount, 1000);
  EXPECT_EQ(read({{kDown, 0}}, 3), 1u);
  // Silencing follows the first answer only, not the repeats, and the restore comes before the
  // sound of the state that is finally read.
  EXPECT_EQ(calls(),
            std::vector<Call>({logged(kTagNoController, {1001}), logged(kTagSilence),
                               logged(kTagNoController, {1002}), logged(kTagNoController, {1003}),
                               logged(kTagRestore), sound(1)}));
  // The count put back is the one seen with the first answer, 1001, neither the 1000 from before
  // the read nor the 1003 reached by waiting.
  EXPECT_EQ(word(kPadVblankCount), 1001u) << "as it was when the wait began";
  // A controller that answers at once: no silence, and the count as it is.
  set(kPadVblankCount, 5);
  EXPECT_EQ(read({{kDown, 0}}), 1u);
  EXPECT_EQ(calls(), std::vector<Call>({sound(1)}));
  EXPECT_EQ(word(kPadVblankCount), 5u);
}

TEST_F(ScreenInput, TheNameEntrySoundIsSilentWhileTheSwitchIsOff) {
  set_byte(state + st::kSoundOn, 0);
  // The log is cleared before this read and not after it, so the empty log expected below also
  // covers the sound 1 that kRight would have made.
  EXPECT_EQ(read({{kRight, 0}}), 0u) << "the code still comes";
  call(kNameEntrySound, {2});
  call(kStartZoomIn);
  EXPECT_EQ(calls(), std::vector<Call>{});
  EXPECT_EQ(byte(state + st::kViewPhase), 3u) << "the zoom starts silent";
  set_byte(state + st::kSoundOn, 1);
  // Only the low half names the effect: 0x30002 plays effect 2 from kBankId's bank, and the 3
  // above it is dropped.
  call(kNameEntrySound, {0x30002});
  call(kStartZoomIn);
  EXPECT_EQ(calls(), std::vector<Call>({sound(2), sound(91)}));
}

TEST_F(ScreenInput, ANameCountsItsCodesBeforeTheFirstTerminatingPairUpToTen) {
  struct Case {
    std::vector<u16> codes;
    u32 count;
  };
  const u32 at = kArguments + 0x400;
  // In the last row 0x11F has 31 in its low byte and 0x1F00 has it in its high byte. A test of the
  // low byte alone would stop at 1, and of the high byte alone at 2, instead of 3.
  const Case cases[] = {
      {{31}, 0},
      {{40, 41, 42, 31, 43, 31}, 3},
      {{40, 41, 42, 43, 44, 45, 46, 47, 48, 31}, 9},
      {{40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 31}, 10},  // the eleventh pair is not looked at
      {{40, 0x11F, 0x1F00, 31}, 3},  // a pair is 31 only with a high byte of 0
  };
  for (const Case& c : cases) {
    // Places past a case's own codes get 40, which ends nothing, so a terminator left by an
    // earlier case cannot cut the count short.
    for (u32 k = 0; k < 12; ++k) set_half(at + 2 * k, k < c.codes.size() ? c.codes[k] : 40);
    EXPECT_EQ(call(kCountCodes, {at}), c.count) << c.count;
  }
}

TEST_F(ScreenInput, TheNameImageIsRenderedAndUploadedToItsPlace) {
  const u32 text = kArguments + 0x400;
  set_byte(text, 6);  // 40 pixels: ten units of the 40
  call(kRenderName, {text});
  const std::vector<Render> r = renders();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(std::make_tuple(r[0].text, r[0].width, r[0].plane), std::make_tuple(text, 36u, 0u));
  EXPECT_EQ(image_unlike(384, 234, 40, 0, "6"), 0u) << "the name's code in plane 0";
  // Four pixels share a 16-bit unit, so the 40-pixel text fills units 384 to 393 and this is the
  // first one past it.
  EXPECT_EQ(pixel(384 + 10, 240), 0u);
  EXPECT_EQ(pixel(384, 247), 0u) << "13 rows";
  // The image was freed: the next block of its size takes its place.
  const u32 again = call(kHeapAlloc, {1040});
  EXPECT_EQ(r[0].image, again);
}

TEST_F(ScreenInput, TheZoomRunsItsPhasesAndEndsAtRestOrFarAway) {
  const auto z = [&] { return sword(state + st::kViewOffset + 8); };
  const auto angle = [&](u32 k) { return shalf(state + st::kViewAngles + 2 * k); };
  set(state + st::kViewOffset, 7);
  set_half(state + st::kViewAngles + 4, 300);
  call(kStartZoomIn);
  // The first update only sets up the zoom: it clears the offset and angle dirtied above, puts z
  // at 2048 and passes from phase 3 to 1 without a step of movement.
  call(kViewUpdate);
  EXPECT_EQ(byte(state + st::kViewPhase), 1u);
  EXPECT_EQ(std::make_tuple(z(), angle(0), angle(2), sword(state + st::kViewOffset)),
            std::make_tuple(2048, 0, 0, 0));
  u32 frames = 0;
  // The limit of 100 turns a phase that does not end into a failed count instead of a hang.
  while (byte(state + st::kViewPhase) == 1 && frames < 100) {
    call(kViewUpdate);
    ++frames;
    if (byte(state + st::kViewPhase) == 1) {
      EXPECT_EQ(angle(0), s16(124 * frames));
      EXPECT_EQ(z(), 2048 - 48 * s32(frames));
    }
  }
  // After 32 updates z is 2048 - 48 * 32 = 512 and the angle 124 * 32 = 3968, still in phase 1.
  // The 33rd ends the phase, clears the angle and leaves z at 512.
  EXPECT_EQ(frames, 33u);
  EXPECT_EQ(std::make_tuple(z(), angle(0), angle(1), angle(2)), std::make_tuple(512, 0, 0, 0));
  call(kViewUpdate);
  EXPECT_EQ(z(), 512) << "phase 0 stays";

  set_byte(state + st::kViewPhase, 4);
  set(state + st::kViewOffset + 4, 9);
  // Phase 4 likewise takes one update to set up, clearing the second offset before phase 2 moves
  // the view.
  call(kViewUpdate);
  EXPECT_EQ(std::make_tuple(byte(state + st::kViewPhase), z(), sword(state + st::kViewOffset + 4)),
            std::make_tuple(2u, 512, 0));
  frames = 0;
  while (byte(state + st::kViewPhase) == 2 && frames < 100) {
    call(kViewUpdate);
    ++frames;
  }
  EXPECT_EQ(frames, 48u);
  // Over 48 updates z gains 3072, or 64 an update on average. The second angle ends at -4608,
  // neither wrapped nor cleared, unlike the end of the zoom in.
  EXPECT_EQ(std::make_tuple(z(), angle(1), angle(0)), std::make_tuple(3584, s16(-96 * 48), 0));
}

TEST_F(ScreenInput, TheViewUpdateLoadsTheViewThatTheLabelsAreProjectedThrough) {
  const u32 rows = state + ms::kRowLabels;
  set_flag(fb::kRowLabels, 1);
  set_byte(rows + lb::kProjected, 1);
  call(kSetRectVerts, {rows + lb::kVerts, 40, 50, 30, 14});
  set(state + st::kViewOffset + 8, 1024);
  call(kViewUpdate);
  call(kDrawRowLabels);
  // At z 1024 distances from the centre (160, 112) are halved: 160 + (40 - 160) / 2 = 100 and 112
  // + (50 - 112) / 2 = 81. At 512, below, the corner lands on its own pixels.
  EXPECT_EQ(std::make_pair(qx(rows, 0), qy(rows, 0)), std::make_pair(100, 81));
  set(state + st::kViewOffset + 8, 512);
  call(kViewUpdate);
  call(kDrawRowLabels);
  EXPECT_EQ(std::make_pair(qx(rows, 0), qy(rows, 0)), std::make_pair(40, 50));
}

TEST_F(ScreenInput, TheNameEntryBlockIsAllocatedZeroedAndFreed) {
  // A block of the same size is filled with 0xA5 and freed so that the allocation under test gets
  // it back dirty. The zeros found later must then have been written by that call.
  const u32 dirty = call(kHeapAlloc, {3564});
  std::memset(memory + dirty, 0xA5, 3564);
  call(kHeapFree, {dirty});
  call(kAllocNameEntryBlock, {1});
  const u32 block = word(state + st::kNameEntryBlock);
  EXPECT_EQ(block, dirty);
  EXPECT_TRUE(std::all_of(memory + block, memory + block + 3564, [](u8 b) { return b == 0; }));
  call(kAllocNameEntryBlock, {0});
  // Since freeing leaves the pointer as it was, a non-zero pointer does not show that the block is
  // still allocated.
  EXPECT_EQ(word(state + st::kNameEntryBlock), block) << "the pointer keeps its value";
  EXPECT_EQ(call(kHeapAlloc, {3564}), block) << "freed";
}

}  // namespace
}  // namespace menu_member_change_test
