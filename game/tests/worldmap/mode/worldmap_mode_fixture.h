// The host side of the world-map mode suite: the test module with the world kit's overlay (so
// the handlers and the actor are reached through the dispatch by their code addresses), the
// GPU device behind the real GPU library, the heap above the overlay with both display buffers
// laid out, a handler table and area file sets of the suite's own, the scripts the doubles
// follow, and the doubles' log and video memory read back.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "field/global_addresses.h"
#include "menu/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "qel_testkit/worldmap/overlay.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/shared/host/call_log.h"
#include "worldmap/global_addresses.h"
#include "worldmap_mode_ids.h"

namespace worldmap_mode_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
using Overlay = qel_testkit::worldmap::WorldmapOverlay;
using call_log::Call;

// World-map globals.
constexpr u32 kHandlers = game_globals::worldmap_mode_handlers,
              kAreaSets = game_globals::worldmap_area_file_sets,
              kThresholds = game_globals::worldmap_area_thresholds;
constexpr u32 kModeIndex = game_globals::worldmap_mode_index,
              kLoopRunning = game_globals::worldmap_loop_running,
              kLoopResult = game_globals::worldmap_loop_result;
constexpr u32 kResuming = game_globals::worldmap_resuming,
              kNextSceneChosen = game_globals::worldmap_next_scene_chosen;
constexpr u32 kEntryMapOffset = game_globals::worldmap_entry_map_offset,
              kEntryIndex = game_globals::worldmap_entry_index,
              kPlayerHeading = game_globals::worldmap_player_heading;
constexpr u32 kAreaIndex = game_globals::worldmap_area_index,
              kMovementMode = game_globals::worldmap_movement_mode;
constexpr u32 kAreaDataFile =
    game_globals::worldmap_area_data_file;  // the first of the ten file numbers
constexpr u32 kFileNumbers[10] = {
    game_globals::worldmap_area_data_file,    game_globals::worldmap_terrain_image_file,
    game_globals::worldmap_area_image_file,   game_globals::worldmap_wave_bank_file,
    game_globals::worldmap_music_file,        game_globals::worldmap_sound_bank_file,
    game_globals::worldmap_flight_music_file, game_globals::worldmap_battle_music_file,
    game_globals::worldmap_terrain_row_file,  game_globals::worldmap_terrain_column_file};
constexpr u32 kBlocksX = game_globals::worldmap_area_blocks_x,
              kBlocksZ = game_globals::worldmap_area_blocks_z;
constexpr u32 kCurrentPath = game_globals::worldmap_current_path,
              kPathTables = game_globals::worldmap_path_tables, kFixedExit2 = 0x8009B6E4;
constexpr u32 kFollowTarget = game_globals::worldmap_camera_follow_target,
              kCameraAngle = game_globals::worldmap_camera_angle;
constexpr u32 kDisplayBuffers = game_globals::worldmap_display_buffers, kBufferBytes = 120,
              kOtOffset = 112;
constexpr u32 kCurrentBuffer = game_globals::worldmap_current_display_buffer,
              kBufferIndex = game_globals::worldmap_display_buffer_index;
constexpr u32 kMenuRequested = game_globals::worldmap_menu_requested,
              kFadeActive = game_globals::worldmap_screen_fade_active;
constexpr u32 kExpired = game_globals::worldmap_encounter_expired_count,
              kPathName = game_globals::worldmap_path_name_id,
              kDestinationName = game_globals::worldmap_destination_name_id;
constexpr u32 kPadPressed = game_globals::worldmap_pad_port0_pressed,
              kPadHeld = game_globals::worldmap_pad_port0_held;
constexpr u32 kAnimCount = game_globals::worldmap_texture_anim_count,
              kAnims = game_globals::worldmap_texture_anims;
constexpr u32 kAnim2Count = game_globals::worldmap_texture_anim2_count,
              kAnims2 = game_globals::worldmap_texture_anims2;
constexpr u32 kViewCenterY = game_globals::worldmap_view_center_y;
constexpr u32 kBattleMusic = game_globals::worldmap_battle_music,
              kBattleMusicFile = game_globals::worldmap_battle_music_file;
constexpr u32 kAreaImageFile = game_globals::worldmap_area_image_file,
              kSuspendMemory = game_globals::worldmap_suspend_memory;
constexpr u32 kFerryX = game_globals::worldmap_ferry_waypoints_x,
              kFerryZ = game_globals::worldmap_ferry_waypoints_z;
constexpr u32 kStreamDiscBuffer = game_globals::worldmap_stream_disc_buffer,
              kStreamDrainBuffer = game_globals::worldmap_stream_drain_buffer;
// Main program.
constexpr u32 kInWorldmap = game_globals::sprite_in_worldmap,
              kBattleStandalone = game_globals::mode_battle_standalone;
constexpr u32 kMusicBuffer = game_globals::mode_music_buffer,
              kMusicSeq = game_globals::mode_music_seq,
              kMusicCachedSeq = game_globals::mode_music_cached_seq;
constexpr u32 kPcFileNames = game_globals::cd_pc_file_names,
              kVblankCount = game_globals::pad_vblank_count,
              kRidingLock = game_globals::field_mode_gear_riding_lock;
constexpr u32 kMenuResourceFile = game_globals::menu_state_resource_file,
              kOtEnd = game_globals::gpu_ot_end;
constexpr u32 kWidthLimits = game_globals::gpu_width_limits,
              kHeightLimits = game_globals::gpu_height_limits,
              kMovePacket = game_globals::gpu_move_packet;
// Game data.
constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kReturn = kGameData + 0x1820, kReturnFlags = kReturn + 20, kReturn6A = kReturn + 22;
constexpr u32 kRidingBefore = kReturn + 28, kOverlayHidden = kReturn + 34;
constexpr u32 kUnk1844 = kGameData + 0x1844;
constexpr u32 kVars = kGameData + 0x1930, kVehicleSpots = game_globals::worldmap_vehicle_spots;
constexpr u32 kParty = kGameData + 0x1D34, kInGear = kGameData + 0x22B1;
constexpr u32 kMap = kGameData + 8986, kEntry = kGameData + 8988, kFlagWord = kGameData + 8992;
constexpr u32 kCharacters = kGameData + 0x026C, kCharacterBytes = 164,
              kGearIdOffset = kGameData + 780 - kCharacters;
// The handlers' and the actor's code addresses (rows of the kit's overlay).
constexpr u32 kOpenStart = 0x80072238, kOpenLeave = 0x8007299C;
constexpr u32 kScene8Start = 0x80077214, kScene8Leave = 0x80077480;
constexpr u32 kScene9Start = 0x80077A64, kScene9Leave = 0x80077CC0;
constexpr u32 kActorStart = 0x8008E190, kActorUpdate = 0x8008E76C;
// The suite's own places.
constexpr u32 kRegions = 0x80042000, kTables = 0x80042400;
constexpr u32 kScratch = 0x80150000;  // inside the heap's free body: pictures to paint
constexpr u32 kAnimRecords = 0x80042800;

inline const call_log::Log kCalls{kLog, kLogWords, kLogCapacity};

// A case's name as a test's: anything but letters and digits becomes an underscore.
inline std::string test_name(const char* name) {
  std::string n = name;
  for (char& ch : n) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
}

// One world-map mode's handlers.
struct Handlers {
  u32 enter, start, leave;
};
// One handler call's script.
struct HandlerStep {
  s32 result = kKeep;
  s32 mode = kKeep;
  bool spawn = false;
  bool next_scene_chosen = false;
};
// One frame of the scripted actor.
struct ActorStep {
  s32 stop = kKeep;
  s32 menu = kKeep;
  s32 expired = kKeep;
  s32 fade = kKeep;
  s32 path_name = kKeep;
  s32 stream_errors = kKeep;
};
// One queued pad state, taken by the first gather of frame `after` or later.
struct PadState {
  u16 after;
  u16 held = 0;
  u16 pressed = 0;
};
// A region of a path table.
struct Region {
  s16 x, z, w, h, scene, entry, link, kind;
};

class WorldmapModeTest : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    hosted.attach(imports);
    call(kInitDigests);
    auto ram = module.memory();
    static const Overlay overlay = [] {
      auto loaded = Overlay::load();
      if (!loaded) ADD_FAILURE() << loaded.error();
      return loaded.value_or(Overlay{});
    }();
    ASSERT_TRUE(overlay.install(ram));
    // The graphics library's data in the executable: the largest drawing area per graphics
    // processor type, the head of the image-move packet, and the packet that ends every table.
    for (u32 k = 0; k < 5; k++) {
      set(kWidthLimits + 4 * k, 1024);
      set(kHeightLimits + 4 * k, 512);
    }
    set(kMovePacket, 0x04FFFFFF);
    set(kMovePacket + 4, 0x80000000);
    set(kOtEnd, 0x00FFFFFF);
    slots = call(kSetUp);
    for (const u32 a : {kLog, kHandlerScript, kActorRuns, kPadQueue, kPadQueue + 4, kNoPadCalls,
                        kPendingReads, kStreamErrors, kPcFileNames}) {
      set(a, 0);
    }
    handler_steps({});
    fill(kActorScript, kActorRecordBytes * kActorRecords, 0);
    for (u32 k = 0; k < kActorRecords; k++) actor_step(k, {});
    for (u32 k = 0; k < 10; k++) set_half(kThresholds + 2 * k, static_cast<u16>(10 * k));
    for (u32 k = 0; k < 20; k++) area_set(k, static_cast<s16>(100 + 20 * k), -1);
    fill(kHandlers, 12 * 19, 0);
    handlers(1, {kScene9Start, kOpenStart, kOpenLeave});
    handlers(2, {0, kOpenStart, kOpenLeave});
    handlers(8, {kScene9Leave, kScene8Start, kScene8Leave});
    handlers(18, {0, kScene8Start, kScene8Leave});
    set(kAreaIndex, 77);
    set(kMovementMode, 9);
    set_half(kPathName, 0xFFFF);
    set_half(kDestinationName, 0xFFFF);
    set(kViewCenterY, 108);
    set(kAnimCount, 0);
    set(kAnim2Count, 0);
    set(kVblankCount, 5000);
  }

  // Calls an entry; one that ends in the mode switch is stopped there, its code kept.
  u32 call(u32 entry) {
    set(0x10000FC8, 0);
    const auto result = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(result.has_value())
        << (result ? "" : result.error().text) << " " << imports.message.value_or("") << " "
        << last_calls() << " log:" << last_logged() << " " << hosted.error.value_or("");
    if (module.async_state() == qel_core::module::AsyncState::Unwinding) {
      module.stop_unwind();
      stopped = true;
    }
    return result.value_or(0xDEADDEAD);
  }
  // Calls an entry that is to stop the game with a trap; false when it ran on to its end.
  bool stops(u32 entry) {
    set(0x10000FC8, 0);
    return !qel_testkit::call_test(module, entry).has_value();
  }
  void run_main() {
    call(kMain);
    EXPECT_TRUE(stopped) << "the main routine returned";
  }

  // The last imports the module made, for a failure's message.
  std::string last_calls() const {
    std::string out;
    const auto& c = imports.calls();
    for (std::size_t i = c.size() > 14 ? c.size() - 14 : 0; i < c.size(); ++i) {
      out += c[i].name;
      for (const u32 a : c[i].args) out += " " + std::to_string(a);
      out += "; ";
    }
    return out;
  }

  std::string last_logged() const {
    std::string out;
    const auto c = kCalls.read(memory);
    for (std::size_t i = c.size() > 8 ? c.size() - 8 : 0; i < c.size(); ++i) {
      out += " " + std::to_string(c[i].tag);
      for (const u32 a : c[i].args) out += "," + std::to_string(a);
    }
    return out;
  }

  // Memory.
  void fill(u32 a, std::size_t n, u8 v) { std::memset(memory + a, v, n); }

  // The suite's tables and scripts.
  void handlers(u32 mode, Handlers h) {
    set(kHandlers + 12 * mode, h.enter);
    set(kHandlers + 12 * mode + 4, h.start);
    set(kHandlers + 12 * mode + 8, h.leave);
  }
  // Set k's area is k + 1 blocks wide and 12 - k / 2 deep: distinct, and within the block table.
  static u32 area_depth(u32 k) { return 12 - k / 2; }
  void area_set(u32 k, s16 file, s16 result) {
    const u32 a = kAreaSets + 8 * k;
    set_half(a, static_cast<u16>(file));
    set_half(a + 2, static_cast<u16>(k + 1));
    set_half(a + 4, static_cast<u16>(area_depth(k)));
    set_half(a + 6, static_cast<u16>(result));
  }
  void all_areas_result(s16 result) {
    for (u32 k = 0; k < 20; k++) set_half(kAreaSets + 8 * k + 6, static_cast<u16>(result));
  }
  void handler_steps(std::initializer_list<HandlerStep> steps) {
    u32 k = 0;
    for (const HandlerStep& s : steps) {
      const u32 e = kHandlerScript + 4 + 16 * k++;
      set(e, static_cast<u32>(s.result));
      set(e + 4, static_cast<u32>(s.mode));
      set(e + 8, s.spawn ? 1 : 0);
      set(e + 12, s.next_scene_chosen ? 1 : 0);
    }
    for (; k < kHandlerEntries; k++) {
      const u32 e = kHandlerScript + 4 + 16 * k;
      set(e, static_cast<u32>(kKeep));
      set(e + 4, static_cast<u32>(kKeep));
      set(e + 8, 0);
      set(e + 12, 0);
    }
  }
  void actor_step(u32 run, ActorStep s) {
    const u32 r = kActorScript + kActorRecordBytes * run;
    const s32 v[] = {s.stop, s.menu, s.expired, s.fade, s.path_name, s.stream_errors};
    for (u32 k = 0; k < 6; k++) set(r + 4 * k, static_cast<u32>(v[k]));
  }
  void pads(std::initializer_list<PadState> states) {
    u32 k = 0;
    for (const PadState& p : states) {
      const u32 e = kPadQueue + 8 + 16 * k++;
      fill(e, 16, 0);
      set_half(e, p.after);
      set_half(e + 2, p.held);
      set_half(e + 6, p.pressed);
    }
    set(kPadQueue, k);
    set(kPadQueue + 4, 0);
  }
  // The scripted actor in slot 0, to run in the next frame loop.
  void place_actor() {
    fill(slots, 128, 0);
    set(slots + 24, kActorStart);
    set(slots + 28, kActorUpdate);
  }
  void region(u32 address, Region r) {
    const s16 v[] = {r.x, r.z, r.w, r.h, r.scene, r.entry, r.link, r.kind};
    for (u32 k = 0; k < 8; k++) set_half(address + 2 * k, static_cast<u16>(v[k]));
  }
  void follow(s32 x, s32 z) {
    set(kFollowTarget, static_cast<u32>(x * 4096));
    set(kFollowTarget + 8, static_cast<u32>(z * 4096));
  }
  void file_size(u32 file, u32 size) { set(kFileSizes + 4 * file, size); }

  // Video memory: painted through the module, read from the device.
  void paint(s32 x, s32 y, s32 w, s32 h, const std::vector<u16>& pixels) {
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      set_half(kScratch + 2 * static_cast<u32>(i), pixels[i]);
    }
    set(kArgs, static_cast<u32>(x) | static_cast<u32>(y) << 16);
    set(kArgs + 4, static_cast<u32>(w) | static_cast<u32>(h) << 16);
    set(kArgs + 8, kScratch);
    call(kPaint);
  }
  static std::vector<u16> pattern(s32 w, s32 h, u16 seed) {
    std::vector<u16> p(static_cast<std::size_t>(w * h));
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<u16>((i * 37 + seed) & 0x7FFF);
    return p;
  }
  std::vector<u16> vram(s32 x, s32 y, s32 w, s32 h) {
    auto ram = module.memory();
    hosted.finish_due_work(ram);
    const auto v = hosted.gpu.vram();
    std::vector<u16> out;
    for (s32 r = 0; r < h; ++r) {
      for (s32 c = 0; c < w; ++c)
        out.push_back(v[static_cast<std::size_t>((y + r) * 1024 + x + c)]);
    }
    return out;
  }

  // The doubles' log.
  std::vector<Call> calls(std::initializer_list<u32> tags) const {
    return kCalls.read(memory, tags);
  }
  std::vector<Call> all_calls() const { return kCalls.read(memory); }
  Call logged(u32 tag, std::initializer_list<u32> args = {}) const {
    return kCalls.logged(tag, args);
  }
  std::size_t count(u32 tag) const { return calls({tag}).size(); }
  // The handler calls as (address, mode index) pairs.
  std::vector<std::pair<u32, u32>> handler_calls() const {
    std::vector<std::pair<u32, u32>> out;
    for (const Call& c : calls({kHandlerRan})) out.emplace_back(c.args[0], c.args[1]);
    return out;
  }

  qel_testkit::HostedGpu hosted;
  u32 slots = 0;
  bool stopped = false;
};

}  // namespace worldmap_mode_test
