/*
 * Follows a subtitle line from its key to a texture and on to its place on a screen quad. The
 * fixture's update passes a key and a drawing callback to SubtitleLayer, recording the keys the
 * callback is asked for, so tests can tell a redraw from a kept picture. Further tests cover
 * failed drawings, the bytes that reach the GPU by way of the compositor, and the pose and size
 * from on_quad. The layer carries state from one update to the next, so the order of calls within
 * a test matters.
 */
#include "qel_render/subtitles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/pictures.h"

namespace qel_render::subtitles {
namespace {

using qel_gfx::TextureFormat;

struct Key {
  std::uint32_t line = 0;
  std::uint8_t language = 0;
  bool operator==(const Key&) const = default;
};

struct Drawn {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0, height = 0;
};

// Opaque pixels whose colour tells their place, transparent every third one.
Drawn pattern(std::uint32_t width, std::uint32_t height) {
  Drawn drawn{std::vector<std::uint8_t>(std::size_t{width} * 4 * height), width, height};
  for (std::uint32_t i = 0; i < width * height; i++) {
    // Skipped pixels keep the vector's zeros, so their colour is zero as well as their alpha.
    if (i % 3 == 2) continue;
    // The casts wrap modulo 256. In a 6 × 3 picture pixel 16 gets red 112, green 80 (row 2) and
    // blue 184.
    drawn.rgba[i * 4] = static_cast<std::uint8_t>(i * 7);
    drawn.rgba[i * 4 + 1] = static_cast<std::uint8_t>(i / width * 40);
    drawn.rgba[i * 4 + 2] = static_cast<std::uint8_t>(200 - i);
    drawn.rgba[i * 4 + 3] = 255;
  }
  return drawn;
}

class SubtitleLayerTest : public qel_render_testkit::LavapipeTest {
 protected:
  // Draws the key's line as a picture of (line + 1) × 2 pixels, counting the calls.
  Updated update(std::optional<Key> key) {
    return layer.update(device(), queue(), key, [this](const Key& k) -> std::optional<Drawn> {
      asked.push_back(k);
      // Without a set answer the callback falls back to the pattern, whose width of line + 1 shows
      // which line was drawn.
      if (answer) return *answer;
      return pattern(k.line + 1, 2);
    });
  }

  SubtitleLayer<Key> layer;
  std::vector<Key> asked;
  // Two levels: an empty outer optional means use the pattern, while a set outer with an empty
  // inner one makes the callback report that nothing was drawn.
  std::optional<std::optional<Drawn>> answer;
};

TEST_F(SubtitleLayerTest, DrawsAgainOnlyWhenTheLineOrLanguageChanges) {
  EXPECT_EQ(update(Key{4, 0}), Updated::kDrawn);
  ASSERT_TRUE(layer.picture());
  EXPECT_EQ(layer.picture()->width, 5u);
  EXPECT_EQ(layer.picture()->height, 2u);
  EXPECT_EQ(layer.picture()->texture.label(), "subtitle");
  EXPECT_EQ(layer.picture()->texture.format(), TextureFormat::Rgba8Unorm);
  const qel_gfx::TextureView first = layer.picture()->view;

  EXPECT_EQ(update(Key{4, 0}), Updated::kKept);
  EXPECT_EQ(layer.picture()->view, first);
  update(Key{4, 2});
  ASSERT_TRUE(layer.picture());
  EXPECT_FALSE(layer.picture()->view == first);
  update(Key{4, 2});
  update(Key{6, 2});
  EXPECT_EQ(layer.picture()->width, 7u);
  // Five updates but three drawings: the repeated keys never reached the callback.
  EXPECT_EQ(asked, (std::vector<Key>{{4, 0}, {4, 2}, {6, 2}}));
}

TEST_F(SubtitleLayerTest, KeyNoneReleasesThePictureOnceAndNeverDraws) {
  EXPECT_EQ(update(std::nullopt), Updated::kKept);
  EXPECT_FALSE(layer.picture());
  update(Key{1, 0});
  ASSERT_TRUE(layer.picture());
  EXPECT_EQ(update(std::nullopt), Updated::kCleared);
  EXPECT_FALSE(layer.picture());
  // Clearing also forgets the key; otherwise the same line would count as unchanged and stay
  // invisible when subtitles return.
  EXPECT_EQ(layer.last_key(), std::nullopt);
  EXPECT_EQ(update(std::nullopt), Updated::kKept);
  // The same line after subtitles came back on is drawn again.
  update(Key{1, 0});
  EXPECT_TRUE(layer.picture());
  EXPECT_EQ(asked, (std::vector<Key>{{1, 0}, {1, 0}}));
}

TEST_F(SubtitleLayerTest, UnusablePicturesLeaveNoneAndAreNotTriedAgain) {
  struct Case {
    const char* name;
    std::optional<Drawn> drawn;
  };
  // A 3 × 2 picture needs exactly 3 × 2 × 4 = 24 bytes; the last three cases supply 20, 28 and 25.
  const Case cases[] = {
      {"nothing drawn", std::nullopt},
      {"0 pixels wide", Drawn{{}, 0, 24}},
      {"0 pixels high", Drawn{{}, 200, 0}},
      {"a pixel short", Drawn{std::vector<std::uint8_t>(3 * 4 * 2 - 4), 3, 2}},
      {"a pixel over", Drawn{std::vector<std::uint8_t>(3 * 4 * 2 + 4), 3, 2}},
      {"a byte over", Drawn{std::vector<std::uint8_t>(3 * 4 * 2 + 1), 3, 2}},
  };
  std::uint32_t line = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer.reset();
    // Starts each case with a usable picture under a fresh line, so the failure that follows has
    // something to remove.
    update(Key{++line, 0});
    ASSERT_TRUE(layer.picture());
    answer = c.drawn;
    asked.clear();
    // Said once: the following frames of the same line keep quiet.
    EXPECT_EQ(update(Key{++line, 0}), Updated::kUndrawn);
    EXPECT_FALSE(layer.picture());
    // The failed key is remembered like a drawn one, so the callback is not asked again on each
    // frame.
    EXPECT_EQ(update(Key{line, 0}), Updated::kKept);
    EXPECT_EQ(update(Key{line, 0}), Updated::kKept);
    EXPECT_FALSE(layer.picture());
    EXPECT_EQ(asked.size(), 1u);
    // The same line in another language is another try.
    EXPECT_EQ(update(Key{line, 3}), Updated::kUndrawn);
  }
}

TEST_F(SubtitleLayerTest, TheTextureHoldsTheDrawnBytesUnchanged) {
  const Drawn drawn = pattern(6, 3);
  // Sets both levels of the optional, so the callback returns these very bytes whatever the key.
  answer = drawn;
  update(Key{9, 1});
  ASSERT_TRUE(layer.picture());
  // Drawn with decode into an sRGB target, each byte comes back as it was.
  qel_gfx::Texture target =
      device().create_texture({"target",
                               {6, 3, 1},
                               TextureFormat::Rgba8UnormSrgb,
                               qel_gfx::usage::kRenderAttachment | qel_gfx::usage::kCopySrc});
  compositor::Compositor compositor(device(), queue(), TextureFormat::Rgba8UnormSrgb);
  // Quad and target are both 6 × 3, so with nearest filtering each target pixel takes one texel
  // without blending neighbours.
  compositor::Quad quad{compositor::window_transform(0, 0, 6, 3, 6, 3), layer.picture()->view};
  quad.filter = compositor::Filter::Nearest;
  quad.decode = true;
  qel_gfx::CommandEncoder encoder = device().create_command_encoder();
  // The clear to transparent black leaves zeros where the picture is transparent, matching the
  // pattern's skipped pixels.
  compositor.draw(encoder, target.create_view(), qel_gfx::Color{0, 0, 0, 0}, std::span(&quad, 1));
  queue().submit(encoder.finish());
  const qel_render_testkit::Picture shown = qel_render_testkit::read_picture(gpu(), target);
  const qel_render_testkit::Picture expected{6, 3, drawn.rgba};
  EXPECT_TRUE(qel_render_testkit::same_picture(
      "subtitle_bytes", shown, expected,
      [](const qel_render_testkit::Pixel& a, const qel_render_testkit::Pixel& e) {
        // One step of tolerance covers rounding on the way from sRGB to linear and back.
        for (int i = 0; i < 4; i++)
          if (std::abs(a[i] - e[i]) > 1) return false;
        return true;
      }));
}

// Column-major pose times a point.
std::array<float, 3> apply(const compositor::Matrix& m, float x, float y, float z) {
  std::array<float, 3> out{};
  for (int row = 0; row < 3; row++)
    out[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
  return out;
}

TEST(SubtitleOnQuad, CentresTheLineAboveLine204JustInFrontOfTheScreen) {
  // A screen turned a quarter about y (its x axis along world -z), raised and pushed away.
  const compositor::Matrix screen{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0.5f, 1.6f, -2, 1};
  struct Case {
    float ws, hs, pw, ph, margin;
    std::uint32_t sw, sh;
  };
  // In the first case a line and a pixel both measure 0.00625, giving a size of 1.25 by 0.15. The
  // second has a margin and unequal steps: 2.4 / (320 + 2 × 40) = 0.006 across and 1.2 / 240 =
  // 0.005 down.
  const Case cases[] = {{2.0f, 1.4f, 320, 224, 0, 200, 24}, {2.4f, 1.2f, 320, 240, 40, 120, 30}};
  for (const Case& c : cases) {
    const float line = c.hs / c.ph;  // one console line on the screen
    const float pixel = c.ws / (c.pw + 2 * c.margin);
    const Placed placed = on_quad(screen, c.ws, c.hs, c.pw, c.ph, c.margin, c.sw, c.sh);
    EXPECT_NEAR(placed.width, c.sw * pixel, 1e-5);
    EXPECT_NEAR(placed.height, c.sh * line, 1e-5);
    // The rotation columns must be copied exactly; only the translation moves, and the size is
    // returned beside the pose rather than scaled into it.
    for (int i = 0; i < 12; i++) EXPECT_EQ(placed.pose[i], screen[i]);
    // The bottom edge lies 51/56 of the picture below the screen's top edge.
    const float bottom = c.hs / 2 - c.ph * 51 / 56 * line;
    // For the first case the bottom edge is 0.7 - 204 × 0.00625 = -0.575 and the centre -0.5. The
    // screen's normal points along world +x, so the centre lands at (0.502, 1.1, -2).
    const auto centre = apply(placed.pose, 0, 0, 0);
    const auto wanted = apply(screen, 0, bottom + placed.height / 2, 0.002f);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(centre[i], wanted[i], 1e-5) << i;
  }
}

}  // namespace
}  // namespace qel_render::subtitles
