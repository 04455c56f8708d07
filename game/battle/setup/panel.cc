// Phase 3: the status panel's static parts in the HUD's blocks: the glyph sheet's texture and
// palettes, the shaded and gauge quads, the lines, each member's glyph cells and portrait, the
// two darkening quads, and the ten digit images.
#include "battle/hud/hud.h"
#include "battle/setup/setup.h"
#include "battle/turn/turn.h"
#include "dialogue/dialogue.h"
#include "runtime/adapters.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/gpu.h"

namespace {

using namespace battle;
using namespace battle::setup;

// GPU packet for one flat line. The assertion pins its 16 bytes because the lines sit back to back
// and are addressed by this size.
struct LINE_F2 {
  u32 tag;
  u8 r0, g0, b0, code;
  s16 x0, y0, x1, y1;
};
static_assert(sizeof(LINE_F2) == 16);

// The regions of the graphics block.
constexpr u32 kMemberGlyphCells = 0, kMemberGlyphBytes = 480;
// The members' glyph regions come first, 480 bytes each, so three of them end at 1440, where these
// quads start.
constexpr u32 kShadeQuads = 1440;
constexpr u32 kFadeQuads = 1856;
constexpr u32 kPortraitCells = 2072;
constexpr u32 kPanelLines = 2312;
constexpr u32 kDarkenQuads = 25544;
constexpr u32 kDarkenModes = 25592;
constexpr u32 kDarkenLevel = 25616;
constexpr u32 kDarkenOn = 25621, kDarkenFalling = 25622;
constexpr u32 kMemberPanels = 33628, kMemberPanelBytes = 484;
constexpr u32 kGlyph145Cells = 160, kBuiltBuffer = 480, kGlyph144Count = 482, kGlyph145Count = 483;
// The cells each region has room for.
constexpr u32 kMemberGlyphRoom = kMemberGlyphBytes / kGlyphCellBytes;
constexpr u32 kPortraitRoom = 1;
constexpr u32 kGlyph144Room = kGlyph145Cells / kGlyphCellBytes;
// Leaves 480 - 160 = 320 bytes for these cells. One cell too many would overwrite the buffer byte
// at 480 and the two counts after it.
constexpr u32 kGlyph145Room = (kBuiltBuffer - kGlyph145Cells) / kGlyphCellBytes;
constexpr u32 kSheetTexture = 41524;  // six s32: image, mode, palette x and y, x, y
constexpr u32 kSheetCluts = 41644;    // u16[4]
constexpr u32 kQuads = 8, kLines = 12, kDarkens = 2;
// The flags of the HUD record.
constexpr u32 kUiGlyphCellCounts = 120;
constexpr u32 kUiPanelNumbersDirty = 124;
constexpr u32 kUiPortraitsBuilt = 131;
constexpr u32 kUiGlyphCellsBuilt = 162;

constexpr u32 kSheetGlyph = 92;
constexpr u32 kPanelGlyph = 82, kPanelShadowGlyph = 83, kPortraitGlyph = 97;
constexpr u32 kGlyph144 = 144, kGlyph145 = 145;
constexpr u8 kShadeGrey = 128, kFadeGrey = 79, kWhite = 255;
constexpr s32 kMemberColumn = 96;
constexpr u32 kDigits = 10;
constexpr s32 kDigitWidth = 4;
// Blend mode 2 subtracts the quad's colour from the picture behind it, so a white quad takes the
// picture to black.
constexpr s32 kHalfTransparent = 2;  // the texture page's blend for the darkening

u32 graphics_field(u32 offset) { return at<u32>(kGraphics) + offset; }
u8& ui_byte(u32 offset) { return folded<u8>(at<u32>(kUi) + offset); }
s32 sheet_value(u32 k) { return folded<s32>(graphics_field(kSheetTexture) + 4 * k); }

// The sheet is disc data: a glyph with more parts than its region has cells for (or a count
// below zero) is not built, so that it never writes past its region.
bool fits(u32 glyph, u32 room) {
  const u32 sheet = at<u32>(kGlyphTable);
  const s16 parts = folded<s16>(sheet + folded<u16>(sheet + 4 + 2 * glyph));
  return parts >= 0 && static_cast<u32>(parts) <= room;
}
// A rejected glyph gives 0, so callers can add or store the result as a cell count without a
// separate check.
s32 build_within(u32 glyph, u32 room, u32 destination, s32 x, s32 y, bool half) {
  if (!fits(glyph, room)) return 0;
  return half ? battle_build_glyph_half_scale(glyph, destination, x, y)
              : battle_build_glyph(glyph, destination, x, y);
}

// Must run before init_quads_and_lines, which makes its texture page from the words filled here.
void take_sheet_texture() {
  const u32 t = graphics_field(kSheetTexture);
  sprite_sheet_get_texture(at<u32>(kGlyphTable), kSheetGlyph, t, t + 4, t + 8, t + 12, t + 16,
                           t + 20);
  const s32 x = sheet_value(2), y = sheet_value(3);
  u16* cluts = &folded<u16>(graphics_field(kSheetCluts));
  // The palettes lie on four rows going up from y, but the slots are swapped in pairs: 0 to 3 hold
  // rows y - 1, y, y - 3 and y - 2.
  cluts[1] = GetClut(x, y);
  cluts[0] = GetClut(x, y - 1);
  cluts[3] = GetClut(x, y - 2);
  cluts[2] = GetClut(x, y - 3);
}

void init_quads_and_lines() {
  const u16 page = GetTPage(sheet_value(1), 0, sheet_value(4), sheet_value(5));
  for (u32 k = 0; k < kQuads; ++k) {
    const u32 shade = graphics_field(kShadeQuads) + sizeof(POLY_GT4) * k;
    SetPolyGT4(shade);
    // Has to follow SetPolyGT4, which writes the whole code byte. Zero lets the corner colours
    // shade the texture; otherwise the gradient would not show.
    SetShadeTex(shade, 0);
    POLY_GT4& q = folded<POLY_GT4>(shade);
    // On a textured quad 128 leaves the texture's brightness unchanged, so the picture runs from
    // full at the first two corners to black at the last two.
    q.r0 = q.g0 = q.b0 = q.r1 = q.g1 = q.b1 = kShadeGrey;
    q.r2 = q.g2 = q.b2 = q.r3 = q.g3 = q.b3 = 0;
    q.tpage = page;
    const u32 fade = graphics_field(kFadeQuads) + sizeof(POLY_G4) * k;
    SetPolyG4(fade);
    POLY_G4& f = folded<POLY_G4>(fade);
    // Only the last two corners get their colour here; the first two, and all the positions, are
    // left alone.
    f.r2 = f.g2 = f.b2 = f.r3 = f.g3 = f.b3 = kFadeGrey;
  }
  for (u32 k = 0; k < kLines; ++k) {
    const u32 line = graphics_field(kPanelLines) + sizeof(LINE_F2) * k;
    SetLineF2(line);
    LINE_F2& l = folded<LINE_F2>(line);
    l.r0 = l.g0 = l.b0 = kWhite;
  }
}

void build_member(u32 m) {
  const u32 buffer = hud::drawing_buffer();
  const u32 layout = at<u8>(kPartyPanelLayout);
  // The table has a row for each layout and a u16 for each slot. With three slots, layout 1 and
  // member 2 read entry 5, at byte 10, then add 2 * 96 = 192.
  const s32 x = folded<u16>(kPanelXByLayout + 2 * (layout * kPartySlotCount + m)) +
                kMemberColumn * static_cast<s32>(m);
  // A reference, so each build moves the start and the remaining room of the next. Nothing resets
  // it here: a second call without clearing would append cells.
  u8& cells = ui_byte(kUiGlyphCellCounts + m);
  const u32 glyphs = graphics_field(kMemberGlyphCells + kMemberGlyphBytes * m);
  // The count byte is the cleared block's until here; a larger one leaves no room.
  const auto room = [&] { return cells < kMemberGlyphRoom ? kMemberGlyphRoom - cells : 0; };
  cells = static_cast<u8>(cells + build_within(kPanelGlyph, room(),
                                               glyphs + kGlyphCellBytes * cells, x + 68, 36, true));
  // Shadow cells follow the panel's own in the same run; this index keeps the loop below off the
  // panel's cells.
  const u32 first_shadow = cells;
  cells = static_cast<u8>(cells + build_within(kPanelShadowGlyph, room(),
                                               glyphs + kGlyphCellBytes * cells, x + 68, 36, true));
  for (u32 c = first_shadow; c < cells; ++c) {
    // A cell holds a quad for each buffer, and only the current drawing buffer's is made
    // subtractive.
    battle_quad_init_half_subtractive(glyphs + kGlyphCellBytes * c + kGlyphQuadBytes * buffer);
  }
  build_within(kPortraitGlyph + m, kPortraitRoom,
               graphics_field(kPortraitCells + kGlyphCellBytes * m), x + 28, 20, false);
  const u32 panel = graphics_field(kMemberPanels + kMemberPanelBytes * m);
  folded<u8>(panel + kGlyph144Count) =
      static_cast<u8>(build_within(kGlyph144, kGlyph144Room, panel, x + 56, 39, false));
  // The count is kept beside the cells, and is 0 when the glyph did not fit.
  folded<u8>(panel + kGlyph145Count) = static_cast<u8>(
      build_within(kGlyph145, kGlyph145Room, panel + kGlyph145Cells, x + 60, 39, false));
  folded<u8>(panel + kBuiltBuffer) = static_cast<u8>(buffer);
}

void init_darken_quads() {
  const u16 page = GetTPage(0, kHalfTransparent, sheet_value(4), sheet_value(5));
  RECT window{0, 0, 256, 256};
  for (u32 k = 0; k < kDarkens; ++k) {
    const u32 quad = graphics_field(kDarkenQuads) + sizeof(POLY_F4) * k;
    SetPolyF4(quad);
    POLY_F4& q = folded<POLY_F4>(quad);
    q.r0 = q.g0 = q.b0 = kWhite;
    SetSemiTrans(quad, 1);
    // An untextured quad carries no texture page, so its blend mode has to come from a draw mode
    // packet of its own.
    SetDrawMode(graphics_field(kDarkenModes) + sizeof(DR_MODE) * k, 0, 0, page,
                address_of(&window));
  }
  // The darkening starts switched off, with its level at 255 and not falling.
  folded<u8>(graphics_field(kDarkenOn)) = 0;
  folded<s32>(graphics_field(kDarkenLevel)) = 255;
  folded<u8>(graphics_field(kDarkenFalling)) = 0;
}

void render_digits() {
  for (u32 d = 0; d < kDigits; ++d) {
    qel_loop_poll();
    const u32 image = battle_heap_alloc_text_image(kDigitWidth);
    // The block is not freed here: the table entry keeps its address for later drawing.
    at<TextImage>(kDigitTextImages + sizeof(TextImage) * d).pixels = image;
    // Battle messages 0 to 9 are used as the digits' text, so the message table from phase 0 must
    // be in place.
    qel_adapt_window_render_text_line_void_i32i32i32i32(text_get_battle_message(d), image, 0, 0);
  }
}

}  // namespace

namespace battle::setup {

// Needs the glyph sheet that phase 0 unpacks, and the HUD and graphics blocks, since every offset
// here is taken from their stored addresses.
void build_status_panel() {
  for (u32 m = 0; m < kPartySlotCount; ++m) ui_byte(kUiPanelNumbersDirty + m) = 1;
  take_sheet_texture();
  init_quads_and_lines();
  for (u32 m = 0; m < kPartySlotCount; ++m) {
    qel_loop_poll();
    // An empty slot gets no cells, though its numbers were still marked dirty above.
    if (slot_record(m).field2 != kEmptySlot) build_member(m);
  }
  const u8 buffer = static_cast<u8>(hud::drawing_buffer());
  // Both bytes take the drawing buffer's index, not a plain yes or no.
  ui_byte(kUiGlyphCellsBuilt) = buffer;
  ui_byte(kUiPortraitsBuilt) = buffer;
  init_darken_quads();
  render_digits();
}

}  // namespace battle::setup
