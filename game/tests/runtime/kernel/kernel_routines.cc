// Test doubles for the routines the kernel reaches in subsystems not built yet: each logs its
// routine index and arguments (as the routine receives them) and returns a marker.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/scene/scene.h"
#include "dialogue/dialogue.h"
#include "field/view/screen.h"
#include "hooks/hooks.h"
#include "item_shop/item_shop.h"
#include "kernel_log.h"
#include "menu/detail/detail.h"
#include "models/models.h"
#include "runtime/not_yet_built.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/cd.h"

using namespace kernel_test;

extern "C" {
// Records calls instead of doing the work: each double writes kTagRoutine combined with its index,
// then its arguments in order, one 32-bit word each, to the shared log. Signed narrow arguments
// are sign-extended and unsigned ones zero-extended, so a test sees the value after conversion to
// the parameter's type. Those with a result return 0x7E570000 combined with the same index, which
// ties a value found later to the routine that gave it. The log stores no lengths, so a reader
// must know how many words follow each tag, and an added or dropped argument shifts everything
// after it.
u32 sound_sync_transfer(u32 a0) {
  log(kTagRoutine | 0);
  log(a0);
  return 0x7E570000;
}

void heap_report_printf(u32 a0, u32 a1) {
  log(kTagRoutine | 1);
  log(a0);
  log(a1);
}

// Mixes both extensions: 0xFFFF in a1 is logged as 0x0000FFFF, while -1 in a4 is logged as
// 0xFFFFFFFF. With the tag, one call takes eight words.
void battle_create_object(u32 a0, u16 a1, u32 a2, u32 a3, s16 a4, s16 a5, s16 a6) {
  log(kTagRoutine | 2);
  log(a0);
  log(a1);
  log(a2);
  log(a3);
  log(static_cast<u32>(static_cast<s32>(a4)));
  log(static_cast<u32>(static_cast<s32>(a5)));
  log(static_cast<u32>(static_cast<s32>(a6)));
}

// Returns 0x7E570003 whatever the slot, so the caller sees a non-zero result.
u32 battle_get_slot_bit(u8 a0) {
  log(kTagRoutine | 3);
  log(a0);
  return 0x7E570000 | 3;
}

void battle_init_text_quad_pair(u32 a0, u8 a1, u8 a2) {
  log(kTagRoutine | 4);
  log(a0);
  log(a1);
  log(a2);
}

// The marker is non-zero, so a caller that tests it as a condition takes the true branch for any
// pair.
u32 battle_is_target_at_lower_x(u8 a0, u8 a1) {
  log(kTagRoutine | 5);
  log(a0);
  log(a1);
  return 0x7E570000 | 5;
}

void battle_screen_fade_start(s32 a0, u8 a1, u8 a2, u8 a3, u8 a4) {
  log(kTagRoutine | 6);
  log(static_cast<u32>(a0));
  log(a1);
  log(a2);
  log(a3);
  log(a4);
}

void battle_window_close(u8 a0) {
  log(kTagRoutine | 7);
  log(a0);
}

// All seven parameters are unsigned, so a negative coordinate from the caller would appear as its
// low 16 bits: -1 as 0x0000FFFF.
void battle_window_open(u8 a0, u16 a1, u16 a2, u16 a3, u16 a4, u8 a5, u8 a6) {
  log(kTagRoutine | 8);
  log(a0);
  log(a1);
  log(a2);
  log(a3);
  log(a4);
  log(a5);
  log(a6);
}

// The parameter is a byte, so the log shows what is left after the conversion: 0x180 arrives as
// 0x80.
void cd_set_mode(u8 a0) {
  log(kTagRoutine | 9);
  log(a0);
}

// The eight s16 values go through s32, so -2 is logged as 0xFFFFFFFE. One call takes ten words.
void field_set_quad_uvs_clamped(u32 a0, s16 a1, s16 a2, s16 a3, s16 a4, s16 a5, s16 a6, s16 a7,
                                s16 a8) {
  log(kTagRoutine | 10);
  log(a0);
  log(static_cast<u32>(static_cast<s32>(a1)));
  log(static_cast<u32>(static_cast<s32>(a2)));
  log(static_cast<u32>(static_cast<s32>(a3)));
  log(static_cast<u32>(static_cast<s32>(a4)));
  log(static_cast<u32>(static_cast<s32>(a5)));
  log(static_cast<u32>(static_cast<s32>(a6)));
  log(static_cast<u32>(static_cast<s32>(a7)));
  log(static_cast<u32>(static_cast<s32>(a8)));
}

// The index is decimal in the source but reads as hex in a dump: 11 gives the marker 0x7E57000B.
u32 item_shop_test_bit(u16 a0, u8 a1) {
  log(kTagRoutine | 11);
  log(a0);
  log(a1);
  return 0x7E570000 | 11;
}

void menu_detail_layout_tabs(s32 a0, s32 a1) {
  log(kTagRoutine | 12);
  log(static_cast<u32>(a0));
  log(static_cast<u32>(a1));
}

// Only a1 and a4 are signed here; a5 and a6 keep their upper halves zero.
void model_load_image_list(u32 a0, s16 a1, u32 a2, u32 a3, s16 a4, u16 a5, u16 a6) {
  log(kTagRoutine | 13);
  log(a0);
  log(static_cast<u32>(static_cast<s32>(a1)));
  log(a2);
  log(a3);
  log(static_cast<u32>(static_cast<s32>(a4)));
  log(a5);
  log(a6);
}

u32 sprite_add_clamp_byte(u8 a0, u32 a1) {
  log(kTagRoutine | 14);
  log(a0);
  log(a1);
  return 0x7E570000 | 14;
}

u32 sprite_create(u32 a0, s16 a1, s16 a2, s16 a3, s16 a4) {
  log(kTagRoutine | 15);
  log(a0);
  log(static_cast<u32>(static_cast<s32>(a1)));
  log(static_cast<u32>(static_cast<s32>(a2)));
  log(static_cast<u32>(static_cast<s32>(a3)));
  log(static_cast<u32>(static_cast<s32>(a4)));
  return 0x7E570000 | 15;
}

void sprite_set_direction(u32 a0, s16 a1) {
  log(kTagRoutine | 16);
  log(a0);
  log(static_cast<u32>(static_cast<s32>(a1)));
}

void sprite_set_facing(u32 a0, s16 a1) {
  log(kTagRoutine | 17);
  log(a0);
  log(static_cast<u32>(static_cast<s32>(a1)));
}

void sprite_set_svector(u32 a0, s16 a1, s16 a2, s16 a3) {
  log(kTagRoutine | 18);
  log(a0);
  log(static_cast<u32>(static_cast<s32>(a1)));
  log(static_cast<u32>(static_cast<s32>(a2)));
  log(static_cast<u32>(static_cast<s32>(a3)));
}

u32 sprite_sheet_draw_scaled_flip(u32 a0, u32 a1, u32 a2, u32 a3, s16 a4, s16 a5) {
  log(kTagRoutine | 19);
  log(a0);
  log(a1);
  log(a2);
  log(a3);
  log(static_cast<u32>(static_cast<s32>(a4)));
  log(static_cast<u32>(static_cast<s32>(a5)));
  return 0x7E570000 | 19;
}

void sprite_vm_run_generic_command(u32 a0, u8 a1, u32 a2) {
  log(kTagRoutine | 20);
  log(a0);
  log(a1);
  log(a2);
}

// This and the four name lookups after it take one argument and differ in their index alone, so
// the markers 0x7E570015 to 0x7E570019 show which lookup the kernel chose. They are not addresses
// of text.
u32 text_get_accessory_name(u32 a0) {
  log(kTagRoutine | 21);
  log(a0);
  return 0x7E570000 | 21;
}

u32 text_get_gear_accessory_name(u32 a0) {
  log(kTagRoutine | 22);
  log(a0);
  return 0x7E570000 | 22;
}

u32 text_get_gear_part_name(u32 a0) {
  log(kTagRoutine | 23);
  log(a0);
  return 0x7E570000 | 23;
}

u32 text_get_item_name(u32 a0) {
  log(kTagRoutine | 24);
  log(a0);
  return 0x7E570000 | 24;
}

u32 text_get_weapon_name(u32 a0) {
  log(kTagRoutine | 25);
  log(a0);
  return 0x7E570000 | 25;
}

// The marker's top bit is clear, so it stays positive as an s32 result.
s32 window_render_text_line(u32 a0, u32 a1, s16 a2, u32 a3) {
  log(kTagRoutine | 26);
  log(a0);
  log(a1);
  log(static_cast<u32>(static_cast<s32>(a2)));
  log(a3);
  return 0x7E570000 | 26;
}

void field_actor_update_position(u32 a0, u32 a1, u32 a2, u32 a3) {
  log(kTagRoutine | 27);
  log(a0);
  log(a1);
  log(a2);
  log(a3);
}

void stream_start_image_load(s32 a0, u32 a1, s32 a2, s32 a3) {
  log(kTagRoutine | 28);
  log(static_cast<u32>(a0));
  log(a1);
  log(static_cast<u32>(a2));
  log(static_cast<u32>(a3));
}

// Unlike the s16 pair before it, a6 is unsigned and is logged without sign extension.
u32 sprite_sheet_draw_scaled(u32 a0, u32 a1, u32 a2, u32 a3, s16 a4, s16 a5, u16 a6) {
  log(kTagRoutine | 29);
  log(a0);
  log(a1);
  log(a2);
  log(a3);
  log(static_cast<u32>(static_cast<s32>(a4)));
  log(static_cast<u32>(static_cast<s32>(a5)));
  log(a6);
  return 0x7E570000 | 29;
}

void item_shop_set_rect_verts(u32 a0, s32 a1, s32 a2, s32 a3, s32 a4) {
  log(kTagRoutine | 30);
  log(a0);
  log(static_cast<u32>(a1));
  log(static_cast<u32>(a2));
  log(static_cast<u32>(a3));
  log(static_cast<u32>(a4));
}

void battle_tick_frame(u8 a0) {
  log(kTagRoutine | 31);
  log(a0);
}

void battle_start_camera_channel(u32 a0, s32 a1, u8 a2, u8 a3, u16 a4, u16 a5, u16 a6, u16 a7,
                                 u16 a8, u16 a9, u16 a10) {
  log(kTagRoutine | 32);
  log(a0);
  log(static_cast<u32>(a1));
  // Widening u8 and u16 to u32 needs no cast even inside braces. The array order is the argument
  // order, so it fixes the order of the last nine words.
  const u32 rest[] = {a2, a3, a4, a5, a6, a7, a8, a9, a10};
  for (const u32 v : rest) log(v);
}

u32 battle_status_get_shown_condition(u8 a0) {
  log(kTagRoutine | 33);
  log(a0);
  return 0x7E570000 | 33;
}

u32 sprite_sheet_draw_rotated(u32 a0, u32 a1, u32 a2, u32 a3, s32 a4, s32 a5, s16 a6, s16 a7,
                              s16 a8) {
  log(kTagRoutine | 34);
  // The signed values need their casts, because braces reject a narrowing conversion from a signed
  // variable to u32.
  const u32 all[] = {a0,
                     a1,
                     a2,
                     a3,
                     static_cast<u32>(a4),
                     static_cast<u32>(a5),
                     static_cast<u32>(static_cast<s32>(a6)),
                     static_cast<u32>(static_cast<s32>(a7)),
                     static_cast<u32>(static_cast<s32>(a8))};
  for (const u32 v : all) log(v);
  return 0x7E570000 | 34;
}

// Returns 0x7E570023, which is positive and neither 0 nor 1, so a caller that compares with an
// exact answer matches neither.
s32 item_shop_notice_ask_yes_no(s32 a0) {
  log(kTagRoutine | 35);
  log(static_cast<u32>(a0));
  return 0x7E570000 | 35;
}

}  // extern "C"
