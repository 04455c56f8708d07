// The field transitions test module's doubles: every routine the game-data commands, the screen
// transitions and the menu exit call outside themselves, each logging its arguments and
// answering from a cell the test sets. The heap is a bump allocator; rand answers from a list,
// then from a generator of its own.
#include "dialogue/dialogue.h"
#include "dialogue/field_dialogue.h"
#include "field/draw.h"
#include "field/exits.h"
#include "field/frame.h"
#include "field/map_load.h"
#include "field/party/party.h"
#include "field/script/script.h"
#include "field/view/screen.h"
#include "field_transitions_entries.h"
#include "menu/menu.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/shared/module/call_log_append.h"

using namespace field_transitions_test;

namespace {

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0) {
  append_call(kCalls, kCallCapacity, {tag, a, b, c, d});
}
u32 w(s32 v) { return static_cast<u32>(v); }
// A rectangle as two words: x | y << 16, then w | h << 16.
u32 corner(u32 rect) { return at<u32>(rect); }
u32 extent(u32 rect) { return at<u32>(rect + 4); }

constexpr u32 kGameInGear = 0x8006D634 + 0x22B1;
constexpr u32 kCellsBytes = 14560;

void count_frame() {
  const u32 n = ++at<u32>(kFrameCount);
  if (n == at<u32>(kKindChangeFrame)) at<s32>(field::kTransitionKind) = at<s32>(kKindChangeValue);
}

}  // namespace

extern "C" {

void qel_loop_poll() {
  if (at<u32>(kLogPolls) != 0) log_call(kCallPoll);
}

s32 libc_rand() {
  u32& count = at<u32>(kRandAnswers);
  u32& next = at<u32>(kRandAnswers + 4);
  s32 v;
  if (next < count && next < kRandAnswerCapacity) {
    v = at<s32>(kRandAnswers + 8 + 4 * next++);
  } else {
    u32& seed = at<u32>(kRandSeed);
    seed = seed * 1103515245u + 12345u;
    v = static_cast<s32>((seed >> 16) & 0x7FFF);
  }
  log_call(kCallRand, static_cast<u32>(v));
  return v;
}

u16 cd_get_disc_number() { return static_cast<u16>(at<u32>(kDiscNumber)); }

// Heap and memory.
u32 heap_alloc(u32 size, s32 policy) {
  u32& next = at<u32>(kHeapNext);
  const u32 block = next;
  next += (size + 7) & ~7u;
  log_call(kCallHeapAlloc, size, w(policy), block);
  return block;
}
void heap_free(u32 block) { log_call(kCallHeapFree, block); }
void heap_select_owner_tag(u16 tag, u32 class_names) {
  log_call(kCallHeapOwnerTag, tag, class_names);
}
u32 libc_memcpy(u32 destination, u32 source, s32 count) {
  log_call(kCallMemcpy, destination, source, w(count));
  for (s32 k = 0; k < count; ++k) folded<u8>(destination + w(k)) = folded<u8>(source + w(k));
  return destination;
}

// Disc.
void cd_select_directory(u32 group, u32 sub) { log_call(kCallSelectDirectory, group, sub); }
s32 cd_get_aligned_file_size(s32 file) { return at<s32>(kAlignedFileSize) + file; }
void cd_read_file(s32 file, u32 destination, s32 next, s32 flags) {
  log_call(kCallReadFile, w(file), destination, w(next), w(flags));
}
// The list's entries are logged as read calls after the list call; the reads go on from the
// list itself, so each wait logs the files the list holds then.
void cd_read_file_list(u32 list, s32 next) {
  log_call(kCallReadFileList, list, w(next));
  for (u32 e = list; at<u16>(e) != 0; e += 8) log_call(kCallReadFile, at<u16>(e), at<u32>(e + 4));
  at<u32>(kFileList) = list;
}
s32 cd_sync_reads(s32 mode) {
  log_call(kCallSyncReads, w(mode));
  const u32 list = at<u32>(kFileList);
  if (list != 0) log_call(kCallListAtSync, at<u16>(list), at<u16>(list + 8), at<u16>(list + 16));
  return 0;
}

// The GPU.
void MoveImage(u32 rect, s32 x, s32 y) {
  log_call(kCallMoveImage, corner(rect), extent(rect), w(x), w(y));
}
void StoreImage(u32 rect, u32 data) { log_call(kCallStoreImage, corner(rect), extent(rect), data); }
s32 LoadImage(u32 rect, u32 data) {
  log_call(kCallLoadImage, corner(rect), extent(rect), data);
  return 0;
}
s32 _sync() {
  log_call(kCallSync);
  return 0;
}
void PutDispEnv(u32 env) { log_call(kCallPutDispEnv, env); }
void PutDrawEnv(u32 env) { log_call(kCallPutDrawEnv, env); }
void AddPrim(u32 entry, u32 primitive) {
  at<u32>(primitive) = (at<u32>(primitive) & 0xFF000000u) | (at<u32>(entry) & 0xFFFFFF);
  at<u32>(entry) = (at<u32>(entry) & 0xFF000000u) | (primitive & 0xFFFFFF);
}
void console_close() { log_call(kCallConsoleClose); }

// The field's screen.
void field_screen_copy_to(s32 x) { log_call(kCallScreenCopy, w(x)); }
void field_vram_move_rect_and_sync(s32 x, s32 destination_x) {
  log_call(kCallVramMoveRect, w(x), w(destination_x));
}
void field_vram_column_save() { log_call(kCallColumnSave); }
void field_vram_column_restore() { log_call(kCallColumnRestore); }
void field_menu_present_dimmed(s32 level) {
  log_call(kCallPresentDimmed, w(level), corner(field::kMenuFadeSourceRect),
           w(field::draw_buffer_index()));
}
void field_sync_draw_and_vsync() { log_call(kCallSyncDrawAndVsync); }
void field_draw_swap_and_clear_ots() { log_call(kCallSwapAndClear); }
void field_screen_pieces_init(s32 semi, s32 rate) { log_call(kCallPiecesInit, w(semi), w(rate)); }
void field_screen_pieces_show(s32 semi, s32 rate) { log_call(kCallPiecesShow, w(semi), w(rate)); }
void field_screen_pieces_draw() { log_call(kCallPiecesDraw); }
void field_screen_pieces_set_shade(s32 shade) { log_call(kCallPiecesShade, w(shade)); }
void field_screen_set_stp_bits(s32 x) { log_call(kCallStpBits, w(x)); }
void field_fade_in(s32 frames) { log_call(kCallFadeIn, w(frames)); }
void field_fade_out(s32 frames) { log_call(kCallFadeOut, w(frames)); }
// Only the calls for a buffer's first cell are logged; the rest are counted.
void field_screen_grid_darken_corner(u32 quad, s32 corner_index, s32 radius, u32 shade_cell) {
  at<u32>(kGridCornerCalls) += 1;
  const u32 grid = at<u32>(field::kScreenGrid);
  if (quad == grid || quad == grid + kCellsBytes) {
    log_call(kCallGridCorner, quad, w(corner_index), w(radius), shade_cell);
  }
}
void field_load_text_palette() { log_call(kCallLoadTextPalette); }
void field_dialogue_reset_portrait_slots() { log_call(kCallResetPortraits); }
void field_dialogue_close_all_windows() { log_call(kCallCloseWindows); }

// The field's frames; the frame itself may change the transition's kind, as a script would.
void field_run_pre_frame() { log_call(kCallPreFrame, w(field::draw_buffer_index())); }
void field_run_frame() {
  log_call(kCallRunFrame);
  count_frame();
}
void field_run_post_frame() { log_call(kCallPostFrame); }

// The field's other parts.
void field_sync_and_flush_cache() { log_call(kCallFlushCache); }
void field_update_gear_riding_lock() { log_call(kCallGearRidingLock); }
void field_map_stream_start() { log_call(kCallStreamStart, w(at<s32>(field::kMapStreamRunning))); }
void field_map_stream_stop() { log_call(kCallStreamStop); }
void field_party_free_sprite_blocks() { log_call(kCallFreeSpriteBlocks); }
void field_party_alloc_sprite_blocks() { log_call(kCallAllocSpriteBlocks); }
void field_party_board_or_leave_gears(s32 toggle) {
  log_call(kCallBoardOrLeaveGears, w(toggle), at<u32>(0x8006BE2C), at<u16>(0x8006BE30),
           w(at<s32>(field::kPartyRebuilding)));
}
void field_event_run_actor0_event(s32 entry) {
  log_call(kCallActorEvent, w(entry), w(at<s32>(field::kPartyRebuilding)));
}
void text_unpack_lzss(u32 source, u32 destination) { log_call(kCallUnpack, source, destination); }
void mode_sync_party_files() { log_call(kCallSyncPartyFiles); }
void mode_unpack_party_files() { log_call(kCallUnpackPartyFiles); }

// The menu records what it was given and leaves the result and gear state the test chose.
void mode_run_menu() {
  log_call(kCallRunMenu,
           at<u8>(menu::kStateScreen) | at<u8>(menu::kStateDebugStart) << 8 |
               at<u8>(field_frame::kModeResultCode) << 16,
           at<u32>(0x8006BE2C), at<u16>(0x8006BE30), w(field::draw_buffer_index()));
  at<u8>(field_frame::kModeResultCode) = static_cast<u8>(at<u32>(kMenuResult));
  for (u32 i = 0; i < 3; ++i) {
    const u8 v = at<u8>(kMenuInGear + i);
    if (v != 255) at<u8>(kGameInGear + i) = v;
  }
}

}  // extern "C"

// The geometry library's routines have C++ names.
void SetGeomOffset(s32 x, s32 y) { log_call(kCallGeomOffset, w(x), w(y)); }
void SetGeomScreen(s32 h) { log_call(kCallGeomScreen, w(h)); }
