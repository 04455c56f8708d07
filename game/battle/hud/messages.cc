// The battle's one-line texts: eight message entries in four pairs sharing a text image, one
// entry per text plane; the combatant's name at the top, the message lines above the message
// window, and the pending message of a committed action shown until a key or 59 frames.
#include "battle/hud/hud.h"
#include "battle/turn/turn.h"
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "runtime/memory.h"
#include "system/gpu.h"

namespace {

using namespace battle::hud;

constexpr u32 kNameEntry = 0;
constexpr u32 kPendingEntry = 7;
constexpr u32 kMessageWindowSlot = 4;
constexpr u32 kNameWindowSlot = 5;
constexpr u8 kTextBrightness = 128;
constexpr s32 kTextImageX = 960;
constexpr s32 kPairRows = 13;
constexpr s32 kNameCentreX = 64, kNameY = 44;
constexpr s32 kLineCentreX = 154, kLineY = 202;
constexpr s16 kPendingTextUnits = 57;
constexpr u32 kPendingPlane = 1;
constexpr u32 kRenderFrames = 3;
constexpr s32 kShowFrames = 59;
constexpr u8 kNoKey = 8;
// The text quad pairs' pages: 4-bit, blend 0, at these video-memory corners.
constexpr s32 kTextPages[4][2] = {{896, 0}, {896, 256}, {960, 256}, {960, 0}};

BattleMessage& entry(u32 number) {
  return at<BattleMessage>(kMessageEntries + sizeof(BattleMessage) * number);
}

void init_text_quad(u32 quad, u16 clut) {
  // SetPolyFT4 writes the whole primitive code, so it must precede the two calls that change
  // single bits of it. With shading off the brightness has no effect; 128 is the neutral level
  // should shading be turned on.
  SetPolyFT4(quad);
  POLY_FT4& q = at<POLY_FT4>(quad);
  q.r0 = q.g0 = q.b0 = kTextBrightness;
  SetSemiTrans(quad, 0);
  SetShadeTex(quad, 1);
  q.clut = clut;
}

u16 plane_clut(bool plane1) { return at<u16>(plane1 ? text::kPlane1Clut : text::kPlane0Clut); }

// No message, or a knocked-out slot among the committed action's targets.
bool no_pending_message() {
  const BattleWork& w = battle::area().work;
  return w.message == 0 || (battle::area().knockedOut & w.targetMask) != 0;
}

void add_line(u32 ot_entry, u32 number, u32 b, s32 x, s32 y, s32 v) {
  BattleMessage& m = entry(number);
  const u32 quad = address_of(&m.prims[b]);
  battle_quad_place_text_row(quad, x, y, 0, v, m.width);
  AddPrim(ot_entry, quad);
}

}  // namespace

extern "C" {

void battle_message_init_quads(u32 message, s32 number) {
  BattleMessage& m = at<BattleMessage>(message);
  const u16 clut = plane_clut((number & 1) != 0);
  // Texture pages start at multiples of 256 lines, so rows 0 to 39 all give the page at (960, 0).
  // The row itself is chosen by the v handed to add_line.
  const u16 page = GetTPage(0, 0, kTextImageX, kPairRows * (number / 2));
  for (u32 k = 0; k < 2; ++k) {
    init_text_quad(address_of(&m.prims[k]), clut);
    m.prims[k].tpage = page;
  }
  m.alternate = static_cast<u8>(number & 1);
  m.shown = 0;
}

void battle_show_message_window(s32 number) {
  if (static_cast<u32>(number) >= kMessageEntryCount) return;
  ui().window_shown[kMessageWindowSlot] = 1;
  entry(static_cast<u32>(number)).shown = 1;
}

// All line entries share one window, so hiding one entry drops the window while the other entries
// keep their flags. The unsigned cast also rejects negative numbers.
void battle_hide_message_window(s32 number) {
  if (static_cast<u32>(number) >= kMessageEntryCount) return;
  ui().window_shown[kMessageWindowSlot] = 0;
  entry(static_cast<u32>(number)).shown = 0;
}

void battle_hide_messages() {
  for (u32 n = kMessageEntryCount; n-- > 0;) entry(n).shown = 0;
  ui().window_shown[kNameWindowSlot] = 0;
  ui().window_shown[kMessageWindowSlot] = 0;
  battle_wait_frame();
}

void battle_render_pending_message() {
  if (no_pending_message()) return;
  BattleMessage& m = entry(kPendingEntry);
  const u32 text =
      text_get_resource_entry(at<u32>(battle::kMessageTable), battle::area().work.message);
  m.width =
      static_cast<u8>(window_render_text_line(text, m.pixels, kPendingTextUnits, kPendingPlane));
  LoadImage(address_of(&m.rect), m.pixels);
  for (u32 k = 0; k < kRenderFrames; ++k) battle_wait_frame();
}

// With nothing pending it returns at once and leaves actionFinished as it was. Otherwise the flag
// is 0 while the line stands and 1 afterwards, and the last wait lets a frame pass with the line
// hidden.
void battle_show_pending_message() {
  if (no_pending_message()) return;
  battle_show_message_window(kPendingEntry);
  u8& input_blocked = battle::turn_state().actionFinished;
  input_blocked = 0;
  for (s32 n = kShowFrames; n > 0; --n) {
    battle_wait_frame();
    if (battle::pressed_key() != kNoKey) break;
  }
  battle::turn_state().actionFinished = 1;
  battle_hide_message_window(kPendingEntry);
  battle_wait_frame();
}

void battle_draw_messages() {
  const u32 ot_entry = battle::area().ot + 4 * battle::kHudEntry;
  const u32 b = drawing_buffer();
  if (entry(kNameEntry).shown != 0) {
    add_line(ot_entry, kNameEntry, b, kNameCentreX - entry(kNameEntry).width / 2, kNameY, 0);
  }
  for (u32 n = 1; n < kMessageEntryCount; ++n) {
    if (entry(n).shown == 0) continue;
    // The width is a byte, so x stays between 27 and 154 and the cast loses nothing; a width of
    // 100 starts at 104.
    const s32 x = static_cast<u8>(kLineCentreX - entry(n).width / 2);
    add_line(ot_entry, n, b, x, kLineY, kPairRows * static_cast<s32>(n / 2));
  }
}

void battle_init_text_quad_pair(u32 quads, u8 plane, u8 page) {
  const u16 clut = plane_clut(plane != 0);
  for (u32 k = 0; k < 2; ++k) {
    const u32 quad = quads + sizeof(POLY_FT4) * k;
    init_text_quad(quad, clut);
    if (page < 4) {
      at<POLY_FT4>(quad).tpage = GetTPage(0, 0, kTextPages[page][0], kTextPages[page][1]);
    }
  }
}

}  // extern "C"
