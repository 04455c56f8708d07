// The free-roaming map's start and leave and the three frame drawers in the translated module,
// over the real slots, wrap-around, copies and geometry, every other routine a logging double.
// Expected orders, places and snapshots are written from the handlers' rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "field/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/shared/host/call_log.h"
#include "worldmap/global_addresses.h"
#include "worldmap_open_map_ids.h"

namespace worldmap_open_map_test {
namespace {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
using Tags = std::vector<u32>;

// World-map globals.
constexpr u32 kResuming = game_globals::worldmap_resuming,
              kOpenMapActors = game_globals::worldmap_open_map_actors,
              kAreaActorLists = game_globals::worldmap_area_actor_lists;
constexpr u32 kEntryIndex = game_globals::worldmap_entry_index,
              kArrivalPoints = game_globals::worldmap_arrival_points;
constexpr u32 kPlayerPosition = game_globals::worldmap_player_position,
              kPlayerHeading = game_globals::worldmap_player_heading;
constexpr u32 kAreaIndex = game_globals::worldmap_area_index,
              kMovementMode = game_globals::worldmap_movement_mode,
              kLoopResult = game_globals::worldmap_loop_result;
constexpr u32 kWaveBank = game_globals::worldmap_wave_bank, kMusic = game_globals::worldmap_music,
              kFlightMusic = game_globals::worldmap_flight_music;
constexpr u32 kMusicFile = game_globals::worldmap_music_file,
              kFlightMusicFile = game_globals::worldmap_flight_music_file;
constexpr u32 kSlotTable = game_globals::worldmap_actor_slots;
constexpr u32 kFollowTarget = game_globals::worldmap_camera_follow_target,
              kFollowHeading = game_globals::worldmap_camera_follow_heading;
constexpr u32 kPeriod = game_globals::worldmap_encounter_period,
              kTimerCount = game_globals::worldmap_encounter_timer_count,
              kReroll = game_globals::worldmap_encounter_reroll_timer;
constexpr u32 kTimers = game_globals::worldmap_encounter_timers,
              kTrail = game_globals::worldmap_trail_points,
              kTrailIndex = game_globals::worldmap_trail_index;
constexpr u32 kCameraAngle = game_globals::worldmap_camera_angle,
              kCameraDistance = game_globals::worldmap_camera_distance,
              kViewCenterY = game_globals::worldmap_view_center_y;
constexpr u32 kTerrainOrigin = game_globals::worldmap_terrain_origin,
              kBlockCell = game_globals::worldmap_camera_block_cell,
              kCamera = game_globals::worldmap_camera;
constexpr u32 kTerrainMatrix = game_globals::worldmap_terrain_matrix,
              kBlockTable = game_globals::worldmap_terrain_blocks;
constexpr u32 kWavePhaseX = game_globals::worldmap_wave_phase_x,
              kWavePhaseZ = game_globals::worldmap_wave_phase_z;
constexpr u32 kDisplayBuffers = game_globals::worldmap_display_buffers,
              kCurrentDisplay = game_globals::worldmap_current_display_buffer;
constexpr u32 kAreaData = game_globals::worldmap_area_data,
              kCharacterModels = game_globals::worldmap_character_models,
              kGearModels = game_globals::worldmap_gear_models;
constexpr u32 kStreamDisc = game_globals::worldmap_stream_disc_buffer,
              kStreamHost = game_globals::worldmap_stream_host_buffer,
              kDrainBuffer = game_globals::worldmap_stream_drain_buffer;
constexpr u32 kPathWindow = game_globals::worldmap_path_window,
              kDestinationWindow = game_globals::worldmap_destination_window;
constexpr u32 kCameraMatrix = game_globals::worldmap_camera_matrix,
              kCrossedEdges = game_globals::worldmap_terrain_crossed_edges,
              kViewKind = game_globals::worldmap_view_kind;
constexpr u32 kBlocksX = game_globals::worldmap_area_blocks_x,
              kBlocksZ = game_globals::worldmap_area_blocks_z;
// The mode kernel's, the sound driver's, the sprites' and the game data's words.
constexpr u32 kMusicSeq = game_globals::mode_music_seq,
              kCachedSeq = game_globals::mode_music_cached_seq,
              kMusicWaveBank = game_globals::mode_music_wave_bank;
// The start copies the chosen music file into this buffer. 12800 bytes is the most it may write
// there; a longer file is cut.
constexpr u32 kMusicBuffer = game_globals::mode_music_buffer, kMusicBufferBytes = 12800;
constexpr u32 kRidingLock = game_globals::field_mode_gear_riding_lock,
              kEffectBank = game_globals::field_sound_effect_bank;
constexpr u32 kPcFileNames = game_globals::cd_pc_file_names;
// The saved return block, addressed by offset throughout the tests: ground x, z and heading at 0,
// 2 and 4, flying x, y, z and heading at 12 to 18, flag bits at 20, the reposition request at 22
// and the overlay's hide word at 34. The places are signed halves in whole units. The top bit of
// the entry word is set when a leave has saved the snapshot.
constexpr u32 kReturn = game_globals::game_data + 0x1820,
              kEntryWord = game_globals::game_data + 0x231C + 4;
// The snapshot is the 64 slots of 128 bytes, 8192 in all, followed by the world's words. Its last
// field is the camera at 8940, 16 bytes long, which gives the total of 8956.
constexpr u32 kSnapshot = game_globals::field_area, kSnapshotBytes = 8956;
// Where the host puts the lists, the music files and the sprites.
constexpr u32 kHeapBase = 0x80100000, kGroundMusic = 0x80140000, kFlightMusicData = 0x80150000;
constexpr u32 kArrivals = 0x80160000, kAreaList = 0x80161000, kSprites = 0x80090000;
constexpr u32 kSpriteBytes = 180, kSlotBytes = 128;
// Ordering table and packet area of the two display buffers. SetUp stores them at offsets 112 and
// 116 of the 120-byte buffer records, so the address in a logged terrain call tells which buffer
// was drawn into.
constexpr u32 kOt0 = 0x80170000, kPackets0 = 0x80171000, kOt1 = 0x80172000, kPackets1 = 0x80173000;
// Slot offsets.
constexpr u32 kSlotState = 0, kSlotStart = 24, kSlotUpdate = 28, kHidden = 36, kPosition = 40,
              kHeading = 72;
constexpr u32 kSprite = 76, kFacing = 92;
// One world unit in the 12-bit fixed point that positions use: 3000 units are stored as 3000 *
// 4096.
constexpr s32 kUnit = 4096;

// The resume routines' code addresses of the fixed slots.
constexpr u32 kFadeStart = 0x800923A8, kFinishAtOnce = 0x80071A50;
// A slot that a resume gives a new start routine, and that routine's address. The slot's state
// halfword goes back to zero with it, while the rest of the slot stays as restored.
struct Rekind {
  u32 slot, start;
};
// Re-kinded on a resume whatever the area. Slots 9 to 11 are absent, so they keep the start
// routine the snapshot holds.
constexpr Rekind kEveryArea[] = {{0, kFadeStart},  {1, 0x8008A52C},  {2, 0x8008B498},
                                 {3, 0x8008BD1C},  {4, 0x8008C6EC},  {5, 0x8008D520},
                                 {6, 0x8008DE9C},  {7, 0x8008E4F4},  {8, 0x800907C4},
                                 {12, 0x80092BE4}, {13, 0x80092DF8}, {14, kFinishAtOnce}};
// Re-kinded in some areas only: slots 15 and 16 in areas 3, 4, 5 and 7, slot 17 in areas 4, 5, 7
// and 8, by the cases of FixedSlotsReKindedByArea.
constexpr Rekind kFerry{15, 0x80087F60}, kAirship{16, 0x8008868C}, kRollingPair{17, 0x800879E0};
// Expected in area 4 alone among the areas tested.
constexpr Rekind kObject69{19, 0x80088C90};

// Fixture for all the tests here. SetUp writes a world in which a fresh start runs through without
// waiting for reads or sound, and the helpers write the lists and read the call log back. Memory
// carries over between runs of one test, so a test that loops has to put back what the last run
// changed.
class OpenMap : public qel_testkit::ModuleTest {
 protected:
  OpenMap() {}

  // Two pending reads are as many as the start accepts without spinning, so a test that wants
  // spins has to raise the number. The created sequence and the wave bank result are arbitrary
  // marks that the expectations look for later.
  void SetUp() override {
    set(kHeapNext, kHeapBase);
    set(kPendingReads, 2);
    set(kQueuedCounts, 1);
    set(kCreatedSeq, 0x5E0);
    set(kWaveBankResult, 0xBA4C);
    set(kWaveBank, 0x80130000);
    set(kEffectBank, 0x80131000);
    set(kMusic, kGroundMusic);
    set(kFlightMusic, kFlightMusicData);
    set(kMusicFile, 7);
    set(kFlightMusicFile, 8);
    // File numbers 7 and 8 match the ground and flight music files set above. Both need a size
    // here, because the double answers with whatever the table holds.
    set_file_size(7, 64);
    set_file_size(8, 64);
    // The two patterns share no byte value: ground music runs from 0x10 to 0x4F and flight music
    // from 0xA0 to 0xDF, so a copy from the wrong file cannot pass.
    for (u32 k = 0; k < 64; k++) {
      memory[kGroundMusic + k] = static_cast<u8>(0x10 + k);
      memory[kFlightMusicData + k] = static_cast<u8>(0xA0 + k);
    }
    set(kMusicSeq, 0x111);
    set(kAreaIndex, 2);
    set(kMovementMode, 1);
    set(kArrivalPoints, kArrivals);
    arrivals({{-1, 0, 0}});
    set(kAreaActorLists + 4 * 2, kAreaList);
    set(kDisplayBuffers + 112, kOt0);
    set(kDisplayBuffers + 116, kPackets0);
    set(kDisplayBuffers + 120 + 112, kOt1);
    set(kDisplayBuffers + 120 + 116, kPackets1);
    set(kCurrentDisplay, kDisplayBuffers);
    set(kBlocksX, 16);
    set(kBlocksZ, 16);
  }

  // Zeroes the log's count before the call, so that calls() and tags() describe this run alone.
  // Read the log before the next run, or its entries are gone.
  u32 run(u32 entry, u32 a = 0) {
    set(kLog, 0);
    // A failed call is reported through the expectation with its error text, and the test goes on
    // with 0xDEADDEAD as the result, a value none of the expectations ask for.
    auto r = qel_testkit::call_test(module, entry, a);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text);
    // The entry must have run to its end; a module left in another state would make the memory
    // checks that follow read a half-finished frame or start.
    EXPECT_EQ(module.async_state(), qel_core::module::AsyncState::Normal) << "suspended";
    return r.value_or(0xDEADDEAD);
  }

  std::vector<call_log::Call> calls() const { return log.read(memory); }
  // Only calls with one of these tags, in logged order. Comparing the result with a full vector
  // also checks the number of calls, not just their arguments.
  std::vector<call_log::Call> calls(std::initializer_list<u32> tags) const {
    return log.read(memory, tags);
  }
  // The order of calls without their arguments, for comparing a whole run against an expected
  // sequence.
  Tags tags() const {
    Tags t;
    for (const auto& c : calls()) t.push_back(c.tag);
    return t;
  }
  call_log::Call logged(u32 tag, std::initializer_list<u32> args) const {
    return log.logged(tag, args);
  }

  // File n's size sits at kFileSizes + 4 * n, so file 7 is at 0x80000E5C. The table has 32
  // entries, and the double answers 0 for a number beyond them, so a larger number here would
  // write past the table.
  void set_file_size(u32 file, s32 size) { set(kFileSizes + 4 * file, static_cast<u32>(size)); }
  // Writes seed, seed + 7, seed + 14 and so on, modulo 256. As 7 is odd, the bytes repeat only
  // after 256, so a block copied a few bytes off does not match. Different seeds keep neighbouring
  // blocks apart.
  void fill(u32 a, u32 n, u8 seed) {
    for (u32 k = 0; k < n; k++) memory[a + k] = static_cast<u8>(seed + 7 * k);
  }
  // Reads x, y and z only. The vectors in memory are 16 bytes long, and tests that care about the
  // fourth word check it by its bytes.
  std::array<s32, 3> vec(u32 a) const { return {sword(a), sword(a + 4), sword(a + 8)}; }
  // Leaves the fourth word at offset 12 as it was.
  void set_vec(u32 a, s32 x, s32 y, s32 z) {
    set(a, static_cast<u32>(x));
    set(a + 4, static_cast<u32>(y));
    set(a + 8, static_cast<u32>(z));
  }

  // One arrival spot in whole units. The fields stand in the order of the halves in memory, so an
  // initializer such as {100, 3, 200} means x 100, tag 3, z 200.
  struct Spot {
    s16 x, tag, z;
  };
  // Spots are 8 bytes apart with 6 of them written. No end mark is added: a list that should end
  // needs a last spot with tag -1.
  void arrivals(std::initializer_list<Spot> spots) {
    u32 a = kArrivals;
    for (const Spot& s : spots) {
      set_half(a, static_cast<u16>(s.x));
      set_half(a + 2, static_cast<u16>(s.tag));
      set_half(a + 4, static_cast<u16>(s.z));
      a += 8;
    }
  }
  // Writes pairs of start and update routine. A pair whose start is zero ends a list, and the
  // caller has to supply it, since nothing is added here.
  void spawn_list(u32 at, std::initializer_list<std::array<u32, 2>> pairs) {
    for (const auto& p : pairs) {
      set(at, p[0]);
      set(at + 4, p[1]);
      at += 8;
    }
  }

  // The slot table the start allocated (the heap's first block).
  u32 slots() const { return word(kSlotTable); }
  // Follows the table pointer in memory at each call, so it gives the right address only after a
  // start, or after the test has set the pointer itself.
  u32 slot(u32 n) const { return slots() + kSlotBytes * n; }

  // Word count and capacity have to be those the module's log_call uses; with another word count
  // the calls would be split at the wrong places.
  call_log::Log log{kLog, kLogWords, kLogCapacity};
};

// The start's calls in order, fresh or resuming, with the waits' repeats and area 0's emitters.
Tags start_order(bool resuming, u32 read_spins, u32 stream_steps, u32 sound_spins, bool area0) {
  // Both kinds of start open alike: the screen is copied, the drawing is waited for, and only then
  // does the fade use the copy.
  Tags t{kInitDisplay, kMoveImage, kDrawSync, kFadeSavedScreen, kSyncReads, kReadAreaFiles};
  // One spin for each pending read above two.
  t.insert(t.end(), read_spins, kSpin);
  t.insert(t.end(), {kUnpackAreaData, kHeapAlloc, kCullNormals});
  // The order of a resume that restores the snapshot. One with a reposition request differs, for
  // it makes no riding change call.
  if (resuming) {
    t.insert(t.end(), {kStopAllSeqs, kReleaseSeq, kRidingChanges});
  } else {
    t.push_back(kStopMusic);
  }
  // Shared by both kinds again. With the one near the top, the two waits at the ends of this run
  // make three kSyncReads in a start.
  t.insert(t.end(), {kSyncReads, kUploadAreaImage, kUploadTerrainImage, kObjectsBuild,
                     kReadSoundFiles, kSkyInit, kOverlayInit, kBillboardsResolve, kSpriteQueues,
                     kFootprintsAlloc, kCloudsScatter, kTexAnimCreate, kTexAnim2Create,
                     kHorizonInit, kEffectsAllocSlots, kSyncReads});
  // A resume loads no wave bank.
  if (!resuming) t.push_back(kLoadWaveBank);
  t.push_back(kSelectDirectory);
  if (resuming) {
    // A resume queues the blocks round the restored camera and drains the stream in one call, so
    // stream_steps and sound_spins have no effect here.
    t.insert(t.end(), {kUpdateGrid, kQueueMissing, kStreamDrain});
  } else {
    // A fresh start steps the stream once per frame, counting the queued lists after each step,
    // and turns to the sound driver only when that loop is over.
    t.push_back(kTerrainResetAt);
    for (u32 k = 0; k < stream_steps; k++)
      t.insert(t.end(), {kStreamStep, kVSync, kStreamCountQueued});
    t.insert(t.end(), sound_spins, kSpin);
  }
  t.insert(t.end(), {
                        kHeapFree,
                        kAddEffectBank,
                        kFileSize,
                    });
  // A resume restarts the sequence that was parked; a fresh start creates one from the music
  // buffer and plays it.
  if (resuming) {
    t.push_back(kRestartSeq);
  } else {
    t.insert(t.end(), {kCreateSeq, kPlaySeq});
  }
  if (area0) t.push_back(kStartEmitters);
  t.insert(t.end(),
           {kTerrainAllocPackets, kEffectsAllocQuads, kCloudsAllocQuads, kBillboardsAllocQuads});
  // A resume skips the reset, since it would overwrite the encounter period and timers just
  // restored from the snapshot.
  if (!resuming) t.push_back(kEncounterReset);
  t.push_back(kLoadPalette);
  return t;
}

// Start.

TEST_F(OpenMap, FreshStartRunsItsStepsInOrderAndWaitsForTheReads) {
  set(kPendingReads, 5);  // three spins to reach two
  set(kQueuedCounts, 4);  // four steps until one list is left
  set(kBusySpins, 2);     // the driver busy from the sound files' reading for two spins
  set(kAreaIndex, 0);
  run(kStart);
  // Five pending reads take 5 - 2 = 3 spins, four queued counts take four stream steps, and the
  // busy driver takes two spins. Area 0 adds the emitters' call.
  EXPECT_EQ(tags(), start_order(false, 3, 4, 2, true));
  // The double packs two halves to a word, the first in the low half: source corner (0, 0), size
  // 320 by 216, destination (704, 256).
  EXPECT_EQ(calls({kMoveImage}),
            (std::vector{logged(kMoveImage, {0, 320 | 216 << 16, 704 | 256 << 16})}));
  // 64 frames from level 0, then step 4 in the high half and blend 2 in the low half of the last
  // word.
  EXPECT_EQ(calls({kFadeSavedScreen}),
            (std::vector{logged(kFadeSavedScreen, {64, 0, 4 << 16 | 2})}));
  EXPECT_EQ(calls({kSyncReads}), (std::vector(3, logged(kSyncReads, {0}))));
  EXPECT_EQ(calls({kSpriteQueues}), (std::vector{logged(kSpriteQueues, {5120})}));
  EXPECT_EQ(calls({kSelectDirectory}), (std::vector{logged(kSelectDirectory, {36, 0})}));
  EXPECT_EQ(calls({kVSync}), (std::vector(4, logged(kVSync, {0}))));
  EXPECT_EQ(calls({kLoadWaveBank}), (std::vector{logged(kLoadWaveBank, {0x80130000})}));
  // What the load returned is kept for the mode kernel.
  EXPECT_EQ(word(kMusicWaveBank), 0xBA4Cu);
  // The block freed is the one the wave bank was loaded from. It is freed after the driver has
  // stopped being busy, as the order above shows.
  EXPECT_EQ(calls({kHeapFree}), (std::vector{logged(kHeapFree, {0x80130000})}));
  EXPECT_EQ(calls({kAddEffectBank}), (std::vector{logged(kAddEffectBank, {0x80131000})}));
  // The sequence is created from the copy in the mode's music buffer, not from the file's own
  // block, and the value it returns is the one played.
  EXPECT_EQ(calls({kCreateSeq, kPlaySeq}),
            (std::vector{logged(kCreateSeq, {kMusicBuffer}), logged(kPlaySeq, {0x5E0, 127})}));
  EXPECT_EQ(word(kMusicSeq), 0x5E0u);
  EXPECT_EQ(calls({kStartEmitters}), (std::vector{logged(kStartEmitters, {14, 0, 0})}));
  // Area 0 sets the riding lock; OtherAreasClearTheRidingLockWithoutGroup14 covers its clearing.
  EXPECT_EQ(memory[kRidingLock], 1);
  EXPECT_EQ(calls({kLoadPalette}), (std::vector{logged(kLoadPalette, {304, 480})}));
  // The first block allocated is the slot table: 64 slots of 128 bytes are 8192.
  EXPECT_EQ(calls({kHeapAlloc}).at(0).args.at(0), 8192u);
}

// These words have to be written by each start, as they would otherwise carry over from the last
// visit.
TEST_F(OpenMap, StartResetsThePerVisitState) {
  const u32 kPerVisit[] = {game_globals::worldmap_menu_requested,
                           game_globals::worldmap_button_combo_held,
                           game_globals::worldmap_button_combo_held_last,
                           game_globals::worldmap_button_combo_pressed, kViewKind};
  // 9 is put in first, so a zero afterwards proves that the start wrote it.
  for (const u32 a : kPerVisit) set(a, 9);
  run(kStart);
  for (const u32 a : kPerVisit) {
    EXPECT_EQ(word(a), 0u) << std::hex << a;
  }
  EXPECT_EQ(word(game_globals::sprite_frame_skip), 1u);            // sprite frame skip
  EXPECT_EQ(word(game_globals::worldmap_screen_fade_rate), 2u);    // fade rate
  EXPECT_EQ(word(game_globals::worldmap_screen_fade_step), 4u);    // fade step
  EXPECT_EQ(word(game_globals::worldmap_screen_fade_active), 1u);  // fade running
  EXPECT_EQ(word(game_globals::worldmap_cloud_draw_hook),
            0x80086700u);  // the clouds' drift as the draw's hook
}

// The lock starts at 1, so the zero comes from the start and not from fresh memory.
TEST_F(OpenMap, OtherAreasClearTheRidingLockWithoutGroup14) {
  memory[kRidingLock] = 1;
  set(kAreaIndex, 3);
  run(kStart);
  EXPECT_EQ(memory[kRidingLock], 0);
  EXPECT_TRUE(calls({kStartEmitters}).empty());
}

TEST_F(OpenMap, ArrivalListPlacesThePartyAtTheWantedEntry) {
  // The wanted position is in fixed point, the list in whole units. Height is 0 in each case, as a
  // spot has none.
  struct Case {
    const char* name;
    std::vector<Spot> list;
    s32 entry;
    std::array<s32, 3> want;
  };
  // The second case holds tag 5 twice, and the first match wins. The third has its tag 6 behind
  // the end mark, where it must not be found, so the party goes to the origin.
  const std::vector<Case> cases = {
      {"first", {{100, 3, 200}, {-1, -1, -1}}, 3, {100 * kUnit, 0, 200 * kUnit}},
      {"later, negative",
       {{1, 0, 2}, {-50, 5, 7000}, {9, 5, 9}, {0, -1, 0}},
       5,
       {-50 * kUnit, 0, 7000 * kUnit}},
      {"missing", {{1, 0, 2}, {3, 4, 5}, {0, -1, 0}, {8, 6, 8}}, 6, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    u32 a = kArrivals;
    for (const Spot& s : c.list) {
      set_half(a, static_cast<u16>(s.x));
      set_half(a + 2, static_cast<u16>(s.tag));
      set_half(a + 4, static_cast<u16>(s.z));
      a += 8;
    }
    set(kEntryIndex, static_cast<u32>(c.entry));
    // Marks that none of the cases expect: a start that wrote nothing would leave 11, 22, 33 and
    // fail, even where the answer is the origin.
    set_vec(kPlayerPosition, 11, 22, 33);
    set(kPlayerHeading, 777);
    run(kStart);
    EXPECT_EQ(vec(kPlayerPosition), c.want) << c.name;
    // An arrival spot carries no heading, so the old one stays.
    EXPECT_EQ(word(kPlayerHeading), 777u) << c.name;
  }
}

// An arrival list is area data: one without its end mark is read no further than 1,024 spots.
TEST_F(OpenMap, ArrivalListWithoutItsEndIsReadNoFurtherThanItsBound) {
  // Spots 1023 and 1024 both carry the wanted tag, and z holds the spot's own index. The position
  // reached therefore tells which of the two was matched.
  for (u32 k = 0; k < 1025; k++) {
    set_half(kArrivals + 8 * k, 1);
    set_half(kArrivals + 8 * k + 2, k == 1023 || k == 1024 ? 9 : 0);
    set_half(kArrivals + 8 * k + 4, static_cast<u16>(k));
  }
  set(kEntryIndex, 9);
  // A search that never ended would hang the test, so ending is asserted first; the plain run
  // after it produces the memory that is checked.
  ASSERT_TRUE(qel_testkit::ends_within([&] { run(kStart); }));
  run(kStart);
  // Index 1023 is the 1,024th spot, the last one that may be read.
  EXPECT_EQ(vec(kPlayerPosition), (std::array<s32, 3>{kUnit, 0, 1023 * kUnit}));
  // Now the tag is left only at index 1024, one past the bound. It must not be found, and the
  // party is placed at the origin.
  set_half(kArrivals + 8 * 1023 + 2, 0);
  ASSERT_TRUE(qel_testkit::ends_within([&] { run(kStart); }));
  run(kStart);
  EXPECT_EQ(vec(kPlayerPosition), (std::array<s32, 3>{0, 0, 0}));
}

TEST_F(OpenMap, RepositionPlacesByMovementModeAndIsCleared) {
  constexpr u32 kFlags = kReturn + 20, kReposition = kReturn + 22;
  set_half(kReturn, 1000);                        // x
  set_half(kReturn + 2, 2000);                    // z
  set_half(kReturn + 4, 300);                     // heading
  set_half(kReturn + 12, static_cast<u16>(-40));  // flying x, y, z
  set_half(kReturn + 14, static_cast<u16>(-600));
  set_half(kReturn + 16, 5000);
  set_half(kReturn + 18, 1500);  // vehicle heading
  // The marks set before each run, for modes in which a reposition moves nothing.
  const std::array<s32, 3> kept{11, 22, 33};
  // A ground place has no height, so y keeps its mark of 22, while the flying place replaces all
  // three.
  const std::array<s32, 3> ground{1000 * kUnit, 22, 2000 * kUnit};
  const std::array<s32, 3> flying{-40 * kUnit, -600 * kUnit, 5000 * kUnit};
  struct Case {
    s32 mode;
    std::array<s32, 3> place;
    u32 heading;
  };
  // Modes 1 and 2 take the ground place and heading, modes 4, 5 and 7 the flying ones. The others
  // leave position and heading alone.
  const Case cases[] = {{0, kept, 777}, {1, ground, 300},  {2, ground, 300},
                        {3, kept, 777}, {4, flying, 1500}, {5, flying, 1500},
                        {6, kept, 777}, {7, flying, 1500}, {8, kept, 777}};
  for (const Case& c : cases) {
    // Set again for each case, because the start clears it.
    set_half(kReposition, 1);
    set_half(kFlags, 0x2000);  // the reposition wins over the flying vehicle's request
    set(kMovementMode, static_cast<u32>(c.mode));
    set_vec(kPlayerPosition, 11, 22, 33);
    set(kPlayerHeading, 777);
    run(kStart);
    EXPECT_EQ(vec(kPlayerPosition), c.place) << "mode " << c.mode;
    EXPECT_EQ(word(kPlayerHeading), c.heading) << "mode " << c.mode;
    // The request is used up even in the modes that place nothing. The flying vehicle's bit stays
    // set, since that request was not carried out.
    EXPECT_EQ(half(kReposition), 0) << "mode " << c.mode;
    EXPECT_EQ(half(kFlags), 0x2000) << "mode " << c.mode;
  }
}

TEST_F(OpenMap, FlyingVehicleRequestPlacesThePartyThereAndIsCleared) {
  constexpr u32 kFlags = kReturn + 20;
  // 0x6003 is the request bit 0x2000 together with 0x4000 and the two low bits, which have to
  // survive.
  set_half(kFlags, 0x6003);
  set_half(kReturn + 12, 70);
  set_half(kReturn + 14, static_cast<u16>(-8));
  set_half(kReturn + 16, 90);
  set_half(kReturn + 18, 2222);
  set(kEntryIndex, 3);
  // The list does hold the wanted entry 3, so the expected place also shows that the request wins
  // over an arrival.
  arrivals({{1, 3, 1}, {0, -1, 0}});
  run(kStart);
  EXPECT_EQ(vec(kPlayerPosition), (std::array<s32, 3>{70 * kUnit, -8 * kUnit, 90 * kUnit}));
  EXPECT_EQ(word(kPlayerHeading), 2222u);
  // 0x6003 without 0x2000: the one bit is cleared and its neighbours are kept.
  EXPECT_EQ(half(kFlags), 0x4003);
}

TEST_F(OpenMap, FreshStartSpawnsBothListsInOrder) {
  // The fourth pair ends the list by its zero start although its update word is set, and the valid
  // pair behind it must not be spawned.
  spawn_list(kOpenMapActors, {{0x80001000, 0x80001004},
                              {0x80001010, 0x80001014},
                              {0x80001020, 0x80001024},
                              {0, 0x8000FFFF},
                              {0x80001030, 1}});
  spawn_list(kAreaList, {{0x80002000, 0x80002004}, {0x80002010, 0x80002014}, {0, 0}});
  run(kStart);
  // The open-map list fills the first slots and the area's list goes on from the next free one,
  // slot 3 here.
  const std::array<std::array<u32, 2>, 5> want{{{0x80001000, 0x80001004},
                                                {0x80001010, 0x80001014},
                                                {0x80001020, 0x80001024},
                                                {0x80002000, 0x80002004},
                                                {0x80002010, 0x80002014}}};
  for (u32 n = 0; n < want.size(); n++) {
    EXPECT_EQ(word(slot(n) + kSlotStart), want[n][0]) << n;
    EXPECT_EQ(word(slot(n) + kSlotUpdate), want[n][1]) << n;
    EXPECT_EQ(half(slot(n) + kSlotState), 0) << n;
  }
  // The first slot behind the five spawned stays empty, so neither list was read past its end.
  EXPECT_EQ(word(slot(5) + kSlotUpdate), 0u);
}

// The open-map list holds 16 pairs: a list without its end mark stops there.
TEST_F(OpenMap, OpenMapListIsReadNoFurtherThanItsSixteenPairs) {
  // Seventeen pairs and no end mark. Each has its own addresses, so the seventeenth would be
  // recognised if it were spawned.
  for (u32 k = 0; k < 17; k++)
    spawn_list(kOpenMapActors + 8 * k, {{0x80001000 + 8 * k, 0x80001004 + 8 * k}});
  spawn_list(kAreaList, {{0x80002000, 0x80002004}, {0, 0}});
  run(kStart);
  for (u32 n = 0; n < 16; n++) EXPECT_EQ(word(slot(n) + kSlotStart), 0x80001000 + 8 * n) << n;
  // Slot 16 holds the area's first actor, not the seventeenth pair.
  EXPECT_EQ(word(slot(16) + kSlotStart), 0x80002000u);
  EXPECT_EQ(word(slot(17) + kSlotUpdate), 0u);
}

TEST_F(OpenMap, AreaListWithoutAFirstStartSpawnsNothing) {
  spawn_list(kOpenMapActors, {{0x80001000, 0x80001004}, {0, 0}});
  // The list is over at its first pair, so the valid second pair is never reached.
  spawn_list(kAreaList, {{0, 0x80002004}, {0x80002010, 0x80002014}, {0, 0}});
  run(kStart);
  EXPECT_EQ(word(slot(0) + kSlotUpdate), 0x80001004u);
  EXPECT_EQ(word(slot(1) + kSlotUpdate), 0u);
}

// Resuming.

class Resume : public OpenMap {
 protected:
  void SetUp() override {
    OpenMap::SetUp();
    set(kResuming, 1);
    set(kCachedSeq, 0x222);
    // Patterned throughout, so the checks can compare restored bytes against the snapshot itself
    // and need no values of their own.
    fill(kSnapshot, kSnapshotBytes, 3);
    // The pattern repeats every 256 bytes, which is two slots, so slots n and n + 2 would look
    // alike. The update word carries the slot number and tells them apart. Sprites are zero, as a
    // saved slot holds none.
    for (u32 n = 0; n < 64; n++) {
      set(kSnapshot + kSlotBytes * n + kSprite, 0);
      set(kSnapshot + kSlotBytes * n + kSlotUpdate, 0x80003000 + n);
    }
  }
  // What the snapshot holds of slot n, with its state and start as the re-kinding leaves them.
  std::vector<u8> saved_slot(u32 n, u32 start) const {
    // A start of 0 means the slot is not re-kinded and is expected byte for byte. Otherwise the
    // state halfword is zeroed and the start word replaced in the copy.
    std::vector<u8> s = bytes(kSnapshot + kSlotBytes * n, kSlotBytes);
    if (start != 0) {
      s[0] = s[1] = 0;
      std::memcpy(s.data() + kSlotStart, &start, 4);
    }
    return s;
  }
};

TEST_F(Resume, RestoresTheSnapshotExactlyAndReKindsTheFixedSlots) {
  set(kAreaIndex, 4);
  run(kStart);
  EXPECT_EQ(tags(), start_order(true, 0, 0, 0, false));
  // Zero stands for a slot that keeps its saved start, the meaning saved_slot gives it.
  std::vector<u32> starts(64, 0);
  for (const Rekind& r : kEveryArea) starts[r.slot] = r.start;
  // Area 4 takes all four of the area-bound slots, so the widest re-kinding is checked here.
  for (const Rekind& r : {kFerry, kAirship, kRollingPair, kObject69}) starts[r.slot] = r.start;
  for (u32 n = 0; n < 64; n++) {
    EXPECT_EQ(bytes(slot(n), kSlotBytes), saved_slot(n, starts[n])) << "slot " << n;
    EXPECT_EQ(word(slot(n) + kSprite), 0u) << "slot " << n;
  }
  const u32 s = kSnapshot;
  EXPECT_EQ(bytes(kFollowTarget, 16), bytes(s + 8192, 16));
  // The player's position comes from the same 16 bytes as the follow target; the snapshot has no
  // field of its own for it.
  EXPECT_EQ(bytes(kPlayerPosition, 16), bytes(s + 8192, 16));
  // The heading fills a whole word in the snapshot but a half in the world, so the low half is
  // compared. The trail index at 8896 is the same.
  EXPECT_EQ(half(kFollowHeading), half(s + 8208));
  EXPECT_EQ(word(kPeriod), word(s + 8212));
  EXPECT_EQ(word(kTimerCount), word(s + 8216));
  EXPECT_EQ(word(kReroll), word(s + 8220));
  EXPECT_EQ(bytes(kTimers, 32), bytes(s + 8224, 32));
  // The trail's 640 bytes end at 8896, where its index begins.
  EXPECT_EQ(bytes(kTrail, 640), bytes(s + 8256, 640));
  EXPECT_EQ(half(kTrailIndex), half(s + 8896));
  EXPECT_EQ(bytes(kCameraAngle, 8), bytes(s + 8900, 8));
  EXPECT_EQ(word(kCameraDistance), word(s + 8908));
  EXPECT_EQ(word(kViewCenterY), word(s + 8912));
  EXPECT_EQ(bytes(kTerrainOrigin, 16), bytes(s + 8916, 16));
  EXPECT_EQ(bytes(kBlockCell, 8), bytes(s + 8932, 8));
  EXPECT_EQ(bytes(kCamera, 16), bytes(s + 8940, 16));
}

TEST_F(Resume, TakesTheParkedSequenceAndRebuildsTheTerrainFromTheCamera) {
  set(kBlockTable + 4 * 7, 0x80123450);
  set(kBlockTable + 4 * 255, 0x80123460);
  set(kWavePhaseX, 99);
  fill(kTerrainMatrix, 32, 1);
  run(kStart);
  // The sequence that was current, 0x111, is released, and the parked 0x222 is started in its
  // place.
  EXPECT_EQ(calls({kStopAllSeqs, kReleaseSeq, kRestartSeq}),
            (std::vector{logged(kStopAllSeqs, {}), logged(kReleaseSeq, {0x111}),
                         logged(kRestartSeq, {0x222})}));
  EXPECT_EQ(word(kMusicSeq), 0x222u);
  // The parked word is emptied once its sequence has become the current one.
  EXPECT_EQ(word(kCachedSeq), 0u);
  // Block pointers from before are dropped, up to index 255, the last of a 16 by 16 area.
  EXPECT_EQ(word(kBlockTable + 4 * 7), 0u);
  EXPECT_EQ(word(kBlockTable + 4 * 255), 0u);
  EXPECT_EQ(word(kWavePhaseX), 0u);
  EXPECT_EQ(word(kWavePhaseZ), 1024u);
  std::vector<u8> identity(32, 0);
  // A row is three halves, so the diagonal entries lie 8 bytes apart. 4096 is 0x1000, stored low
  // byte first, which puts 0x10 into the second byte.
  for (u32 k = 0; k < 3; k++) identity[8 * k + 1] = 0x10;  // 4096 at m[k][k]
  // The nine rotation halves take 18 bytes. Bytes 18 and 19 are padding and left out; the 12 after
  // them are the translation, which must be zero.
  EXPECT_EQ(bytes(kTerrainMatrix, 18), std::vector<u8>(identity.begin(), identity.begin() + 18));
  EXPECT_EQ(bytes(kTerrainMatrix + 20, 12), std::vector<u8>(12, 0));
  // The grid is built round the camera, which has just been restored.
  EXPECT_EQ(calls({kUpdateGrid}), (std::vector{logged(kUpdateGrid, {kCamera})}));
}

TEST_F(Resume, FixedSlotsReKindedByArea) {
  struct Case {
    s32 area;
    std::vector<Rekind> extra;
  };
  // Areas 0, 2 and 9 add nothing to the common table, which makes them the counter-check for the
  // others.
  const Case cases[] = {{0, {}},
                        {2, {}},
                        {3, {kFerry, kAirship}},
                        {4, {kFerry, kAirship, kRollingPair, kObject69}},
                        {5, {kFerry, kAirship, kRollingPair}},
                        {7, {kFerry, kAirship, kRollingPair}},
                        {8, {kRollingPair}},
                        {9, {}}};
  // The resuming flag and the snapshot are set once in SetUp, so each round depends on the start
  // leaving both as they were.
  for (const Case& c : cases) {
    set(kHeapNext, kHeapBase);
    set(kAreaIndex, static_cast<u32>(c.area));
    run(kStart);
    std::vector<u32> want(64, 0);
    for (const Rekind& r : kEveryArea) want[r.slot] = r.start;
    for (const Rekind& r : c.extra) want[r.slot] = r.start;
    for (u32 n = 0; n < 64; n++) {
      const u32 saved_start = word(kSnapshot + kSlotBytes * n + kSlotStart);
      // A slot outside the table must still have the start it was saved with.
      EXPECT_EQ(word(slot(n) + kSlotStart), want[n] != 0 ? want[n] : saved_start)
          << "area " << c.area << " slot " << n;
      EXPECT_EQ(word(slot(n) + kSlotUpdate), 0x80003000 + n) << "area " << c.area << " slot " << n;
    }
  }
}

TEST_F(Resume, RepositionWinsOverTheSnapshotButTheFixedSlotsAreStillReKinded) {
  // The reposition request is what keeps the snapshot from being restored here.
  set_half(kReturn + 22, 1);
  set_half(kReturn, 10);
  set_half(kReturn + 2, 20);
  set(kMovementMode, 1);
  // Differs from the snapshot's camera, so finding it unchanged shows that the world was not
  // restored.
  set_vec(kCamera, 5, 6, 7);
  run(kStart);
  EXPECT_EQ(vec(kPlayerPosition)[0], 10 * kUnit);
  EXPECT_EQ(vec(kPlayerPosition)[2], 20 * kUnit);
  EXPECT_EQ(vec(kCamera), (std::array<s32, 3>{5, 6, 7}));
  EXPECT_TRUE(calls({kRidingChanges}).empty());
  // These slots get their start routines even though nothing else was written to them.
  EXPECT_EQ(word(slot(1) + kSlotStart), 0x8008A52Cu);
  EXPECT_EQ(word(slot(14) + kSlotStart), kFinishAtOnce);
  EXPECT_EQ(word(slot(20) + kSlotUpdate), 0u);  // slots not in the table were never restored
}

TEST_F(Resume, AResumeFlagOtherThan1NeitherSpawnsNorReKinds) {
  set(kResuming, 2);
  // A valid list that a fresh start would spawn; slot 0 has to show the snapshot's routine
  // instead.
  spawn_list(kOpenMapActors, {{0x80001000, 0x80001004}, {0, 0}});
  run(kStart);
  EXPECT_EQ(word(slot(0) + kSlotStart), word(kSnapshot + kSlotStart));
  EXPECT_EQ(word(slot(0) + kSlotUpdate), 0x80003000u);
  // Slot 14 is in the common table and would hold kFinishAtOnce had it been re-kinded.
  EXPECT_EQ(word(slot(14) + kSlotStart), word(kSnapshot + kSlotBytes * 14 + kSlotStart));
}

// The music: the ground or flight file by movement mode, on both kinds of start, kept to the
// buffer.
TEST_F(OpenMap, MusicFileByMovementMode) {
  for (const u32 resuming : {0u, 1u}) {
    for (const u32 mode : {1u, 2u, 4u, 7u}) {
      set(kResuming, resuming);
      set(kMovementMode, mode);
      // The files differ in size as well as in content, so copying the right file with the other
      // one's size also fails.
      set_file_size(7, 32);
      set_file_size(8, 48);
      // Clears what the last round copied; the check just behind the file's end needs zeros there.
      std::memset(memory + kMusicBuffer, 0, 64);
      run(kStart);
      // Of the modes tried only 7 takes the flight file. Mode 4 keeps the ground music, although a
      // reposition gives it the flying place.
      const bool flight = mode == 7;
      const u32 file = flight ? 8 : 7, size = flight ? 48 : 32;
      EXPECT_EQ(bytes(kMusicBuffer, size), bytes(flight ? kFlightMusicData : kGroundMusic, size))
          << "resuming " << resuming << " mode " << mode;
      // Nothing is written behind the file's size.
      EXPECT_EQ(bytes(kMusicBuffer + size, 8), std::vector<u8>(8, 0));
      EXPECT_EQ(calls({kFileSize}), (std::vector{logged(kFileSize, {file})}));
    }
  }
}

TEST_F(OpenMap, AMusicFileLargerThanItsBufferIsCutToIt) {
  set_file_size(7, 20000);
  fill(kGroundMusic, 20000, 5);
  // A guard pattern right behind the buffer, compared afterwards to show that the longer file did
  // not run over.
  fill(kMusicBuffer + kMusicBufferBytes, 16, 200);
  const auto after = bytes(kMusicBuffer + kMusicBufferBytes, 16);
  run(kStart);
  EXPECT_EQ(bytes(kMusicBuffer, kMusicBufferBytes), bytes(kGroundMusic, kMusicBufferBytes));
  EXPECT_EQ(bytes(kMusicBuffer + kMusicBufferBytes, 16), after);
}

// Leave.

class Leave : public OpenMap {
 protected:
  void SetUp() override {
    OpenMap::SetUp();
    // The leave needs what a start sets up, among it the slot table's address and the current
    // sequence 0x5E0. What follows then overwrites the parts the tests look at.
    run(kStart);
    set(kAreaData, 0x80120000);
    set(kCharacterModels, 0x80121000);
    set(kCharacterModels + 8, 0x80121200);
    set(kGearModels, 0x80122000);
    set(kStreamDisc, 0x80124000);
    set(kStreamHost, 0x80125000);
    set(kDrainBuffer, 0x80126000);
    // Done after the start, which would otherwise spawn into the slots.
    fill(slot(0), 64 * kSlotBytes, 9);
    set(slot(1) + kSprite, kSprites);
    set(slot(40) + kSprite, kSprites + kSpriteBytes);
    // The pattern has put nonzero words into the sprite fields too. Left there, they would be
    // taken for sprites and destroyed.
    for (u32 n = 0; n < 64; n++) {
      if (n != 1 && n != 40) set(slot(n) + kSprite, 0);
    }
    fill(kSnapshot, kSnapshotBytes, 77);
    set_half(kEntryWord, 0x0123);
  }
};

TEST_F(Leave, FreesEverythingInOrder) {
  set(kLoopResult, 2);
  // Read before the leave, so the expected free does not depend on what the leave does to the
  // pointer.
  const u32 table = slots();
  run(kLeave);
  const Tags want{kStopAllEffects,   kRemoveEffectBank, kHeapFree,
                  kSpriteDestroy,    kSpriteDestroy,    kWindowClose,
                  kWindowClose,      kObjectsFree,      kBillboardsFreeQuads,
                  kSpriteFreeQueues, kCloudsFree,       kCloudsFreeQuads,
                  kFootprintsFree,   kTexAnimFree,      kTexAnim2Free,
                  kEffectsFreeSlots, kEffectsFreeQuads, kTerrainFreeBlocks,
                  kHeapFree,         kHeapFree,         kHeapFree,
                  kHeapFree,         kHeapFree,         kHeapFree,
                  kHeapFree,         kHeapFree,         kHeapFree,
                  kHeapFree,         kHeapFree};
  EXPECT_EQ(tags(), want);
  const auto freed = calls({kHeapFree});
  // One address for each kHeapFree in the order above, which itself tells only how many there are.
  // The effect bank goes first, both ordering tables before both packet areas, and the slot table
  // only after the sprites in it are destroyed.
  const std::vector<u32> blocks{0x80131000, kOt0,       kOt1,       kPackets0,
                                kPackets1,  0x80120000, 0x80121000, 0x80122000,
                                0x80121200, table,      0x80124000, 0x80126000};
  // Stops the test on a wrong count, since the loop below indexes both lists together.
  ASSERT_EQ(freed.size(), blocks.size());
  for (u32 k = 0; k < blocks.size(); k++) EXPECT_EQ(freed[k].args[0], blocks[k]) << k;
  EXPECT_EQ(calls({kWindowClose}), (std::vector{logged(kWindowClose, {kPathWindow}),
                                                logged(kWindowClose, {kDestinationWindow})}));
  EXPECT_EQ(calls({kRemoveEffectBank}), (std::vector{logged(kRemoveEffectBank, {0x80131000})}));
}

TEST_F(Leave, HostFileModeFreesTheHostStreamBuffer) {
  // Only the first value counts as host file mode; both 0 and 0xFFFFFFFF mean the disc buffer is
  // the one in use.
  for (const u32 names : {0x80010000u, 0u, 0xFFFFFFFFu}) {
    set(kPcFileNames, names);
    run(kLeave);
    const auto freed = calls({kHeapFree});
    // The stream buffer is the last block but one, the drain buffer the last, so the choice is
    // read from the end of the list.
    EXPECT_EQ(freed.at(freed.size() - 2).args[0], names == 0x80010000u ? 0x80125000u : 0x80124000u)
        << std::hex << names;
    EXPECT_EQ(freed.back().args[0], 0x80126000u);
  }
}

TEST_F(Leave, ResultsFadeOrSaveOnlyAsTheirOwn) {
  for (const u32 result : {0u, 1u, 2u, 5u}) {
    // Written afresh each round, as result 1 fills the snapshot and sets the entry word's top bit.
    fill(kSnapshot, kSnapshotBytes, 77);
    const auto untouched = bytes(kSnapshot, kSnapshotBytes);
    set_half(kEntryWord, 0x0123);
    set(kLoopResult, result);
    run(kLeave);
    const auto fades = calls({kSeqFade});
    if (result == 0) {
      EXPECT_EQ(fades, (std::vector{logged(kSeqFade, {0x5E0, 0, 240})}));
      // The fade is started before anything is stopped or freed.
      EXPECT_EQ(tags().front(), u32{kSeqFade});
    } else {
      EXPECT_TRUE(fades.empty()) << result;
    }
    // The snapshot must be unchanged for each result but 1, and must have changed for 1.
    EXPECT_EQ(bytes(kSnapshot, kSnapshotBytes) == untouched, result != 1) << result;
    // Saving adds 0x8000 to the entry word and keeps the rest: 0x0123 becomes 0x8123.
    EXPECT_EQ(half(kEntryWord), result == 1 ? 0x8123 : 0x0123) << result;
  }
}

TEST_F(Leave, SnapshotHoldsTheSlotsWithoutSpritesAndTheWorldAtItsOffsets) {
  set(kLoopResult, 1);
  set_vec(kFollowTarget, 0x1234567, -5, 0x7654321);
  set(kFollowTarget + 12, 0xAAAAAAAA);
  // Negative as a signed half, so the saved word shows whether the sign was extended.
  set_half(kFollowHeading, 0xF000);
  set(kPeriod, 384);
  set(kTimerCount, 3);
  set(kReroll, 91);
  fill(kTimers, 32, 41);
  fill(kTrail, 640, 17);
  set_half(kTrailIndex, 0xFFFF);
  fill(kCameraAngle, 8, 61);
  set(kCameraDistance, 5000);
  set(kViewCenterY, static_cast<u32>(-300));
  set_vec(kTerrainOrigin, 1, 2, 3);
  fill(kBlockCell, 8, 81);
  set_vec(kCamera, 7, 8, 9);
  // Kept for the fields' fourth words, which the leave has to step over.
  const auto kept = bytes(kSnapshot, kSnapshotBytes);
  // Taken before the leave. The two sprite words are then zeroed in the copy, because the snapshot
  // must not hold pointers to destroyed sprites.
  std::vector<u8> slots_saved = bytes(slot(0), 64 * kSlotBytes);
  for (const u32 n : {1u, 40u}) std::memset(slots_saved.data() + kSlotBytes * n + kSprite, 0, 4);
  run(kLeave);
  const u32 s = kSnapshot;
  EXPECT_EQ(bytes(s, 8192), slots_saved);
  EXPECT_EQ(calls({kSpriteDestroy}),
            (std::vector{logged(kSpriteDestroy, {kSprites}),
                         logged(kSpriteDestroy, {kSprites + kSpriteBytes})}));
  // The live slot loses its pointer too, not just the saved one.
  EXPECT_EQ(word(slot(1) + kSprite), 0u);
  EXPECT_EQ(vec(s + 8192), (std::array<s32, 3>{0x1234567, -5, 0x7654321}));
  // The target's fourth word was 0xAAAAAAAA, yet the snapshot still has its old bytes here: three
  // words are saved, not four.
  EXPECT_EQ(bytes(s + 8204, 4), std::vector<u8>(kept.begin() + 8204, kept.begin() + 8208));
  // The half 0xF000 widened with its sign to a word. The trail index 0xFFFF becomes 0xFFFFFFFF in
  // the same way.
  EXPECT_EQ(word(s + 8208), 0xFFFFF000u);
  EXPECT_EQ(word(s + 8212), 384u);
  EXPECT_EQ(word(s + 8216), 3u);
  EXPECT_EQ(word(s + 8220), 91u);
  EXPECT_EQ(bytes(s + 8224, 32), bytes(kTimers, 32));
  EXPECT_EQ(bytes(s + 8256, 640), bytes(kTrail, 640));
  EXPECT_EQ(word(s + 8896), 0xFFFFFFFFu);
  EXPECT_EQ(bytes(s + 8900, 8), bytes(kCameraAngle, 8));
  EXPECT_EQ(word(s + 8908), 5000u);
  EXPECT_EQ(sword(s + 8912), -300);
  EXPECT_EQ(vec(s + 8916), (std::array<s32, 3>{1, 2, 3}));
  EXPECT_EQ(bytes(s + 8928, 4), std::vector<u8>(kept.begin() + 8928, kept.begin() + 8932));
  EXPECT_EQ(bytes(s + 8932, 8), bytes(kBlockCell, 8));
  EXPECT_EQ(vec(s + 8940), (std::array<s32, 3>{7, 8, 9}));
  EXPECT_EQ(bytes(s + 8952, 4), std::vector<u8>(kept.begin() + 8952, kept.begin() + 8956));
}

TEST_F(Leave, ALeaveForBattleAndTheNextStartBringTheWorldBack) {
  set(kLoopResult, 1);
  fill(kTrail, 640, 23);
  set_half(kTrailIndex, 17);
  set_vec(kCamera, 0x300000, -0x40000, 0x500000);
  set_vec(kTerrainOrigin, 0x800000, 0, 0x1000000);
  set_vec(kFollowTarget, 0x310000, -0x40000, 0x510000);
  set_half(kFollowHeading, 2048);
  fill(kTimers, 32, 3);
  // What the leave saves is compared through the restored slots, so the slots, trail and timers
  // are copied out before anything is freed.
  const auto slots_before = bytes(slot(0), 64 * kSlotBytes);
  const auto trail = bytes(kTrail, 640);
  const auto timers = bytes(kTimers, 32);
  const u32 table = slots();
  run(kLeave);
  // Without the saved mark there is no snapshot to come back to, and the rest would say nothing.
  ASSERT_EQ(half(kEntryWord) & 0x8000, 0x8000);

  // The world is scribbled over as another mode would, then the map resumes.
  fill(kTrail, 640, 99);
  set_half(kTrailIndex, 0);
  set_vec(kCamera, 0, 0, 0);
  set_vec(kTerrainOrigin, 0, 0, 0);
  set_vec(kFollowTarget, 0, 0, 0);
  fill(kTimers, 32, 0);
  set(kHeapNext, table);
  set(kResuming, 1);
  run(kStart);
  // The heap was set back to the old table's address, so the new table lands there, over the bytes
  // left from before the leave.
  EXPECT_EQ(slots(), table);
  for (u32 n = 0; n < 64; n++) {
    std::vector<u8> want(slots_before.begin() + kSlotBytes * n,
                         slots_before.begin() + kSlotBytes * (n + 1));
    std::vector<u8> got = bytes(slot(n), kSlotBytes);
    // State and start are blanked on both sides, as re-kinding changes them in some slots.
    for (u32 k : {kSlotState, kSlotState + 1}) want[k] = got[k] = 0;  // re-kinded or not
    for (u32 k = 0; k < 4; k++) want[kSlotStart + k] = got[kSlotStart + k] = 0;
    // Blanked in the expected bytes alone, so the restored slot really has to hold no sprite.
    for (u32 k = 0; k < 4; k++) want[kSprite + k] = 0;  // sprites aside
    EXPECT_EQ(got, want) << "slot " << n;
  }
  EXPECT_EQ(bytes(kTrail, 640), trail);
  EXPECT_EQ(half(kTrailIndex), 17);
  EXPECT_EQ(bytes(kTimers, 32), timers);
  EXPECT_EQ(vec(kCamera), (std::array<s32, 3>{0x300000, -0x40000, 0x500000}));
  EXPECT_EQ(vec(kTerrainOrigin), (std::array<s32, 3>{0x800000, 0, 0x1000000}));
  EXPECT_EQ(vec(kFollowTarget), (std::array<s32, 3>{0x310000, -0x40000, 0x510000}));
  // The player is put where the follow target was saved.
  EXPECT_EQ(vec(kPlayerPosition), (std::array<s32, 3>{0x310000, -0x40000, 0x510000}));
  EXPECT_EQ(half(kFollowHeading), 2048);
}

TEST_F(OpenMap, FlyingVehiclePositionIsItsSavedPlaceInWholeUnits) {
  // The values cover a small negative and both ends of a signed half. Times 4096 the largest is
  // still about 134 million, well within a 32-bit word.
  set_half(kReturn + 12, static_cast<u16>(-1));
  set_half(kReturn + 14, 0x7FFF);
  set_half(kReturn + 16, static_cast<u16>(-32768));
  run(kLoadFlying, 0x80000D00);
  EXPECT_EQ(vec(0x80000D00), (std::array<s32, 3>{-kUnit, 0x7FFF * kUnit, -32768 * kUnit}));
}

// The frame drawers.

class Frame : public OpenMap {
 protected:
  // No start is run: the slot table's address is written by hand and the slots are cleared, so a
  // frame sees just the actors a test places.
  void SetUp() override {
    OpenMap::SetUp();
    set(kSlotTable, 0x80100000);
    std::memset(memory + 0x80100000, 0, 64 * kSlotBytes);
    // The camera at (3000, 0, 5000) units looking down +z' of the view: identity rotation, the
    // view's depth 1000 units ahead.
    set_vec(kCamera, 3000 * kUnit, 0, 5000 * kUnit);
    std::memset(memory + kCameraMatrix, 0, 32);
    for (u32 k = 0; k < 3; k++) set_half(kCameraMatrix + 8 * k, 4096);
    set(kCameraMatrix + 28, 1000);
  }
  u32 actor(u32 n) const { return 0x80100000 + kSlotBytes * n; }
  u32 sprite(u32 n) const { return kSprites + kSpriteBytes * n; }
  // Slot n with sprite n at (x, y, z) units, travelling toward `heading`, showing `facing`.
  void place(u32 n, s32 x, s32 y, s32 z, s16 heading, s32 facing, s16 hidden = 0) {
    // Calling this again for the same slot resets its facing too, which matters to tests that
    // follow a turn over several frames.
    set_vec(actor(n) + kPosition, x * kUnit, y * kUnit, z * kUnit);
    set_half(actor(n) + kHeading, static_cast<u16>(heading));
    set(actor(n) + kFacing, static_cast<u32>(facing));
    set_half(actor(n) + kHidden, static_cast<u16>(hidden));
    set(actor(n) + kSprite, sprite(n));
    set(actor(n) + kSlotUpdate, 1);
  }
  std::array<s32, 3> sprite_place(u32 n) const { return vec(sprite(n)); }
  s32 facing(u32 n) const { return sword(actor(n) + kFacing); }
};

TEST_F(Frame, OpenMapDrawsItsStepsInOrder) {
  const Tags plain{kFromAngles,     kRunEmitters,    kDrawParticles, kSpriteViewMatrix,
                   kBillboardsDraw, kFootprintsDraw, kObjectsDraw,   kWrapOrigin,
                   kClassifyBlocks, kTerrainDraw,    kHorizonDraw,   kSkyDraw,
                   kCloudsDraw,     kOverlayDraw};
  // No slot is filled, so no sprite calls appear between the view matrix and the billboards.
  EXPECT_EQ(run(kOpenMapFrame), 1u);
  EXPECT_EQ(tags(), plain);
  EXPECT_EQ(calls({kTerrainDraw}), (std::vector{logged(kTerrainDraw, {kOt0, kPackets0})}));
  EXPECT_EQ(calls({kSpriteViewMatrix}), (std::vector{logged(kSpriteViewMatrix, {kCameraMatrix})}));
  // The wave phase moves on by 64 each frame.
  EXPECT_EQ(sword(kWavePhaseX), 64);

  // Another view kind, a crossed edge, the other buffer and the map hidden.
  set(kViewKind, 1);
  // A crossed edge brings in three more steps before the blocks are classified: the grid's update,
  // the wait for a stream slot and the loading of the new edges.
  set_half(kCrossedEdges, 2);
  set(kCurrentDisplay, kDisplayBuffers + 120);
  // Hides the overlay, whose call is missing from the end of the sequence below.
  set_half(kReturn + 34, 1);
  EXPECT_EQ(run(kOpenMapFrame), 1u);
  const Tags crossed{kLookAt,         kRunEmitters,    kDrawParticles, kSpriteViewMatrix,
                     kBillboardsDraw, kFootprintsDraw, kObjectsDraw,   kWrapOrigin,
                     kUpdateGrid,     kWaitForSlot,    kLoadNewEdges,  kClassifyBlocks,
                     kTerrainDraw,    kHorizonDraw,    kSkyDraw,       kCloudsDraw};
  EXPECT_EQ(tags(), crossed);
  EXPECT_EQ(calls({kUpdateGrid}), (std::vector{logged(kUpdateGrid, {kCamera})}));
  EXPECT_EQ(calls({kTerrainDraw}), (std::vector{logged(kTerrainDraw, {kOt1, kPackets1})}));
  // A second frame on the same memory, so 2 * 64.
  EXPECT_EQ(sword(kWavePhaseX), 128);
}

TEST_F(Frame, SceneDrawersLeaveSpritesFootprintsAndOverlayAlone) {
  // Close enough ahead that the open-map frame would place and draw it. Its untouched bytes and
  // facing show that the scene drawers have no sprite pass.
  place(1, 3000, 0, 5010, 0, 0);
  fill(sprite(1), kSpriteBytes, 5);
  const auto sprite_bytes = bytes(sprite(1), kSpriteBytes);
  const Tags scene{kFromAngles,     kRunEmitters, kDrawParticles, kObjectsDraw, kWrapOrigin,
                   kClassifyBlocks, kTerrainDraw, kHorizonDraw,   kSkyDraw,     kCloudsDraw};
  EXPECT_EQ(run(kSceneFrame), 1u);
  EXPECT_EQ(tags(), scene);
  Tags with_billboards = scene;
  // Index 3 is right behind the particles and before the objects.
  with_billboards.insert(with_billboards.begin() + 3, kBillboardsDraw);
  EXPECT_EQ(run(kSceneBillboardsFrame), 1u);
  EXPECT_EQ(tags(), with_billboards);
  EXPECT_EQ(bytes(sprite(1), kSpriteBytes), sprite_bytes);
  EXPECT_EQ(facing(1), 0);
  // One step of 64 from each of the two drawers run here, which therefore share the phase.
  EXPECT_EQ(sword(kWavePhaseX), 128);
}

TEST_F(Frame, SpritesArePlacedTheShortWayRoundAndDrawnByDepth) {
  constexpr s32 kWorld = 16 * 2048;           // the area's span in units
  place(1, 3000 + 40, -24, 5000 + 10, 0, 0);  // just ahead
  // x is 32668, which is 29668 to the right of the camera. That is more than half of the 32768
  // span, so the span is taken off and -3100 remains.
  place(2, kWorld - 100, 0, 5000, 0, 0);      // across the seam in x: 3,100 to the left
  place(3, 3000, 0, 5000 - 10260, 0, 0);      // depth (1000 + 10260) / 4 = 2815
  place(4, 3000, 0, 5000 - 10264, 0, 0);      // depth 2816: culled
  place(5, 3000, 0, 5000, 0, 0, 1);           // hidden
  // Marks the hidden sprite's place, which must not be written at all.
  fill(sprite(5), 12, 50);
  const auto hidden_place = bytes(sprite(5), 12);
  run(kOpenMapFrame);
  // Places are relative to the camera with 16 fractional bits, and z is reversed: 10 units further
  // along z gives -10.
  EXPECT_EQ(sprite_place(1), (std::array<s32, 3>{40 << 16, -24 << 16, -(10 << 16)}));
  EXPECT_EQ(sprite_place(2), (std::array<s32, 3>{-3100 << 16, 0, 0}));
  // A culled sprite has been placed by then; it is only left out of drawing and ticking.
  EXPECT_EQ(sprite_place(4), (std::array<s32, 3>{0, 0, 10264 << 16}));
  EXPECT_EQ(bytes(sprite(5), 12), hidden_place);
  // Depth = (1000 + view z) / 4, the view's z the world's reversed; entry depth >> 4.
  const auto draws = calls({kSpriteDraw});
  // Entries are 4 bytes each. Sprite 1 has depth 990 / 4 = 247 and sprite 2 has 250, and both land
  // in entry 15, at offset 60. Sprite 3 with depth 2815 goes to entry 175, at offset 700.
  EXPECT_EQ(draws, (std::vector{logged(kSpriteDraw, {sprite(1), kOt0 + 4 * ((1000 - 10) / 4 >> 4)}),
                                logged(kSpriteDraw, {sprite(2), kOt0 + 4 * (1000 / 4 >> 4)}),
                                logged(kSpriteDraw, {sprite(3), kOt0 + 4 * (2815 >> 4)})}));
  // A sprite that is hidden or culled does not advance its animation in that frame.
  EXPECT_EQ(calls({kSpriteTick}),
            (std::vector{logged(kSpriteTick, {sprite(1)}), logged(kSpriteTick, {sprite(2)}),
                         logged(kSpriteTick, {sprite(3)})}));
  EXPECT_EQ(calls({kSpriteFacing}).size(), 3u);
  // The sprite pass stands between the particles and the billboards.
  const Tags t = tags();
  const auto first_draw = std::find(t.begin(), t.end(), u32{kSpriteDraw});
  EXPECT_GT(first_draw - t.begin(),
            std::find(t.begin(), t.end(), u32{kSpriteViewMatrix}) - t.begin());
  EXPECT_LT(first_draw - t.begin(),
            std::find(t.begin(), t.end(), u32{kBillboardsDraw}) - t.begin());
}

TEST_F(Frame, FacingTurnsTowardTheHeadingTheShorterWay) {
  struct Case {
    s32 facing;
    s16 heading;
    std::vector<s32> frames;  // the facing after each frame
  };
  // A full turn is 4096 and a frame turns by at most 256. From 200 to 3900 the difference 3700 is
  // more than half a turn, so it counts as -396: one step down gives -56, stored without wrapping.
  // That is the same as 4040, 140 away from 3900, and the next frame snaps.
  const Case cases[] = {
      {4000, 100, {100}},                                        // 196 apart across 0: snaps
      {200, 3900, {-56, 3900}},                                  // the short way down, then snaps
      {0, 1000, {256, 512, 768, 1000}},                          // up in steps, snapping within 255
      {0, 2048, {256, 512, 768, 1024, 1280, 1536, 1792, 2048}},  // a half turn goes up
      {1000, 1000, {1000}},
      {1000, 745, {745}},       // 255 below snaps
      {1000, 743, {744, 743}},  // 257 below: one step down, then a snap
  };
  for (const Case& c : cases) {
    // Placed once per case, not per frame, since each frame goes on from the facing the last one
    // stored.
    place(1, 3000, 0, 5000, c.heading, c.facing);
    for (const s32 want : c.frames) {
      run(kOpenMapFrame);
      EXPECT_EQ(facing(1), want) << c.facing << " toward " << c.heading;
    }
  }
}

TEST_F(Frame, SpriteFacingIsRelativeToTheCameraYaw) {
  struct Case {
    s16 yaw;
    s32 facing;
    s32 want;
  };
  // The expected values are (facing - yaw + 3072) modulo 4096. For yaw -1000 and facing 500 that
  // is 4572, or 476 after wrapping.
  const Case cases[] = {{0, 0, 3072}, {1024, 0, 2048}, {0, 1024, 0}, {-1000, 500, 476}};
  for (const Case& c : cases) {
    // The yaw is the second half of the camera's angles.
    set_half(kCameraAngle + 2, static_cast<u16>(c.yaw));
    // Heading equals facing, so the actor does not turn and the value passed on depends on the yaw
    // alone.
    place(1, 3000, 0, 5000, static_cast<s16>(c.facing), c.facing);
    run(kOpenMapFrame);
    EXPECT_EQ(calls({kSpriteFacing}),
              (std::vector{logged(kSpriteFacing, {sprite(1), static_cast<u32>(c.want)})}))
        << c.yaw << " " << c.facing;
  }
}

}  // namespace
}  // namespace worldmap_open_map_test
