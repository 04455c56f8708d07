// The fighter select screen: its entry (the 49 portraits uploaded once per menu visit from the
// select-screen file, which is then freed), the two sides' pick steps (skipping the other
// side's pick unless L2 is held, confirming loads the model, cancelling releases it), the
// wheels drawn with their sliding neighbours, and the file dropped without an upload.
#include "arena/actor.h"
#include "arena/effects.h"
#include "arena/menus.h"
#include "arena/task.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"

using namespace arena;

namespace {

// Runs the two-sided fighter select screen. Entry uploads the portraits if needed and resets both
// sides; after that the pick steps change the wheel indices and the confirmed bits, and drawing
// turns changes of index into slides. The two sides share one set of routines through a table of
// addresses, and meet in the confirmed bits and in the rule against landing on each other's pick.
// Drawing compares each pick with the one it saw last, so entry must make the two equal or the
// wheels would start out sliding.
constexpr u8 kCross = 0x40, kCircle = 0x20;
constexpr s32 kSlide = 36;
constexpr u32 kQuadsPerSet = 10;

struct Side {
  u32 pick, other_pick, previous, neighbor_slide, pick_slide, name_highlight;
  u32 confirmed_bit;
};
constexpr Side kSides[2] = {
    {kSelectFirstPick, kSelectSecondPick, kSelectFirstPreviousPick, kSelectFirstNeighborSlide,
     kSelectFirstPickSlide, kSelectFirstNameHighlight, 1},
    {kSelectSecondPick, kSelectFirstPick, kSelectSecondPreviousPick, kSelectSecondNeighborSlide,
     kSelectSecondPickSlide, kSelectSecondNameHighlight, 2}};

u32& confirmed() { return at<u32>(kSelectConfirmedSides); }
s32 wheel_count() { return at<s32>(kSelectRosterCount); }
// The roster is a table of entry addresses. An entry's first word is the fighter id and the word
// at offset 8 is its name text, so a wheel index and an id are different numbers.
u32 entry_of(s32 index) {
  return folded<u32>(at<u32>(kSelectRoster) + 4 * static_cast<u32>(index));
}
s32 id_of(s32 index) { return folded<s32>(entry_of(index)); }

// Steps a side's pick with the pad, past the other side's pick unless L2 is held or both sides
// stood on the same fighter before the step.
void step_pick(const Side& s) {
  s32& pick = at<s32>(s.pick);
  const s32 other = at<s32>(s.other_pick);
  // Taken before the pick moves. Without this exception, an idle pad on a shared fighter would go
  // through all the passes for nothing.
  const bool same = pick == other;
  const bool l2 = (at<u32>(kButtonsHeld) & kButtonL2) != 0;
  // One wheel's length of passes finds a free pick whenever there is one.
  for (s32 pass = 0; pass <= wheel_count(); pass++) {
    // The same press is applied again on each pass: a step from 4 onto the other side's 5 goes on
    // to 6.
    pick = arena_menu_step_setting(pick, wheel_count() - 1, 3);
    if (pick != other || l2 || same) break;
    qel_loop_poll();
  }
}

void confirm(u32 side, const Side& s) {
  confirmed() |= s.confirmed_bit;
  arena_sound_play_effect(33);
  // Loads by fighter id, not by wheel index, into the actor with the side's number.
  arena_actor_load_model(side, static_cast<u32>(id_of(at<s32>(s.pick))));
}

// Stops at 0 instead of crossing it: 3 with a step of 4 gives 0, so a slide cannot swing back and
// forth.
s32 toward_zero(s32 v, s32 step) {
  if (v > 0) return v > step ? v - step : 0;
  if (v < 0) return v < -step ? v + step : 0;
  return 0;
}

void start_slides(const Side& s) {
  const s32 pick = at<s32>(s.pick), previous = at<s32>(s.previous);
  if (pick != previous) {
    const s32 gap = previous - pick;
    // A gap beyond 3 means the pick went round the end of the wheel, so its sign is turned. On a
    // wheel of ten, 0 to 9 gives 9 and slides the same way as 5 to 4, which gives 1.
    const s32 d = (gap <= 3 && gap >= -3) ? gap : pick - previous;
    const s32 slide = d > 0 ? -kSlide : kSlide;
    at<s32>(s.neighbor_slide) = slide;
    at<s32>(s.pick_slide) = slide;
  }
  // The neighbour's slide runs out in 18 frames and the pick's in 9. The first step is taken at
  // once, so a new slide is first drawn at 34 and 32.
  at<s32>(s.neighbor_slide) = toward_zero(at<s32>(s.neighbor_slide), 2);
  at<s32>(s.pick_slide) = toward_zero(at<s32>(s.pick_slide), 4);
  at<s32>(s.previous) = pick;
}

s32 magnitude(s32 v) { return v < 0 ? -v : v; }

u32 draw_side(u32 side, const Side& s, u32 prim) {
  const s32 pick = at<s32>(s.pick);
  const s32 pick_slide = at<s32>(s.pick_slide);
  // The size runs from 0 at a full slide of 36 to 64 at rest, since 2304 is 64 times 36; a slide
  // of 32 gives 7. The leaving neighbour below uses the opposite scale and shrinks to 0.
  arena_select_draw_portrait(pick, prim, static_cast<s32>(side), pick_slide,
                             qel_mips_div(2304 - 64 * magnitude(pick_slide), kSlide));
  prim += sizeof(POLY_FT4);
  // A confirmed side shows its pick alone and uses one quad instead of four. The returned address
  // lets the next side carry on right after it.
  if (confirmed() & s.confirmed_bit) return prim;
  const s32 slide = at<s32>(s.neighbor_slide);
  // The slide's direction selects one of two rows of four 16-bit values: three offsets from the
  // pick and a shift in x for the leaving portrait.
  const u32 row = kSelectWheelNeighbors + (slide < 0 ? 0 : 8);
  const s16 out = folded<s16>(row), left = folded<s16>(row + 2), right = folded<s16>(row + 4);
  const s16 shift = folded<s16>(row + 6);
  arena_select_draw_portrait(pick + out, prim, static_cast<s32>(side), slide + shift,
                             qel_mips_div(64 * magnitude(slide), kSlide));
  arena_select_draw_portrait(pick + left, prim + sizeof(POLY_FT4), static_cast<s32>(side), -kSlide,
                             0);
  arena_select_draw_portrait(pick + right, prim + 2 * sizeof(POLY_FT4), static_cast<s32>(side),
                             kSlide, 0);
  return prim + 3 * sizeof(POLY_FT4);
}

void draw_name(const Side& s, s32 x) {
  arena_text_move_cursor(x, 120);
  const u32 entry = entry_of(at<s32>(s.pick));
  const s32 highlight = at<s32>(s.name_highlight);
  if (arena_progress_is_flag_set(folded<s32>(entry)) != 0) {
    arena_text_set_blue_highlight(highlight);
  } else {
    arena_text_set_highlight(highlight);
  }
  arena_text_draw_line_centered(folded<u32>(entry + 8));
}

}  // namespace

extern "C" {

void arena_select_enter(u32 play_kind) {
  const s32 kind = static_cast<s32>(play_kind);
  if (at<s32>(kPortraitsLoaded) == 0) {
    // The file must be completely read before its portraits are uploaded and its memory freed.
    cd_sync_reads(0);
    const u32 file = at<u32>(kSelectScreenFile);
    for (u32 k = 0; k < kSelectGearCount; k++) {
      const PortraitSlot& slot =
          folded<PortraitSlot>(at<u32>(kPortraitSlots) + sizeof(PortraitSlot) * k);
      const u32 portrait = file + kPortraitBytes * k;
      LoadImage(address_of(&slot.clut), portrait);
      LoadImage(address_of(&slot.image), portrait + kPortraitPaletteBytes);
      qel_loop_poll();
    }
    heap_free(file);
    at<s32>(kPortraitsLoaded) = 1;
  }
  at<s32>(kMatchKind) = kind;
  at<Menu>(menu_page(kSelectFirstPage)).parent = kind == kMatchPractice ? 3 : 4;
  at<Menu>(menu_page(kSelectSecondPage)).parent = kSelectFirstPage;
  // Captions come in pairs: 39 and 40 when two computers play, otherwise 37 and 38.
  const u8 caption = kind == kMatchComputers ? 40 : 38;
  at<MenuItem>(kPort1Items).caption = static_cast<u8>(caption - 1);
  at<MenuItem>(kPort2Items).caption = caption;
  arena_mode_set_state(kStateRunning);
  confirmed() = 0;
  for (const Side& s : kSides) {
    at<s32>(s.neighbor_slide) = 0;
    at<s32>(s.pick_slide) = 0;
    at<s32>(s.previous) = at<s32>(s.pick);
  }
  arena_menu_show_page(kSelectFirstPage);
}

void arena_select_step_first_pick() {
  const Side& s = kSides[0];
  const bool own_pad = at<s32>(kAppliedPadPort) == 0;
  const u8 pressed = static_cast<u8>(at<u16>(pad::kPort0Pressed));
  if (own_pad && (pressed & kCross)) {
    // Cancelling clears the bit before the test below, so the pick can move again in the same
    // frame.
    confirmed() &= ~s.confirmed_bit;
    arena_actor_release_model(0);
    arena_sound_play_effect(34);
  }
  if (confirmed() & s.confirmed_bit) return;
  step_pick(s);
  if (own_pad && (pressed & kCircle)) confirm(0, s);
}

void arena_select_step_second_pick() {
  const Side& s = kSides[1];
  const u8 pressed = static_cast<u8>(at<u32>(kButtonsPressed));
  if (pressed & kCross) {
    // Outside a two-player match, cancelling here reopens both sides, so the first pick has to be
    // confirmed again. With two players only this side's bit is cleared, and stepping goes on at
    // once.
    if (at<s32>(kMatchKind) != kMatchPlayers) {
      confirmed() = 0;
      arena_actor_release_model(1);
      arena_sound_play_effect(34);
      return;
    }
    confirmed() &= ~s.confirmed_bit;
  } else if (confirmed() & s.confirmed_bit) {
    return;
  }
  step_pick(s);
  if (pressed & kCircle) confirm(1, s);
}

void arena_select_draw_wheels() {
  for (const Side& s : kSides) start_slides(s);
  // Each display buffer has its own ten quads, so building this frame does not overwrite quads
  // still being drawn. The two sides need at most eight.
  u32 prim = kSelectWheelQuads + kQuadsPerSet * sizeof(POLY_FT4) * at<u8>(kBufferIndex);
  for (u32 side = 0; side < 2; side++) prim = draw_side(side, kSides[side], prim);
  arena_text_move_cursor(160, 120);
  static constexpr char kVs[] = "VS";
  arena_text_draw_line_centered(address_of(kVs));
  draw_name(kSides[0], 80);
  draw_name(kSides[1], 240);
  arena_text_set_highlight(0);
}

// The index may run past either end by up to one wheel length: on a wheel of ten, -1 becomes 9 and
// 10 becomes 0. Size 64 draws the full 60 by 64 portrait; smaller sizes are dimmed and grow from
// 52 by 56.
void arena_select_draw_portrait(s32 index, u32 prim, s32 side, s32 x, s32 h) {
  const s32 count = wheel_count();
  if (index >= count) {
    index -= count;
  } else if (index < 0) {
    index += count;
  }
  const s32 id = id_of(index);
  const PortraitSlot& slot =
      folded<PortraitSlot>(at<u32>(kPortraitSlots) + sizeof(PortraitSlot) * static_cast<u32>(id));
  const s32 c = x + (side == 1 ? 211 : 51);
  POLY_FT4& p = folded<POLY_FT4>(prim);
  s32 x0, y0, x1, y1;
  if (h == 64) {
    // Code 0x2D draws the texture unshaded, while 0x2C multiplies it by the colour, where 128 is
    // neutral. Size 0 therefore gives 64, half brightness.
    p.code = 0x2D;
    x0 = c, y0 = 48, x1 = c + 60, y1 = 112;
  } else {
    p.code = 0x2C;
    p.r0 = p.g0 = p.b0 = static_cast<u8>(h + 64);
    const s32 grow = qel_mips_div(h, 16);
    x0 = c + 4 - grow, y0 = 52 - grow, x1 = c + 56 + grow, y1 = 108 + grow;
  }
  p.x0 = p.x2 = static_cast<s16>(x0);
  p.x1 = p.x3 = static_cast<s16>(x1);
  p.y0 = p.y1 = static_cast<s16>(y0);
  p.y2 = p.y3 = static_cast<s16>(y1);
  // An 8-bit texture packs two texels into each video memory word, and the byte cast keeps the
  // offset within the 128-word page. An image at x 650 lies in the page at 640 and gets u 20.
  const u8 u = static_cast<u8>(2 * slot.image.x), v = static_cast<u8>(slot.image.y);
  p.u0 = p.u2 = u;
  p.u1 = p.u3 = static_cast<u8>(u + 59);
  p.v0 = p.v1 = v;
  p.v2 = p.v3 = static_cast<u8>(v + 63);
  p.clut = GetClut(slot.clut.x, slot.clut.y);
  p.tpage = GetTPage(1, 0, slot.image.x & ~0x7F, slot.image.y);
  // The tag's top byte is the packet length, nine words after the tag; the low 24 bits are the
  // link that AddPrim fills in.
  p.tag = 9u << 24 | (p.tag & 0xFFFFFF);
  AddPrim(at<u32>(kOrderTable), prim);
}

// Sets the same flag as the upload in arena_select_enter, so the file is freed by one of the two
// and not by both.
void arena_select_drop_portraits() {
  if (at<s32>(kPortraitsLoaded) != 0) return;
  cd_sync_reads(0);
  heap_free(at<u32>(kSelectScreenFile));
  at<s32>(kPortraitsLoaded) = 1;
}

}  // extern "C"
