// The glass atlas's tiles handed to the view by a scripted deck: the window shows them where
// the deck puts them, composed premultiplied with sRGB decode over the window's black, and the
// frame-rate overlay is told to keep clear of them once they show.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "qel_render/glass/atlas.h"
#include "view/view_fixture.h"

namespace qel_host::view {
namespace {

using namespace qel_render::glass;

// Draws what the script gave it.
struct ScriptedDeck final : DeckDrawing {
  std::vector<DeckWidget> widgets(const qel_assist::touch::Deck&, std::uint32_t,
                                  float) const override {
    return shown;
  }

  std::vector<DeckWidget> shown;
};

double to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double to_srgb(double c) {
  return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

// A premultiplied texel of encoded colour over black, as the window stores it. The colour is
// decoded; an sRGB window lays it over black in linear light and encodes the sum as it stores
// it, a linear window is handed the colour encoded again and lays it in encoded values.
std::array<int, 3> over_black(const std::uint8_t* texel, bool srgb_window) {
  const double a = texel[3] / 255.0;
  std::array<int, 3> out{};
  for (int c = 0; c < 3; ++c) {
    const double straight = a > 0 ? texel[c] / 255.0 / a : 0;
    const double linear = to_linear(straight);
    const double stored = srgb_window ? to_srgb(linear * a) : to_srgb(linear) * a;
    out[c] = static_cast<int>(std::lround(stored * 255));
  }
  return out;
}

TEST_F(ViewTest, TheDeckShowsTheAtlasTilesWhereItPutsThem) {
  auto doors = Doors::stand_ins();
  auto deck = std::make_unique<ScriptedDeck>();
  ScriptedDeck* script = deck.get();
  doors.deck_drawing = std::move(deck);
  make_view(false, std::move(doors));
  // At Integer scale the test scene lies from x 160, leaving black beside it.
  change({qel_settings::SettingChange::Scale{qel_settings::Scale::Integer}});
  Atlas atlas;
  script->shown.push_back(
      {atlas.view(gpu().device, gpu().queue, Widget::plain(Widget::Reticle), 128, Style::Clear),
       250, 20, 128, 128, 1});
  // Until the first touch the deck is not shown, and the overlay keeps clear of nothing.
  render_window();
  EXPECT_EQ(overlay().clear_corner, (std::array<float, 3>{8, 8, 1}));
  EXPECT_TRUE(overlay().clear_of.empty());
  touch(SDL_FINGERDOWN, 1, 0.99f, 0.99f);
  touch(SDL_FINGERUP, 1, 0.99f, 0.99f);
  render_window();
  ASSERT_EQ(overlay().clear_of.size(), 1u) << "the deck's widgets, every frame";
  EXPECT_EQ(overlay().clear_of[0].left, 250);
  script->shown.clear();

  const Widget reticle = Widget::plain(Widget::Reticle);
  const Widget button = Widget::button(ButtonState::Idle, Icon::shape(Icon::Cross));
  struct Placed {
    const Widget& widget;
    std::uint32_t left, top;
  };
  const Placed placed[] = {{reticle, 10, 60}, {button, 20, 420}};
  for (const Placed& p : placed)
    script->shown.push_back({atlas.view(gpu().device, gpu().queue, p.widget, 128, Style::Clear),
                             static_cast<float>(p.left), static_cast<float>(p.top), 128, 128, 1});
  const std::vector<std::uint8_t> window = render_window();
  ASSERT_EQ(window.size(), std::size_t{kWidth} * kHeight * 4);
  const bool srgb_window = qel_gfx::is_srgb(presenter_->configuration().format);

  for (const Placed& p : placed) {
    std::vector<std::uint8_t> tile = draw(p.widget, 128, Style::Clear);
    premultiply(tile);
    int worst = 0;
    for (std::uint32_t y = 0; y < 128; ++y)
      for (std::uint32_t x = 0; x < 128; ++x) {
        const auto expected = over_black(&tile[(y * 128 + x) * 4], srgb_window);
        const std::uint8_t* got = &window[((p.top + y) * std::size_t{kWidth} + p.left + x) * 4];
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(got[c] - expected[c]));
      }
    EXPECT_LE(worst, 1) << "tile at " << p.left << "," << p.top;
  }
  // Just outside a tile the window stays black.
  const std::uint8_t* outside = &window[(59 * std::size_t{kWidth} + 70) * 4];
  EXPECT_EQ(outside[0] + outside[1] + outside[2], 0);
}

}  // namespace
}  // namespace qel_host::view
