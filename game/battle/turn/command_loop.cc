// A party member's command loop, one pass a frame: the action-point gauge, the command panel
// drawn once per state (or dimmed while an attack goes on after a paid strike), the ring of
// commands with its two pages per direction, and every command of the ring, which either ends
// the loop or opens one of the pages.
#include "battle/hud/hud.h"
#include "battle/scene/scene.h"
#include "battle/turn/turn.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace battle {
namespace {

constexpr u32 kPanelPages = game_globals::battle_command_panel_pages;             // GlyphPage*[26]
constexpr u32 kPanelGlyphSets = game_globals::battle_command_panel_glyph_sets;    // GlyphEntry*[19]
constexpr u32 kSeparatorRows = game_globals::battle_separator_rows_by_list_size;  // u8[5][6]
constexpr u32 kGearHudCharge = game_globals::battle_gear_hud_charge;              // u16
constexpr u32 kPageCount = 26, kGlyphSetCount = 19;

// The panel's two quad lists in the graphics block, two quads an entry (one a drawing buffer).
constexpr u32 kQuadLists = 25628, kQuadListBytes = 4000, kQuadEntryBytes = 80, kQuadBytes = 40;
// 4000 bytes at 80 an entry give 50 entries a list. draw_half and dim_panel both hold their counts
// to this.
constexpr u32 kQuadEntries = kQuadListBytes / kQuadEntryBytes;
constexpr u32 kQuadRed = 4, kQuadTexturePage = 22;
constexpr u16 kTexturePageBlend = 0x20;
constexpr u32 kGlyphEnd = 0xFFFF, kLayoutReference = 0xC000, kMaxGlyphEntries = 256;
constexpr u16 kShadeBySeal = 0x1FFF;
constexpr u8 kSealedLevel = 16, kPlainColour = 128;
// The gauge's separator lines, two an entry (one a drawing buffer).
constexpr u32 kGaugeLines = 2312, kLineBytes = 16, kGaugeLinePairs = 6;
constexpr s16 kGaugeLeft = 12, kGaugeRight = 18, kGaugeTop = 94;

// Bytes and words of the HUD record.
constexpr u32 kUiGaugePairs = 151, kUiGaugeBuffer = 152, kUiPanelBuffer = 163;
constexpr u32 kUiPanelDrawn = 203, kUiQuadCounts = 208;

constexpr u8 kRefusal = 79;
constexpr u8 kEndKey = 255;
constexpr u8 kEscaped = 64;
constexpr u8 kNoSeal = 255;

// Each of the page's two halves names a quad list and a glyph set. Both halves may name the same
// list, where the second is added after the first.
struct GlyphPage {
  u8 lists[2];
  u8 sets[2];
};
struct GlyphEntry {
  u16 id;
  s16 x, y;
  u16 shade;
};
static_assert(sizeof(GlyphEntry) == 8);

// The two rings, each four directions (right, down, left, up) on two pages, with the seal mask
// each state needs clear.
struct Ring {
  // Indexed by page and then direction; masks uses the same indexes, so the two tables have to be
  // changed together.
  u8 states[2][4];
  u8 masks[2][4];
};
// State 3, left on the first page, has no seal and can be reached at all times. Down uses seal 11
// on both pages.
constexpr Ring kFootRing = {{{1, 2, 3, 4}, {7, 8, 9, 10}}, {{9, 11, kNoSeal, 10}, {5, 11, 8, 7}}};
constexpr Ring kGearRing = {{{16, 17, 18, 19}, {21, 22, 23, 24}},
                            {{9, 12, kNoSeal, 6}, {13, 12, 8, 4}}};
// Directions have the numbers of keys 0 to 3, which handle_key passes straight on to move.
constexpr u8 kDown = 1, kRight = 0;

struct Place {
  const Ring* ring;
  u32 page;
  u32 direction;
};
// No state number occurs twice in the two rings, so the state alone tells ring, page and
// direction. States outside them, such as attack page 5, give false and leave the output unset.
bool find_place(u8 state, Place& out) {
  constexpr const Ring* kRings[2] = {&kFootRing, &kGearRing};
  for (const Ring* ring : kRings) {
    for (u32 p = 0; p < 2; ++p) {
      for (u32 d = 0; d < 4; ++d) {
        if (ring->states[p][d] == state) {
          out = {ring, p, d};
          return true;
        }
      }
    }
  }
  return false;
}

u8& ui(u32 offset) { return folded<u8>(at<u32>(kUi) + offset); }
s32& ui_word(u32 offset) { return folded<s32>(at<u32>(kUi) + offset); }
u32 graphics() { return at<u32>(kGraphics); }
u32 drawing_buffer() { return at<u32>(kDrawingBufferByte) & 1; }
void refuse() { battle_play_menu_sound(kRefusal); }
bool on_foot(u8 member) { return slot_flags(member).unk1 == 0; }

bool open(u8 member, const Ring& ring, u32 page, u32 direction) {
  const u8 mask = ring.masks[page][direction];
  return mask == kNoSeal || turn_state().slots[member].commandMasks[mask] == 0;
}

// A refused near move may reach the other page's state of the same direction on a second press,
// except downwards (both pages share the seal) and rightwards on the gear ring's first page.
bool has_far(const Ring& ring, u32 page, u32 direction) {
  if (direction == kDown) return false;
  return !(&ring == &kGearRing && page == 0 && direction == kRight);
}

void move(u8 member, u8 direction) {
  TurnState& t = turn_state();
  Place at_now;
  if (!find_place(t.menuState, at_now)) return;
  const Ring& ring = *at_now.ring;
  const u32 other = 1 - at_now.page;
  // Pressing the direction already chosen turns to its other page: on foot, state 1 and right give
  // state 7 if seal 5 is clear, and the same key then leads back to state 1.
  if (direction == at_now.direction) {
    if (open(member, ring, other, direction)) {
      t.menuState = ring.states[other][direction];
    } else {
      refuse();
    }
    return;
  }
  // Another direction stays on the page in use: state 7 and down give state 8.
  if (open(member, ring, at_now.page, direction)) {
    t.menuState = ring.states[at_now.page][direction];
    return;
  }
  if (!has_far(ring, at_now.page, direction)) {
    refuse();
    return;
  }
  // The second press has to be in the direction stored in the input bytes. The guard is dropped
  // whether or not the far state opens, so a further try again takes two presses.
  if (t.pressGuard == 1 && at<u8>(kDirectionInput + 1) == direction) {
    if (open(member, ring, other, direction)) {
      t.menuState = ring.states[other][direction];
    } else {
      refuse();
    }
    t.pressGuard = 0;
    return;
  }
  t.pressGuard = 1;
  refuse();
}

void toggle_gear_mode(u8 member) {
  Combatant& c = combatant(member);
  u16& pilot132 = c.pilot.statusWords[5];
  // The mode is the top bit of status80, mirrored in the pilot's word 5, and the two are changed
  // together. Switching on also clears one bit in each of two other status words; switching off
  // does not bring them back.
  if ((c.gear.status80 & 0x8000) != 0) {
    c.gear.status80 &= 0x7FFF;
    pilot132 &= 0x7FFF;
  } else {
    c.gear.status80 |= 0x8000;
    c.gear.status7C &= static_cast<u16>(~0x0020);
    c.pilot.statusWords[1] &= static_cast<u16>(~0x1000);
    pilot132 |= 0x8000;
  }
}

// Runs the command of the current ring state. Commands that finish here set commandGiven, which
// ends the loop; those that open a page change the menu state or return after the page has run.
void give_command(u8 member) {
  TurnState& t = turn_state();
  // Kept because the item and art pages may change the menu state; when they are left without a
  // choice it is put back.
  const u8 state = t.menuState;
  const bool no_target = t.slots[member].targetSlot == kNoSlot;
  switch (state) {
    case 1:
    case 16:
      if (no_target) return refuse();
      if (state == 1) at<u8>(kCommandMenuSoundsEnabled) = 0;
      battle_attack_page_enter(member);
      battle_attack_page_init_target(member);
      if (state == 1) {
        battle_show_direction_arrows();
        t.menuState = 5;
      } else {
        t.menuState = 25;
        battle_show_direction_arrows();
        at<u8>(kCommandMenuSoundsEnabled) = 0;
      }
      return;
    case 2:
    case 8:
    case 17:
    case 22:
      if (battle_item_menu_run(member) != 0) {
        battle_execute_chosen_item(member);
      } else {
        t.menuState = state;
      }
      return;
    case 3:
      battle_start_defending(member);
      t.countsAsTurn = 0;
      t.commandGiven = 1;
      return;
    case 18: {
      battle_start_defending(member);
      GearRecord& g = combatant(member).gear;
      // The charge is added first and the sum then held to the gear's maximum: fuel 900 with a
      // charge of 200 and a maximum of 1000 gives 1000.
      const u16 charged = static_cast<u16>(g.fuel + at<u16>(kGearHudCharge));
      g.fuel = charged < g.maxFuel ? charged : g.maxFuel;
      t.changedSlots[member] = 1;
      t.countsAsTurn = 0;
      t.commandGiven = 1;
      return;
    }
    case 4:
    case 19:
      battle_command_menu_load_module_block(member);
      if (battle_art_menu_run(member) != 0) {
        battle_execute_chosen_art(member);
      } else {
        t.menuState = state;
      }
      return;
    case 7:
      if (no_target) return refuse();
      battle_combo_page_run(member);
      return;
    case 9:
    case 23:
      // A failed attempt leaves the outcome alone but still uses up the command.
      if (battle_try_escape() != 0) area().outcome = kEscaped;
      t.commandGiven = 1;
      return;
    case 10:
      battle_board_gear(member);
      t.commandGiven = 1;
      return;
    case 21:
      toggle_gear_mode(member);
      t.commandGiven = 1;
      return;
    case 24:
      battle_gear_command_menu_run(member);
      return;
  }
}

void handle_key(u8 member) {
  const u8 state = turn_state().menuState;
  // While an attack page is open its own pass handles the input, so no key reaches the ring.
  switch (state) {
    case 5:
    case 100:
      return battle_party_attack_page_pass(member);
    case 25:
    case 101:
      return battle_gear_attack_page_pass(member);
  }
  const u8 key = pressed_key();
  if (key <= 3) return move(member, key);
  // Key 5 does nothing on the ring, since there is no page to leave.
  if (key == 4 || key == 6 || key == 7) give_command(member);
}

// The gauge's separators follow the points the member began with; the HUD links only the rows
// drawn, even for a member without points.
void draw_gauge() {
  const TurnState& t = turn_state();
  // Rows exist for 2 to 7 points only.
  const u32 drawn = t.apMax >= 2 && t.apMax <= kGaugeLinePairs + 1 ? t.apMax - 1u : 0u;
  const u32 buffer = drawing_buffer();
  const u32 row_bytes = kSeparatorRows + 6 * (static_cast<u32>(t.apMax) - 3);
  for (u32 i = 0; i < drawn; ++i) {
    const s16 y = static_cast<s16>(kGaugeTop + at<u8>(row_bytes + i));
    const u32 line = graphics() + kGaugeLines + kLineBytes * (2 * i + buffer);
    folded<s16>(line + 8) = kGaugeLeft;
    folded<s16>(line + 10) = y;
    folded<s16>(line + 12) = kGaugeRight;
    folded<s16>(line + 14) = y;
  }
  // A full gauge has one separator fewer than points: 5 of 5 gives 4, while 3 of 5 gives 3. With
  // no points at all the subtraction wraps to a huge value, which the limit below brings back to
  // 0.
  const u32 pairs = t.apLeft == t.apMax ? t.apLeft - 1u : t.apLeft;
  ui(kUiGaugePairs) = static_cast<u8>(pairs < drawn ? pairs : drawn);
  ui(kUiGaugeBuffer) = at<u8>(kDrawingBufferByte);
}

u32 quad(u32 list, u32 entry, u32 buffer) {
  // List 1, entry 3, buffer 1 lies 4000 + 240 + 40 bytes after the start of the lists.
  return graphics() + kQuadLists + kQuadListBytes * list + kQuadEntryBytes * entry +
         kQuadBytes * buffer;
}
void blend(u32 q) {
  SetSemiTrans(q, 1);
  // Zero lets the quad's colour modulate the texture, without which the level set by colour would
  // have no effect.
  SetShadeTex(q, 0);
  folded<u16>(q + kQuadTexturePage) |= kTexturePageBlend;
}
void colour(u32 q, u8 level) {
  // The three components are kept equal, so dim_panel can read the red one alone and write it back
  // to all of them.
  for (u32 k = 0; k < 3; ++k) folded<u8>(q + kQuadRed + k) = level;
}

u8 glyph_level(u8 member, u16 shade) {
  // Above this limit the low four bits name a seal and the 0x78 mask keeps them out of the
  // brightness. Shade 0x2083 tests seal 3 and gives 64 when it is clear, 16 when it is set.
  if (shade > kShadeBySeal) {
    return turn_state().slots[member].commandMasks[shade & 0xF] != 0 ? kSealedLevel
                                                                     : (shade >> 1) & 0x78;
  }
  return (shade >> 1) & 0x7F;
}

void draw_half(u8 member, u32 list, u32 set) {
  // A reference into the HUD record: the count carries on from the other half when both use one
  // list, and the HUD sees the final number.
  s32& count = ui_word(kUiQuadCounts + 4 * list);
  const u32 buffer = drawing_buffer();
  const u8* layouts = turn_state().slots[member].layouts;
  u32 entry = at<u32>(kPanelGlyphSets + 4 * set);
  for (u32 k = 0; k < kMaxGlyphEntries; ++k, entry += sizeof(GlyphEntry)) {
    const GlyphEntry& e = folded<GlyphEntry>(entry);
    // Tested before the layout bits, because the end mark has those bits set as well.
    if (e.id == kGlyphEnd) return;
    u32 glyph = e.id;
    // The low byte picks an entry of the member's own layouts, so 0xC005 shows layouts[5]. An
    // entry without a glyph, or an offset past the array, is skipped and the set goes on.
    if ((e.id & kLayoutReference) != 0) {
      const u32 offset = e.id & 0xFF;
      glyph = offset < sizeof(TurnSlot::layouts) ? layouts[offset] : kNoSlot;
      if (glyph == kNoSlot) continue;
    }
    const u32 first = static_cast<u32>(count);
    if (first >= kQuadEntries) return;
    const s32 placed = battle_build_glyph(glyph, quad(list, first, 0), e.x, e.y);
    const u32 room = kQuadEntries - first;
    // The builder may report more quads than the list has left, or none; the count is held to the
    // room so that the colouring below stays inside the list.
    const u32 n = placed <= 0 ? 0 : static_cast<u32>(placed) < room ? placed : room;
    count = static_cast<s32>(first + n);
    const u8 level = glyph_level(member, e.shade);
    for (u32 j = 0; j < n; ++j) {
      const u32 q = quad(list, first + j, buffer);
      // Level 0 means an ordinary opaque glyph. Colour 128 leaves the texture at its own
      // brightness on this hardware.
      if (level == 0) {
        colour(q, kPlainColour);
      } else {
        blend(q);
        colour(q, level);
      }
    }
    qel_loop_poll();
  }
}

void draw_page(u8 member) {
  ui_word(kUiQuadCounts) = 0;
  ui_word(kUiQuadCounts + 4) = 0;
  const u8 state = turn_state().menuState;
  // A state past the table, such as 100, leaves both counts at zero and so shows an empty panel.
  if (state < kPageCount) {
    const GlyphPage& page = folded<GlyphPage>(at<u32>(kPanelPages + 4 * state));
    for (u32 h = 0; h < 2; ++h) {
      if (page.lists[h] >= 2 || page.sets[h] >= kGlyphSetCount) break;
      draw_half(member, page.lists[h], page.sets[h]);
    }
  }
  ui(kUiPanelBuffer) = at<u8>(kDrawingBufferByte);
}

void dim_panel() {
  const u8 dim = turn_state().panelDim;
  // Takes the buffer the panel was last drawn for, not the current one, because the quads to dim
  // are the ones coloured then.
  const u32 buffer = ui(kUiPanelBuffer) & 1;
  for (u32 list = 0; list < 2; ++list) {
    const s32 count = ui_word(kUiQuadCounts + 4 * list);
    const u32 n = count <= 0 ? 0 : static_cast<u32>(count) < kQuadEntries ? count : kQuadEntries;
    for (u32 k = 0; k < n; ++k) {
      const u32 q = quad(list, k, buffer);
      blend(q);
      const u8 red = folded<u8>(q + kQuadRed);
      // Each dim level takes off 16: from 128, a dim of 2 leaves 96. Quads already at zero stay
      // there.
      if (red != 0) colour(q, static_cast<u8>(red - 16 * dim));
    }
  }
}

void refresh_panel(u8 member) {
  TurnState& t = turn_state();
  // The panel is built once for each state, not on each pass. Setting lastState to a value no
  // state has forces a redraw.
  if (t.menuState == t.lastState) return;
  // A new state also forgets a refused first press, so the second press for a far command has to
  // follow in the same state.
  t.pressGuard = 0;
  t.lastState = t.menuState;
  // The shown byte is off while the lists are rebuilt and comes back when they are complete.
  ui(kUiPanelDrawn) = 0;
  if (t.panelDim == 0) {
    draw_page(member);
  } else if (qel_attack_page() == 0) {
    dim_panel();
  }
  ui(kUiPanelDrawn) = 1;
}

bool over() { return area().outcome != 0 || turn_state().actionFinished != 0; }

}  // namespace
}  // namespace battle

using namespace battle;

// Runs until a command is given, the battle has an outcome, the action is finished or the end key
// arrives. A command already given on entry still gets the camera and highlight set, but no pass
// is run.
extern "C" void battle_run_party_command_loop(u8 member) {
  if (member >= kPartySlotCount) return;
  TurnState& t = turn_state();
  t.chainLength = 0;
  battle_end_defending(member);
  const u8 target = t.slots[member].targetSlot;
  // Without a target only the member is framed.
  const u32 target_bit = target == kNoSlot ? 0 : battle_get_slot_bit(target);
  battle_camera_start_move(static_cast<s32>(battle_get_slot_bit(member) | target_bit));
  battle_highlight_slots(static_cast<u16>(battle_get_slot_bit(target == kNoSlot ? 0 : target)));
  if (t.commandGiven != 0) return;
  while (!over()) {
    if (on_foot(member)) draw_gauge();
    refresh_panel(member);
    if (pressed_key() == kEndKey) return;
    battle_wait_frame();
    // The action can finish during the frame just waited for, and a key must not then start
    // another command.
    if (t.actionFinished != 0) return;
    // Switched on again each pass, since several commands turn it off; while the panel is dimmed
    // for a running attack it is left alone.
    if (t.panelDim == 0) at<u8>(kCommandMenuSoundsEnabled) = 1;
    handle_key(member);
    qel_loop_poll();
    // Tested before the next pass, so the panel is not redrawn once a command has been given.
    if (t.commandGiven != 0) return;
  }
}
