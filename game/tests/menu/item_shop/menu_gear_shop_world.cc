// The gear shop's doubles in the item shop test module: the gear shop program's routines as the
// shop sees them (a frame that plays the script's action codes, one a frame, flips the buffer
// index, ends the camera's move 12 frames after it starts and moves part panel p on from
// opening to open and from closing to closed after p + 1 frames; the member switch by its rules;
// the model files, data set, gear screen and markers blocks allocated and freed as the real ones
// are; the yes/no notice answered by circle or cross; everything else logged), the animator's
// init and shut-down, and the letter rows' translation hook.
#include "gear_model/gear_model.h"
#include "gear_shop/gear_shop.h"
#include "menu/screens/gear_shop.h"
#include "menu_item_shop_doubles.h"
#include "runtime/memory.h"
#include "system/clib.h"

using namespace menu_screens_test;
using namespace menu_item_shop_test;
using namespace menu;
using namespace menu::screens;

namespace {

// Frames left before part panel p moves on (0: not moving).
u32 panel_timer[4];

void step_part_panels() {
  GearScreen& g = gear_screen();
  for (u32 p = 0; p < 4; p++) {
    // The flicker, the two lamps and the indicator lie side by side from `flicker_on`.
    u8& b = (&g.flicker_on)[p];
    if (b != kLampSwitchingOn && b != kLampSwitchingOff) {
      panel_timer[p] = 0;
      continue;
    }
    if (panel_timer[p] == 0) panel_timer[p] = p + 1;
    if (--panel_timer[p] == 0) b = b == kLampSwitchingOn ? kLampOn : kLampOff;
  }
}

// A move the shop starts (7) runs kCameraFrames frames (the bits left at 3 meanwhile).
constexpr u32 kCameraFrames = 12;
u32 camera_left = 0;

void step_camera() {
  MenuState& s = state();
  if (s.view_zoom == kStartCameraMove) {
    camera_left = kCameraFrames;
    s.view_zoom = 3;
  }
  if (s.view_zoom == 0) return;
  if (camera_left == 0 || --camera_left == 0) s.view_zoom = 0;
}

constexpr u32 kFileBytes = 64, kDataSetBytes = 96, kAnimatorBytes = 16;
u32 animator_block = 0;
bool markers_held = false;

}  // namespace

extern "C" {

void gear_shop_run_frame() {
  const u32 n = at<u32>(kScript + 8) + 1;
  at<u32>(kScript + 8) = n;
  if (n > kFrameLimit) __builtin_trap();
  MenuState& s = state();
  s.buffer_index = 1 - s.buffer_index;
  u32 panels = 0, marks = 0;
  if (s.screen_running != 0) {
    const MenuFlagBlock& f = flags();
    marks = (f.member_marks_shown != 0 ? 4 : 0) |
            (folded<u8>(s.flag_block + kFlagLampsShown) != 0 ? 8 : 0) |
            (folded<u8>(s.flag_block + kFlagGearValuesShown) != 0 ? 16 : 0);
    step_camera();
    step_part_panels();
    panels = static_cast<u32>(gear_screen().lamp_state[0]) << 16 |
             static_cast<u32>(gear_screen().indicator_state) << 24;
    const MenuScreenImages& strip = command_lists();
    const MenuSpriteLists& window = choice_lists();
    log_call(kTagGearLists, static_cast<u32>(strip.cursor_count),
             static_cast<u32>(strip.label_count),
             static_cast<u32>(window.cursor_count) | static_cast<u32>(window.label_count) << 16);
  }
  s.input_event = next_action();
  const u32 live = in_use(s.highlight_block) && in_use(s.screen_images) ? 2 : 0;
  log_call(kTagGearFrame, s.input_event, static_cast<u32>(s.buffer_index),
           s.screen_running | live | marks | static_cast<u32>(s.view_zoom) << 8 | panels);
}

void gear_shop_switch_member(s32 direction) {
  MenuState& s = state();
  const s32 count = member_count();
  s32& index = at<s32>(kGearMemberIndex);
  if (s.view_zoom != 0 || count < 2) {
    log_call(kTagSwitchMember, static_cast<u32>(direction), static_cast<u32>(index), 255);
    return;
  }
  if (direction == 0) {
    index = index + 1 >= count ? 0 : index + 1;
  } else {
    index = index <= 0 ? count - 1 : index - 1;
  }
  u32 member = 255;
  for (u32 i = 0, seen = 0; i < 16 && member == 255; i++) {
    if (s.member_available[i] != 0 && static_cast<s32>(seen++) == index) member = i;
  }
  if (member == 255) return;
  gear_shop_run_frame();
  gear_model_files().shown = 0;
  gear_shop_run_frame();
  const u8 gear = character(member).gearId;
  gear_shop_model_read_files(gear);
  edited_gear() = gear;
  gear_shop_model_load_gear(gear);
  gear_shop_run_frame();
  log_call(kTagSwitchMember, static_cast<u32>(direction), static_cast<u32>(index), member);
}

void gear_shop_model_read_files(s32 gear) {
  GearModelFiles& f = gear_model_files();
  f.script = alloc_zeroed(kFileBytes);
  f.model = alloc_zeroed(kFileBytes);
  log_call(kTagReadFiles, static_cast<u32>(gear), f.script, f.model);
}

void gear_shop_model_load_gear(s32 gear) {
  GearModelFiles& f = gear_model_files();
  heap_free(f.script);
  heap_free(f.model);
  f.shown = 1;
  log_call(kTagLoadGear, static_cast<u32>(gear));
}

// The data set's blocks: the gear tables listed from the table directory's first word.
void gear_shop_load_or_release_data_set(s32 mode) {
  log_call(kTagGearDataSet, static_cast<u32>(mode));
  MenuTableDirectory& t = folded<MenuTableDirectory>(state().table_directory);
  if (mode == 16) {
    heap_free(t.weapon_records);
    heap_free(t.gear_part_records);
    return;
  }
  t.weapon_records = alloc_zeroed(kDataSetBytes);
  t.gear_part_records = alloc_zeroed(kDataSetBytes);
}

void gear_shop_alloc_or_free_gear_screen(s32 allocate) {
  log_call(kTagGearScreen, static_cast<u32>(allocate));
  MenuState& s = state();
  if (allocate != 0) {
    s.gear_screen = alloc_zeroed(sizeof(GearScreen));
  } else {
    heap_free(s.gear_screen);
  }
}

void gear_shop_buy_list_run(s32 a, s32 b) {
  log_call(kTagBuyList, static_cast<u32>(a), static_cast<u32>(b));
}

void gear_shop_sell_list_run(s32 count, u32 ids, u32 counts, s32 kind) {
  log_call(kTagGearSellList, static_cast<u32>(count), ids, counts);
  log_call(kTagGearSellKind, static_cast<u32>(kind));
}

void gear_shop_rebuild_gear_values(u32 table, u32 gear) {
  log_call(kTagRebuild, table, static_cast<u32>(gear));
}

void gear_shop_layout_gear_values() { log_call(kTagLayoutValues); }

void gear_shop_layout_notice_total(u32 amount, s32 mode) {
  log_call(kTagGearNoticeTotal, amount, static_cast<u32>(mode));
}

// Frames until circle (agreed) or cross.
s32 gear_shop_notice_ask_yes_no(s32 message, s32 color, s32 has_choice) {
  log_call(kTagGearQuestion, static_cast<u32>(message), static_cast<u32>(color),
           static_cast<u32>(has_choice));
  s32 answer = 0;
  for (;;) {
    gear_shop_run_frame();
    const u8 action = state().input_event;
    if (action == kActionCircle) answer = 1;
    if (action == kActionCircle || action == kActionCross) break;
  }
  log_call(kTagGearAnswer, static_cast<u32>(answer));
  return answer;
}

void gear_shop_markers_open() {
  log_call(kTagGearMarkersOpen);
  state().marker_block = alloc_zeroed(sizeof(MenuMarkers));
  markers_held = true;
}

void gear_shop_markers_close() {
  log_call(kTagGearMarkersClose);
  gear_shop_run_frame();
  gear_shop_run_frame();
  if (markers_held) heap_free(state().marker_block);
  markers_held = false;
}

void gear_shop_camera_plan_move() {
  const GearShopCameraMove& m = camera_move();
  log_call(kTagCameraFrom, static_cast<u32>(m.from[0]), static_cast<u32>(m.from[1]),
           static_cast<u32>(m.from[2]));
  log_call(kTagCameraTo, static_cast<u32>(m.to[0]), static_cast<u32>(m.to[1]),
           static_cast<u32>(m.to[2]));
}

void gear_shop_highlight_place(s32 position) {
  log_call(kTagGearHighlight, static_cast<u32>(position));
  flags().highlight_shown = 1;
}

void gear_shop_label_place(s32 count, u32, u32 x_offsets, u32 shown, s32 cursor, s32 a, s32 b) {
  log_call(kTagGearLabelPlace, x_offsets, static_cast<u32>(cursor), static_cast<u32>(a));
  log_call(kTagGearLabelPlaceRest, static_cast<u32>(count), shown, static_cast<u32>(b));
  libc_memset(shown, count);
  folded<u8>(shown + static_cast<u32>(cursor)) = 1;
}

void gear_shop_label_render_table(s32 count, u32 labels, u32 ids) {
  log_call(kTagGearLabelRender, static_cast<u32>(count), labels, ids);
}

void gear_shop_hide_details(s32 mode) { log_call(kTagGearHideDetails, static_cast<u32>(mode)); }

// The animator takes a block of its own and sets its colour matrix to none.
void gear_model_init(s32 tweens) {
  log_call(kTagAnimatorInit, static_cast<u32>(tweens), at<u32>(gear_model::kColorMatrix));
  animator_block = alloc_zeroed(kAnimatorBytes);
  at<u32>(gear_model::kColorMatrix) = 0;
}

void gear_model_shut_down() {
  log_call(kTagAnimatorShutDown, at<u32>(gear_model::kColorMatrix), animator_block);
  heap_free(animator_block);
}

void qel_locale_letter_row(u32 images, u32 xs, s32 width, u32 start, s32 count) {
  log_call(kTagLetterRow, images, xs,
           static_cast<u32>(width) << 16 | start << 8 | static_cast<u32>(count));
}

}  // extern "C"
