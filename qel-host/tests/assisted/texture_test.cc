// The room items' tiles: drawn once a look and style at 128 pixels in the bridge's atlas.

#include <gtest/gtest.h>

#include "qel_host/assisted.h"
#include "qel_render_testkit/lavapipe.h"

namespace qel_host::assisted {
namespace {

using qel_render::glass::Style;
using qel_render::glass::Widget;

class AssistedTextureTest : public qel_render_testkit::LavapipeTest {};

TEST_F(AssistedTextureTest, ALookIsDrawnOnceAt128Pixels) {
  Assisted assisted;
  const Widget reticle = Widget::plain(Widget::Reticle);
  const qel_gfx::TextureView first = assisted.texture(device(), queue(), reticle, Style::Clear);
  EXPECT_EQ(assisted.texture(device(), queue(), reticle, Style::Clear), first);
  EXPECT_EQ(assisted.atlas.size(), 1u);
  // The same tile as the atlas keeps at 128 pixels.
  EXPECT_EQ(assisted.atlas.view(device(), queue(), reticle, 128, Style::Clear), first);
  EXPECT_EQ(assisted.atlas.size(), 1u);
  EXPECT_NE(assisted.texture(device(), queue(), reticle, Style::Solid), first);
  EXPECT_NE(assisted.texture(device(), queue(), Widget::plain(Widget::Focus), Style::Clear), first);
  EXPECT_EQ(assisted.atlas.size(), 3u);
}

}  // namespace
}  // namespace qel_host::assisted
