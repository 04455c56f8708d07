// Gear loads: a party member fighting in a gear is shown by the gear's object, built from two or
// three files of the gear directory. Each load is a task of the main list whose two steps read
// one gear's files at a time while battle frames go on, then build the object and its follower
// on one of three image places; a counter says how many loads are running.
#include "battle/battle.h"
#include "battle/sprites/sprites.h"
#include "dispatch/dispatchers.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/system.h"
#include "system/task.h"

namespace {

using namespace battle;

// The steps, by the console code addresses the task's update word holds.
constexpr u32 kWaitReadsStep = 0x800BB6E0;
constexpr u32 kWaitDiscStep = 0x800BB620;

constexpr u32 kGearGroup = 40, kGearSub = 1;
constexpr u16 kGearOwnerTag = 4;  // the file list and the gear's blocks
constexpr u32 kScratchBytes = 4096;
constexpr u32 kListBytes = 32;
constexpr u32 kFirstPaletteRow = 448;

struct GearLoadTask {
  Task task;
  s32 slot;
};

GearLoadTask& load_task(u32 task) { return folded<GearLoadTask>(task); }
u16& places_taken() { return at<u16>(kGearImagePlacesTaken); }

// A gear id past the table reads as a gear of no files of its own: base 0, no variants.
struct GearFiles {
  s32 base;
  u8 variants;
};
GearFiles gear_files(u8 gear) {
  if (gear >= kGearIds) return {0, 0};
  return {at<u8>(kGearFileTable + 2 * gear), at<u8>(kGearFileTable + 2 * gear + 1)};
}

void request(u32 list, u32 index, s32 file, s32 placement) {
  FileRequest& r = folded<FileRequest>(list + sizeof(FileRequest) * index);
  r.file = static_cast<u16>(file);
  r.destination =
      file == 0 ? 0 : heap_alloc(static_cast<u32>(cd_get_aligned_file_size(file)), placement);
}

// The lowest free place of three, taken; with all three taken, place 0 serves again and nothing
// more is marked.
u32 take_image_place() {
  for (u32 n = 0; n < kGearImagePlaceCount; ++n) {
    qel_loop_poll();
    if ((places_taken() & (1u << n)) == 0) {
      places_taken() = static_cast<u16>(places_taken() | (1u << n));
      return n;
    }
  }
  return 0;
}

}  // namespace

extern "C" {

void battle_gear_load_start(s32 slot) {
  u8& new_tasks_active = at<u8>(task::kNewTasksActive);
  const u8 saved = new_tasks_active;
  new_tasks_active = 0;
  at<u8>(task::kAllocMode) = heap::kFromTop;
  const u32 task = task_alloc_main_task(0, sizeof(GearLoadTask) - sizeof(Task));
  load_task(task).task.update = kWaitReadsStep;
  load_task(task).slot = slot;
  at<u8>(task::kAllocMode) = heap::kFirstFit;
  at<s32>(kGearObjectLoadCount) += 1;
  new_tasks_active = saved;
}

// One gear's files at a time: a load waits while another's files are still to be built.
void battle_gear_load_wait_reads(u32 task) {
  if (cd_get_pending_read_count() != 0 || at<u8>(kGearFileReadCount) != 0) return;
  const u32 scratch = heap_alloc(kScratchBytes, heap::kFromTop);
  s32 group = 0, sub = 0;
  cd_get_selected_directory(reinterpret_cast<u32>(&group), reinterpret_cast<u32>(&sub));
  cd_select_directory(kGearGroup, kGearSub);
  heap_select_owner_tag(kGearOwnerTag, 0);
  const Combatant& c = at<BattleWork>(kWork).records[load_task(task).slot];
  const GearFiles g = gear_files(c.pilot.gearId);
  const u8 variant = c.gear.fileVariant;
  const u32 list = heap_alloc(kListBytes, heap::kFromTop);
  at<u32>(kObjectFileList) = list;
  u32 n = 0;
  request(list, n++, g.base + 1, heap::kFromTop);
  request(list, n++, g.base + 2, heap::kFirstFit);
  if (static_cast<u8>(variant - 1) < g.variants) {
    request(list, n++, g.base + 2 + variant, heap::kFromTop);
  }
  request(list, n, 0, 0);
  cd_read_file_list(list, 0);
  cd_select_directory(static_cast<u32>(group), static_cast<u32>(sub));
  at<u8>(kGearFileReadCount) += 1;
  load_task(task).task.update = kWaitDiscStep;
  heap_free(scratch);
}

void battle_gear_load_wait_disc(u32 task) {
  if (cd_get_pending_read_count() != 0) return;
  const u32 scratch = heap_alloc(kScratchBytes, heap::kFromTop);
  const ImagePlace place =
      at<ImagePlace>(kGearImagePlaces + sizeof(ImagePlace) * take_image_place());
  const s32 slot = load_task(task).slot;
  battle_create_object_from_files(slot, place.x, place.y,
                                  static_cast<s32>(kFirstPaletteRow) + slot);
  at<u8>(kGearFileReadCount) -= 1;
  battle_object_follower_create(slot);
  qel_icall_void_i32_6a4c9609(load_task(task).task.destroy, task);
  s32& running = at<s32>(kGearObjectLoadCount);
  running -= 1;
  if (running == 0) at<u8>(kGearObjectsLoaded) = 1;
  heap_free(scratch);
}

}  // extern "C"
