// The gear shop's frame: the guard word's stop, the controller wait, the pad's code from the
// queue (directions first, L1 before R1 from the repeated word, states without a code dropped,
// an overflowed queue emptied), the soft reset, the flip with both tables cleared, the camera's
// axes, the two matrices, the debug value overlay, the lamps, indicator and flicker frame by
// frame, and the layers' order with the model under them.
#include "gear_shop_screen_fixture.h"

namespace gear_shop_screen_test {
namespace {

// The same bit layout serves both halfwords of a queued pair, so one mask can be tried as a
// repeated button or as a newly pressed one.
constexpr u16 kRight = 0x2000, kDown = 0x4000, kLeft = 0x8000, kUp = 0x1000;
constexpr u16 kCircle = 0x20, kCross = 0x40, kFourth = 0x80, kTop = 0x10, kR1 = 0x08, kL1 = 0x04;
constexpr u16 kSelect = 0x100, kStart = 0x800, kL2 = 0x01;
// The value the input code holds after a frame that took no usable state. It lies between the
// codes of the face buttons (4 to 7) and those of R1 and L1 (9 and 10), so a test for "no input"
// has to compare with 8, not with 0, which is Right.
constexpr u32 kNoCode = 8;

class GearShopFrame : public GearShopScreenTest {
 protected:
  void SetUp() override {
    GearShopScreenTest::SetUp();
    // Without this byte the frame takes its inactive path, which leaves the tables empty and the
    // screen black, so the drawing tests need it set. It follows the base set-up, which builds the
    // state block it is written into.
    set_byte(state + gs::kScreenActive, 1);
  }
  u32 big(u32 b) const { return word(state + (b == 0 ? gs::kBigOt0 : gs::kBigOt1)); }
  // Every primitive of the frame's big table from entry 1023 down, in drawing order.
  std::vector<u32> drawn() const {
    std::vector<u32> out;
    const u32 b = buffer_index();
    // The walk starts at the table's last entry because the links run towards entry 0. The step
    // cap ends the walk if a broken link makes the chain loop.
    for (u32 p = big(b) + 4 * 1023, steps = 0; steps < 5000; ++steps) {
      // The top byte of a link word is the primitive's length in words. A bare table entry has
      // length 0 and is passed over.
      if (word(p) >> 24 != 0) out.push_back(p);
      const u32 next = word(p) & menu_widgets_test::kTerminator;
      if (next == menu_widgets_test::kTerminator) break;
      // A link holds just the low 24 bits of an address, so the segment bit is put back before it
      // is read again.
      p = next | 0x80000000;
    }
    return out;
  }
};

// One queued state and what a single frame must make of it. An empty sound list means that no
// effect may be played.
struct CodeCase {
  u16 repeated, pressed;
  u32 code;
  std::vector<u32> sounds;
};

TEST_F(GearShopFrame, EachButtonGivesItsCodeAndSound) {
  // The combined rows fix the priorities. L1 with R1 gives L1's 10, and Up with Right and a
  // pressed Cross gives Right's 0 with sound 1 alone, so Cross neither acts nor sounds. R1 and L1
  // in the pressed word give no code, since they are read from the repeated word.
  const CodeCase cases[] = {
      {kRight, 0, 0, {1}},      {kDown, 0, 1, {1}},
      {kLeft, 0, 2, {1}},       {kUp, 0, 3, {1}},
      {0, kCircle, 4, {}},      {0, kCross, 5, {3}},
      {0, kFourth, 6, {}},      {0, kTop, 7, {}},
      {kR1, 0, 9, {}},          {kL1, 0, 10, {}},
      {kL1 | kR1, 0, 10, {}},   {kUp | kRight, kCross, 0, {1}},
      {0, kR1, kNoCode, {}},    {0, kL1, kNoCode, {}},
      {0, kStart, kNoCode, {}}, {0, kSelect | kL2, kNoCode, {}},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << std::hex << "repeated " << c.repeated << " pressed " << c.pressed);
    // The log runs on across frames, so it is emptied to keep one case's sound out of the next.
    clear_log();
    queue(c.repeated, c.pressed);
    frame();
    EXPECT_EQ(input_code(), c.code);
    EXPECT_EQ(logged(kTagSound), c.sounds);
    // The state is used up even when it gave no code.
    EXPECT_EQ(queued_left(), 0u);
  }
}

TEST_F(GearShopFrame, AStateWithoutACodeIsDroppedAndTheNextTaken) {
  // Select has no code, so the same frame goes on to the second state and takes Down from it. A
  // dropped state does not cost a frame.
  queue(0, kSelect);
  queue(kDown, 0);
  frame();
  EXPECT_EQ(input_code(), 1u);
  EXPECT_EQ(logged(kTagSound), std::vector<u32>{1});
  EXPECT_EQ(queued_left(), 0u);
}

TEST_F(GearShopFrame, DirectionsComeFirstAndTheStatesAfterTheOneUsedStayQueued) {
  // Circle shares its state with Down. Down wins with code 1 and Circle is lost with the state, so
  // what the second frame finds is Up, not Circle.
  queue(kDown, kCircle);
  queue(kUp, 0);
  frame();
  EXPECT_EQ(input_code(), 1u);
  EXPECT_EQ(queued_left(), 1u);
  frame();
  EXPECT_EQ(input_code(), 3u) << "the next frame takes it";
}

TEST_F(GearShopFrame, AnEmptyQueueGivesNothingEveryFrame) {
  for (u32 k = 0; k < 3; ++k) {
    frame();
    EXPECT_EQ(input_code(), kNoCode);
  }
  EXPECT_EQ(logged(kTagSound).size(), 0u);
}

TEST_F(GearShopFrame, AnOverflowedQueueIsEmptiedEvenWithButtonsQueued) {
  // Both states would give a code if they were read, so the missing code below shows that the
  // overflow flag is acted on before the queue is.
  queue(0, kCircle);
  queue(kDown, 0);
  set(game_globals::pad_queue_overflowed, 1);
  frame();
  EXPECT_EQ(input_code(), kNoCode);
  EXPECT_EQ(queued_left(), 0u);
  EXPECT_EQ(logged(kTagClearQueue).size(), 1u);
  EXPECT_EQ(word(game_globals::pad_queue_overflowed), 0u);
}

TEST_F(GearShopFrame, WithoutAControllerTheVoicesWaitAndTheWaitIsNotCounted) {
  set(kPadAbsentPolls, 3);
  set(game_globals::pad_vblank_count, 77);
  queue(0, kCircle);
  set(menu_widgets_test::kPollCount, 0);
  set(kArguments, 1);
  // The frame count is put into the argument block by hand above because this goes through the
  // test kit directly rather than through the fixture's call helper.
  auto result = qel_testkit::call_test_resumed(module, kRunFrames, 0, 0, 0, 100, [] {});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(word(kPadAbsentPolls), 0u);
  // Three polls go unanswered, yet the voices are silenced once and restored once: the pair
  // brackets the whole wait, not each poll.
  EXPECT_EQ(logged(kTagSilence).size(), 1u);
  EXPECT_EQ(logged(kTagRestore).size(), 1u);
  EXPECT_EQ(word(game_globals::pad_vblank_count), 78u)
      << "the count as the first poll found it, not the two polls of the wait";
  EXPECT_EQ(input_code(), 4u) << "the frame goes on once a controller answers";
}

TEST_F(GearShopFrame, TheGuardWordReportsStop1024AndTheFrameGoesOn) {
  frame();
  // The set-up leaves the guard word at -1, so the first frame must pass without a stop. The
  // second frame then differs from it in the guard word alone.
  EXPECT_EQ(imports.count("debug_break"), 0u);
  set(kDiscModeWord, 5);
  frame();
  ASSERT_EQ(imports.count("debug_break"), 1u);
  for (const auto& c : imports.calls()) {
    if (c.name == "debug_break") {
      EXPECT_EQ(c.args.at(0), kDebugStop);
    }
  }
  EXPECT_EQ(frames_run(), 2u);
  EXPECT_EQ(logged(kTagSoftReset).size(), 2u) << "the soft reset is checked every frame";
}

TEST_F(GearShopFrame, AnInactiveScreenClearsBothTablesShowsBlackAndStillReadsAndFlips) {
  call(kSetUpDrawBuffers);
  // Fills sample rows of the display with sheet pixels, so that black at the end can come only
  // from the frame's own clear. The read-back uses the same step of 7 rows and therefore looks at
  // painted rows.
  for (u32 y = 0; y < 224; y += 7) upload(0, y, 320, 1, menu_widgets_test::kSheet);
  set_byte(state + gs::kScreenActive, 0);
  // The model and the highlight are both switched on, so an empty table proves that the inactive
  // screen skips them and not that there was nothing to draw.
  set_flag(gf::kGearModelShown, 1);
  set_flag(fb::kHighlightSpriteShown, 1);
  queue(kLeft, 0);
  const u32 before = buffer_index();
  frame();
  EXPECT_EQ(buffer_index(), 1 - before);
  EXPECT_EQ(input_code(), 2u);
  // Entry 0 runs on to the end word every cleared table closes with.
  for (u32 k = 1; k < 16; ++k) EXPECT_TRUE(chain(entry(k)).empty()) << "small entry " << k;
  EXPECT_EQ(chain(entry(0)), std::vector<u32>{menu_widgets_test::kOtEnd});
  const std::vector<u32> d = drawn();
  EXPECT_TRUE(d.empty()) << d.size() << " primitives drawn, the first " << std::hex
                         << (d.empty() ? 0 : d[0]) << " " << (d.empty() ? 0 : word(d[0]));
  EXPECT_TRUE(logged(kTagModel).empty());
  // The pixels are read back after this, once the drawing has been waited for.
  call(menu_widgets_test::kSync);
  for (u32 y = 0; y < 224; y += 7)
    for (u32 x = 0; x < 320; x += 13) ASSERT_EQ(pixel(x, y), 0u) << x << "," << y;
}

// The camera move record.
constexpr u32 kMove = game_globals::gear_shop_camera_move;
// One axis of the move. The step is a magnitude in 16.16 fixed point, and its direction is kept
// apart in the negative flag: 163840 with the flag set is 2.5 down.
struct Axis {
  s32 from, to, step;
  u8 negative;
};
// Writes the record as groups of three words, in the order distance, height, turn: starts at 0,
// ends at 12, steps at 24 and the offsets covered so far at 36. The direction bytes follow at 48
// and the number of sub-steps a frame at 51, which is what the last parameter sets.
void set_move(GearShopFrame& t, std::array<Axis, 3> axes, u8 frames) {
  for (u32 i = 0; i < 3; ++i) {
    t.set(kMove + 4 * i, static_cast<u32>(axes[i].from));
    // The offset is cleared further down along with these, so a move always starts from its start
    // value and not from where an earlier one stopped.
    t.set(kMove + 12 + 4 * i, static_cast<u32>(axes[i].to));
    t.set(kMove + 24 + 4 * i, static_cast<u32>(axes[i].step));
    t.set(kMove + 36 + 4 * i, 0);
    t.set_byte(kMove + 48 + i, axes[i].negative);
  }
  t.set_byte(kMove + 51, frames);
}

TEST_F(GearShopFrame, TheCameraAxesStepUntilTheyReachTheirEnds) {
  // The turn is not kept in the view translation. It is written to the halfword at 86 of the block
  // the actor points to, so a move with a turn needs an actor in place.
  const u32 actor = zeroed(128), nodes = zeroed(128);
  set(game_globals::gear_model_actors + 4, actor);
  set(actor + 4, nodes);
  // Distance up 1 a sub-step, 4 sub-steps a frame: -1024 to -1000 in 6 frames; height down
  // 2.5 a sub-step: 0 to -50 in 5 frames; the turn up 100 a frame from 1000 to 1250: 3 frames.
  set_move(*this,
           {Axis{-1024, -1000, 65536, 0}, Axis{0, -50, 163840, 1}, Axis{1000, 1250, 6553600, 0}},
           4);
  set_byte(state + gs::kCameraAxes, 7);
  // Four sub-steps of 1 move the distance 4 a frame, and four of 2.5 move the height 10. The turn
  // takes its step once a frame, and its third step would reach 1300 but is held at the end, 1250.
  const s32 distance[] = {-1020, -1016, -1012, -1008, -1004, -1000};
  const s32 height[] = {-10, -20, -30, -40, -50, -50};
  const s32 turn[] = {1100, 1200, 1250, 1250, 1250, 1250};
  // Bit 0 is the distance, bit 1 the height and bit 2 the turn. The turn arrives in frame 3 (7 to
  // 3), the height in frame 5 (3 to 1) and the distance in frame 6.
  const u32 bits[] = {7, 7, 3, 3, 1, 0};
  for (u32 f = 0; f < 6; ++f) {
    SCOPED_TRACE(::testing::Message() << "frame " << f + 1);
    frame();
    EXPECT_EQ(sword(state + gs::kGearViewTranslation + 8), distance[f]);
    EXPECT_EQ(sword(state + gs::kGearViewTranslation + 4), height[f]);
    EXPECT_EQ(shalf(nodes + 86), turn[f]);
    EXPECT_EQ(byte(state + gs::kCameraAxes), bits[f]);
  }
}

TEST_F(GearShopFrame, WithNoSubStepsOnlyAnAxisAlreadyAtItsEndArrives) {
  // With no sub-steps nothing can advance, but arrival is still tested: the distance, 300 to 300,
  // loses its bit, while the height stays at 10 with its bit set.
  set_move(*this, {Axis{300, 300, 65536, 0}, Axis{10, 90, 65536, 0}, Axis{0, 0, 0, 0}}, 0);
  set_byte(state + gs::kCameraAxes, 3);
  frame(3);
  EXPECT_EQ(byte(state + gs::kCameraAxes), 2u) << "the height never moves";
  EXPECT_EQ(sword(state + gs::kGearViewTranslation + 8), 300);
  EXPECT_EQ(sword(state + gs::kGearViewTranslation + 4), 10);
  // Now there are sub-steps but no step sizes, so arrival again depends on start and end being
  // equal, this time for the downward flag as well.
  set_move(*this, {Axis{5, 5, 0, 0}, Axis{-8, -8, 0, 1}, Axis{77, 77, 0, 0}}, 16);
  set_byte(state + gs::kCameraAxes, 7);
  frame();
  EXPECT_EQ(byte(state + gs::kCameraAxes), 0u)
      << "every axis whose end is its start arrives at once";
  EXPECT_EQ(sword(state + gs::kGearViewTranslation + 4), -8);
}

// A plan from (from, to) per axis with `frames` sub-steps, then the frames until every axis
// has arrived and until the turn has.
struct Plan {
  // The steps and direction flags are what the planner must write into the record. The two frame
  // counts are what running that record must then take.
  std::array<s32, 3> from, to;
  std::array<s32, 3> step;
  std::array<u8, 3> negative;
  u32 frames_to_arrive, turn_arrives;
};

TEST_F(GearShopFrame, ThePlannedMoveArrivesOnEveryAxisTogether) {
  const u32 actor = zeroed(128), nodes = zeroed(128);
  set(game_globals::gear_model_actors + 4, actor);
  set(actor + 4, nodes);
  const Plan plans[] = {
      // The longer axis one unit a sub-step, the height in proportion: 31 counted frames
      // (the 32nd reaches 512), the turn 310 over 31 frames.
      {{1024, 0, 0}, {512, 100, 310}, {65536, 12800, 655360}, {1, 0, 0}, 32, 31},
      // Nothing to cover on the first two: 0 / 0 gives -1 as the console's division does, and
      // the turn takes its whole distance at once.
      {{300, -40, 100}, {300, -40, 50}, {65536, -1, 50 * 65536}, {0, 0, 1}, 1, 1},
      // The height the longer: the distance in proportion.
      {{0, 0, 0}, {-64, 640, 0}, {6553, 65536, 0}, {1, 0, 0}, 41, 1},
      // The turn spread over the slower of the two: the distance's 40 counted frames, not the
      // height's 39, 10 a frame.
      {{0, 0, 0}, {-64, 640, 400}, {6553, 65536, 655360}, {1, 0, 0}, 41, 40},
      // One of the two alone moving: the turn over its 9 or 12 counted frames, not at once.
      {{300, 0, 0}, {300, 160, 320}, {0, 65536, 320 * 65536 / 9}, {0, 0, 0}, 10, 10},
      {{0, 5, 100}, {200, 5, 0}, {65536, 0, 100 * 65536 / 12}, {0, 0, 1}, 13, 13},
  };
  for (const Plan& p : plans) {
    SCOPED_TRACE(::testing::Message() << "from " << p.from[0] << "," << p.from[1]);
    // The steps and flags go in as zero, so the values checked after the planning call are the
    // planner's own. Sixteen sub-steps a frame underlie all the frame counts in the table.
    set_move(*this,
             {Axis{p.from[0], p.to[0], 0, 0}, Axis{p.from[1], p.to[1], 0, 0},
              Axis{p.from[2], p.to[2], 0, 0}},
             16);
    call(kCameraPlanMove);
    for (u32 i = 0; i < 3; ++i) {
      // Steps are truncated, which can cost a frame. A distance of 64 over 640 sub-steps is
      // 6553.6, stored as 6553; after 40 frames it has covered 63.99, so it arrives in frame 41,
      // while the height is there in frame 40.
      EXPECT_EQ(sword(kMove + 24 + 4 * i), p.step[i]) << "step " << i;
      EXPECT_EQ(byte(kMove + 48 + i), p.negative[i]) << "negative " << i;
      EXPECT_EQ(sword(kMove + 36 + 4 * i), 0) << "offset " << i;
    }
    set(state + gs::kGearViewTranslation + 8, static_cast<u32>(p.from[0]));
    set_byte(state + gs::kCameraAxes, 7);
    u32 frames = 0, turned = 0;
    // The limit turns an axis that never arrives into a failed count instead of an endless loop.
    while (byte(state + gs::kCameraAxes) != 0 && frames < 300) {
      frame();
      ++frames;
      // Keeps the first frame that finds the turn's bit clear; later frames leave the number
      // alone.
      if (turned == 0 && (byte(state + gs::kCameraAxes) & 4) == 0) turned = frames;
    }
    EXPECT_EQ(frames, p.frames_to_arrive);
    EXPECT_EQ(turned, p.turn_arrives);
    EXPECT_EQ(sword(state + gs::kGearViewTranslation + 8), p.to[0]);
    EXPECT_EQ(sword(state + gs::kGearViewTranslation + 4), p.to[1]);
    EXPECT_EQ(shalf(nodes + 86), p.to[2]);
  }
}

TEST_F(GearShopFrame, TheGearViewMatrixCarriesItsTranslationAndTheViewMatrixIsLeftLoaded) {
  set(state + gs::kGearViewTranslation, 11);
  set(state + gs::kGearViewTranslation + 4, 22);
  set(state + gs::kGearViewTranslation + 8, 1024);
  frame();
  // The nine rotation halfwords and their padding fill 20 bytes, so the translation words are at
  // 20, 24 and 28. The view matrix at 496 has the same layout.
  EXPECT_EQ(sword(state + 560 + 20), 11);
  EXPECT_EQ(sword(state + 560 + 24), 22);
  EXPECT_EQ(sword(state + 560 + 28), 1024);
  EXPECT_EQ(sword(state + 496 + 28), 512) << "the 2-D view at its distance";
  // 4096 is 1.0 in the matrix's fixed point.
  EXPECT_EQ(shalf(state + 496), 4096) << "no turn: the identity";
}

TEST_F(GearShopFrame, DebugValuesAreLeftAlignedWithTheirSignAndBlanksTakeNoRoom) {
  set_byte(game_globals::gear_shop_debug_values_on, 1);
  // The overlay also depends on this byte of the model files record; clearing it further down
  // takes the overlay away although the debug switch stays on.
  set_byte(word(state + gs::kModelFiles) + 18, 1);
  set(state + gs::kGearViewTranslation, static_cast<u32>(-1234));
  set(state + gs::kGearViewTranslation + 4, 0);
  set(state + gs::kGearViewTranslation + 8, 0);
  frame();
  const u32 packets = game_globals::gear_shop_debug_value_packets;
  const u32 b = buffer_index();
  auto corner = [&](u32 part) {
    // A part is a pair of 40-byte packets, one for each draw buffer, and its first corner is at 8
    // and 10.
    const u32 q = packets + 80 * part + 40 * b;
    return std::pair<s32, s32>{shalf(q + 8), shalf(q + 10)};
  };
  // The first seven are the fixed parts. The next five are the sign and digits of -1234, 8 apart
  // from x 48, and the last is the single digit of the value on the following row, which starts at
  // x 48 again.
  const std::pair<s32, s32> want[] = {{16, 16}, {16, 32},   {16, 48}, {16, 64}, {16, 80},
                                      {16, 96}, {160, 100}, {48, 16}, {56, 16}, {64, 16},
                                      {72, 16}, {80, 16},   {48, 32}};
  for (u32 k = 0; k < std::size(want); ++k) EXPECT_EQ(corner(k), want[k]) << "part " << k;
  // Seven fixed parts, five glyphs for -1234, and five more values of one glyph.
  EXPECT_EQ(sword(game_globals::gear_shop_debug_value_sprite_count), 7 + 5 + 5);
  // Linked first, the overlay is drawn over every layer of entry 4.
  const std::vector<u32> c = chain(entry(4));
  ASSERT_GE(c.size(), 17u);
  EXPECT_EQ(c.back(), packets + 40 * b) << "its first part is drawn last";
  set_byte(word(state + gs::kModelFiles) + 18, 0);
  frame();
  const std::vector<u32> after = chain(entry(4));
  EXPECT_EQ(std::find(after.begin(), after.end(), packets + 40 * buffer_index()), after.end())
      << "no overlay without a loaded model";
}

// One lamp, indicator or flicker frame: the state, the animation frame and the part count.
struct Step {
  // Both fields are read before the frame runs, because the frame moves them on; they therefore
  // tell what that frame lays out.
  u32 state;
  s32 frame;
};

TEST_F(GearShopFrame, ALampDrawsFramesZeroToThreeThreeFramesApartThenFourAndThreeNineApart) {
  set_flag(gf::kLampsShown, 1);
  set_byte(gear + gb::kLampState, 1);
  // (frame of the screen, the lamp frame laid out then): the layout's cell tells it.
  std::vector<std::pair<u32, u32>> layouts;
  std::vector<u32> states;
  // Thirty-two frames take in the seventh layout, at frame 31, and end before another nine-frame
  // gap is over.
  for (u32 f = 1; f <= 32; ++f) {
    // A countdown of 0 before the frame means that this frame lays the lamp out anew. Afterwards
    // the countdown has been reloaded and could not tell.
    const u32 countdown_before = gear_byte(gb::kLampCountdown);
    frame();
    if (countdown_before == 0) {
      const u32 part = gear + gb::kLamps + 40 * buffer_index();
      const u32 u0 = byte(part + 12), v0 = byte(part + 13);
      // Turns the texture corner into a running number of 24-pixel blocks, ten to a row: a corner
      // at 48, 24 is block 12. The checks use just the distance from the first layout's block, so
      // the lamp's place on the sheet does not matter.
      const u32 cell_block = (v0 / 24) * 10 + u0 / 24;
      layouts.emplace_back(f, cell_block);
    }
    states.push_back(gear_byte(gb::kLampState));
  }
  ASSERT_EQ(layouts.size(), 7u);
  const u32 want_frames[] = {1, 4, 7, 10, 13, 22, 31};
  const u32 want_lamp_frames[] = {0, 1, 2, 3, 4, 3, 4};
  const u32 first_lamp_block = layouts[0].second;
  for (u32 k = 0; k < 7; ++k) {
    EXPECT_EQ(layouts[k].first, want_frames[k]) << "layout " << k;
    EXPECT_EQ(layouts[k].second - first_lamp_block, want_lamp_frames[k]) << "layout " << k;
  }
  // The states are stored from index 0 and the frames counted from 1, so index 8 is frame 9, the
  // last before lamp frame 3 is laid out in frame 10.
  EXPECT_EQ(states[8], 1u) << "switching on until frame 3 is drawn";
  EXPECT_EQ(states[9], 2u) << "on once frame 3 is drawn";
  EXPECT_EQ(gear_half(gb::kLampX), kLampXs[0]);
  EXPECT_EQ(gear_half(gb::kLampY), 40) << "cursors 0 and 0 rest at place 0";
}

TEST_F(GearShopFrame, ALampSwitchedOffStepsBackAndClearsTheFlicker) {
  set_flag(gf::kLampsShown, 1);
  set_byte(gear + gb::kLampState, 3);
  set_half(gear + gb::kLampFrame, 3);
  set_byte(gear + gb::kFlickerOn, 1);
  std::vector<s32> frames;
  for (u32 f = 0; f < 12; ++f) {
    frame();
    frames.push_back(gear_half(gb::kLampFrame));
  }
  // The values are read after the frame that changed them, so the first is already 2. Every third
  // frame steps back by one, and -1 marks that frame 0 has been shown and the lamp is off.
  EXPECT_EQ(frames, (std::vector<s32>{2, 2, 2, 1, 1, 1, 0, 0, 0, -1, -1, -1}));
  EXPECT_EQ(gear_byte(gb::kLampState), 0u);
  EXPECT_EQ(gear_byte(gb::kFlickerOn), 0u);
}

TEST_F(GearShopFrame, TheIndicatorStartsRunsLoopsAndStopsFrameByFrame) {
  set_flag(gf::kLampsShown, 1);
  set_byte(gear + gb::kIndicatorState, 1);
  std::vector<Step> laid_out;
  auto run = [&](u32 frames) {
    for (u32 f = 0; f < frames; ++f) {
      // The state is part of the test because an indicator that is off may rest with its countdown
      // at 0 without laying anything out.
      const bool due =
          gear_byte(gb::kIndicatorCountdown) == 0 && gear_byte(gb::kIndicatorState) != 0;
      const s32 shown = gear_half(gb::kIndicatorFrame);
      const u32 st = gear_byte(gb::kIndicatorState);
      frame();
      if (due) laid_out.push_back({st, shown});
    }
  };
  // A layout lasts two frames, so 28 frames give 14 layouts. After frame 10 the animation returns
  // to 3, since 0 to 2 belong to the start.
  run(2 * 14);
  const s32 running[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3, 4, 5};
  ASSERT_EQ(laid_out.size(), 14u);
  for (u32 k = 0; k < 14; ++k) {
    EXPECT_EQ(laid_out[k].frame, running[k]) << "layout " << k;
    EXPECT_EQ(laid_out[k].state, k < 3 ? 1u : 2u) << "layout " << k;
  }
  laid_out.clear();
  set_byte(gear + gb::kIndicatorState, 3);
  // Twelve frames have room for six layouts, but four are expected: the current frame 6, then the
  // starting frames backwards from 2 to 0.
  run(12);
  ASSERT_EQ(laid_out.size(), 4u);
  EXPECT_EQ(laid_out[0].frame, 6) << "the current frame once more";
  EXPECT_EQ(laid_out[1].frame, 2);
  EXPECT_EQ(laid_out[2].frame, 1);
  EXPECT_EQ(laid_out[3].frame, 0);
  EXPECT_EQ(gear_byte(gb::kIndicatorState), 0u) << "then it disappears";
  EXPECT_EQ(gear_half(gb::kIndicatorX), 20) << "resting place 0 of cursors 0 and 0";
}

TEST_F(GearShopFrame, TheFlickerJumpsOnALowRandomByteAndTogglesItsCellEveryFifthFrame) {
  set_flag(gf::kLampsShown, 1);
  set_byte(gear + gb::kFlickerOn, 1);
  set_half(gear + gb::kFlickerX, 24);
  set_half(gear + gb::kFlickerY, 110);
  // The byte 200 is too high for a jump and 7 is low enough. The 3 and 4 after it then choose
  // entries of the place tables, 200 + 3 and 20 + 4.
  randoms({200, 7, 3, 4});  // no jump at the first layout, a jump to x 203, y 24 at the second
  // Runs up to the frame before the second layout, so the position must still be the one set
  // above.
  frame(5);
  EXPECT_EQ(gear_half(gb::kFlickerX), 24);
  for (u32 k = 0; k < 3; ++k) {  // four flips later, the first frame's copy is the current one
    // The three sprites are 160 bytes apart, with the copies for the two buffers 40 apart inside
    // each.
    const u32 q = gear + gb::kFlicker + 160 * k + 40 * buffer_index();
    EXPECT_EQ(shalf(q + 8), 24 + 8 * static_cast<s32>(k)) << "sprite " << k;
    EXPECT_EQ(shalf(q + 10), 110 + 10 * static_cast<s32>(k));
  }
  frame();
  EXPECT_EQ(gear_half(gb::kFlickerX), 203);
  EXPECT_EQ(gear_half(gb::kFlickerY), 24);
  // Reloaded to 4 by the layout just made: four frames count it down and the fifth lays out again.
  EXPECT_EQ(gear_byte(gb::kFlickerCountdown), 4u);
  EXPECT_EQ(gear_byte(gb::kFlickerPartCount), 1u);
}

}  // namespace
}  // namespace gear_shop_screen_test
