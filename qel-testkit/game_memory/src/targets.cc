/*
 * Writes what decides where choices, cursors, glyphs and combatants appear on screen. Some
 * functions extend records built elsewhere: put_choice_lines adds to a dialogue window without
 * marking it open, and put_menu_sprite_blocks takes the MenuBlocks of a menu state and hangs three
 * more blocks on it. Glyph images, sets and pages are separate tables, each placed at a caller's
 * address and registered in a global. Signed coordinates are stored as their raw 16- or 32-bit
 * patterns.
 */
#include "qel_testkit/game_memory/targets.h"

#include <algorithm>

namespace qel_testkit::game_memory {

namespace {

using namespace battle_globals;

// Must equal the window size used by put_dialogue_window, or the two would write to different
// places for the same window number.
constexpr std::uint32_t kDialogueWindowSize = 1176;
constexpr std::uint32_t kTextWindow = 24;

// Lies past the last byte that put_menu_state writes: the file block at 0x2000 plus 20454 is
// 28646, and 0x7000 is 28672.
constexpr std::uint32_t kSpriteBlocks = 0x7000;
constexpr std::uint32_t kMenuYesNo = 1064;
constexpr std::uint32_t kMenuCursor = 1092;
constexpr std::uint32_t kMenuShop = 1104;

std::uint16_t bits(std::int16_t value) { return static_cast<std::uint16_t>(value); }

}  // namespace

void put_choice_lines(ModuleMemory& memory, std::uint32_t window, const ChoiceLines& lines) {
  const std::uint32_t at = globals::kFieldDialogueWindows + kDialogueWindowSize * window;
  memory.put_u16(at + 894, bits(lines.first));
  const std::uint32_t text = at + kTextWindow;
  memory.put_u16(text + 4, bits(lines.left));
  memory.put_u16(text + 6, bits(lines.top));
  memory.put_u16(text + 8, bits(lines.width));
  memory.put_u16(text + 20, bits(lines.line_height));
  memory.put_u16(text + 22, bits(lines.first_shown));
}

MenuSpriteBlocks put_menu_sprite_blocks(ModuleMemory& memory, const MenuBlocks& blocks) {
  const std::uint32_t from = blocks.state + kSpriteBlocks;
  const MenuSpriteBlocks out{from, from + 0x400, from + 0x800};
  memory.put_u32(blocks.state + kMenuYesNo, out.yes_no);
  memory.put_u32(blocks.state + kMenuCursor, out.cursor);
  memory.put_u32(blocks.state + kMenuShop, out.shop);
  return out;
}

// Records are 40 bytes apart. In a block from put_menu_sprite_blocks, index 25 is the last whose x
// and y stay inside the block's 0x400 bytes.
void put_sprite_position(ModuleMemory& memory, std::uint32_t block, std::uint32_t index,
                         std::int16_t x, std::int16_t y) {
  memory.put_u16(block + 40 * index + 8, bits(x));
  memory.put_u16(block + 40 * index + 10, bits(y));
}

void put_highlights(ModuleMemory& memory, const HighlightTables& tables,
                    std::span<const Highlight> rows) {
  for (std::uint32_t r = 0; r < rows.size(); r++) {
    memory.put_u32(tables.x + 4 * r, static_cast<std::uint32_t>(rows[r].x));
    memory.put_u32(tables.y + 4 * r, static_cast<std::uint32_t>(rows[r].y));
  }
}

void put_glyph_table(ModuleMemory& memory, std::uint32_t at, std::span<const GlyphImage> images) {
  memory.put_u32(kGlyphTable, at);
  for (std::uint32_t k = 0; k < images.size(); k++) {
    // The table takes the first 0x400 bytes and each image the next 0x400. Offsets are stored in
    // 16 bits, so 63 images is the limit: the 64th would get 0x10000, stored as 0.
    const std::uint32_t offset = 0x400 * (k + 1);
    const std::uint32_t image = at + offset;
    // Looked up by glyph number, not by position in `images`. The second image with number 5
    // stores 0x800 at +14; if a number repeats, the later image wins.
    memory.put_u16(at + 4 + 2 * images[k].number, static_cast<std::uint16_t>(offset));
    memory.put_u16(image, static_cast<std::uint16_t>(images[k].pieces.size()));
    for (std::uint32_t j = 0; j < images[k].pieces.size(); j++) {
      const GlyphPiece& p = images[k].pieces[j];
      // Pieces start behind an 8-byte head and are 28 bytes apart, so 36 whole pieces fit before
      // the next image.
      const std::uint32_t piece = image + 8 + 28 * j;
      memory.put_u16(piece, p.width);
      memory.put_u16(piece + 2, p.height);
      memory.put_u16(piece + 4, bits(p.dx));
      memory.put_u16(piece + 6, bits(p.dy));
    }
  }
}

void put_glyph_set(ModuleMemory& memory, std::uint32_t index, std::uint32_t at,
                   std::span<const GlyphEntry> entries) {
  memory.put_u32(kGlyphSets + 4 * index, at);
  for (std::uint32_t k = 0; k < entries.size(); k++) {
    memory.put_u16(at + 8 * k, entries[k].id);
    memory.put_u16(at + 8 * k + 2, bits(entries[k].x));
    memory.put_u16(at + 8 * k + 4, bits(entries[k].y));
    memory.put_u16(at + 8 * k + 6, entries[k].shade);
  }
  // 0xFFFF in the id field ends a short set, so no real entry may use that id. A set of 25 or more
  // gets no end mark.
  if (entries.size() < 25)
    memory.put_u16(at + 8 * static_cast<std::uint32_t>(entries.size()), 0xFFFF);
}

void put_glyph_page(ModuleMemory& memory, std::uint32_t page, std::uint32_t at,
                    std::array<std::uint8_t, 2> lists, std::array<std::uint8_t, 2> sets) {
  memory.put_u32(kPanelPages + 4 * page, at);
  memory.put(at, lists);
  memory.put(at + 2, sets);
}

void put_battle_camera(ModuleMemory& memory, const CameraMatrix& matrix) {
  for (std::uint32_t k = 0; k < 9; k++) {
    memory.put_u16(kCameraMatrix + 2 * k, bits(matrix.rotation[k]));
  }
  for (std::uint32_t k = 0; k < 3; k++) {
    // The nine 16-bit rotation elements end at +18; the translation starts at +20, on a word
    // boundary.
    memory.put_u32(kCameraMatrix + 20 + 4 * k, static_cast<std::uint32_t>(matrix.translation[k]));
  }
}

// Splits a combatant between two records: the full position and the height go to the sprite, the
// ground x and z to the 28-byte slot record. Both are chosen by combatant.slot, and the two
// positions aren't checked against each other.
void put_combatant(ModuleMemory& memory, std::uint32_t sprite_at, const Combatant& combatant) {
  memory.put_u32(kSprites + 4 * combatant.slot, sprite_at);
  for (std::uint32_t k = 0; k < 3; k++) {
    memory.put_u32(sprite_at + 4 * k, static_cast<std::uint32_t>(combatant.position[k]));
  }
  memory.put_u16(sprite_at + 54, combatant.height);
  const std::uint32_t slot = kSlots + 28 * combatant.slot;
  memory.put_u16(slot + 10, bits(combatant.ground_x));
  memory.put_u16(slot + 12, bits(combatant.ground_z));
}

void put_target_candidates(ModuleMemory& memory, std::span<const std::uint8_t> slots,
                           std::uint16_t mask, std::uint8_t cursor) {
  // The list is always filled to 11 bytes, with 0xFF behind the given slots, so no older candidate
  // remains. Mask and cursor are stored as given, so the caller must keep them in step with the
  // list.
  for (std::uint32_t k = 0; k < 11; k++) {
    memory.put_u8(kCandidates + k, k < slots.size() ? slots[k] : 0xFF);
  }
  memory.put_u16(kCandidateMask, mask);
  memory.put_u8(kCursorSlot, cursor);
}

}  // namespace qel_testkit::game_memory
