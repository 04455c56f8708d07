// The battle set-up test module's boot and commands: the battle loads module's start-up
// (graphics, heap, drive with the executable's file tables, sound driver, task lists), then a
// loop that runs the command the host leaves in its cell on the game's main line. The driver of
// the set-up steps one step per vertical blank on which no disc read is pending, in the order of
// the loading transitions, and runs phase 3 after every read is done.
#include "battle/battle.h"
#include "battle/setup/setup.h"
#include "battle/turn/turn.h"
#include "battle_setup_ids.h"
#include "runtime/cells.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"
#include "system/task.h"
#include "tests/battle/shared/module/battle_module_start.h"

using namespace battle_loads_test;
using namespace battle_setup_test;
using namespace battle_module;

namespace {

constexpr u32 kGraphicsBytes = 41652, kUiBytes = 268, kTurnStateBytes = 760;
constexpr u32 kSetupGroup = 12, kSetupSub = 0, kArchiveFile = 3;
constexpr u32 kStageGroup = 12, kStageSub = 3;
constexpr u32 kSceneInFile = 4;

u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

// A sibling suite's own commands; none here.
extern "C" __attribute__((weak)) u32 battle_setup_run_more(u32) { return 0xFFFFFFFF; }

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

u32 cleared_block(u32 bytes) {
  const u32 block = battle_heap_alloc(bytes, 0);
  libc_memset(block, static_cast<s32>(bytes));
  return block;
}

// A whole file of a directory read into a block of its size, the read awaited.
u32 read_whole(u32 group, u32 sub, u32 file) {
  cd_select_directory(group, sub);
  const u32 size = (static_cast<u32>(cd_get_file_size(static_cast<s32>(file))) + 3) & ~3u;
  const u32 block = battle_heap_alloc(size, 0);
  cd_read_file(static_cast<s32>(file), block, 0, 0);
  cd_sync_reads(0);
  return block;
}

// The battle mode's preparation: the work area's pointer, the three cleared heap blocks and the
// set-up archive read.
u32 prepare() {
  at<u32>(battle::kWorkPointer) = battle::kWork;
  at<u32>(battle::kGraphics) = cleared_block(kGraphicsBytes);
  at<u32>(battle::kUi) = cleared_block(kUiBytes);
  at<u32>(battle::kTurnState) = cleared_block(kTurnStateBytes);
  const u32 archive = read_whole(kSetupGroup, kSetupSub, kArchiveFile);
  at<u32>(battle::setup::kSetupArchive) = archive;
  return archive;
}

// The loading transition's order: one step on each frame with no read pending; then every read
// awaited and phase 3.
u32 run_set_up() {
  u32 frames = 0;
  for (u32 step = 0; step < 4; ++frames) {
    VSync(0);
    if (cd_get_pending_read_count() != 0) continue;
    at<u32>(kStepFrames + 4 * step) = frames;
    if (step == 0) battle_setup_run_phase(0);
    if (step == 1) mode_load_current_battle_stage();
    if (step == 2) battle_setup_run_phase(1);
    if (step == 3) battle_setup_run_phase(2);
    ++step;
  }
  cd_sync_reads(0);
  at<u32>(kStepFrames + 16) = frames;
  battle_setup_run_phase(3);
  return frames;
}

// The phase over many batches of state, bounded by the cells' room.
u32 run_batches(s32 phase, u32 count) {
  const u32 regions = at<u32>(kRegions) < kMaxRegions ? at<u32>(kRegions) : kMaxRegions;
  u32 bytes = 0;
  for (u32 r = 0; r < regions; ++r) bytes += at<u32>(kRegions + 8 + 8 * r);
  if (bytes == 0 || count > kBatchBytesLimit / bytes) return 0;
  for (u32 b = 0; b < count; ++b) {
    u32 in = kBatchesIn + bytes * b, out = kBatchesOut + bytes * b;
    for (u32 r = 0; r < regions; ++r) {
      libc_memcpy(at<u32>(kRegions + 4 + 8 * r), in,
                  static_cast<s32>(at<u32>(kRegions + 8 + 8 * r)));
      in += at<u32>(kRegions + 8 + 8 * r);
    }
    battle_setup_run_phase(phase);
    // Each phase 2 takes a direction-arrow block; the heap would not hold thousands.
    if (phase == 2) heap_free(at<u32>(battle::kDirectionArrows));
    for (u32 r = 0; r < regions; ++r) {
      libc_memcpy(out, at<u32>(kRegions + 4 + 8 * r),
                  static_cast<s32>(at<u32>(kRegions + 8 + 8 * r)));
      out += at<u32>(kRegions + 8 + 8 * r);
    }
  }
  return count;
}

// Battle frames for the loader: the main task list once per vertical blank, until turns begin.
u32 run_loader() {
  const u32 task = battle_setup_create_loader();
  at<u32>(kLoaderTask) = task;
  u32 n = 0;
  while (n < kLoaderFrameLimit) {
    VSync(0);
    task_run_main_list();
    const bool done = battle::area().turnsActive != 0;
    at<u32>(kLoaderFrames + 4 + 12 * n) = done ? 0 : at<Task>(task).update;
    at<u32>(kLoaderFrames + 8 + 12 * n) = static_cast<u32>(cd_get_pending_read_count());
    at<u32>(kLoaderFrames + 12 + 12 * n) = static_cast<u32>(at<s32>(battle::kGearObjectLoadCount));
    n += 1;
    at<u32>(kLoaderFrames) = n;
    if (done) break;
  }
  return n;
}

// The transitions' frames: the pending reads, the set-up's progress and the clear colour.
void log_transition_frame() {
  const u32 n = at<u32>(kTransitionFrames);
  at<u32>(kTransitionFrames) = n + 1;
  if (n >= kTransitionFrameLimit) return;
  const u32 entry = kTransitionFrames + 4 + 4 * kTransitionFrameWords * n;
  const u32 done = (at<u16>(battle::setup::kEnemyReadList) != 0 ? 1u : 0u) |
                   (at<u32>(kStageLoaded) != 0 ? 2u : 0u) |
                   (at<u8>(battle::kPartyMemberCount) != 0 ? 4u : 0u) |
                   (at<u32>(battle::kDirectionArrows) != 0 ? 8u : 0u);
  const DRAWENV& env = at<FrameBuffer>(battle::area().current).drawEnv;
  at<u32>(entry) = static_cast<u32>(cd_get_pending_read_count());
  at<u32>(entry + 4) = done;
  at<u32>(entry + 8) = env.r0 | static_cast<u32>(env.g0) << 8 | static_cast<u32>(env.b0) << 16;
}

u32 run_transition(u32 kind) {
  at<u32>(kTransitionFrames) = 0;
  at<u32>(kStageLoaded) = 0;
  at<u32>(battle_setup_test::kShatterCuts) = 0;
  at<u32>(battle_setup_test::kShatterBlock) = 0;
  at<u32>(battle_setup_test::kShatterUpdates) = 0;
  at<u32>(battle_setup_test::kShatterDraws) = 0;
  at<u32>(battle_setup_test::kShatterStrayCalls) = 0;
  if (kind == 0) {
    battle_setup_run_burst_load_mode();
  } else if (kind == 1) {
    battle_setup_run_shatter_load_mode();
  } else {
    battle_setup_run_screen_shatter_load_mode();
  }
  return at<u32>(kTransitionFrames);
}

// The buffers as a transition's start leaves them (buffer 0 current, black behind), its block.
u32 start_pieces(u32 kind) {
  BattleArea& a = battle::area();
  a.current = battle::area_field(__builtin_offsetof(BattleArea, buffers));
  a.ot = a.current + sizeof(FrameBuffer) + battle::kOtOffset;
  a.buffer = 0;
  for (FrameBuffer& b : a.buffers) {
    b.drawEnv.isbg = 1;
    b.drawEnv.r0 = b.drawEnv.g0 = b.drawEnv.b0 = 0;
  }
  return kind == 0 ? battle_setup_burst_create() : battle_setup_shatter_create();
}

void pieces_frame(u32 kind, u32 block) {
  swap_buffers();
  BattleArea& a = battle::area();
  a.buffer = 1 - a.buffer;
  at<u32>(kind == 0 ? battle::setup::kBurstCurrentOt : battle::setup::kShatterCurrentOt) = a.ot;
  if (kind == 0) {
    battle_setup_burst_frame(block);
  } else {
    battle_setup_shatter_frame(block);
  }
}

u32 run(u32 entry) {
  switch (entry) {
    case battle_setup_test::kPrepare:
      return prepare();
    case kRunPhase:
      battle_setup_run_phase(sarg(0));
      return 0;
    case kLoadStage:
      mode_load_current_battle_stage();
      return 0;
    case kPendingReads:
      return static_cast<u32>(cd_get_pending_read_count());
    case kSyncReads:
      cd_sync_reads(0);
      return 0;
    case kRunSetUp:
      return run_set_up();
    case battle_setup_test::kBlockSize:
      return static_cast<u32>(heap_get_block_size(arg(0)));
    case battle_setup_test::kRunBatches:
      return run_batches(sarg(0), arg(1));
    case battle_setup_test::kBenchStart:
      start_heap();
      at<u32>(battle::kWorkPointer) = battle::kWork;
      return 0;
    case battle_setup_test::kCreateSlotSprite:
      battle_setup_create_slot_sprite(sarg(0), sarg(1));
      return 0;
    case battle_setup_test::kBuildEnemies: {
      const u32 task = battle_setup_create_loader();
      battle_setup_loader_build_enemies(task);
      return task;
    }
    case battle_setup_test::kRunLoader:
      return run_loader();
    case battle_setup_test::kRunTransition:
      return run_transition(arg(0));
    case battle_setup_test::kStartPieces:
      return start_pieces(arg(0));
    case battle_setup_test::kPiecesFrame:
      pieces_frame(arg(0), arg(1));
      return 0;
    case battle_setup_test::kFreeBlock:
      heap_free(arg(0));
      return 0;
    case battle_loads_test::kHeapAlloc:
      return heap_alloc(arg(0), sarg(1));
  }
  return battle_setup_run_more(entry);
}

}  // namespace

extern "C" {
// The stage load's double: the battle's scene file (file 2n + 2 of the stage directory) read
// whole, its scene data 4 bytes in.
void mode_load_current_battle_stage() {
  const u32 scene_file = 2 * battle::setup::formation_active().battle + 2;
  const u32 file = read_whole(kStageGroup, kStageSub, scene_file);
  at<u32>(battle::setup::kSceneFile) = file + kSceneInFile;
  at<u32>(battle::kSceneData) = file + kSceneInFile;
  at<u32>(kStageLoaded) = 1;
}
// The screen shatter's doubles: the cut keeps its block when both task headers' data words name
// it; the update and the drawing count the frames they got that block on the frame's table.
u32 battle_shatter_cut_shards(u32 block) {
  at<u32>(battle_setup_test::kShatterCuts) += 1;
  const bool named = at<u32>(block + 4) == block && at<u32>(block + 28 + 4) == block;
  at<u32>(battle_setup_test::kShatterBlock) = named ? block : 0;
  return block;
}
static void count_shatter_call(u32 block, u32 counter) {
  const bool right = block == at<u32>(battle_setup_test::kShatterBlock) && block != 0 &&
                     at<u32>(game_globals::battle_shatter_ot) == battle::area().ot;
  at<u32>(right ? counter : battle_setup_test::kShatterStrayCalls) += 1;
}
void battle_shatter_update(u32 block) {
  count_shatter_call(block, battle_setup_test::kShatterUpdates);
}
void battle_shatter_draw_shards(u32 block) {
  count_shatter_call(block, battle_setup_test::kShatterDraws);
}
// The soft-reset check every transition frame makes: the frame's log.
void boot_check_soft_reset() { log_transition_frame(); }

__attribute__((export_name("qel_run"))) void qel_run(u32, u32) {
  start();
  for (;;) {
    if (const u32 entry = at<u32>(kCommand)) {
      at<u32>(kCommand) = 0;
      at<u32>(kResult) = run(entry);
      at<u32>(kDone) += 1;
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
