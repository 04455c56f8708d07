// The mode kernel: the mode table and mode switch with its restart through the host, overlay
// loading and the fatal error screen; the game-wide data with the party files and the services
// several modes share; the kernel menu. Its globals lie at their console addresses, written in
// mode/globals.table.
#pragma once

#include "battle/global_addresses.h"
#include "mode/global_addresses.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/gpu.h"

namespace mode {
// Mode numbers.
enum Mode : s32 {
  kKernelMenu = 0,
  kField = 1,
  kBattle = 2,
  kWorldmap = 3,
  kBattling = 4,
  kMenu = 5,
  kMovie = 6,
};
constexpr u32 kModeCount = 7;

// The mode switch.
constexpr u32 kNextMode = game_globals::mode_next_mode;
constexpr u32 kTable = game_globals::mode_table;                 // (disc data)
constexpr u32 kOverlayFiles = game_globals::mode_overlay_files;  // (disc data)
constexpr u32 kOverlayArea = game_globals::mode_overlay_area;
constexpr u32 kOverlayBlock = game_globals::mode_overlay_block;
constexpr u32 kOverlayBlockMode = game_globals::mode_overlay_block_mode;  // -1 when none
constexpr u32 kFatalErrorCount = game_globals::mode_fatal_error_count;
constexpr u32 kFatalErrorMessages = game_globals::mode_fatal_error_messages;  // (disc data)
constexpr u32 kArenaTask = game_globals::mode_arena_task;

// The overlays' directory: group 0, entry 1.
constexpr u32 kOverlayGroup = 0;
constexpr u32 kOverlaySub = 1;
constexpr u16 kOverlayOwnerTag = 6;
constexpr u16 kModeOwnerTag = 10;

// Fatal error codes with a message: 128 to 133.
constexpr s32 kFirstMessageCode = 128;
constexpr s32 kMessageCount = 6;
constexpr s32 kErrorBadPointer = 133;
// An overlay whose size word is larger than the room between the overlay area and the heap: the
// screen shows the code without a message, since the disc's texts are for codes 128 to 133.
constexpr s32 kErrorOverlayTooLarge = 127;

// The start kind of a restart into the mode loop.
constexpr u32 kRestartIntoModeLoop = 1;

// The boot executable's first word: 0 or all ones when the game runs from its disc.
constexpr u32 kExecutableFirstWord = game_globals::mode_executable_first_word;  // u32
// s32* mode_disc_mode_pointer: the word it points to is -1 where no debug text may show.
constexpr u32 kDiscModePointer = game_globals::mode_disc_mode_pointer;
constexpr s32 kDiscModeSilent = -1;

// The game-wide data and the party files.
constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kGameCurrentData = game_globals::game_current_data;
constexpr u32 kGameDataFile = 3;  // in directory 16, 0
constexpr u32 kGameDataGroup = 16;
constexpr u16 kGameDataOwnerTag = 2;
constexpr u32 kBattleStandalone = game_globals::mode_battle_standalone;
constexpr u32 kUnreadBattleSetupByte = game_globals::mode_unread_battle_setup_byte;
constexpr u32 kBattleAiVariables = game_globals::mode_battle_ai_variables;  // 4 more after
constexpr u32 kBattleAiVariableBytes = 40;
constexpr u32 kPendingBattleFormation = game_globals::mode_pending_battle_formation;
// What a battle leaves for the field: its turn count and the fade back.
constexpr u32 kBattleTurnCount = game_globals::mode_battle_turn_count;
constexpr u32 kBattleReturnFade = game_globals::mode_battle_return_fade;
// The menu's saved cursor, which a new game sets.
constexpr u32 kMenuStateSavedCursor = game_globals::menu_state_saved_cursor;

constexpr u32 kPartyMembers = game_globals::mode_party_members;
constexpr u32 kPartyFileIds = game_globals::mode_party_file_ids;
constexpr u32 kPartyFileList =
    game_globals::mode_party_file_list;  // FileRequest list for cd_read_file_list
constexpr u32 kPartyFileBlocks = game_globals::mode_party_file_blocks;
constexpr u32 kPartySpriteBlocks = game_globals::mode_party_sprite_blocks;
constexpr u32 kPartyFileKind = game_globals::mode_party_file_kind;
constexpr u32 kPartyUsesGearFiles = game_globals::mode_party_uses_gear_files;
constexpr u32 kPartyFilesPending = game_globals::mode_party_files_pending;
constexpr u32 kFieldReturnPending = game_globals::mode_field_return_pending;
constexpr u32 kFieldMapId = game_globals::mode_field_map_id;
constexpr u32 kPreloadedTextImages = game_globals::mode_preloaded_text_images;
constexpr u32 kTextImagesPreloaded = game_globals::mode_text_images_preloaded;
constexpr u32 kPreloadedEffectBank = game_globals::mode_preloaded_effect_bank;
constexpr u32 kEffectBankNotPreloaded = game_globals::mode_effect_bank_not_preloaded;
constexpr u32 kPartySlots = 3;
constexpr u32 kNoMember = 255;
constexpr u32 kGearMapBits = 0xC000;
constexpr s32 kOnFootFiles = 1;
constexpr s32 kGearFiles = 2;
constexpr s32 kFirstSpriteFile = 5;  // character + 5 on foot
constexpr s32 kFirstGearFile = 21;   // gear + 21 in a gear, 21 alone without one
constexpr s32 kTextImagesFile = 167;
constexpr s32 kEffectBankFile = 168;
// Three members and the two extra files, then the end entry.
constexpr u32 kPartyFileListEntries = 6;

// Read-ahead of the next field map.
constexpr u32 kReadAheadMap = game_globals::mode_read_ahead_map;
constexpr u32 kReadAheadSlot = game_globals::mode_read_ahead_slot;  // -1 when nothing is kept
constexpr u32 kReadAheadSize = game_globals::mode_read_ahead_size;
constexpr u32 kReadAheadBlock = game_globals::mode_read_ahead_block;
constexpr s32 kFirstMapFile = 184;
// The world map's area loads, which the field counts too.
constexpr u32 kWorldmapAreaLoadCount = game_globals::mode_worldmap_area_load_count;

// The field's and the world map's music, stopped here.
constexpr u32 kMusicBuffer = game_globals::mode_music_buffer;  // music data
constexpr u32 kMusicStarted = game_globals::mode_music_started;
constexpr u32 kMusicSeqActive = game_globals::mode_music_seq_active;
constexpr u32 kMusicSeq = game_globals::mode_music_seq;
constexpr u32 kMusicReuseSeq = game_globals::mode_music_reuse_seq;
constexpr u32 kMusicCachedSeq = game_globals::mode_music_cached_seq;
constexpr u32 kMusicWaveBankLoaded = game_globals::mode_music_wave_bank_loaded;
constexpr u32 kMusicWaveBank = game_globals::mode_music_wave_bank;
constexpr u32 kMusicLoadedTrack = game_globals::mode_music_loaded_track;
constexpr u32 kMusicLoadedWave = game_globals::mode_music_loaded_wave;

// The kernel menu.
constexpr u32 kKernelMenuCursor = game_globals::mode_kernel_menu_cursor;
constexpr u32 kKernelMenuFrameCount = game_globals::mode_kernel_menu_frame_count;
constexpr u32 kKernelMenuBufferIndex = game_globals::mode_kernel_menu_buffer_index;
constexpr u32 kKernelMenuCurrentBuffer = game_globals::mode_kernel_menu_current_buffer;
constexpr u32 kKernelMenuRunning = game_globals::mode_kernel_menu_running;
constexpr u32 kKernelMenuBuffers = game_globals::mode_kernel_menu_buffers;
constexpr s32 kKernelMenuLines = 6;
}  // namespace mode

// One entry of the mode table.
struct ModeEntry {
  u32 entry;      // the main routine, called through the () -> void dispatcher
  u32 bss_start;  // one word below the zero-initialised area
  u32 bss_end;    // its last word
  s32 loaded;     // non-zero: an overlay to read and unpack; 0: resident
};
static_assert(sizeof(ModeEntry) == 16);

// A status word in two halves: what a battle sets for a while, and what equipment grants.
union StatusPair {
  u32 word;
  struct Halves {
    u16 active;
    u16 permanent;
  } half;
};
static_assert(sizeof(StatusPair) == 4);

// A weapon entry of a character: its word and three values.
struct CharacterEntry {
  u16 field0;
  u8 value2;
  u8 value3;  // 100: `field0` is a status bit word as well
  u8 value4;  // the attack value; the element byte of character 4's commands 4 and 5
  u8 unk5;
  u8 id;
  u8 unk7;
};
static_assert(sizeof(CharacterEntry) == 8);
static_assert(__builtin_offsetof(CharacterEntry, id) == 6);

// A character's record (in the game data, and as a combatant's pilot in battle). The menu's
// names stand beside the battle's where both name the same bytes; the status words are one
// array of eleven groups and, under the schema's names, the words one by one.
struct CharacterRecord {
  CharacterEntry entries[4];
  u8 unk20[8];
  // What equipment adds, rebuilt from the weapon and the accessories.
  u8 equipAttack;
  u8 equipDefense;
  u8 equipSpeed;
  u8 equipEther;
  u8 equipEtherDefense;
  u8 bodyDefense;
  u8 equip5E;
  u8 equip5F;
  u8 hpBonus;
  u8 epBonus;
  union {
    u16 flags32;
    u16 traitFlags;
  };
  union {
    u16 flags34;
    u16 protectionFlags;
  };
  u16 flags36;   // 0x4000 and 0x2000: ether commands may heal this character
  u16 weakness;  // element bits
  union {
    u16 field3A;
    u16 finishCount;
  };
  u32 expTotalA;
  u32 expTotalB;
  u32 expNextA;  // experience to the next level, the first and the second kind
  u32 expNextB;
  u16 hp;
  u16 maxHp;
  u16 ep;
  u16 maxEp;
  u8 field54;
  u8 useGain;
  u8 characterId;
  u8 unk57;
  u8 attack;
  u8 defense;
  u8 speed;
  u8 ether;
  u8 etherDefense;
  u8 unk5D;
  union {
    u8 field5E;
    u8 hitRate;
  };
  union {
    u8 field5F;
    u8 evasionRate;
  };
  u8 effectRate;
  u8 field61;
  u8 level;
  u8 level2;
  u8 field64[4];
  u8 unk68[2];
  u8 weapons[5];
  u8 entryItems[5];
  u8 accessories[3];
  u8 field77;
  union {
    struct {
      u8 field78;  // the scripts keep field77 + field78 at a value they set
      u8 field79;
      u16 statusWords[11];  // group g at +122 + 2g
    };
    struct {
      u8 unk78[2];
      u16 status7A;
      u16 status7C;  // 0x8000 knocked out
      u16 status7E;
      u16 status80;
      u16 status82;
      StatusPair status84;
      StatusPair status88;
      StatusPair status8C;
    };
  };
  u16 useCounts[7];
  u8 unk9E[2];
  u8 gearId;  // the gear the character pilots, 255 for none
  union {
    u8 fieldA1;
    u8 useGainBonus;
  };
  u8 unkA2[2];
};
static_assert(sizeof(CharacterRecord) == 164);
#define QEL_CHARACTER_AT(field, offset) \
  static_assert(__builtin_offsetof(CharacterRecord, field) == offset)
QEL_CHARACTER_AT(entries[3], 24);
QEL_CHARACTER_AT(unk20, 32);
QEL_CHARACTER_AT(equipAttack, 40);
QEL_CHARACTER_AT(equipDefense, 41);
QEL_CHARACTER_AT(equipSpeed, 42);
QEL_CHARACTER_AT(equipEther, 43);
QEL_CHARACTER_AT(equipEtherDefense, 44);
QEL_CHARACTER_AT(bodyDefense, 45);
QEL_CHARACTER_AT(equip5E, 46);
QEL_CHARACTER_AT(equip5F, 47);
QEL_CHARACTER_AT(hpBonus, 48);
QEL_CHARACTER_AT(epBonus, 49);
QEL_CHARACTER_AT(flags32, 50);
QEL_CHARACTER_AT(traitFlags, 50);
QEL_CHARACTER_AT(flags34, 52);
QEL_CHARACTER_AT(protectionFlags, 52);
QEL_CHARACTER_AT(flags36, 54);
QEL_CHARACTER_AT(weakness, 56);
QEL_CHARACTER_AT(field3A, 58);
QEL_CHARACTER_AT(finishCount, 58);
QEL_CHARACTER_AT(expTotalA, 60);
QEL_CHARACTER_AT(expTotalB, 64);
QEL_CHARACTER_AT(expNextA, 68);
QEL_CHARACTER_AT(expNextB, 72);
QEL_CHARACTER_AT(hp, 76);
QEL_CHARACTER_AT(maxHp, 78);
QEL_CHARACTER_AT(ep, 80);
QEL_CHARACTER_AT(maxEp, 82);
QEL_CHARACTER_AT(field54, 84);
QEL_CHARACTER_AT(useGain, 85);
QEL_CHARACTER_AT(characterId, 86);
QEL_CHARACTER_AT(unk57, 87);
QEL_CHARACTER_AT(attack, 88);
QEL_CHARACTER_AT(defense, 89);
QEL_CHARACTER_AT(speed, 90);
QEL_CHARACTER_AT(ether, 91);
QEL_CHARACTER_AT(etherDefense, 92);
QEL_CHARACTER_AT(unk5D, 93);
QEL_CHARACTER_AT(field5E, 94);
QEL_CHARACTER_AT(hitRate, 94);
QEL_CHARACTER_AT(field5F, 95);
QEL_CHARACTER_AT(evasionRate, 95);
QEL_CHARACTER_AT(effectRate, 96);
QEL_CHARACTER_AT(field61, 97);
QEL_CHARACTER_AT(level, 98);
QEL_CHARACTER_AT(level2, 99);
QEL_CHARACTER_AT(field64, 100);
QEL_CHARACTER_AT(unk68, 104);
QEL_CHARACTER_AT(weapons, 106);
QEL_CHARACTER_AT(entryItems, 111);
QEL_CHARACTER_AT(accessories, 116);
QEL_CHARACTER_AT(field77, 119);
QEL_CHARACTER_AT(field78, 120);
QEL_CHARACTER_AT(field79, 121);
QEL_CHARACTER_AT(statusWords, 122);
QEL_CHARACTER_AT(statusWords[10], 142);
QEL_CHARACTER_AT(status7A, 122);
QEL_CHARACTER_AT(status7C, 124);
QEL_CHARACTER_AT(status7E, 126);
QEL_CHARACTER_AT(status80, 128);
QEL_CHARACTER_AT(status82, 130);
QEL_CHARACTER_AT(status84, 132);
QEL_CHARACTER_AT(status84.half.permanent, 134);
QEL_CHARACTER_AT(status88, 136);
QEL_CHARACTER_AT(status8C, 140);
QEL_CHARACTER_AT(useCounts, 144);
QEL_CHARACTER_AT(unk9E, 158);
QEL_CHARACTER_AT(gearId, 160);
QEL_CHARACTER_AT(fieldA1, 161);
QEL_CHARACTER_AT(useGainBonus, 161);
QEL_CHARACTER_AT(unkA2, 162);
#undef QEL_CHARACTER_AT

// A weapon entry of a gear.
struct GearEntry {
  u16 field0;
  u8 valueE;
  u8 value10;
  u8 value11;  // 100: `field0` supplies the top four bits of `status84`'s permanent half
  u8 id;
  u8 unk6[2];
};
static_assert(sizeof(GearEntry) == 8);
static_assert(__builtin_offsetof(GearEntry, id) == 5);

// A gear's record (in the game data, and as a combatant's gear in battle): its parts and
// weapons, and the values derived from them. Names as for the character's record.
struct GearRecord {
  u8 unk00[2];
  u8 engine;
  u8 field03;
  u8 partItems[4];
  union {
    u8 unk08;
    u8 frame;
  };
  u8 parts[3];
  u8 weapons[4];
  GearEntry entries[4];
  u8 unk30[8];
  u16 fuel;
  u16 maxFuel;
  u8 attack;
  u8 unk3D;
  u8 field3E;
  u8 attackScale;
  // The sums over the parts.
  u16 equipBodyDefense;
  u16 equipArmor;
  u16 equip68a;
  u16 equip68b;
  u16 field48;
  u8 speedPenalty;
  u8 unk4B;
  u8 equipGuard;
  u8 equipHitBonus;
  u8 equipSpeed;
  u8 field4F;
  u8 speedBonus[4];
  u8 equipFrameFactor;
  u8 pad55;
  u8 equipAttackScale;
  u8 chargeRate;
  u8 unk58[4];
  u8 fileVariant;
  u8 spriteVariants[3];
  u32 hp;
  u32 maxHp;
  u16 field68;
  u16 field6A;
  u16 field6C;
  u16 field6E;
  u16 bodyDefense;
  u16 armor;
  u8 field74;  // with `equipAttackScale`, the factor of the gear's attack
  u8 field75;
  u8 unk76[6];
  u16 status7C;  // 0x8000 the gear is destroyed
  u16 field7E;
  u16 status80;
  u16 status82;
  StatusPair status84;
  u8 resistances[16];
  u8 speed;
  u8 defense;
  u8 unk9A[2];
  u8 guard;
  u8 field9D;
  u8 frameFactor;
  s8 hitBonus;
  u8 unkA0[4];
};
static_assert(sizeof(GearRecord) == 164);
#define QEL_GEAR_AT(field, offset) static_assert(__builtin_offsetof(GearRecord, field) == offset)
QEL_GEAR_AT(engine, 2);
QEL_GEAR_AT(field03, 3);
QEL_GEAR_AT(partItems, 4);
QEL_GEAR_AT(unk08, 8);
QEL_GEAR_AT(frame, 8);
QEL_GEAR_AT(parts, 9);
QEL_GEAR_AT(weapons, 12);
QEL_GEAR_AT(entries, 16);
QEL_GEAR_AT(unk30, 48);
QEL_GEAR_AT(fuel, 56);
QEL_GEAR_AT(maxFuel, 58);
QEL_GEAR_AT(attack, 60);
QEL_GEAR_AT(unk3D, 61);
QEL_GEAR_AT(field3E, 62);
QEL_GEAR_AT(attackScale, 63);
QEL_GEAR_AT(equipBodyDefense, 64);
QEL_GEAR_AT(equipArmor, 66);
QEL_GEAR_AT(equip68a, 68);
QEL_GEAR_AT(equip68b, 70);
QEL_GEAR_AT(field48, 72);
QEL_GEAR_AT(speedPenalty, 74);
QEL_GEAR_AT(unk4B, 75);
QEL_GEAR_AT(equipGuard, 76);
QEL_GEAR_AT(equipHitBonus, 77);
QEL_GEAR_AT(equipSpeed, 78);
QEL_GEAR_AT(field4F, 79);
QEL_GEAR_AT(speedBonus, 80);
QEL_GEAR_AT(equipFrameFactor, 84);
QEL_GEAR_AT(pad55, 85);
QEL_GEAR_AT(equipAttackScale, 86);
QEL_GEAR_AT(chargeRate, 87);
QEL_GEAR_AT(unk58, 88);
QEL_GEAR_AT(fileVariant, 92);
QEL_GEAR_AT(spriteVariants, 93);
QEL_GEAR_AT(hp, 96);
QEL_GEAR_AT(maxHp, 100);
QEL_GEAR_AT(field68, 104);
QEL_GEAR_AT(field6A, 106);
QEL_GEAR_AT(field6C, 108);
QEL_GEAR_AT(field6E, 110);
QEL_GEAR_AT(bodyDefense, 112);
QEL_GEAR_AT(armor, 114);
QEL_GEAR_AT(field74, 116);
QEL_GEAR_AT(field75, 117);
QEL_GEAR_AT(unk76, 118);
QEL_GEAR_AT(status7C, 124);
QEL_GEAR_AT(field7E, 126);
QEL_GEAR_AT(status80, 128);
QEL_GEAR_AT(status82, 130);
QEL_GEAR_AT(status84, 132);
QEL_GEAR_AT(status84.half.permanent, 134);
QEL_GEAR_AT(resistances, 136);
QEL_GEAR_AT(speed, 152);
QEL_GEAR_AT(defense, 153);
QEL_GEAR_AT(unk9A, 154);
QEL_GEAR_AT(guard, 156);
QEL_GEAR_AT(field9D, 157);
QEL_GEAR_AT(frameFactor, 158);
QEL_GEAR_AT(hitBonus, 159);
QEL_GEAR_AT(unkA0, 160);
#undef QEL_GEAR_AT

// A character's skill record: the bits gear parts unlock, and the flag a part sets.
struct CharacterSkills {
  u16 counterSkills;
  u16 levelSkills;
  u16 unlocksA;
  u16 unlocksB;
  u8 unk08[15];
  u8 tier;
  u8 unk18[2];
  u16 flags1A;  // bit 15: a part of the pilot's gear grants it
  u8 unk1C[4];
};
static_assert(sizeof(CharacterSkills) == 32);
static_assert(__builtin_offsetof(CharacterSkills, levelSkills) == 2);
static_assert(__builtin_offsetof(CharacterSkills, unlocksA) == 4);
static_assert(__builtin_offsetof(CharacterSkills, unlocksB) == 6);
static_assert(__builtin_offsetof(CharacterSkills, tier) == 23);
static_assert(__builtin_offsetof(CharacterSkills, flags1A) == 26);

// The flying vehicle's saved place: the 20.12 x and z split into their low 16 bits and their
// whole units, and whether a place was saved yet.
struct FlightSave {
  u16 x_frac;
  s16 x;
  u16 z_frac;
  s16 z;
  u16 count;  // 0: nothing saved yet
};
static_assert(sizeof(FlightSave) == 10);
static_assert(__builtin_offsetof(FlightSave, z_frac) == 4);
static_assert(__builtin_offsetof(FlightSave, count) == 8);

// The state a save keeps; fields at their offsets, names as the inspection schema gives them.
struct GameData {
  u8 names[31][20];  // slots 0-10 characters, 11-30 gears, game text
  CharacterRecord characters[11];
  GearRecord gears[20];
  u8 unk1648[120];
  CharacterSkills skills[11];
  u8 worldmap[36];
  u16 unk1844[3];  // the ferry's place: x, z in whole units, then the waypoint sailed to
  u16 unk184A;     // the ferry's route started (1)
  FlightSave flight;
  u16 unk1856;
  u8 unk1858[204];
  u32 gold;
  u8 unk1928[8];
  u16 vars[512];
  u16 joined;
  u16 available;
  u8 party[3];  // character numbers, 255 for an empty slot
  u8 unk1D37;
  u8 weaponCounts[100];
  u8 weaponIds[100];
  u8 accessoryCounts[200];
  u8 accessoryIds[200];
  u8 itemCounts[150];
  u8 itemIds[150];
  u8 gearPartCounts[100];
  u8 gearPartIds[100];
  u8 gearAccessoryCounts[150];
  u8 gearAccessoryIds[150];
  u8 unk22B0;
  u8 inGear[3];
  u8 unk22B4[2];
  u16 flags;  // bit 0x1000: gear 9 takes character 10 as its pilot
  u8 ammo[48];
  u8 gearAmmo[48];
  u16 locked;
  u16 map;
  u16 entry[3];
  u16 flagWords[17];
  u8 progress[8];
  u32 options;
  u8 unk2350[5];
  u8 flags2355;
  u8 unk2356[2];
};
static_assert(sizeof(GameData) == 9048);
static_assert(__builtin_offsetof(GameData, characters) == 0x026C);
static_assert(__builtin_offsetof(GameData, gears) == 0x0978);
static_assert(__builtin_offsetof(GameData, skills) == 0x16C0);
static_assert(__builtin_offsetof(GameData, worldmap) == 0x1820);
static_assert(__builtin_offsetof(GameData, unk1844) == 0x1844);
static_assert(__builtin_offsetof(GameData, unk184A) == 0x184A);
static_assert(__builtin_offsetof(GameData, flight) == 0x184C);
static_assert(__builtin_offsetof(GameData, gold) == 0x1924);
static_assert(__builtin_offsetof(GameData, vars) == 0x1930);
static_assert(__builtin_offsetof(GameData, party) == 0x1D34);
static_assert(__builtin_offsetof(GameData, weaponCounts) == 0x1D38);
static_assert(__builtin_offsetof(GameData, accessoryCounts) == 0x1E00);
static_assert(__builtin_offsetof(GameData, itemCounts) == 0x1F90);
static_assert(__builtin_offsetof(GameData, gearPartCounts) == 0x20BC);
static_assert(__builtin_offsetof(GameData, gearAccessoryCounts) == 0x2184);
static_assert(__builtin_offsetof(GameData, weaponIds) == 0x1D9C);
static_assert(__builtin_offsetof(GameData, accessoryIds) == 0x1EC8);
static_assert(__builtin_offsetof(GameData, itemIds) == 0x2026);
static_assert(__builtin_offsetof(GameData, gearPartIds) == 0x2120);
static_assert(__builtin_offsetof(GameData, gearAccessoryIds) == 0x221A);
static_assert(__builtin_offsetof(GameData, inGear) == 0x22B1);
static_assert(__builtin_offsetof(GameData, flags) == 0x22B6);
static_assert(__builtin_offsetof(GameData, ammo) == 0x22B8);
static_assert(__builtin_offsetof(GameData, locked) == 0x2318);
static_assert(__builtin_offsetof(GameData, flagWords) == 0x2322);
static_assert(__builtin_offsetof(GameData, options) == 0x234C);
static_assert(__builtin_offsetof(GameData, flags2355) == 0x2355);

namespace mode {
// The records of the game data, reached by console address so that an index read from the data
// stays inside console memory.
inline u32 game_data_field(u32 offset) { return kGameData + offset; }
inline CharacterRecord& character_record(u32 c) {
  return folded<CharacterRecord>(game_data_field(__builtin_offsetof(GameData, characters)) +
                                 sizeof(CharacterRecord) * c);
}
inline GearRecord& gear_record(u32 g) {
  return folded<GearRecord>(game_data_field(__builtin_offsetof(GameData, gears)) +
                            sizeof(GearRecord) * g);
}
inline CharacterSkills& character_skills(u32 c) {
  return folded<CharacterSkills>(game_data_field(__builtin_offsetof(GameData, skills)) +
                                 sizeof(CharacterSkills) * c);
}
}  // namespace mode

struct POLY_F3 {
  u32 tag;
  u8 r0, g0, b0, code;
  s16 x0, y0, x1, y1, x2, y2;
};
static_assert(sizeof(POLY_F3) == 20);

// One of the kernel menu's two display buffers.
struct KernelBuffer {
  DRAWENV draw;
  DISPENV disp;
  u32 ot;  // a one-entry ordering table
  POLY_F3 cursor;
};
static_assert(sizeof(KernelBuffer) == 136);

extern "C" {
// The mode switch: never returns. Code 0 enters mode_next_mode, any other opens the fatal
// error screen with that code.
void mode_dispatch(s32 code);
void mode_select_next_mode(s32 mode);
u32 mode_load_overlay_block(s32 mode);
void mode_set_arena_task();

// Game data, party files and the shared services.
void mode_init_game_data();
void mode_load_initial_game_data();
u8 mode_get_character_gear_id(u32 character);
u8 mode_get_random_byte_in_range(s32 low, s32 high);
void mode_sync_party_files();
void mode_reload_party_files(s32 extras);
void mode_unpack_party_files();
void mode_wait_for_disc_idle();
s32 mode_read_map_ahead(s32 map, s32 slot);
void mode_stop_music();

// The kernel menu.
void mode_run_kernel_menu();
void mode_kernel_menu_init_buffer(u32 index);
}

namespace mode {
// The fatal error screen of a non-zero dispatch code; it stays until the host resets the game.
void show_fatal_error(s32 code);
}  // namespace mode
