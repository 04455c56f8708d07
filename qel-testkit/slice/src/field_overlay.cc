#include "field_overlay.h"

#include "qel_core/game_globals.h"
#include "qel_testkit/field/music.h"
#include "qel_testkit/field/party_sprites.h"

namespace qel_testkit::slice {
namespace {

constexpr std::uint32_t kTextImagePlaces = game_globals::field_text_image_places;  // s16[8][6]
constexpr std::uint32_t kTextImagesX = 384;  // image i at x 384 + 16i, y 256
constexpr std::uint32_t kDirectionTables = game_globals::field_direction_table;    // s16[3][8]
constexpr std::uint32_t kDpadHeadings = game_globals::field_dpad_headings;         // s16[16]
constexpr std::uint32_t kDpadAltHeadings = game_globals::field_dpad_alt_headings;  // s16[16]
constexpr std::uint32_t kMenuVramBlocks = 0x800ADCB0;                              // s16[6][2]
constexpr std::uint32_t kMenuVramSavePlaces = 0x800ADCC8;                          // s16[6][2]
constexpr std::int32_t kMenuSaveColumn = 896, kMenuSaveTop = 64;

void put16(Bytes& b, std::int32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Entry k of the d-pad tables: the heading of a press, relative to the camera; -1 none. Right,
// up, left and down walk +x, +z, -x and -z while the camera's yaw is 0, and the diagonals
// between them.
std::int16_t dpad_heading(std::uint32_t k) {
  switch (k) {
    case 13:
      return 0;  // right
    case 12:
      return 3584;  // right and up
    case 14:
      return 3072;  // up
    case 6:
      return 2560;  // left and up
    case 7:
      return 2048;  // left
    case 3:
      return 1536;  // left and down
    case 11:
      return 1024;  // down
    case 9:
      return 512;  // right and down
    default:
      return -1;
  }
}

}  // namespace

std::expected<Bytes, std::string> field_overlay_image(
    const field::FieldOverlay& overlay,
    const std::vector<std::pair<std::uint32_t, Bytes>>& tables) {
  using field::FieldOverlay;
  std::vector<std::pair<std::uint32_t, Bytes>> placed;
  Bytes primary, extended, turns, bits;
  for (std::uint32_t op = 0; op < FieldOverlay::kPrimaryCount; ++op) {
    const std::uint32_t a = overlay.primary_handler(static_cast<std::uint8_t>(op));
    for (int k = 0; k < 4; ++k) primary.push_back(static_cast<std::uint8_t>(a >> (8 * k)));
  }
  for (std::uint32_t op = 0; op < FieldOverlay::kExtendedCount; ++op) {
    const std::uint32_t a = overlay.extended_handler(static_cast<std::uint8_t>(op));
    for (int k = 0; k < 4; ++k) extended.push_back(static_cast<std::uint8_t>(a >> (8 * k)));
  }
  for (unsigned c = 0; c < 8; ++c) {
    bits.push_back(FieldOverlay::camera_octant_bit(c));
    for (unsigned o = 0; o < 8; ++o) put16(turns, FieldOverlay::camera_octant_turn(c, o));
  }
  placed.emplace_back(FieldOverlay::kPrimaryTable, primary);
  placed.emplace_back(FieldOverlay::kExtendedTable, extended);
  placed.emplace_back(FieldOverlay::kCameraOctantTurnTable, turns);
  placed.emplace_back(FieldOverlay::kCameraOctantBits, bits);
  placed.emplace_back(field::FieldMusic::kWaveTable, field::FieldMusic::wave_table());
  // Rows 0-6: each text image at its own place in the lower half, clear of the draw buffers and
  // the screen captures, its palette on line 480 + i; row 7: the message windows' sheet (and the
  // actors' shadow) from v 192 of the page at (640, 256), its four palette rows from (256, 243).
  Bytes places;
  for (std::int32_t i = 0; i < 7; ++i) {
    for (const std::int32_t v :
         {static_cast<std::int32_t>(kTextImagesX) + 16 * i, 256, 0, 480 + i, 16, 1}) {
      put16(places, v);
    }
  }
  for (const std::int32_t v : {640, 448, 256, 243, 16, 4}) put16(places, v);
  placed.emplace_back(kTextImagePlaces, places);
  // The three direction tables: entry k of each is octant k's angle.
  Bytes directions;
  for (std::int32_t t = 0; t < 3; ++t) {
    for (std::int32_t k = 0; k < 8; ++k) put16(directions, 512 * k);
  }
  placed.emplace_back(kDirectionTables, directions);
  Bytes dpad;
  for (std::uint32_t k = 0; k < 16; ++k) put16(dpad, dpad_heading(k));
  placed.emplace_back(kDpadHeadings, dpad);
  placed.emplace_back(kDpadAltHeadings, dpad);
  // The video memory the menu draws over and the field does not put back itself, kept aside
  // where neither the menu nor the field's own copies around it reach (below the menu's
  // portraits): the party's palettes in the rows between the field's two draw buffers (the
  // menu's lower buffer starts there), and the palette rows at the bottom, the text images' and
  // the map sprites' among them.
  Bytes blocks, save_places;
  for (std::int32_t i = 0; i < 6; ++i) {
    put16(blocks, i == 0 ? 256 : 64 * (i - 1));
    put16(blocks, i == 0 ? 224 : 480);
    put16(save_places, kMenuSaveColumn);
    put16(save_places, kMenuSaveTop + 32 * i);
  }
  placed.emplace_back(kMenuVramBlocks, blocks);
  placed.emplace_back(kMenuVramSavePlaces, save_places);
  const auto ids = field::character_sprite_ids();
  placed.emplace_back(field::kCharacterSpriteIds, Bytes(ids.begin(), ids.end()));
  placed.insert(placed.end(), tables.begin(), tables.end());

  Bytes image(kOverlayImageEnd - kOverlayArea, 0);
  const auto inside = [&](std::uint32_t address, std::size_t size) {
    return address >= kOverlayArea && address - kOverlayArea + size <= image.size();
  };
  for (const auto& [address, bytes] : placed) {
    if (!inside(address, bytes.size())) return std::unexpected("a table lies outside the overlay");
    std::copy(bytes.begin(), bytes.end(), image.begin() + (address - kOverlayArea));
  }
  for (const auto& code : overlay.checked_code()) {
    if (!inside(code.address, code.bytes.size())) continue;  // code the image does not reach
    for (const auto& [address, bytes] : placed) {
      if (code.address < address + bytes.size() && address < code.address + code.bytes.size()) {
        return std::unexpected("a table covers checked code");
      }
    }
    std::copy(code.bytes.begin(), code.bytes.end(), image.begin() + (code.address - kOverlayArea));
  }
  return image;
}

}  // namespace qel_testkit::slice
