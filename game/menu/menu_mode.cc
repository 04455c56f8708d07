// The menu mode's main routine: it sets up `MenuState` and the double-buffered display, and runs
// one screen. Called by a field or the world map, it finds its files loaded and returns; entered
// as a mode, it lets the tester pick the screen, reads the files itself, frees them after the
// screen and enters the next mode.
#include "dispatch/routines.h"
#include "gear_shop/gear_shop.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/main/main.h"
#include "menu/menu.h"
#include "menu/screens/screens.h"
#include "mode/mode.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace menu;

constexpr s32 kFirstFit = heap::kFirstFit;
constexpr s32 kFromTop = heap::kFromTop;
constexpr u32 kDebugGold = 999'999'999;
constexpr u32 kMarkerBytes = 4;
constexpr s32 kReadWhole = 128;

MenuDisplayBuffer& buffer(u32 index) { return state().draw_buffers[index]; }

// A heap block that keeps [start, marker) for a program read there: a marker from the top of
// the heap, then a block from the top below it that covers everything down to `start`.
struct Reservation {
  u32 marker;
  u32 block;
};
Reservation reserve_up_from(u32 start) {
  const u32 marker = heap_alloc(kMarkerBytes, kFromTop);
  return {marker, heap_alloc(marker - start, kFromTop)};
}

// A program is read only when it fits its reserved area: a larger file would overwrite the
// marker's header and the blocks above it.
void read_program(s32 file, u32 start, const Reservation& r) {
  const u32 room = r.marker - sizeof(HeapBlockHeader) - start;
  if (static_cast<u32>(cd_get_aligned_file_size(file)) <= room) {
    cd_read_file(file, start, 0, kReadWhole);
  }
  cd_sync_reads(0);
}

void allocate_state() {
  const u32 block = heap_alloc(sizeof(MenuState), kFirstFit);
  at<u32>(kStateCurrent) = block;
  libc_memset(block, sizeof(MenuState));
  state().input_event = kActionNone;
  heap_select_owner_tag(kOwnerTag, 0);
  MenuState& s = state();
  s.draw_buffer = address_of(&buffer(1));
  s.heap_report_shown = 0;
  s.heap_report_page = 1;
  s.frame_counter = 0;
  s.screen_running = 0;
}

// Buffer 0 draws the top half and shows the bottom one, buffer 1 the other way round.
void set_up_display() {
  SetGeomOffset(160, 112);
  SetGeomScreen(512);
  SetDefDispEnv(address_of(&buffer(0).disp), 224, 320, 224);
  SetDefDrawEnv(address_of(&buffer(0).draw), 0, 320, 224);
  SetDefDispEnv(address_of(&buffer(1).disp), 0, 320, 224);
  SetDefDrawEnv(address_of(&buffer(1).draw), 224, 320, 224);
  menu_state_init_buffer(address_of(&buffer(0)));
  menu_state_init_buffer(address_of(&buffer(1)));
  // The debug selection draws on black.
  if (debug_start() != 0) buffer(0).draw.isbg = buffer(1).draw.isbg = 1;
  MenuState& s = state();
  s.view_offset = {0, 0, 2048, s.view_offset.pad};
  s.second_view_translation = {0, 0, 2048, s.second_view_translation.pad};
  s.view_angles = {0, 0, 0, s.view_angles.pad};
  s.second_view_rotation = {0, 0, 0, s.second_view_rotation.pad};
  s.view_zoom = kZoomStill;
  VSync(0);
  PutDrawEnv(address_of(&buffer(0).draw));
  PutDrawEnv(address_of(&buffer(1).draw));
  PutDispEnv(address_of(&buffer(0).disp));
  PutDispEnv(address_of(&buffer(1).disp));
  SetDispMask(1);
}

// The gear shop's gear model program at 0x801DC000 and its two large ordering tables.
void load_gear_model_program() {
  cd_select_directory(kGearModelGroup, 0);
  const Reservation r = reserve_up_from(kGearModelProgram);
  at<u32>(kStateDebugHeapMarker) = r.marker;
  at<u32>(kStateDebugHeapReservation) = r.block;
  read_program(kGearModelFile, kGearModelProgram, r);
  cd_select_directory(kMenuGroup, 0);
  at<u32>(kStateBigOts) = heap_alloc(kBigOtBytes, kFirstFit);
  at<u32>(kStateBigOts + 4) = heap_alloc(kBigOtBytes, kFirstFit);
}

// A mode entry's reads: the resource file, the gear shop's extras and the screen's program,
// which stays reserved until the close.
Reservation load_files() {
  at<GameData>(mode::kGameData).gold = kDebugGold;
  heap_select_owner_tag(kOwnerTag, 0);
  const u32 size = static_cast<u32>(cd_get_aligned_file_size(kResourceFile));
  const u32 resource = heap_alloc(size, kFirstFit);
  at<u32>(kStateResourceFile) = resource;
  cd_read_file(kResourceFile, resource, 0, kReadWhole);
  cd_sync_reads(0);
  if (screen() == kGearShop) load_gear_model_program();
  const Reservation program = reserve_up_from(kScreenProgram);
  read_program(kFirstScreenFile + screen(), kScreenProgram, program);
  return program;
}

void run_screen() {
  cd_select_directory(kMenuGroup, 0);
  switch (screen()) {
    case kMainMenu:
      menu_main();
      break;
    case kMemberChange:
      member_change_main();
      break;
    case kMainMenuToField:
    case kMainMenuDisc:
      menu_main();
      mode_select_next_mode(mode::kField);
      break;
    case kNameEntry:
      name_entry_main();
      break;
    case kItemShop:
      item_shop_main();
      break;
    case kGearShop:
      gear_shop_main();
      break;
    default:
      break;
  }
}

// In the order they were taken, each marker before its reservation.
void free_files(const Reservation& program) {
  heap_free(program.marker);
  heap_free(program.block);
  if (screen() != kGearShop) return;
  heap_free(at<u32>(kStateDebugHeapMarker));
  heap_free(at<u32>(kStateDebugHeapReservation));
  heap_free(at<u32>(kStateBigOts));
  heap_free(at<u32>(kStateBigOts + 4));
}

}  // namespace

extern "C" {

void menu_state_init_buffer(u32 address) {
  MenuDisplayBuffer& b = folded<MenuDisplayBuffer>(address);
  b.draw.dtd = 1;
  b.draw.isbg = 0;
  b.draw.r0 = b.draw.g0 = b.draw.b0 = 0;
  b.disp.screen = {0, 10, 256, 216};
}

void mode_run_menu() {
  allocate_state();
  set_up_display();
  const bool entered_as_mode = debug_start() != 0;
  if (entered_as_mode) run_debug_selection();
  cd_select_directory(kMenuGroup, 0);
  Reservation program{};
  if (entered_as_mode) program = load_files();
  run_screen();
  // A direct call's caller owns what it loaded; the screen has freed MenuState and its blocks.
  if (!entered_as_mode) {
    debug_start() = 1;
    return;
  }
  free_files(program);
  debug_start() = 1;
  mode_dispatch(0);
}

}  // extern "C"
