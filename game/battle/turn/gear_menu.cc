// The gear command menu of a member fighting in its gear: the menu's text file read once a
// turn, the four fuel arts listed by their learned bits and seals with their fuel costs, the
// cursor passes with the entry's title, target icons and description, and the confirm through
// the target choice that pays the fuel and hands the art on, or the cancel.
#include "battle/hud/hud.h"
#include "battle/hud/menu_pages.h"
#include "battle/scene/scene.h"
#include "battle/setup/setup.h"
#include "battle/turn/turn.h"
#include "dialogue/dialogue.h"
#include "dispatch/routines.h"
#include "hooks/hooks.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/system.h"

namespace battle {
namespace {

// Runs one member's four-entry art menu as a loop of one frame per pass. open_menu lays out the
// names and costs once; after that show_entry refreshes the detail panel only when the cursor has
// moved, and confirm or close_menu ends the loop. Usability and cost are read again from the live
// records at each step, not taken from the opening list. The quads live in the list page block, so
// they may be placed only between its allocation in open_menu and its release in close_menu.
constexpr u32 kEntries = 4, kFirstGearArt = 37, kChosenArtBase = 16;
constexpr u32 kMenuTextFile = 3;
constexpr s32 kPlainRead = 128;
constexpr u8 kAbsent = 255;
// Index of each entry's mask in the table of 16-bit seal masks: entry 0 reads byte offset 2 * 13 =
// 26, while entry 3 breaks the run and reads offset 6.
constexpr u32 kSealOf[kEntries] = {13, 14, 15, 3};
constexpr u32 kLearnedBits = 26;  // CharacterSkills +26
constexpr u32 kNameColumns = 27, kDescriptionColumns = 57;
constexpr u32 kTextImageRows = 13;

// Bytes of the HUD record.
constexpr u32 kUiMenuFileLoaded = 150, kUiPanelDrawn = 203, kUiPanelShape = 183;
constexpr u32 kUiChoosing = 198;
constexpr u32 kUiPanelBytes[6] = {158, 157, 156, 178, 177, 176};
constexpr u8 kPanelShape = 4;

// The list page: quad pairs at these offsets, then its control bytes.
constexpr u32 kListPage = 41520;  // BattleGraphics +41520: the list page block
// A quad has a twin kQuadBytes further on for the other drawing buffer, so the costs quad is at
// 160 or 200 depending on the buffer bit.
constexpr u32 kNamesQuad = 0, kCostsQuad = 160, kTitleQuad = 320, kLineQuads[2] = {640, 720};
constexpr u32 kSideIconQuad = 800, kRangeIconQuad = 880, kQuadBytes = 40, kQuadClut = 14;
constexpr u32 kListBuffer = 1640, kListShown = 1641, kPanelBuffer = 1642, kPanelShown = 1643;

constexpr u8 kRefusal = 79;
enum Key : u8 { kDownKey = 1, kUpKey = 3, kConfirmKey = 4, kCancelKey = 5 };

struct Rect {
  u16 x, y, w, h;
};
constexpr Rect kDescriptionRect = {960, 0, 60, 13};

// Laid directly over the icon table in memory and used as its stride, so the four bytes and their
// order must stay as they are.
struct IconCell {
  u8 w, alternate, u, v;
};

struct Entry {
  u8 code = kAbsent;
  u16 cost = 0;
};

u8& ui(u32 offset) { return folded<u8>(at<u32>(kUi) + offset); }
u32 list_page() { return at<u32>(at<u32>(kGraphics) + kListPage); }
u32 buffer() { return at<u32>(kDrawingBufferByte) & 1; }
u32 quad(u32 offset) { return list_page() + offset + kQuadBytes * buffer(); }
u8& page_byte(u32 offset) { return folded<u8>(list_page() + offset); }
// Entries 0 to 3 are descriptors 37 to 40. For these, hudState is the fuel cost and state holds
// the targeting flags.
CommandDescriptor& descriptor(u8 member, u32 n) {
  return work().gearCommands[member][kFirstGearArt + n];
}
u8 gear_id(u8 member) { return combatant(member).pilot.gearId; }

void upload(const Rect& r, u32 image) { battle_upload_image_and_wait(address_of(&r), image); }

// The three extra columns make the image fill its upload rectangle: 27 columns give 2 * 13 * 30 =
// 780 bytes, a 30 by 13 block of 16-bit words. The caller frees it.
u32 cleared_image(u32 columns) {
  const u32 image = battle_heap_alloc_text_image(static_cast<s32>(columns));
  libc_memset(image, static_cast<s32>(2 * kTextImageRows * (columns + 3)));
  return image;
}

// Bit n of the learned word must be set and none of the entry's seal bits may stand in the pilot's
// first status word. Fuel is not looked at here; confirm checks it.
bool usable(u8 member, u32 n) {
  const u16 learned =
      folded<u16>(mode::game_data_field(__builtin_offsetof(GameData, skills)) +
                  sizeof(CharacterSkills) * at<u8>(kPartyCharacterIds + member) + kLearnedBits);
  const u16 statuses = combatant(member).pilot.statusWords[0];
  return battle_is_flag_in_mask(learned, n) != 0 &&
         (statuses & at<u16>(setup::kCommandSealBits + 2 * kSealOf[n])) == 0;
}

void read_menu_file() {
  if (ui(kUiMenuFileLoaded) != 0) return;
  // Earlier reads finish before the directory changes, and the directory is chosen before the size
  // is asked for, since the file number is looked up in it. The flag is set only after the second
  // wait, when the block is complete.
  battle_cd_wait_for_reads();
  battle_cd_select_menu_directory();
  const s32 size = cd_get_aligned_file_size(kMenuTextFile);
  const u32 block = battle_heap_alloc(static_cast<u32>(size), heap::kFirstFit);
  at<u32>(kCommandMenuFile3Block) = block;
  cd_read_file(kMenuTextFile, block, 0, kPlainRead);
  battle_cd_wait_for_reads();
  ui(kUiMenuFileLoaded) = 1;
}

// Up to four digits, leading zeros blank and the ones always shown for a present entry.
void upload_cost(u32 row, const Entry& e, u32 blank) {
  s32 v = e.cost;
  bool leading = true;
  const s32 divisors[3] = {1000, 100, 10};
  // A cost of 250 gives blank, 2, 5, 0: the first zero is still leading, the last is the ones
  // place. An absent entry has cost 0 and leaves all four places blank.
  for (u32 k = 0; k < kEntries; ++k) {
    s32 digit;
    bool shown;
    if (k < 3) {
      digit = v / divisors[k];
      shown = !(leading && digit == 0);
      if (shown) v -= digit * divisors[k];
    } else {
      digit = v % 10;
      shown = e.code != kAbsent;
    }
    leading = leading && !shown;
    // The range test keeps the index within the ten digit images, since a cost of 10000 or more
    // would give a first digit above 9.
    const u32 image = shown && digit >= 0 && digit < 10
                          ? at<u32>(kDigitTextImages + 4 * static_cast<u32>(digit))
                          : blank;
    // Each image is 6 wide but the places are only 2 apart, so the order from left to right
    // matters: a later digit overwrites the tail of the one before.
    upload({static_cast<u16>(960 + 2 * k), static_cast<u16>(258 + 16 * row), 6, 13}, image);
  }
}

void open_menu(u8 member, Entry (&entries)[kEntries]) {
  read_menu_file();
  const u8 gear = gear_id(member);
  for (u32 n = 0; n < kEntries; ++n) {
    entries[n] = {};
    if (!usable(member, n)) continue;
    // Names run four to a gear: entry 3 of gear 2 has code 11.
    entries[n] = {static_cast<u8>(gear * 4 + n), descriptor(member, n).hudState};
  }
  ui(kUiPanelDrawn) = 0;
  battle_window_open(0, 116, 160, 172, 56, 0, 1);
  battle_window_open(1, 132, 76, 156, 80, 0, 1);
  battle_window_open(2, 28, 160, 80, 24, 0, 1);
  battle_alloc_list_page_block();
  battle_upload_command_name_images();
  // Sized for the description, the largest area, so the same blank also covers the smaller name
  // and cost cells. It is freed only after the last upload that reads it.
  const u32 blank = cleared_image(kDescriptionColumns);
  at<u32>(hud::pages::kBlankTextImage) = blank;
  upload(kDescriptionRect, blank);
  u32 images[kEntries];
  for (u32 n = 0; n < kEntries; ++n) {
    images[n] = cleared_image(kNameColumns);
    const u16 y = static_cast<u16>(256 + 16 * n);
    upload({896, y, 27, 16}, blank);
    if (entries[n].code != kAbsent) {
      window_render_text_line(text_get_gear_fuel_art_name(entries[n].code), images[n], kNameColumns,
                              0);
      upload({896, static_cast<u16>(y + 2), 30, 13}, images[n]);
    }
    upload({960, y, 27, 16}, blank);
    upload_cost(n, entries[n], blank);
    qel_loop_poll();
  }
  for (const u32 image : images) heap_free(image);
  heap_free(blank);
  battle_quad_place(quad(kNamesQuad), 148, 84, 0, 0, 96, 64);
  battle_quad_place(quad(kCostsQuad), 252, 84, 0, 0, 32, 64);
  folded<u16>(quad(kNamesQuad) + kQuadClut) = at<u16>(text::kPlane0Clut);
  page_byte(kListBuffer) = static_cast<u8>(buffer());
  page_byte(kListShown) = 1;
  ui(kUiPanelShape) = kPanelShape;
  battle_show_direction_arrows();
}

void place_icon(u32 offset, s32 x, u32 cell) {
  const IconCell& c = at<IconCell>(hud::kIconCells + sizeof(IconCell) * cell);
  const u32 q = quad(offset);
  battle_quad_place_text_row(q, x, 166, c.u, c.v, c.w);
  folded<u16>(q + kQuadClut) = at<u16>(c.alternate != 0 ? text::kPlane1Clut : text::kPlane0Clut);
}

void show_entry(u8 member, u32 cursor) {
  if (!usable(member, cursor)) {
    page_byte(kPanelShown) = 0;
    return;
  }
  // The title is cut from the name list already uploaded, 16 rows per entry, so cursor 2 starts at
  // row 32 and no text is rendered again.
  battle_quad_place(quad(kTitleQuad), 124, 164, 0, static_cast<s32>(16 * cursor), 96, 16);
  const u16 flags = descriptor(member, cursor).state;
  place_icon(kSideIconQuad, 36,
             (flags & kTargetActorOnly) != 0   ? 9
             : (flags & kTargetEnemySide) != 0 ? 7
                                               : 8);
  const u32 range = flags & kTargetHighlightMode;
  place_icon(kRangeIconQuad, 72, range == 1 ? 13 : range == 2 ? 21 : 12);
  const u32 image = cleared_image(kDescriptionColumns);
  const u32 text = at<u32>(kCommandMenuFile3Block);
  const u32 line = gear_id(member) * 8 + 2 * cursor;
  s32 widths[2];
  for (u32 plane = 0; plane < 2; ++plane) {
    widths[plane] = window_render_text_line(text_get_resource_entry(text, line + plane), image,
                                            kDescriptionColumns, plane);
  }
  upload(kDescriptionRect, image);
  for (u32 plane = 0; plane < 2; ++plane) {
    battle_quad_place_text_row(quad(kLineQuads[plane]), 136, static_cast<s32>(182 + 16 * plane), 0,
                               static_cast<s32>(13 * plane), widths[plane]);
  }
  heap_free(image);
  page_byte(kPanelBuffer) = static_cast<u8>(buffer());
  page_byte(kPanelShown) = 1;
}

// Both callers leave the menu loop right after this, as the list page must not be written once
// released.
void close_menu(u32 hide) {
  battle_gear_menu_hide_windows(hide);
  battle_release_list_page_block();
  battle_hide_direction_arrows();
  for (u8 w = 0; w < 3; ++w) battle_window_close(w);
}

// 1 once the art has been handed on, 0 to go on with the cursor passes.
bool confirm(u8 member, u32 cursor) {
  const u16 cost = descriptor(member, cursor).hudState;
  GearRecord& gear = combatant(member).gear;
  // Fuel equal to the cost is enough and leaves 0.
  if (gear.fuel < cost || !usable(member, cursor)) {
    battle_play_menu_sound(kRefusal);
    return false;
  }
  battle_gear_menu_hide_windows(1);
  ui(kUiChoosing) = 1;
  if (battle_choose_target(descriptor(member, cursor).state, member, 0) == 0) {
    ui(kUiChoosing) = 0;
    // The cursor has not moved, so the loop will not call show_entry again; the panel state has to
    // be put back here.
    for (const u32 b : kUiPanelBytes) ui(b) = 1;
    ui(kUiPanelShape) = kPanelShape;
    const u8 target = turn_state().slots[member].targetSlot;
    const u32 target_bit = target == kNoSlot ? 0 : battle_get_slot_bit(target);
    battle_camera_start_move(static_cast<s32>(battle_get_slot_bit(member) | target_bit));
    battle_highlight_slots(static_cast<u16>(target_bit));
    return false;
  }
  // Paid only once a target has been chosen, so backing out of the choice costs nothing.
  gear.fuel = static_cast<u16>(gear.fuel - cost);
  turn_state().chosenArt = static_cast<u8>(cursor + kChosenArtBase);
  close_menu(1);
  battle_execute_chosen_art(member);
  return true;
}

}  // namespace
}  // namespace battle

using namespace battle;

extern "C" void battle_gear_command_menu_run(u8 member) {
  if (member >= kPartySlotCount) return;
  Entry entries[kEntries];
  open_menu(member, entries);
  // 255 matches no cursor position, which makes the first pass draw the panel.
  u32 cursor = 0, shown = kAbsent;
  s32 frame = 4;
  u8 tick = 0;
  for (;;) {
    if (cursor != shown) {
      show_entry(member, cursor);
      shown = cursor;
    }
    battle_animate_cursor_glyph(140, static_cast<s32>(88 + 16 * cursor), address_of(&frame),
                                address_of(&tick));
    battle_wait_frame();
    switch (pressed_key()) {
      case kDownKey:
        // The cursor stops at either end and does not wrap.
        if (cursor < kEntries - 1) ++cursor;
        break;
      case kUpKey:
        if (cursor > 0) --cursor;
        break;
      case kConfirmKey:
        if (confirm(member, cursor)) return;
        break;
      case kCancelKey:
        close_menu(0);
        turn_state().menuState = 24;
        return;
    }
    qel_loop_poll();
  }
}
