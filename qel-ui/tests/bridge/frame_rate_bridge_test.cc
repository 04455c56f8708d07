// The overlay's texture on lavapipe: its size at the scale and width, the picture uploaded
// after a frame that drew, nothing while nothing shows, and the door's times and kinds; and the
// width it keeps beside the touch deck.

#include "qel_ui/bridge/frame_rate_bridge.h"

#include "qel_host/view.h"
#include "qel_render_testkit/lavapipe.h"

namespace qel_ui::bridge {
namespace {

class FrameRateBridgeTest : public qel_render_testkit::LavapipeTest {
 protected:
  std::unique_ptr<FrameRateBridge> make(float scale) {
    auto made = FrameRateBridge::create(gpu(), scale);
    EXPECT_TRUE(made) << made.error();
    return made ? std::move(*made) : nullptr;
  }
  std::vector<std::uint8_t> read_back(const FrameRateBridge& bridge) {
    auto pixels = qel_render::gpu::read_rgba8(device(), queue(), bridge.overlay_texture().texture);
    EXPECT_TRUE(pixels) << pixels.error();
    return pixels.value_or(std::vector<std::uint8_t>{});
  }
};

TEST_F(FrameRateBridgeTest, TheTextureFollowsScaleAndWidthAndHoldsTheDrawnPicture) {
  auto bridge = make(2);
  ASSERT_TRUE(bridge);
  auto layer = bridge->texture();
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->width, 608u);
  EXPECT_EQ(layer->height, 220u);
  EXPECT_FALSE(bridge->showing());
  ASSERT_TRUE(bridge->frame(1.0, 2, true));
  EXPECT_TRUE(bridge->showing());
  auto pixels = read_back(*bridge);
  ASSERT_EQ(pixels.size(), 608u * 220 * 4);
  const auto& picture = bridge->ui().picture();
  EXPECT_EQ(pixels, picture.rgba);
  // Inside the counter chip: its fill over nothing, premultiplied.
  const std::size_t inside = (10 * 608 + 4) * 4;
  EXPECT_NEAR(pixels[inside + 3], 0xF0, 1);
  EXPECT_NEAR(pixels[inside + 0], std::lround(0x14 * 0xF0 / 255.0), 1);
  // Kept clear of a touch widget 250 logical pixels right of its corner: a narrower texture.
  const qel_host::view::DeckWidget widget{.icon = qel_gfx::TextureView(nullptr),
                                          .left = 16 + 250 * 2,
                                          .top = 16 + 20 * 2,
                                          .width = 80,
                                          .height = 80};
  bridge->keep_clear(16, 16, 2, std::span(&widget, 1));
  ASSERT_TRUE(bridge->frame(1.1, 2, true));
  EXPECT_EQ(bridge->texture()->width, 484u);
  EXPECT_EQ(read_back(*bridge), bridge->ui().picture().rgba);
}

TEST_F(FrameRateBridgeTest, TheDoorsTimesAndKindsReachTheDriver) {
  auto bridge = make(1);
  ASSERT_TRUE(bridge);
  bridge->notify(2, "Unlocked", "", std::nullopt, 1e30, 3.5);
  ASSERT_TRUE(bridge->frame(1e15, 1, false));
  EXPECT_EQ(bridge->ui().notice(), "Unlocked") << "saturated seconds never end";
  bridge->notify_state(true, std::string("full"), 4.25);
  EXPECT_EQ(bridge->ui().notice(), "Could not save state: full");
  ASSERT_TRUE(bridge->frame(12.24, 1, false));
  EXPECT_TRUE(bridge->ui().notice());
  ASSERT_TRUE(bridge->frame(12.26, 1, false));
  EXPECT_FALSE(bridge->ui().notice()) << "8 s from 4.25 s";
  bridge->notify(7, "Odd kind", "x", std::nullopt, -3, std::nan(""));
  EXPECT_EQ(bridge->ui().overlay().properties.notice_kind.peek(), 7);
  ASSERT_TRUE(bridge->frame(0, 1, false));
  EXPECT_FALSE(bridge->ui().notice()) << "no seconds below 0";
  bridge->set_activity(true, false);
  EXPECT_EQ(bridge->activity(), (std::pair{true, false}));
  EXPECT_TRUE(bridge->showing());
}

// The width the overlay keeps beside the touch deck, its widgets in window pixels at the
// display's scale: the band and the gap both scale.
TEST_F(FrameRateBridgeTest, TheTouchDeckNarrowsItAtTheDisplaysScale) {
  const float left = 16, top = 16;
  const auto at = [&](float x, float y, float scale) {
    return qel_host::view::DeckWidget{.icon = qel_gfx::TextureView(nullptr),
                                      .left = left + x * scale,
                                      .top = top + y * scale,
                                      .width = 80,
                                      .height = 80};
  };
  const struct {
    float scale;
    std::vector<qel_host::view::DeckWidget> widgets;
    std::uint32_t width;
  } cases[] = {
      {1, {}, 304},
      {1, {at(250, 20, 1)}, 242},
      {2, {at(250, 20, 2)}, 242},
      {1.5f, {at(270, 20, 1.5f)}, 262},
      // The band is 110 logical pixels deep: at scale 2 a widget 75 down still shares it.
      {2, {at(100, 75, 2)}, 200},
      {2, {at(100, 109.5f, 2)}, 200},
      {2, {at(100, 110, 2)}, 304},
      {2, {at(250, -40, 2)}, 304},  // ending at the band's top
      {3, {at(250, 100, 3), at(280, 0, 3)}, 242},
      {2, {at(-20, 0, 2)}, 200},  // left of the overlay
  };
  for (const auto& c : cases) {
    auto bridge = make(c.scale);
    ASSERT_TRUE(bridge);
    bridge->keep_clear(left, top, c.scale, c.widgets);
    EXPECT_EQ(bridge->ui().width(), static_cast<float>(c.width))
        << c.widgets.size() << " widgets at scale " << c.scale;
  }
}

}  // namespace
}  // namespace qel_ui::bridge
