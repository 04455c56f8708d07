#pragma once

// The arena overlay's menu data as the kit's synthetic overlay has them: the font's glyph table
// and 4-bit image, the eight menu pages with their items (texts, captions, handlers as the
// dispatch map's arena rows, arguments, flags, parents, title widths and draw routines), the
// caption texts, the level and AI command names, the frame rates and motion speeds, the HUD's
// two images and the gauge frame's layout points.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "qel_testkit/arena/effect_tables.h"

namespace qel_testkit::arena::menus {

struct Glyph {
  std::uint8_t u, v, width, height;
};
// The 43 glyphs in the game's order: digits, capitals, "!:-/#", the space, the apostrophe.
std::array<Glyph, 43> glyphs();
// The font image: a 4-bit page of 256 x 64 texels at video-memory (768, 0), palette at (768, 480):
// 0 clear, 1 the letter's body, 2 its edge.
inline constexpr std::uint32_t kFontX = 768, kFontY = 0, kFontClutX = 768, kFontClutY = 480;
inline constexpr std::uint32_t kFontWidth = 256, kFontHeight = 64;
std::uint8_t font_texel(std::uint32_t u, std::uint32_t v);
std::array<std::uint16_t, 16> font_palette();

// The handlers' code addresses (the dispatch map's arena rows) with their same-code groups.
namespace code {
inline constexpr std::uint32_t kResume = 0x8007F854, kGiveUp = 0x8007F8E4,
                               kSettingsValues = 0x8007F9A0, kPracticeValues = 0x8007FB0C,
                               kBonusValues = 0x8007FE48, kStepLevel = 0x80080054,
                               kStepMotionSpeed = 0x80080090, kStepFrameRate = 0x800800CC,
                               kTogglePort1 = 0x80080108, kTogglePort2 = 0x80080144,
                               kToggleFirstCom = 0x80080180, kToggleSecondCom = 0x800801BC,
                               kStepMatchCount = 0x800801F8, kToggleRubberBand = 0x80080234,
                               kStepCommand = 0x80080268, kTutorial = 0x80080920,
                               kShowPage = 0x80080964, kSelectEnter = 0x80080780;
}
std::vector<effects::CodeRow> code_rows();

struct Item {
  std::uint8_t flags, caption;
  std::string text;
  std::uint32_t handler;
  std::int32_t arg;
};
struct Page {
  std::uint8_t title_width;
  std::int16_t parent;
  std::uint32_t draw;
  std::uint32_t items;  // the item array's console address
  std::vector<Item> item_list;
};
// Pages 0 to 7 in the roles the arena gives them (0 pause, 3 top, 5 and 6 select, 7 practice
// pause; the settings, practice and bonus battling pages with their value columns).
std::array<Page, 8> pages();
std::vector<std::string> caption_texts();
std::array<std::string, 3> level_names();
std::array<std::string, 14> command_names();
std::array<std::uint8_t, 11> frame_rates();
std::array<std::int32_t, 8> motion_speeds();

// The HUD's two 4-bit images (the name plate 16 words by 22 rows, the charge bar 16 by 6) in the
// page at (896, 256), their palettes on row 500, and the gauge frame's eight layout points.
struct HudImage {
  std::int16_t x, y, w, h, clut_x, clut_y;
};
std::array<HudImage, 2> hud_images();
std::uint8_t hud_texel(std::uint32_t image, std::uint32_t u, std::uint32_t v);
std::array<std::uint16_t, 16> hud_palette(std::uint32_t image);
std::array<std::array<std::int16_t, 2>, 8> gauge_layout();

}  // namespace qel_testkit::arena::menus
