// The menu resources test module's entry: the resources, data sets, field-info blocks, blocks
// and shut-down, party labels, name images and member marks, each from the argument block; the
// frame suite's frame, pad queueing and display set-up (under its entry numbers); GameData's
// offsets as the game declares them; the benchmark's slide frame; the widget entries for the rest.
#include "menu_resources_entries.h"

#include "menu/menu.h"
#include "mode/mode.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "tests/menu/frame/menu_frame_entries.h"
#include "tests/menu/frame/menu_frame_world.h"
#include "tests/menu/widgets/menu_widgets_dispatch.h"

using namespace menu_resources_test;

namespace {

u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

void game_data_offsets() {
  const u32 offsets[kGameDataFields] = {
      __builtin_offsetof(GameData, characters),
      __builtin_offsetof(GameData, gears),
      __builtin_offsetof(GameData, gold),
      __builtin_offsetof(GameData, party),
      sizeof(CharacterRecord),
      __builtin_offsetof(CharacterRecord, expNextA),
      __builtin_offsetof(CharacterRecord, hp),
      __builtin_offsetof(CharacterRecord, maxEp),
      __builtin_offsetof(CharacterRecord, level),
      __builtin_offsetof(CharacterRecord, gearId),
      sizeof(GearRecord),
      __builtin_offsetof(GearRecord, maxHp),
  };
  for (u32 k = 0; k < kGameDataFields; k++) at<u32>(kArguments + 4 * k) = offsets[k];
}

// One frame of a slide in: the three blocks laid out and the frame's drawing, without the wait.
void bench_slide_frame() {
  for (u32 i = 0; i < menu::kPartySlots; i++) {
    menu_field_block_layout(static_cast<s32>(i), menu::flags().party_slot_ids[i]);
  }
  for (u32 i = 0; i < menu::kPartySlots; i++) menu_mover_step(static_cast<s32>(i));
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kLoadResources:
      menu_load_resources();
      return 0;
    case kDataSet:
      menu_load_or_release_data_set(sarg(0));
      return 0;
    case kBlockLayout:
      menu_field_block_layout(sarg(0), sarg(1));
      return 0;
    case kBlocksSlide:
      menu_field_blocks_slide(sarg(0));
      return 0;
    case kAllocFieldBlocks:
      menu_alloc_or_free_field_blocks(sarg(0));
      return 0;
    case kAllocGoldBlock:
      menu_alloc_or_free_field_menu_block(sarg(0));
      return 0;
    case kAllocPlayTimeBlock:
      menu_alloc_or_free_field_menu2_block(sarg(0));
      return 0;
    case kShutDown:
      menu_shut_down();
      return 0;
    case kPartyLabelsShow:
      menu_party_labels_show(sarg(0));
      return 0;
    case kNameImageRender:
      menu_name_image_render(sarg(0), sarg(1));
      return 0;
    case kNameLabelLayout:
      menu_name_label_layout(arg(0), sarg(1), sarg(2), sarg(3));
      return 0;
    case kMarksShow:
      menu_member_marks_show(sarg(0), sarg(1));
      return 0;
    case kMarksHide:
      menu_member_marks_hide();
      return 0;
    case kStepPartySlot:
      return static_cast<u32>(menu_step_party_slot(sarg(0), sarg(1), sarg(2)));
    case kReserveTop:
      return heap_alloc(arg(0), heap::kFromTop);
    case menu_frame_test::kRunFrame:
      menu_run_frame();
      return 0;
    case menu_frame_test::kSetUpDisplay:
      menu_frame_test::set_up_display();
      return 0;
    case menu_frame_test::kQueuePad:
      menu_frame_test::queue_pad_state(static_cast<u16>(arg(0)), static_cast<u16>(arg(1)));
      return 0;
    case kGameDataOffsets:
      game_data_offsets();
      return 0;
    case kBenchSlideFrame:
      bench_slide_frame();
      return 0;
  }
  return menu_widgets_test::dispatch(entry);
}
