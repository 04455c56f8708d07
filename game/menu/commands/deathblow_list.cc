// The status command's deathblow list: the thirteen deathblows of a member, each with its name
// once learned or half way there, a gauge of the progress and the figure in percent; events 9
// and 10 step among the members that have deathblows, 5 leaves.
//
// The choices this list makes of its own: every row shows its gauge and its figure from x 266 (no
// row takes a single-code figure); the gauge's right edge is 212 + 48 × p / 100, the width of
// the three frame cells; the frame cells are bytes 0 to 2 of the row's cell entry, at x 212, 228
// and 244, and byte 3 marks the gauge's right edge on a row whose name is shown; a cell byte of
// 255 draws nothing, byte 4 is not read; event 6 does nothing.
#include "dialogue/dialogue.h"
#include "gear_shop/gear_shop.h"
#include "hooks/hooks.h"
#include "member_change/member_change.h"
#include "menu/commands/commands.h"
#include "menu/sheet_cells.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"

namespace menu::commands {

namespace {

// Drives a member's deathblow list from opening to closing. deathblow_open allocates the block
// that holds all labels, gauges and cells; each deathblow_pass then runs a frame, rebuilds the
// thirteen rows if the slot changed, and handles one input event. A row takes its progress from
// deathblow_row, renders its text into a shared work buffer, uploads that and places the sprites
// in the block. Closing frees the block, so no further pass may run after one has returned false.
constexpr u8 kNoCell = 255;
constexpr u32 kFrameCells = 3, kMarkCell = 3, kRowCells = 5;
constexpr s32 kFirstCellX = 212, kCellStep = 16, kGaugeSpan = 48;
constexpr s32 kNameX = 92, kFigureX = 266, kFirstRowY = 31, kGaugeTop = 35, kGaugeBottom = 43;
constexpr s32 kRenderWidth = 36;
constexpr s16 kImageX = 384, kOddImageX = 408, kImageY = 128, kImageUnits = 40;
// Image widths are counted in 16-bit units, hence the factor 2: 40 units make 80 bytes a line.
constexpr u32 kImageBytes = 2 * kImageUnits * kTextLineHeight;
constexpr u32 kCodesBytes = 8, kTextBytes = 8;
constexpr s32 kNameMode = 0x81, kFigureMode = 0x82, kImageRow = 128;
constexpr u8 kCodeBlank = 195, kCodeDigits = 16;
constexpr u32 kUseCounts = 144;  // CharacterRecord u16[7]
constexpr u8 kNoMember = 255, kFirstNoDeathblows = 7, kSecondNoDeathblows = 8;
constexpr s32 kPanel = 2;

bool eligible(u8 character) {
  return character != kFirstNoDeathblows && character != kSecondNoDeathblows &&
         character != kNoMember;
}

s32 row_y(u32 e) { return kFirstRowY + kTextLineHeight * static_cast<s32>(e); }

void draw_row_cells(MenuDeathblowBlock& b, u32 e, s32 gauge_right, bool marked) {
  const u8 copy = layout_copy();
  const u32 entry = kDeathblowCellEntries + kRowCells * e;
  // A reference into the block: each cell drawn raises it, so the next one is appended after the
  // parts already written.
  u8& count = b.cell_counts[e];
  count = 0;
  const auto draw = [&](u8 cell, s32 x) {
    if (cell == kNoCell) return;
    // A cell of more parts than the row has pairs left is not drawn (the sheet is disc data).
    count = static_cast<u8>(count + draw_sheet_cell(cell, address_of(b.cells[e][count]),
                                                    kRowCells - count, x, row_y(e)));
  };
  for (u32 k = 0; k < kFrameCells; k++) {
    draw(folded<u8>(entry + k), kFirstCellX + kCellStep * static_cast<s32>(k));
  }
  if (marked) draw(folded<u8>(entry + kMarkCell), gauge_right);
  // Set last, so the row's buffer index changes only once its cells are laid out.
  b.cell_buffers[e] = copy;
}

void place_gauge(MenuDeathblowBlock& b, u32 e, s32 right) {
  const u8 copy = layout_copy();
  POLY_G4& g = b.gauges[e][copy];
  const s16 top = static_cast<s16>(kGaugeTop + kTextLineHeight * static_cast<s32>(e));
  const s16 bottom = static_cast<s16>(kGaugeBottom + kTextLineHeight * static_cast<s32>(e));
  g.x0 = g.x2 = kFirstCellX;
  g.x1 = g.x3 = static_cast<s16>(right);
  g.y0 = g.y1 = top;
  g.y2 = g.y3 = bottom;
  b.gauge_shown[e] = 1;
  b.gauge_buffers[e] = copy;
}

void place_label(MenuLabel& l, s32 image, s32 mode, s32 x, s32 y, s32 width) {
  menu_label_init_quads(address_of(&l), image, kImageRow, mode);
  l.width = static_cast<u8>(width);
  const u8 copy = layout_copy();
  set_line_corners(l.quads[copy], x, y, width);
  l.buffer = copy;
}

void build_row(MenuDeathblowBlock& b, u32 c, u32 e, u32 work) {
  // One allocation is split into three parts: the image, the 16-bit codes, then the decoded text.
  const u32 image = work, codes = work + kImageBytes, text = codes + kCodesBytes;
  const DeathblowRow row = deathblow_row(b.requirements, c, e);
  const u32 p = row.progress;
  const bool named = row.named;
  // All thirteen rows share this buffer; without the wipe, a row with no name would upload the
  // previous row's name.
  libc_memset(image, static_cast<s32>(kImageBytes));
  s32 name_width = 0;
  if (named) {
    name_width =
        window_render_text_line(text_get_system_resource_entry(c, e), image, kRenderWidth, 0);
  }
  u8 figure[3];
  deathblow_percent_codes(p, figure);
  // The byte codes are widened to 16 bits for the decoder; three of them take 6 of the 8 bytes
  // reserved.
  for (u32 k = 0; k < 3; k++) folded<u16>(codes + 2 * k) = figure[k];
  text_decode_codes(codes, text, 3);
  const s32 figure_width = window_render_text_line(text, image, kRenderWidth, 1);
  // Two rows share each image line. Row 5 goes to x 408, two text lines below the top. The odd
  // rectangle starts 24 units into the 40-unit even one, so rows have to be uploaded in ascending
  // order: the odd row replaces the even row's last 16 units, not the reverse.
  RECT rect{e % 2 == 0 ? kImageX : kOddImageX,
            static_cast<s16>(kImageY + kTextLineHeight * static_cast<s32>(e / 2)), kImageUnits,
            kTextLineHeight};
  LoadImage(address_of(&rect), image);
  // LoadImage only queues the transfer, and the next row wipes the buffer it reads from.
  _sync();
  const s32 y = row_y(e);
  place_label(b.names[e], static_cast<s32>(e), kNameMode, kNameX, y, name_width);
  place_label(b.figures[e], static_cast<s32>(e), kFigureMode, kFigureX, y, figure_width);
  b.row_shown[e] = 1;
  // The division rounds down: 33 percent gives 212 + 15 = 227, 50 gives 236 and 100 gives 260.
  const s32 right = kFirstCellX + kGaugeSpan * static_cast<s32>(p) / 100;
  place_gauge(b, e, right);
  draw_row_cells(b, e, right, named);
}

}  // namespace

void build_deathblow_rows(s32 slot) {
  MenuDeathblowBlock& b = folded<MenuDeathblowBlock>(state().deathblow_block);
  const u8 id = flags().party_slot_ids[slot];
  // An id outside the eleven characters falls back to character 0, keeping the table and record
  // lookups in range.
  const u32 c = id < 11 ? id : 0;
  b.gauge_shown[0] = 0;
  const u32 work = alloc_zeroed(kImageBytes + kCodesBytes + kTextBytes);
  for (u32 e = 0; e < kDeathblows; e++) build_row(b, c, e, work);
  heap_free(work);
  menu_name_label_layout(address_of(&b.member_name_label), slot, 0, 2);
  // Raised after the rows are filled, so on the first build the list is not shown from an empty
  // block.
  flags().deathblow_shown = 1;
}

namespace {

void open_list() {
  MenuState& s = state();
  MenuFlagBlock& f = flags();
  s.deathblow_block = alloc_zeroed(sizeof(MenuDeathblowBlock));
  menu_load_or_release_data_set(kDataSetDeathblows);
  menu_label_render_table(2, address_of(s.deathblow_labels), kDeathblowLabelIds);
  menu_label_place(2, address_of(s.deathblow_labels), kFileCommandLabelXOffsets,
                   address_of(f.deathblow_labels_shown), 0, 0, 4);
  menu_panel_open(kPanel, 68, 10, 228, 196, 0, 1, 0);
  f.play_time_shown = 0;
  f.panel_shown[1] = 0;
  u32 members = 0;
  for (u32 k = 0; k < kPartySlots; k++) {
    if (eligible(f.party_slot_ids[k])) members++;
    qel_loop_poll();
  }
  // With fewer than two eligible members there is nobody to step to, so the marks are switched off
  // again below.
  menu_member_marks_show(3, 0);
  // After the marks, which would show them again.
  if (members < 2) f.member_marks_shown = 0;
  MenuDeathblowBlock& b = folded<MenuDeathblowBlock>(s.deathblow_block);
  for (u32 e = 0; e < kDeathblows; e++) {
    for (u32 copy = 0; copy < 2; copy++) {
      POLY_G4& g = b.gauges[e][copy];
      SetPolyG4(address_of(&g));
      // Green at the two top corners fading to black at the bottom. Colours are set once for both
      // copies, since place_gauge later writes only the corners.
      g.r0 = g.b0 = g.r1 = g.b1 = 0;
      g.g0 = g.g1 = 255;
      g.r2 = g.g2 = g.b2 = g.r3 = g.g3 = g.b3 = 0;
    }
    qel_loop_poll();
  }
}

void close_list() {
  MenuState& s = state();
  MenuFlagBlock& f = flags();
  qel_loop_poll();
  menu_member_marks_hide();
  f.deathblow_shown = 0;
  member_change_panel_close(kPanel);
  // This frame runs with deathblow_shown already off, and only then is the block it would draw
  // from freed.
  menu_run_frame();
  gear_shop_label_clear_shown(2, address_of(f.deathblow_labels_shown));
  menu_load_or_release_data_set(kReleaseDeathblows);
  heap_free(s.deathblow_block);
}

// The next or previous member with deathblows, at most once round the party.
s32 step_member(s32 slot, s32 direction) {
  s32 next = slot;
  for (u32 k = 0; k < kPartySlots; k++) {
    next = menu_step_party_slot(next, direction, 0);
    qel_loop_poll();
    // The range test comes before the id lookup, since the stepped slot is used as an index. If no
    // other member qualifies, the caller gets its own slot back and nothing is rebuilt.
    if (next >= 0 && next < static_cast<s32>(kPartySlots) &&
        eligible(flags().party_slot_ids[next])) {
      return next;
    }
  }
  return slot;
}

}  // namespace

DeathblowRow deathblow_row(u32 requirements, u32 c, u32 e) {
  const GameData& data = at<GameData>(mode::kGameData);
  const bool learned = menu_test_bit_msb_first(data.skills[c].counterSkills, e) != 0;
  u32 p = 0;
  // Without the flag, rows 7 to 12 keep progress 0, though a learned one still shows its name.
  if (e < kFirstLateDeathblow || (data.flags & kLateDeathblowsFlag) != 0) {
    u16 wanted[kRequirements], counts[kRequirements];
    // Each character has 272 bytes and each deathblow 14, seven 16-bit values: character 2, row 3
    // starts at 544 + 42 = 586.
    const u32 table =
        requirements + kCharacterRequirementBytes * c + kDeathblowRequirementBytes * e;
    const u32 record = address_of(&data.characters[c]);
    for (u32 j = 0; j < kRequirements; j++) {
      wanted[j] = folded<u16>(table + 2 * j);
      // The use counts belong to the member, not the row, so the same seven are measured against
      // every deathblow's requirements.
      counts[j] = folded<u16>(record + kUseCounts + 2 * j);
    }
    p = deathblow_progress(wanted, counts);
  }
  return {p, learned || p >= kNameShownFrom};
}

u32 deathblow_progress(const u16* requirements, const u16* counts) {
  u32 sum = 0, counted = 0;
  for (u32 j = 0; j < kRequirements; j++) {
    const u32 q = requirements[j], n = counts[j];
    // Leaving zero requirements out of the count also keeps the division below from dividing by
    // zero.
    if (q == kNoRequirement) continue;
    counted++;
    // An unreachable requirement is counted but adds nothing, which holds the mean below 100.
    // Requirements 10, 20 and 65535 with counts 5, 40 and 3 give 50, 100 and 0: 150 / 3 = 50, just
    // enough to show the name.
    if (q == kUnreachable || n == 0) continue;
    const u32 part = qel_mips_divu(n * 100, q);
    sum += part < 100 ? part : 100;
  }
  return counted == 0 ? 0 : sum / counted;
}

void deathblow_percent_codes(u32 percent, u8 codes[3]) {
  // Only the hundreds are blanked, so 7 percent reads as 07 with codes 195, 16, 23, and 100 gives
  // 17, 16, 16.
  codes[0] = percent >= 100 ? static_cast<u8>(kCodeDigits + 1) : kCodeBlank;
  codes[1] = static_cast<u8>(kCodeDigits + percent / 10 % 10);
  codes[2] = static_cast<u8>(kCodeDigits + percent % 10);
}

void deathblow_open() { open_list(); }

bool deathblow_pass(CommandFlow& flow) {
  menu_run_frame();
  // A step taken below only changes flow.slot; the new member's rows are built here on the next
  // pass.
  if (flow.slot != flow.shown_slot) {
    build_deathblow_rows(flow.slot);
    flow.shown_slot = flow.slot;
  }
  switch (state().input_event) {
    case kActionR1:
      flow.slot = step_member(flow.slot, 0);
      break;
    case kActionL1:
      flow.slot = step_member(flow.slot, 1);
      break;
    case kActionCross:
      close_list();
      return false;
    default:
      break;
  }
  return true;
}

void run_deathblow_list(s32 slot) {
  // Rejected before deathblow_open, so a bad slot allocates nothing.
  if (slot < 0 || slot >= static_cast<s32>(kPartySlots)) return;
  deathblow_open();
  // No valid slot equals -1, so the first pass builds the rows.
  CommandFlow flow{slot, -1, 0, {}};
  while (deathblow_pass(flow)) {
  }
}

}  // namespace menu::commands
