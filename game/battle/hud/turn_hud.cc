// The HUD links of a battle frame: the turn HUD's primitives in their order (the darkening, the
// panels, the menus, the open list page, the messages, the pulsing direction arrows, then the
// gauge bars, windows and lists), and the late HUD's shorter run with the message window's
// primitives reported to the host. Links prepend: what is linked later is drawn beneath.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "dialogue/dialogue.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace {

using namespace battle::hud;

// Links primitives into one ordering-table entry, choosing them by flag, count and buffer bytes
// from the HUD record, the graphics block and the list page. Runs of cells go through cells() with
// the buffer recorded for them; single primitives are addressed by index and go through link(). Of
// the two extern functions, one links the whole turn HUD, while the other first grows the opening
// windows, links a shorter set and reports part of the chain. Both end in
// link_gauges_windows_and_lists.
constexpr u32 kLinkMask = 0x00FFFFFF;
constexpr u32 kPresentWindowRect = 6;
constexpr u32 kWalkLimit = 4096;

// Regions of the graphics block.
constexpr u32 kMemberGlyphCells = 0, kMemberGlyphBytes = 480;
// The regions abut: two 36-byte POLY_G4 for each of three members take 216 bytes and end at 2072,
// where the portraits begin. A changed size moves everything behind it.
constexpr u32 kFadeQuads = 1856;
constexpr u32 kPortraitCells = 2072, kCellBytes = 80;
constexpr u32 kPanelLines = 2312, kLineBytes = 16;
constexpr u32 kMenuGlyphs = 2504;
constexpr u32 kStatusGlyphs = 11784, kStatusGroupBytes = 800, kStatusGroups = 4;
constexpr u32 kHpGlyphs = 14984, kHpGlyphBytes = 3200;
constexpr u32 kFigureGlyphs = 24584, kFigureGlyphBytes = 320;
// Two 24-byte POLY_F4 fill 25544 to 25592 and two 12-byte DR_MODE reach the level byte at 25616,
// so the select byte must be 0 or 1.
constexpr u32 kDarkenQuads = 25544, kDarkenModes = 25592, kDarkenLevel = 25616;
constexpr u32 kDarkenSelect = 25620, kDarkenOn = 25621;
constexpr u32 kTurnMenuGlyphs[2] = {25628, 29628};
constexpr u32 kMemberPanels = 33628, kMemberPanelBytes = 484;
constexpr u32 kGlyph145Cells = 160, kBuiltBuffer = 480, kGlyph144Count = 482, kGlyph145Count = 483;
constexpr u32 kPanelMode = 481;
// Bytes and words of the HUD record.
constexpr u32 kStatusCounts = 116, kStatusBuffers = 132;
constexpr u32 kMemberGlyphCounts = 120, kMenuGlyphCount = 123, kPortraitBuffer = 131;
constexpr u32 kHpBuffer = 147, kLinePairs = 151, kLineBuffer = 152, kFigureBuffer = 153;
constexpr u32 kMemberGlyphBuffer = 162, kTurnMenuBuffer = 163, kMenuGlyphBuffer = 164;
constexpr u32 kListGroupsShown = 168, kEventWindowShown = 200, kMessageFrameShown = 201;
constexpr u32 kTurnMenuCounts = 208, kHpCount = 224, kFigureCount = 236;
constexpr u32 kDecorationsShown = 204;
// The three groups of the HUD primitive lists with their count and buffer bytes.
constexpr u32 kListGroups[3] = {21840, 22080, 23680};
constexpr u32 kListCounts = 23936, kListBuffers = 23951;
// The open list page.
constexpr u32 kPageShowRows = 1641, kPageMarkA = 1642, kPageShowCells = 1643, kPageMarkB = 1644;
constexpr u32 kPageShowIcons = 1645, kPageRowCount = 1646, kPageShowFrame = 1647;
constexpr u32 kPageCell320 = 320, kPageCell400 = 400, kPageCell960 = 960, kPageRows = 400;
constexpr u32 kPageSixCells = 1040, kPageFrame36 = 1520, kPageFrame24 = 1592;
// The direction arrows: four at 56-byte steps, two 28-byte polygons each.
constexpr u32 kArrowBytes = 56, kArrowPolyBytes = 28;
constexpr u32 kPulse = 224, kArrowCopy = 228, kPulseFalling = 229, kArrowShown = 230;
constexpr s32 kPulseStep = 4, kPulseLow = 64, kPulseCeiling = 256, kPulseHigh = 252;
// The event script's window primitive pair and its mark.
constexpr u32 kEventWindowPrims = 1956, kEventWindowMark = 2036, kEventPrimBytes = 40;
constexpr u32 kMessageWindow = game_globals::battle_message_text_window;  // Window*

u32 graphics_at(u32 offset) { return at<u32>(battle::kGraphics) + offset; }
u8 ui_byte(u32 offset) { return folded<u8>(at<u32>(battle::kUi) + offset); }
s32 ui_word(u32 offset) { return folded<s32>(at<u32>(battle::kUi) + offset); }
u32 hud_entry() { return battle::area().ot + 4 * battle::kHudEntry; }

void link(u32 primitive) { AddPrim(hud_entry(), primitive); }
void cells(u32 first, s32 count, u32 buffer) {
  battle_add_prims_to_ot(first, count, static_cast<s32>(buffer));
}

void link_darkening() {
  if (folded<u8>(graphics_at(kDarkenOn)) == 0) return;
  const u32 i = folded<u8>(graphics_at(kDarkenSelect));
  POLY_F4& q = at<POLY_F4>(graphics_at(kDarkenQuads) + sizeof(POLY_F4) * i);
  const u8 level = folded<u8>(graphics_at(kDarkenLevel));
  q.r0 = q.g0 = q.b0 = level;
  link(address_of(&q));
  // Linked after its quad and therefore ahead of it in the chain: the GPU takes the draw mode
  // first, then draws the quad with it.
  link(graphics_at(kDarkenModes) + sizeof(DR_MODE) * i);
}

// Panel mode 1 links the run at the panel's start, mode 2 the run at byte 160. Another mode links
// neither, yet the figure glyphs still follow while the member's flag is set.
void link_member_panels() {
  for (u32 j = 0; j < battle::kPartySlotCount; ++j) {
    if (ui_byte(kDecorationsShown + j) != 0) {
      const u32 panel = graphics_at(kMemberPanels + kMemberPanelBytes * j);
      const u8 mode = folded<u8>(panel + kPanelMode);
      const u8 built = folded<u8>(panel + kBuiltBuffer);
      if (mode == 1) cells(panel, folded<u8>(panel + kGlyph144Count), built);
      if (mode == 2) cells(panel + kGlyph145Cells, folded<u8>(panel + kGlyph145Count), built);
      cells(graphics_at(kFigureGlyphs + kFigureGlyphBytes * j), ui_word(kFigureCount + 4 * j),
            ui_byte(kFigureBuffer + j));
    }
    qel_loop_poll();
  }
}

void link_portraits_and_gauges() {
  const u32 b = drawing_buffer();
  for (u32 j = 0; j < battle::kPartySlotCount; ++j) {
    if (battle::area().slots[j].field2 != battle::kEmptySlot) {
      cells(graphics_at(kPortraitCells + kCellBytes * j), 1, ui_byte(kPortraitBuffer));
      if (ui_byte(kDecorationsShown + j) != 0) {
        cells(graphics_at(kMemberGlyphCells + kMemberGlyphBytes * j),
              ui_byte(kMemberGlyphCounts + j), ui_byte(kMemberGlyphBuffer));
        // No buffer is recorded for these quads, so the one for the current drawing buffer is
        // taken: member 2 with buffer 1 gets quad 5, at 1856 + 36 * 5 = 2036.
        link(graphics_at(kFadeQuads) + sizeof(POLY_G4) * (2 * j + b));
      }
    }
    qel_loop_poll();
  }
}

void link_list_groups() {
  const u32 block = at<u32>(kHudPrimitiveLists);
  for (u32 g = 0; g < 3; ++g) {
    cells(block + kListGroups[g], folded<u8>(block + kListCounts + g),
          folded<u8>(block + kListBuffers + g));
  }
}

// The page's cells are 40-byte quads in pairs, the copy for buffer 1 right after the first.
void link_list_page(u32 page) {
  const u8 kind = ui().page_kind;
  // Kinds 1 to 5 draw the page image; kind 5 has no case of its own and stops after it.
  if (kind == 0 || kind > 5) return;
  battle_draw_list_page_image();
  const u8 mark_a = folded<u8>(page + kPageMarkA), mark_b = folded<u8>(page + kPageMarkB);
  const u8 rows = folded<u8>(page + kPageRowCount);
  const auto single = [&](u32 offset, u8 mark) { cells(page + offset, 1, mark); };
  switch (kind) {
    case 1:
      if (folded<u8>(page + kPageShowRows) != 0) cells(page + kPageSixCells, 6, mark_b);
      if (folded<u8>(page + kPageShowCells) != 0) {
        if (rows != 0) single(kPageCell960, mark_b);
        single(kPageCell320, mark_a);
        // Between 400 and the single pair at 960 there is room for seven 80-byte pairs, so the row
        // count must not exceed 7.
        cells(page + kPageRows, rows, mark_a);
        battle_draw_list_page_text();
        battle_draw_list_page_icons();
      }
      return;
    case 2:
      if (folded<u8>(page + kPageShowCells) != 0) {
        single(kPageCell320, mark_a);
        single(kPageCell400, mark_a);
      }
      if (folded<u8>(page + kPageShowIcons) != 0) {
        battle_draw_list_page_icons();
        battle_draw_list_page_text();
      }
      return;
    case 3:
      if (folded<u8>(page + kPageShowFrame) != 0) {
        link(page + kPageFrame36 + 36 * (mark_b & 1));
        link(page + kPageFrame24 + 24 * (mark_b & 1));
      }
      return;
    case 4:
      if (folded<u8>(page + kPageShowCells) != 0) {
        if (rows != 0) single(kPageCell960, mark_b);
        single(kPageCell320, mark_a);
        battle_draw_list_page_text();
        battle_draw_list_page_icons();
      }
      return;
    default:
      return;
  }
}

// The red channel runs 64 ... 252 and back, holding each end for two frames.
void link_direction_arrows() {
  // The pulse stands still while the arrows are hidden and resumes from there. It moves once per
  // call, which keeps the four arrows in step.
  if (ui().arrows_shown == 0) return;
  const u32 arrows = at<u32>(game_globals::battle_direction_arrows);
  s32& v = folded<s32>(arrows + kPulse);
  u8& falling = folded<u8>(arrows + kPulseFalling);
  if (falling != 0) {
    v -= kPulseStep;
    if (v < kPulseLow) {
      v = kPulseLow;
      falling = 0;
    }
  } else {
    v += kPulseStep;
    // From 252 the next step gives 256, which would become 0 in a colour byte, so it is set back
    // to 252 as the direction turns. With 47 steps each way and one extra frame at each end, a
    // cycle takes 96 frames.
    if (v >= kPulseCeiling) {
      v = kPulseHigh;
      falling = 1;
    }
  }
  const u32 copy = folded<u8>(arrows + kArrowCopy) & 1;
  for (u32 k = 0; k < 4; ++k) {
    if (folded<u8>(arrows + kArrowShown + k) != 0) {
      // Arrow 2 in copy 1 lies at 56 * 2 + 28 = 140. Only the first corner is recoloured; the
      // other two keep their colours, so the pulse shades off across the triangle.
      POLY_G3& p = at<POLY_G3>(arrows + kArrowBytes * k + kArrowPolyBytes * copy);
      p.r0 = static_cast<u8>(v);
      p.g0 = 0;
      p.b0 = 0;
      link(address_of(&p));
    }
    qel_loop_poll();
  }
}

void link_gauges_windows_and_lists() {
  battle_draw_gauge_bars_and_windows();
  battle_stepped_line_draw();
  battle_draw_hud_lists();
}

}  // namespace

extern "C" {

void battle_draw_hud_prims() {
  link_darkening();
  const u8 line_buffer = ui_byte(kLineBuffer);
  for (u32 p = 0; p < ui_byte(kLinePairs); ++p) {
    link(graphics_at(kPanelLines) + kLineBytes * (2 * p + line_buffer));
    qel_loop_poll();
  }
  for (u32 k = 0; k < kStatusGroups; ++k) {
    cells(graphics_at(kStatusGlyphs + kStatusGroupBytes * k), ui_byte(kStatusCounts + k),
          ui_byte(kStatusBuffers + k));
    qel_loop_poll();
  }
  link_member_panels();
  if (ui().ap_glyphs_shown != 0) {
    cells(graphics_at(kMenuGlyphs), ui_byte(kMenuGlyphCount), ui_byte(kMenuGlyphBuffer));
  }
  for (u32 j = 0; j < battle::kPartySlotCount; ++j) {
    cells(graphics_at(kHpGlyphs + kHpGlyphBytes * j), ui_word(kHpCount + 4 * j),
          ui_byte(kHpBuffer + j));
    qel_loop_poll();
  }
  link_portraits_and_gauges();
  if (ui().command_glyphs_shown != 0) {
    for (u32 g = 0; g < 2; ++g) {
      cells(graphics_at(kTurnMenuGlyphs[g]), ui_word(kTurnMenuCounts + 4 * g),
            ui_byte(kTurnMenuBuffer));
      qel_loop_poll();
    }
  }
  battle_draw_list_page_glyphs();
  battle_draw_messages();
  if (ui_byte(kListGroupsShown) != 0) link_list_groups();
  link_list_page(graphics().list_page);
  link_direction_arrows();
  link_gauges_windows_and_lists();
}

void battle_draw_late_hud() {
  battle_window_grow_opening();
  battle_panel_build_status_glyphs();
  battle_draw_list_page_glyphs();
  battle_draw_messages();
  const u32 entry = hud_entry();
  // The head before the message window's links marks where the reported run ends; the list glyphs
  // and messages are already behind it. The mask drops the tag's top byte, a primitive's length,
  // and leaves the 24-bit address.
  const u32 h = at<u32>(entry) & kLinkMask;
  if (ui_byte(kEventWindowShown) != 0) {
    const u32 script = at<u32>(battle::kStateOfEventScript);
    const u32 mark = folded<u8>(script + kEventWindowMark) & 1;
    AddPrim(entry, script + kEventWindowPrims + kEventPrimBytes * mark);
  }
  if (ui_byte(kMessageFrameShown) != 0) {
    window_draw_frame(at<u32>(kMessageWindow), entry, static_cast<s32>(drawing_buffer()));
  }
  const u32 f = at<u32>(entry) & kLinkMask;
  if (f != h) {
    u32 p = f;
    // The walk goes from the newest link to the oldest. If E and then F join a chain headed by H,
    // it reads F, E, H: f is F, and p stops at E, whose next is H. The limit ends a walk that does
    // not meet h, and then nothing is presented.
    for (u32 step = 0; step < kWalkLimit; ++step) {
      const u32 next = folded<u32>(p) & kLinkMask;
      if (next == h) {
        u32 block[4] = {0, 0, f, p};
        // The pointer starts at the third word and the length is 8 bytes, so just the run's first
        // and last primitives are passed on.
        qel_present(kPresentWindowRect, address_of(&block[2]), 2 * sizeof(u32));
        break;
      }
      p = next;
    }
  }
  // Linked after the report, so these primitives stay out of the run that was presented.
  link_gauges_windows_and_lists();
}

}  // extern "C"
