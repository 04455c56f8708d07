// The game program's own kernel routines: interrupt dispatch, waits, code identity, console
// arithmetic. The module's exports are in entry.cc.
#pragma once

#include "runtime/global_addresses.h"
#include "runtime/types.h"
#include "system/global_addresses.h"

// Console globals the kernel reads or writes.
namespace globals {
constexpr u32 kVblankCount = game_globals::runtime_vblank_count;
constexpr u32 kFieldCameraCutTimer = game_globals::runtime_field_camera_cut_timer;
constexpr u32 kFieldPadPort0AllowedMask = game_globals::runtime_field_pad_port0_allowed_mask;
constexpr u32 kArenaPauseBlocked = game_globals::runtime_arena_pause_blocked;
// The sound library's transfer completion, replaced by qel_spu_transfer_done.
constexpr u32 kSpuTransferCompletion = game_globals::runtime_spu_transfer_completion;
}  // namespace globals

inline u32& vblank_count() { return at<u32>(globals::kVblankCount); }

// Yield reasons of the `yield` import.
enum YieldReason : u32 { kYieldVsync = 1, kYieldDrawSync = 2, kYieldPoll = 3 };

extern "C" {
void qel_dispatch(u32 kind, u32 argument);
// Every open, enabled event of the class, whatever its spec, in table order: marked ready in
// the ready-only mode, its handler run otherwise.
void qel_deliver_class_events(u32 event_class);
// One DMA completion callback (channels 0 to 6; the sound channel's own completion inline).
void qel_run_dma_callback(u32 channel);

void qel_loop_poll();
void qel_loop_polls(u32 count);
void qel_loop_spin();
// A spin of a loop that reads only what the host changes between runs of the game: it yields
// at once wherever a poll may yield.
void qel_loop_spin_settled();
void qel_wait_step(u32 reason);
void qel_gpu_wait_ready();
u32 qel_pause_start(u32 pad);
u32 qel_battle_pause_start(u32 pad);
u32 qel_field_pause_start(u32 pad);
u32 qel_arena_pause_start(u32 pad);

u32 qel_code_matches(u32 address, s32 count, u64 expected);

s32 qel_mips_div(s32 dividend, s32 divisor);
u32 qel_mips_divu(u32 dividend, u32 divisor);
s32 qel_mips_rem(s32 dividend, s32 divisor);
u32 qel_mips_remu(u32 dividend, u32 divisor);
void qel_asm_get_return_address(u32 result_address);
}
