// The world-map party suite's fixture: the test module, the console memory's accessors, a kit
// terrain of one level block (a zone and a layer per cell where a case paints them), the kit's
// terrain and party tables, a party in the game data, the actor slots, a path table, and the
// doubles' log.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <span>
#include <vector>

#include "field/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "qel_testkit/worldmap/party.h"
#include "qel_testkit/worldmap/terrain.h"
#include "qel_testkit/worldmap/terrain_tables.h"
#include "runtime/cells.h"
#include "system/global_addresses.h"
#include "worldmap/global_addresses.h"
#include "worldmap_party_ids.h"

namespace worldmap_party_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
namespace kit = qel_testkit::worldmap;

// Positions are 20.12 fixed point: 1000 whole units are stored as 4096000, and a shift right by 12
// gives the whole units back.
constexpr s32 kUnit = 4096;
constexpr u32 kPollCount = cells::kPollCount;
// World-map globals.
constexpr u32 kActorSlots = game_globals::worldmap_actor_slots,
              kPartyCount = game_globals::worldmap_party_count,
              kMovementMode = game_globals::worldmap_movement_mode;
// Three words, x at +0 and z at +8, in 20.12, unlike the whole-unit halfwords at kVars and
// kReturn.
constexpr u32 kPlayerPosition = game_globals::worldmap_player_position,
              kPlayerHeading = game_globals::worldmap_player_heading;
constexpr u32 kPadHeld = game_globals::worldmap_pad_port0_held,
              kPadPressed = game_globals::worldmap_pad_port0_pressed,
              kMenuRequested = game_globals::worldmap_menu_requested;
constexpr u32 kLoopRunning = game_globals::worldmap_loop_running,
              kLoopResult = game_globals::worldmap_loop_result,
              kFadeActive = game_globals::worldmap_screen_fade_active;
constexpr u32 kCameraAngle = game_globals::worldmap_camera_angle,
              kFollowTarget = game_globals::worldmap_camera_follow_target,
              kFollowHeading = game_globals::worldmap_camera_follow_heading;
constexpr u32 kCylinderHit = game_globals::worldmap_cylinder_hit,
              kCylinderHitActor = game_globals::worldmap_cylinder_hit_actor,
              kCylinderCount = game_globals::worldmap_actor_cylinder_count;
constexpr u32 kPathTables = game_globals::worldmap_path_tables,
              kCurrentPath = game_globals::worldmap_current_path,
              kPathName = game_globals::worldmap_path_name_id;
constexpr u32 kDestinationName = game_globals::worldmap_destination_name_id;
// 32 points of 20 bytes each, x at +0 and z at +8; the index wraps with & 31, so the point after
// 31 is 0.
constexpr u32 kTrailPoints = game_globals::worldmap_trail_points,
              kTrailIndex = game_globals::worldmap_trail_index;
constexpr u32 kFootprints = game_globals::worldmap_footprints,
              kFootprintCount = game_globals::worldmap_footprint_count;
constexpr u32 kCharacterModels = game_globals::worldmap_character_models;
constexpr u32 kBlocksX = game_globals::worldmap_area_blocks_x,
              kBlocksZ = game_globals::worldmap_area_blocks_z,
              kBlockTable = game_globals::worldmap_terrain_blocks;
constexpr u32 kObjectCount = game_globals::worldmap_object_count,
              kWalkerObject = game_globals::worldmap_walker_object,
              kWalkerFace = game_globals::worldmap_walker_face;
constexpr u32 kTimers = game_globals::worldmap_encounter_timers,
              kTimerCount = game_globals::worldmap_encounter_timer_count,
              kPeriod = game_globals::worldmap_encounter_period;
constexpr u32 kReroll = game_globals::worldmap_encounter_reroll_timer,
              kExpired = game_globals::worldmap_encounter_expired_count;
constexpr u32 kEncounterSets = game_globals::worldmap_encounter_sets;
constexpr u32 kComboHeld = game_globals::worldmap_button_combo_held,
              kComboHeldLast = game_globals::worldmap_button_combo_held_last,
              kComboPressed = game_globals::worldmap_button_combo_pressed;
// Main program.
constexpr u32 kRandSeed = game_globals::system_rand_seed,
              kRidingLock = game_globals::field_mode_gear_riding_lock;
constexpr u32 kEncounterSet = game_globals::field_encounter_set,
              kFormationIndex = game_globals::field_formation_selected_index,
              kBattleKind = game_globals::field_battle_kind;
// Game data.
constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kVars = kGameData + 0x1930;
constexpr u32 kParty = kGameData + 0x1D34, kInGear = kGameData + 0x22B1;
// Starts with halfwords: x at +0, z at +2 and the heading at +4, all in whole values.
constexpr u32 kReturn = kGameData + 0x1820;
constexpr u32 kReturnFlags = kReturn + 20, kRidingBefore = kReturn + 28;
constexpr u32 kParkedHeadings = kReturn + 6;
constexpr u32 kVehicleSpots = game_globals::worldmap_vehicle_spots;
// The suite's own places.
constexpr u32 kSlots = 0x80042000;
constexpr u32 kBlocks = 0x80020000;
// The regions lie 0x100 bytes into the tables' area; the first table word is made to point at
// them.
constexpr u32 kTables = 0x80048000, kRegions = 0x80048100;
constexpr u32 kFootprintList = 0x80049000;
constexpr u32 kSets = 0x80050000;  // zone data, 0x400 apart
constexpr u32 kPads = 0x80060000, kStates = 0x80061000;
// Bounded by the two buffers above: 640 pad words take 0xA00 of the 0x1000 bytes before kStates,
// and 640 records of 64 bytes end at 0x8006B000, below the model addresses at 0x80070000.
constexpr u32 kFrameCapacity = 640;

// A kit region of path table 0: whole units, both edges inside.
struct Region {
  // With both edges inside, {990, 990, 20, 20, 5, 0} covers 990 to 1010 on both axes.
  s16 x, z, w, h, link, kind;
};

// One scripted frame as the entry records it.
struct FrameState {
  std::array<s16, 3> phase;
  s16 trail_index;
  std::array<std::array<s32, 2>, 3> place;  // x, z (20.12) of slots 1 to 3
  std::array<s16, 3> hidden;
  s32 reroll, timer0, expired, mode;
};

// Tests prepare console memory directly from the host, run one module entry through call(), and
// read the same memory back. A derived fixture that overrides SetUp has to run this one first,
// since the start entries need the tables, heap and slots it lays down.
class WorldmapParty : public qel_testkit::ModuleTest {
 protected:
  // Leaves the party in movement mode 1 on level ground with no regions, but starts no actor;
  // start_on_foot() does that. The loop result is seeded with 7 so that a test can tell an
  // untouched result from the 0 written when a place is entered.
  void SetUp() override {
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    for (const auto& [address, bytes] : kit::terrain_tables().runs()) put(address, bytes);
    for (const auto& [address, bytes] : kit::party_tables().runs()) put(address, bytes);
    call(kHeapInit);
    set(kActorSlots, kSlots);
    // 8192 bytes are 64 records of 128, so no slot begins with a stale phase, request or sprite
    // address.
    for (u32 k = 0; k < 8192; k += 4) set(kSlots + k, 0);
    set(kLog, 0);
    set(kSpriteCount, 0);
    set_half(kObjectCount, 0);
    set(kWalkerObject, 0xFFFFFFFF);
    set(kWalkerFace, 0xFFFFFFFF);
    set(kFootprints, kFootprintList);
    set(kFootprintCount, 0);
    // Three distinct addresses with nothing laid out behind them: the sprite double only logs its
    // resource, which lets a test tell whose sprite was created.
    for (u32 k = 0; k < 3; k++) set(kCharacterModels + 4 * k, 0x80070000 + 0x100 * k);
    set_half(kPathName, 0xFFFF);
    set_half(kDestinationName, 0xFFFF);
    set(kCurrentPath, 0);
    // An empty list still has to be written, because the path table must point at an end mark.
    regions({});
    set(kLoopRunning, 1);
    set(kLoopResult, 7);
    set(kMovementMode, 1);
    party(kit::PartyState{});
    set(kPartyCount, 3);
    ground([](s32, s32) { return std::pair<u8, u8>{0, 0}; });
  }

  // Sign-extends, so a stored 0xFFFF reads as -1.
  s16 shalf(u32 a) const { return static_cast<s16>(console_memory::half(memory, a)); }
  // The full console address is added to `memory`, so callers pass addresses just as the module
  // sees them.
  void put(u32 a, std::span<const u8> d) { std::memcpy(memory + a, d.data(), d.size()); }
  static u32 w(s32 v) { return static_cast<u32>(v); }

  // Arguments go to consecutive words from kArgs, at most eight. A failed call is reported without
  // ending the test and yields 0xDEADDEAD, so a comparison on the result normally fails as well.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    set(kPollCount, 0);
    auto result = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return result.value_or(0xDEADDEAD);
  }

  void party(const kit::PartyState& p) {
    for (const auto& [address, bytes] : p.runs()) put(address, bytes);
  }
  // Path table 0 with these regions.
  void regions(std::initializer_list<Region> list) {
    set(kPathTables, kTables);
    set(kTables, kRegions);
    u32 a = kRegions;
    for (const Region& r : list) {
      // Each region becomes eight halfwords, 16 bytes. The constant 1 falls at +8, where the end
      // mark is looked for, so it must not be -1; link and kind follow at +12 and +14.
      for (const s16 v : {r.x, r.z, r.w, r.h, s16{1}, s16{0}, r.link, r.kind})
        set_half(a, static_cast<u16>(v)), a += 2;
    }
    // `a` is now just past the last region: two regions put the mark at kRegions + 40, none at
    // kRegions + 8. Records left from a longer earlier list stay in memory behind it.
    set_half(a + 8, 0xFFFF);  // the end mark: a scene of -1
  }
  // One level block; `paint` gives each 128-unit cell's (zone, layer).
  template <typename Paint>
  void ground(Paint paint) {
    // Builds the block on the host, 16 by 16 cells or 2048 units a side, and copies it over whole.
    // Repainting therefore means calling ground() again; cells from an earlier call are not kept.
    auto terrain = kit::Terrain::make(1, 1);
    ASSERT_TRUE(terrain.has_value());
    for (s32 z = 0; z < 16; z++)
      for (s32 x = 0; x < 16; x++) {
        const auto [zone, layer] = paint(x, z);
        terrain->cell(x, z).encounter_set = zone;
        terrain->attribute(x, z) = {0, layer, layer};
      }
    put(kBlocks, terrain->block(0));
    set(kBlockTable, kBlocks);
    set(kBlocksX, 1);
    set(kBlocksZ, 1);
  }

  // Slot records.
  static u32 slot(s32 n) { return kSlots + 128 * static_cast<u32>(n); }
  // The offsets here and below repeat the module's actor record as plain numbers, so a change to
  // that layout has to be carried over by hand.
  s16 phase(s32 n) const { return shalf(slot(n) + 32); }
  s16 hidden(s32 n) const { return shalf(slot(n) + 36); }
  s16 heading(s32 n) const { return shalf(slot(n) + 72); }
  s16 request(s32 n) const { return shalf(slot(n) + 4); }
  std::array<s32, 3> place(s32 n) const {
    return {sword(slot(n) + 40), sword(slot(n) + 44), sword(slot(n) + 48)};
  }
  // Takes 20.12 values, not whole units, and puts the actor at height 0. Phase, heading and
  // request stay as they were.
  void set_place(s32 n, s32 x, s32 z) {
    set(slot(n) + 40, w(x));
    set(slot(n) + 44, 0);
    set(slot(n) + 48, w(z));
  }
  // Follows the sprite address at +76 to the top byte of the little-endian motion word at +172. It
  // reads 0xEE until a first animation starts, and needs a slot whose sprite was created.
  u8 animation(s32 n) const { return byte(word(slot(n) + 76) + 175); }

  // The doubles' log.
  struct Logged {
    u32 tag, a, b, c;
    bool operator==(const Logged&) const = default;
  };
  // Tag 0 means every entry, which works because the real tags begin at 1.
  std::vector<Logged> log(u32 tag = 0) const {
    std::vector<Logged> out;
    const u32 n = word(kLog);
    for (u32 i = 0; i < n && i < kLogCapacity; i++) {
      // Skips the count word, then 16 bytes an entry: entry 2 is at kLog + 36.
      const u32 e = kLog + 4 + 16 * i;
      const Logged l{word(e), word(e + 4), word(e + 8), word(e + 12)};
      if (tag == 0 || l.tag == tag) out.push_back(l);
    }
    return out;
  }
  // Resets the count alone; old entries remain in memory but are no longer reached.
  void clear_log() { set(kLog, 0); }

  // Scripted frames: per frame the pad's held and pressed words.
  std::vector<FrameState> run(const std::vector<std::pair<u16, u16>>& pads) {
    EXPECT_LE(pads.size(), kFrameCapacity);
    for (u32 f = 0; f < pads.size(); f++)
      set(kPads + 4 * f, static_cast<u32>(pads[f].first) << 16 | pads[f].second);
    // Module state carries over from one run to the next, so a walk can be continued in pieces.
    // Frame numbers in the log restart at 0 each time, so clear the log before matching its frames
    // to the returned states.
    call(kRunFrames, {static_cast<u32>(pads.size()), kPads, kStates});
    std::vector<FrameState> out;
    for (u32 f = 0; f < pads.size(); f++) {
      // Records are 64 bytes apart, more than FrameState's fields take, so each field is read by
      // its offset. These must match record() in the module. The next run overwrites the records,
      // but the returned copies stay valid.
      const u32 r = kStates + kFrameRecordBytes * f;
      FrameState s{};
      for (u32 k = 0; k < 3; k++) {
        s.phase[k] = shalf(r + 2 * k);
        s.place[k] = {sword(r + 8 + 8 * k), sword(r + 12 + 8 * k)};
        s.hidden[k] = shalf(r + 32 + 2 * k);
      }
      s.trail_index = shalf(r + 6);
      s.reroll = sword(r + 40);
      s.timer0 = sword(r + 44);
      s.expired = sword(r + 48);
      s.mode = sword(r + 52);
      out.push_back(s);
    }
    return out;
  }
  // Pressed stays 0 throughout, so no button counts as newly pressed; a press needs its own pair,
  // such as {0, kCircle}.
  static std::vector<std::pair<u16, u16>> hold(u16 held, u32 frames) {
    return std::vector<std::pair<u16, u16>>(frames, {held, 0});
  }

  // The party placed at whole units (x, z) facing `heading`, the leader and both members
  // started on foot.
  void start_on_foot(s32 x, s32 z, s16 heading = 0) {
    // The place is written in three forms: whole units here and at kReturn, 20.12 at the player
    // position. The movement mode is not touched, so a caller that changed it must set it back to
    // 1 first.
    set_half(kVars, static_cast<u16>(x));
    set_half(kVars + 2, static_cast<u16>(z));
    set(kPlayerPosition, w(x * kUnit));
    set(kPlayerPosition + 8, w(z * kUnit));
    set(kPlayerHeading, w(heading));
    set_half(kReturn, static_cast<u16>(x));
    set_half(kReturn + 2, static_cast<u16>(z));
    set_half(kReturn + 4, static_cast<u16>(heading));
    // The leader must start first, since its start fills the trail the members are then placed on.
    // The members' results go unchecked because an empty party place returns 3 instead of 1.
    EXPECT_EQ(call(kLeaderStart, {1}), 1u);
    call(kSecondStart, {2});
    call(kThirdStart, {3});
  }
};

// Pad bits.
constexpr u16 kUp = 0x1000, kRight = 0x2000, kDown = 0x4000, kLeft = 0x8000;
// These share one halfword with the directions, so they combine with |, as in kUp | kCircle.
constexpr u16 kTriangle = 0x10, kCircle = 0x20, kL2 = 0x01, kR2 = 0x02;

}  // namespace worldmap_party_test
