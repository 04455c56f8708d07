// The field's dialogue windows frame by frame: the stacking and ageing of the four windows, the
// message fed into each, the confirm button, the growing frame with its border, portrait, choice
// cursor and page prompt, all linked into one ordering-table entry whose span goes to the host;
// the choice cursor; closing; the portrait cache; and the text strip brightened in video memory.
#include "dialogue/field_dialogue.h"
#include "field/field.h"
#include "field/script/script.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace field_dialogue;

namespace {

constexpr u32 kLinkMask = 0x00FFFFFF;
constexpr u32 kRamLinks = 0x00800000;  // a link at or past this is no packet in RAM
constexpr u32 kSpanWalkLimit = 4096;
constexpr u32 kPresentDialogueSpan = 6;
constexpr s32 kCursorFrames = 5;
constexpr s16 kPromptDelay = 2;
constexpr s16 kMinimumSide = 16;
constexpr s16 kPortraitSide = 64;
constexpr s16 kLinePitch = 14;
constexpr u16 kFreeOrder = 0xFFFF;

// A primitive with its draw mode: the mode is linked after, so that it runs first.
void link_with_mode(u32 ot, const void* primitive, const void* mode) {
  AddPrim(ot, address_of(primitive));
  AddPrim(ot, address_of(mode));
}

s16 whole(s32 fixed) { return static_cast<s16>(fixed >> 16); }

void advance_cursor_frame() {
  s32& ticks = at<s32>(kTickCount);
  ticks += 1;
  s32& frame = at<s32>(kCursorFrame);
  const s32 next = frame + ((ticks & 3) == 0 ? 1 : 0);
  frame = next >= kCursorFrames ? 0 : next;
}

enum class Pass { kOnTop, kOrdered };

bool waits_without_choice(const DialogueWindow& d, u32 text) {
  return window_get_wait_state(text) != 0 && d.choice.status != 0;
}

void confirm(DialogueWindow& d, u32 text) {
  d.choice.status = -1;
  field_script::actor(d.owner).choice_result = static_cast<u8>(d.choice.first + d.choice.index);
  window_end_wait(text);
}

// One window's part of the frame; the text only once the opening is over.
void draw_window(u32 k, u32 ot, s32 buffer, Pass pass) {
  DialogueWindow& d = dialogue_window(k);
  const u32 text = text_of(k);
  d.prompt.status = -1;
  if (d.timer == 0) {
    if (pass == Pass::kOnTop && waits_without_choice(d, text)) d.prompt.status = 0;
    const bool takes_pad = pass == Pass::kOnTop || d.age == 0;
    if (takes_pad && (at<u16>(kPadPort0Pressed) & kConfirm) != 0) confirm(d, text);
    if (d.text.queued == 0) window_queue_message(text, d.message);
    window_draw_frame(text, ot, buffer);
    if (pass == Pass::kOrdered && waits_without_choice(d, text)) d.prompt.status = 0;
  }
  AddPrim(ot, address_of(&d.modes[buffer]));
  field_dialogue_draw_frame(ot, buffer, static_cast<s32>(k));
  field_dialogue_update_choice(static_cast<s32>(k));
}

// The packets this frame linked at the entry: from its head to the one that links on to what
// the entry held before.
void report_span(u32 ot, u32 saved) {
  const u32 first = folded<u32>(ot) & kLinkMask;
  if (first == saved) return;
  u32 p = first;
  for (u32 step = 0; step < kSpanWalkLimit && p < kRamLinks; step++) {
    const u32 link = folded<u32>(p) & kLinkMask;
    if (link == saved) {
      const u32 span[2] = {first, p};
      qel_present(kPresentDialogueSpan, address_of(span), sizeof span);
      return;
    }
    p = link;
    qel_loop_poll();
  }
}

// The frame's rectangle this frame: while opening it grows about its centre from 16 x 16 and
// glides by `slide` toward its place.
RECT current_rect(DialogueWindow& d) {
  const RECT& r = d.frame.rect;
  if (d.timer == 0) return r;
  const s32 s = field::work().text_speed;
  const s32 t = d.timer;
  const s32 kx = qel_mips_div(static_cast<s32>(r.w) << 16, 2 * s);
  const s32 ky = qel_mips_div(static_cast<s32>(r.h) << 16, 2 * s);
  d.slide[0] += d.slide_step[0];
  d.slide[1] += d.slide_step[1];
  const s32 px = kx * (s - t);
  const s32 py = ky * (s - t);
  const s32 gw = (2 * px) >> 16;
  const s32 gh = (2 * py) >> 16;
  const s32 padx = gw < kMinimumSide ? (kMinimumSide - gw) >> 1 : 0;
  const s32 pady = gh < kMinimumSide ? (kMinimumSide - gh) >> 1 : 0;
  RECT out;
  out.x = static_cast<s16>(r.x + r.w / 2 - (px >> 16) - padx + whole(d.slide[0]));
  out.y = static_cast<s16>(r.y + r.h / 2 - (py >> 16) - pady + whole(d.slide[1]));
  out.w = static_cast<s16>(gw > kMinimumSide ? gw : kMinimumSide);
  out.h = static_cast<s16>(gh > kMinimumSide ? gh : kMinimumSide);
  return out;
}

// Shows from the third frame in a row on which it may, just after the last revealed character.
void draw_prompt(u32 ot, s32 buffer, DialogueWindow& d) {
  const bool may = d.prompt.status == 0 && d.age == 0 && d.timer == 0 &&
                   (d.style & DialogueWindow::kNoFrame) == 0 && d.choice.status != 0;
  if (!may) {
    d.prompt_delay = kPromptDelay;
    return;
  }
  if (d.prompt_delay != 0) {
    d.prompt_delay = static_cast<s16>(d.prompt_delay - 1);
    return;
  }
  DR_MODE& mode = d.prompt.modes[buffer];
  SetDrawMode(address_of(&mode), 0, 0, GetTPage(0, 0, 664, 448),
              texture_window(kPromptWindows + static_cast<u32>(at<s32>(kCursorFrame))));
  SPRT& sprite = d.prompt.sprite[buffer];
  const Window& w = d.text;
  const s32 row = w.y < w.top ? w.lines - 1 : w.y - w.top;
  sprite.x0 = static_cast<s16>(w.screen_x + 4 * w.x);
  sprite.y0 = static_cast<s16>(w.screen_y + row * w.line_height + 4);
  link_with_mode(ot, &sprite, &mode);
}

// Pieces: top-left, right edge, top-right, left edge, bottom-left, top edge, bottom-right,
// bottom edge.
void draw_border(u32 ot, s32 buffer, DialogueWindow& d, const RECT& r) {
  const s16 left = static_cast<s16>(r.x - 8), right = static_cast<s16>(r.x + r.w - 8);
  const s16 inner = static_cast<s16>(r.x + 8);
  const s16 top = static_cast<s16>(r.y - 7), middle = static_cast<s16>(r.y + 9);
  const s16 bottom = static_cast<s16>(r.y + r.h - 9);
  const s16 places[DialogueFrame::kBorderPieces][2] = {
      {left, top},    {right, middle}, {right, top},    {left, middle},
      {left, bottom}, {inner, top},    {right, bottom}, {inner, bottom}};
  SPRT* pieces = d.frame.border[buffer];
  for (u32 k = 0; k < DialogueFrame::kBorderPieces; k++) {
    pieces[k].x0 = places[k][0];
    pieces[k].y0 = places[k][1];
  }
  const s16 edge = static_cast<s16>(r.h <= 18 ? 0 : r.h - 18);
  pieces[1].h = pieces[3].h = edge;
  pieces[5].w = pieces[7].w = static_cast<s16>(r.w - 16);
  if ((d.style & DialogueWindow::kNoFrame) != 0) return;
  for (u32 k = 0; k < DialogueFrame::kBorderPieces; k++) {
    link_with_mode(ot, &pieces[k], &d.frame.border_modes[buffer][k]);
    qel_loop_poll();
  }
}

// Up to 64 pixels square, at the left edge, or at the right edge and mirrored.
void draw_portrait(u32 ot, s32 buffer, DialogueWindow& d, const RECT& r) {
  const s16 pw = r.w < 68 ? static_cast<s16>(r.w - 8) : kPortraitSide;
  const s16 ph = r.h < 68 ? static_cast<s16>(r.h - 8) : kPortraitSide;
  const bool right = (d.style & DialogueWindow::kPortraitRight) != 0;
  const s16 l = right ? static_cast<s16>(r.x + r.w - pw - 4) : static_cast<s16>(r.x + 3);
  POLY_FT4& q = d.icon[buffer];
  const s16 near = right ? static_cast<s16>(l + pw) : l;
  const s16 far = right ? l : static_cast<s16>(l + pw);
  q.x0 = q.x2 = near;
  q.x1 = q.x3 = far;
  q.y0 = q.y1 = static_cast<s16>(r.y + 4);
  q.y2 = q.y3 = static_cast<s16>(r.y + ph + 4);
  if (d.portrait_shown == 1) link_with_mode(ot, &q, &d.icon_modes[buffer]);
}

void draw_cursor(u32 ot, s32 buffer, DialogueWindow& d, const RECT& r) {
  if (d.choice.status != 0 || d.age != 0 || d.timer != 0) return;
  SPRT& cursor = d.choice.cursor[buffer];
  const bool portrait_left =
      d.portrait_shown == 1 && (d.style & DialogueWindow::kPortraitRight) == 0;
  cursor.x0 = static_cast<s16>(r.x + (portrait_left ? 90 : 22));
  cursor.y0 = static_cast<s16>(r.y + kLinePitch * (d.choice.first + d.choice.index) + 8);
  DR_MODE& mode = d.choice.modes[buffer];
  SetDrawMode(address_of(&mode), 0, 0, GetTPage(0, 0, 648, 448),
              texture_window(kCursorWindows + static_cast<u32>(at<s32>(kCursorFrame))));
  link_with_mode(ot, &cursor, &mode);
}

void draw_background(u32 ot, s32 buffer, DialogueWindow& d, const RECT& r) {
  TILE& back = d.frame.back[buffer];
  back.x0 = r.x;
  back.y0 = static_cast<s16>(r.y + 1);
  back.w = r.w;
  back.h = static_cast<s16>(r.h - 2);
  if ((d.style & DialogueWindow::kNoFrame) == 0) {
    link_with_mode(ot, &back, &d.frame.back_modes[buffer]);
  }
}

}  // namespace

extern "C" {

// The on-top windows link last and so show in front; the others by age, the front one last.
// A window the on-top pass drew is skipped by the ordered passes, so none is linked twice.
void field_dialogue_draw_windows(u32 ot, s32 buffer) {
  const u32 saved = folded<u32>(ot) & kLinkMask;
  advance_cursor_frame();
  u16 order[kWindowCount] = {kFreeOrder, kFreeOrder, kFreeOrder, kFreeOrder};
  bool drawn_on_top[kWindowCount] = {};
  for (u32 k = 0; k < kWindowCount; k++) {
    const DialogueWindow& d = dialogue_window(k);
    if (d.busy == 0 && d.on_top != 0) {
      draw_window(k, ot, buffer, Pass::kOnTop);
      drawn_on_top[k] = true;
    }
    qel_loop_poll();
  }
  u16 count = 0;
  for (s16 pass = 0; pass < static_cast<s16>(kWindowCount); pass++) {
    for (u32 k = 0; k < kWindowCount; k++) {
      if (dialogue_window(k).age != pass) continue;
      order[k] = count;
      if (dialogue_window(k).busy == 0 && !drawn_on_top[k]) {
        draw_window(k, ot, buffer, Pass::kOrdered);
        if (dialogue_window(k).age == -1) order[k] = kFreeOrder;
      }
      count = static_cast<u16>(count + 1);
      qel_loop_poll();
    }
  }
  for (u32 k = 0; k < kWindowCount; k++) dialogue_window(k).age = static_cast<s16>(order[k]);
  const u32 modes = kTextureWindowModes + sizeof(DR_MODE) * kTextureWindowModeCount *
                                              static_cast<u32>(at<s32>(kDrawBufferIndex));
  AddPrim(ot, modes);
  report_span(ot, saved);
}

void field_dialogue_draw_frame(u32 ot, s32 buffer, s32 index) {
  DialogueWindow& d = dialogue_window(static_cast<u32>(index));
  if (d.busy != 0) return;
  const RECT r = current_rect(d);
  draw_prompt(ot, buffer, d);
  draw_border(ot, buffer, d, r);
  draw_portrait(ot, buffer, d, r);
  draw_cursor(ot, buffer, d, r);
  draw_background(ot, buffer, d, r);
}

// Down then up, each wrapping; the highlight follows every frame, the cursor sprite the next.
void field_dialogue_update_choice(s32 index) {
  DialogueWindow& d = dialogue_window(static_cast<u32>(index));
  if (d.choice.status != 0 || d.timer != 0) return;
  if (d.age != 0) {
    d.text.highlight = window::kNoHighlight;
    return;
  }
  const u16 repeated = at<u16>(kPadPort0Repeated);
  DialogueChoice& c = d.choice;
  if ((repeated & kDown) != 0) {
    c.index = static_cast<s16>(c.index + 1);
    if (!(c.index < c.count)) c.index = 0;
  }
  if ((repeated & kUp) != 0) {
    c.index = static_cast<s16>(c.index - 1);
    if (c.index < 0) c.index = static_cast<s16>(c.count - 1);
  }
  window_highlight_line(text_of(static_cast<u32>(index)), static_cast<u32>(c.first + c.index));
}

void field_dialogue_close_window(s32 index) {
  const u32 k = static_cast<u32>(index);
  DialogueWindow& d = dialogue_window(k);
  if (d.busy != 0) return;
  const u32 text = text_of(k);
  window_reset_if_idle(text);
  window_end_wait(text);
  window_close(text);
  d.choice.status = -1;
  d.busy = DialogueWindow::kFree;
  d.cleared = -1;
  d.age = DialogueWindow::kFree;
  message_slot(k) = -1;
  // Clears the window's bit and, as the game does, the whole upper byte.
  FieldWork& work = field::work();
  work.open_windows = static_cast<u16>(work.open_windows & (0x00FF ^ (1u << k)));
  d.owner = DialogueWindow::kNoActor;
  d.on_top = 0;
}

void field_dialogue_close_all_windows() {
  for (u32 k = 0; k < kWindowCount; k++) {
    if (dialogue_window(k).busy == 0) field_dialogue_close_window(static_cast<s32>(k));
    qel_loop_poll();
  }
}

// A window goes on the frame after its message ends or after a close request.
void field_dialogue_close_expired_windows() {
  for (u32 k = 0; k < kWindowCount; k++) {
    DialogueWindow& d = dialogue_window(k);
    if (d.busy == 0) {
      if (d.timer == 0 && (d.text.flags & window::kActive) == 0) {
        field_dialogue_close_window(static_cast<s32>(k));
      }
      if (d.cleared == 0) field_dialogue_close_window(static_cast<s32>(k));
      if (d.timer != 0) d.timer = static_cast<s16>(d.timer - 1);
    }
    qel_loop_poll();
  }
}

void field_dialogue_reset_portrait_slots() {
  for (u32 s = 0; s < kPortraitSlotCount; s++) {
    portrait_slot(s).a = FieldSlot6::kEmpty;
    portrait_slot(s).b = FieldSlot6::kEmpty;
  }
  at<s32>(kPortraitLastSlot) = 0;
}

// The whole argument is compared with the byte, so 300 never matches portrait 44.
s32 field_dialogue_is_portrait_shown(u32 character) {
  for (u32 k = 0; k < kWindowCount; k++) {
    const DialogueWindow& d = dialogue_window(k);
    if (d.busy == 0 && d.portrait_shown == 1 && d.portrait == character) return -1;
    qel_loop_poll();
  }
  return 0;
}

// Every lit pixel of the strip gets the two low bits of each colour component.
void field_brighten_text_strip() {
  if (field::work().jump_mode == 0) return;
  constexpr u32 kDtd = __builtin_offsetof(DRAWENV, dtd);
  for (u32 b = 0; b < 2; b++) at<u8>(kDrawBlocks + kDrawBlockSize * b + kDtd) = 0;
  constexpr s16 kWidth = 256, kHeight = 32;
  const u32 buffer = heap_alloc(2 * kWidth * kHeight, heap::kFirstFit);
  RECT rect = {0, 480, kWidth, kHeight};
  StoreImage(address_of(&rect), buffer);
  _sync();
  for (s32 row = 0; row < kHeight; row++) {
    const u32 line = buffer + 2 * static_cast<u32>(kWidth * row);
    for (s32 x = 0; x < kWidth; x++) {
      u16& pixel = folded<u16>(line + 2 * static_cast<u32>(x));
      if (pixel != 0) pixel = static_cast<u16>(pixel | 0x0C63);
    }
    qel_loop_poll();
  }
  LoadImage(address_of(&rect), buffer);
  _sync();
  heap_free(buffer);
}

}  // extern "C"
