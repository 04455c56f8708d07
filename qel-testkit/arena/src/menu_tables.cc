/*
 * Supplies the data behind the menus: a font drawn by formula, the eight pages with their items,
 * caption and option texts, and the HUD images. glyphs and font_texel share one grid of 16 x 16
 * cells, which keeps a glyph's stated place and its texels in step. Items refer to callbacks by
 * address, and to captions and other pages by index, so the order of those lists matters.
 */
#include "qel_testkit/arena/menu_tables.h"

#include "qel_core/game_globals.h"

namespace qel_testkit::arena::menus {
namespace {
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

// Widths of the 43 glyphs (narrow I, 1 and signs, wide M and W), all 11 rows high.
constexpr u8 kWidths[43] = {8, 5, 8, 8,  8, 8, 8, 8, 8, 8,                              // 0-9
                            9, 9, 9, 9,  8, 8, 9, 9, 4, 7, 9, 8, 11, 9, 9, 9, 9, 9, 9,  // A-S
                            9, 9, 9, 11, 9, 9, 9,                                       // T-Z
                            4, 4, 6, 6,  9, 6, 4};
constexpr u8 kHeight = 11;
constexpr u32 kCell = 16, kPerRow = 16;

// The kit's letter shapes: a 3 x 5 bitmap a glyph (bit 14 top left), stretched over the cell.
constexpr u16 kShapes[43] = {0x7B6F, 0x2C97, 0x73E7, 0x72CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF,
                             0x7BCF,  // digits
                             0x2BED, 0x6BAE, 0x7927, 0x6B6E, 0x79A7, 0x79A4, 0x796F, 0x5BED, 0x7497,
                             0x126A, 0x5BAD, 0x4927, 0x5FED, 0x6B6D, 0x2B6A, 0x6BA4, 0x2B6B, 0x6BAD,
                             0x388E, 0x7492, 0x5B6F, 0x5B6A, 0x5BFD, 0x5AAD, 0x5A92, 0x72A7,  // A-Z
                             0x2482, 0x0410, 0x01C0, 0x12A4, 0x5F7D, 0x0000, 0x2400};
}  // namespace

// Glyph 20, the K, lies in column 4 of the second row: u 64, v 16, width 9. The last one, 42, is
// at u 160, v 32, and the positions fit a byte.
std::array<Glyph, 43> glyphs() {
  std::array<Glyph, 43> g{};
  for (u32 i = 0; i < 43; ++i)
    g[i] = {static_cast<u8>(kCell * (i % kPerRow)), static_cast<u8>(kCell * (i / kPerRow)),
            kWidths[i], kHeight};
  return g;
}

u8 font_texel(u32 u, u32 v) {
  // The inverse of glyphs: v picks the row and u the column. u must stay below 256, or it would
  // run on into the next row's glyphs.
  const u32 i = kPerRow * (v / kCell) + u / kCell;
  if (i >= 43) return 0;
  const u32 x = u % kCell, y = v % kCell;
  if (x >= kWidths[i] || y >= kHeight) return 0;
  // Scales the position to the 3 x 5 shape. Eleven lines over five rows give the top row three
  // lines and the others two; in a glyph 8 wide, x 3 to 5 falls in the middle column.
  const u32 col = x * 3 / kWidths[i], row = y * 5 / kHeight;
  if ((kShapes[i] >> (14 - (3 * row + col)) & 1) == 0) return 0;
  return (x == 0 || y == 0) ? 2 : 1;
}

std::array<u16, 16> font_palette() {
  std::array<u16, 16> p{};
  p[1] = 0x7FFF;
  p[2] = 0x4210;
  return p;
}

// The two raw addresses are the picks behind the FIGHTER items in pages, so both places must
// change together.
std::vector<effects::CodeRow> code_rows() {
  using namespace code;
  // The practice page's values share the settings page's code.
  return {{kResume, "0x8007F854", 32},          {kGiveUp, "0x8007F8E4", 32},
          {kSettingsValues, "0x8007F9A0", 32},  {kPracticeValues, "0x8007F9A0", 32},
          {kBonusValues, "0x8007FE48", 32},     {kStepLevel, "0x80080054", 32},
          {kStepMotionSpeed, "0x80080090", 32}, {kStepFrameRate, "0x800800CC", 32},
          {kTogglePort1, "0x80080108", 32},     {kTogglePort2, "0x80080144", 32},
          {kToggleFirstCom, "0x80080180", 32},  {kToggleSecondCom, "0x800801BC", 32},
          {kStepMatchCount, "0x800801F8", 32},  {kToggleRubberBand, "0x80080234", 32},
          {kStepCommand, "0x80080268", 32},     {kTutorial, "0x80080920", 32},
          {kShowPage, "0x80080964", 32},        {0x800802A4, "0x800802A4", 32},
          {0x8008040C, "0x8008040C", 32},       {kSelectEnter, "0x80080780", 32}};
}

// An item is flags, caption index, label, callback and argument. For kShowPage the argument is a
// page index, or 255 on BACK and NO, so moving a page means updating the items that lead to it.
// The pages with a values callback are the ones whose first field is 60.
std::array<Page, 8> pages() {
  using namespace code;
  constexpr u8 kEvery = 1, kWidest = 2, kSkip = 4;
  constexpr u32 kFirstPick = 0x800802A4, kSecondPick = 0x8008040C;
  std::array<Page, 8> p;
  p[0] = {0,
          0,
          0,
          game_globals::arena_menu_pause_items,
          {{0, 1, "RESUME", kResume, 0}, {0, 2, "GIVE UP", kShowPage, 2}}};
  p[1] = {60,
          3,
          kBonusValues,
          game_globals::arena_menu_bonus_battling_items,
          {{0, 3, "START", kSelectEnter, 1},  // the select screen, a player against the computer
           {0, 4, "RECORDS", 0, 0},
           {0, 5, "RANKING", 0, 0},
           {0, 6, "BACK", kShowPage, 255},
           {kEvery, 7, "MATCHES", kStepMatchCount, 0},
           {kEvery, 8, "LEVEL", kStepLevel, 0},
           {kEvery, 9, "RUBBER BAND", kToggleRubberBand, 0}}};
  p[2] = {0,
          0,
          0,
          game_globals::arena_menu_give_up_items,
          {{0, 10, "YES", kGiveUp, 0}, {0, 11, "NO", kShowPage, 255}}};
  p[3] = {0,
          3,
          0,
          game_globals::arena_menu_title_items,
          {{0, 12, "BONUS BATTLING", kShowPage, 1},
           {0, 13, "VERSUS", kShowPage, 4},
           {0, 14, "TUTORIAL", kTutorial, 0},
           {kSkip, 0, "- - -", 0, 0},
           {kWidest, 15, "EXIT", 0, 0}}};
  p[4] = {60,
          3,
          kSettingsValues,
          game_globals::arena_menu_settings_items,
          {{kEvery, 16, "LEVEL", kStepLevel, 0},
           {kEvery, 17, "SPEED", kStepMotionSpeed, 0},
           {kEvery, 18, "FRAME RATE", kStepFrameRate, 0},
           {kEvery, 19, "PLAYER 1", kToggleFirstCom, 0},
           {kEvery, 20, "PLAYER 2", kToggleSecondCom, 0}}};
  p[5] = {0,
          4,
          0,
          game_globals::arena_menu_port1_items,
          {{kEvery, 0, "FIGHTER", kFirstPick, 0}, {kEvery, 0, "VIBRATION", kTogglePort1, 0}}};
  p[6] = {0,
          5,
          0,
          game_globals::arena_menu_port2_items,
          {{kEvery, 0, "FIGHTER", kSecondPick, 0}, {kEvery, 0, "VIBRATION", kTogglePort2, 0}}};
  // GIVE UP calls kGiveUp directly here, while the pause page first shows page 2 with its YES and
  // NO.
  p[7] = {60,
          7,
          kPracticeValues,
          game_globals::arena_menu_practice_items,
          {{0, 1, "RESUME", kResume, 0},
           {kEvery, 35, "COMMAND", kStepCommand, 0},
           {kEvery, 18, "FRAME RATE", kStepFrameRate, 0},
           {0, 2, "GIVE UP", kGiveUp, 0}}};
  return p;
}

std::vector<std::string> caption_texts() {
  // Items use captions 0 to 20 and 35, so 36 texts reach the highest index; the number in the text
  // shows which one was picked.
  std::vector<std::string> t(36);
  for (u32 k = 0; k < t.size(); ++k) t[k] = "Caption " + std::to_string(k);
  return t;
}

std::array<std::string, 3> level_names() { return {"EASY", "NORMAL", "HARD"}; }
std::array<std::string, 14> command_names() {
  return {"STAND", "WALK",  "RUN",   "JUMP",    "GUARD",  "ATTACK", "COMBO",
          "ETHER", "DODGE", "CHASE", "RETREAT", "CIRCLE", "TAUNT",  "FREE"};
}
// Divisors of 60 in falling order, with 1 left out.
std::array<u8, 11> frame_rates() { return {60, 30, 20, 15, 12, 10, 6, 5, 4, 3, 2}; }
std::array<std::int32_t, 8> motion_speeds() { return {64, 128, 192, 256, 320, 384, 448, 512}; }

std::array<HudImage, 2> hud_images() {
  return {{{900, 256, 16, 22, 896, 500}, {916, 256, 16, 6, 912, 500}}};
}

u8 hud_texel(u32 image, u32 u, u32 v) {
  // Two lines at the top and at the bottom take 1; between them diagonal stripes cycle through 2,
  // 3 and 4. At u 5, v 4 the sum 9 / 4 is 2, which gives 4.
  if (image == 0) return static_cast<u8>(v < 2 || v > 19 ? 1 : ((u + v) / 4) % 3 + 2);
  // Bars 8 texels wide alternate 5 and 6, and from u 62 on the value is 1.
  return static_cast<u8>(u < 4 * 16 - 2 ? 5 + (u / 8) % 2 : 1);
}

std::array<u16, 16> hud_palette(u32 image) {
  std::array<u16, 16> p{};
  p[1] = 0x7FFF;
  p[2] = static_cast<u16>(image == 0 ? 0x5C00 : 0x03FF);
  p[3] = 0x3DEF;
  p[4] = 0x001F;
  p[5] = 0x03E0;
  p[6] = 0x7C1F;
  return p;
}

std::array<std::array<std::int16_t, 2>, 8> gauge_layout() {
  return {{{0, 0}, {128, 8}, {120, 16}, {64, 16}, {52, 8}, {-4, 8}, {72, 8}, {56, 0}}};
}

}  // namespace qel_testkit::arena::menus
