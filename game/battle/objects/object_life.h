// A battle object's life and its effect script: the slots and create flags, the object files'
// offset tables and the group repacking, the effect script machine's run record and its
// commands. Declared once here; `battle_create_object` and its two companions the rest of the
// battle calls are declared in battle/battle.h.
//
// The files:
// - lifecycle.cc: an object created in a slot from a script file and a model file (every create
//   flag; with all 20 model tables claimed it gives back what it took and leaves the slot
//   empty), its reset, its release with its children and its shared model table, its extra
//   file's release (also behind the dispatch row), the drawing switch, height and radius, and
//   the wait for idle objects.
// - object_files.cc: each table of the object files relocated once, the script file's sound bank
//   shared by id, an object built from the loader's file list with its children (their flags, a
//   child's slot never written when it was taken, none past slot 31) or its extra image list,
//   and the repacking of a loaded model group.
// - effect_machine.cc: the effect script machine: a start at the top or queued up to depth 5
//   (scripts from 80 only with an extra file), one run with its motion steps, the proximity,
//   ground and timer handlers, the follower and the commands until one ends the run; the three
//   starters of other battle parts, the target codes, the event thread's effect-done report.
//
// Never: write a part copy outside slots 19 to 30, a child into a slot it did not make, or a
// queued request past depth 5.
#pragma once

#include "battle/objects/objects.h"
#include "runtime/memory.h"
#include "runtime/types.h"

namespace battle_objects {
constexpr u32 kObjectCount = 32;
// Slots 19 to 30 hold the copies effect scripts detach; slot 31 the stage.
constexpr u32 kFirstCopy = 19;
constexpr u32 kLastCopy = 30;

// Create flags.
constexpr u16 kCreateClone = 0x01;            // share the last loader's model table
constexpr u16 kCreateUnownedGroup = 0x02;     // no repack; the group is not this object's
constexpr u16 kCreateSharedScripts = 0x04;    // the script file is relocated already
constexpr u16 kCreateBare = 0x40;             // stored image places, no reset, script or ground
constexpr u16 kCreateScriptsNotOwned = 0x80;  // the script file is not this object's

// The address of the object in a slot: 0 for an empty slot or one past the table.
inline u32 object_address(u32 index) {
  return index < kObjectCount ? folded<u32>(game_globals::battle_objects + 4 * index) : 0;
}
inline BattleObject* object_in_slot(u32 index) {
  const u32 address = object_address(index);
  return address == 0 ? nullptr : &folded<BattleObject>(address);
}
}  // namespace battle_objects

// The object files: every file and sub-table is a u32 count and that many u32 offsets from the
// table's start, turned into addresses in place once.
namespace battle_files {
constexpr u32 kSurfaceDescriptors = 20;  // after the object header's fixed words
constexpr u32 kSurfaceDescriptorBytes = 36;
constexpr u32 kAnchorBytes = 10;

inline u32 entry(u32 table, u32 i) { return folded<u32>(table + 4 * i); }

// The model file and its header table.
void relocate_model_file(u32 file);
// The script file, its sound table, record A and the animation list; adds the sound table's
// bank when the driver knows none of its id. 1 when it added one.
u8 relocate_script_file(u32 file);
// The group being loaded moved into a block of its own, the table rebuilt over it; the block.
u32 repack_group(u32 table);
}  // namespace battle_files

namespace effect_script {
constexpr u32 kFirstExtraScript = 80;
constexpr u32 kExtraTableSkip = 78;  // script n >= 80 is entry n - 78 of the extra table
constexpr u32 kLastCommand = 117;
constexpr u32 kMaxDepth = 5;
constexpr u32 kNotifyDone = 52;  // the effect-done byte of an event thread's state
// A start made from inside a run runs its first run at once, inside that run; scripts that keep
// handing over to each other there would nest without end.
constexpr u32 kMaxNesting = 16;

// How a command ended.
enum End : u8 {
  kContinue = 0,  // go on at `next` in this run
  kEndAt = 1,     // end the run, resuming at `next` (at `pc` for a wait)
  kReturn = 2,    // end the run without storing a position or signalling the menu
};
// A start made by a command of the run at `outer`, whose first run nests in it.
void start_nested(u32 object, u32 source, u32 pool, u32 script, u32 outer);
}  // namespace effect_script

// One run of an object's effect script: the machine's arguments, the command being executed,
// and how it ended. Lives only for the run.
struct EffectRun {
  u32 object;
  u32 pool;
  u32 done_flags;
  s32 steps;
  u32 pc;    // the command word being executed
  u32 next;  // where to go on or resume
  u16 word;  // the command word; a scratch value and target mask for the commands
  u8 menu_signal;
  u8 end;
  u8 nesting;    // the first runs of starts this run sits inside, 0 for a run of its own
  u8 refused;    // the tree's run: a start was refused for nesting too deep
  u32 tree;      // the run of its own at the top of the starts nested in each other
  u32 commands;  // the tree's run: the commands the whole tree has executed
};

extern "C" {
void battle_reset_object(u32 object, u32 scripts, u32 animations);
void battle_free_object(u32 index);
void battle_free_object_extra(u32 object);
void battle_set_object_drawing(u32 on);
s32 battle_get_object_height(u32 index);
s32 battle_get_object_radius(u32 index);

void battle_start_effect_script(u32 object, u32 source, u32 pool, u32 script);
void battle_run_effect_script(u32 object, u32 pool, u32 done_flags, s32 steps, s32 catch_up);
void battle_start_object_script(u32 index, u32 target_mask, u32 script);
void battle_start_object_script_on_own_stack(u32 index, u32 target_mask, u32 script);
void battle_start_slot_object_own_script(u32 index, u32 target_mask, u32 script);
u32 battle_resolve_target_code(u32 object, u32 code, u32 mask_out);
void battle_mark_event_thread_effect_done(u32 thread);

// Every command of the table (a run record's address): each sets the run's `end` and `next`.
void battle_run_effect_command(u32 run, u32 command);
}
