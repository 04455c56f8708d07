// The layer lighting commands and the frame's layer stage: the back colour's low bytes, a light's
// colour column and direction row, emitters placed with their x, z, y order and their actor
// byte, an emitter's colours and range; the emitter light at, short of and beyond its range; and
// the stage's panorama in the backdrop table, its lights, back colour and the animator's draw.
#include <array>

#include "field_layers_fixture.h"

namespace field_layers_test {
namespace {

// Routines under test run against emulated memory and these helpers read the work area back by
// address. A light owns a row of the light matrix for its direction and a column of the colour
// matrix for its colour, so the two commands are checked along different axes.
class Lights : public LayersTest {
 protected:
  // Row-major 3x3 of signed halfwords: row 1, column 1 lies 2 x (3 + 1) = 8 bytes in.
  s16 light(u32 row, u32 column) const { return shalf(kWorkLightMatrix + 2 * (3 * row + column)); }
  // Position, start and end tables share this layout: three halfwords used out of an 8-byte
  // stride, so emitter 2's second word lies at 16 + 2 = 18.
  s16 emitter_word(u32 base, u32 e, u32 k) const { return shalf(base + 8 * e + 2 * k); }
  Outcome triple(const char* routine, s32 which, s32 a, s32 b, s32 c) {
    return command(routine, {O::selected_immediate(which), O::selected_immediate(a),
                             O::selected_immediate(b), O::selected_immediate(c), O::flag_byte()});
  }
  // Writes the emitter's tables directly, without the commands, and leaves its descriptor alone.
  // The casts to u16 keep the bit pattern of negative words; the range is a full word with a
  // 4-byte stride.
  void set_emitter(u32 e, std::array<s16, 3> position, std::array<s16, 3> start,
                   std::array<s16, 3> end, s32 range) {
    for (u32 k = 0; k < 3; ++k) {
      set_half(kWorkEmitterPosition + 8 * e + 2 * k, static_cast<u16>(position[k]));
      set_half(kWorkEmitterStart + 8 * e + 2 * k, static_cast<u16>(start[k]));
      set_half(kWorkEmitterEnd + 8 * e + 2 * k, static_cast<u16>(end[k]));
    }
    set(kWorkEmitterRanges + 4 * e, u(range));
  }
};

TEST_F(Lights, BackColourKeepsTheLowBytes) {
  const Outcome o = command("field_event_set_layer_back_color",
                            {O::immediate(300), O::immediate(20), O::immediate(256)});
  EXPECT_EQ(o.pc, after("field_event_set_layer_back_color", 7));
  // Each operand is cut to its low byte, not clamped to 255: 300 - 256 = 44, 20 stays, and 256
  // becomes 0.
  EXPECT_EQ(bytes(kWorkBackColor, 3), (std::vector<u8>{44, 20, 0}));
}

TEST_F(Lights, AColumnIsALightsColourARowItsDirection) {
  // Ten bytes in all: the opcode, four two-byte operands and the flag byte.
  Outcome o = triple("field_event_set_layer_light_row", 1, 0, 4096, 0);
  EXPECT_EQ(o.pc, after("field_event_set_layer_light_row", 10));
  for (u32 c = 0; c < 3; ++c) EXPECT_EQ(light(1, c), c == 1 ? 4096 : 0);
  // Read between the two commands, so a direction that spilled into the colour matrix would show
  // here.
  for (u32 r = 0; r < 3; ++r) EXPECT_EQ(color(r, 1), 0) << "light 1 black until given a colour";
  // The three values run down column 1, one per row, and a negative one keeps its sign.
  o = triple("field_event_set_layer_color_column", 1, 100, 200, -300);
  EXPECT_EQ(o.pc, after("field_event_set_layer_color_column", 10));
  EXPECT_EQ(color(0, 1), 100);
  EXPECT_EQ(color(1, 1), 200);
  EXPECT_EQ(color(2, 1), -300);
  // Mended: a fourth light would write into the next row or past the matrix.
  const auto work = bytes(L::kWork, 740);
  for (const char* r : {"field_event_set_layer_light_row", "field_event_set_layer_color_column"}) {
    // Light 3 is one past the last and -1 one before the first, so both ends of the range check
    // are tried on both commands.
    for (const s32 which : {3, -1}) {
      o = triple(r, which, 7, 8, 9);
      // A refused light still uses up its operands, or the script would go on in the middle of
      // them.
      EXPECT_EQ(o.pc, after(r, 10));
    }
  }
  // The whole work area is compared, not just the matrices, so a write that lands in a
  // neighbouring table is caught too.
  EXPECT_EQ(bytes(L::kWork, 740), work);
}

TEST_F(Lights, AnEmitterStandsAtXYZFromItsXZYOperandsAndFollowsItsActor) {
  // The operands come as emitter, x, z, y, flag byte and actor byte: 1 + 8 + 1 + 1 = 11 bytes with
  // the opcode.
  const auto place = [&](s32 e, O actor) {
    return command("field_event_place_emitter",
                   {O::selected_immediate(e), O::selected_immediate(10), O::selected_immediate(20),
                    O::selected_immediate(30), O::flag_byte(), actor});
  };
  Outcome o = place(2, O::actor(4));
  EXPECT_EQ(o.pc, after("field_event_place_emitter", 11));
  EXPECT_EQ(emitter_word(kWorkEmitterPosition, 2, 0), 10);
  EXPECT_EQ(emitter_word(kWorkEmitterPosition, 2, 1), 30) << "y from the third word";
  EXPECT_EQ(emitter_word(kWorkEmitterPosition, 2, 2), 20) << "z from the second";
  // Descriptors are halfwords, so emitter 2's lies at byte 4; it holds the number of the actor
  // that drives the light.
  EXPECT_EQ(shalf(kWorkEmitterDescriptor + 4), 4);
  // Party slot 0 empty: the emitter goes off; holding actor 3, that actor drives it.
  place(0, O::actor(O::party_slot(0)));
  // -1 is the value that marks an emitter as off, the same one the stage tests start from.
  EXPECT_EQ(shalf(kWorkEmitterDescriptor), -1);
  set(L::kModePartyActors, 3);
  place(0, O::actor(O::party_slot(0)));
  // The actor's own number is stored, not the party slot, so the slot is resolved when the command
  // runs.
  EXPECT_EQ(shalf(kWorkEmitterDescriptor), 3);
  const auto work = bytes(L::kWork, 740);
  // Actor 1 is a valid operand here, so the emitter number alone causes the refusal.
  o = place(3, O::actor(1));
  EXPECT_EQ(o.pc, after("field_event_place_emitter", 11));
  EXPECT_EQ(bytes(L::kWork, 740), work) << "no fourth emitter";

  // Eight two-byte operands follow the opcode: the emitter, three start colours, three end colours
  // and the range. With the flag byte that makes 1 + 16 + 1 = 18 bytes.
  std::vector<O> path = {O::selected_immediate(1)};
  for (const s32 v : {200, 150, -100, 20, 30, 40}) path.push_back(O::selected_immediate(v));
  path.push_back(O::selected_immediate(1000));
  path.push_back(O::flag_byte());
  o = command("field_event_set_emitter_path", path);
  EXPECT_EQ(o.pc, after("field_event_set_emitter_path", 18));
  const s16 start[] = {200, 150, -100}, end[] = {20, 30, 40};
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_EQ(emitter_word(kWorkEmitterStart, 1, k), start[k]);
    EXPECT_EQ(emitter_word(kWorkEmitterEnd, 1, k), end[k]);
  }
  EXPECT_EQ(sword(kWorkEmitterRanges + 4), 1000);
}

// The light is start - end at the emitter, falls linearly to 0 at the range and goes on below
// it. A range of 1024 divides the quotient exactly, so the emitter's own place gives start - end.
TEST_F(Lights, TheEmitterLightFallsWithDistanceAndIsNotClamped) {
  constexpr s32 kRange = 1024;
  struct Case {
    const char* name;
    std::array<s16, 3> start, end;
    std::array<s32, 3> offset;  // of the actor from the emitter, whole units
    std::array<s16, 3> column;
  };
  // q = (difference x 65536) / range truncating, then (q x (range - d)) >> 16.
  const auto expect = [](s32 difference, s32 d) {
    // With a range of 1024 this is the difference times 64: 180 gives 11520, with no remainder
    // lost.
    const s32 q = difference * 65536 / kRange;
    // The shift rounds down, not towards zero. At d = 500, 11520 x 524 >> 16 is 92; at d = 1500
    // the product 11520 x -476 is about -83.7 x 65536 and gives -84.
    return static_cast<s16>((q * (kRange - d)) >> 16);
  };
  // The offset (300, -400, 0) is 500 units away by the 3-4-5 triangle, so the distance comes out
  // whole. The last case starts below the end colour and shows that a negative difference is kept
  // as well.
  const Case cases[] = {
      {"at the emitter", {200, 150, 100}, {20, 30, 40}, {0, 0, 0}, {180, 120, 60}},
      {"short of the range",
       {200, 150, 100},
       {20, 30, 40},
       {300, -400, 0},
       {expect(180, 500), expect(120, 500), expect(60, 500)}},
      {"at the range", {200, 150, 100}, {20, 30, 40}, {0, 0, kRange}, {0, 0, 0}},
      {"beyond it", {200, 150, 100}, {20, 30, 40}, {-1500, 0, 0}, {-84, -56, -28}},
      {"equal colours", {90, 90, 90}, {90, 90, 90}, {30, 40, 0}, {0, 0, 0}},
      {"a colour below zero", {-50, 0, 0}, {50, 0, 0}, {0, 0, 0}, {-100, 0, 0}},
  };
  // Ties the helper to the number written out in the beyond-range case, so the formula and the
  // literals can't drift apart.
  EXPECT_EQ(expect(180, 1500), -84);
  // Must match the position handed to set_emitter below. It is away from the origin so that a
  // light that ignored the emitter's place would fail.
  const s32 emitter[3] = {100, -40, 200};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_emitter(2, {100, -40, 200}, c.start, c.end, kRange);
    // The actor's position in 16.16, a fraction below the whole part that the light ignores.
    for (u32 k = 0; k < 3; ++k) set(kScratch + 4 * k, u((emitter[k] + c.offset[k]) << 16 | 0x8000));
    // The routine is called directly with the emitter number and the address of the position, so
    // no actor or descriptor takes part.
    call(kLight, {2, kScratch});
    for (u32 r = 0; r < 3; ++r) EXPECT_EQ(color(r, 2), c.column[r]) << "row " << r;
  }
}

class Stage : public LayersTest {
 protected:
  // Starts each stage test with all three emitters off and the panorama ready but for its enable
  // halfword; a test then switches on just what it looks at.
  void SetUp() override {
    LayersTest::SetUp();
    for (u32 e = 0; e < 3; ++e) set_half(kWorkEmitterDescriptor + 2 * e, 0xFFFF);
    set_half(kWorkPanoramaDepth, 1824);
    set(kPanorama, 0x80123450);
    set(kDrawBufferIndex, 1);
    // The eye and target, 16.16: only their whole parts go to the panorama.
    const s32 eye[3] = {-300, -120, 800}, target[3] = {40, 0, -20};
    // The fractions tell rounding down from truncation: -300 with 0xFFFF below it is just under
    // -299, and only rounding down gives the expected -300.
    for (u32 k = 0; k < 3; ++k) {
      set(kViewEye + 4 * k, u(eye[k] << 16 | 0xFFFF));
      set(kViewTarget + 4 * k, u(target[k] << 16 | 0x1234));
    }
    const u8 back[] = {30, 40, 50};
    for (u32 k = 0; k < 3; ++k) set_byte(kWorkBackColor + k, back[k]);
  }
  void panorama_on(bool on) { set_half(kPanoramaParameters + 0x32, on ? 1 : 0); }
  void models(s32 n) { set(kWorkLayerSlotCount, u(n)); }
  // The one draw expected from the stage however many layer models there are: the tests with a
  // count of 2 also expect it once.
  Call draw_call() const {
    return logged(kCallGearStepAndDraw,
                  {kViewScaledWorld, kWorkLightMatrix, kDrawBlock + kBlockOt, 1, 1});
  }
};

TEST_F(Stage, ThePanoramaGoesIntoTheBackdropTableOneEntryShortOfTheDepth) {
  panorama_on(true);
  // No layer models, so the panorama's call is the only one the log may hold.
  models(0);
  clear_calls();
  stage();
  const auto c = calls();
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].tag, kCallDrawPanorama);
  EXPECT_EQ(c[0].args[0], 0x80123450u);
  EXPECT_EQ(c[0].args[3], kViewScaledWorld);
  // Entries are four bytes and the depth is 1824, so the last usable entry is 1823, at byte 7292
  // of the table.
  EXPECT_EQ(c[0].args[4], kDrawBlock + kBlockOt2 + 4 * 1823);
  EXPECT_EQ(c[0].args[5], 1u);
  EXPECT_EQ(shalf(kPanoramaEye), -300);
  EXPECT_EQ(shalf(kPanoramaEye + 2), -120);
  EXPECT_EQ(shalf(kPanoramaEye + 4), 800);
  EXPECT_EQ(shalf(kPanoramaTarget), 40);
  EXPECT_EQ(shalf(kPanoramaTarget + 2), 0);
  EXPECT_EQ(shalf(kPanoramaTarget + 4), -20);
}

TEST_F(Stage, AHiddenOrDisabledPanoramaIsNotDrawnAndTheLayersStillRun) {
  models(2);
  struct Case {
    bool on;
    u32 hidden;
  };
  // Each case has a single reason not to draw: enabled but hidden, then shown but not enabled.
  for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
    SCOPED_TRACE(c.on);
    panorama_on(c.on);
    set(kPanoramaHidden, c.hidden);
    clear_calls();
    stage();
    // The log is filtered by tag because the stage makes other calls here, such as setting the
    // back colour.
    EXPECT_TRUE(calls({kCallDrawPanorama}).empty());
    EXPECT_EQ(calls({kCallGearStepAndDraw}), (std::vector<Call>{draw_call()}));
  }
}

TEST_F(Stage, WithoutLayerModelsNoLightIsSetAndNothingStepped) {
  models(0);
  set(kWorkEmitterDescriptor, 0x00020001);
  // Two emitters have just been switched on, so unchanged colours show that the missing models,
  // not idle emitters, stop the light step.
  const auto colours = bytes(kWorkColorMatrix, 18);
  clear_calls();
  stage();
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(bytes(kWorkColorMatrix, 18), colours);
}

TEST_F(Stage, OnlyTheEmittersThatAreOnSetTheirLightsThenTheBackColourAndTheDraw) {
  models(2);
  // Emitter 1 alone gets an actor; the others keep the -1 from SetUp even though their tables are
  // filled in the same way.
  set_half(kWorkEmitterDescriptor + 2, 5);
  for (u32 e = 0; e < 3; ++e) {
    for (u32 k = 0; k < 3; ++k) {
      set_half(kWorkEmitterPosition + 8 * e + 2 * k, 0);
      set_half(kWorkEmitterStart + 8 * e + 2 * k, 300);
      set_half(kWorkEmitterEnd + 8 * e + 2 * k, 100);
    }
    set(kWorkEmitterRanges + 4 * e, 1024);
  }
  // The actor stands on the emitter, so the light is the full difference, 300 - 100 = 200.
  edit_actor(5, [](ActorRecord& a) { a.place(0, 0, 0); });
  // The 7 is a marker that no light computed here can equal, so a column still holding it was not
  // written.
  for (u32 r = 0; r < 3; ++r) {
    for (u32 c = 0; c < 3; ++c) set_half(kWorkColorMatrix + 2 * (3 * r + c), 7);
  }
  clear_calls();
  stage();
  for (u32 r = 0; r < 3; ++r) {
    EXPECT_EQ(color(r, 0), 7) << "light 0 left";
    EXPECT_EQ(color(r, 1), 200) << "light 1 from actor 5 at the emitter";
    EXPECT_EQ(color(r, 2), 7) << "light 2 left";
  }
  // Comparing the whole list fixes the order too: the back colour is set before the draw that uses
  // it.
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallBackColor, {30, 40, 50}), draw_call()}));
}

TEST_F(Stage, TheDebugSwitchSkipsTheLayersAndTheMonitorMarksTheirEnd) {
  models(1);
  panorama_on(true);
  set(kDebugHideLayer, 1);
  clear_calls();
  stage();
  EXPECT_EQ(calls().size(), 1u);
  // With one call in the log and that one the panorama's, the switch is shown to stop the layers
  // without stopping the backdrop.
  EXPECT_EQ(calls({kCallDrawPanorama}).size(), 1u) << "the panorama still draws";
  set(kDebugHideLayer, 0);
  set(L::kMonitorAbsent, 0);
  clear_calls();
  stage();
  const auto c = calls();
  ASSERT_FALSE(c.empty());
  // Only the last call is compared, so the mark must come after all the drawing.
  EXPECT_EQ(c.back(), logged(kCallCpuTimeMark));
}

}  // namespace
}  // namespace field_layers_test
