// The arena's menu pages: their layout, the input step of one page with one controller, the
// frame's update (the page drawn, or the select screen's two controllers routed), the overlay
// that links the frame's text, captions and, while paused, the panel over the frozen frame, and
// the two caption lines. Pages, items and their handlers are disc data; handlers and draw
// routines are reached through the dispatch; a page index outside the eight pages is refused.
#include "arena/menus.h"

#include "arena/actor.h"
#include "arena/effects.h"
#include "arena/task.h"
#include "dialogue/dialogue.h"
#include "dispatch/dispatchers.h"
#include "dispatch/routines.h"
#include "hooks/hooks.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/poll_point.h"
#include "system/pad.h"

using namespace arena;

namespace {

// Drives the menus from one shared value, the address of the current page, where 0 means no menu.
// arena_menu_update merges the pads' input, then either routes the select screen's two pages or
// runs one page through arena_menu_apply_pad_input and draws whichever page is current afterwards.
// Drawing only queues text quads; arena_menu_draw_overlay links them with the captions and empties
// the queue, so it belongs after the update in each frame. A page needs arena_menu_layout_page
// before it is drawn, as that computes its positions.
constexpr s32 kColumnX = 160;
constexpr s32 kStickReach = 65;

Menu& menu(u32 page) { return folded<Menu>(page); }
// Does no range check of its own; callers test has_item first or loop below the page's count.
MenuItem& item(const Menu& m, s32 k) {
  return folded<MenuItem>(m.items + static_cast<u32>(k) * sizeof(MenuItem));
}
bool has_item(const Menu& m, s32 k) { return k >= 0 && k < m.count; }
// An index outside the page counts as not skipped, which lets move_cursor test -1 or the count
// itself before wrapping.
bool skipped(const Menu& m, s32 k) { return has_item(m, k) && (item(m, k).flags & kItemSkipped); }
u32 current() { return at<u32>(kCurrentMenu); }
u32 buffer() { return at<u8>(kBufferIndex) & 1; }
ArenaSettings& settings() { return at<ArenaSettings>(kSettings); }

void call_with(u32 routine, u32 argument) { qel_icall_void_i32_67cb7ab2(routine, argument); }

// Is the port's left stick pushed out (an analog controller, 65 or more from the centre)?
bool stick_out(u32 port) {
  const s32 kind = pad_get_controller_kind(port);
  if (kind != 3 && kind != 4) return false;
  // The stick rests at 128. Comparing squares avoids a root: offsets of 39 and 52 give 1521 + 2704
  // = 4225, exactly 65 squared, and count as out.
  const s32 dx = at<u8>(pad::kPort0LeftStickX + port * pad::kPortStride) - 128;
  const s32 dy = at<u8>(pad::kPort0LeftStickY + port * pad::kPortStride) - 128;
  return dx * dx + dy * dy >= kStickReach * kStickReach;
}

// Items flagged for every step run on each call, silently and without a button. The others need a
// fresh Circle press, and an item without a handler does nothing.
void run_item(const Menu& m, u32 pressed) {
  if (!has_item(m, m.cursor)) return;
  const MenuItem& it = item(m, m.cursor);
  if (it.handler == 0) return;
  if (it.flags & kItemEveryStep) return call_with(it.handler, static_cast<u32>(it.arg));
  if ((pressed & kButtonCircle) == 0) return;
  arena_sound_play_effect(kSoundConfirm);
  call_with(it.handler, static_cast<u32>(it.arg));
}

void go_back(const Menu& m) {
  const s32 q = m.parent;
  const bool select =
      q == static_cast<s32>(kSelectFirstPage) || q == static_cast<s32>(kSelectSecondPage);
  // A page whose parent is already showing has nowhere to go back to. The select pages are exempt
  // because route_select points their parents at the select screen itself.
  if (q >= 0 && current() == menu_page(static_cast<u32>(q)) && !select) {
    arena_sound_play_effect(kSoundRefused);
    return;
  }
  // A parent of -1 becomes 0xFFFFFFFF here, whose low byte of 255 asks arena_menu_show_page for
  // the previous page.
  arena_menu_show_page(static_cast<u32>(q));
  arena_sound_play_effect(kSoundBack);
}

// Each test steps past a single item, so a page must not have two skipped items in a row. With
// three items and the middle one skipped, Down goes from 0 to 2 and Up from 2 to 0.
void move_cursor(Menu& m, u32 repeated) {
  s32 c = m.cursor;
  if (repeated & kButtonUp) {
    arena_sound_play_effect(kSoundCursor);
    c -= 1;
    if (c < 0) c = m.count - 1;
    if (skipped(m, c)) c -= 1;
  }
  if (repeated & kButtonDown) {
    arena_sound_play_effect(kSoundCursor);
    c += 1;
    if (skipped(m, c)) c += 1;
  }
  // Handles a step past either end, also when skipping caused it: with two items and the second
  // skipped, Down from 0 reaches 2 and wraps to 0.
  if (c < 0)
    c = m.count - 1;
  else if (c >= m.count)
    c = 0;
  // This runs even with no button pressed, so a cursor resting on a line that has just become
  // skipped moves up to the one before it.
  if (skipped(m, c)) c -= 1;
  m.cursor = static_cast<s16>(c);
}

void draw_page(u32 page) {
  const Menu& m = menu(page);
  // Pages with a title width start their lines at the left edge from the layout; the others centre
  // each line on column 160 by its half width.
  const s32 column = m.title_width != 0 ? m.x : kColumnX;
  arena_text_move_cursor(column, m.y);
  for (s32 k = 0; k < m.count; k++) {
    const MenuItem& it = item(m, k);
    arena_menu_highlight_entry(page, k);
    if (m.title_width != 0) {
      arena_text_draw_line(it.text);
    } else {
      arena_text_move_cursor(column - it.half_width, at<s16>(kTextCursorY));
      arena_text_draw_line(it.text);
      // Only x is restored; y is read back so that the line advance made by the text drawing is
      // kept.
      arena_text_move_cursor(column, at<s16>(kTextCursorY));
    }
    loop_poll_point();
  }
  // The page's own routine runs last, after the cursor has passed all the lines.
  if (m.draw != 0) call_with(m.draw, page);
}

// One side's vibration line on the select screen: shown (and reachable) only for a player's
// analog controller with vibration.
void draw_vibration_line(u32 port, s32 x, bool computer, u8 on, u32 page, bool highlighted) {
  Menu& m = menu(page);
  // The vibration choice is item 1, so a page with fewer than two items has no such line.
  if (!has_item(m, 1)) return;
  MenuItem& choice = item(m, 1);
  arena_text_move_cursor(x, 140);
  if (pad_get_controller_kind(port) == 4 && !computer) {
    if (highlighted) arena_menu_highlight_entry(page, 1);
    arena_text_draw_line_centered(address_of(on != 0 ? "VIBRATION ON" : "VIBRATION OFF"));
    // The flag is refreshed while drawing, after route_select has taken the input, so the cursor
    // follows a controller change one frame later.
    choice.flags &= static_cast<u8>(~kItemSkipped);
  } else {
    choice.flags |= kItemSkipped;
  }
  // The highlight is shared text state and would otherwise carry over into whatever is drawn next.
  arena_text_set_highlight(0);
}

void route_select() {
  const u32 first = menu_page(kSelectFirstPage), second = menu_page(kSelectSecondPage);
  const s32 kind = at<s32>(kMatchKind);
  u32& confirmed = at<u32>(kSelectConfirmedSides);
  s32& picking = at<s32>(kSelectSecondSidePicking);
  // This copy dates from before the input step, so in the kinds that test it for 3 the start is
  // requested one frame after the last confirmation.
  const u32 c = confirmed & 3;
  if (kind == 2) {
    // In kind 2 both sides pick at once, each with its own pad.
    picking = 1;
    // An unconfirmed side goes back to page 4. Once it is confirmed its parent is 5, the select
    // screen, so going back does not leave the screen.
    menu(first).parent = static_cast<s16>(4 + (c & 1));
    menu(second).parent = static_cast<s16>((c & 2) ? 5 : 4);
    arena_menu_apply_pad_input(first, 0);
    arena_menu_apply_pad_input(second, 1);
    // The sides are read again because the input just applied may have confirmed one of them.
    if ((confirmed & 3) == 3) at<s32>(kStartRequested) = 1;
  } else if (kind == 5) {
    if (c == 0) {
      arena_menu_apply_pad_input(first, 0);
    } else if (c == 1) {
      s32& pick = at<s32>(kSelectSecondPick);
      // After the first side confirms, the second pick moves by itself one entry a frame until it
      // reaches 3. With 10 entries, a pick of 8 runs through 9, 0, 1 and 2 before stopping.
      if (pick == 3) {
        confirmed = (confirmed & ~3u) | 3;
      } else {
        pick += 1;
        const s32 count = at<s32>(kSelectRosterCount);
        if (pick >= count) pick -= count;
      }
    } else if (c == 3) {
      at<s32>(kStartRequested) = 1;
    }
  } else if (kind == 1 || kind == 3 || kind == 4) {
    // In these kinds the first pad picks for both sides, one after the other.
    if (c == 0) {
      picking = 0;
      arena_menu_apply_pad_input(first, 0);
    } else if (c == 1) {
      picking = 1;
      arena_menu_apply_pad_input(second, 0);
    } else if (c == 3) {
      at<s32>(kStartRequested) = 1;
    }
  }
  // The first side is the computer's only in kind 3, the second in each of the five kinds but 2.
  // Other kinds leave the settings as they are.
  if (kind >= 1 && kind <= 5) {
    settings().computer_first = kind == 3 ? 1 : 0;
    settings().computer_second = kind == 2 ? 0 : 1;
  }
}

void draw_select() {
  const u32 first = menu_page(kSelectFirstPage), second = menu_page(kSelectSecondPage);
  const u32 c = at<u32>(kSelectConfirmedSides);
  const bool picking = at<s32>(kSelectSecondSidePicking) != 0;
  at<s32>(kSelectFirstNameHighlight) = (c & 1) == 0 && menu(first).cursor == 0 ? 1 : 0;
  draw_vibration_line(0, 80, settings().computer_first != 0, settings().vibration_port1, first,
                      (c & 1) == 0);
  // Beyond the tests for the first side, the second name waits until its side is picking, so the
  // two are not both lit when one pad picks in turn.
  at<s32>(kSelectSecondNameHighlight) =
      (c & 2) != 0 || !picking ? 0 : (menu(second).cursor == 0 ? 1 : 0);
  draw_vibration_line(1, 240, settings().computer_second != 0, settings().vibration_port2, second,
                      picking && (c & 2) == 0);
  arena_select_draw_wheels();
}

// Width and position are copied at link time into this buffer's own sprite, so a caption rendered
// again since the last frame is placed correctly and the other buffer's sprite stays untouched.
void link_caption(u32 ot, u32 line, u32 b) {
  Caption& c = at<Caption>(kCaptions + line * sizeof(Caption));
  c.sprite[b].w = c.width;
  c.sprite[b].x0 = c.x;
  AddPrim(ot, address_of(&c.sprite[b]));
}

}  // namespace

extern "C" {

// Measures the lines, then fits the panel around them. Three items with a widest half width of 40
// give a first line at y 79 and a panel at x 110, y 69, 100 wide and 80 high.
void arena_menu_layout_page(u32 page) {
  Menu& m = menu(page);
  s32 widest = 0;
  for (s32 k = 0; k < m.count; k++) {
    MenuItem& it = item(m, k);
    it.half_width = static_cast<s16>(arena_text_measure_width(it.text) / 2);
    if (it.half_width > widest) widest = it.half_width;
    loop_poll_point();
  }
  TILE& p = m.panel[0];
  // The top byte is the packet's length of 3 words; the low 24 bits are its link and are kept.
  p.tag = 3u << 24 | (p.tag & 0xFFFFFF);
  p.r0 = 32, p.g0 = 32, p.b0 = 16, p.code = 0x62;
  p.x0 = static_cast<s16>(150 - widest);
  p.w = static_cast<s16>(2 * widest + 20);
  m.y = static_cast<s16>(109 - 10 * m.count);
  p.y0 = static_cast<s16>(m.y - 10);
  p.h = static_cast<s16>(20 * m.count + 20);
  m.cursor = 0;
  // Giving these items the widest half width makes them share a left edge instead of being centred
  // one by one. It needs the finished maximum, hence a second pass.
  for (s32 k = 0; k < m.count; k++) {
    if (item(m, k).flags & kItemWidest) item(m, k).half_width = static_cast<s16>(widest);
  }
  const s32 extra = m.title_width;
  // The extra width is split evenly to both sides. With 60 extra and a widest half of 40, the
  // panel runs from x 80 for 160 pixels and the text starts at 90.
  if (extra != 0) {
    p.w = static_cast<s16>(p.w + extra);
    p.x0 = static_cast<s16>(p.x0 - (extra >> 1));
    m.x = static_cast<s16>(kColumnX - (extra >> 1) - widest);
  }
  // Each display buffer links its own copy of the panel, so both must match.
  m.panel[1] = m.panel[0];
  arena_text_set_highlight(0);
}

void arena_menu_show_page(u32 index) {
  // The dispatch may hand the index over sign-extended from its byte.
  if ((index & 0xFF) == kPreviousPage) {
    // The previous page is not updated here, so asking for it twice in a row stays on the same
    // page.
    at<u32>(kCurrentMenu) = at<u32>(kMenuPrevious);
    return;
  }
  // This has to follow the test above, as 255 is itself past the last page.
  if (index >= kMenuPageCount) return;
  at<u32>(kMenuPrevious) = current();
  at<u32>(kCurrentMenu) = menu_page(index);
}

void arena_menu_apply_pad_input(u32 page, u32 port) {
  Menu& m = menu(page);
  // The second pad leaves the caption alone except on the practice pause page, so two pads on the
  // select screen do not fight over the upper line.
  if (port == 0 || page == menu_page(kPracticePausePage)) {
    // Shows the caption noted by the previous call and only then notes the one under the cursor,
    // so the line trails the cursor by one call.
    arena_menu_show_caption(at<s32>(kSelectedCaption), 0);
    at<s32>(kSelectedCaption) = has_item(m, m.cursor) ? item(m, m.cursor).caption : 0;
  }
  port &= 1;
  at<s32>(kAppliedPadPort) = static_cast<s32>(port);
  const u32 offset = port * pad::kPortStride;
  at<s32>(kButtonsHeld) = at<u16>(pad::kPort0Held + offset);
  at<u32>(kButtonsRepeated) = at<u16>(pad::kPort0Repeated + offset);
  const u32 pressed = at<u16>(pad::kPort0Pressed + offset);
  at<u32>(kButtonsPressed) = pressed;
  u8& deflected = at<u8>(kStickDeflected);
  if (stick_out(port)) {
    // The flag limits the sound to the first call with the stick out; it has to come back before
    // the sound plays again.
    if (deflected == 0) arena_sound_play_effect(kSoundRefused);
    deflected = 1;
  } else {
    deflected = 0;
  }
  run_item(m, pressed);
  // The handler may have closed the menu, in which case neither going back nor moving the cursor
  // applies.
  if (current() == 0) return;
  // On its own select page the second pad cannot go back through here.
  if ((pressed & kButtonCross) && !(port == 1 && page == menu_page(kSelectSecondPage))) go_back(m);
  if (m.count <= 0) return;
  move_cursor(m, at<u32>(kButtonsRepeated));
}

void arena_menu_update() {
  if (at<u8>(kBlurPending) != 0) {
    arena_menu_blur_screen_copy();
    at<u8>(kBlurPending) = 0;
  }
  pad_merge_queued_states();
  const u32 page = current();
  if (page == 0) return;
  // The second select page is never tested for: route_select serves both pages while the first one
  // is current.
  if (page == menu_page(kSelectFirstPage)) {
    route_select();
    draw_select();
    return;
  }
  u8& blurs = at<u8>(kBlurCount);
  // Each press of L2 blurs the frozen picture once more, up to the limit of 5.
  if ((at<u16>(pad::kPort0Pressed) & kButtonL2) && blurs < kMostExtraBlurs) {
    blurs += 1;
    arena_menu_blur_screen_copy();
  }
  arena_menu_apply_pad_input(page, at<u8>(kMenuPadPort));
  // The input may have closed or changed the page. A newly opened page is drawn in this same
  // frame, while the select screen waits for the next update.
  const u32 now = current();
  if (now == 0 || now == menu_page(kSelectFirstPage)) return;
  draw_page(now);
}

void arena_menu_draw_overlay(u32 ot) {
  const u32 b = buffer();
  const u32 quads = at<u32>(kTextQuads + 4 * b);
  s32& count = at<s32>(kTextQuadCount);
  // The count may run past the 100 quads a buffer holds, so only those that exist are linked.
  const s32 queued = count < kTextQuadLimit ? count : kTextQuadLimit;
  for (s32 i = 0; i < queued; i++) AddPrim(ot, quads + static_cast<u32>(i) * sizeof(POLY_FT4));
  count = 0;
  const bool upper = at<u8>(kUpperCaption) != 0, lower = at<u8>(kLowerCaption) != 0;
  if (upper) link_caption(ot, 0, b);
  if (lower) link_caption(ot, 1, b);
  // AddPrim puts each primitive in front of those already in the entry, so what is added last is
  // drawn first. The texture page setting therefore follows the sprites it applies to, and the
  // screen copy comes last to lie behind the rest.
  if (upper || lower) AddPrim(ot, kCaptionTpages + b * sizeof(DR_TPAGE));
  s32& one_more = at<s32>(kCopyOneMoreFrame);
  const u32 page = current();
  if (page != 0 && (at<u8>(kMenuPaused) != 0 || one_more != 0)) {
    AddPrim(ot, address_of(&menu(page).panel[b]));
    const u32 blend = kPanelTpages + b * sizeof(DR_TPAGE);
    // Blend mode 2 subtracts, so the panel's colour of 32, 32, 16 darkens the picture behind it.
    SetDrawTPage(blend, 0, 0, GetTPage(0, 2, 0, 0));
    AddPrim(ot, blend);
    arena_menu_draw_screen_copy(ot, b);
  } else if (page == 0 && one_more != 0) {
    arena_menu_draw_screen_copy(ot, b);
  }
  // The request covers a single frame and is cleared whether or not a copy was drawn.
  one_more = 0;
}

void arena_menu_highlight_entry(u32 page, s32 index) {
  arena_text_set_highlight(menu(page).cursor == index ? 1 : 0);
}

void arena_menu_show_caption(s32 entry, s32 line) {
  const u32 which = line == 0 ? 0 : 1;
  u8& shown = at<u8>(which == 0 ? kUpperCaption : kLowerCaption);
  // The shown entry doubles as a cache key, so rendering and upload happen only on a change. Entry
  // 0 means no caption, as the overlay then links nothing for that line.
  if (shown == static_cast<u8>(entry)) return;
  shown = static_cast<u8>(entry);
  const u32 caption = kCaptions + which * sizeof(Caption);
  arena_menu_render_caption(caption, entry, which);
  // Both lines upload to the same rectangle; the line number passed to the renderer as its plane
  // is what separates them.
  const RECT area = {kCaptionImageX, kCaptionImageY, kCaptionImageWords, kCaptionRows};
  LoadImage(address_of(&area), at<Caption>(caption).image);
}

void arena_menu_render_caption(u32 caption, s32 entry, u32 plane) {
  Caption& c = folded<Caption>(caption);
  const u32 text = text_get_resource_entry(at<u32>(kCaptionTexts), static_cast<u32>(entry));
  const s32 width = window_render_text_line(text, c.image, kCaptionRenderWidth, plane);
  c.width = static_cast<s16>(width);
  // Centres the line on the 320-pixel screen: a width of 120 gives x 100.
  c.x = static_cast<s16>((320 - width) / 2);
}

void arena_menu_hide_captions() {
  // Clearing the shown entries also makes arena_menu_show_caption render again when the same
  // caption is next asked for.
  at<u8>(kUpperCaption) = 0;
  at<u8>(kLowerCaption) = 0;
  // Without this the next input step would bring the old caption straight back.
  at<s32>(kSelectedCaption) = 0;
}

}  // extern "C"
