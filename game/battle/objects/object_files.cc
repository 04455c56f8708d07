// The battle object files: their offset tables relocated once each, the script file's shared
// sound bank, an object and its children built from the loader's file list, and the repacking
// of a loaded model group into a block of its own.
#include "battle/battle.h"
#include "battle/objects/object_life.h"
#include "battle/objects/objects.h"
#include "dialogue/dialogue.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace battle_objects;

namespace {

// Combinations of the create flags in object_life.h: 2 is an unowned group, 7 adds the shared
// model table and already relocated scripts, and 5 is 7 without the unowned group bit.
constexpr u32 kChildFlagsOnly = 0, kChildFlagsFirst = 2, kChildFlagsMiddle = 7, kChildFlagsLast = 5;
constexpr u32 kChildRecords = 4, kChildRecordBytes = 8;
constexpr u8 kParentModeFile = 2;
constexpr u32 kFirstChild = 13;

// Three children get 2, 7, 5: the first relocates the common script copy, the later ones take it
// as relocated, and only the last owns the model group. A single child gets 0 and does all of it
// itself.
u32 child_flags(u32 k, u32 count) {
  if (count == 1) return kChildFlagsOnly;
  if (k == 0) return kChildFlagsFirst;
  return k + 1 == count ? kChildFlagsLast : kChildFlagsMiddle;
}

}  // namespace

namespace battle_files {

// Relocation rewrites offsets in place, so a second call on the same file would corrupt it. The
// outer table goes first because `entry` yields a usable address only afterwards.
void relocate_model_file(u32 file) {
  text_relocate_offset_table(file);
  text_relocate_offset_table(entry(file, 4));
}

u8 relocate_script_file(u32 file) {
  text_relocate_offset_table(file);
  const u32 sounds = entry(file, 2);
  text_relocate_offset_table(sounds);
  const u32 record_a = entry(file, 1);
  text_relocate_offset_table(record_a);
  text_relocate_offset_table(entry(record_a, 1));
  const u32 bank = entry(sounds, 2);
  // Equal addresses for entries 2 and 3 mean that no bytes lie between them, so there is no bank
  // to add.
  if (bank == entry(sounds, 3) || sound_find_effect_bank(bank) != 0) return 0;
  sound_add_effect_bank(bank);
  return 1;
}

// The group must hold offsets again before it is copied, since its addresses point into the old
// block; rebuilding the table relocates it at the new place.
u32 repack_group(u32 table) {
  const u32 old = folded<u32>(kGroupBeingLoaded);
  model_trim_group(old);
  model_unrelocate_group(old);
  const u32 size = static_cast<u32>(heap_get_block_size(old));
  const u32 moved = heap_alloc(size, heap::kFirstFit);
  libc_memcpy(moved, old, static_cast<s32>(size));
  heap_free(old);
  // Passing 0 frees just the pointer array: the models it lists lay in the block freed above and
  // must not be touched.
  battle_free_model_table(table, 0);
  battle_build_model_table(moved, table);
  return moved;
}

}  // namespace battle_files

extern "C" {

void battle_create_object_from_files(s32 index, s32 x, s32 y, s32 palette_y) {
  const u32 list = folded<u32>(battle::kObjectFileList);
  const auto destination = [list](u32 k) {
    return folded<FileRequest>(list + sizeof(FileRequest) * k).destination;
  };
  const u32 model_file = destination(0);
  const u32 script_file = destination(1);
  const u32 child_file = destination(2);
  const s16 sx = static_cast<s16>(x), sy = static_cast<s16>(y), sp = static_cast<s16>(palette_y);
  battle_create_object(static_cast<u32>(index), 0, script_file, model_file, sx, sy, sp);
  const u32 slot = static_cast<u32>(index);
  // The slot can still be empty here, as creation may give up.
  if (BattleObject* o = object_in_slot(slot)) {
    o->busy = 1;
    o->fromFiles = 1;
  }
  // The count in entry 1 decides what entry 2 is: an image list for zero, the children's scripts
  // for a positive count. A negative count loads nothing.
  if (child_file != 0) {
    text_relocate_offset_table(child_file);
    const u32 children = battle_files::entry(child_file, 1);
    const s16 count = folded<s16>(children);
    if (count == 0) {
      model_load_image_list(battle_files::entry(child_file, 2), 1, static_cast<u16>(sx),
                            static_cast<u16>(sy), 1, 0, static_cast<u16>(sp));
    } else if (count > 0) {
      const u32 scripts = battle_files::entry(child_file, 2);
      const u32 size = battle_files::entry(child_file, 3) - scripts;
      // The children keep using their scripts after the child file is freed below, so they need a
      // block of their own.
      const u32 copy = heap_alloc(size, heap::kFirstFit);
      libc_memcpy(copy, scripts, static_cast<s32>(size));
      const u32 n = static_cast<u32>(count);
      for (u32 k = 0; k < n; k++) {
        // Each parent slot starts two further on: slot 1 with k = 1 gives 13 + 2 + 1 = 16. A third
        // child lands on the next parent's first slot.
        const u32 child = kFirstChild + 2 * slot + k;
        if (child >= kObjectCount) break;  // every later slot is refused too
        // An occupied slot keeps its object: nothing is written into it.
        const bool free_slot = object_address(child) == 0;
        battle_create_object(child, static_cast<u16>(child_flags(k, n)), copy,
                             battle_files::entry(child_file, 3), sx, sy, sp);
        const u32 address = object_address(child);
        if (free_slot && address != 0) {
          BattleObject& c = folded<BattleObject>(address);
          // Records follow a 4-byte header, so child 2 reads its four values from byte 20.
          const u32 record = children + kChildRecords + kChildRecordBytes * k;
          c.parentIndex = static_cast<u8>(slot);
          c.parentMode = kParentModeFile;
          c.childOfFile = 1;
          c.childParam0 = folded<s16>(record);
          c.childParam1 = folded<s16>(record + 2);
          c.childParam2 = folded<s16>(record + 4);
          c.childParam3 = folded<s16>(record + 6);
        }
        qel_loop_poll();
      }
    }
    heap_free(child_file);
  }
  // Read from the list before the list is freed.
  const u32 model = destination(0);
  heap_free(list);
  _sync();
  // The script file is not freed with it, because flags 0 left it to the object.
  heap_free(model);
}
}
