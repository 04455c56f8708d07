#include "qel_render/glass/tile.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "qel_render_testkit/pictures.h"

namespace qel_render::glass {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

Pixel at(const std::vector<std::uint8_t>& tile, std::uint32_t size, std::uint32_t x,
         std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * size + x) * 4;
  return {tile[i], tile[i + 1], tile[i + 2], tile[i + 3]};
}

// Pixels that differ between two tiles of one size.
std::vector<std::pair<std::uint32_t, std::uint32_t>> differences(const std::vector<std::uint8_t>& a,
                                                                 const std::vector<std::uint8_t>& b,
                                                                 std::uint32_t size) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (std::uint32_t y = 0; y < size; ++y)
    for (std::uint32_t x = 0; x < size; ++x)
      if (at(a, size, x, y) != at(b, size, x, y)) out.emplace_back(x, y);
  return out;
}

Widget idle_button(Icon icon = {}) { return Widget::button(ButtonState::Idle, std::move(icon)); }

TEST(GlassTile, BytesWhereTheyAreKnown) {
  const auto reticle = draw(Widget::plain(Widget::Reticle), 128, Style::Clear);
  ASSERT_EQ(reticle.size(), 128u * 128 * 4);
  EXPECT_EQ(at(reticle, 128, 64, 64), (Pixel{219, 173, 84, 255}));
  EXPECT_EQ(at(reticle, 128, 64, 32), (Pixel{213, 216, 223, 255}));
  const auto button = draw(idle_button(), 128, Style::Clear);
  EXPECT_EQ(at(button, 128, 64, 64), (Pixel{109, 113, 117, 216}));
  EXPECT_EQ(at(button, 128, 64, 30), (Pixel{169, 171, 173, 230}));
  for (std::uint32_t size : {128u, 192u, 256u}) {
    const auto tile = draw(idle_button(Icon::shape(Icon::Gear)), size, Style::Solid);
    for (auto [x, y] : {std::pair{0u, 0u}, {size - 1, 0u}, {0u, size - 1}, {size - 1, size - 1}})
      EXPECT_EQ(at(tile, size, x, y), (Pixel{0, 0, 0, 0})) << size;
  }
  EXPECT_TRUE(draw(idle_button(), kMaxTileSize + 1, Style::Clear).empty());
  EXPECT_TRUE(draw(idle_button(), 0, Style::Clear).empty());
}

TEST(GlassTile, StylesChangeOnlyTheGlassAndTheStickDisc) {
  const std::uint32_t size = 128;
  for (const Widget& mark : {Widget::plain(Widget::Reticle), Widget::marker(Marking::Ticks),
                             Widget::marker(Marking::Chevron), Widget::marker(Marking::Slash),
                             Widget::plain(Widget::Focus), Widget::plain(Widget::Corners)})
    EXPECT_EQ(draw(mark, size, Style::Clear), draw(mark, size, Style::Solid)) << int(mark.kind);

  // The stick's disc lies within 0.9 h of the centre (plus its ramp): nothing beyond changes.
  const Widget stick = Widget::stick({true, false, false, true});
  const auto stick_changes =
      differences(draw(stick, size, Style::Clear), draw(stick, size, Style::Solid), size);
  EXPECT_FALSE(stick_changes.empty());
  for (auto [x, y] : stick_changes) {
    const float dx = x + 0.5f - 64, dy = y + 0.5f - 64;
    EXPECT_LT(std::sqrt(dx * dx + dy * dy), 0.9f * 64 + 1.5f) << x << "," << y;
  }
  // A button's glass is inset by 0.1 h: its drop shadow beyond the shape stays the same.
  const Widget button = idle_button(Icon::shape(Icon::Cross));
  const auto clear = draw(button, size, Style::Clear), solid = draw(button, size, Style::Solid);
  EXPECT_NE(clear, solid);
  EXPECT_EQ(at(clear, size, 64, 2), at(solid, size, 64, 2));
  EXPECT_NE(at(clear, size, 64, 40), at(solid, size, 64, 40));
}

TEST(GlassTile, ButtonStates) {
  const std::uint32_t size = 128;
  const Icon cross = Icon::shape(Icon::Cross);
  const auto idle = draw(Widget::button(ButtonState::Idle, cross), size, Style::Clear);
  const auto disabled = draw(Widget::button(ButtonState::Disabled, cross), size, Style::Clear);
  const auto muted = draw(Widget::button(ButtonState::Muted, cross), size, Style::Clear);
  // The cross's arm at (0.35 s, 0.35 s), s = 0.46 h: white when idle, cream when muted, grey
  // when disabled.
  const std::uint32_t arm = 64 + 10;
  EXPECT_EQ(at(idle, size, arm, arm), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(at(muted, size, arm, arm), (Pixel{255, 247, 230, 255}));
  EXPECT_EQ(at(disabled, size, arm, arm), (Pixel{140, 148, 161, 255}));
  // The strike runs from lower left to upper right, on past the cross's arms (0.7 s).
  EXPECT_EQ(at(disabled, size, 36, 91), (Pixel{140, 148, 161, 255}));
  EXPECT_EQ(at(disabled, size, 91, 36), (Pixel{140, 148, 161, 255}));
  EXPECT_NE(at(idle, size, 36, 91), (Pixel{140, 148, 161, 255}));
  // Half the glass: the disabled body lets more of the dark backing through.
  EXPECT_LT(at(disabled, size, 64, 100)[0], at(idle, size, 64, 100)[0]);
  // The top line: copper, faint when disabled, gold when lit.
  const auto lit = draw(Widget::button(ButtonState::Lit, cross), size, Style::Clear);
  const Pixel line_idle = at(idle, size, 64, 10), line_disabled = at(disabled, size, 64, 10),
              line_lit = at(lit, size, 64, 10);
  EXPECT_GT(line_idle[0], line_idle[2] + 60);
  EXPECT_GT(line_lit[1], line_idle[1] + 30);
  EXPECT_LT(line_disabled[0] - line_disabled[2], line_idle[0] - line_idle[2]);
}

TEST(GlassTile, SlashCutsTheGreyRing) {
  const std::uint32_t size = 128;
  const auto slash = draw(Widget::marker(Marking::Slash), size, Style::Clear);
  // The ring's lower-left crossing at 45 degrees (0.62 h out), where the slash runs: red.
  const float off = 0.62f * 64 * 0.7071f;
  const auto crossing = at(slash, size, 64 - static_cast<int>(off), 64 + static_cast<int>(off));
  EXPECT_GT(crossing[0], crossing[1] + 60);
  // Elsewhere the ring is grey.
  EXPECT_EQ(at(slash, size, 64, 64 - 40), (Pixel{140, 148, 161, 255}));
  // At 256 pixels the cut (0.12 h either side of the slash's line) is wider than the slash and
  // its halo: on the ring there, 13 pixels off the line, only the dark disc and ring halo show.
  const auto large = draw(Widget::marker(Marking::Slash), 256, Style::Clear);
  EXPECT_LT(at(large, 256, 78, 190)[0], 60);
  EXPECT_LT(at(large, 256, 78, 190)[3], 200);
  EXPECT_EQ(at(large, 256, 128, 128 - 79), (Pixel{140, 148, 161, 255}));
}

// The stick's four booleans light up, down, left and right, in that order.
TEST(GlassTile, StickArrowsLightInTheirOrder) {
  const std::uint32_t size = 128;
  // A point inside each arrow, 0.68 h out along its direction.
  const std::array<std::pair<std::uint32_t, std::uint32_t>, 4> inside{
      {{64, 20}, {64, 107}, {20, 64}, {107, 64}}};
  for (std::size_t lit = 0; lit < 4; ++lit) {
    std::array<bool, 4> on{};
    on[lit] = true;
    const auto tile = draw(Widget::stick(on), size, Style::Clear);
    for (std::size_t arrow = 0; arrow < 4; ++arrow) {
      const Pixel p = at(tile, size, inside[arrow].first, inside[arrow].second);
      const bool gold = p[0] > p[2] + 60;
      EXPECT_EQ(gold, arrow == lit) << "lit " << lit << ", arrow " << arrow;
    }
  }
}

TEST(GlassTile, KeysAndPurity) {
  const Widget a = idle_button(Icon::of_text("start"));
  EXPECT_EQ(draw(a, 128, Style::Clear), draw(a, 128, Style::Clear));
  EXPECT_EQ(draw(a, 128, Style::Clear),
            draw(idle_button(Icon::of_text("START")), 128, Style::Clear));
  std::unordered_set<Widget, WidgetHash> keys{
      Widget::plain(Widget::Reticle),
      Widget::plain(Widget::Focus),
      Widget::plain(Widget::Corners),
      Widget::marker(Marking::Ticks),
      Widget::marker(Marking::Slash),
      a,
      idle_button(Icon::of_text("START")),
      Widget::bar(ButtonState::Idle, Icon::of_text("start")),
      Widget::button(ButtonState::Lit, Icon::of_text("start")),
      Widget::stick({}),
      Widget::stick({false, true, false, false})};
  EXPECT_EQ(keys.size(), 11u);
  Widget stray = Widget::plain(Widget::Reticle);
  stray.state = ButtonState::Lit;
  EXPECT_EQ(keys.count(stray), 1u);
}

TEST(GlassTile, Golden) {
  const std::vector<Widget> widgets{
      Widget::plain(Widget::Reticle),
      Widget::marker(Marking::Ticks),
      Widget::marker(Marking::Chevron),
      Widget::marker(Marking::Slash),
      Widget::plain(Widget::Focus),
      Widget::plain(Widget::Corners),
      Widget::stick({true, false, false, false}),
      Widget::button(ButtonState::Idle, Icon::labelled(Icon::shape(Icon::Cross), "OK")),
      Widget::button(ButtonState::Highlight, Icon::shape(Icon::Gear)),
      Widget::button(ButtonState::Muted, Icon::turn(Direction::Left)),
      Widget::button(ButtonState::Disabled, Icon::arrow(Direction::Up)),
      Widget::button(ButtonState::Lit, Icon::of_text("START")),
      Widget::bar(ButtonState::Idle, Icon::of_text("SELECT")),
      Widget::bar(ButtonState::Lit, Icon::shape(Icon::Pause)),
  };
  // Two rows of seven 48-pixel tiles, Clear above Solid, over a mid grey.
  const std::uint32_t tile = 48;
  qel_render_testkit::Picture picture{7 * tile, 4 * tile,
                                      std::vector<std::uint8_t>(7 * 4 * tile * tile * 4)};
  for (std::size_t i = 0; i < widgets.size() * 2; ++i) {
    const Style style = i < widgets.size() ? Style::Clear : Style::Solid;
    const auto bytes = draw(widgets[i % widgets.size()], tile, style);
    const std::uint32_t ox = (i % 7) * tile, oy = static_cast<std::uint32_t>(i / 7) * tile;
    for (std::uint32_t y = 0; y < tile; ++y)
      for (std::uint32_t x = 0; x < tile; ++x) {
        const Pixel p = at(bytes, tile, x, y);
        Pixel shown;
        for (int c = 0; c < 3; ++c)
          shown[c] = static_cast<std::uint8_t>((p[c] * p[3] + 110 * (255 - p[3]) + 127) / 255);
        shown[3] = 255;
        picture.set(ox + x, oy + y, shown);
      }
  }
  EXPECT_TRUE(qel_render_testkit::matches_golden(
      picture, std::string(QEL_RENDER_GLASS_GOLDEN_DIR) + "/tiles.png"));
}

}  // namespace
}  // namespace qel_render::glass
