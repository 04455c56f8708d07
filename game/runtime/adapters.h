// The signature adapters: calls whose argument lists differ from what the routine declares
// convert here, as the game's own calls did (a routine that declares a byte sees the low 8 bits).
#pragma once

#include "runtime/types.h"

extern "C" {
// The __asm__ label sets the linker symbol, dots included, which no C++ identifier could spell.
// Callers that refer to the symbol depend on that string, so it must stay as it is even if the C++
// name changes. Its suffix gives the call form: the result type, an underscore, then one i32 for
// each argument, here nine.
void qel_adapt_battle_create_object_void_i32i32i32i32i32i32i32i32i32(
    u32 a1, u32 a2, u32 a3, u32 a4, u32 a5, u32 a6, u32 a7, u32 a8,
    u32 a9) __asm__("qel.adapt.battle_create_object.void_i32i32i32i32i32i32i32i32i32");
// Here the suffix reads i32_i32: a word returned, one word taken.
u32 qel_adapt_battle_get_slot_bit_i32_i32(u32 a1) __asm__("qel.adapt.battle_get_slot_bit.i32_i32");
void qel_adapt_battle_tick_frame_void_i32(u32 a1) __asm__("qel.adapt.battle_tick_frame.void_i32");
void qel_adapt_battle_init_text_quad_pair_void_i32i32i32(u32 a1, u32 a2, u32 a3) __asm__(
    "qel.adapt.battle_init_text_quad_pair.void_i32i32i32");
u32 qel_adapt_battle_status_get_shown_condition_i32_i32(u32 a1) __asm__(
    "qel.adapt.battle_status_get_shown_condition.i32_i32");
u32 qel_adapt_battle_is_target_at_lower_x_i32_i32i32(u32 a1, u32 a2) __asm__(
    "qel.adapt.battle_is_target_at_lower_x.i32_i32i32");
// Every parameter is a full word in these declarations; the narrowing happens in the definition,
// so the compiler gives a caller no hint that upper bits are lost.
void qel_adapt_battle_screen_fade_start_void_i32i32i32i32i32(
    u32 a1, u32 a2, u32 a3, u32 a4,
    u32 a5) __asm__("qel.adapt.battle_screen_fade_start.void_i32i32i32i32i32");
// Eleven words, of which the first two reach the routine with all their bits.
void qel_adapt_battle_start_camera_channel_void_i32i32i32i32i32i32i32i32i32i32i32(u32 a1, u32 a2, u32 a3, u32 a4, u32 a5, u32 a6, u32 a7, u32 a8, u32 a9, u32 a10, u32 a11) __asm__(
    "qel.adapt.battle_start_camera_channel.void_i32i32i32i32i32i32i32i32i32i32i32");
void qel_adapt_battle_event_script_start_actor_animation_void_i32i32(u32 a1, u32 a2) __asm__(
    "qel.adapt.battle_event_script_start_actor_animation.void_i32i32");
void qel_adapt_battle_window_close_void_i32(u32 a1) __asm__(
    "qel.adapt.battle_window_close.void_i32");
void qel_adapt_battle_window_open_void_i32i32i32i32i32i32i32(
    u32 a1, u32 a2, u32 a3, u32 a4, u32 a5, u32 a6,
    u32 a7) __asm__("qel.adapt.battle_window_open.void_i32i32i32i32i32i32i32");
void qel_adapt_cd_set_mode_void_i32(u32 a1) __asm__("qel.adapt.cd_set_mode.void_i32");
// The returned word is a constant 0 and tells nothing about the clamping.
u32 qel_adapt_field_set_quad_uvs_clamped_i32_i32i32i32i32i32i32i32i32i32(
    u32 a1, u32 a2, u32 a3, u32 a4, u32 a5, u32 a6, u32 a7, u32 a8,
    u32 a9) __asm__("qel.adapt.field_set_quad_uvs_clamped.i32_i32i32i32i32i32i32i32i32i32");
// The label keeps the gear shop's name although the work is done by item_shop_set_rect_verts; a
// search for the routine's own name will not find this symbol.
void qel_adapt_gear_shop_set_rect_verts_void_i32i32i32i32i32(
    u32 a1, u32 a2, u32 a3, u32 a4,
    u32 a5) __asm__("qel.adapt.gear_shop_set_rect_verts.void_i32i32i32i32i32");
// The one-argument form of a two-argument routine.
void qel_adapt_heap_report_printf_void_i32(u32 a1) __asm__("qel.adapt.heap_report_printf.void_i32");
void qel_adapt_heap_set_next_class_void_i32(u32 a1) __asm__(
    "qel.adapt.heap_set_next_class.void_i32");
// The result lies between 0 and 0xFFFF.
u32 qel_adapt_item_shop_test_bit_i32_i32i32(u32 a1, u32 a2) __asm__(
    "qel.adapt.item_shop_test_bit.i32_i32i32");
// a2 and a3 exist to match the argument list at the call and have no effect.
u32 qel_adapt_item_shop_notice_ask_yes_no_i32_i32i32i32(u32 a1, u32 a2, u32 a3) __asm__(
    "qel.adapt.item_shop_notice_ask_yes_no.i32_i32i32i32");
// Only the low byte of a1 is used, and the result is a constant 0.
u32 qel_adapt_menu_detail_layout_tabs_i32_i32i32i32(u32 a1, u32 a2, u32 a3) __asm__(
    "qel.adapt.menu_detail_layout_tabs.i32_i32i32i32");
// a1, a3 and a4 keep all their bits; the other four are cut to 16.
void qel_adapt_model_load_image_list_void_i32i32i32i32i32i32i32(
    u32 a1, u32 a2, u32 a3, u32 a4, u32 a5, u32 a6,
    u32 a7) __asm__("qel.adapt.model_load_image_list.void_i32i32i32i32i32i32i32");
// a1 has no effect: the value passed on is fixed in the definition.
void qel_adapt_sound_sync_transfer_void_i32(u32 a1) __asm__(
    "qel.adapt.sound_sync_transfer.void_i32");
// a1 is cut to a byte, a2 is not.
u32 qel_adapt_sprite_add_clamp_byte_i32_i32i32(u32 a1, u32 a2) __asm__(
    "qel.adapt.sprite_add_clamp_byte.i32_i32i32");
// a6 is accepted and ignored.
u32 qel_adapt_sprite_create_i32_i32i32i32i32i32i32(
    u32 a1, u32 a2, u32 a3, u32 a4, u32 a5,
    u32 a6) __asm__("qel.adapt.sprite_create.i32_i32i32i32i32i32i32");
// The solid-object probe has only this form: the index of the object hit into the s16 at
// `out`, the halfwords of face pairs recorded as the result; the second word is not read.
u32 qel_adapt_worldmap_objects_probe_solid_i32_i32i32(u32 out, u32 unused) __asm__(
    "qel.adapt.worldmap_objects_probe_solid.i32_i32i32");
// Callers may pass the direction either sign-extended or zero-extended: 0xFFFFFFFF and 0x0000FFFF
// both arrive as -1.
void qel_adapt_sprite_set_direction_void_i32i32(u32 a1, u32 a2) __asm__(
    "qel.adapt.sprite_set_direction.void_i32i32");
void qel_adapt_sprite_set_facing_void_i32i32(u32 a1, u32 a2) __asm__(
    "qel.adapt.sprite_set_facing.void_i32i32");
void qel_adapt_sprite_set_svector_void_i32i32i32i32(u32 a1, u32 a2, u32 a3, u32 a4) __asm__(
    "qel.adapt.sprite_set_svector.void_i32i32i32i32");
// All seven arguments are used here, in contrast to the flipped form below.
u32 qel_adapt_sprite_sheet_draw_scaled_i32_i32i32i32i32i32i32i32(
    u32 a1, u32 a2, u32 a3, u32 a4, u32 a5, u32 a6,
    u32 a7) __asm__("qel.adapt.sprite_sheet_draw_scaled.i32_i32i32i32i32i32i32i32");
// a7 to a9 are ignored, so changing them at a call changes nothing drawn.
u32 qel_adapt_sprite_sheet_draw_scaled_flip_i32_i32i32i32i32i32i32i32i32i32(
    u32 a1, u32 a2, u32 a3, u32 a4, u32 a5, u32 a6, u32 a7, u32 a8,
    u32 a9) __asm__("qel.adapt.sprite_sheet_draw_scaled_flip.i32_i32i32i32i32i32i32i32i32i32");
// All nine count, and a5 and a6 may exceed the 16-bit range.
u32 qel_adapt_sprite_sheet_draw_rotated_i32_i32i32i32i32i32i32i32i32i32(
    u32 a1, u32 a2, u32 a3, u32 a4, u32 a5, u32 a6, u32 a7, u32 a8,
    u32 a9) __asm__("qel.adapt.sprite_sheet_draw_rotated.i32_i32i32i32i32i32i32i32i32i32");
// Only the low 8 bits of a2 select the command.
void qel_adapt_sprite_vm_run_generic_command_void_i32i32i32(u32 a1, u32 a2, u32 a3) __asm__(
    "qel.adapt.sprite_vm_run_generic_command.void_i32i32i32");
// a5 to a10 are ignored.
void qel_adapt_stream_start_image_load_void_i32i32i32i32i32i32i32i32i32i32(
    u32 a1, u32 a2, u32 a3, u32 a4, u32 a5, u32 a6, u32 a7, u32 a8, u32 a9,
    u32 a10) __asm__("qel.adapt.stream_start_image_load.void_i32i32i32i32i32i32i32i32i32i32");
// This and the four name lookups after it tell apart 256 values of a1 at most, since each cuts it
// to a byte.
u32 qel_adapt_text_get_accessory_name_i32_i32(u32 a1) __asm__(
    "qel.adapt.text_get_accessory_name.i32_i32");
u32 qel_adapt_text_get_gear_accessory_name_i32_i32(u32 a1) __asm__(
    "qel.adapt.text_get_gear_accessory_name.i32_i32");
u32 qel_adapt_text_get_gear_part_name_i32_i32(u32 a1) __asm__(
    "qel.adapt.text_get_gear_part_name.i32_i32");
u32 qel_adapt_text_get_item_name_i32_i32(u32 a1) __asm__("qel.adapt.text_get_item_name.i32_i32");
u32 qel_adapt_text_get_weapon_name_i32_i32(u32 a1) __asm__(
    "qel.adapt.text_get_weapon_name.i32_i32");
// Use this form when the result or the caller's own a3 and a4 matter.
u32 qel_adapt_window_render_text_line_i32_i32i32i32i32(u32 a1, u32 a2, u32 a3, u32 a4) __asm__(
    "qel.adapt.window_render_text_line.i32_i32i32i32i32");
// Not interchangeable with the form above, though both end in one routine: a3 and a4 are ignored
// here. Functions with C linkage cannot be overloaded, so the suffix is what keeps the two apart.
void qel_adapt_window_render_text_line_void_i32i32i32i32(u32 a1, u32 a2, u32 a3, u32 a4) __asm__(
    "qel.adapt.window_render_text_line.void_i32i32i32i32");

// Its own name: the field's call site passes its code address along as the fourth argument.
void qel_adapt_field_actor_update_position(u32 a1, u32 a2, u32 a3);
}
