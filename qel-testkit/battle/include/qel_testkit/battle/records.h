#pragma once

// Host mirrors of the battle's records, laid out as game memory holds them (the battle suite
// checks every offset against the game program's own declaration in game/battle/battle.h), the
// console addresses of the battle's globals the tests reach, and writers and readers of the
// records by address. The game data's records are the menu kit's mirrors.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>
#include <string>
#include <type_traits>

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

struct BattleSlot {
  u8 group, member;
  u8 field2;  // character or enemy number, kEmptySlot when empty
  u8 hidden, gear, field5, targetCode;
  u8 pad7[3];
  s16 x, z, y;
  u8 pad10[12];
};
inline constexpr u8 kEmptySlot = 127;

struct BattleEvent {
  u16 amounts[11];
  u16 targetMask;
  u8 codes[11];
  u8 actor;
  u16 accumulated[11];
  u16 parameter;
  u8 accumulatedCodes[11];
  u8 type;
};

struct PathPoint {
  u16 x, z;
  u8 run, pad5;
};

struct Rect {
  s16 x, y, w, h;
};
struct DrawEnv {
  Rect clip;
  s16 ofs[2];
  Rect tw;
  u16 tpage;
  u8 dtd, dfe, isbg, r0, g0, b0;
  u8 dr_env[64];
};
struct DispEnv {
  Rect disp, screen;
  u8 isinter, isrgb24, pad0, pad1;
};
struct FrameBuffer {
  DrawEnv drawEnv;
  DispEnv dispEnv;
  u32 ot[4096];
};

struct PadRecord {
  u16 held, pressed, released, time;
};

struct SlotSource {
  u32 data;
  s16 x, y;
  s32 variant;
};

struct CommandDescriptor {
  u16 state, name;
  u8 spare4[4];
  u16 elements, flagsA;
  u8 spareC[4];
  u8 itemKinds, power, spare12, cost, accuracy;
  s8 hitBonus;
  u8 formula, apCost, chanceSource, spare19, amountKind, defenseKind, chance, statusGroup;
  u16 statusBits;
  u8 attributes[4];
  u16 hudState;
  u8 spare26;
  s8 weight;
};

struct BattleItem {
  u8 spare0[3];
  u8 rounds;
  u8 spare4[2];
  u8 id;
  u8 spare7[3];
  u8 fieldA, fieldB, fieldC;
  u8 spareD[3];
};
struct BattlePart {
  u8 spare0[12];
  u8 rounds, spareD, fieldE, id, field10, field11;
  u8 spare12[2];
};
union BattleItemLists {
  struct Items {
    BattleItem list[50];
    BattleItem members[3];
  } items;
  struct Parts {
    u8 spare[600];
    BattlePart list[50];
    BattlePart members[3];
  } parts;
};

struct Combatant {
  CharacterRecord pilot;
  GearRecord gear;
  u8 attackLevel, field149;
  u8 pad14A[2];
  s32 expReward;
  u8 field150[6];
  u16 moneyReward;
  u8 expWeightA, expWeightB;
  u8 battleFlags;  // 0x01 defending, 0x80 fighting in its gear
  u8 pad15B;
  u8 statusTimers[16];
  u8 pad16C[4];
};

struct BattleWork {
  Combatant records[11];
  u32 expTotals[3][2];
  s32 toCount[3][2];
  u16 savedMax[3][2];
  u8 dropCategories[8], dropIds[8];
  u8 learntCounter[3], learntLevel[3];
  u8 levelGains[3][2];
  u8 savedStats[3][8], resultStats[3][8];
  CommandDescriptor partyCommands[3][38];
  CommandDescriptor gearCommands[3][42];
  CommandDescriptor enemyCommands[199];
  u8 pad54F0[8];
  BattleItemLists lists;
  u8 pad5B74[940];
  u32 growth;
  u8 gearHud[48];
  s32 characterDamageTaken[3];
  s32 gearDamageTaken[3];
  u32 damage[12];
  u32 experience;
  u8 resultCode[12];
  u16 targetMask, targetMask2, shownCommand;
  u8 pad5FB2[2];
  u16 defeated, revived;
  u8 pad5FB8[4];
  u8 commandAttributes[4];
  u8 commandIndexCopy, attackerIndex, commandIndex, pad5FC3;
  s8 penalty;
  u8 pad5FC5[2];
  u8 message;
};

struct BattleArea {
  u32 formation;
  BattleSlot slots[11];
  BattleEvent events[32];
  u16 knockedOut;
  u8 outcome, padA3B;
  PathPoint path[51];
  u8 padB6E[2];
  FrameBuffer buffers[2];
  u32 current, ot;
  u16 held, held2, pressed, pressed2, released, heldOnly;
  PadRecord history[4];
  s32 buffer;
  u8 pad8C88[4];
  u32 sprites[11], tasks[11];
  u8 pad8CE4[64];
  SlotSource sources[11];
  u8 turnsActive;
  u8 pad8DA9[3];
  s32 frameTicks;
  u8 pad8DB0[136];
  BattleWork work;
};

struct SVector {
  s16 vx, vy, vz, pad;
};
struct Matrix {
  s16 m[3][3];
  u16 pad;
  s32 t[3];
};
struct BattleCamera {
  s32 field0;
  SVector eye, target, rot;
  s32 range;
  Matrix matrix;
  s32 cpu, gpu, start;
};

struct TurnQueue {
  u8 present[11];
  u8 cursor;
  u8 order[11];
  u8 unk17;
  u8 ready[11];  // 1 due, 255 out of the battle
  u8 unk23;
  s16 timers[3][11];  // the full value, the running timer, the slowed slot's phase
};

struct EnemyReaction {
  u8 armed;
  u8 unk1[2];
  u8 unk3;  // non-zero: out of the alive mask
};

struct TurnSlot {
  u8 layouts[16];
  u8 gearHudDigits[12];
  u16 commandMasks[16];
  u8 targetSlot;
  u8 pad3D[3];
};

struct TurnState {
  TurnSlot slots[11];
  u8 pad2C0[4];
  u8 comboSteps[7];
  u8 pad2CB;
  u8 chainSteps[7];
  u8 actorSlot, apLeft, apMax, chainLength;
  u8 pad2D7[3];
  u8 eventCursor, actionFinished, stepCommand, menuState, commandGiven, strikeCost, panelDim;
  u8 attackDone, lastState, strikeMade, deathblowPending, attackStop, chosenArt, stepsTaken;
  u8 attackCursor, attackCursorLocked, countsAsTurn;
  u8 changedSlots[11];
  u8 pressGuard;
  u8 pad2F7;
};

static_assert(sizeof(BattleSlot) == 28 && sizeof(BattleEvent) == 72 && sizeof(PathPoint) == 6);
static_assert(sizeof(TurnQueue) == 102 && sizeof(EnemyReaction) == 4);
static_assert(sizeof(TurnSlot) == 64 && sizeof(TurnState) == 760);
static_assert(sizeof(DrawEnv) == 92 && sizeof(DispEnv) == 20 && sizeof(FrameBuffer) == 16496);
static_assert(sizeof(PadRecord) == 8 && sizeof(SlotSource) == 12);
static_assert(sizeof(CommandDescriptor) == 40 && sizeof(BattleItemLists) == 1660);
static_assert(sizeof(Combatant) == 368 && sizeof(BattleWork) == 24520);
static_assert(sizeof(BattleArea) == 60928 && sizeof(BattleCamera) == 76);
static_assert(offsetof(BattleArea, current) == 35920 && offsetof(BattleArea, work) == 36408);

// Console addresses of the battle's globals (battle overlay data unless noted).
inline constexpr u32 kArea = 0x800C3EB0;
inline constexpr u32 kWork = kArea + offsetof(BattleArea, work);
inline constexpr u32 kCamera = 0x800D309C;
inline constexpr u32 kSlotBits = 0x800C3448;  // u16[16]
inline constexpr u32 kFlagBits = 0x800C3468;  // u16[16]
inline constexpr u32 kFrameNesting = 0x800C37D0;
inline constexpr u32 kFrameMode = 0x800C3E4C;
inline constexpr u32 kAreaEventIndex = 0x800C360C;
inline constexpr u32 kCurrentMenu = 0x800C3610;
inline constexpr u32 kStageDrawingOff = 0x800C372C;
inline constexpr u32 kObjectDrawingOn = 0x800C3B74;
inline constexpr u32 kCameraChannelsActive = 0x800C3DF8;
inline constexpr u32 kCameraViewEye = 0x800D3354;
inline constexpr u32 kCameraViewTarget = 0x800D335C;
inline constexpr u32 kQuakeViewOffset = 0x800C354C;
inline constexpr u32 kObjects = 0x800D3368;  // BattleObject*[32]
inline constexpr u32 kEffectSpritePool = 0x800C3D04;
inline constexpr u32 kSurfaceWindStrength = 0x800D39E8;
// The loads while the battle runs (the sprite system's module globals among them).
inline constexpr u32 kCommandFile = 0x800C3618;
inline constexpr u32 kCommandFileSlot = 0x800C361C;
inline constexpr u32 kWaveBank5Loaded = 0x800C3620;
inline constexpr u32 kImageUploadRequested = 0x800C3621;
inline constexpr u32 kWaveBank7Loaded = 0x800C3622;
inline constexpr u32 kCommandFileStarted = 0x800D3350;
inline constexpr u32 kCommandMenuModuleBlock = 0x800D367C;
inline constexpr u32 kCommandMenuFile3Block = 0x800C3DE8;
inline constexpr u32 kSlotFlags = 0x800D32A0;  // 8 bytes a slot
inline constexpr u32 kCameraFramingAngles = 0x800C3740;
inline constexpr u32 kTransferredWaveBank = 0x800C3A6C;
inline constexpr u32 kCommandMenuSoundsEnabled = 0x800D366C;
inline constexpr u32 kGearObjectLoadCount = 0x800C35D8;
inline constexpr u32 kGearObjectsLoaded = 0x800C369A;
inline constexpr u32 kGearFileReadCount = 0x800C369E;
inline constexpr u32 kObjectFileList = 0x800C3B78;
inline constexpr u32 kGearImagePlacesTaken = 0x800C369C;
inline constexpr u32 kPartyCharacterIds = 0x800D2D24;
inline constexpr u32 kUsesFixedParty = 0x800D3294;
inline constexpr u32 kGlyphTable = 0x800D2F5C;
inline constexpr u32 kUi = 0x800D2D28;
inline constexpr u32 kSoundBankOfEventScript = 0x800C4924;
inline constexpr u32 kRequestedBattleModule = 0x800591B3;
inline constexpr u32 kLoadedBattleModule = 0x800591B2;
inline constexpr u32 kBattleModuleLoaded = 0x800591B0;
inline constexpr u32 kScriptSoundBank = 0x8005919C;
inline constexpr u32 kEffectSource = 0x8005A474;
// The turn timers, the tick and the pad input (the pad layer's words among them).
inline constexpr u32 kWorkPointer = 0x800C34B0;
inline constexpr u32 kPaused = 0x800C3444;
inline constexpr u32 kGraphics = 0x800C3EA4;   // BattleGraphics*
inline constexpr u32 kTurnState = 0x800C3EAC;  // TurnState*
inline constexpr u32 kTurnQueue = 0x800D2DCC;
inline constexpr u32 kAliveMask = 0x800D39DC;
inline constexpr u32 kTurnsActive = kArea + offsetof(BattleArea, turnsActive);
inline constexpr u32 kOutcome = kArea + offsetof(BattleArea, outcome);
inline constexpr u32 kCommandIndex = kWork + offsetof(BattleWork, commandIndex);
inline constexpr u32 kAtbEnabled = 0x800D3298;
inline constexpr u32 kSlotsCountingWhileDown = 0x800C3608;
inline constexpr u32 kEnemyReactions = 0x800C3D18;   // EnemyReaction[8], slots 3 to 10
inline constexpr u32 kSavedCommandSeals = 0x800C3AA4;  // u16[3]
inline constexpr u32 kPressedKey = 0x800D3014;
inline constexpr u32 kDirectionInput = 0x800C3E28;  // u8[2]
inline constexpr u32 kConsoleOpened = 0x800C3AA0;
inline constexpr u32 kListPageScrollRequest = 0x800D39D4;
inline constexpr u32 kListPageScroll = 0x800D3288;
inline constexpr u32 kStateOfEventScript = 0x800D3278;  // pointer to the threads
inline constexpr u32 kMemberCards = 0x800D32F8;         // three pointers
inline constexpr u32 kPauseVblankCount = 0x101E0000;
inline constexpr u32 kCurrentCommand = 0x800C3DFC;
inline constexpr u32 kAttackerRecord = 0x800C3E00;
inline constexpr u32 kAttackerGear = 0x800D2D6C;
inline constexpr u32 kPadVblankCount = 0x80059488;
inline constexpr u32 kPadQueueOverflowed = 0x80050208;
inline constexpr u32 kPadPort0Pressed = 0x8005948C;
inline constexpr u32 kPadPort0Repeated = 0x800594A4;
inline constexpr u32 kRandSeed = 0x8005A1FC;
inline constexpr u32 kModeSceneData = 0x800658C8;  // the mode kernel's
inline constexpr u32 kModeDebugPage = 0x8005959C;  // the mode kernel's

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
  return kWork + offsetof(BattleWork, partyCommands) + sizeof(CommandDescriptor) * (38 * member + index);
}
constexpr u32 gear_command_address(u32 member, u32 index) {
  return kWork + offsetof(BattleWork, gearCommands) + sizeof(CommandDescriptor) * (42 * member + index);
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
