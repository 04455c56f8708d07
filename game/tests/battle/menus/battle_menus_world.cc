// The battle menus' test module's doubles: each logs itself; the frame wait feeds the host's
// keys (then key 5) and moves the list page's scroll as the battle tick does; the heap hands out
// text images from one region and counts them back; the texts are their own numbers; the target
// choice answers from the host's cells. The uploads, the texts and their renderer are weak: the
// video memory suite links the real ones.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/resolve/resolve.h"
#include "battle/scene/scene.h"
#include "battle/sprites/sprites.h"
#include "battle/turn/turn.h"
#include "battle_menus_ids.h"
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/system.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_menus_test;

namespace {

constexpr u32 kMissingFrames = 0xB19A;
constexpr u32 kScriptKeys = 1024;

void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, c, d});
}
u32& cell(u32 address) { return at<u32>(address); }
u32 pair(s32 lo, s32 hi) { return (static_cast<u32>(lo) & 0xFFFF) | static_cast<u32>(hi) << 16; }
// What the frame shows: the page kind, windows 0 to 3, the page, list and cursor glyphs, the
// arrows.
u32 shown_flags() {
  const BattleUi& u = battle::hud::ui();
  u32 f = u.page_kind;
  for (u32 w = 0; w < 4; ++w) f |= (u.window_shown[w] != 0 ? 1u : 0u) << (8 + w);
  f |= (u.page_glyphs_shown != 0 ? 1u : 0u) << 12;
  f |= (u.list_glyphs_shown != 0 ? 1u : 0u) << 13;
  f |= (u.cursor_glyphs_shown != 0 ? 1u : 0u) << 14;
  f |= (u.arrows_shown != 0 ? 1u : 0u) << 15;
  return f;
}

}  // namespace

extern "C" {

void battle_wait_frame() {
  cell(kFramesRun) += 1;
  if (cell(kFramesRun) > cell(kFrameLimit)) {
    qel_missing(kMissingFrames);
    __builtin_trap();
  }
  // The tick's scroll step while a request stands: forward +1, back -1.
  const u8 request = at<u8>(battle::kListPageScrollRequest);
  if (request >= 1 && request <= 4) at<s32>(battle::kListPageScroll) += request % 2 == 1 ? 1 : -1;
  const u32 used = cell(kKeysUsed);
  const u8 key = used < cell(kKeyCount) && used < kScriptKeys ? at<u8>(kKeys + used) : 5;
  battle::pressed_key() = key;
  cell(kKeysUsed) = used + 1;
  log(kTagFrame, static_cast<u32>(at<s32>(battle::kListPageScroll)), key, request, shown_flags());
  // The host looks at the frame as drawn; the next frame builds in the other buffer.
  qel_yield(kYieldFrame);
  if (cell(kAlternateBuffers) != 0) at<u32>(battle::kDrawingBufferByte) ^= 1;
}
void battle_play_menu_sound(u32 effect) { log(kTagMenuSound, effect); }
u32 battle_heap_alloc_text_image(s32) {
  return kImageBase + 0x800 * (cell(kImagesMade)++ % kImageSlots);
}
void heap_free(u32 address) {
  cell(kImagesFreed) += 1;
  log(kTagFree, address);
}
void battle_window_open(u8 index, u16 x, u16 y, u16 w, u16 h, u8 grow, u8 wait) {
  log(kTagWindowOpen, index, pair(x, y), pair(w, h), grow | static_cast<u32>(wait) << 8);
  if (index < battle::hud::kWindowSlots) battle::hud::ui().window_shown[index] = 1;
}
void battle_window_close(u8 index) { log(kTagWindowClose, index); }
void battle_alloc_list_page_block() {
  log(kTagAllocPage);
  battle::hud::graphics().list_page = kListPageBlock;
  for (u32 k = 0; k < sizeof(ListPageBlock); ++k) at<u8>(kListPageBlock + k) = 0;
}
void battle_release_list_page_block() {
  log(kTagReleasePage);
  battle_wait_frame();
}
__attribute__((weak)) void battle_upload_command_name_images() { log(kTagNameStrip); }
__attribute__((weak)) void battle_upload_image_and_wait(u32 rect, u32 image) {
  log(kTagUpload, pair(at<s16>(rect), at<s16>(rect + 2)),
      pair(at<s16>(rect + 4), at<s16>(rect + 6)), image);
}
__attribute__((weak)) u32 text_get_character_art_name(u32 n) { return 0x7000 + n; }
__attribute__((weak)) u32 text_get_gear_art_name(u32 n) { return 0x7400 + n; }
__attribute__((weak)) u32 text_get_item_name(u32 n) { return 0x7800 + n; }
__attribute__((weak)) u32 text_get_weapon_name(u32 n) { return 0x7C00 + n; }
__attribute__((weak)) u32 text_get_battle_message(u32 n) { return 0x6000 + n; }
__attribute__((weak)) u32 text_get_system_resource_entry(u32 table, u32 n) {
  return 0x6800 + 16 * table + n;
}
__attribute__((weak)) u32 text_get_resource_entry(u32 table, u32 n) { return table + n; }
// The pixel width comes back above a byte; the menus keep its low eight bits.
__attribute__((weak)) s32 window_render_text_line(u32 text, u32 image, s16 width, u32 plane) {
  log(kTagRender, text, image, static_cast<u32>(width), plane);
  return 0x100 + 40 + static_cast<s32>(plane);
}
void battle_quad_place(u32 quad, s32 x, s32 y, s32 u, s32 v, s32 w, s32 h) {
  log(kTagQuad, quad, pair(x, y), pair(u, v), pair(w, h));
}
void battle_quad_place_text_row(u32 quad, s32 x, s32 y, s32 u, s32 v, s32 w) {
  log(kTagTextRow, quad, pair(x, y), pair(u, v), static_cast<u32>(w));
}
s32 battle_build_glyph(u32 cell_number, u32 destination, s32 x, s32 y) {
  log(kTagGlyph, cell_number, destination, static_cast<u32>(x), static_cast<u32>(y));
  return 1;
}
void battle_build_message_frame(s32 top, s32 bottom, s32 first, s32 count) {
  log(kTagFrameBracket, static_cast<u32>(top), static_cast<u32>(bottom), static_cast<u32>(first),
      static_cast<u32>(count));
  battle::hud::ui().list_glyphs_shown = 1;
}
// The cursor as a one-part glyph whose piece sits at its position, in the buffer being built.
void battle_animate_cursor_glyph(s32 x, s32 y, u32, u32) {
  log(kTagCursor, static_cast<u32>(x), static_cast<u32>(y));
  BattleUi& u = battle::hud::ui();
  const u32 b = battle::hud::drawing_buffer();
  POLY_FT4& part = at<POLY_FT4>(address_of(battle::hud::graphics().cursor_glyphs) + 40 * b);
  part.x0 = static_cast<s16>(x);
  part.y0 = static_cast<s16>(y);
  u.cursor_glyph_count = 1;
  u.cursor_glyphs_buffer = static_cast<u8>(b);
  u.cursor_glyphs_shown = 1;
}
void battle_show_direction_arrows() { log(kTagArrows, 1); }
void battle_hide_direction_arrows() { log(kTagArrows, 0); }
u32 battle_choose_target(u16 flags, u8 actor, u32 mode) {
  const u32 n = cell(kChoicesMade)++;
  log(kTagChoose, flags, actor, mode, battle::combatant(actor % 3).pilot.ep);
  return at<u8>(kChoiceAnswer + (n < 4 ? n : 3));
}
void battle_camera_start_move(s32 mask) { log(kTagCamera, static_cast<u32>(mask)); }
void battle_highlight_slots(u16 mask) { log(kTagHighlight, mask); }
u8 battle_order_attack_candidates(u8 slot) {
  log(kTagOrder, slot);
  for (u32 k = 0; k < 12; ++k) at<u8>(battle::kTargetCandidates + k) = at<u8>(kCandidates + k);
  at<u8>(battle::kTargetCandidateCount) = at<u8>(kCandidateCount);
  return at<u8>(kCandidateCount);
}
u8 battle_find_candidate_in_direction(u8, u32 direction) {
  return at<u8>(kDirectionAnswers + (direction & 3));
}
u32 battle_plan_approach_route(u8 slot, u8 target) {
  log(kTagRoute, slot, target);
  return cell(kRoute);
}
u8 battle_find_next_turn_slot(u8 skip) { return static_cast<u8>(skip + 1); }
void battle_menu_open_turn(s32 ranged, s32 slot, s32 target, s32 next) {
  log(kTagOpenTurn, static_cast<u32>(ranged), static_cast<u32>(slot), static_cast<u32>(target),
      static_cast<u32>(next) | static_cast<u32>(at<u8>(battle::kCommandMenuSoundsEnabled)) << 8);
}
void battle_command_menu_release_module_block() { log(kTagReleaseBlocks, 0); }
void battle_command_menu_release_file3_block() { log(kTagReleaseBlocks, 3); }
u32 sprite_start_animation(u32, s32) { return 0; }

}  // extern "C"
