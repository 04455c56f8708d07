// The adapters by index, in the order of the adapter table.
#pragma once

#include "runtime/adapters.h"
#include "runtime/types.h"

// Calls adapter `index` with the eleven argument words; the adapter's result or 0.
inline u32 call_adapter(u32 index, const u32* a) {
  // The index is a position in the adapter table, not an alphabetical one: the names run in order
  // up to 28, but those from 29 on do not. A new case must take the number its adapter has in the
  // table.
  switch (index) {
    case 0:
      // The name's suffix gives the result type first and then one i32 for each parameter. Here
      // that is void and nine words, so a[0] to a[8] are passed and a[9] and a[10] are ignored.
      qel_adapt_battle_create_object_void_i32i32i32i32i32i32i32i32i32(a[0], a[1], a[2], a[3], a[4],
                                                                      a[5], a[6], a[7], a[8]);
      // An adapter without a result answers 0, which a caller can't tell from a real result of 0.
      return 0;
    case 1:
      return qel_adapt_battle_get_slot_bit_i32_i32(a[0]);
    case 2:
      qel_adapt_battle_init_text_quad_pair_void_i32i32i32(a[0], a[1], a[2]);
      return 0;
    case 3:
      return qel_adapt_battle_is_target_at_lower_x_i32_i32i32(a[0], a[1]);
    case 4:
      qel_adapt_battle_screen_fade_start_void_i32i32i32i32i32(a[0], a[1], a[2], a[3], a[4]);
      return 0;
    case 5:
      qel_adapt_battle_window_close_void_i32(a[0]);
      return 0;
    case 6:
      qel_adapt_battle_window_open_void_i32i32i32i32i32i32i32(a[0], a[1], a[2], a[3], a[4], a[5],
                                                              a[6]);
      return 0;
    case 7:
      qel_adapt_cd_set_mode_void_i32(a[0]);
      return 0;
    case 8:
      return qel_adapt_field_set_quad_uvs_clamped_i32_i32i32i32i32i32i32i32i32i32(
          a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    case 9:
      qel_adapt_heap_report_printf_void_i32(a[0]);
      return 0;
    case 10:
      // The whole word is handed over, while entry 13 of the test module cuts it to 16 bits and
      // calls the heap routine itself. Given 0x10002, this adapter sees all of it and entry 13
      // passes on 2.
      qel_adapt_heap_set_next_class_void_i32(a[0]);
      return 0;
    case 11:
      return qel_adapt_item_shop_test_bit_i32_i32i32(a[0], a[1]);
    case 12:
      return qel_adapt_menu_detail_layout_tabs_i32_i32i32i32(a[0], a[1], a[2]);
    case 13:
      qel_adapt_model_load_image_list_void_i32i32i32i32i32i32i32(a[0], a[1], a[2], a[3], a[4], a[5],
                                                                 a[6]);
      return 0;
    case 14:
      qel_adapt_sound_sync_transfer_void_i32(a[0]);
      return 0;
    case 15:
      return qel_adapt_sprite_add_clamp_byte_i32_i32i32(a[0], a[1]);
    case 16:
      return qel_adapt_sprite_create_i32_i32i32i32i32i32i32(a[0], a[1], a[2], a[3], a[4], a[5]);
    case 17:
      qel_adapt_sprite_set_direction_void_i32i32(a[0], a[1]);
      return 0;
    case 18:
      qel_adapt_sprite_set_facing_void_i32i32(a[0], a[1]);
      return 0;
    case 19:
      qel_adapt_sprite_set_svector_void_i32i32i32i32(a[0], a[1], a[2], a[3]);
      return 0;
    case 20:
      return qel_adapt_sprite_sheet_draw_scaled_flip_i32_i32i32i32i32i32i32i32i32i32(
          a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    case 21:
      qel_adapt_sprite_vm_run_generic_command_void_i32i32i32(a[0], a[1], a[2]);
      return 0;
    case 22:
      return qel_adapt_text_get_accessory_name_i32_i32(a[0]);
    case 23:
      return qel_adapt_text_get_gear_accessory_name_i32_i32(a[0]);
    case 24:
      return qel_adapt_text_get_gear_part_name_i32_i32(a[0]);
    case 25:
      return qel_adapt_text_get_item_name_i32_i32(a[0]);
    case 26:
      return qel_adapt_text_get_weapon_name_i32_i32(a[0]);
    case 27:
      // This adapter and the next take the same four words and differ only in the result: this one
      // returns it, and 28 drops to the plain 0. Both are needed because each signature has its
      // own place in the table.
      return qel_adapt_window_render_text_line_i32_i32i32i32i32(a[0], a[1], a[2], a[3]);
    case 28:
      qel_adapt_window_render_text_line_void_i32i32i32i32(a[0], a[1], a[2], a[3]);
      return 0;
    case 29:
      // This name has no type suffix, so the count of three words can't be checked against it.
      qel_adapt_field_actor_update_position(a[0], a[1], a[2]);
      return 0;
    case 30:
      qel_adapt_stream_start_image_load_void_i32i32i32i32i32i32i32i32i32i32(
          a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
      return 0;
    case 31:
      return qel_adapt_sprite_sheet_draw_scaled_i32_i32i32i32i32i32i32i32(a[0], a[1], a[2], a[3],
                                                                          a[4], a[5], a[6]);
    case 32:
      qel_adapt_gear_shop_set_rect_verts_void_i32i32i32i32i32(a[0], a[1], a[2], a[3], a[4]);
      return 0;
    case 33:
      qel_adapt_battle_tick_frame_void_i32(a[0]);
      return 0;
    case 34:
      // This is the widest call, and it sets the size of the argument block: `a` must point to
      // eleven readable words whenever this index is used, as a[10] is read here.
      qel_adapt_battle_start_camera_channel_void_i32i32i32i32i32i32i32i32i32i32i32(
          a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10]);
      return 0;
    case 35:
      return qel_adapt_battle_status_get_shown_condition_i32_i32(a[0]);
    case 36:
      return qel_adapt_sprite_sheet_draw_rotated_i32_i32i32i32i32i32i32i32i32i32(
          a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    case 37:
      return qel_adapt_item_shop_notice_ask_yes_no_i32_i32i32i32(a[0], a[1], a[2]);
  }
  // An index from 38 up ends here without calling an adapter. An adapter may return the same
  // value, so it marks a bad index only where that result is ruled out.
  return 0xFFFFFFFF;
}
