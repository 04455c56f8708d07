// The arena driver's set-up and the steps of its frame around the task's resume: the buffer
// swap, the soft-reset check and the console flush before; the sound voices, delayed frees,
// screen tile, debug lines, compaction, vertical-blank wait and the start of the frame's drawing
// after. Also the fade frame drawn from inside the task and the exit test.
#include "arena/arena.h"
#include "arena/menus.h"
#include "arena/task.h"
#include "dispatch/dispatchers.h"
#include "mode/mode.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/console.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"

using namespace arena;

namespace {

constexpr u32 kLinkedListWorker = 0x800465EC;  // _cwc
constexpr u32 kDrawEnvPacket = 0x1C;
constexpr u32 kScreenTile = 0xE8;

void set_up() {
  arena_install_fixed_tables();
  DrawSyncCallback(kDrawSyncCallbackCode);
  InitGeom();
  // The overlay's table of class names is disc data the system does not place; the report
  // then names no classes of this tag.
  heap_select_owner_tag(kHeapOwnerTag, 0);
  cd_select_directory(kArenaGroup, kArenaFiles);
  console_open(4, 2, 312, 218, 20, 1, 960, 496, 960, 495);
  arena_display_init_buffer_sprite(0);
  arena_display_init_buffer_sprite(1);
  at<u32>(kDrawBuffer) = display_buffer(0);
  at<u32>(kShownBuffer) = display_buffer(1);
  at<s16>(kOverrideTpageX) = -1;
  at<s16>(kOverrideTpageY) = -1;
  at<s16>(kOverrideClutX) = -1;
  at<s16>(kOverrideClutY) = -1;
  at<s16>(kVsyncMode) = 2;
  at<s32>(kNodeDrawMode) = 1;
  at<u32>(kFrameCounter) = 0;
  at<u8>(kBufferIndex) = 0;
  at<u8>(kDriverFlags) = 0;
  at<u32>(kDebugFrameHook) = 0;
  at<s16>(kDebugFlags) = 7;
  arena_sound_reset();
}

u32 create_task_record() {
  const u32 entry = folded<u32>(kTasks + 4 * static_cast<u32>(at<s32>(mode::kArenaTask)));
  heap_set_next_class(kThreadHeapClass);
  const u32 record = heap_alloc(sizeof(ArenaThread), 2);
  ArenaThread& t = folded<ArenaThread>(record);
  for (u32 w = 0; w < 32; w++) {
    t.r[w] = 0;
    qel_loop_poll();
  }
  t.stack_base = kThreadStackBase;
  t.r[kThreadGp] = kThreadGpValue;
  t.r[kThreadEntry] = entry;
  t.r[kThreadArgument] = 0;
  t.r[kThreadSp] = t.r[kThreadFp] = kThreadStackBase + kThreadStackBytes;
  return record;
}

void swap_buffers(DISPENV& shown) {
  at<u32>(models::kSubmittedPrimitiveCount) = 0;
  at<u32>(models::kDrawnPrimitiveCount) = 0;
  const u32 counter = at<u32>(kFrameCounter);
  const u32 i = ~counter & 1;
  at<u8>(kBufferIndex) = static_cast<u8>(i);
  at<u32>(kShownBuffer) = display_buffer(counter & 1);
  at<u32>(kFrameCounter) = counter + 1;
  at<u32>(kDrawBuffer) = display_buffer(i);
  at<u32>(kOrderTable) = display_buffer(i) + __builtin_offsetof(ArenaDisplayBuffer, ot_head);
  shown = at<ArenaDisplayBuffer>(display_buffer(i)).disp;
}

void check_voices() {
  for (u32 v = 0; v < kSoundVoiceCount; v++) {
    SoundVoice& voice = at<SoundVoice>(kSoundVoices + v * sizeof(SoundVoice));
    if ((sound_get_active_effect_mask(voice.sound) & static_cast<u32>(voice.mask)) == 0) {
      voice.active = 0;
    }
    qel_loop_poll();
  }
  arena_sound_age_voices();
}

void print_debug_lines(u32& last_vblanks) {
  static constexpr char kPolygons[] = "POLYGON:%4d/%4d\n";
  static constexpr char kCpuGpu[] = "CPU/GPU:%4d/%3d\n";
  const s32 cpu = VSync(1);
  const u32 vblanks = at<u32>(pad::kVblankCount);
  // Kept for the frames-per-second line, whose format is overlay text no address is known for.
  (void)qel_mips_divu(60, vblanks - last_vblanks);
  last_vblanks = vblanks;
  const u16 flags = static_cast<u16>(at<s16>(kDebugFlags));
  volatile u32 words[2];
  if (flags & kDebugHeapReport) {
    const u16 held = at<u16>(pad::kPort0Held);
    s32& counter = at<s32>(kDebugCounter);
    if (held & 4) counter += 1;
    if (held & 1) counter = counter - 1 > 0 ? counter - 1 : 0;
    heap_print_report(1, static_cast<u32>(counter), 10, 0x80AD);
  }
  if (flags & kDebugPrimitives) {
    words[0] = at<u32>(models::kDrawnPrimitiveCount);
    words[1] = at<u32>(models::kSubmittedPrimitiveCount);
    console_printf(address_of(kPolygons), address_of(const_cast<u32*>(&words[0])));
  }
  if (flags & kDebugCpuGpu) {
    words[0] = static_cast<u32>(cpu);
    words[1] = at<u32>(kDebugGpuTime);
    console_printf(address_of(kCpuGpu), address_of(const_cast<u32*>(&words[0])));
  }
  console_set_color(255, 255);
}

void start_drawing(DISPENV& shown) {
  const u32 buffer = at<u32>(kDrawBuffer);
  PutDispEnv(address_of(&shown));
  qel_gpu_draw_env(buffer + kDrawEnvPacket, buffer, 1);
  // The packet keeps its length byte and links to the frame's head.
  u32& tag = folded<u32>(buffer + kDrawEnvPacket);
  tag = (tag & 0xFF000000u) | (at<u32>(kOrderTable) & 0xFFFFFF);
  _addque2(kLinkedListWorker, buffer + kDrawEnvPacket, 64, 0);
  folded<DRAWENV>(gpu::kDrawEnv) = folded<DRAWENV>(buffer);
}

}  // namespace

extern "C" {

void arena_mode_set_up() { set_up(); }

u32 arena_mode_create_task() { return create_task_record(); }

// Steps 1 to 5: before the task builds the frame.
void arena_mode_frame_start(u32 shown_dispenv) {
  swap_buffers(at<DISPENV>(shown_dispenv));
  boot_check_soft_reset();
  const u32 head = at<u32>(kOrderTable);
  TermPrim(head);
  if ((at<s16>(kDebugFlags) & kDebugFrameHookBit) && at<u32>(kDebugFrameHook) != 0) {
    qel_icall_void_i32_6a4c9609(at<u32>(kDebugFrameHook), head);
  }
  console_flush(head);
}

// Steps 7 to 17: after the task has built the frame.
void arena_mode_frame_finish(u32 shown_dispenv, u32 last_vblanks) {
  check_voices();
  heap_update_delayed_frees();
  if (at<u8>(kDriverFlags) & kDriverScreenTile) {
    AddPrim(at<u32>(kOrderTable), at<u32>(kDrawBuffer) + kScreenTile);
  }
  print_debug_lines(at<u32>(last_vblanks));
  arena_display_compact_last_layer();
  VSync(at<s16>(kVsyncMode));
  at<s32>(kFrameStartTime) = static_cast<s32>(GetRCnt(kRootCounter1));
  _sync();
  start_drawing(at<DISPENV>(shown_dispenv));
  qel_loop_poll();
}

void arena_mode_draw_fade_frame() {
  if (at<s16>(kFadeLevel) == 0) return;
  arena_glow_step();
  arena_select_draw_wheels();
  arena_menu_draw_overlay(at<u32>(kOrderTable));
  arena_glow_draw(at<u32>(kOrderTable), 192, 1);
  arena_task_yield();
}

s32 arena_mode_is_exiting() {
  const s32 next = at<s32>(kNextState);
  if (next == 5 || next == 7) return 1;
  return next == 1 && at<s32>(kMatchKind) == 4 && at<u8>(kStartByte) == 0 ? 1 : 0;
}

}  // extern "C"
