// The arena camera on a flat kit stage: the easing step, the view modes (an unknown one doing
// nothing, the fixed mode 5), the bout framing (standing still while a scene runs, its lift by
// the fighters' distance, the side it takes), the replay orbit's glide to the subject, and the
// victory view keeping its distance from the winner.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "arena/global_addresses.h"
#include "arena_stage_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/arena/stage_files.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"

namespace arena_stage_test {
namespace arena_camera_test {
namespace {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using Vec = std::array<s32, 3>;
namespace tables = qel_testkit::geometry_tables;

// Addresses in the console's memory, used directly as indexes from the module's memory base. Focus
// and position are points of three consecutive 32-bit words: x, y, z.
constexpr u32 kFocus = game_globals::arena_camera_focus,
              kPosition = game_globals::arena_camera_position;
constexpr u32 kRadius = game_globals::arena_camera_radius,
              kPairLift = game_globals::arena_camera_pair_lift,
              kViewLift = game_globals::arena_camera_view_lift,
              kEaseDivisor = game_globals::arena_camera_ease_divisor,
              kSideOffset = game_globals::arena_camera_side_offset,
              kMirrored = game_globals::arena_camera_mirrored,
              kOrbitAngle = game_globals::arena_camera_orbit_angle,
              kOrbitSpeed = game_globals::arena_camera_orbit_speed,
              kVictoryAngle = game_globals::arena_camera_victory_angle,
              kVictoryFocusHeight = game_globals::arena_camera_victory_focus_height,
              kVictoryHeight = game_globals::arena_camera_victory_height,
              kVictoryDistance = game_globals::arena_camera_victory_distance,
              kSceneRunning = game_globals::arena_bout_scene_running,
              kWinnerSide = game_globals::arena_bout_winner_side,
              kReplayTimer = game_globals::arena_bout_replay_timer,
              kDebugEnabled = game_globals::arena_debug_enabled,
              kPairHeading = game_globals::arena_bout_pair_heading,
              kPairFlatDistance = game_globals::arena_bout_pair_flat_distance;
constexpr u32 kFirst = game_globals::arena_first_actor, kSecond = game_globals::arena_second_actor;
// Byte offsets into a fighter's record: its heading as a word, and a second point of three words.
// The fighter's own position is at offset 0, which is why a fighter's address can be passed
// wherever a point's is expected.
constexpr u32 kAngle = 84, kCore = 2380;
constexpr u32 kHeightGrid = game_globals::arena_stage_height_grid, kGrid = 0x80100000;
constexpr s32 kCentre = 16256;

// Angles run 4096 to a turn. The cast to unsigned before the mask makes negative angles wrap, so
// -1 reads entry 4095. Results are scaled by 4096, hence the shift by 12 wherever a radius is
// multiplied in.
s32 sine(s32 a) { return tables::sine(static_cast<u32>(a) & 4095); }
s32 cosine(s32 a) { return tables::cosine(static_cast<u32>(a) & 4095); }

class Camera : public ::testing::Test {
 protected:
  // Lays out the smallest world the camera code needs: the math tables, a default height grid with
  // the module's pointer set to it, and quiet flags. Tests change only what they are about.
  void SetUp() override {
    module.set_handler(&imports);
    memory = module.memory().base();
    auto ram = module.memory();
    // A fatal failure here makes gtest skip the test body, so no test runs against missing sine or
    // root tables.
    ASSERT_TRUE(tables::install(ram));
    const auto grid = qel_testkit::arena::loaded_height_grid({});
    std::memcpy(memory + kGrid, grid.data(), grid.size());
    set(kHeightGrid, kGrid);
    set(kDebugEnabled, 0);
    set(kSceneRunning, 0);
    // The divisor is a single byte. At 1 an easing step covers the whole distance at once, so a
    // test sees the camera's target position after one call.
    memory[kEaseDivisor] = 1;
    set(kPairLift, 64);
    set(kViewLift, 0);
  }
  u32 word(u32 a) const { return console_memory::word(memory, a); }
  s32 sword(u32 a) const { return static_cast<s32>(word(a)); }
  void set(u32 a, u32 v) { console_memory::set_word(memory, a, v); }
  void put(u32 at, const Vec& v) {
    for (u32 k = 0; k < 3; ++k) set(at + 4 * k, static_cast<u32>(v[k]));
  }
  Vec vec(u32 at) const { return {sword(at), sword(at + 4), sword(at + 8)}; }
  // Calls one entry of the module with up to three arguments. A failed call is recorded without
  // stopping the test, which goes on with the marker 0xDEADDEAD as the result. Results are read as
  // signed because steps and heights can be negative.
  s32 run(Entry e, u32 a = 0, u32 b = 0, u32 c = 0) {
    const auto r = qel_testkit::call_test(module, e, a, b, c);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text);
    return static_cast<s32>(r.value_or(0xDEADDEAD));
  }
  void fighters(const Vec& a, const Vec& b) {
    put(kFirst, a);
    put(kSecond, b);
  }
  // Snapshot for the tests that expect no change. It takes 16 bytes from each address, a full
  // point and the word after it, so a stray write just beyond a value shows up as well; the two
  // single-byte values are added on their own.
  std::vector<std::uint8_t> camera_state() const {
    std::vector<std::uint8_t> out;
    for (const u32 a :
         {kFocus, kPosition, kRadius, kViewLift, kSideOffset, kPairHeading, kPairFlatDistance})
      out.insert(out.end(), memory + a, memory + a + 16);
    out.push_back(memory[kMirrored]);
    out.push_back(memory[kEaseDivisor]);
    return out;
  }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  // Points into the module's memory and is not owned; it is valid only while the module of this
  // fixture lives.
  std::uint8_t* memory = nullptr;
};

TEST_F(Camera, TheEasingStepRoundsAwayFromZero) {
  struct Case {
    s32 target, current, divisor, step;
  };
  // A remainder pushes the step one further out: 10 / 4 gives 3 and -99 / 16 gives -7. A
  // difference of 1 still moves by 1 with a divisor of 100, so easing reaches its target instead
  // of stalling just short of it.
  for (const Case& c : {Case{5, 5, 4, 0}, Case{6, 5, 4, 1}, Case{4, 5, 4, -1}, Case{1, 0, 100, 1},
                        Case{-1, 0, 100, -1}, Case{10, 0, 4, 3}, Case{-10, 0, 4, -3},
                        Case{1000, 0, 1, 1000}, Case{0, 99, 16, -7}}) {
    EXPECT_EQ(run(kEaseStep, static_cast<u32>(c.target), static_cast<u32>(c.current),
                  static_cast<u32>(c.divisor)),
              c.step)
        << c.target << " " << c.current << " " << c.divisor;
  }
}

TEST_F(Camera, AnUnknownViewModeChangesNothing) {
  fighters({kCentre - 500, 0, kCentre}, {kCentre + 500, 0, kCentre});
  // An arbitrary focus, far from both fighters, so that a mode that did aim the camera would
  // change the snapshot.
  put(kFocus, {1, 2, 3});
  put(kPosition, {kCentre, -900, kCentre - 2000});
  // The values lie on both sides of the range the other tests use; -1 arrives in the module as
  // 0xFFFFFFFF.
  for (const s32 mode : {6, 7, -1, 100}) {
    const auto before = camera_state();
    run(kViewMode, static_cast<u32>(mode));
    EXPECT_EQ(camera_state(), before) << mode;
  }
}

TEST_F(Camera, ViewModeFiveSetsTheCameraBehindTheSecondFighter) {
  fighters({kCentre - 500, 0, kCentre}, {kCentre + 400, -30, kCentre + 100});
  set(kSecond + kAngle, 700);
  run(kViewMode, 5);
  // Up is negative y, so the focus is 192 above the fighter's position: -30 - 192 = -222.
  EXPECT_EQ(vec(kFocus), (Vec{kCentre + 400, -30 - 192, kCentre + 100}));
  // The camera stands 224 from the fighter at its heading plus 2304, which is half a turn (2048)
  // and a sixteenth (256), so a little to one side of straight behind. For heading 700 the angle
  // is 3004. The shift rounds negative products down, and the expected value has to do the same.
  EXPECT_EQ(vec(kPosition), (Vec{kCentre + 400 + ((sine(700 + 2304) * 224) >> 12), -30 - 208,
                                 kCentre + 100 + ((cosine(700 + 2304) * 224) >> 12)}));
}

TEST_F(Camera, ViewModeZeroFocusesThePairAndEasesBesideIt) {
  fighters({kCentre - 900, -20, kCentre + 200}, {kCentre + 900, -60, kCentre - 200});
  // The module's own measure is used rather than a computed length, since the radius and the lift
  // are derived from that measure.
  const s32 apart = run(kDistance, kFirst, kSecond);
  put(kPosition, {kCentre, -1000, kCentre - 4000});
  memory[kEaseDivisor] = 4;
  const Vec before = vec(kPosition);
  run(kViewMode, 0);
  // The middle of the pair, raised by 160: the heights -20 and -60 average -40, giving -200. The
  // offsets in x and z cancel out to the stage's middle.
  EXPECT_EQ(vec(kFocus), (Vec{kCentre, -40 - 160, kCentre}));
  EXPECT_EQ(sword(kRadius), (2 * apart) / 3 + 192);
  // A quarter of the way to the point beside the pair, on the side the camera is.
  const s32 h = sword(kSideOffset);
  // A quarter turn to either side of the line between the fighters. Which sign comes out depends
  // on where the camera stood, so either is accepted here.
  ASSERT_TRUE(h == 1024 || h == -1024);
  const s32 lift = 64 + (apart > 3071 ? 768 : apart / 4);
  EXPECT_EQ(sword(kPosition + 4), before[1] + (-200 - lift - before[1]) / 4);
  // The divisor set above served this one call; the framing leaves 100 behind. A test that wants a
  // quick move has to write the divisor before each call.
  EXPECT_EQ(memory[kEaseDivisor], 100);
  EXPECT_LT(sword(kPosition + 8), kCentre) << "the camera stays on its side of the line";
}

TEST_F(Camera, ViewModesOneAndTwoEaseTheFocusToAFighter) {
  fighters({kCentre - 900, -20, kCentre + 200}, {kCentre + 900, -60, kCentre - 200});
  for (const u32 mode : {1u, 2u}) {
    // Mode 1 follows the first fighter, mode 2 the second. The focus eases with a divisor of 4
    // towards a point 160 above the fighter: in mode 1 the height goes from -300 towards -180, a
    // step of 30, to -270, and x moves by -225.
    const Vec f =
        mode == 1 ? Vec{kCentre - 900, -20, kCentre + 200} : Vec{kCentre + 900, -60, kCentre - 200};
    put(kFocus, {kCentre, -300, kCentre});
    put(kPosition, {kCentre, -900, kCentre - 2000});
    set(kViewLift, 77);
    run(kViewMode, mode);
    EXPECT_EQ(sword(kViewLift), 0);
    EXPECT_EQ(vec(kFocus),
              (Vec{kCentre + run(kEaseStep, static_cast<u32>(f[0]), kCentre, 4),
                   -300 + run(kEaseStep, static_cast<u32>(f[1] - 160), static_cast<u32>(-300), 4),
                   kCentre + run(kEaseStep, static_cast<u32>(f[2]), kCentre, 4)}));
    // Only the focus moves in these modes; the camera's own position stays as it was put.
    EXPECT_EQ(vec(kPosition), (Vec{kCentre, -900, kCentre - 2000}));
  }
}

TEST_F(Camera, WhileASceneRunsTheFramingWritesNothing) {
  fighters({kCentre - 500, 0, kCentre}, {kCentre + 500, 0, kCentre});
  put(kPosition, {kCentre, -900, kCentre - 2000});
  // With the divisor at 1 from the set-up, a framing that ignored this flag would jump the whole
  // way to its target, so the comparison below would fail.
  memory[kSceneRunning] = 1;
  const auto before = camera_state();
  run(kFrameBout);
  EXPECT_EQ(camera_state(), before);
}

TEST_F(Camera, TheBoutCameraRisesByTheFightersDistance) {
  // The lift is 768 from a measured 3,072 on, a quarter of the measure below it, and 64 more.
  for (const s32 apart : {3200, 5000, 3000, 2000, 40}) {
    fighters({kCentre - apart / 2, 0, kCentre}, {kCentre + apart - apart / 2, 0, kCentre});
    const s32 measured = run(kDistance, kFirst, kSecond);
    put(kPosition, {kCentre, -700, kCentre - 1500});
    // Each framing leaves 100 here, so the divisor is put back to 1 for every distance; otherwise
    // later cases would see only a small part of the move.
    memory[kEaseDivisor] = 1;
    run(kFrameBout);
    EXPECT_EQ(sword(kFocus + 4), -160);
    // The branch follows the distance the fighters were placed at, so the cases keep clear of the
    // threshold itself: 3,200 and above take the full 768, 3,000 and below a quarter of the
    // measure.
    const s32 lift = (apart >= 3200 ? 768 : measured / 4) + 64;
    // The camera stays at least 256 above height 0. At a measure of 40 the lift is 10 + 64 = 74,
    // which would give -234, so -256 holds; at 3,200 the result is -160 - 832 = -992.
    EXPECT_EQ(sword(kPosition + 4), std::min(-160 - lift, -256)) << apart;
    EXPECT_EQ(memory[kEaseDivisor], 100);
    EXPECT_EQ(sword(kPairFlatDistance), run(kFlatDistance, kFirst, kSecond));
  }
}

TEST_F(Camera, TheCameraTakesTheNearerSideAndATieTheMirroredOne) {
  // The fighters along x: the candidates lie along z, one each side of the line.
  fighters({kCentre - 600, 0, kCentre}, {kCentre + 600, 0, kCentre});
  // A side of 0 means the expected offset is not fixed in advance: those cases check only that the
  // mirrored flag agrees with the offset, and keep the offset for the comparison at the end.
  struct Case {
    s32 z;
    s32 side;
    std::uint8_t mirrored;
  };
  s32 sides[2] = {0, 0};
  for (const Case& c :
       {Case{kCentre, -1024, 1}, Case{kCentre - 3000, 0, 0}, Case{kCentre + 3000, 0, 0}}) {
    put(kPosition, {kCentre, -800, c.z});
    set(kSideOffset, 0);
    // Neither 0 nor 1, so a framing that failed to write the flag would be noticed.
    memory[kMirrored] = 7;
    run(kFrameBout);
    if (c.side != 0) {
      EXPECT_EQ(sword(kSideOffset), c.side);
      EXPECT_EQ(memory[kMirrored], c.mirrored);
    } else {
      sides[c.z > kCentre] = sword(kSideOffset);
      EXPECT_EQ(memory[kMirrored], sword(kSideOffset) == -1024 ? 1 : 0);
    }
  }
  EXPECT_EQ(sides[0], -sides[1]) << "the two sides of the line choose opposite offsets";
}

TEST_F(Camera, TheOrbitGlidesFromTheOtherFighterToTheSubject) {
  const Vec a{kCentre - 800, -40, kCentre + 200}, b{kCentre + 800, -20, kCentre - 600};
  fighters(a, b);
  set(kWinnerSide, 0);  // the subject is the first fighter
  set(kOrbitAngle, 300);
  set(kOrbitSpeed, 5);
  put(kPosition, {kCentre, -1000, kCentre});
  struct Case {
    s32 u;
    Vec focus;
  };
  // The replay timer decides the focus: at 176 and above it is the other fighter, at 160 and below
  // the subject, and in between a blend over 16 counts, so 168 lies exactly halfway. The focus is
  // 160 above the blended point.
  for (const Case& c : {Case{200, {b[0], b[1] - 160, b[2]}}, Case{176, {b[0], b[1] - 160, b[2]}},
                        Case{168, {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2 - 160, (a[2] + b[2]) / 2}},
                        Case{160, {a[0], a[1] - 160, a[2]}}, Case{3, {a[0], a[1] - 160, a[2]}}}) {
    set(kReplayTimer, static_cast<u32>(c.u));
    run(kOrbit, 0);
    EXPECT_EQ(vec(kFocus), c.focus) << c.u;
    EXPECT_EQ(sword(kRadius), 3072);
    // The orbit's angle is the start angle plus speed times timer: 300 + 5 * 200 = 1300 at the
    // first case, 315 at the last.
    const s32 k = static_cast<std::int16_t>(300 + 5 * c.u);
    EXPECT_EQ(sword(kPosition), c.focus[0] + ((sine(k) * 3072) >> 12)) << c.u;
    // The camera's height above the focus grows with the timer, 6 for each count on top of 512.
    // The cap at 0 is not reached here: even the lowest camera, at timer 3, is at -200 - 18 - 512
    // = -730.
    EXPECT_EQ(sword(kPosition + 4), std::min(0, c.focus[1] - 6 * c.u - 512)) << c.u;
  }
  // Slowly: a third of the way.
  put(kFocus, {a[0], a[1] - 160 + 300, a[2]});
  set(kReplayTimer, 100);
  // With 1 as the argument the focus eases instead of jumping. It starts 300 below its target and
  // one call covers 100 of that, leaving 200.
  run(kOrbit, 1);
  EXPECT_EQ(sword(kFocus + 4), a[1] - 160 + 200);
}

TEST_F(Camera, TheVictoryCameraEndsMoreThan511FromTheWinner) {
  const Vec a{kCentre, -50, kCentre};
  fighters(a, {kCentre + 2000, 0, kCentre});
  // The second point is put at -300, away from the position's height of -50, so the focus height
  // checked below shows which of the two it is measured from: -50 - 200 is -250.
  put(kFirst + kCore, {kCentre + 10, -300, kCentre - 10});
  set(kFirst + kAngle, 0);
  set(kVictoryAngle, 512);
  set(kVictoryFocusHeight, 200);
  set(kVictoryHeight, 100);
  set(kVictoryDistance, 150);
  put(kFocus, {kCentre, -250, kCentre});
  // About 158 from the winner, well inside the limit, so the call has to move the camera outwards
  // to pass.
  put(kPosition, {kCentre + 100, -120, kCentre + 100});
  run(kVictory, kFirst);
  EXPECT_GT(run(kDistance, kPosition, kFirst), 511);
  EXPECT_EQ(sword(kFocus + 4), -250);  // already at the winner's height less 200
  // A camera far off only eases.
  put(kPosition, {kCentre + 5000, -2000, kCentre});
  run(kVictory, kFirst);
  // One call covers less than a fifth of the 5,000 in x, so the limit on nearness does not drag in
  // a camera that is already far away.
  EXPECT_GT(sword(kPosition), kCentre + 4000);
}

}  // namespace
}  // namespace arena_camera_test
}  // namespace arena_stage_test
