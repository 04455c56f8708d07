// The adapters of adapters.h.
#include "runtime/adapters.h"

#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/scene/scene.h"
#include "dialogue/dialogue.h"
#include "field/actors/actors.h"
#include "field/view/screen.h"
#include "hooks/hooks.h"
#include "item_shop/item_shop.h"
#include "menu/detail/detail.h"
#include "models/models.h"
#include "runtime/global_addresses.h"
#include "runtime/not_yet_built.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/system.h"

// Each adapter converts as the call site requires; arguments beyond the routine's are dropped.
extern "C" {

// Takes nine words and passes on seven. The second keeps its low 16 bits as an unsigned value,
// while the fifth to seventh are sign-extended from their low 16 bits, so 0xFFFF there arrives as
// -1. The first, third and fourth go through whole.
void qel_adapt_battle_create_object_void_i32i32i32i32i32i32i32i32i32(u32 a1, u32 a2, u32 a3, u32 a4,
                                                                     u32 a5, u32 a6, u32 a7, u32,
                                                                     u32) {
  battle_create_object(a1, static_cast<u16>(a2), a3, a4, static_cast<s16>(a5), static_cast<s16>(a6),
                       static_cast<s16>(a7));
}

// The slot number is cut to its low 8 bits before the lookup: 0x103 asks about slot 3.
u32 qel_adapt_battle_get_slot_bit_i32_i32(u32 a1) {
  return battle_get_slot_bit(static_cast<u8>(a1));
}

// Bits above the low 8 are lost, so a caller's 0x100 reaches the routine as 0.
void qel_adapt_battle_tick_frame_void_i32(u32 a1) { battle_tick_frame(static_cast<u8>(a1)); }

// The first word goes through whole, which matters if it is an address; the two after it are cut
// to bytes.
void qel_adapt_battle_init_text_quad_pair_void_i32i32i32(u32 a1, u32 a2, u32 a3) {
  battle_init_text_quad_pair(a1, static_cast<u8>(a2), static_cast<u8>(a3));
}

// The argument wraps at 256 rather than being range-checked.
u32 qel_adapt_battle_status_get_shown_condition_i32_i32(u32 a1) {
  return battle_status_get_shown_condition(static_cast<u8>(a1));
}

// Both numbers are cut to bytes before the routine compares anything, so 0x102 and 2 name the same
// target.
u32 qel_adapt_battle_is_target_at_lower_x_i32_i32i32(u32 a1, u32 a2) {
  return battle_is_target_at_lower_x(static_cast<u8>(a1), static_cast<u8>(a2));
}

// The first argument keeps 16 bits and the other four keep 8. The cut wraps and does not saturate:
// 0x100 becomes 0, not 0xFF.
void qel_adapt_battle_screen_fade_start_void_i32i32i32i32i32(u32 a1, u32 a2, u32 a3, u32 a4,
                                                             u32 a5) {
  battle_screen_fade_start(static_cast<u16>(a1), static_cast<u8>(a2), static_cast<u8>(a3),
                           static_cast<u8>(a4), static_cast<u8>(a5));
}

// Three widths meet here, so the order of the casts matters: the second argument keeps all 32 bits
// and merely becomes signed, the next two become bytes, and the last seven become unsigned
// halfwords. A caller's -1 in one of those seven is cast to 65535.
void qel_adapt_battle_start_camera_channel_void_i32i32i32i32i32i32i32i32i32i32i32(
    u32 a1, u32 a2, u32 a3, u32 a4, u32 a5, u32 a6, u32 a7, u32 a8, u32 a9, u32 a10, u32 a11) {
  battle_start_camera_channel(a1, static_cast<s32>(a2), static_cast<u8>(a3), static_cast<u8>(a4),
                              static_cast<u16>(a5), static_cast<u16>(a6), static_cast<u16>(a7),
                              static_cast<u16>(a8), static_cast<u16>(a9), static_cast<u16>(a10),
                              static_cast<u16>(a11));
}

// Same byte cut as the open call, so both resolve a given word to the same window number.
void qel_adapt_battle_window_close_void_i32(u32 a1) { battle_window_close(static_cast<u8>(a1)); }

// The window number and the last two arguments are bytes; the four between them are unsigned
// halfwords, so 0x12345 there becomes 0x2345.
void qel_adapt_battle_window_open_void_i32i32i32i32i32i32i32(u32 a1, u32 a2, u32 a3, u32 a4, u32 a5,
                                                             u32 a6, u32 a7) {
  battle_window_open(static_cast<u8>(a1), static_cast<u16>(a2), static_cast<u16>(a3),
                     static_cast<u16>(a4), static_cast<u16>(a5), static_cast<u8>(a6),
                     static_cast<u8>(a7));
}

// Bits above the low 8 never reach the drive's mode setting.
void qel_adapt_cd_set_mode_void_i32(u32 a1) { cd_set_mode(static_cast<u8>(a1)); }

// The eight values after the address are sign-extended from 16 bits, so 0xFFF8 means -8. The call
// form expects a word back, and it gets a constant 0 whatever the routine did.
u32 qel_adapt_field_set_quad_uvs_clamped_i32_i32i32i32i32i32i32i32i32i32(u32 a1, u32 a2, u32 a3,
                                                                         u32 a4, u32 a5, u32 a6,
                                                                         u32 a7, u32 a8, u32 a9) {
  field_set_quad_uvs_clamped(a1, static_cast<s16>(a2), static_cast<s16>(a3), static_cast<s16>(a4),
                             static_cast<s16>(a5), static_cast<s16>(a6), static_cast<s16>(a7),
                             static_cast<s16>(a8), static_cast<s16>(a9));
  return 0;
}

// The gear shop's call form is served by the item shop's routine. The casts to s32 change the
// sign's meaning but drop no bits, so the full 32-bit values arrive.
void qel_adapt_gear_shop_set_rect_verts_void_i32i32i32i32i32(u32 a1, u32 a2, u32 a3, u32 a4,
                                                             u32 a5) {
  item_shop_set_rect_verts(a1, static_cast<s32>(a2), static_cast<s32>(a3), static_cast<s32>(a4),
                           static_cast<s32>(a5));
}

// The call form carries one argument; the routine's second is filled in here as 0.
void qel_adapt_heap_report_printf_void_i32(u32 a1) { heap_report_printf(a1, 0); }

// Sign-extended from the low 16 bits: 0xFFFF sets class -1.
void qel_adapt_heap_set_next_class_void_i32(u32 a1) { heap_set_next_class(static_cast<s16>(a1)); }

// The result is cut to 16 bits and zero-extended, so the upper half of the word the caller reads
// is clear.
u32 qel_adapt_item_shop_test_bit_i32_i32i32(u32 a1, u32 a2) {
  return static_cast<u16>(item_shop_test_bit(static_cast<u16>(a1), static_cast<u8>(a2)));
}

// The mask leaves 0 to 255 before the widening to s32, so the routine never sees a negative value:
// 0xFFFFFFFF arrives as 255. The other two words are dropped.
u32 qel_adapt_item_shop_notice_ask_yes_no_i32_i32i32i32(u32 a1, u32, u32) {
  return static_cast<u32>(item_shop_notice_ask_yes_no(static_cast<s32>(a1 & 0xFF)));
}

// The caller's first argument moves to second place, masked to 0 to 255, behind a fixed 1. The
// caller reads a constant 0 as the result.
u32 qel_adapt_menu_detail_layout_tabs_i32_i32i32i32(u32 a1, u32, u32) {
  menu_detail_layout_tabs(1, static_cast<s32>(a1 & 0xFF));
  return 0;
}

// Signedness differs among the halfwords: the second and fifth are sign-extended, the sixth and
// seventh zero-extended. The same 0xFFFF is -1 in the first pair and 65535 in the other.
void qel_adapt_model_load_image_list_void_i32i32i32i32i32i32i32(u32 a1, u32 a2, u32 a3, u32 a4,
                                                                u32 a5, u32 a6, u32 a7) {
  model_load_image_list(a1, static_cast<s16>(a2), a3, a4, static_cast<s16>(a5),
                        static_cast<u16>(a6), static_cast<u16>(a7));
}

// The caller's word is ignored: the routine gets 16 on each call.
void qel_adapt_sound_sync_transfer_void_i32(u32) { sound_sync_transfer(16); }

// The byte is cut to 8 bits, but the second word is not, so an amount beyond 255 or a negative one
// reaches the routine intact.
u32 qel_adapt_sprite_add_clamp_byte_i32_i32i32(u32 a1, u32 a2) {
  return sprite_add_clamp_byte(static_cast<u8>(a1), a2);
}

// The sixth word is dropped; the second to fifth are sign-extended halfwords.
u32 qel_adapt_sprite_create_i32_i32i32i32i32i32i32(u32 a1, u32 a2, u32 a3, u32 a4, u32 a5, u32) {
  return sprite_create(a1, static_cast<s16>(a2), static_cast<s16>(a3), static_cast<s16>(a4),
                       static_cast<s16>(a5));
}

// Sign-extended, so 0x8000 arrives as -32768 and not 32768.
void qel_adapt_sprite_set_direction_void_i32i32(u32 a1, u32 a2) {
  sprite_set_direction(a1, static_cast<s16>(a2));
}

// Same conversion as for the direction: the low 16 bits, taken as signed.
void qel_adapt_sprite_set_facing_void_i32i32(u32 a1, u32 a2) {
  sprite_set_facing(a1, static_cast<s16>(a2));
}

// Each of the three components is sign-extended from 16 bits on its own; upper halves are
// discarded.
void qel_adapt_sprite_set_svector_void_i32i32i32i32(u32 a1, u32 a2, u32 a3, u32 a4) {
  sprite_set_svector(a1, static_cast<s16>(a2), static_cast<s16>(a3), static_cast<s16>(a4));
}

// The fifth and sixth are signed, the seventh unsigned: 0xF000 in the seventh stays 61440 instead
// of turning into -4096.
u32 qel_adapt_sprite_sheet_draw_scaled_i32_i32i32i32i32i32i32i32(u32 a1, u32 a2, u32 a3, u32 a4,
                                                                 u32 a5, u32 a6, u32 a7) {
  return sprite_sheet_draw_scaled(a1, a2, a3, a4, static_cast<s16>(a5), static_cast<s16>(a6),
                                  static_cast<u16>(a7));
}

// Nine words come in and six go on. The seventh, which the unflipped form does pass, is dropped
// here with the eighth and ninth.
u32 qel_adapt_sprite_sheet_draw_scaled_flip_i32_i32i32i32i32i32i32i32i32i32(u32 a1, u32 a2, u32 a3,
                                                                            u32 a4, u32 a5, u32 a6,
                                                                            u32, u32, u32) {
  return sprite_sheet_draw_scaled_flip(a1, a2, a3, a4, static_cast<s16>(a5), static_cast<s16>(a6));
}

// Unlike in the scaled forms, the fifth and sixth keep all 32 bits; the last three are signed
// halfwords.
u32 qel_adapt_sprite_sheet_draw_rotated_i32_i32i32i32i32i32i32i32i32i32(u32 a1, u32 a2, u32 a3,
                                                                        u32 a4, u32 a5, u32 a6,
                                                                        u32 a7, u32 a8, u32 a9) {
  return sprite_sheet_draw_rotated(a1, a2, a3, a4, static_cast<s32>(a5), static_cast<s32>(a6),
                                   static_cast<s16>(a7), static_cast<s16>(a8),
                                   static_cast<s16>(a9));
}

// The middle argument is cut to a byte; the words on either side pass unchanged.
void qel_adapt_sprite_vm_run_generic_command_void_i32i32i32(u32 a1, u32 a2, u32 a3) {
  sprite_vm_run_generic_command(a1, static_cast<u8>(a2), a3);
}

// The loader reads four of its ten arguments; what its callers pass in the rest has no effect.
void qel_adapt_stream_start_image_load_void_i32i32i32i32i32i32i32i32i32i32(u32 a1, u32 a2, u32 a3,
                                                                           u32 a4, u32, u32, u32,
                                                                           u32, u32, u32) {
  // The four that count are the first four. The casts to s32 keep every bit, so 0xFFFFFFFF becomes
  // -1.
  stream_start_image_load(static_cast<s32>(a1), a2, static_cast<s32>(a3), static_cast<s32>(a4));
}

// The index wraps at 256: 0x105 gives the name for 5.
u32 qel_adapt_text_get_accessory_name_i32_i32(u32 a1) {
  return text_get_accessory_name(static_cast<u8>(a1));
}

u32 qel_adapt_text_get_gear_accessory_name_i32_i32(u32 a1) {
  return text_get_gear_accessory_name(static_cast<u8>(a1));
}

u32 qel_adapt_text_get_gear_part_name_i32_i32(u32 a1) {
  return text_get_gear_part_name(static_cast<u8>(a1));
}

u32 qel_adapt_text_get_item_name_i32_i32(u32 a1) { return text_get_item_name(static_cast<u8>(a1)); }

u32 qel_adapt_text_get_weapon_name_i32_i32(u32 a1) {
  return text_get_weapon_name(static_cast<u8>(a1));
}

// Hands the routine's result back and lets the caller choose the last two arguments, the third as
// a signed halfword.
u32 qel_adapt_window_render_text_line_i32_i32i32i32i32(u32 a1, u32 a2, u32 a3, u32 a4) {
  return window_render_text_line(a1, a2, static_cast<s16>(a3), a4);
}

// The form for callers that want no result: their third and fourth words are ignored in favour of
// a fixed 2 and 0.
void qel_adapt_window_render_text_line_void_i32i32i32i32(u32 a1, u32 a2, u32, u32) {
  window_render_text_line(a1, a2, 2, 0);
}

// The fourth argument does not come from the caller; it is taken from
// game_globals::runtime_position_platform.
void qel_adapt_field_actor_update_position(u32 a1, u32 a2, u32 a3) {
  field_actor_update_position(static_cast<s32>(a1), static_cast<s32>(a2), a3,
                              game_globals::runtime_position_platform);
}

}  // extern "C"
