// The host side of the field exits suite: one test module whose every callee outside the exits
// is a logging double, a field of actors in place, the doubles' call log read back by tag, and
// the globals the exits read and write, at their console addresses.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "battle/global_addresses.h"
#include "field/global_addresses.h"
#include "field_exits_entries.h"
#include "menu/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "sprite/global_addresses.h"
#include "tests/field/shared/host/field_suite_setup.h"
#include "tests/shared/host/call_log.h"

namespace field_exits_test {

namespace L = qel_testkit::field::layout;
using qel_core::module::AsyncState;
using qel_testkit::field::FieldActors;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;

// The snapshot area and its neighbours.
constexpr u32 kArea = game_globals::field_area;
constexpr u32 kAreaBytes = 32816;
constexpr u32 kCursor = game_globals::field_cursor;
constexpr u32 kPartyInGear = game_globals::field_party_in_gear;
// The field's globals.
constexpr u32 kView = game_globals::field_view;
constexpr u32 kViewBytes = 728;
// The count, the sprite sets and the attribute pointer sit at 652, 668 and 672 of the view (0x28C
// is 652), past the 584 bytes that the snapshot tests fill and compare, so a test that needs them
// must set them on its own.
constexpr u32 kDescriptorCount = kView + 652;
constexpr u32 kViewSprites = kView + 0x28C + 16;
constexpr u32 kViewAttributes = kView + 0x28C + 20;
constexpr u32 kViewHeadingVy = kView + 0x166;
constexpr u32 kViewElevation = kView + 380;
constexpr u32 kWorkBytes = 740;
constexpr u32 kPanorama = game_globals::field_panorama;
constexpr u32 kPanoramaEnabled = 0x800B00B2;
constexpr u32 kEventVariables = game_globals::field_event_variables;
constexpr u32 kEventActorCount = game_globals::field_event_actor_count;
constexpr u32 kCurrentEventActor = game_globals::field_current_event_actor;
constexpr u32 kEventBytecode = game_globals::field_event_bytecode;
constexpr u32 kEventPackage = game_globals::field_event_package;
constexpr u32 kYieldRequested = game_globals::field_event_yield_requested;
constexpr u32 kFrameSkip = game_globals::sprite_frame_skip;
constexpr u32 kMonitorAbsent = game_globals::field_monitor_absent;
constexpr u32 kTriggerZones = game_globals::field_trigger_zones;
constexpr u32 kMessageTable = game_globals::field_message_table;
constexpr u32 kTextureScrolls = game_globals::field_texture_scrolls;
constexpr u32 kLayerModule = game_globals::field_layer_module;
constexpr u32 kStatusPanelBuilt = game_globals::field_built;
constexpr u32 kStatusPanelQuads = game_globals::field_status_panel_quads;
constexpr u32 kDrawBufferIndex = game_globals::field_draw_buffer_index;
constexpr u32 kCurrentDrawBlock = game_globals::field_current_draw_block;
constexpr u32 kDrawBlocks = game_globals::field_draw_blocks;
// Requests.
constexpr u32 kModeExitNotRequested = game_globals::field_mode_exit_not_requested;
constexpr u32 kBattleNotRequested = game_globals::field_battle_not_requested;
constexpr u32 kScriptedBattleNotRequested = game_globals::field_scripted_battle_not_requested;
constexpr u32 kWorldmapNotRequested = game_globals::field_worldmap_exit_not_requested;
constexpr u32 kArenaNotRequested = game_globals::field_arena_exit_not_requested;
constexpr u32 kMapChangeNotRequested = game_globals::field_map_change_not_requested;
constexpr u32 kExitRequestPending = game_globals::field_exit_request_pending;
constexpr u32 kExitGameMode = game_globals::field_exit_game_mode;
constexpr u32 kSkipExitSnapshot = game_globals::field_skip_exit_snapshot;
constexpr u32 kMapChangeKind = game_globals::field_map_change_kind;
constexpr u32 kMapChangeFrames = game_globals::field_map_change_frames;
constexpr u32 kTransitionKind = game_globals::field_transition_kind;
constexpr u32 kTransitionFrames = game_globals::field_transition_frames;
constexpr u32 kMenuRequest = game_globals::field_menu_request;
constexpr u32 kMenuParameter = game_globals::field_menu_parameter;
constexpr u32 kMovieRequested = game_globals::field_movie_requested;
constexpr u32 kMovieMode = game_globals::field_movie_mode;
constexpr u32 kMoviePresenting = game_globals::field_movie_presenting;
constexpr u32 kMovieFadeBits = game_globals::field_movie_fade_bits;
constexpr u32 kMovieEndCount = game_globals::field_movie_end_count;
constexpr u32 kMovieRequest = game_globals::field_movie_request;
constexpr u32 kPlayRecordStopped = game_globals::field_play_record_stopped;
constexpr u32 kEncounterBattlePending = game_globals::field_encounter_battle_pending;
constexpr u32 kEncounterMusicStarted = game_globals::field_encounter_music_started;
constexpr u32 kMusicSavedForBattle = game_globals::field_music_saved_for_battle;
constexpr u32 kMusicStreamRunning = game_globals::field_music_stream_running;
constexpr u32 kActorBlockLoading = game_globals::field_actor_block_loading;
constexpr u32 kVramColumnSaved = game_globals::field_vram_column_saved;
constexpr u32 kPartySpriteLoadPending = game_globals::field_party_sprite_load_pending;
constexpr u32 kPlayerControlPolled = game_globals::field_player_control_polled;
constexpr u32 kPadPort0Held = game_globals::field_pad_port0_held;
constexpr u32 kPadPort0Repeated = game_globals::field_pad_port0_repeated;
constexpr u32 kPictureTable = game_globals::field_picture_table;
constexpr u32 kEncountersEnabled = game_globals::field_encounters_enabled;
constexpr u32 kDialogueOpenBlocked = game_globals::field_dialogue_open_blocked;
constexpr u32 kMapStreamRunning = game_globals::field_map_stream_running;
constexpr u32 kMapStreamRing = game_globals::field_map_stream_ring;
constexpr u32 kScreenPiecesScale = game_globals::field_screen_pieces_scale;
constexpr u32 kSoundEffectBank = game_globals::field_sound_effect_bank;
constexpr u32 kHeapTop = game_globals::field_heap_top;
// The mode kernel's.
constexpr u32 kFieldMapId = game_globals::mode_field_map_id;
constexpr u32 kReturnPending = game_globals::mode_field_return_pending;
constexpr u32 kUnreadArenaCount = game_globals::field_mode_unread_arena_departure_count;
constexpr u32 kFieldStandalone = game_globals::mode_field_standalone;
constexpr u32 kSelectedTrack = game_globals::field_selected_track;
constexpr u32 kLoadedTrack = game_globals::mode_music_loaded_track;
constexpr u32 kLoadPending = game_globals::mode_music_load_pending;
constexpr u32 kReuseSeq = game_globals::mode_music_reuse_seq;
constexpr u32 kMusicSeq = game_globals::mode_music_seq;
constexpr u32 kSharedNeedsReload = game_globals::field_shared_needs_reload;
constexpr u32 kEffectBankNotPreloaded = game_globals::mode_effect_bank_not_preloaded;
constexpr u32 kPartyFileKind = game_globals::mode_party_file_kind;
constexpr u32 kBattleReturnFade = game_globals::mode_battle_return_fade;
constexpr u32 kReadAheadSlot = game_globals::mode_read_ahead_slot;
constexpr u32 kReadAheadBlock = game_globals::mode_read_ahead_block;
constexpr u32 kReadAheadSize = game_globals::mode_read_ahead_size;
constexpr u32 kBattleKind = game_globals::field_battle_kind;
constexpr u32 kFormation = game_globals::field_formation_selected_index;
constexpr u32 kBattleStandalone = game_globals::mode_battle_standalone;
constexpr u32 kMenuRequestCount = game_globals::mode_menu_request_count;
constexpr u32 kMenuScreenParameter = game_globals::menu_state_screen_parameter;
constexpr u32 kStaffRollEnabled = game_globals::mode_staff_roll_enabled;
constexpr u32 kArenaParameters = game_globals::field_arena_task_parameters;
constexpr u32 kBattleTurnCount = game_globals::mode_battle_turn_count;
constexpr u32 kResultCode = game_globals::mode_result_code;
constexpr u32 kGearRidingLock = game_globals::field_mode_gear_riding_lock;
constexpr u32 kGearRefreshFlags = game_globals::field_gear_refresh_flags;
constexpr u32 kPartyMembers = game_globals::mode_party_members;
constexpr u32 kPartyActors = game_globals::mode_party_actors;
constexpr u32 kPartyStandIns = game_globals::mode_party_stand_in_actors;
constexpr u32 kPartySpriteBlocks = game_globals::mode_party_sprite_blocks;
constexpr u32 kGameCurrentData = game_globals::game_current_data;
constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kGameVars = kGameData + 0x1930;
// One byte per party slot; the snapshot widens the three bytes to three words at kPartyInGear, so
// {1, 0, 1} here reads back there as 1, 0 and 1 at +0, +4 and +8.
constexpr u32 kGameInGear = kGameData + 0x22B1;
constexpr u32 kGameMap = kGameData + 0x231A;
constexpr u32 kGameEntry = kGameData + 0x231C;
constexpr u32 kGameFlagWord0 = kGameData + 0x2322;
// FieldWork members.
constexpr u32 kWorkDistortionActive = L::kWork + 0;
constexpr u32 kWorkFade0Steps = L::kWork + 76 + 84;
constexpr u32 kWorkEncounterInhibition = L::kWork + 0xFE;
constexpr u32 kWorkScriptControl0 = L::kWork + 344;
constexpr u32 kWorkLayerModels = L::kWork + 492;
constexpr u32 kWorkPartyInGears = L::kWork + 496;
constexpr u32 kWorkControlled = L::kWork + 500;
constexpr u32 kWorkBattleMusic = L::kWork + 536;
constexpr u32 kWorkJumpMode = L::kWork + 716;
constexpr u32 kWorkEncounterKind = L::kWork + 733;
constexpr u32 kWorkScriptedKind = L::kWork + 734;
// Actor and sprite members by offset.
constexpr u32 kActorFlags = 0;
constexpr u32 kActorLayerFlags = 4;
constexpr u32 kActorPc = 204;
constexpr u32 kActorAnimationOverride = 234;
// The link, boundary and list fields hold addresses, so they cannot be compared byte for byte
// after a restore, which allocates new blocks for the first two and keeps the third as it finds
// it.
constexpr u32 kActorLink = 272;
constexpr u32 kActorBoundary = 276;
constexpr u32 kActorList = 280;
constexpr u32 kActorBlock = 288;
constexpr u32 kActorBlockFile = 292;
// With bit 7 set the low bits pick one of the map's sprite sets (0x83 is set 3); with it clear the
// value indexes the party's sprite blocks (1 is the second).
constexpr u32 kActorSpriteSource = 294;
constexpr u32 kActorSpriteSlot = 295;
constexpr u32 kActorState = 300;
constexpr u32 kActorLayout = 304;
constexpr u32 kActorSplitFlags = 308;
constexpr u32 kSpriteRenderer = 32;
constexpr u32 kSpriteScale = 44;
constexpr u32 kSpriteSequencer = 124;
constexpr u32 kSpriteWord80 = 128;
constexpr u32 kSpriteWord82 = 130;
// Bits 22 to 27 hold the frame position, which wraps at 64, and the field from bit 11 the frame:
// (7 << 22) | (5 << 11) is position 7, frame 5.
constexpr u32 kSpriteFrameBits = 168;
// The top byte is the animation number, signed: 0xFE000000 is animation -2.
constexpr u32 kSpriteMotion = 172;
constexpr u32 kSpriteB0 = 176;
constexpr u32 kDescriptorRotation = 80;
constexpr u32 kDescriptorFlags = 88;

// Where the fixture keeps its own records.
constexpr u32 kRecords = 0x80100000;
constexpr u32 kHeap = 0x80180000;
constexpr u32 kAttributes = 0x80170000;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kDebugConsoleBlock = 0x80044000;

using call_log::Call;
inline constexpr call_log::Log kLog{kCalls, kCallWords, kCallCapacity};

// A test writes module memory, starts one entry through call or run, then reads back memory and
// the doubles' log. Globals, arguments, actors and log all live in module memory, so an expected
// value that a run may overwrite has to be copied out first.
class FieldExitsTest : public qel_testkit::ModuleTest {
 protected:
  // The order matters: set_field_globals comes first and the single globals after it, so that the
  // values set here stand whatever it wrote, and the actors come last because placing them also
  // writes the descriptor count.
  void SetUp() override {
    call(kInitDigests);
    field_suite::set_field_globals(memory, kDebugConsoleBlock);
    set(kHeapNext, kHeap);
    set(kGameCurrentData, kGameData);
    set(kCurrentDrawBlock, kDrawBlocks);
    set(kViewAttributes, kAttributes);
    set(kPartySpriteLoadPending, 255);
    set(kMenuRequest, 255);
    set(kReadAheadSlot, u(-1));
    // These flags are named for the absence of a request, so their idle value is nonzero; the
    // other resting values above are 255 for the sprite load and the menu, and -1 for the
    // read-ahead slot.
    for (u32 flag : {kModeExitNotRequested, kArenaNotRequested}) set(flag, u(-1));
    place_actors(2);
  }

  // Lays out n actors from kRecords and makes the count agree. It can be called again within a
  // test, as the size test does for each case; the count is reset to n each time, so a test that
  // wants another count must set it afterwards.
  void place_actors(u32 n) {
    actors = FieldActors{kRecords, n};
    auto ram = module.memory();
    // A failed ASSERT returns from this helper only; the count stays as it was and the caller goes
    // on.
    ASSERT_TRUE(actors.place(ram));
    set(kDescriptorCount, n);
  }

  // Memory.
  std::vector<u8> bytes(u32 address, u32 n) const {
    // Console addresses index `memory` directly. The bytes are copied, so a vector taken before a
    // run still holds the old contents after it.
    return std::vector<u8>(memory + address, memory + address + n);
  }
  void set_bytes(u32 address, const std::vector<u8>& b) {
    std::memcpy(memory + address, b.data(), b.size());
  }
  // A pattern that differs at every byte and between seeds.
  void fill(u32 address, u32 n, u32 seed) {
    // k * 7 alone repeats every 256 bytes; adding k >> 8 shifts each further 256 by one, so a
    // block copied from 256 bytes off is caught. With seed 1, byte 0 is 31, byte 1 is 38, and byte
    // 256 is 31 + 1792 + 1, which is 32 once cut to eight bits.
    for (u32 k = 0; k < n; ++k) memory[address + k] = static_cast<u8>(seed * 31 + k * 7 + (k >> 8));
  }
  // Lets negative values stand in braced lists of u32, where a bare -2 would be a narrowing error;
  // u(-2) is 0xFFFFFFFE.
  static u32 u(s32 v) { return static_cast<u32>(v); }

  // Runs: one that ends normally, and one the doubles stop (the message says where).
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    const auto result = run(entry, args);
    // An EXPECT, so a trapped run fails the test but lets it go on, with 0xDEADDEAD as the result;
    // the failure text joins the trap's own text with the double's message.
    EXPECT_TRUE(result.has_value())
        << (result ? "" : result.error().text) << " " << imports.message.value_or("");
    return result.value_or(0xDEADDEAD);
  }
  // Unlike call, this leaves the outcome to the caller, so a test can expect a stop.
  std::expected<u32, qel_core::module::Trap> run(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    // Arguments travel as consecutive words at kArguments, the third at +8. Words past those
    // passed keep what an earlier run put there.
    for (const u32 a : args) set(kArguments + 4 * i++, a);
    set(kPollCount, 0);
    // Without the reset, stopped_at would report an older stop after a run that ended normally.
    imports.message.reset();
    auto result = qel_testkit::call_test(module, entry);
    // Checked for trapped runs too: a stop must not leave the module in another state for the next
    // run.
    EXPECT_EQ(module.async_state(), AsyncState::Normal);
    return result;
  }
  std::string stopped_at() const { return imports.message.value_or("not stopped"); }
  static std::string stop_message(u32 code) {
    return "test stop at missing " + std::to_string(code);
  }

  // The doubles' calls, in order; those of some tags only; their tags alone.
  std::vector<Call> calls() const { return kLog.read(memory); }
  std::vector<Call> calls(std::initializer_list<u32> tags) const { return kLog.read(memory, tags); }
  std::vector<u32> tags(std::initializer_list<u32> only = {}) const {
    std::vector<u32> out;
    for (const Call& c : only.size() == 0 ? calls() : calls(only)) out.push_back(c.tag);
    return out;
  }
  // Builds a record in the log's own form, so that an expected call compares whole, arguments
  // included, with one read back.
  static Call logged(u32 tag, std::initializer_list<u32> args = {}) {
    return kLog.logged(tag, args);
  }
  u32 count_calls(u32 tag) const { return static_cast<u32>(calls({tag}).size()); }
  // Zeroing the word at kCalls empties the log; do it after the preparing runs, since a save or an
  // earlier case leaves its calls there.
  void clear_calls() { set(kCalls, 0); }

  s16 variable(u32 index) const { return shalf(kEventVariables + 2 * index); }
  void set_variable(u32 index, u16 v) { set_half(kEventVariables + 2 * index, v); }

  // A script for the current actor: its bytes at pc 0 of a bytecode block of its own.
  static constexpr u32 kBytecode = 0x80160000;
  static constexpr u32 kPackage = 0x8015F000;
  // The code goes 16 bytes into the block and the actor's pc is set to 16, so a pc read back
  // counts from the block's start: an advance of three bytes shows as 19. The tail of a longer
  // earlier script stays behind a shorter one, and the chosen actor becomes the current event
  // actor.
  void script(std::initializer_list<u8> code, u32 actor_index = 0) {
    u32 k = 0;
    for (const u8 b : code) set_byte(kBytecode + 16 + k++, b);
    set(kEventBytecode, kBytecode);
    set(kEventPackage, kPackage);
    set(kCurrentEventActor, actors.actor(actor_index));
    set_half(actors.actor(actor_index) + kActorPc, 16);
  }
  u16 pc(u32 actor_index = 0) const { return half(actors.actor(actor_index) + kActorPc); }
  u32 command(Command c) { return call(kCommand, {c}); }

  // SetUp replaces this value; the records are not in memory until place_actors runs.
  FieldActors actors{kRecords, 2};
};

}  // namespace field_exits_test
