// The world-map scenes' start and leave routines, their shared routines, scene 8's camera and
// scene 9's camera and rig in the translated module, over the real slots, wrap-around, copies
// and primitive attributes, every other routine a logging double. Expected orders, slots,
// values and frames are written from the scenes' rules.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "field/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "sound/global_addresses.h"
#include "tests/shared/host/call_log.h"
#include "worldmap/global_addresses.h"
#include "worldmap_scenes_ids.h"

namespace worldmap_scenes_test {
namespace {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
using Tags = std::vector<u32>;

// World-map globals.
constexpr u32 kSlotTable = game_globals::worldmap_actor_slots,
              kPlayerPosition = game_globals::worldmap_player_position,
              kEntryIndex = game_globals::worldmap_entry_index;
constexpr u32 kFadeRate = game_globals::worldmap_screen_fade_rate,
              kFadeStep = game_globals::worldmap_screen_fade_step,
              kMenuRequested = game_globals::worldmap_menu_requested;
constexpr u32 kViewKind = game_globals::worldmap_view_kind,
              kCloudHook = game_globals::worldmap_cloud_draw_hook,
              kNextSceneChosen = game_globals::worldmap_next_scene_chosen;
constexpr u32 kCameraAngle = game_globals::worldmap_camera_angle,
              kCameraDistance = game_globals::worldmap_camera_distance,
              kViewCenterY = game_globals::worldmap_view_center_y;
constexpr u32 kCamera = game_globals::worldmap_camera,
              kViewSetup = game_globals::worldmap_view_setup,
              kProjection = game_globals::worldmap_projection_distance;
constexpr u32 kPadPressed = game_globals::worldmap_pad_port0_pressed,
              kPadHeld = game_globals::worldmap_pad_port0_held;
constexpr u32 kLoopRunning = game_globals::worldmap_loop_running,
              kLoopResult = game_globals::worldmap_loop_result;
constexpr u32 kTerrainOrigin = game_globals::worldmap_terrain_origin,
              kCameraMatrix = game_globals::worldmap_camera_matrix;
constexpr u32 kObjects = game_globals::worldmap_objects,
              kObjectCount = game_globals::worldmap_object_count;
constexpr u32 kBlocksX = game_globals::worldmap_area_blocks_x,
              kBlocksZ = game_globals::worldmap_area_blocks_z;
constexpr u32 kPathPoints = game_globals::worldmap_scene9_camera_path_points,
              kScene15Points = game_globals::worldmap_scene15_start_positions,
              kScene15Exits = game_globals::worldmap_scene15_exit_entry_parameters;
constexpr u32 kDisplayBuffers = game_globals::worldmap_display_buffers,
              kAreaData = game_globals::worldmap_area_data;
constexpr u32 kWaveBank = game_globals::worldmap_wave_bank, kMusic = game_globals::worldmap_music,
              kMusicFile = game_globals::worldmap_music_file;
// The mode kernel's, the sound driver's and the game data's words.
constexpr u32 kMusicSeq = game_globals::mode_music_seq,
              kMusicWaveBank = game_globals::mode_music_wave_bank;
// The buffer's size is the most that a start may copy from the music file; the cut test places its
// guard bytes directly behind it.
constexpr u32 kMusicBuffer = game_globals::mode_music_buffer, kMusicBufferBytes = 12800;
constexpr u32 kEffectBank = game_globals::field_sound_effect_bank,
              kSoundFlags = game_globals::sound_driver_flags;
// Three halfwords that a leave routine writes: the map to go on to, the heading taken from the
// camera's yaw, and the mode word.
constexpr u32 kMap = game_globals::game_data + 8986, kEntryHeading = game_globals::game_data + 8988,
              kModeWord = game_globals::game_data + 8992;
// Where the host puts the heap, the files, the objects and the quads.
constexpr u32 kHeapBase = 0x80100000, kMusicData = 0x80140000, kBank = 0x80131000;
constexpr u32 kWaveData = 0x80130000, kAreaBlock = 0x80132000;
constexpr u32 kOt0 = 0x80170000, kPackets0 = 0x80171000, kOt1 = 0x80172000, kPackets1 = 0x80173000;
// An object's stride. The tests use the position at + 8, the rotation matrix at + 32 and the
// pointers to its two quad buffers at + 72 and + 76.
constexpr u32 kObjectArray = 0x80150000, kObjectBytes = 84;
constexpr u32 kQuadsA = 0x80160000, kQuadsB = 0x80161000, kQuadBytes = 40;
constexpr u32 kSlotBytes = 128;
constexpr u16 kBankId = 0x2A;
// An effect number carries its bank's id in the high half and the effect in the low half, here
// 0x2A00A4. The id is the one SetUp stores in the bank at + 0x14.
constexpr u32 kEngine = u32{kBankId} << 16 | 164;
// The console address that each start must leave in the cloud hook.
constexpr u32 kCloudsMove = 0x80086700;

// Each test writes console memory and the doubles' inputs, runs one entry of the module, then
// reads back memory and the call log. The derived fixtures add what one group of routines needs,
// and must call this SetUp first because it gives the doubles their answers.
class Scenes : public qel_testkit::ModuleTest {
 protected:
  Scenes() {}

  // The pointers set here are all different, so a leave routine's frees can be matched one by one,
  // and each points to a range of its own that the tests can fill.
  void SetUp() override {
    set(kHeapNext, kHeapBase);
    set(kPendingReads, 2);
    set(kQueuedCounts, 1);
    set(kCreatedSeq, 0x5E0);
    set(kWaveBankResult, 0xBA4C);
    set(kWaveBank, kWaveData);
    set(kEffectBank, kBank);
    // Routines that play an effect read the bank's id from here, so it must agree with kEngine.
    set_half(kBank + 0x14, kBankId);
    set(kMusic, kMusicData);
    set(kMusicFile, 7);
    set(kMusicFileSize, 64);
    // The bytes run from 0x10 to 0x4F, as many as kMusicFileSize says, so a copy that is short,
    // shifted or too long shows in the music buffer.
    for (u32 k = 0; k < 64; k++) memory[kMusicData + k] = static_cast<u8>(0x10 + k);
    set(kAreaData, kAreaBlock);
    set(kDisplayBuffers + 112, kOt0);
    set(kDisplayBuffers + 116, kPackets0);
    set(kDisplayBuffers + 120 + 112, kOt1);
    set(kDisplayBuffers + 120 + 116, kPackets1);
    set(kBlocksX, 16);
    set(kBlocksZ, 16);
    set(kObjects, kObjectArray);
    // One parent and thirteen parts: the rig's start links objects 1 to 13 to object 0.
    set_half(kObjectCount, 14);
    set(kProjection, 300);
  }

  // The log's count is cleared first, so calls() after a run shows that run alone; a test that
  // needs calls from an earlier run must keep a copy. A failed call is reported and gives
  // 0xDEADDEAD, and the test goes on. The module must also return without being suspended.
  u32 run(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    set(kLog, 0);
    auto r = qel_testkit::call_test(module, entry, a, b, c);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text);
    EXPECT_EQ(module.async_state(), qel_core::module::AsyncState::Normal) << "suspended";
    return r.value_or(0xDEADDEAD);
  }
  // Fills kArgs from its first word in the order the entry reads them. The area holds six words,
  // so pass no more than six values.
  void args(std::initializer_list<u32> values) {
    u32 k = 0;
    for (const u32 v : values) set(kArgs + 4 * k++, v);
  }

  std::vector<call_log::Call> calls() const { return log.read(memory); }
  std::vector<call_log::Call> calls(std::initializer_list<u32> tags) const {
    return log.read(memory, tags);
  }
  Tags tags() const {
    Tags t;
    for (const auto& c : calls()) t.push_back(c.tag);
    return t;
  }
  call_log::Call logged(u32 tag, std::initializer_list<u32> a) const { return log.logged(tag, a); }
  u32 count(u32 tag) const { return static_cast<u32>(calls({tag}).size()); }

  void set_s(u32 a, s32 v) { set(a, static_cast<u32>(v)); }
  // Adds 7 for each byte and keeps the low eight bits, so neighbouring bytes differ and the
  // pattern repeats only after 256 bytes. Two fills with different seeds differ in each byte,
  // which makes a missed copy visible.
  void fill(u32 a, u32 n, u8 seed) {
    for (u32 k = 0; k < n; k++) memory[a + k] = static_cast<u8>(seed + 7 * k);
  }
  // Reads three 32-bit components; svec below does the same for 16-bit ones. Both leave out the
  // fourth, so tests that care about it read it themselves.
  std::array<s32, 3> vec(u32 a) const { return {sword(a), sword(a + 4), sword(a + 8)}; }
  std::array<s16, 3> svec(u32 a) const { return {shalf(a), shalf(a + 2), shalf(a + 4)}; }
  void set_vec(u32 a, s32 x, s32 y, s32 z) {
    set_s(a, x);
    set_s(a + 4, y);
    set_s(a + 8, z);
  }
  void set_svec(u32 a, s16 x, s16 y, s16 z, s16 pad = 0) {
    set_half(a, static_cast<u16>(x));
    set_half(a + 2, static_cast<u16>(y));
    set_half(a + 4, static_cast<u16>(z));
    set_half(a + 6, static_cast<u16>(pad));
  }

  // Read from memory each time, because a scene's start allocates the table and its address can
  // change between runs.
  u32 slots() const { return word(kSlotTable); }
  u32 slot(u32 n) const { return slots() + kSlotBytes * n; }
  u32 object(u32 n) const { return kObjectArray + kObjectBytes * n; }

  // The place, record size and capacity must be those the module's doubles append with, hence the
  // constants from the shared ids header.
  call_log::Log log{kLog, kLogWords, kLogCapacity};
};

// Packs two halves as the module's doubles do. The mask keeps a negative low half from spilling
// into the high one: pair(-128, 512) is 0x0200FF80.
u32 pair(s32 lo, s32 hi) { return (static_cast<u32>(lo) & 0xFFFF) | static_cast<u32>(hi) << 16; }

// ---- Shared routines ----

TEST_F(Scenes, StepTowardTakesTheSignedStepOrLandsOnTheTarget) {
  struct Case {
    s32 current, target, step, next;
  };
  // The step's size is compared with the distance left, and its sign is used as given. From 9 to
  // 10 by 3 the distance 1 is smaller, so the value lands on 10; from 0 to 10 by -3 it is larger,
  // so the value moves away to -3. A step of 0 never arrives.
  const Case cases[] = {
      {5, 5, 3, 5},
      {0, 10, 3, 3},
      {9, 10, 3, 10},
      {7, 10, 3, 10},
      {0, 10, -3, -3},
      {4, 10, 0, 4},
      {10, 0, -4, 6},
      {-2, -9, -7, -9},
      // A distance equal to the step's size takes the step, even one of the wrong sign.
      {7, 10, -3, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<s32>(run(kStepToward, static_cast<u32>(c.current),
                                   static_cast<u32>(c.target), static_cast<u32>(c.step))),
              c.next)
        << c.current << " -> " << c.target << " by " << c.step;
  }
}

// The three basis functions of u = t / 4096, scaled by 65536 and each truncated, as exact
// rationals: (1 - u)^2 / 2, 1/2 + u (1 - u), u^2 / 2.
std::array<std::int64_t, 3> basis(std::int64_t t) {
  // At t = 2048 the three weights are 8192, 49152 and 8192, which add up to 65536.
  const std::int64_t n = 4096, scale = 65536;
  // Rounds down for negative numerators too, as an arithmetic right shift does: -7 by 2 gives -4,
  // where plain division gives -3.
  const auto floor_div = [](std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
  };
  return {floor_div((n - t) * (n - t) * scale, 2 * n * n),
          scale / 2 + floor_div(t * (n - t) * scale, n * n), floor_div(t * t * scale, 2 * n * n)};
}

TEST_F(Scenes, SplineWeightsAtTheEndsAndTheMiddle) {
  constexpr u32 kP = 0x80162000, kOut = 0x80162100;
  // Unit points along the three axes give the three weights as the result's components.
  set_svec(kP, 1, 0, 0);
  // Points lie 8 bytes apart: three halfwords and a padding halfword.
  set_svec(kP + 8, 0, 1, 0);
  set_svec(kP + 16, 0, 0, 1);
  struct Case {
    s32 t, w0, w1, w2;
  };
  // At t = 0 the first two weights are equal and the third is 0, so the curve starts midway
  // between the first two points, and at 4096 it ends midway between the last two. That is why
  // consecutive segments sharing two points join without a gap.
  const Case cases[] = {{0, 32768, 32768, 0}, {2048, 8192, 49152, 8192}, {4096, 0, 32768, 32768}};
  for (const Case& c : cases) {
    args({static_cast<u32>(c.t), kP, kP + 8, kP + 16, kOut});
    run(kSpline);
    EXPECT_EQ(vec(kOut), (std::array<s32, 3>{c.w0, c.w1, c.w2})) << "t " << c.t;
  }
  // Three equal points: the point times the weights' sum, 65536 or at most 2 less.
  set_svec(kP, 100, -7, 3);
  set_svec(kP + 8, 100, -7, 3);
  set_svec(kP + 16, 100, -7, 3);
  // The exact weights add up to 65536 and each truncation loses less than 1, so the three together
  // lose at most 2.
  for (const s32 t : {0, 1, 1000, 2048, 3001, 4095}) {
    args({static_cast<u32>(t), kP, kP + 8, kP + 16, kOut});
    run(kSpline);
    // The x component is 100 times the weights' sum, so dividing recovers the sum, and the other
    // two axes must then agree with that same sum.
    const s32 sum = sword(kOut) / 100;
    EXPECT_GE(sum, 65534) << t;
    EXPECT_LE(sum, 65536) << t;
    EXPECT_EQ(vec(kOut), (std::array<s32, 3>{100 * sum, -7 * sum, 3 * sum})) << t;
  }
}

TEST_F(Scenes, SplineAgreesWithTheBasisFunctionsOnSeededPoints) {
  constexpr u32 kP = 0x80162000, kOut = 0x80162100;
  // A fixed seed gives the same points and parameters on each run, so a failing case number can be
  // run again.
  std::mt19937 random(153);
  // With coordinates of at most 16384 in size and weights adding up to no more than 65536, a
  // result stays within 2^30 and fits the signed output word. The parameter stops at 4095; the
  // table test above covers 4096.
  std::uniform_int_distribution<int> coordinate(-16384, 16383), parameter(0, 4095);
  for (int n = 0; n < 150; n++) {
    std::array<std::array<s16, 3>, 3> p{};
    for (auto& point : p) {
      for (auto& v : point) v = static_cast<s16>(coordinate(random));
    }
    for (u32 k = 0; k < 3; k++) set_svec(kP + 8 * k, p[k][0], p[k][1], p[k][2]);
    const s32 t = parameter(random);
    args({static_cast<u32>(t), kP, kP + 8, kP + 16, kOut});
    run(kSpline);
    const auto w = basis(t);
    for (u32 axis = 0; axis < 3; axis++) {
      // Worked out in 64 bits from the truncated weights. The comparison is exact, so a routine
      // that truncated the products instead of the weights would fail.
      const std::int64_t want = w[0] * p[0][axis] + w[1] * p[1][axis] + w[2] * p[2][axis];
      EXPECT_EQ(sword(kOut + 4 * axis), want) << "case " << n << " axis " << axis << " t " << t;
    }
  }
}

// Hardware attribute words: a texture page's x in 64s, y in 256s, rate and colour mode; a
// palette's x in 16s and its row.
u16 tpage(u32 mode, u32 rate, u32 x, u32 y) {
  // For mode 1, rate 3, x 832 and y 256 this is 13 + 16 + 96 + 128 = 253, or 0xFD.
  return static_cast<u16>(x / 64 | (y / 256) << 4 | rate << 5 | mode << 7);
}
// For x 256 and row 511 this is 16 + 32704, or 0x7FD0. x must be a multiple of 16, since the
// division drops the rest.
u16 clut(u32 x, u32 y) { return static_cast<u16>(x / 16 | y << 6); }

// One builder call and the look it must give: the rate passed in, the two attribute words and the
// colour. The plain translucent entry takes no rate, so its 0 only labels a failure.
struct Restyle {
  u32 entry;
  s32 rate;
  u16 page, palette;
  u8 r, g, b;
};

// Three of four quads are restyled, and the fourth in each buffer is a guard against a count taken
// one too far. The call names only the first buffer, so the builder can reach the second only
// through the object's pointers set just below.
TEST_F(Scenes, TranslucentBuildersRestyleOnlyTheLookAndCopyToTheSecondBuffer) {
  const Restyle cases[] = {
      {kTranslucent, 0, tpage(1, 3, 832, 256), clut(256, 511), 128, 128, 128},
      {kBlueTranslucent, 1, tpage(0, 1, 768, 256), clut(0, 511), 60, 60, 192},
      {kBlueTranslucent, 3, tpage(0, 3, 768, 256), clut(0, 511), 60, 60, 192},
  };
  const u32 o = object(0);
  set(o + 72, kQuadsA);
  set(o + 76, kQuadsB);
  for (const Restyle& c : cases) {
    // Both buffers are refilled for each case with different seeds; otherwise the previous case's
    // finished quads could hide a byte that this one failed to write.
    fill(kQuadsA, 4 * kQuadBytes, 3);
    fill(kQuadsB, 4 * kQuadBytes, 99);
    const auto before = bytes(kQuadsA, 4 * kQuadBytes);
    const auto fourth = bytes(kQuadsB + 3 * kQuadBytes, kQuadBytes);
    if (c.entry == kTranslucent) {
      run(kTranslucent, o, kQuadsA, 3);
    } else {
      args({o, kQuadsA, 3, static_cast<u32>(c.rate)});
      run(kBlueTranslucent);
    }
    for (u32 i = 0; i < 3; i++) {
      const u32 q = kQuadsA + kQuadBytes * i;
      // Starts from the quad's old bytes and changes only those of the look, so corner positions
      // and texture coordinates must come through untouched.
      auto want =
          std::vector<u8>(before.begin() + kQuadBytes * i, before.begin() + kQuadBytes * (i + 1));
      // The length byte counts the words after the tag word: 9 words and the tag make the 40 bytes
      // of a quad.
      want[3] = 9;
      want[4] = c.r;
      want[5] = c.g;
      want[6] = c.b;
      // The code of a flat textured quad, 0x2C, with the translucency bit 2 set.
      want[7] = 0x2E;
      // The palette word sits at byte 14 and the page word at byte 22, low byte first.
      want[14] = static_cast<u8>(c.palette);
      want[15] = static_cast<u8>(c.palette >> 8);
      want[22] = static_cast<u8>(c.page);
      want[23] = static_cast<u8>(c.page >> 8);
      EXPECT_EQ(bytes(q, kQuadBytes), want) << "quad " << i << " rate " << c.rate;
    }
    EXPECT_EQ(bytes(kQuadsA + 3 * kQuadBytes, kQuadBytes),
              std::vector<u8>(before.begin() + 3 * kQuadBytes, before.end()));
    // The copy must come after the restyling: the second buffer holds the finished quads, tags
    // included.
    EXPECT_EQ(bytes(kQuadsB, 3 * kQuadBytes), bytes(kQuadsA, 3 * kQuadBytes));
    EXPECT_EQ(bytes(kQuadsB + 3 * kQuadBytes, kQuadBytes), fourth);
  }
  // A count of 0 restyles and copies nothing.
  fill(kQuadsA, kQuadBytes, 5);
  fill(kQuadsB, kQuadBytes, 77);
  const auto a = bytes(kQuadsA, kQuadBytes), b = bytes(kQuadsB, kQuadBytes);
  run(kTranslucent, o, kQuadsA, 0);
  args({o, kQuadsA, 0, 1});
  run(kBlueTranslucent);
  EXPECT_EQ(bytes(kQuadsA, kQuadBytes), a);
  EXPECT_EQ(bytes(kQuadsB, kQuadBytes), b);
}

TEST_F(Scenes, QuadColoursWriteTheLowBytesOfTheCountedQuadsOnly) {
  struct Case {
    s32 count;
    u32 changed;
  };
  // A negative count must behave like 0 and not run on as a huge unsigned number.
  for (const Case c : {Case{2, 2}, Case{0, 0}, Case{-1, 0}}) {
    fill(kQuadsA, 3 * kQuadBytes, 11);
    auto want = bytes(kQuadsA, 3 * kQuadBytes);
    for (u32 i = 0; i < c.changed; i++) {
      want[kQuadBytes * i + 4] = 0xFF;
      want[kQuadBytes * i + 5] = 0x20;
      want[kQuadBytes * i + 6] = 0x80;
    }
    // 0x1FF and 0x380 do not fit a byte and must be stored as 0xFF and 0x80, without disturbing
    // the byte next to them.
    args({kQuadsA, static_cast<u32>(c.count), 0x1FF, 0x20, 0x380});
    run(kQuadColors);
    EXPECT_EQ(bytes(kQuadsA, 3 * kQuadBytes), want) << c.count;
  }
}

// ---- Start and leave ----

struct Pair {
  // Console addresses of an actor's two routines. A spawn stores the start at slot + 24 and the
  // update at slot + 28.
  u32 start, update;
};
// Pairs that more than one scene spawns, or one scene several times: the fade is slot 0 of each
// scene, and the frame pairs come last in all but scene 8.
constexpr Pair kFade{0x800923A8, 0x800925A0}, kFrame{0x80078948, 0x80078950};
constexpr Pair kFrameBillboards{0x80076A14, 0x80076A1C};
constexpr Pair kFlame{0x8007F8AC, 0x8007F968}, kPulse{0x80083214, 0x80083264};

// What one scene's start and leave must do. Both the loading and the leaving tests walk these
// rows, so a new scene needs only a row here and a case in the module's run_handler.
struct SceneRow {
  // In slot order: entry n must land in slot n. A repeated pair stands for several actors running
  // the same routines.
  u32 scene;
  std::vector<Pair> spawns;
  s32 fade_rate, fade_step;
  bool full_unpack, billboards, resets_encounters;
  // What the start loads: nothing, the effect bank alone, or the bank with music. The leave test
  // also uses it to decide whether a bank has to be removed and freed.
  enum { kNoSound, kBankOnly, kMusicToo } sound;
  // The position the start gives the player, with 12 fraction bits: 0x2000000 is 8192 units.
  std::array<s32, 3> point;
  u16 map, mode_word;
};

const std::vector<SceneRow>& scene_rows() {
  // Built on the first call and kept, so the tests can hold references into it.
  static const std::vector<SceneRow> rows = {
      {8,
       {kFade, {0x8007756C, 0x800776E0}, {0x80087710, 0x80087734}, {0x80071A50, 0x80071A58}},
       2,
       4,
       true,
       true,
       true,
       SceneRow::kNoSound,
       {0x7702000, -0x300000, 0x27C0000},
       17,
       7},
      {9,
       {kFade, {0x80077DC8, 0x80077E68}, {0x8007828C, 0x800783E8}, kFrame},
       1,
       4,
       false,
       false,
       false,
       SceneRow::kBankOnly,
       {0x2000000, -0x200000, 0x2000000},
       270,
       0},
      {10,
       {kFade,
        {0x80078E2C, 0x80078EA4},
        {0x800795E4, 0x80079778},
        {0x8007A144, 0x8007A1B4},
        {0x8007A410, 0x8007A430},
        {0x8007A568, 0x8007A570},
        {0x800794D8, 0x80079538},
        kFrame},
       2,
       16,
       false,
       false,
       true,
       SceneRow::kBankOnly,
       {0x2000000, -0x300000, 0x2000000},
       272,
       0},
      {12,
       {kFade,
        {0x8007C36C, 0x8007C3B8},
        {0x8007C724, 0x8007C7D8},
        {0x8007CC6C, 0x8007CD20},
        {0x8007CE84, 0x8007CF18},
        {0x8007D078, 0x8007D110},
        {0x8007D228, 0x8007D2B8},
        {0x8007D414, 0x8007D4A4},
        {0x8007D600, 0x8007D690},
        {0x8007D774, 0x8007D7FC},
        kFrame},
       2,
       16,
       false,
       false,
       true,
       SceneRow::kBankOnly,
       {0xD00000, -0xA0000, 0x400000},
       273,
       2},
      {13,
       {kFade,
        {0x8008032C, 0x80080370},
        {0x80080578, 0x80080600},
        {0x80080900, 0x80080944},
        {0x80080A28, 0x80080AC4},
        kFrameBillboards},
       2,
       16,
       false,
       true,
       true,
       SceneRow::kBankOnly,
       {0x4100000, -0x80000, 0x13C0000},
       132,
       2},
      {14,
       {kFade,
        {0x8007A9B4, 0x8007A9F8},
        {0x8007AD34, 0x8007ADD4},
        {0x8007B200, 0x8007B394},
        {0x8007B604, 0x8007B798},
        {0x8007BA08, 0x8007BA10},
        {0x8007BB60, 0x8007BBEC},
        kFrame},
       2,
       16,
       false,
       false,
       true,
       SceneRow::kBankOnly,
       {0x5BED000, -0xA0000, 0x62A8000},
       282,
       0},
      {15,
       {kFade,
        {0x8007DE14, 0x8007DE98},
        {0x8007E450, 0x8007E4E4},
        {0x8007ECA4, 0x8007EE34},
        kFlame,
        kFlame,
        kFlame,
        kFlame,
        kFlame,
        {0x8007FC8C, 0x8007FD30},
        kFrame},
       2,
       16,
       false,
       false,
       true,
       SceneRow::kMusicToo,
       {0x1000000, -0x40000, 0x3000000},
       417,
       0x21},
      {16,
       {kFade,
        {0x80081174, 0x800811C0},
        {0x800813E8, 0x80081470},
        {0x800817A0, 0x80081868},
        {0x800819C8, 0x80081B24},
        {0x80081C3C, 0x80081D80},
        {0x80081FB4, 0x80081FD8},
        kFrame},
       2,
       16,
       false,
       false,
       true,
       SceneRow::kMusicToo,
       {0x4000000, -0xC0000, 0x4000000},
       506,
       0},
      {17,
       {kFade,
        {0x800827C8, 0x80076B34},
        {0x800827EC, 0x800828DC},
        kPulse,
        kPulse,
        kPulse,
        kPulse,
        kPulse,
        {0x800834D0, 0x800834D8},
        kFrameBillboards},
       2,
       16,
       false,
       true,
       true,
       SceneRow::kMusicToo,
       {0x70A9000, -0x148000, 0x42AA000},
       617,
       2},
      {18,
       {kFade,
        {0x800838E8, 0x80076B34},
        {0x8008390C, 0x80083A00},
        {0x80083FE4, 0x80084068},
        kFrame},
       2,
       16,
       false,
       false,
       true,
       SceneRow::kBankOnly,
       {0x1800000, -0x100000, 0x1A00000},
       617,
       4},
  };
  return rows;
}

// Scene 15 enters by entry 1: the second of its fixed points and exit words (0x21 above).
class SceneLoading : public Scenes {
 protected:
  void SetUp() override {
    Scenes::SetUp();
    // Only the middle one of the three points may be used. With 12 fraction bits added, its
    // 0x1000, -0x40 and 0x3000 become the 0x1000000, -0x40000 and 0x3000000 of scene 15's row; the
    // other two differ, so a wrong index shows.
    set_svec(kScene15Points, 1, 2, 3);
    set_svec(kScene15Points + 8, 0x1000, -0x40, 0x3000);
    set_svec(kScene15Points + 16, 7, 8, 9);
    set_half(kScene15Exits, 0x11);
    set_half(kScene15Exits + 2, 0x21);
    set_half(kScene15Exits + 4, 0x31);
    set(kEntryIndex, 1);
  }
};

TEST_F(SceneLoading, EverySpawnTableFillsItsSlotsExactly) {
  for (const SceneRow& s : scene_rows()) {
    // The starts run one after another in the same memory, and slot() looks up the table anew
    // after each of them.
    run(kStart, s.scene);
    for (u32 n = 0; n < s.spawns.size(); n++) {
      EXPECT_EQ(word(slot(n) + 24), s.spawns[n].start) << "scene " << s.scene << " slot " << n;
      EXPECT_EQ(word(slot(n) + 28), s.spawns[n].update) << "scene " << s.scene << " slot " << n;
      // State 0 means that the spawn only fills the slot; the actor's own start has not been run
      // yet.
      EXPECT_EQ(half(slot(n)), 0u) << "state, scene " << s.scene << " slot " << n;
    }
    // The slot after the last spawn must have no update routine, which catches a table with an
    // entry too many.
    EXPECT_EQ(word(slot(static_cast<u32>(s.spawns.size())) + 28), 0u) << "scene " << s.scene;
  }
}

TEST_F(SceneLoading, EachSceneSetsItsFadeUnpackingSoundAndFixedPoint) {
  for (const SceneRow& s : scene_rows()) {
    set(kMenuRequested, 5);
    set(kViewKind, 3);
    // The menu request and view kind were just set to other values, so finding 0 afterwards proves
    // that the start clears them.
    run(kStart, s.scene);
    const std::string at = "scene " + std::to_string(s.scene);
    EXPECT_EQ(sword(kFadeRate), s.fade_rate) << at;
    EXPECT_EQ(sword(kFadeStep), s.fade_step) << at;
    // The last word packs the blend in its low half and the step in its high half. The blend
    // equals the scene's fade rate: scene 9 gives pair(1, 4), or 0x00040001.
    EXPECT_EQ(calls({kFadeSavedScreen}),
              std::vector{logged(kFadeSavedScreen, {64, 0, pair(s.fade_rate, 4)})})
        << at;
    EXPECT_EQ(word(kMenuRequested), 0u) << at;
    EXPECT_EQ(word(kViewKind), 0u) << at;
    EXPECT_EQ(word(kCloudHook), kCloudsMove) << at;
    // Each scene calls exactly one of the two unpacking routines, so these two counts are each
    // other's opposite.
    EXPECT_EQ(count(kUnpackAreaData), s.full_unpack ? 1u : 0u) << at;
    EXPECT_EQ(count(kUnpackSceneAreaData), s.full_unpack ? 0u : 1u) << at;
    EXPECT_EQ(count(kBillboardsResolve), s.billboards ? 1u : 0u) << at;
    EXPECT_EQ(count(kBillboardsAllocQuads), s.billboards ? 1u : 0u) << at;
    EXPECT_EQ(count(kEncounterReset), s.resets_encounters ? 1u : 0u) << at;
    EXPECT_EQ(count(kReadSoundBank), s.sound == SceneRow::kBankOnly ? 1u : 0u) << at;
    EXPECT_EQ(count(kReadSoundFiles), s.sound == SceneRow::kMusicToo ? 1u : 0u) << at;
    EXPECT_EQ(count(kStopMusic), s.sound == SceneRow::kMusicToo ? 1u : 0u) << at;
    EXPECT_EQ(calls({kAddEffectBank}), s.sound == SceneRow::kNoSound
                                           ? std::vector<call_log::Call>{}
                                           : std::vector{logged(kAddEffectBank, {kBank})})
        << at;
    EXPECT_EQ(vec(kPlayerPosition), s.point) << at;
    // Scene 8 alone starts emitters while loading: group 14 with no position, which the double
    // logs as a 0 word.
    EXPECT_EQ(calls({kStartEmitters}), s.scene == 8
                                           ? std::vector{logged(kStartEmitters, {14, 0, 0})}
                                           : std::vector<call_log::Call>{})
        << at;
  }
}

// Scene 9's start in full, from a pending read count of 4 and three queued terrain blocks.
TEST_F(SceneLoading, SceneNineStartsInItsOrder) {
  set(kPendingReads, 4);
  set(kQueuedCounts, 3);
  // Each spin takes one off the pending reads, so the two spins expected below bring 4 down to 2,
  // where the wait ends. The SetUp value of 2 therefore needs no spin.
  run(kStart, 9);
  // The order carries dependencies: the screen is copied and the drawing finished before the fade
  // uses the copy, and reads are synced before the effect bank is listed. The streaming round of
  // step, VSync and count appears four times for three queued blocks, since the count is tested
  // only after a step.
  const Tags want = {kInitDisplay,
                     kMoveImage,
                     kDrawSync,
                     kFadeSavedScreen,
                     kSpin,
                     kSpin,
                     kUnpackSceneAreaData,
                     kHeapAlloc,
                     kCullNormals,
                     kSyncReads,
                     kReadSoundBank,
                     kObjectsBuild,
                     kUploadAreaImage,
                     kUploadTerrainImage,
                     kSkyInit,
                     kCloudsScatter,
                     kTexAnimCreate,
                     kTexAnim2Create,
                     kHorizonInit,
                     kEffectsAllocSlots,
                     kSyncReads,
                     kAddEffectBank,
                     kSelectDirectory,
                     kTerrainResetAt,
                     kStreamStep,
                     kVSync,
                     kStreamCountQueued,
                     kStreamStep,
                     kVSync,
                     kStreamCountQueued,
                     kStreamStep,
                     kVSync,
                     kStreamCountQueued,
                     kStreamStep,
                     kVSync,
                     kStreamCountQueued,
                     kTerrainAllocPackets,
                     kEffectsAllocQuads,
                     kCloudsAllocQuads};
  EXPECT_EQ(tags(), want);
  // The visible 320 by 216 picture is copied to (704, 256).
  EXPECT_EQ(calls({kMoveImage})[0],
            logged(kMoveImage, {pair(0, 0), pair(320, 216), pair(704, 256)}));
  EXPECT_EQ(calls({kSelectDirectory})[0], logged(kSelectDirectory, {36, 0}));
  EXPECT_EQ(calls({kVSync})[0], logged(kVSync, {0}));
}

TEST_F(SceneLoading, TheStreamLoopStepsOnceWithNothingQueued) {
  set(kQueuedCounts, 0);
  // The loop tests its count at the bottom, so even an empty queue costs one step and one VSync.
  run(kStart, 10);
  EXPECT_EQ(count(kStreamStep), 1u);
  EXPECT_EQ(count(kVSync), 1u);
}

// Scenes 15 to 17: the music is created and played only after the upload's busy bit clears and
// the effect bank is listed; scene 8 is the order's other end, with no sound at all.
TEST_F(SceneLoading, MusicScenesWaitForTheUploadThenListTheBankAndPlay) {
  // The busy poll double clears the driver's flag on the third poll, so each scene starts again
  // with the flag clear.
  for (const u32 scene : {15u, 16u, 17u}) {
    set(kBusyPolls, 3);
    set(kQueuedCounts, 0);
    // Gives the buffer known contents that differ from the music, so the first 64 bytes prove the
    // copy and the next 32 prove that it stops at the file's size.
    fill(kMusicBuffer, 96, 0);
    const auto tail = bytes(kMusicBuffer + 64, 32);
    run(kStart, scene);
    Tags sound;
    for (const u32 t : tags()) {
      // Keeps only the calls whose order matters to sound, plus the stream step, which shows that
      // terrain streaming runs between loading the wave bank and waiting for the upload.
      if (t == kStopMusic || t == kReadSoundFiles || t == kSyncReads || t == kLoadWaveBank ||
          t == kBusyPoll || t == kHeapFree || t == kAddEffectBank || t == kFileSize ||
          t == kCreateSeq || t == kPlaySeq || t == kStreamStep) {
        sound.push_back(t);
      }
    }
    // The three busy polls come before the wave data is freed, so its memory stays allocated while
    // the upload runs. Creating and playing the sequence come last.
    const Tags want = {kSyncReads,     kStopMusic, kReadSoundFiles, kSyncReads, kLoadWaveBank,
                       kStreamStep,    kBusyPoll,  kBusyPoll,       kBusyPoll,  kHeapFree,
                       kAddEffectBank, kFileSize,  kCreateSeq,      kPlaySeq};
    EXPECT_EQ(sound, want) << scene;
    EXPECT_EQ(calls({kHeapFree})[0], logged(kHeapFree, {kWaveData})) << scene;
    EXPECT_EQ(calls({kFileSize})[0], logged(kFileSize, {7})) << scene;
    // The sequence is created from the music buffer, not from the file's own memory, so it does
    // not depend on the scene's heap.
    EXPECT_EQ(calls({kCreateSeq})[0], logged(kCreateSeq, {kMusicBuffer})) << scene;
    EXPECT_EQ(calls({kPlaySeq})[0], logged(kPlaySeq, {0x5E0, 127})) << scene;
    // The sequence and wave bank are kept in the mode kernel's words; scene 15's leave fades the
    // sequence it finds there.
    EXPECT_EQ(word(kMusicSeq), 0x5E0u) << scene;
    EXPECT_EQ(word(kMusicWaveBank), 0xBA4Cu) << scene;
    EXPECT_EQ(bytes(kMusicBuffer, 64), bytes(kMusicData, 64)) << scene;
    EXPECT_EQ(bytes(kMusicBuffer + 64, 32), tail) << scene;
  }
  // An upload already done: no poll waits.
  set(kBusyPolls, 0);
  // With no polls asked for, the file reading double never sets the busy flag, and the start goes
  // straight on to the music.
  run(kStart, 16);
  EXPECT_EQ(count(kBusyPoll), 0u);
  EXPECT_EQ(count(kPlaySeq), 1u);
}

// The file's size is the disc's: a sequence larger than the music buffer is cut to it.
TEST_F(SceneLoading, AMusicFileLargerThanTheBufferIsCutToIt) {
  // The first byte behind the buffer. The file is 256 bytes too long, so an uncut copy would
  // overwrite all 64 guard bytes here.
  constexpr u32 kAfter = kMusicBuffer + kMusicBufferBytes;
  set(kMusicFileSize, kMusicBufferBytes + 256);
  fill(kAfter, 64, 200);
  const auto after = bytes(kAfter, 64);
  run(kStart, 17);
  EXPECT_EQ(bytes(kAfter, 64), after);
  // A cut file is still played, not skipped.
  EXPECT_EQ(count(kPlaySeq), 1u);
}

TEST_F(SceneLoading, LeaveFreesTheSceneAndChoosesWhereTheGameContinues) {
  for (const SceneRow& s : scene_rows()) {
    // The leave frees what the start allocated and loaded, so each scene is started first.
    run(kStart, s.scene);
    // Taken before the leave runs, so the expected free does not depend on what the leave does
    // with the pointer.
    const u32 table = slots();
    // The camera's yaw, which the leave must pass on unchanged as the heading at the next map.
    set_half(kCameraAngle + 2, 0x0ABC);
    set(kNextSceneChosen, 0);
    run(kLeave, s.scene);
    const std::string at = "scene " + std::to_string(s.scene);
    std::vector<call_log::Call> frees;
    // The bank goes first, before the buffers, and only where the start loaded one. The slot table
    // is freed last.
    if (s.sound != SceneRow::kNoSound) frees.push_back(logged(kHeapFree, {kBank}));
    for (const u32 b : {kOt0, kOt1, kPackets0, kPackets1, kAreaBlock, table}) {
      frees.push_back(logged(kHeapFree, {b}));
    }
    EXPECT_EQ(calls({kHeapFree}), frees) << at;
    Tags want;
    if (s.scene == 15) want.push_back(kSeqFade);
    // Effects are stopped and the bank taken off the driver's list before its memory is freed, so
    // the driver is not left with a bank that is gone.
    if (s.sound != SceneRow::kNoSound)
      want.insert(want.end(), {kStopAllEffects, kRemoveEffectBank, kHeapFree});
    want.push_back(kObjectsFree);
    if (s.billboards) want.push_back(kBillboardsFreeQuads);
    // The six frees at the end are the two ordering tables, the two packet buffers, the area block
    // and the slot table; the bank's own free comes earlier.
    want.insert(want.end(), {kCloudsFree, kCloudsFreeQuads, kTexAnimFree, kTexAnim2Free,
                             kEffectsFreeSlots, kEffectsFreeQuads, kTerrainFreeBlocks, kHeapFree,
                             kHeapFree, kHeapFree, kHeapFree, kHeapFree, kHeapFree});
    EXPECT_EQ(tags(), want) << at;
    EXPECT_EQ(half(kMap), s.map) << at;
    EXPECT_EQ(half(kModeWord), s.mode_word) << at;
    EXPECT_EQ(half(kEntryHeading), 0x0ABC) << at;
    EXPECT_EQ(word(kNextSceneChosen), 1u) << at;
  }
  // The log still holds scene 18's leave, the last of the loop. The leave of 15 that follows fades
  // sequence 0x5E0, which the music scenes started in the loop left in the mode kernel's word.
  EXPECT_EQ(calls({kSeqFade}), std::vector<call_log::Call>{});
  run(kLeave, 15);
  EXPECT_EQ(calls({kSeqFade}), std::vector{logged(kSeqFade, {0x5E0, 0, 240})});
}

// ---- Scene 8's camera ----

constexpr u32 kWantedPitch = 40, kWantedYaw = 44, kShownPitch = 56, kShownYaw = 60;

class LookAround : public Scenes {
 protected:
  void SetUp() override {
    Scenes::SetUp();
    // The slots must exist before the camera's start, which writes its state into slot 1.
    run(kAllocSlots);
    set_vec(kPlayerPosition, 0x1234000, -0x300000, 0x777000);
    // The last run of the fixture, so a test that runs nothing itself still sees the start's calls
    // in the log.
    EXPECT_EQ(run(kScene8CameraStart, 1), 1u);
  }
  s32 wanted_pitch() const { return sword(slot(1) + kWantedPitch); }
  s32 wanted_yaw() const { return sword(slot(1) + kWantedYaw); }
  s32 shown_pitch() const { return sword(slot(1) + kShownPitch); }
  s32 shown_yaw() const { return sword(slot(1) + kShownYaw); }
  // Sets both pad words each time, so no button carries over from the frame before.
  u32 frame(u16 held, u16 pressed = 0) {
    set_half(kPadHeld, held);
    set_half(kPadPressed, pressed);
    return run(kScene8CameraUpdate, 1);
  }
};

TEST_F(LookAround, StartStandsTheEyeAtTheTarget) {
  // -128 and 512 are whole angle units; the slot holds the same angles shifted up by 12, so -128
  // is -0x80000 there.
  EXPECT_EQ(svec(kCameraAngle), (std::array<s16, 3>{-128, 512, 0}));
  EXPECT_EQ(sword(kCameraDistance), 0x400000);
  EXPECT_EQ(sword(kViewCenterY), 120);
  EXPECT_EQ(word(kViewKind), 0u);
  EXPECT_EQ(vec(kCamera), (std::array<s32, 3>{0x1234000, -0x300000, 0x777000}));
  EXPECT_EQ(wanted_pitch(), -0x80000);
  EXPECT_EQ(wanted_yaw(), 512 << 12);
  EXPECT_EQ(shown_pitch(), -0x80000);
  EXPECT_EQ(shown_yaw(), 512 << 12);
  EXPECT_EQ(calls({kPlaceOrbit}), std::vector{logged(kPlaceOrbit, {0x400000, pair(-128, 512), 0})});
  // The orbit's eye and point swapped.
  EXPECT_EQ(svec(kViewSetup), (std::array<s16, 3>{kOrbitAt[0], kOrbitAt[1], kOrbitAt[2]}));
  // The orbit routine puts the eye on a circle round the target. Swapping the two points puts the
  // eye at the target, looking out, so the player looks round from a fixed spot.
  EXPECT_EQ(svec(kViewSetup + 8), (std::array<s16, 3>{kOrbitEye[0], kOrbitEye[1], kOrbitEye[2]}));
}

TEST_F(LookAround, ButtonsTiltAndTurnOneStepAFrame) {
  constexpr u16 kUp = 0x1000, kDown = 0x4000, kLeft = 0x8000, kRight = 0x2000, kL1 = 4, kR1 = 8;
  struct Case {
    u16 held;
    s32 pitch, yaw;  // change of the wanted angles
  };
  // A tilt step is 8 angle units and a turn step 16. Left and L1 together still turn one step, not
  // two, and opposite buttons cancel out.
  const Case cases[] = {
      {0, 0, 0},
      {kUp, 0x8000, 0},
      {kDown, -0x8000, 0},
      {kUp | kDown, 0, 0},
      {kLeft, 0, -0x10000},
      {kL1, 0, -0x10000},
      {kLeft | kL1, 0, -0x10000},
      {kRight, 0, 0x10000},
      {kR1, 0, 0x10000},
      {kLeft | kRight, 0, 0},
      {kL1 | kR1, 0, 0},
      {kRight | kR1, 0, 0x10000},
  };
  for (const Case& c : cases) {
    // Puts the wanted angles back for each case so the steps do not add up; the pitch also starts
    // well away from its bounds.
    set_s(slot(1) + kWantedPitch, -0x80000);
    set_s(slot(1) + kWantedYaw, 0x200000);
    frame(c.held);
    EXPECT_EQ(wanted_pitch(), -0x80000 + c.pitch) << std::hex << c.held;
    EXPECT_EQ(wanted_yaw(), 0x200000 + c.yaw) << std::hex << c.held;
  }
}

TEST_F(LookAround, PitchStopsAtItsTwoUnequalBounds) {
  // From -0x80000 up to 0x18000 is 0x98000, or 19 steps of 0x8000. The 18th leaves the pitch at
  // 0x10000, still inside the bound.
  for (int n = 1; n <= 19; n++) {
    frame(0x1000);
    if (n == 18) {
      EXPECT_LT(wanted_pitch(), 0x18000);
    }
  }
  EXPECT_EQ(wanted_pitch(), 0x18000);
  frame(0x1000);
  EXPECT_EQ(wanted_pitch(), 0x18000);
  set_s(slot(1) + kWantedPitch, -0x80000);
  // From -0x80000 down to -0x180000 is 0x100000, or 32 steps, so the camera tilts much further one
  // way than the other.
  for (int n = 1; n <= 32; n++) {
    frame(0x4000);
    if (n == 31) {
      EXPECT_GT(wanted_pitch(), -0x180000);
    }
  }
  EXPECT_EQ(wanted_pitch(), -0x180000);
  frame(0x4000);
  EXPECT_EQ(wanted_pitch(), -0x180000);
}

TEST_F(LookAround, EasingByAnEighthStopsShortOnlyFromBelow) {
  // From below the shown yaw creeps up and stalls 7 or less short; from above it lands.
  set_s(slot(1) + kShownYaw, 0);
  set_s(slot(1) + kWantedYaw, 1000);
  set_s(slot(1) + kShownPitch, -0x80000);
  for (int n = 0; n < 200; n++) frame(0);
  EXPECT_LT(shown_yaw(), 1000);
  EXPECT_GE(shown_yaw(), 1000 - 7);
  // A difference of 7 or less has an eighth of 0 once rounded down, so nothing moves any more.
  const s32 stalled = shown_yaw();
  frame(0);
  EXPECT_EQ(shown_yaw(), stalled);
  set_s(slot(1) + kShownYaw, 2000);
  // A negative difference rounds down to at least -1, so each frame still moves the angle until it
  // lands exactly.
  for (int n = 0; n < 200; n++) frame(0);
  EXPECT_EQ(shown_yaw(), 1000);
  // One difference moves both: the pitch's eighth of -64 with the yaw's eighth of 7 (0).
  set_s(slot(1) + kShownPitch, -0x80000 + 64);
  set_s(slot(1) + kShownYaw, 993);
  frame(0);
  EXPECT_EQ(shown_pitch(), -0x80000 + 56);
  EXPECT_EQ(shown_yaw(), 993);
  // A first frame of a turn moves the shown yaw by an eighth of the step.
  set_s(slot(1) + kShownYaw, 0x200000);
  set_s(slot(1) + kWantedYaw, 0x200000);
  frame(0x8000);
  // The wanted yaw moves first and the easing follows in the same frame: the new difference of
  // -0x10000 gives -0x2000 at once.
  EXPECT_EQ(shown_yaw(), 0x200000 - 0x2000);
}

TEST_F(LookAround, CrossEndsTheSceneAfterTheFramesTurnAndPlacement) {
  set(kLoopRunning, 1);
  set(kLoopResult, 9);
  // Left is held while Cross is newly pressed. The turn and the orbit placement are still done in
  // the frame that stops the loop.
  EXPECT_EQ(frame(0x8000, 0x0040), 1u);
  EXPECT_EQ(word(kLoopRunning), 0u);
  EXPECT_EQ(word(kLoopResult), 0u);
  EXPECT_EQ(wanted_yaw(), (512 << 12) - 0x10000);
  EXPECT_EQ(count(kPlaceOrbit), 1u);
  // Held Cross alone does not end it.
  set(kLoopRunning, 1);
  // Ending needs a new press, so a button still down from before the scene does not close it at
  // once.
  frame(0x0040, 0);
  EXPECT_EQ(word(kLoopRunning), 1u);
}

TEST_F(LookAround, TheHalfTurnFollowsThePlacement) {
  struct Case {
    s32 shown_yaw;
    s16 placed, shown;
  };
  // Half a turn is 2048, added and then wrapped to 0 to 4095: -16 becomes 2032, and 3000 becomes
  // 5048, wrapped to 952. The orbit is placed with the yaw before this turn.
  const Case cases[] = {{512 << 12, 512, 2560}, {-16 << 12, -16, 2032}, {3000 << 12, 3000, 952}};
  for (const Case& c : cases) {
    // Shown and wanted angles are made equal so that easing changes nothing and the placed angle
    // is exact.
    set_s(slot(1) + kShownYaw, c.shown_yaw);
    set_s(slot(1) + kWantedYaw, c.shown_yaw);
    set_s(slot(1) + kShownPitch, -0x40000);
    set_s(slot(1) + kWantedPitch, -0x40000);
    frame(0);
    EXPECT_EQ(calls({kPlaceOrbit}),
              std::vector{logged(kPlaceOrbit, {0x400000, pair(-64, c.placed), 0})})
        << c.shown_yaw;
    EXPECT_EQ(shalf(kCameraAngle), -64);
    EXPECT_EQ(shalf(kCameraAngle + 2), c.shown) << c.shown_yaw;
    EXPECT_EQ(svec(kViewSetup), (std::array<s16, 3>{kOrbitAt[0], kOrbitAt[1], kOrbitAt[2]}));
    EXPECT_EQ(calls({kGeomScreen}), std::vector{logged(kGeomScreen, {300})});
  }
}

// ---- Scene 9's camera and rig ----

class RigFlight : public Scenes {
 protected:
  void SetUp() override {
    Scenes::SetUp();
    run(kAllocSlots);
    // A path whose points lie apart along x, the end mark on point 11.
    for (u32 k = 0; k < 12; k++) {
      // Point k is (100k, -10k, 30), so an eye position tells which points it was blended from.
      // The fourth halfword is the end mark, -1 on the last point alone.
      set_svec(kPathPoints + 8 * k, static_cast<s16>(100 * k), static_cast<s16>(-10 * k),
               static_cast<s16>(30), k == 11 ? -1 : 0);
    }
    set_vec(kCamera, 0x2000000, -0x200000, 0x2000000);
    set(kGroundDistance, 80);
    EXPECT_EQ(run(kScene9CameraStart, 1), 1u);
  }
  // The distance along the path, with 4096 to a segment: the high bits choose the segment and the
  // low 12 bits are the spline's parameter.
  s32 position() const { return sword(slot(1) + 80); }
  s32 speed() const { return sword(slot(1) + 88); }
  s16 phase() const { return shalf(slot(1) + 32); }
  void frame() { EXPECT_EQ(run(kScene9CameraUpdate, 1), 1u); }
  // Runs frames until the scene ends (at most `limit`): the frame phase 6 began and the frame
  // the loop stopped, 0 for never; the sound calls of the frame the fade began.
  struct Run {
    int fading_from = 0, ended_at = 0;
  };
  Run fly(int limit, std::vector<call_log::Call>* fade_calls) {
    Run r;
    for (int n = 1; n <= limit; n++) {
      set(kLoopRunning, 1);
      frame();
      if (r.fading_from == 0 && phase() == 6) {
        r.fading_from = n;
        // The log is cleared by the next frame's run, so the calls must be copied in the frame the
        // phase changes.
        if (fade_calls != nullptr) *fade_calls = calls({kSlideEffectVolume, kSetEffectVolume});
      }
      if (word(kLoopRunning) == 0) {
        r.ended_at = n;
        return r;
      }
    }
    // Reached only when the scene did not end within the limit; ended_at is then still 0.
    return r;
  }
};

TEST_F(RigFlight, CameraStartPlaysTheEngineOfTheCurrentBank) {
  EXPECT_EQ(calls({kPlayEffect}), std::vector{logged(kPlayEffect, {kEngine})});
  EXPECT_EQ(sword(kViewCenterY), 120);
  EXPECT_EQ(sword(kCameraDistance), 0x200000);
  EXPECT_EQ(word(kViewKind), 1u);
  EXPECT_EQ(phase(), 0);
  // The number of speeding-up frames, counted out by the next test.
  EXPECT_EQ(shalf(slot(1) + 34), 24);
}

TEST_F(RigFlight, SpeedingUpAddsFifteenHundredThenTheCruisingStep) {
  // These 24 frames match the count the start stored. The emitters wait for the frame that enters
  // phase 1, the same one that first adds 128.
  for (int n = 1; n <= 24; n++) {
    frame();
    EXPECT_EQ(phase(), 0) << n;
    EXPECT_EQ(count(kStartEmitters), 0u) << n;
  }
  EXPECT_EQ(position(), 1500);
  frame();
  EXPECT_EQ(position(), 1500 + 128);
  EXPECT_EQ(speed(), 128);
  EXPECT_EQ(phase(), 1);
  // The emitters start at the camera's whole-unit position plus (50, -13, -112): 8192 + 50, -512 -
  // 13 and 8192 - 112.
  const u32 x = (0x2000000u >> 12) + 50, z = (0x2000000u >> 12) - 112;
  EXPECT_EQ(calls({kStartEmitters}),
            std::vector{logged(kStartEmitters, {8, pair(x, -525), pair(z, 0)})});
}

TEST_F(RigFlight, TheEyeFollowsThePathAndTheLoudnessTheDistance) {
  frame();
  // Position 0: the midpoint of points 0 and 1, its z turned round; the point above the target.
  EXPECT_EQ(svec(kViewSetup), (std::array<s16, 3>{50, -5, -30}));
  EXPECT_EQ(svec(kViewSetup + 8), (std::array<s16, 3>{0, -512, 0}));
  EXPECT_EQ(vec(kViewSetup + 16), (std::array<s32, 3>{0, -4096, 0}));
  EXPECT_EQ(
      calls({kLookAt, kMatrixAngles}),
      (std::vector{logged(kLookAt, {}), logged(kMatrixAngles, {kCameraMatrix, kCameraAngle})}));
  // The sound's distance runs from the look-at point to the eye, with both turned back to 12
  // fraction bits. The double logs the first point's y and the second's x and z.
  EXPECT_EQ(calls({kGroundDistanceCall}),
            std::vector{logged(kGroundDistanceCall, {static_cast<u32>(-512 * 4096), 50 * 4096,
                                                     static_cast<u32>(-30 * 4096)})});
  struct Case {
    s32 distance, volume;
  };
  // The volume is 135 less an eighth of the distance, rounded down: 80 gives 125 and 1087 gives 0.
  // It is not held at 0, so 1088 passes -1 on to the sound routine.
  for (const Case c :
       {Case{80, 125}, Case{0, 135}, Case{1087, 0}, Case{1088, -1}, Case{4000, -365}}) {
    set(kGroundDistance, static_cast<u32>(c.distance));
    frame();
    EXPECT_EQ(calls({kSetEffectVolume}),
              std::vector{logged(kSetEffectVolume, {kEngine, static_cast<u32>(c.volume)})})
        << c.distance;
  }
}

TEST_F(RigFlight, AtThePathsEndTheSoundFadesAndTheSceneEndsEightyFramesLater) {
  std::vector<call_log::Call> at_fade;
  // The limit is only a guard against a flight that never ends.
  const Run r = fly(2000, &at_fade);
  ASSERT_GT(r.fading_from, 0);
  EXPECT_GE(position(), 0x8400);
  EXPECT_EQ(speed(), 0);
  EXPECT_EQ(at_fade, std::vector{logged(kSlideEffectVolume, {kEngine, 0, 256})});
  // The camera asks for the darkening by writing request 13 into slot 0, the fade's slot.
  EXPECT_EQ(shalf(slot(0) + 4), 13);
  EXPECT_EQ(sword(kFadeRate), 2);
  EXPECT_EQ(sword(kFadeStep), 4);
  // The camera counts these 80 frames itself.
  EXPECT_EQ(r.ended_at, r.fading_from + 80);
  EXPECT_EQ(word(kLoopResult), 0u);
  EXPECT_EQ(phase(), 6);
}

TEST_F(RigFlight, PhasesBrakeToTwentyFourThenFour) {
  std::vector<std::pair<s16, s32>> seen;  // phase and speed at each change of phase
  std::vector<int> changed_at;            // the frame of each change
  s16 last = phase();
  for (int n = 1; n <= 2000 && phase() != 6; n++) {
    frame();
    if (phase() != last) {
      seen.push_back({phase(), speed()});
      changed_at.push_back(n);
      last = phase();
      // Positions at which braking begins. They are lower bounds, as a frame's step can carry the
      // camera a little past the mark.
      if (phase() == 2) {
        EXPECT_GE(position(), 0x6000);
      }
      if (phase() == 4) {
        EXPECT_GE(position(), 0x8000);
      }
    }
  }
  // Phases 3 and 5 begin once braking has reached 24 and 4; phase 6 stops the camera.
  const std::vector<std::pair<s16, s32>> want = {{1, 128}, {2, 128}, {3, 24},
                                                 {4, 24},  {5, 4},   {6, 0}};
  EXPECT_EQ(seen, want);
  // Braking ends on the frame that reaches its speed: 128 to 24 by 2 is 52 frames, 24 to 4 by 1
  // is 20.
  ASSERT_EQ(changed_at.size(), want.size());
  EXPECT_EQ(changed_at[2] - changed_at[1], 52);
  EXPECT_EQ(changed_at[4] - changed_at[3], 20);
}

TEST_F(RigFlight, AnEarlyEndMarkFreezesTheEyeButNotTheFlight) {
  // Segment n blends points n to n + 2, so a mark on point 3 is first met in segment 1, that is
  // from position 0x1000 on.
  set_half(kPathPoints + 8 * 3 + 6, 0xFFFF);  // segment 1's third point
  // The first 24 frames give 1500 and the next 26 add 128 each, so the position is 4828, past the
  // 4096 where segment 1 begins.
  for (int n = 0; n < 50; n++) frame();
  ASSERT_GE(position(), 0x1000);
  const auto eye = bytes(kViewSetup, 32);
  const s32 was = position();
  frame();
  EXPECT_EQ(bytes(kViewSetup, 32), eye);
  EXPECT_GT(position(), was);
  // The view is still set up each frame from the frozen eye, so the picture keeps being drawn.
  EXPECT_EQ(count(kLookAt), 1u);
  EXPECT_EQ(count(kMatrixAngles), 1u);
}

TEST_F(RigFlight, ALostFadeRequestStillEndsTheScene) {
  set_half(slot(0) + 4, 5);  // slot 0 busy with another request
  const Run r = fly(2000, nullptr);
  ASSERT_GT(r.fading_from, 0);
  // The busy request must not be overwritten. The scene ends all the same, because its end depends
  // on the camera's own count and not on the fade.
  EXPECT_EQ(shalf(slot(0) + 4), 5);
  EXPECT_EQ(r.ended_at, r.fading_from + 80);
}

class Rig : public Scenes {
 protected:
  void SetUp() override {
    Scenes::SetUp();
    run(kAllocSlots);
    // A z of 0x80000 is 128 units, small enough for the flight to cross the map's edge within the
    // wrap test's 64 frames.
    set_vec(kPlayerPosition, 0x1000000, -0x200000, 0x80000);
    set(kPlayerPosition + 12, 0x5151);
    set_vec(kTerrainOrigin, 0, 0, 0x400000);
    EXPECT_EQ(run(kScene9RigStart, 2), 1u);
  }
  // The angles a part's rotation was built from (the double writes them into its first row).
  std::array<s16, 3> angles_of(u32 n) const { return svec(object(n) + 32); }
};

TEST_F(Rig, StartLinksThePartsAndTakesTheFixedPoint) {
  std::vector<call_log::Call> want;
  for (u32 i = 1; i <= 13; i++) want.push_back(logged(kObjectsLink, {0, i}));
  EXPECT_EQ(calls({kObjectsLink}), want);
  EXPECT_EQ(vec(slot(2) + 40), (std::array<s32, 3>{0x1000000, -0x200000, 0x80000}));
  // The fourth word of the position is copied too, into the slot and the camera alike.
  EXPECT_EQ(word(slot(2) + 52), 0x5151u);
  EXPECT_EQ(vec(kCamera), (std::array<s32, 3>{0x1000000, -0x200000, 0x80000}));
  EXPECT_EQ(word(kCamera + 12), 0x5151u);
}

TEST_F(Rig, EachFrameMovesTheRigAndSpinsItsParts) {
  run(kScene9RigUpdate, 2);
  // A frame takes 0x4000, or 4 units, off z. The terrain's origin moves by the same amount, and
  // the camera stays on the rig.
  EXPECT_EQ(vec(slot(2) + 40), (std::array<s32, 3>{0x1000000, -0x200000, 0x7C000}));
  EXPECT_EQ(sword(kTerrainOrigin + 8), 0x3FC000);
  // The object's position is in whole units, the slot's value shifted down by 12: 0x7C000 becomes
  // 0x7C.
  EXPECT_EQ(vec(object(0) + 8), (std::array<s32, 3>{0x1000, -0x200, 0x7C}));
  EXPECT_EQ(vec(kCamera), vec(slot(2) + 40));
  // Three spins start at 0, 512 and 768 and gain 64, 96 and 80 a frame. The different starts and
  // steps show which spin a part follows and on which axis.
  const s16 a = 64, b = 512 + 96, c = 768 + 80;
  for (const u32 n : {1u, 2u, 3u}) EXPECT_EQ(angles_of(n), (std::array<s16, 3>{0, 0, c})) << n;
  for (const u32 n : {4u, 5u}) EXPECT_EQ(angles_of(n), (std::array<s16, 3>{0, c, 0})) << n;
  for (const u32 n : {6u, 8u, 10u, 12u})
    EXPECT_EQ(angles_of(n), (std::array<s16, 3>{0, a, 0})) << n;
  for (const u32 n : {7u, 9u, 11u, 13u})
    EXPECT_EQ(angles_of(n), (std::array<s16, 3>{0, b, 0})) << n;
  EXPECT_EQ(angles_of(0), (std::array<s16, 3>{0, 0, 0}));
}

TEST_F(Rig, TheSpinsWrapAndThePositionWrapsAtTheMapsEdge) {
  for (int n = 1; n <= 64; n++) run(kScene9RigUpdate, 2);
  EXPECT_EQ(sword(slot(2) + 80), 0);                       // A: 64 x 64
  // 512 + 6144 is 6656, wrapped to 2560; the third spin reaches 5888, wrapped to 1792.
  EXPECT_EQ(sword(slot(2) + 88), (512 + 96 * 64) % 4096);  // B
  EXPECT_EQ(sword(slot(2) + 96), (768 + 80 * 64) % 4096);  // C
  // 128 units less 64 steps of 4 lies below 0: wrapped into the 16-block map.
  EXPECT_EQ(sword(slot(2) + 48), 0x80000 - 64 * 0x4000 + (16 << 23));
  EXPECT_EQ(sword(object(0) + 16), sword(slot(2) + 48) >> 12);
}

}  // namespace
}  // namespace worldmap_scenes_test
