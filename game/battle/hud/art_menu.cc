// The art menu of a member's turn: four windows, the sixteen arts' names and costs in the list
// texture, six rows of two shown at a time with a scroll marker that glides a pixel a frame,
// the highlighted art's name, figure, icons and description, the EP check and the target choice.
#include "battle/hud/menu_pages.h"
#include "battle/scene/scene.h"
#include "battle/turn/turn.h"
#include "hooks/hooks.h"
#include "mode/mode.h"
#include "runtime/runtime.h"

namespace {

using namespace battle;
using namespace battle::hud;
using namespace battle::hud::pages;

// Runs a modal loop on one Menu record held on the stack. Each pass redraws the selection or the
// list when it differs from what was last drawn, waits a frame, then hands the pressed key to
// confirm or move. A move inside the six visible rows changes the position at once; one past their
// edge posts a request in a shared byte, and check_arrival changes the top row after the shared
// scroll value has reached its target. The page block must be allocated before anything is placed
// and is given back on leaving.
constexpr u32 kArts = 16;
constexpr u32 kFirstPartyArt = 22, kFirstGearArt = 21;
// Eight rows with six in view let the top row run from 0 to 2; top 2 with position 11 is art 15.
constexpr u32 kLastTopRow = 2;
constexpr s32 kRowHeight = 16;
constexpr u32 kScrollMarkerCell = 102, kEpCell = 113;
constexpr u32 kFigureCharacter = 1;
constexpr u8 kRefusal = 79;
constexpr u8 kArtPage = 1;
// Lies outside every top row, position and scroll the menu reaches, so the first pass of the loop
// draws both parts.
constexpr s32 kNotDrawn = -1000;

// A scroll's request to the tick and what the arrival does to the top row and the position.
enum Request : u8 { kNone = 0, kForward = 1, kBack = 2, kForwardRow = 3, kBackRow = 4 };

struct Art {
  bool known = false;
  u8 cost = 0;
};

// The highlighted art is 2 * top + position, with position 0 to 11 counted inside the visible rows
// and even values in the left column. The drawn_ fields hold what is on screen, and request
// remembers the scroll under way until it arrives.
struct Menu {
  u8 slot;
  bool gear;
  u32 character;
  Art arts[kArts];
  s32 top = 0, position = 0;
  s32 frame = 4;
  u8 tick = 0;
  s32 drawn_top = kNotDrawn, drawn_position = kNotDrawn, drawn_scroll = kNotDrawn;
  Request request = kNone;
};

s32& scroll() { return at<s32>(kListPageScroll); }
u8& scroll_request() { return at<u8>(kListPageScrollRequest); }
CharacterRecord& member(u8 slot) { return combatant(slot).pilot; }
CharacterSkills& skills(u32 character) {
  return at<CharacterSkills>(mode::game_data_field(__builtin_offsetof(GameData, skills)) +
                             sizeof(CharacterSkills) * (character % kSlotCount));
}
// Gear arts and character arts start at different entries of their command tables, 21 and 22, so
// an art's number must go through here before it indexes either.
CommandDescriptor& descriptor(const Menu& m, u32 a) {
  return m.gear ? work().gearCommands[m.slot][kFirstGearArt + a]
                : work().partyCommands[m.slot][kFirstPartyArt + a];
}
u32 art_name(const Menu& m, u32 a) {
  const CharacterRecord& r = member(m.slot);
  return m.gear ? text_get_gear_art_name(a + kArts * r.gearId)
                : text_get_character_art_name(a + kArts * r.characterId);
}

void open_windows() {
  battle_window_open(0, 28, 160, 172, 56, 0, 1);
  battle_window_open(1, 32, 44, 280, 112, 0, 1);
  battle_window_open(2, 208, 164, 80, 24, 0, 1);
  battle_window_open(3, 230, 192, 76, 24, 0, 1);
}

// Quads 12 to 17 and the glyph: the EP label, EP and maximum EP; a tens place only above 9.
void place_ep(const CharacterRecord& r) {
  place_icon(12, 168, 166, 6);
  place_icon(13, 236, 198, 5);
  // With EP 7 of 24, the 7 takes quad 15 at x 268 and quad 14 is left unplaced; 24 takes quads 16
  // and 17 at x 284 and 292.
  const u32 values[2] = {r.ep, r.maxEp};
  for (u32 k = 0; k < 2; ++k) {
    const s32 x = static_cast<s32>(260 + 24 * k);
    if (values[k] > 9) place_digit(14 + 2 * k, x, 198, values[k] / 10);
    place_digit(15 + 2 * k, x + 8, 198, values[k] % 10);
  }
  battle_build_glyph(kEpCell, address_of(page().glyph), 280, 209);
  page().extra_buffer = static_cast<u8>(drawing_buffer());
}

// Fills the list texture once for all eight rows; scrolling later just moves the part of it that
// is shown. An unknown art keeps cost 0 and gets blank cells, so its place in the grid stays.
void build_list(Menu& m) {
  const u32 blank = cleared_text_image(kDescriptionColumns);
  at<u32>(kBlankTextImage) = blank;
  upload(960, 0, 60, kTextRows, blank);
  const u16 learned = m.gear ? skills(m.character).unlocksB : skills(m.character).levelSkills;
  for (u32 a = 0; a < kArts; ++a) {
    m.arts[a].known = battle_is_flag_in_mask(learned, a) != 0;
    m.arts[a].cost = m.arts[a].known ? descriptor(m, a).cost : 0;
  }
  u32 names[kArts];
  for (u32 a = 0; a < kArts; ++a) {
    const Art& art = m.arts[a];
    // Art 5 is column 1 of the third row: its cell starts at x 926, y 288, its name is written at
    // y 290, and its cost digits go to x 976 and 978.
    const s16 c = static_cast<s16>(a % 2), y = static_cast<s16>(256 + kRowHeight * (a / 2));
    names[a] = cleared_text_image(kNameColumns);
    upload(static_cast<s16>(896 + 30 * c), y, 27, 16, blank);
    if (art.known) {
      window_render_text_line(art_name(m, a), names[a], kNameColumns, 0);
      upload(static_cast<s16>(896 + 30 * c), static_cast<s16>(y + 2), 30, kTextRows, names[a]);
    }
    // This strip is wide enough to clear the cost cells of both columns, so it is done once a row,
    // before either column's digits are written.
    if (c == 0) upload(960, y, 27, 16, blank);
    upload(static_cast<s16>(960 + 16 * c), static_cast<s16>(y + 2), 6, kTextRows,
           art.cost < 10 ? blank : digit_image(art.cost / 10u));
    // The units place depends on known, not on the cost, so a known art that costs 0 still shows a
    // 0.
    upload(static_cast<s16>(962 + 16 * c), static_cast<s16>(y + 2), 6, kTextRows,
           art.known ? digit_image(art.cost % 10u) : blank);
  }
  place_ep(member(m.slot));
  for (const u32 image : names) heap_free(image);
  heap_free(blank);
}

void open_menu(Menu& m) {
  // The scroll value and request are shared and outlive the menu, so they are reset before the
  // loop compares them with what was drawn.
  scroll() = 0;
  scroll_request() = 0;
  ui().command_glyphs_shown = 0;
  open_windows();
  battle_alloc_list_page_block();
  battle_upload_command_name_images();
  battle_build_message_frame(48, 152, 56, 12);
  build_list(m);
  battle_wait_frame();
  for (POLY_FT4& copy : page().quads[4]) copy.clut = plane_clut(0);
  page().image_shown = 1;
  ui().page_kind = kArtPage;
  battle_show_direction_arrows();
}

// Character 1's figure: ether plus the art's accuracy in a byte, at most 100, its places from
// the hundreds on, blanks left out.
void place_figure(const Menu& m, u32 a) {
  const u32 sum =
      (member(m.slot).ether + work().partyCommands[m.slot][kFirstPartyArt + a].accuracy);
  // The byte is cut before the cap: a sum of 150 shows as 100, while 260 becomes 4 and shows as 4.
  const u32 figure = sum & 0xFF;
  battle_split_decimal_digits(figure < 100 ? figure : 100);
  ListPageBlock& p = page();
  for (u32 k = 0; k < 3; ++k) {
    const u8 digit = at<u8>(kDecimalDigits + kDecimalPlaces - 3 + k);
    if (digit == kBlankPlace) continue;
    // Quads are taken in sequence while x follows the decimal place: 75 puts its 7 in quad 5 at x
    // 148 and its 5 in quad 6 at x 156.
    place_digit(5 + p.selection_digit_count, static_cast<s32>(140 + 8 * k), 166, digit);
    ++p.selection_digit_count;
  }
}

// Rebuilds everything that depends on the highlighted art. For an unknown art it just clears
// selection_shown, so the old quads stay as they were but are marked hidden.
void draw_selection(const Menu& m) {
  const u32 a = static_cast<u32>(2 * m.top + m.position);
  ListPageBlock& p = page();
  if (!m.arts[a].known) {
    p.selection_shown = 0;
    return;
  }
  battle_quad_place(quad(4), 32, 164, static_cast<s32>(120 * (a % 2)),
                    static_cast<s32>(kRowHeight * (a / 2)), 96, 16);
  // Must be cleared before place_figure, which uses it as the next free quad; for other characters
  // it stays 0.
  p.selection_digit_count = 0;
  if (at<u8>(kPartyCharacterIds + m.slot) == kFigureCharacter) place_figure(m, a);
  const u16 targeting = descriptor(m, a).state;
  place_icon(10, 218, 170, side_icon(targeting));
  const u32 range = targeting & kTargetHighlightMode;
  place_icon(11, 254, 170, range == 1 ? 13 : range == 2 ? 21 : 12);
  const u32 table = at<u32>(kCommandMenuModuleBlock);
  // The descriptions are grouped by gear id in a gear and by character otherwise. Each group has
  // 32 entries, two lines for each of 16 arts: art 5 of group 3 uses entries 106 and 107.
  const u32 x =
      m.gear ? at<CharacterRecord>(mode::game_data_field(__builtin_offsetof(GameData, characters)) +
                                   sizeof(CharacterRecord) * (m.character % kSlotCount))
                   .gearId
             : m.character;
  const u32 image = cleared_text_image(kDescriptionColumns);
  s32 widths[2];
  // Both lines are rendered into one image, told apart by the line number, so a single upload
  // carries the two.
  for (u32 line = 0; line < 2; ++line) {
    widths[line] = window_render_text_line(text_get_resource_entry(table, 2 * a + 32 * x + line),
                                           image, kDescriptionColumns, line);
  }
  upload(960, 0, 60, kTextRows, image);
  battle_quad_place_text_row(quad(8), 48, 182, 0, 0, widths[0] & 0xFF);
  battle_quad_place_text_row(quad(9), 48, 198, 0, 0, widths[1] & 0xFF);
  heap_free(image);
  p.detail_buffer = static_cast<u8>(drawing_buffer());
  p.selection_shown = 1;
}

void draw_list(s32 s) {
  BattleUi& u = ui();
  u.page_glyph_count = 0;
  // The marker is a column of eight glyphs 8 pixels apart, moved down by the scroll itself: it
  // starts at y 56 for scroll 0 and at y 88 for scroll 32.
  for (s32 k = 0; k < 8; ++k) {
    u.page_glyph_count += battle_build_glyph(
        kScrollMarkerCell, address_of(graphics().page_glyphs) + kPartPairBytes * u.page_glyph_count,
        32, s + 56 + 8 * k);
  }
  u.page_glyphs_buffer = static_cast<u8>(drawing_buffer());
  u.page_glyphs_shown = 1;
  set_clut(0, 0);
  set_clut(1, 0);
  // Screen places stay fixed and the scroll is the texture row. At scroll 32 the 96 rows shown run
  // from 32 to 127, the last six of the eight art rows.
  battle_quad_place(quad(0), 52, 52, 0, s, 96, 96);
  battle_quad_place(quad(1), 184, 52, 120, s, 96, 96);
  battle_quad_place(quad(2), 156, 52, 0, s, 16, 96);
  battle_quad_place(quad(3), 288, 52, 64, s, 16, 96);
  page().image_buffer = static_cast<u8>(drawing_buffer());
}

void ask_scroll(Menu& m, Request r) {
  m.request = r;
  scroll_request() = r;
}

// Keys 0 and 2 step one art forward or back, 1 and 3 one row down or up, stopping at the ends of
// the list. Other keys change nothing, so a refused confirm can pass through here.
void move(Menu& m, u8 key) {
  const s32 a = 2 * m.top + m.position;
  switch (key) {
    case 0:
      if (a == 15) break;
      if (m.position == 11)
        ask_scroll(m, kForward);
      else
        ++m.position;
      break;
    case 1:
      if (a > 13) break;
      // The position is kept while the list scrolls: from top 0, position 10, the arrival makes
      // top 1 and art 10 becomes art 12, in the same column.
      if (m.position > 9)
        ask_scroll(m, kForwardRow);
      else
        m.position += 2;
      break;
    case 2:
      if (m.top == 0 && m.position == 0) break;
      if (m.position == 0)
        ask_scroll(m, kBack);
      else
        --m.position;
      break;
    case 3:
      if (a < 2) break;
      if (m.position < 2)
        ask_scroll(m, kBackRow);
      else
        m.position -= 2;
      break;
  }
}

// A forward scroll arrives on the next row, a backward one a pixel past it; the scroll is then
// set to the row and the row change the key asked for is made.
void check_arrival(Menu& m) {
  if (m.request == kNone) return;
  const bool forward = m.request == kForward || m.request == kForwardRow;
  // Going back from top 1 the target is 0, and the wait ends at scroll -1, which is then put back
  // to 0.
  const s32 target = kRowHeight * (m.top + (forward ? 1 : -1));
  if (forward ? scroll() < target : scroll() >= target) return;
  scroll() = target;
  scroll_request() = 0;
  m.top += forward ? 1 : -1;
  // A single step across the edge also changes column: from art 11 the new top 1 with position 10
  // gives art 12, and back from art 2 the new top 0 with position 1 gives art 1.
  if (m.request == kForward) m.position = 10;
  if (m.request == kBack) m.position = 1;
  m.request = kNone;
  if (m.top < 0) m.top = 0;
  if (m.top > static_cast<s32>(kLastTopRow)) m.top = kLastTopRow;
}

// Undoes the hiding done by confirm when the target choice is given up. The windows were not
// closed, so setting their shown flags is enough; the camera and highlight return to the
// remembered target.
void show_menu_again(const Menu& m) {
  BattleUi& u = ui();
  u.arrows_shown = 0;
  u.cursor_glyphs_shown = u.list_glyphs_shown = u.page_glyphs_shown = 1;
  for (u32 w = 0; w < 4; ++w) u.window_shown[w] = 1;
  u.page_kind = kArtPage;
  const u32 target = turn_state().slots[m.slot].targetSlot;
  battle_camera_start_move(static_cast<s32>(slot_bit(m.slot) | slot_bit(target)));
  battle_highlight_slots(static_cast<u16>(slot_bit(target)));
}

// 1 once the art is chosen and paid for, 0 to go on browsing.
bool confirm(const Menu& m) {
  const u32 a = static_cast<u32>(2 * m.top + m.position);
  CharacterRecord& r = member(m.slot);
  // Known is tested as well as EP because an unknown art has cost 0, which any EP would meet.
  if (!m.arts[a].known || r.ep < m.arts[a].cost) {
    battle_play_menu_sound(kRefusal);
    return false;
  }
  battle_hide_command_windows(1);
  ui().arrows_shown = 1;
  if (battle_choose_target(descriptor(m, a).state, m.slot, 0) == 0) {
    show_menu_again(m);
    return false;
  }
  // EP is taken after the target choice has succeeded, so backing out of it costs nothing.
  r.ep = static_cast<u16>(r.ep - m.arts[a].cost);
  // Stores the art's number from 0 to 15, without the table offset that descriptor adds.
  turn_state().chosenArt = static_cast<u8>(a);
  return true;
}

u32 leave(u32 result) {
  battle_hide_command_windows(result);
  battle_release_list_page_block();
  battle_hide_direction_arrows();
  for (u8 w = 0; w < 4; ++w) battle_window_close(w);
  return result;
}

}  // namespace

// Returns 1 when an art was chosen and paid for, and 0 when key 5 leaves the menu or the slot is
// not a party slot; in the latter case nothing is opened.
extern "C" u32 battle_art_menu_run(u8 slot) {
  if (slot >= kPartySlotCount) return 0;
  Menu m{};
  m.slot = slot;
  m.gear = at<SlotFlags>(kSlotFlags + sizeof(SlotFlags) * slot).unk1 != 0;
  m.character = at<u8>(kPartyCharacterIds + slot);
  open_menu(m);
  for (;;) {
    if (m.top != m.drawn_top || m.position != m.drawn_position) {
      draw_selection(m);
      m.drawn_top = m.top;
      m.drawn_position = m.position;
    }
    if (scroll() != m.drawn_scroll) {
      draw_list(scroll());
      m.drawn_scroll = scroll();
    }
    battle_animate_cursor_glyph(m.position % 2 == 0 ? 42 : 174, 56 + kRowHeight * (m.position / 2),
                                address_of(&m.frame), address_of(&m.tick));
    battle_wait_frame();
    const u8 key = pressed_key();
    if (key == 5) return leave(0);
    if (key == 4 && confirm(m)) return leave(1);
    move(m, key);
    check_arrival(m);
    qel_loop_poll();
  }
}
