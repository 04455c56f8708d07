// The arts list: twelve cells of learned arts in two columns (fuel arts in the left one only),
// each a name on plane 0 and its cost on plane 1 of one image, then the member's EP (or the
// gear's fuel) and maximum EP; arts the member cannot use from the menu drawn dim; the two
// list words and the member's name placed.
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "member_change/member_change.h"
#include "menu/arts/arts.h"
#include "menu/items/items.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace {

using namespace menu;
using namespace menu::arts;

constexpr s16 kImageUnits = 40;
constexpr u32 kImageBytes = 2 * kImageUnits * kTextLineHeight;
// The two columns start 24 units apart but each upload is 40 wide, so a left image runs 16 units
// into the right one's place. Cells must therefore be uploaded in rising order, the right cell of
// a row after the left.
constexpr s16 kImageX = 384, kImageRightX = 408, kImageY = 128;
constexpr s16 kRenderWidth = 36;
constexpr s32 kLabelRow = 128;
constexpr s32 kNameX[2] = {36, 172}, kNameY = 18, kLineStep = 16;
constexpr u16 kDigitCode = 16, kBlankCode = 195;
constexpr u32 kMaxDigits = 5;
constexpr s32 kOpaque = 0x80, kNamePlaneMode = 1, kFigurePlaneMode = 2;
constexpr u32 kNameTexts = 16, kFuelNameTexts = 4;
// The art tables' records.
constexpr u32 kCharacterRecords = 880, kGearRecords = 840, kFuelRecords = 1480;
constexpr u32 kFirstWord = 6;
constexpr s32 kWordRow = 1, kWordsMode = 2, kFuelWordsMode = 5;

const GameData& game_data() { return at<GameData>(mode::kGameData); }
ArtLabelBlock& block() { return folded<ArtLabelBlock>(state().arts_label_block); }
MenuTableDirectory& directory() { return folded<MenuTableDirectory>(state().table_directory); }

// Each kind has its own bit field. A fuel art exists only in even cells: cell 6 tests bit 3, and
// cell 7 is false without a test.
bool learned(s32 kind, u8 c, u32 n) {
  const CharacterSkills& s = game_data().skills[c];
  switch (kind) {
    case kCharacterArts:
      return menu_test_bit_msb_first(s.levelSkills, n) != 0;
    case kGearArts:
      return menu_test_bit_msb_first(s.unlocksB, n) != 0;
    default:
      return n % 2 == 0 && menu_test_bit_msb_first(s.flags1A, n / 2) != 0;
  }
}

// Names are numbered in blocks of 16 per character or gear, and of 4 per gear for fuel arts:
// character 2, cell 5 is 37, and gear 3, fuel cell 4 is 14.
u32 art_name(s32 kind, u8 c, u8 g, u32 n) {
  if (kind == kCharacterArts) return text_get_character_art_name(kNameTexts * c + n);
  if (kind == kGearArts) return text_get_gear_art_name(kNameTexts * g + n);
  return text_get_gear_fuel_art_name(kFuelNameTexts * g + n / 2);
}

// `digits` codes of `value`: leading blanks, then the digits (0 as one 0); rendered on plane 1.
s32 render_figure(u32 value, u32 digits, u32 image) {
  // The value must fit in the digits, or a quotient passes 9 and its code is no digit. 45 in four
  // digits becomes blank, blank, 20, 21.
  u16 codes[kMaxDigits] = {};
  s32 v = static_cast<s32>(value);
  bool written = false;
  s32 divisor = 1;
  for (u32 i = 1; i < digits; i++) divisor *= 10;
  // The last digit is left out of the loop, so a value of 0 still shows one 0. Blanks are written
  // only until the first non-zero digit; a later 0 is a real digit.
  for (u32 i = 0; i + 1 < digits; i++, divisor /= 10) {
    const s32 q = qel_mips_div(v, divisor);
    if (written || q != 0) {
      codes[i] = static_cast<u16>(kDigitCode + q);
      v -= q * divisor;
      written = true;
    } else {
      codes[i] = kBlankCode;
    }
  }
  codes[digits - 1] = static_cast<u16>(kDigitCode + v % 10);
  // Room for two bytes per code and one more to end the text.
  u8 text[2 * kMaxDigits + 1];
  text_decode_codes(address_of(codes), address_of(text), static_cast<s32>(digits));
  return window_render_text_line(address_of(text), image, kRenderWidth, 1);
}

struct Member {
  u8 c, g;
  u16 ep;  // read once, before any cell
};

// A cell's art (cells 0-11): its name, cost and usability; false for an empty cell.
bool build_art(u32 slot, const Member& m, s32 kind, u32 n, u32 image, bool& usable) {
  const ArtRecord* r = art_record(slot, kind, n);
  // A false return leaves the image and `usable` untouched, and the caller then skips the upload
  // and placing.
  if (r == nullptr || !learned(kind, m.c, n)) return false;
  ArtLabelBlock& b = block();
  b.names[n].width =
      static_cast<u8>(window_render_text_line(art_name(kind, m.c, m.g, n), image, kRenderWidth, 0));
  const bool fuel = kind == kFuelArts;
  // Fuel costs get four digits, EP costs two. The figure goes to the other plane of the image, so
  // the name just rendered stays.
  b.figures[n].width =
      static_cast<u8>(render_figure(fuel ? r->fuelCost : r->epCost, fuel ? 4 : 2, image));
  if (kind == kCharacterArts) {
    // A character art needs both the EP and its bit in the character's 16-bit mask, where bit n
    // stands for cell n.
    usable = m.ep >= r->epCost && menu_test_bit(folded<u16>(kUsableArtMasks + 2 * m.c), n) != 0;
  } else {
    // Gear arts are listed but never usable here. Among fuel arts only cell 0 can be, when the
    // gear's fuel covers the cost.
    usable = fuel && n == 0 && game_data().gears[m.g].fuel >= r->fuelCost;
  }
  return true;
}

void place_cell(u32 n, bool usable) {
  ArtLabelBlock& b = block();
  // Without this bit the label is built dim, and menu_arts_screen_set_dimmed later recognises an
  // unusable art by that colour.
  const s32 bright = usable ? kOpaque : 0;
  if (n < kArtCells) {
    MenuLabel& name = b.names[n];
    menu_label_init_quads(address_of(&name), static_cast<s32>(n), kLabelRow,
                          kNamePlaneMode | bright);
    // Cells run left to right, then down: cell 7 is in the right column of the fourth row, at x
    // 172 and y 18 + 16 * 3 = 66.
    member_change_set_rect_verts(address_of(name.verts), kNameX[n % 2],
                                 kNameY + kLineStep * static_cast<s32>(n / 2), name.width,
                                 kTextLineHeight);
    name.buffer = layout_copy();
  }
  MenuLabel& figure = b.figures[n];
  menu_label_init_quads(address_of(&figure), static_cast<s32>(n), kLabelRow,
                        kFigurePlaneMode | bright);
  member_change_set_rect_verts(
      address_of(figure.verts), table_entry(kCostXTable, static_cast<s32>(n)),
      table_entry(kCostYTable, static_cast<s32>(n)), figure.width, kTextLineHeight);
  figure.buffer = layout_copy();
  // The flag is 0x81 for a usable cell and 1 for one that is only listed;
  // menu_arts_screen_build_list writes 0 for an empty one.
  b.cell_flags[n] = static_cast<u8>(kCellFilled | (usable ? kCellUsable : 0));
}

void upload(u32 n, u32 image) {
  RECT rect = {n % 2 == 0 ? kImageX : kImageRightX,
               static_cast<s16>(kImageY + kTextLineHeight * (n / 2)), kImageUnits, kTextLineHeight};
  LoadImage(address_of(&rect), image);
  // The wait is needed because the next cell is rendered into the same buffer.
  _sync();
}

}  // namespace

namespace menu::arts {

// Slots past the party give 255, the same value as an empty slot. character_gear passes it on as
// 255, so callers need only test the final result against its limit.
u8 member_character(u32 member) {
  return member < kPartySlots ? flags().party_slot_ids[member] : kEmptySlot;
}
u8 character_gear(u8 c) { return c < kCharacters ? game_data().characters[c].gearId : kEmptySlot; }

const ArtRecord* art_record(u32 member, s32 kind, u32 n) {
  const u8 c = member_character(member);
  if (c >= kCharacters || n >= kArtCells) return nullptr;
  // Character arts are resolved before the gear is looked at, so a member without a gear still has
  // them. Cell 3 lies at 880 + 40 * 3 = 1000 bytes into the table.
  if (kind == kCharacterArts) {
    return &folded<ArtRecord>(directory().character_arts[c] + kCharacterRecords +
                              sizeof(ArtRecord) * n);
  }
  const u8 g = character_gear(c);
  if (g >= kGears) return nullptr;
  const u32 table = directory().gear_arts[g];
  if (kind == kGearArts) return &folded<ArtRecord>(table + kGearRecords + sizeof(ArtRecord) * n);
  // Cells 4 and 5 both give fuel record 2, so a record alone does not prove that a cell is filled;
  // learned and cell_flags rule out the odd ones.
  return &folded<ArtRecord>(table + kFuelRecords + sizeof(ArtRecord) * (n / 2));
}

}  // namespace menu::arts

extern "C" {

void menu_arts_screen_build_list(s32 member, s32 kind) {
  const u32 slot = static_cast<u32>(member);
  const u8 c = member_character(slot);
  // An empty slot returns before anything is allocated or any label is changed.
  if (c >= kCharacters) return;
  const Member m = {c, character_gear(c), game_data().characters[c].ep};
  const bool has_gear = m.g < kGears;
  // Cleared once: both planes of every cell are rendered over it.
  const u32 image = alloc_zeroed(kImageBytes);
  ArtLabelBlock& b = block();
  for (u32 n = 0; n < kCells; n++) {
    // Cells 12 and 13 keep this value and are drawn bright; only build_art lowers it.
    bool usable = true;
    if (n < kArtCells) {
      if (!build_art(slot, m, kind, n, image, usable)) {
        // The cell's labels keep their old contents, so this 0 is what marks it empty, and the
        // description is hidden for it.
        b.cell_flags[n] = 0;
        qel_loop_poll();
        continue;
      }
    } else if (n == kEpCell) {
      const bool fuel = kind == kFuelArts;
      // A member without a gear shows 0 fuel. Fuel gets all five digits, EP two.
      const u32 value = fuel ? (has_gear ? game_data().gears[m.g].fuel : 0) : m.ep;
      b.figures[n].width = static_cast<u8>(render_figure(value, fuel ? kMaxDigits : 2, image));
    } else {
      // The last cell holds the character's maximum EP for every kind, fuel arts included.
      b.figures[n].width =
          static_cast<u8>(render_figure(game_data().characters[c].maxEp, 2, image));
    }
    upload(n, image);
    place_cell(n, usable);
    qel_loop_poll();
  }
  heap_free(image);
  MenuState& s = state();
  const u32 shown = s.flag_block + __builtin_offsetof(MenuFlagBlock, list_screen_labels_shown);
  const s32 mode = kind == kFuelArts ? kFuelWordsMode : kWordsMode;
  for (u32 k = kFirstWord; k < kFirstWord + 2; k++) {
    menu_label_place(8, address_of(s.list_screen_labels), kFileCommandLabelXOffsets, shown,
                     static_cast<s32>(k), kWordRow, mode);
  }
  menu_name_label_layout(address_of(&b.member_name), member, kind, 1);
  // The labels are shown once they are complete; menu_arts_screen_close lowers this flag again
  // before it frees their block.
  flags().arts_labels_shown = 1;
}

}  // extern "C"
