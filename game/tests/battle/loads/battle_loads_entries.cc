// The battle loads test module's boot and commands. Booted by the real runtime from a synthetic
// disc, it starts what the game's boot starts for a battle (graphics, heap, the drive with the
// file tables of the executable, the sound driver, the task lists), then loops: a command the
// host leaves in its cell runs on the game's main line, where its waits suspend like the game's;
// between commands it runs battle frames or waits out vertical blanks.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/results/results.h"
#include "battle_loads_ids.h"
#include "runtime/cells.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"
#include "system/task.h"
#include "tests/battle/shared/module/battle_module_start.h"

using namespace battle_loads_test;
using namespace battle_module;

// A module with more parts runs its own entries here.
extern "C" __attribute__((weak)) u32 battle_loads_run_more(u32) { return 0xFFFFFFFF; }

namespace {

constexpr u32 kMenuUpdateRow = 0x800B9F78;  // the task double's row

u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

void start() {
  start_graphics();
  start_heap();
  sound_start_library();
  start_drive();
  sound_start_driver();
  task_clear_lists();
  at<u8>(sprite::kInBattle) = 1;
  at<u32>(kStarted) = 1;
}

void start_without_disc() {
  start_heap();
  sound_start_library();
  sound_start_driver();
  at<u8>(sprite::kInBattle) = 1;
}

// The two ports' replies read at every vertical blank into the pad layer's queue.
void start_pads() {
  qel_pad_buffer(0) = pad::kReceiveBuffers;
  qel_pad_buffer(1) = pad::kReceiveBuffers + pad::kReceiveBufferSize;
  qel_pad_length(0) = pad::kReceiveBufferSize;
  qel_pad_length(1) = pad::kReceiveBufferSize;
  qel_pads_started() = 1;
  pad_clear_queue();
  VSyncCallback(pad::kVblankCallbackAddress);
}

// Counted among the active tasks, as one made while the lists run would be.
u32 start_task(u32 frames) {
  u8& active = at<u8>(task::kNewTasksActive);
  const u8 saved = active;
  active = 1;
  const u32 task = task_alloc_main_task(0, 4);
  at<Task>(task).update = kMenuUpdateRow;
  at<u32>(task + sizeof(Task)) = frames;
  active = saved;
  return task;
}

u32 run(u32 entry) {
  switch (entry) {
    case kRunFrames:
      for (u32 k = 0; k < arg(0); ++k) battle_run_frame();
      return 0;
    case kLoadModule:
      battle_load_module();
      return 0;
    case kLoadSlotCommandFile:
      battle_load_slot_command_file(arg(0));
      return 0;
    case kInstallParts:
      return battle_install_command_file_parts(arg(0));
    case kFinishLoads:
      battle_finish_loads();
      return 0;
    case kStopReadsFinishLoads:
      battle_stop_reads_finish_loads();
      return 0;
    case kEndTurn:
      battle_end_turn_and_preload_slot(sarg(0));
      return 0;
    case kMenuLoadModule:
      battle_command_menu_load_module_block(arg(0));
      return 0;
    case kMenuReleaseFile3:
      battle_command_menu_release_file3_block();
      return 0;
    case kMenuReleaseModule:
      battle_command_menu_release_module_block();
      return 0;
    case kSelectMenuDirectory:
      battle_cd_select_menu_directory();
      return at<u32>(cd::kSelectedDirectory);
    case kSelectMusicDirectory:
      battle_cd_select_music_directory();
      return at<u32>(cd::kSelectedDirectory);
    case kBattleHeapAlloc:
      return battle_heap_alloc(arg(0), sarg(1));
    case kTextImage:
      return battle_heap_alloc_text_image(sarg(0));
    case kHeapAlloc:
      return heap_alloc(arg(0), sarg(1));
    case kHeapFree:
      heap_free(arg(0));
      return 0;
    case kSelectOwnerTag:
      heap_select_owner_tag(static_cast<u16>(arg(0)), 0);
      return 0;
    case kLoadWaveBank5:
      battle_load_wave_bank_5();
      return 0;
    case kReleaseWaveBank:
      battle_release_wave_bank();
      return 0;
    case kSoundBankId:
      return battle_get_sound_bank_id(arg(0), static_cast<u8>(arg(1)));
    case kPlaySystemSound:
      battle_play_system_sound(arg(0));
      return 0;
    case kPlayMenuSound:
      battle_play_menu_sound(arg(0));
      return 0;
    case kResultsSound:
      battle_results_play_sound_effect(arg(0));
      return 0;
    case kEffectMask:
      return sound_get_active_effect_mask(sarg(0));
    case kDriverLoadWaveBank: {
      const u32 bank = sound_load_wave_bank(arg(0));
      sound_sync_transfer(sound_driver::kSyncWait);
      return bank;
    }
    case kDriverAddEffectBank:
      sound_add_effect_bank(arg(0));
      return 0;
    case kGearLoadStart:
      battle_gear_load_start(sarg(0));
      return 0;
    case kUploadPortraits:
      battle_upload_party_portraits(arg(0), sarg(1));
      return 0;
    case kUploadRequested:
      battle_upload_requested_images();
      return 0;
    case kSelectedDirectory:
      return at<u32>(cd::kSelectedDirectory);
    case kSelectDirectory:
      cd_select_directory(arg(0), arg(1));
      return 0;
    case kBlockSize:
      return static_cast<u32>(heap_get_block_size(arg(0)));
    case kStartTask:
      return start_task(arg(0));
    case kBenchStart:
      start_without_disc();
      return 0;
    case kDriverRemoveEffectBank:
      sound_remove_effect_bank(arg(0));
      return 0;
    case kStartPads:
      start_pads();
      return 0;
    case kBuildCardLevels:
      battle_results_build_card_levels(arg(0));
      return 0;
    case kBuildCardExpRows:
      battle_results_build_card_exp_totals();
      battle_results_build_card_exp_to_count();
      return 0;
    case kWaitForCross:
      battle_results_wait_for_cross_with_fanfare();
      return 0;
    case kOpenWindow:
      battle_window_open(static_cast<u8>(arg(0)), static_cast<u16>(arg(1)),
                         static_cast<u16>(arg(2)), static_cast<u16>(arg(3)),
                         static_cast<u16>(arg(4)), static_cast<u8>(arg(5)), 0);
      return 0;
    case kAllocTwoNode:
      return task_alloc_two_node_task(arg(0), arg(1), arg(2), arg(3), arg(4));
    case kRunMainList:
      task_run_main_list();
      return 0;
    case kRunDrawList:
      task_run_draw_list();
      return 0;
    case kEndTwoNode:
      task_unlink_draw_node(arg(0) + task::kDrawNodeOffset);
      task_destroy_main_task(arg(0));
      return 0;
  }
  return battle_loads_run_more(entry);
}

}  // namespace

extern "C" {
__attribute__((export_name("qel_run"))) void qel_run(u32, u32) {
  start();
  for (;;) {
    if (const u32 entry = at<u32>(kCommand)) {
      at<u32>(kCommand) = 0;
      at<u32>(kResult) = run(entry);
      at<u32>(kDone) += 1;
    } else if (at<u32>(kIdleFrames) != 0) {
      battle_run_frame();
    } else {
      VSync(0);
    }
  }
}
// The same commands without the boot, for the benchmark's host.
__attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  at<u32>(kArgs) = a;
  at<u32>(kArgs + 4) = b;
  at<u32>(kArgs + 8) = c;
  return run(entry);
}
}
