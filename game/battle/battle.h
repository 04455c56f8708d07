// The battle: its work area with the records it holds, the combat records, the globals several
// battle routines share, and the routines of the battle frame. Globals lie at their console
// addresses, written in battle/globals.table; records keep their console layout, every offset
// checked here.
//
// The files:
// - The frame loop with its waits (`frame_loop.cc`; the stage marks a benchmark build passes to the
//   host, and the interrupts it brackets in `runtime/entry.cc`, are in `stage_marks.h`, compiled in
//   only with `QEL_BATTLE_STAGE_MARKS`), the slot and flag masks with the battle's random numbers
//   (`slot_masks.cc`), the stage's steps and scene pulses (`stage_steps.cc`), the frame utilities
//   (`frame_utilities.cc`).
// - The objects' steps of every frame: the selected object kept clear of the others and the stage's
//   circles (`clearance.cc`), the object update by stage steps with its animation track
//   (`object_update.cc`) and the track's nine kinds of events (`animation_events.cc`), the camera
//   channels (`camera_channels.cc`), the attached objects placed on their parents' parts
//   (`attached_objects.cc`).
// - The loads while the battle runs: the effect module, the command file with its parts, the
//   command menu's blocks and the battle's heap allocations (`loads.cc`), the battle's wave bank
//   and sounds (`wave_banks.cc`), the gear loads (`gear_loads.cc`), the portrait and requested
//   image uploads (`image_uploads.cc`).
// - The turn timers and turn queue with the alive mask (`turn_timers.cc`), the combatant attribute
//   access (`attributes.cc`), the battle tick with its palette cycle and experience counting
//   (`tick.cc`), the pad input (`input.cc`), and the pause and controller wait they share
//   (`pause.cc`).
// - Routines other modes share: the plane height the walk mesh measures floors with
//   (`plane_height.cc`), the gauge bar the menu's stat panel draws (`gauge_bar.cc`).
// - Routines of the battle not built yet are stand-ins that stop the game with their names.
//
// Addresses no battle record gives lie in the gap 0x800C3690 to 0x800C372C, in the set-up overlay's
// data from 0x801E8A00 (its tables and template triangles, which its image carries) and in the
// module's data from 0x101E0000 (the rest: the overlay's B-spline weights fill 0x800C37E8 to
// 0x800C3A67), once in `globals.table`, tested not to overlap any given address.
#pragma once

#include "battle/global_addresses.h"
#include "battle/shared_state.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/geometry.h"
#include "system/gpu.h"

// Records of other battle parts, reached here only through pointers.
struct Formation;
struct GrowthFile;
struct BattleMenu;
struct BattleObject;
struct BattleGraphics;
struct BattleUi;
struct MemberCard;
struct ScriptState;

// One of the eleven battle slots: 0 to 2 the party, 3 to 10 the enemies.
struct BattleSlot {
  u8 group;   // formation group
  u8 member;  // index within its group; 0 for a gear
  u8 field2;  // character number (slots 0 to 2) or enemy number; 127 marks an empty slot
  u8 hidden;  // not shown and not targetable
  u8 gear;    // the member is in a gear
  u8 field5;
  u8 targetCode;
  u8 pad7[3];
  s16 x, z, y;  // on the battle ground
  u8 pad10[12];
};

// A result event queued by an action and applied later.
struct BattleEvent {
  u16 amounts[11];  // per slot
  u16 targetMask;
  u8 codes[11];  // per slot, the result codes
  u8 actor;
  u16 accumulated[11];
  u16 parameter;
  u8 accumulatedCodes[11];
  u8 type;
};

// An approach route point of a moving actor.
struct PathPoint {
  u16 x, z;
  u8 run;  // run to this point
  u8 pad5;
};

// One of the two frame buffers: its environments and its ordering table.
struct FrameBuffer {
  DRAWENV drawEnv;  // r0, g0, b0: the battle's clear colour
  DISPENV dispEnv;
  u32 ot[4096];
};

// One change of pad 0, as the development path records it.
struct PadRecord {
  u16 held, pressed, released;
  u16 time;  // low 16 bits of the frame's start
};

// Where a slot's sprite data came from.
struct SlotSource {
  u32 data;  // the slot's sprite file
  s16 x, y;
  s32 variant;
};

// A command: an art, item, attack or enemy move.
struct CommandDescriptor {
  u16 state;
  u16 name;
  u8 spare4[4];
  u16 elements;
  u16 flagsA;
  u8 spareC[4];
  u8 itemKinds;
  u8 power;
  u8 spare12;
  u8 cost;
  u8 accuracy;
  s8 hitBonus;
  u8 formula;
  u8 apCost;
  u8 chanceSource;
  u8 spare19;
  u8 amountKind;
  u8 defenseKind;
  u8 chance;
  u8 statusGroup;
  u16 statusBits;
  u8 attributes[4];  // byte 2: the element bits
  u16 hudState;
  u8 spare26;
  s8 weight;  // against speed in the turn timer
};

// The two views of the battle menus' item lists.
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
  u8 rounds;
  u8 spareD;
  u8 fieldE;
  u8 id;
  u8 field10, field11;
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

// One battle slot's combat record: the pilot and the gear with the battle's own values. Names
// from the schema's era stand beside the later ones, for the same bytes.
struct Combatant {
  CharacterRecord pilot;
  GearRecord gear;
  union {
    u8 attackLevel;
    u8 field148;
  };
  u8 field149;
  u8 pad14A[2];
  union {
    s32 expReward;
    s32 field14C;
  };
  u8 field150[6];  // written by the enemy AI
  union {
    u16 moneyReward;
    u16 field156;
  };
  u8 expWeightA, expWeightB;  // experience share weights
  union {
    u8 battleFlags;  // 0x01 defending, 0x80 fighting in its gear
    u8 flags15A;
  };
  u8 pad15B;
  u8 statusTimers[16];  // remaining turns of the timed statuses
  u8 pad16C[4];
};

// The combat work area: the eleven combat records, the results' counters, every slot's
// commands and the current action's results.
struct BattleWork {
  Combatant records[11];
  u32 expTotals[3][2];  // per party member, two pools each
  s32 toCount[3][2];
  u16 savedMax[3][2];
  u8 dropCategories[8];
  u8 dropIds[8];
  u8 learntCounter[3];
  u8 learntLevel[3];
  u8 levelGains[3][2];
  u8 savedStats[3][8];
  u8 resultStats[3][8];
  CommandDescriptor partyCommands[3][38];
  CommandDescriptor gearCommands[3][42];
  CommandDescriptor enemyCommands[199];
  u8 pad54F0[8];
  BattleItemLists lists;
  u8 pad5B74[940];
  u32 growth;  // GrowthFile*
  u8 gearHud[48];
  union {
    s32 characterDamageTaken[3];
    s32 field5F54[3];
  };
  union {
    s32 gearDamageTaken[3];
    s32 field5F60[3];
  };
  u32 damage[12];  // per slot, the current action's amount
  u32 experience;
  u8 resultCode[12];  // per slot, what the current action did
  u16 targetMask;
  u16 targetMask2;
  u16 shownCommand;
  u8 pad5FB2[2];
  u16 defeated;
  u16 revived;
  u8 pad5FB8[4];
  u8 commandAttributes[4];
  u8 commandIndexCopy;
  u8 attackerIndex;
  u8 commandIndex;
  u8 pad5FC3;
  s8 penalty;
  u8 pad5FC5[2];
  u8 message;
};

// The battle's state in one record of the battle overlay.
struct BattleArea {
  u32 formation;  // Formation*
  BattleSlot slots[11];
  BattleEvent events[32];
  u16 knockedOut;  // slot mask
  u8 outcome;      // 0 while the battle goes on
  u8 padA3B;
  PathPoint path[51];  // entries 9 and 10 hold the acting slot's globals
  u8 padB6E[2];
  FrameBuffer buffers[2];
  u32 current;  // FrameBuffer*: the one built this frame
  u32 ot;       // u32*: current's table
  // Written only on the development path.
  u16 held, held2;
  u16 pressed, pressed2;
  u16 released;
  u16 heldOnly;          // held on pad 0 and not on pad 1
  PadRecord history[4];  // newest first
  s32 buffer;            // 0 or 1, alternating every frame
  u8 pad8C88[4];
  u32 sprites[11];  // Sprite*
  u32 tasks[11];    // SpriteTask*
  u8 pad8CE4[64];   // the first 32 bytes hold the battle models' light matrix
  SlotSource sources[11];
  union {
    u8 turnsActive;
    u8 field8DA8;
  };
  u8 pad8DA9[3];
  s32 frameTicks;  // console frames beyond one the last battle frame stood for
  u8 pad8DB0[136];
  BattleWork work;
};

// The battle camera.
struct BattleCamera {
  s32 field0;
  SVECTOR eye;
  SVECTOR target;
  SVECTOR rot;
  s32 range;
  MATRIX matrix;  // the view
  s32 cpu;        // horizontal lines after the tick
  s32 gpu;        // and after the drawing sync
  s32 start;      // vertical blanks at the frame's start
};

// A slot's flag bytes; `unk1` is non-zero while the slot fights in its gear.
struct SlotFlags {
  u8 unk0;
  u8 unk1;
  u8 unk2[6];
};

// A texture place in video memory.
struct ImagePlace {
  s16 x, y;
};

// Who takes part, in which order turns are looked for, who is due, and the three timer rows:
// the value each timer last started from, the running timer, and the slowed slot's phase.
struct TurnQueue {
  u8 present[11];
  u8 cursor;  // index into `order` where the search for the next turn starts
  u8 order[11];
  u8 unk17;
  u8 ready[11];  // 1 due, 255 out of the battle
  u8 unk23;
  s16 timers[3][11];
};

// An enemy's reaction record; a non-zero `unk3` keeps the enemy out of the alive mask.
struct EnemyReaction {
  u8 armed;
  u8 unk1[2];
  u8 unk3;
};

// The turn layer's block of one battle slot.
struct TurnSlot {
  u8 layouts[16];  // the character's, the gear's and the second gear's command panels
  u8 gearHudDigits[12];
  u16 commandMasks[16];
  u8 targetSlot;  // 255: none
  u8 pad3D[3];
};

// The record that carries a combatant's turn.
struct TurnState {
  TurnSlot slots[11];
  u8 pad2C0[4];
  u8 comboSteps[7];
  u8 pad2CB;
  u8 chainSteps[7];
  u8 actorSlot;
  u8 apLeft;
  u8 apMax;
  u8 chainLength;
  u8 pad2D7[3];
  u8 eventCursor;
  u8 actionFinished;  // blocks the battle's input while set
  u8 stepCommand;
  u8 menuState;
  u8 commandGiven;
  u8 strikeCost;
  u8 panelDim;
  u8 attackDone;
  u8 lastState;
  u8 strikeMade;
  u8 deathblowPending;
  u8 attackStop;
  u8 chosenArt;
  u8 stepsTaken;
  u8 attackCursor;
  u8 attackCursorLocked;
  u8 countsAsTurn;
  u8 changedSlots[11];
  u8 pressGuard;
  u8 pad2F7;
};

#define QEL_BATTLE_AT(record, field, offset) \
  static_assert(__builtin_offsetof(record, field) == offset)
static_assert(sizeof(BattleSlot) == 28);
QEL_BATTLE_AT(BattleSlot, member, 1);
QEL_BATTLE_AT(BattleSlot, field2, 2);
QEL_BATTLE_AT(BattleSlot, hidden, 3);
QEL_BATTLE_AT(BattleSlot, gear, 4);
QEL_BATTLE_AT(BattleSlot, field5, 5);
QEL_BATTLE_AT(BattleSlot, targetCode, 6);
QEL_BATTLE_AT(BattleSlot, pad7, 7);
QEL_BATTLE_AT(BattleSlot, x, 10);
QEL_BATTLE_AT(BattleSlot, z, 12);
QEL_BATTLE_AT(BattleSlot, y, 14);
QEL_BATTLE_AT(BattleSlot, pad10, 16);
static_assert(sizeof(SlotFlags) == 8);
QEL_BATTLE_AT(SlotFlags, unk1, 1);
QEL_BATTLE_AT(SlotFlags, unk2, 2);
static_assert(sizeof(ImagePlace) == 4);
QEL_BATTLE_AT(ImagePlace, y, 2);
static_assert(sizeof(TurnQueue) == 102);
QEL_BATTLE_AT(TurnQueue, cursor, 11);
QEL_BATTLE_AT(TurnQueue, order, 12);
QEL_BATTLE_AT(TurnQueue, unk17, 23);
QEL_BATTLE_AT(TurnQueue, ready, 24);
QEL_BATTLE_AT(TurnQueue, unk23, 35);
QEL_BATTLE_AT(TurnQueue, timers, 36);
QEL_BATTLE_AT(TurnQueue, timers[1], 58);
QEL_BATTLE_AT(TurnQueue, timers[2], 80);
static_assert(sizeof(EnemyReaction) == 4);
QEL_BATTLE_AT(EnemyReaction, unk3, 3);
static_assert(sizeof(TurnSlot) == 64);
QEL_BATTLE_AT(TurnSlot, gearHudDigits, 16);
QEL_BATTLE_AT(TurnSlot, commandMasks, 28);
QEL_BATTLE_AT(TurnSlot, targetSlot, 60);
QEL_BATTLE_AT(TurnSlot, pad3D, 61);
static_assert(sizeof(TurnState) == 760);
QEL_BATTLE_AT(TurnState, pad2C0, 704);
QEL_BATTLE_AT(TurnState, comboSteps, 708);
QEL_BATTLE_AT(TurnState, chainSteps, 716);
QEL_BATTLE_AT(TurnState, actorSlot, 723);
QEL_BATTLE_AT(TurnState, apLeft, 724);
QEL_BATTLE_AT(TurnState, apMax, 725);
QEL_BATTLE_AT(TurnState, chainLength, 726);
QEL_BATTLE_AT(TurnState, pad2D7, 727);
QEL_BATTLE_AT(TurnState, eventCursor, 730);
QEL_BATTLE_AT(TurnState, actionFinished, 731);
QEL_BATTLE_AT(TurnState, stepCommand, 732);
QEL_BATTLE_AT(TurnState, menuState, 733);
QEL_BATTLE_AT(TurnState, commandGiven, 734);
QEL_BATTLE_AT(TurnState, strikeCost, 735);
QEL_BATTLE_AT(TurnState, panelDim, 736);
QEL_BATTLE_AT(TurnState, attackDone, 737);
QEL_BATTLE_AT(TurnState, lastState, 738);
QEL_BATTLE_AT(TurnState, strikeMade, 739);
QEL_BATTLE_AT(TurnState, deathblowPending, 740);
QEL_BATTLE_AT(TurnState, attackStop, 741);
QEL_BATTLE_AT(TurnState, chosenArt, 742);
QEL_BATTLE_AT(TurnState, stepsTaken, 743);
QEL_BATTLE_AT(TurnState, attackCursor, 744);
QEL_BATTLE_AT(TurnState, attackCursorLocked, 745);
QEL_BATTLE_AT(TurnState, countsAsTurn, 746);
QEL_BATTLE_AT(TurnState, changedSlots, 747);
QEL_BATTLE_AT(TurnState, pressGuard, 758);
QEL_BATTLE_AT(TurnState, pad2F7, 759);
static_assert(sizeof(BattleEvent) == 72);
QEL_BATTLE_AT(BattleEvent, targetMask, 22);
QEL_BATTLE_AT(BattleEvent, codes, 24);
QEL_BATTLE_AT(BattleEvent, actor, 35);
QEL_BATTLE_AT(BattleEvent, accumulated, 36);
QEL_BATTLE_AT(BattleEvent, parameter, 58);
QEL_BATTLE_AT(BattleEvent, accumulatedCodes, 60);
QEL_BATTLE_AT(BattleEvent, type, 71);
static_assert(sizeof(PathPoint) == 6);
QEL_BATTLE_AT(PathPoint, z, 2);
QEL_BATTLE_AT(PathPoint, run, 4);
QEL_BATTLE_AT(PathPoint, pad5, 5);
static_assert(sizeof(FrameBuffer) == 16496);
QEL_BATTLE_AT(FrameBuffer, dispEnv, 92);
QEL_BATTLE_AT(FrameBuffer, ot, 112);
QEL_BATTLE_AT(FrameBuffer, drawEnv.r0, 25);
static_assert(sizeof(PadRecord) == 8);
QEL_BATTLE_AT(PadRecord, pressed, 2);
QEL_BATTLE_AT(PadRecord, released, 4);
QEL_BATTLE_AT(PadRecord, time, 6);
static_assert(sizeof(SlotSource) == 12);
QEL_BATTLE_AT(SlotSource, x, 4);
QEL_BATTLE_AT(SlotSource, y, 6);
QEL_BATTLE_AT(SlotSource, variant, 8);
static_assert(sizeof(CommandDescriptor) == 40);
QEL_BATTLE_AT(CommandDescriptor, name, 2);
QEL_BATTLE_AT(CommandDescriptor, elements, 8);
QEL_BATTLE_AT(CommandDescriptor, flagsA, 10);
QEL_BATTLE_AT(CommandDescriptor, itemKinds, 16);
QEL_BATTLE_AT(CommandDescriptor, power, 17);
QEL_BATTLE_AT(CommandDescriptor, cost, 19);
QEL_BATTLE_AT(CommandDescriptor, accuracy, 20);
QEL_BATTLE_AT(CommandDescriptor, hitBonus, 21);
QEL_BATTLE_AT(CommandDescriptor, formula, 22);
QEL_BATTLE_AT(CommandDescriptor, apCost, 23);
QEL_BATTLE_AT(CommandDescriptor, chanceSource, 24);
QEL_BATTLE_AT(CommandDescriptor, amountKind, 26);
QEL_BATTLE_AT(CommandDescriptor, defenseKind, 27);
QEL_BATTLE_AT(CommandDescriptor, chance, 28);
QEL_BATTLE_AT(CommandDescriptor, statusGroup, 29);
QEL_BATTLE_AT(CommandDescriptor, statusBits, 30);
QEL_BATTLE_AT(CommandDescriptor, attributes, 32);
QEL_BATTLE_AT(CommandDescriptor, hudState, 36);
QEL_BATTLE_AT(CommandDescriptor, weight, 39);
static_assert(sizeof(BattleItem) == 16);
QEL_BATTLE_AT(BattleItem, rounds, 3);
QEL_BATTLE_AT(BattleItem, id, 6);
QEL_BATTLE_AT(BattleItem, fieldA, 10);
QEL_BATTLE_AT(BattleItem, fieldC, 12);
static_assert(sizeof(BattlePart) == 20);
QEL_BATTLE_AT(BattlePart, rounds, 12);
QEL_BATTLE_AT(BattlePart, fieldE, 14);
QEL_BATTLE_AT(BattlePart, id, 15);
QEL_BATTLE_AT(BattlePart, field10, 16);
QEL_BATTLE_AT(BattlePart, field11, 17);
static_assert(sizeof(BattleItemLists) == 1660);
QEL_BATTLE_AT(BattleItemLists, items.members, 800);
QEL_BATTLE_AT(BattleItemLists, parts.list, 600);
QEL_BATTLE_AT(BattleItemLists, parts.members, 1600);
static_assert(sizeof(Combatant) == 368);
QEL_BATTLE_AT(Combatant, gear, 164);
QEL_BATTLE_AT(Combatant, attackLevel, 328);
QEL_BATTLE_AT(Combatant, field148, 328);
QEL_BATTLE_AT(Combatant, field149, 329);
QEL_BATTLE_AT(Combatant, pad14A, 330);
QEL_BATTLE_AT(Combatant, expReward, 332);
QEL_BATTLE_AT(Combatant, field14C, 332);
QEL_BATTLE_AT(Combatant, field150, 336);
QEL_BATTLE_AT(Combatant, moneyReward, 342);
QEL_BATTLE_AT(Combatant, field156, 342);
QEL_BATTLE_AT(Combatant, expWeightA, 344);
QEL_BATTLE_AT(Combatant, expWeightB, 345);
QEL_BATTLE_AT(Combatant, battleFlags, 346);
QEL_BATTLE_AT(Combatant, flags15A, 346);
QEL_BATTLE_AT(Combatant, pad15B, 347);
QEL_BATTLE_AT(Combatant, statusTimers, 348);
QEL_BATTLE_AT(Combatant, pad16C, 364);
static_assert(sizeof(BattleWork) == 24520);
QEL_BATTLE_AT(BattleWork, expTotals, 4048);
QEL_BATTLE_AT(BattleWork, toCount, 4072);
QEL_BATTLE_AT(BattleWork, savedMax, 4096);
QEL_BATTLE_AT(BattleWork, dropCategories, 4108);
QEL_BATTLE_AT(BattleWork, dropIds, 4116);
QEL_BATTLE_AT(BattleWork, learntCounter, 4124);
QEL_BATTLE_AT(BattleWork, learntLevel, 4127);
QEL_BATTLE_AT(BattleWork, levelGains, 4130);
QEL_BATTLE_AT(BattleWork, savedStats, 4136);
QEL_BATTLE_AT(BattleWork, resultStats, 4160);
QEL_BATTLE_AT(BattleWork, partyCommands, 4184);
QEL_BATTLE_AT(BattleWork, gearCommands, 8744);
QEL_BATTLE_AT(BattleWork, enemyCommands, 13784);
QEL_BATTLE_AT(BattleWork, pad54F0, 21744);
QEL_BATTLE_AT(BattleWork, lists, 21752);
QEL_BATTLE_AT(BattleWork, pad5B74, 23412);
QEL_BATTLE_AT(BattleWork, growth, 24352);
QEL_BATTLE_AT(BattleWork, gearHud, 24356);
QEL_BATTLE_AT(BattleWork, characterDamageTaken, 24404);
QEL_BATTLE_AT(BattleWork, field5F54, 24404);
QEL_BATTLE_AT(BattleWork, gearDamageTaken, 24416);
QEL_BATTLE_AT(BattleWork, field5F60, 24416);
QEL_BATTLE_AT(BattleWork, damage, 24428);
QEL_BATTLE_AT(BattleWork, experience, 24476);
QEL_BATTLE_AT(BattleWork, resultCode, 24480);
QEL_BATTLE_AT(BattleWork, targetMask, 24492);
QEL_BATTLE_AT(BattleWork, targetMask2, 24494);
QEL_BATTLE_AT(BattleWork, shownCommand, 24496);
QEL_BATTLE_AT(BattleWork, pad5FB2, 24498);
QEL_BATTLE_AT(BattleWork, defeated, 24500);
QEL_BATTLE_AT(BattleWork, revived, 24502);
QEL_BATTLE_AT(BattleWork, pad5FB8, 24504);
QEL_BATTLE_AT(BattleWork, commandAttributes, 24508);
QEL_BATTLE_AT(BattleWork, commandIndexCopy, 24512);
QEL_BATTLE_AT(BattleWork, attackerIndex, 24513);
QEL_BATTLE_AT(BattleWork, commandIndex, 24514);
QEL_BATTLE_AT(BattleWork, pad5FC3, 24515);
QEL_BATTLE_AT(BattleWork, penalty, 24516);
QEL_BATTLE_AT(BattleWork, pad5FC5, 24517);
QEL_BATTLE_AT(BattleWork, message, 24519);
static_assert(sizeof(BattleArea) == 60928);
QEL_BATTLE_AT(BattleArea, slots, 4);
QEL_BATTLE_AT(BattleArea, events, 312);
QEL_BATTLE_AT(BattleArea, knockedOut, 2616);
QEL_BATTLE_AT(BattleArea, outcome, 2618);
QEL_BATTLE_AT(BattleArea, padA3B, 2619);
QEL_BATTLE_AT(BattleArea, path, 2620);
QEL_BATTLE_AT(BattleArea, padB6E, 2926);
QEL_BATTLE_AT(BattleArea, buffers, 2928);
QEL_BATTLE_AT(BattleArea, current, 35920);
QEL_BATTLE_AT(BattleArea, ot, 35924);
QEL_BATTLE_AT(BattleArea, held, 35928);
QEL_BATTLE_AT(BattleArea, held2, 35930);
QEL_BATTLE_AT(BattleArea, pressed, 35932);
QEL_BATTLE_AT(BattleArea, pressed2, 35934);
QEL_BATTLE_AT(BattleArea, released, 35936);
QEL_BATTLE_AT(BattleArea, heldOnly, 35938);
QEL_BATTLE_AT(BattleArea, history, 35940);
QEL_BATTLE_AT(BattleArea, buffer, 35972);
QEL_BATTLE_AT(BattleArea, pad8C88, 35976);
QEL_BATTLE_AT(BattleArea, sprites, 35980);
QEL_BATTLE_AT(BattleArea, tasks, 36024);
QEL_BATTLE_AT(BattleArea, pad8CE4, 36068);
QEL_BATTLE_AT(BattleArea, sources, 36132);
QEL_BATTLE_AT(BattleArea, turnsActive, 36264);
QEL_BATTLE_AT(BattleArea, field8DA8, 36264);
QEL_BATTLE_AT(BattleArea, pad8DA9, 36265);
QEL_BATTLE_AT(BattleArea, frameTicks, 36268);
QEL_BATTLE_AT(BattleArea, pad8DB0, 36272);
QEL_BATTLE_AT(BattleArea, work, 36408);
static_assert(sizeof(BattleCamera) == 76);
QEL_BATTLE_AT(BattleCamera, eye, 4);
QEL_BATTLE_AT(BattleCamera, target, 12);
QEL_BATTLE_AT(BattleCamera, rot, 20);
QEL_BATTLE_AT(BattleCamera, range, 28);
QEL_BATTLE_AT(BattleCamera, matrix, 32);
QEL_BATTLE_AT(BattleCamera, cpu, 64);
QEL_BATTLE_AT(BattleCamera, gpu, 68);
QEL_BATTLE_AT(BattleCamera, start, 72);
#undef QEL_BATTLE_AT

namespace battle {

// The battle area and what lies inside it under names of its own.
constexpr u32 kArea = game_globals::battle_area;
constexpr u32 kWork = game_globals::battle_area + __builtin_offsetof(BattleArea, work);
constexpr u32 kLightMatrix = game_globals::battle_light_matrix;
constexpr u32 kFrameTicks = game_globals::battle_frame_ticks;
constexpr u32 kDrawingBufferByte = game_globals::battle_drawing_buffer_byte;
constexpr u32 kActingSlot = game_globals::battle_acting_slot;
constexpr u32 kSoundBankOfEventScript = game_globals::battle_sound_bank_of_event_script;
// What the set-up fills and the HUD reads: the digits' text images and the message table.
constexpr u32 kDigitTextImages = game_globals::battle_digit_text_images;  // u32[10]
constexpr u32 kMessageTable = game_globals::battle_message_table;
constexpr u32 kActingWithPartner = game_globals::battle_acting_with_partner;
constexpr u32 kUnreadGearAttackStepFlag = game_globals::battle_unread_gear_attack_step_flag;
constexpr u32 kTurnHudHidden = game_globals::battle_turn_hud_hidden;
constexpr u32 kCommittedAction = game_globals::battle_committed_action;
constexpr u32 kHeldSlotMask = game_globals::battle_held_slot_mask;
constexpr u32 area_field(u32 offset) { return kArea + offset; }
constexpr u32 path_byte(u32 entry, u32 byte) {
  return area_field(__builtin_offsetof(BattleArea, path) + sizeof(PathPoint) * entry + byte);
}
static_assert(kLightMatrix == area_field(__builtin_offsetof(BattleArea, pad8CE4)));
static_assert(kTurnsActive == area_field(__builtin_offsetof(BattleArea, turnsActive)));
static_assert(kFrameTicks == area_field(__builtin_offsetof(BattleArea, frameTicks)));
static_assert(kDrawingBufferByte == area_field(__builtin_offsetof(BattleArea, buffer)));
static_assert(kActingSlot == path_byte(9, 0));
static_assert(kSoundBankOfEventScript == path_byte(9, 2));
static_assert(kActingWithPartner == path_byte(10, 0));
static_assert(kUnreadGearAttackStepFlag == path_byte(10, 1));
static_assert(kTurnHudHidden == path_byte(10, 2));
static_assert(kCommittedAction == kWork + __builtin_offsetof(BattleWork, targetMask));
static_assert(kHeldSlotMask == kWork + __builtin_offsetof(BattleWork, revived));

// The globals several battle routines share (battle overlay data).
constexpr u32 kWorkPointer = game_globals::battle_work_ptr;  // BattleWork*
constexpr u32 kFrameNesting = game_globals::battle_frame_nesting;
constexpr u32 kFrameMode = game_globals::battle_frame_mode;
constexpr u32 kPaused = game_globals::battle_paused;
constexpr u32 kCamera = game_globals::battle_camera;
constexpr u32 kCameraMatrix = kCamera + __builtin_offsetof(BattleCamera, matrix);
constexpr u32 kSlotBits = game_globals::battle_slot_bits;  // u16[16]
constexpr u32 kFlagBits = game_globals::battle_flag_bits;  // u16[16]
constexpr u32 kTurnQueue = game_globals::battle_turn_queue;
constexpr u32 kAliveMask = game_globals::battle_alive_mask;
constexpr u32 kBuffer0BackgroundColor = game_globals::battle_buffer0_background_color_ptr;
constexpr u32 kBuffer1BackgroundColor = game_globals::battle_buffer1_background_color_ptr;
constexpr u32 kAreaEventIndex = game_globals::battle_area_event_index;  // from 1
constexpr u32 kCurrentMenu = game_globals::battle_current_menu;
constexpr u32 kGraphics = game_globals::battle_graphics;
constexpr u32 kUi = game_globals::battle_ui;
constexpr u32 kTurnState = game_globals::battle_turn_state;
constexpr u32 kTargetCandidateMask = game_globals::battle_target_candidate_mask;
constexpr u32 kTargetCursorSlot = game_globals::battle_target_cursor_slot;
constexpr u32 kTargetCandidates = game_globals::battle_target_candidates;
// The combat records the resolution works on.
constexpr u32 kCurrentCommand = game_globals::battle_current_command;
constexpr u32 kAttackerRecord = game_globals::battle_attacker_record;
constexpr u32 kAttackerSlot = game_globals::battle_attacker_slot;
constexpr u32 kAttackerGear = game_globals::battle_attacker_gear;
constexpr u32 kAttackerAttackLevel = game_globals::battle_attacker_attack_level;
constexpr u32 kTargetRecord = game_globals::battle_target_record;
constexpr u32 kTargetSlot = game_globals::battle_target_slot;
constexpr u32 kTargetGear = game_globals::battle_target_gear;
constexpr u32 kTargetAttackLevel = game_globals::battle_target_attack_level;
constexpr u32 kEtherCheckFailed = game_globals::battle_ether_check_failed;
constexpr u32 kAttackItemBroken = game_globals::battle_attack_item_broken;
constexpr u32 kResolveStatus = game_globals::battle_resolve_status;
constexpr u32 kResultsFromItem = game_globals::battle_results_from_item;

// What the frame reads of the other battle parts.
constexpr u32 kStageDrawingOff = game_globals::battle_stage_drawing_off;
constexpr u32 kObjectDrawingOn = game_globals::battle_object_drawing_on;
constexpr u32 kCameraChannelsActive = game_globals::battle_camera_channels_active;
constexpr u32 kCameraViewEye = game_globals::battle_camera_view_eye;
constexpr u32 kQuakeViewOffset = game_globals::battle_quake_view_offset;
constexpr u32 kObjects = game_globals::battle_objects;  // BattleObject*[32]
constexpr u32 kEffectSpritePool = game_globals::battle_effect_sprite_pool;
constexpr u32 kGearObjectsLoaded = game_globals::battle_gear_objects_loaded;
constexpr u32 kDebugPage = game_globals::mode_battle_debug_page;
// The stage's steps and the scene's pulses.
constexpr u32 kStageFrameRemainder = game_globals::battle_stage_frame_remainder;
constexpr u32 kSurfaceWindPhase = game_globals::battle_surface_wind_phase;
constexpr u32 kSurfaceWindStrength = game_globals::battle_surface_wind_strength;
constexpr u32 kHighlightPulsePhase = game_globals::battle_highlight_pulse_phase;
constexpr u32 kHighlightPulseLevel = game_globals::battle_highlight_pulse_level;

// The loads while the battle runs: the effect module, the command file, the command menu's
// blocks, the wave banks and sounds, the gear loads and the uploads of images.
constexpr u32 kLoadedBattleModule = game_globals::sprite_loaded_battle_module;
constexpr u32 kModuleArea =
    game_globals::battle_module_area;  // one effect module resident at a time
constexpr u32 kModuleAreaBytes = 0x80200000 - kModuleArea;
constexpr u32 kCommandFile = game_globals::battle_command_file;  // heap block, 0 when none
constexpr u32 kCommandFileSlot = game_globals::battle_command_file_slot;
constexpr u32 kCommandFileStarted = game_globals::battle_command_file_started;
constexpr u32 kCommandMenuModuleBlock = game_globals::battle_command_menu_module_block;
constexpr u32 kCommandMenuFile3Block = game_globals::battle_command_menu_file3_block;
constexpr u32 kSlotFlags = game_globals::battle_slot_flags;  // SlotFlags[11]
constexpr u32 kCameraFramingAngles = game_globals::battle_camera_framing_angles;
constexpr u32 kTransferredWaveBank = game_globals::battle_transferred_wave_bank;
constexpr u32 kWaveBank5Loaded = game_globals::battle_wave_bank_5_loaded;
constexpr u32 kWaveBank7Loaded = game_globals::battle_wave_bank_7_loaded;
constexpr u32 kCommandMenuSoundsEnabled = game_globals::battle_command_menu_sounds_enabled;
constexpr u32 kGearObjectLoadCount = game_globals::battle_gear_object_load_count;
constexpr u32 kGearFileReadCount = game_globals::battle_gear_file_read_count;
constexpr u32 kObjectFileList = game_globals::battle_object_file_list;  // FileRequest*
constexpr u32 kGearFileTable = game_globals::battle_gear_file_table;    // u8[2 * kGearIds]
constexpr u32 kGearImagePlacesTaken = game_globals::battle_gear_image_places_taken;
constexpr u32 kGearImagePlaces = game_globals::battle_gear_image_places;      // ImagePlace[3]
constexpr u32 kPartyCharacterIds = game_globals::battle_party_character_ids;  // u8[3]
constexpr u32 kUsesFixedParty = game_globals::battle_uses_fixed_party;
constexpr u32 kGlyphTable = game_globals::battle_glyph_table;
constexpr u32 kImageUploadRequested = game_globals::battle_image_upload_requested;
constexpr u32 kGearIds = 20;
constexpr u32 kGearImagePlaceCount = 3;
// The battle UI record's flags of the command menu's blocks.
constexpr u32 kUiFileThreeBlockHeld = 150;
constexpr u32 kUiModuleBlockHeld = 174;
// A battle object's own and partner's sound data, each a record whose third word points to a
// sound bank record with its bank number at byte 20 (as the shared bank's record has it).
constexpr u32 kObjectOwnSound = 176;
constexpr u32 kObjectPartnerSound = 180;
constexpr u32 kSoundDataBank = 8;
constexpr u32 kSoundBankNumber = 20;
// Battle heap blocks carry this owner tag.
constexpr u16 kHeapOwnerTag = 2;

// Slots and their masks.
constexpr u32 kSlotCount = 11;
constexpr u32 kPartySlotCount = 3;
constexpr u8 kEmptySlot = 127;
constexpr u16 kPartyBits = 0x0007;
constexpr u16 kEnemyBits = 0x07F8;
constexpr u32 kMaskBits = 16;

// The frame buffers' ordering tables: the scene from entry 4095 down, the HUD in entry 1.
constexpr s32 kOtEntries = 4096;
constexpr u32 kHudEntry = 1;
constexpr u32 kOtOffset = __builtin_offsetof(FrameBuffer, ot);

// A battle object's image animations (its count byte and its ImageAnim array), and the object
// whose animations belong to the stage.
constexpr u32 kObjectImageAnimCount = 270;
constexpr u32 kObjectImageAnims = 280;
constexpr u32 kImageAnimBytes = 48;
constexpr u32 kStageObject = 31;
// The scene file's ambient colour (red, green, blue).
constexpr u32 kSceneAmbient = 1140;
// The open battle menu's update routine.
constexpr u32 kMenuUpdate = 8;
// A double-buffered HUD cell: a 40-byte quad for each frame buffer.
constexpr u32 kGlyphCellBytes = 80;
constexpr u32 kGlyphQuadBytes = 40;

// Turn timers, the tick and the pad input.
constexpr u32 kAtbEnabled = game_globals::battle_atb_enabled;
constexpr u32 kSlotsCountingWhileDown = game_globals::battle_slots_counting_while_down;
constexpr u32 kEnemyReactions = game_globals::battle_enemy_reactions;         // EnemyReaction[8]
constexpr u32 kSavedCommandSeals = game_globals::battle_saved_command_seals;  // u16[3]
constexpr u32 kPressedKey = game_globals::battle_pressed_key;
constexpr u32 kDirectionInput = game_globals::battle_direction_input;  // u8[2], newest last
constexpr u32 kConsoleOpened = game_globals::battle_console_opened;
constexpr u32 kListPageScrollRequest = game_globals::battle_list_page_scroll_request;
constexpr u32 kListPageScroll = game_globals::battle_list_page_scroll;
constexpr u32 kStateOfEventScript = game_globals::battle_state_of_event_script;  // ScriptState*
constexpr u32 kMemberCards = game_globals::battle_member_cards;                  // MemberCard*[3]
constexpr u32 kPauseVblankCount = game_globals::battle_pause_vblank_count;
// The battle UI's bytes the tick steps or reads, and its palette cycle's position (s32).
constexpr u32 kUiClutPosition = 48;
constexpr u32 kUiResultsCardsShown = 160;
constexpr u32 kUiBlinkPhase = 169;
constexpr u32 kUiClutCounter = 170;
constexpr u32 kUiMarkerGrowth = 171;
constexpr u32 kUiEventTimersRunning = 202;
constexpr u32 kUiKeepPressedKey = 207;  // 0: the tick clears the key in modes 0 and 2
// The graphics block's pulse (an s32 level, its switch and its direction) and the palette
// cycle's four rectangles with their colour tables.
constexpr u32 kGraphicsPulseLevel = 25616;
constexpr u32 kGraphicsPulseOn = 25621;
constexpr u32 kGraphicsPulseFalling = 25622;
constexpr u32 kGraphicsClutRects = 0x8950;
constexpr u32 kGraphicsClutTables[] = {0x8970, 0x8FA0, 0x95D0, 0x9C00};
// A results card's counting bytes: the second rows shown and counting under way (first card
// only), and each card's finished pools.
constexpr u32 kCardSecondRowsShown = 5624;
constexpr u32 kCardCounting = 5625;
constexpr u32 kCardPoolFinished = 5626;
// The event script's thread states: sixteen of 56 bytes, each with a timer and its switch.
constexpr u32 kEventThreads = 16;
constexpr u32 kEventThreadBytes = 56;
constexpr u32 kEventThreadTimer = 38;  // s16
constexpr u32 kEventThreadTimerOn = 40;
// The key codes the input reader leaves.
constexpr u8 kNoKey = 8;
constexpr u8 kKeyConfirm = 4;
constexpr u8 kKeyPause = 14;
constexpr u8 kKeyBlocked = 255;

inline BattleArea& area() { return at<BattleArea>(kArea); }
inline TurnQueue& turn_queue() { return at<TurnQueue>(kTurnQueue); }
inline u8& pressed_key() { return at<u8>(kPressedKey); }
inline u8& paused() { return at<u8>(kPaused); }

// The pause as the tick and the input reader share it: the picture in both display areas, the
// wait for a controller on port 0, and the pause's start and end around the pad's play time.
void show_pause_picture();
void wait_for_controller();
void hold_pause();
void end_pause();
// One tick of the turn timers (frame mode 1, while turns run and the timers are on).
void count_down_turn_timers();

// A file of the battle directory (44, 0) read into a first-fit block, the disc waits running
// battle frames before and after; the caller frees the block.
u32 read_battle_directory_file(s32 file);
inline BattleCamera& camera() { return at<BattleCamera>(kCamera); }
inline s32& frame_nesting() { return at<s32>(kFrameNesting); }
}  // namespace battle

// What the objects' frame steps read and write: the stage's obstacle circles (x, z, radius),
// the camera channels' parameters, wait and snap bytes and the ground under the view eye.
namespace battle {
constexpr u32 kStageCircles = game_globals::battle_stage_circles;           // s16[3] records
constexpr u32 kStageCircleCount = game_globals::battle_stage_circle_count;  // s16
constexpr u32 kCameraWaitKind = game_globals::battle_camera_wait_kind;      // u8
constexpr u32 kCameraWaitState = game_globals::battle_camera_wait_state;    // u8
constexpr u32 kCameraSnap = game_globals::battle_camera_snap;               // u8
constexpr u32 kCameraOrbitYaw = game_globals::battle_camera_orbit_yaw;      // s16 each
constexpr u32 kCameraOrbitPitch = game_globals::battle_camera_orbit_pitch;
constexpr u32 kCameraOrbitDistance = game_globals::battle_camera_orbit_distance;
constexpr u32 kCameraOrbitHeight = game_globals::battle_camera_orbit_height;
constexpr u32 kCameraLookYaw = game_globals::battle_camera_look_yaw;
constexpr u32 kCameraLookDistance = game_globals::battle_camera_look_distance;
constexpr u32 kCameraLookHeight = game_globals::battle_camera_look_height;
constexpr u32 kCameraGroundTriangle = game_globals::battle_camera_ground_triangle;  // s16
constexpr u32 kCameraGroundHeight = game_globals::battle_camera_ground_height;      // s16
constexpr u32 kCameraGroundKey = game_globals::battle_camera_ground_key;            // s16
}  // namespace battle

extern "C" {
// Shared with other modes.
void battle_compute_plane_height(u32 a, u32 b, u32 c, u32 point, u32 normal);
void battle_results_init_gauge_bar(u32 bar, s32 colour);

// The frame: every battle loop advances time only through these.
void battle_wait_frame();
void battle_run_frame();
void battle_wait_for_disc();
void battle_cd_wait_for_reads();
s32 battle_count_active_tasks();
void battle_free_after_drawsync(u32 block);

// Slot masks, flag masks and the battle's random numbers.
u32 battle_get_slot_bit(u8 slot);  // the table's u16 entry
u16 battle_get_other_slot_bits(u8 slot);
u16 battle_is_slot_in_mask(u16 mask, u32 slot);
u16 battle_get_flag_bit(u8 flag);
u16 battle_is_flag_in_mask(u16 word, u32 flag);
u16 battle_random_range(s32 n);

// The stage's steps of two console frames from this frame's ticks (the frame keeps the count),
// and the scene's pulses; the pulsed ambient colour comes back as 0x00BBGGRR.
s32 battle_count_stage_steps();
u32 battle_update_stage_pulses(s32 steps);

// Loads while the battle runs: the effect module, the command file of the slot whose turn
// comes next with its parts, the command menu's blocks, the directory shortcuts and the battle's
// heap allocations (owner tag 2).
void battle_load_module();
void battle_load_slot_command_file(u32 sprite);
u32 battle_install_command_file_parts(u32 file);  // the last sound-effect bank added, or 0
void battle_finish_loads();
void battle_stop_reads_finish_loads();
void battle_end_turn_and_preload_slot(s32 slot);
void battle_command_menu_load_module_block(u32 slot);
void battle_command_menu_release_file3_block();
void battle_command_menu_release_module_block();
void battle_cd_select_menu_directory();
void battle_cd_select_music_directory();
u32 battle_heap_alloc(u32 size, s32 placement);
u32 battle_heap_alloc_text_image(s32 width);

// The battle's wave bank and its sounds.
void battle_load_wave_bank_5();
void battle_release_wave_bank();
u32 battle_get_sound_bank_id(u32 object, u8 kind);  // the bank number times 65536
void battle_play_system_sound(u32 effect);
void battle_play_menu_sound(u32 effect);
void battle_results_play_sound_effect(u32 effect);

// Gear loads: a two-step task per party slot in a gear, reached through its dispatch rows.
void battle_gear_load_start(s32 slot);
void battle_gear_load_wait_reads(u32 task);
void battle_gear_load_wait_disc(u32 task);

// Portraits and the battle's requested image uploads.
void battle_upload_party_portraits(u32 block, s32 first_cell);
void battle_upload_requested_images();

// Turn timers and the turn queue.
u8 battle_compute_turn_timer(u8 slot);
void battle_reset_turn_timers(u32 flags);  // u8[11], cleared
u8 battle_find_next_turn_slot(u8 skip);
u8 battle_find_first_slot_in_mask(u16 mask);
// 1 when the other slot stands at a lower x than the slot (both unsigned), else 0.
u32 battle_is_target_at_lower_x(u8 slot, u8 other);
void battle_update_alive_mask();

// A combatant's values by attribute number; a write returns 0.
u16 battle_access_combatant_attr16(u8 slot, u8 attribute, u16 value, u32 read);
u8 battle_access_combatant_attr8(u8 slot, u8 attribute, u8 value, u32 read);

// The tick of every battle frame (and of every blank it caught up), its palette cycle, and the
// pad input of the turns.
void battle_tick_frame(u8 catch_up);
void battle_step_clut_cycle();
void battle_read_input();

// Utilities of the frame and the HUD.
void battle_add_prims_to_ot(u32 cells, s32 count, s32 buffer);
u8 battle_add_scaled_capped(s32 a, u32 b);
u32 battle_can_animation_event_run_for_slot(u32 slot, u8 flags);

// Battle objects: one built in a slot from a script file and a model file with its create
// flags, images at (x, y) and palettes on a row; one built from the loader's file list with its
// children; the wait until objects 0 to 10 are idle, which then releases their extra files.
void battle_create_object(u32 index, u16 flags, u32 script_file, u32 model_file, s16 image_x,
                          s16 image_y, s16 palette_y);
void battle_create_object_from_files(s32 index, s32 x, s32 y, s32 palette_y);
void battle_wait_objects_idle();

// The objects' steps of every frame: the selected object kept clear, the objects grounded,
// posed, tweened and animated by stage steps, one animation event (its next event's address),
// the camera channels stepped, the attached objects placed on their parents.
void battle_keep_selected_object_clear();
void battle_update_objects(s32 stage_steps);
u32 battle_run_object_animation_event(u32 object, u32 event);
void battle_step_camera_channels(s32 stage_steps);
void battle_update_attached_objects();
}
