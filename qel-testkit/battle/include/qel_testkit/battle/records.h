#pragma once

// The battle's records as the game program lays them out, the console addresses of the battle's
// globals the tests reach, and writers and readers of the records by address. The game data's
// records are the menu kit's, the game's as well.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>
#include <string>
#include <type_traits>

#include "battle/battle.h"
#include "qel_core/game_globals.h"
#include "qel_core/memory/memory.h"
#include "qel_testkit/menu/menu_set.h"

namespace qel_testkit::battle {

using u8 = std::uint8_t;
using s8 = std::int8_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u32 = std::uint32_t;
using s32 = std::int32_t;
using menu::CharacterEntry;
using menu::CharacterRecord;
using menu::GameData;
using menu::GearEntry;
using menu::GearRecord;
using menu::StatusPair;

// The battle's records as the game program declares them (game/battle/battle.h, the frame
// buffers' environments and the camera's vectors from the system's headers).
using ::BattleArea;
using ::BattleCamera;
using ::BattleEvent;
using ::BattleItem;
using ::BattleItemLists;
using ::BattlePart;
using ::BattleSlot;
using ::BattleWork;
using ::Combatant;
using ::CommandDescriptor;
using ::EnemyReaction;
using ::FrameBuffer;
using ::PadRecord;
using ::PathPoint;
using ::SlotSource;
using ::TurnQueue;
using ::TurnSlot;
using ::TurnState;
using DispEnv = ::DISPENV;
using DrawEnv = ::DRAWENV;
using Matrix = ::MATRIX;
using Rect = ::RECT;
using SVector = ::SVECTOR;
using ::battle::kEmptySlot;

// Console addresses of the battle's globals (battle overlay data unless noted).
inline constexpr u32 kArea = game_globals::battle_area;
inline constexpr u32 kWork = kArea + offsetof(BattleArea, work);
inline constexpr u32 kCamera = game_globals::battle_camera;
inline constexpr u32 kSlotBits = game_globals::battle_slot_bits;  // u16[16]
inline constexpr u32 kFlagBits = game_globals::battle_flag_bits;  // u16[16]
inline constexpr u32 kFrameNesting = game_globals::battle_frame_nesting;
inline constexpr u32 kFrameMode = game_globals::battle_frame_mode;
inline constexpr u32 kAreaEventIndex = game_globals::battle_area_event_index;
inline constexpr u32 kCurrentMenu = game_globals::battle_current_menu;
inline constexpr u32 kStageDrawingOff = game_globals::battle_stage_drawing_off;
inline constexpr u32 kObjectDrawingOn = game_globals::battle_object_drawing_on;
inline constexpr u32 kCameraChannelsActive = game_globals::battle_camera_channels_active;
inline constexpr u32 kCameraViewEye = game_globals::battle_camera_view_eye;
inline constexpr u32 kCameraViewTarget = game_globals::battle_camera_view_target;
inline constexpr u32 kQuakeViewOffset = game_globals::battle_quake_view_offset;
inline constexpr u32 kObjects = game_globals::battle_objects;  // BattleObject*[32]
inline constexpr u32 kEffectSpritePool = game_globals::battle_effect_sprite_pool;
inline constexpr u32 kSurfaceWindStrength = game_globals::battle_surface_wind_strength;
// The loads while the battle runs (the sprite system's module globals among them).
inline constexpr u32 kCommandFile = game_globals::battle_command_file;
inline constexpr u32 kCommandFileSlot = game_globals::battle_command_file_slot;
inline constexpr u32 kWaveBank5Loaded = game_globals::battle_wave_bank_5_loaded;
inline constexpr u32 kImageUploadRequested = game_globals::battle_image_upload_requested;
inline constexpr u32 kWaveBank7Loaded = game_globals::battle_wave_bank_7_loaded;
inline constexpr u32 kCommandFileStarted = game_globals::battle_command_file_started;
inline constexpr u32 kCommandMenuModuleBlock = game_globals::battle_command_menu_module_block;
inline constexpr u32 kCommandMenuFile3Block = game_globals::battle_command_menu_file3_block;
inline constexpr u32 kSlotFlags = game_globals::battle_slot_flags;  // 8 bytes a slot
inline constexpr u32 kCameraFramingAngles = game_globals::battle_camera_framing_angles;
inline constexpr u32 kTransferredWaveBank = game_globals::battle_transferred_wave_bank;
inline constexpr u32 kCommandMenuSoundsEnabled = game_globals::battle_command_menu_sounds_enabled;
inline constexpr u32 kGearObjectLoadCount = game_globals::battle_gear_object_load_count;
inline constexpr u32 kGearObjectsLoaded = game_globals::battle_gear_objects_loaded;
inline constexpr u32 kGearFileReadCount = game_globals::battle_gear_file_read_count;
inline constexpr u32 kObjectFileList = game_globals::battle_object_file_list;
inline constexpr u32 kGearImagePlacesTaken = game_globals::battle_gear_image_places_taken;
inline constexpr u32 kPartyCharacterIds = game_globals::battle_party_character_ids;
inline constexpr u32 kUsesFixedParty = game_globals::battle_uses_fixed_party;
inline constexpr u32 kGlyphTable = game_globals::battle_glyph_table;
inline constexpr u32 kUi = game_globals::battle_ui;
inline constexpr u32 kSoundBankOfEventScript = game_globals::battle_sound_bank_of_event_script;
inline constexpr u32 kRequestedBattleModule = game_globals::sprite_requested_battle_module;
inline constexpr u32 kLoadedBattleModule = game_globals::sprite_loaded_battle_module;
inline constexpr u32 kBattleModuleLoaded = game_globals::sprite_battle_module_loaded;
inline constexpr u32 kScriptSoundBank = game_globals::sprite_script_sound_bank;
inline constexpr u32 kEffectSource = game_globals::sprite_effect_source;
// The turn timers, the tick and the pad input (the pad layer's words among them).
inline constexpr u32 kWorkPointer = game_globals::battle_work_ptr;
inline constexpr u32 kPaused = game_globals::battle_paused;
inline constexpr u32 kGraphics = game_globals::battle_graphics;     // BattleGraphics*
inline constexpr u32 kTurnState = game_globals::battle_turn_state;  // TurnState*
inline constexpr u32 kTurnQueue = game_globals::battle_turn_queue;
inline constexpr u32 kAliveMask = game_globals::battle_alive_mask;
inline constexpr u32 kTurnsActive = kArea + offsetof(BattleArea, turnsActive);
inline constexpr u32 kOutcome = kArea + offsetof(BattleArea, outcome);
inline constexpr u32 kCommandIndex = kWork + offsetof(BattleWork, commandIndex);
inline constexpr u32 kAtbEnabled = game_globals::battle_atb_enabled;
inline constexpr u32 kSlotsCountingWhileDown = game_globals::battle_slots_counting_while_down;
inline constexpr u32 kEnemyReactions =
    game_globals::battle_enemy_reactions;  // EnemyReaction[8], slots 3 to 10
inline constexpr u32 kSavedCommandSeals = game_globals::battle_saved_command_seals;  // u16[3]
inline constexpr u32 kPressedKey = game_globals::battle_pressed_key;
inline constexpr u32 kDirectionInput = game_globals::battle_direction_input;  // u8[2]
inline constexpr u32 kConsoleOpened = game_globals::battle_console_opened;
inline constexpr u32 kListPageScrollRequest = game_globals::battle_list_page_scroll_request;
inline constexpr u32 kListPageScroll = game_globals::battle_list_page_scroll;
inline constexpr u32 kStateOfEventScript =
    game_globals::battle_state_of_event_script;                         // pointer to the threads
inline constexpr u32 kMemberCards = game_globals::battle_member_cards;  // three pointers
inline constexpr u32 kPauseVblankCount = 0x101E0000;
inline constexpr u32 kCurrentCommand = game_globals::battle_current_command;
inline constexpr u32 kAttackerRecord = game_globals::battle_attacker_record;
inline constexpr u32 kAttackerGear = game_globals::battle_attacker_gear;
inline constexpr u32 kPadVblankCount = game_globals::pad_vblank_count;
inline constexpr u32 kPadQueueOverflowed = game_globals::pad_queue_overflowed;
inline constexpr u32 kPadPort0Pressed = game_globals::pad_port0_pressed;
inline constexpr u32 kPadPort0Repeated = game_globals::pad_port0_repeated;
inline constexpr u32 kRandSeed = game_globals::system_rand_seed;
inline constexpr u32 kModeSceneData = game_globals::mode_battle_scene_data;  // the mode kernel's
inline constexpr u32 kModeDebugPage = game_globals::mode_battle_debug_page;  // the mode kernel's

// Where a slot's records and a command lie.
constexpr u32 area_field(std::size_t offset) { return kArea + static_cast<u32>(offset); }
constexpr u32 slot_address(u32 slot) {
  return area_field(offsetof(BattleArea, slots) + sizeof(BattleSlot) * slot);
}
constexpr u32 event_address(u32 index) {
  return area_field(offsetof(BattleArea, events) + sizeof(BattleEvent) * index);
}
constexpr u32 buffer_address(u32 buffer) {
  return area_field(offsetof(BattleArea, buffers) + sizeof(FrameBuffer) * buffer);
}
constexpr u32 combatant_address(u32 slot) { return kWork + sizeof(Combatant) * slot; }
constexpr u32 party_command_address(u32 member, u32 index) {
  return kWork + offsetof(BattleWork, partyCommands) +
         sizeof(CommandDescriptor) * (38 * member + index);
}
constexpr u32 gear_command_address(u32 member, u32 index) {
  return kWork + offsetof(BattleWork, gearCommands) +
         sizeof(CommandDescriptor) * (42 * member + index);
}
constexpr u32 enemy_command_address(u32 index) {
  return kWork + offsetof(BattleWork, enemyCommands) + sizeof(CommandDescriptor) * index;
}

// A record written to or read from game memory at an address, byte for byte.
template <class Record>
std::expected<void, std::string> put(qel_core::memory::GameMemory& memory, u32 address,
                                     const Record& record) {
  static_assert(std::is_trivially_copyable_v<Record>);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
  if (auto done = memory.write(address, {bytes, sizeof(Record)}); !done) {
    return std::unexpected(done.error().message());
  }
  return {};
}
template <class Record>
std::expected<Record, std::string> get(qel_core::memory::GameMemory& memory, u32 address) {
  static_assert(std::is_trivially_copyable_v<Record>);
  Record record;
  auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
  if (auto done = memory.read(address, {bytes, sizeof(Record)}); !done) {
    return std::unexpected(done.error().message());
  }
  return record;
}

// The slot records, combat records and commands by number.
std::expected<void, std::string> put_slot(qel_core::memory::GameMemory& memory, u32 slot,
                                          const BattleSlot& record);
std::expected<BattleSlot, std::string> read_slot(qel_core::memory::GameMemory& memory, u32 slot);
std::expected<void, std::string> put_combatant(qel_core::memory::GameMemory& memory, u32 slot,
                                               const Combatant& record);
std::expected<Combatant, std::string> read_combatant(qel_core::memory::GameMemory& memory,
                                                     u32 slot);
std::expected<void, std::string> put_event(qel_core::memory::GameMemory& memory, u32 index,
                                           const BattleEvent& record);

// A combatant from the game data: the character's record as its pilot and the gear's record.
Combatant combatant_of(const GameData& data, u32 character, u32 gear);
// A slot no one takes part in.
BattleSlot empty_slot();

// Both frame buffers as the battle mode sets them up: buffer 0 draws the 320 x 224 area at
// y 0 and shows y 224, buffer 1 the reverse, both cleared to the colour; `current` is left
// on buffer 1, so the first frame builds buffer 0.
struct Screen {
  u8 r = 0, g = 0, b = 0;
};
std::expected<void, std::string> put_frame_buffers(qel_core::memory::GameMemory& memory,
                                                   const Screen& screen);
inline constexpr s16 kScreenWidth = 320;
inline constexpr s16 kScreenHeight = 224;

}  // namespace qel_testkit::battle
