// The trace renderer as it is made: its resources, its scale against the device's limit, and
// what a change of options or scale keeps.

#include "qel_render/enhanced/renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "qel_render_testkit/lavapipe.h"

namespace qel_render::enhanced {
namespace {

namespace usage = qel_gfx::usage;

// These tests run on lavapipe through the base fixture, which supplies the device, queue and
// adapter; a further device is opened only where a test needs a smaller texture limit.
class TraceRenderers : public qel_render_testkit::LavapipeTest {
 protected:
  // A device of the same adapter whose textures are at most `side` wide.
  qel_gfx::Device limited(std::uint32_t side) {
    // Starting from the adapter's own limits leaves the texture width as the one limit set apart,
    // so a different scale can be put down to it.
    qel_gfx::Limits limits = gpu().adapter.limits();
    limits.max_texture_dimension_2d = side;
    auto opened = gpu().adapter.request_device({"limited", limits});
    EXPECT_TRUE(opened) << (opened ? "" : opened.error());
    return opened->first;
  }
};

TEST(RenderOptions, DefaultOnlyOrdersAsPainted) {
  std::array<std::uint8_t, 13> bytes{};
  const RenderOptions options;
  // Comparing raw bytes pins the layout as well as the values: byte 5 is 1 and the other twelve
  // are 0. The copy takes the whole struct, so RenderOptions must fit in 13 bytes, and an option
  // that makes it larger means resizing both arrays.
  std::memcpy(bytes.data(), &options, sizeof options);
  std::array<std::uint8_t, 13> expected{};
  expected[5] = 1;
  EXPECT_EQ(bytes, expected);
}

TEST_F(TraceRenderers, MakeTheirResourcesAtOnceButNotThePictures) {
  const TraceRenderer r(device(), queue(), 2);
  EXPECT_EQ(r.native_vram_texture.label(), "native vram");
  EXPECT_EQ(r.native_vram_texture.format(), qel_gfx::TextureFormat::R16Uint);
  EXPECT_EQ(r.native_vram_texture.size().width, 1024u);
  EXPECT_EQ(r.native_vram_texture.size().height, 512u);
  EXPECT_EQ(r.native_vram_texture.usage(), usage::kCopyDst | usage::kTextureBinding);
  EXPECT_EQ(r.pass_buffer.size(), 304u);
  EXPECT_EQ(r.vertex_stream.label(), "trace vertices");
  EXPECT_EQ(r.upload_stream.label(), "trace uploads");
  EXPECT_EQ(r.vertex_stream.buffer().size(), 65'536u);
  EXPECT_EQ(r.upload_stream.usage(), usage::kCopySrc);
  // This stops the test on failure because the next lines go through the picture. Before any
  // capture it is one pixel wide and has no rect.
  ASSERT_TRUE(r.capture.picture);
  EXPECT_EQ(r.capture.picture->texture.label(), "screen capture");
  EXPECT_EQ(r.capture.picture->texture.size().width, 1u);
  EXPECT_FALSE(r.capture.rect);
  EXPECT_EQ(r.native_vram, std::vector<std::uint16_t>(kVramWords, 0));
  EXPECT_EQ(r.snapshot->to_vec(), r.native_vram);
  for (const SharedBand& band : r.band_cache) EXPECT_FALSE(band);
  // The pictures wait for a call to materialize, as the options test below makes.
  EXPECT_FALSE(r.pictures);
  EXPECT_TRUE(r.raw_frames.empty());
  EXPECT_EQ(r.options, RenderOptions{});
  EXPECT_EQ(r.scale, 2u);
  EXPECT_EQ(r.requested_scale, 2u);
  EXPECT_FALSE(r.primed || r.resolved || r.retain || r.seal || r.additive_model_depth);
  EXPECT_EQ(r.sky, 0.0f);
}

TEST_F(TraceRenderers, ScaleIsAtLeastOneAndAtMostTheDevicesLimit) {
  struct Case {
    const char* name;
    std::uint32_t side;  // the device's largest texture; 0 for lavapipe's own
    std::uint32_t requested, scale;
  };
  const Case cases[] = {
      {"scale_0_is_1", 0, 0, 1},           {"within_the_limit", 0, 3, 3},
      {"limit_8192_gives_8", 8192, 40, 8}, {"lavapipe_16384_gives_16", 0, 40, 16},
      {"below_2048_gives_1", 1024, 2, 1},
  };
  // Cases with side 0 expect a maximum of 16, which takes a texture limit of at least 16 * 1024.
  ASSERT_GE(gpu().adapter.limits().max_texture_dimension_2d, 16'384u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const qel_gfx::Device d = c.side ? limited(c.side) : device();
    const TraceRenderer r(d, queue(), c.requested);
    EXPECT_EQ(r.scale, c.scale);
    // The constructor stores the clamped value here too: a request of 40 under the 8192 limit
    // reads back as 8. set_options differs, keeping the request as given.
    EXPECT_EQ(r.requested_scale, c.scale);
    EXPECT_EQ(TraceRenderer::max_scale(d), c.side ? std::max(c.side / 1024, 1u) : 16u);
  }
}

// Each step starts with primed, made pictures, a kept frame, a pending region and the resolved
// flag; a change of the scale the options come to drops them all.
TEST_F(TraceRenderers, OnlyAChangeOfEffectiveScaleDropsWhatWasDrawn) {
  RenderOptions filtered;
  filtered.filtering.world = true;
  RenderOptions native;
  native.fidelity.native_resolution = true;
  struct Step {
    const char* name;
    RenderOptions options;
    std::uint32_t requested, scale;
    bool reset;
  };
  // One renderer goes through the steps in order, so each is judged against the scale the previous
  // one left: 4 to 4, 4 to 1, 1 to 1, 1 to 1 and 1 to 16. A request of 0 comes to 1, already in
  // force, so nothing is dropped although the request changed.
  const Step steps[] = {
      {"filtering_only", filtered, 4, 4, false}, {"native_resolution_at_4", native, 4, 1, true},
      {"the_same_again", native, 4, 1, false},   {"scale_0_at_scale_1", {}, 0, 1, false},
      {"beyond_the_device", {}, 40, 16, true},
  };
  TraceRenderer r(device(), queue(), 4);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    r.primed = true;
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    r.materialize(encoder);
    queue().submit(encoder.finish());
    ASSERT_TRUE(r.pictures);
    // The state from before the call tells a picture that was kept from one made anew.
    const auto picture = r.pictures->colour.state();
    r.raw_frames.emplace_back();
    r.pending_regions = {{0, 0, 16, 16}};
    r.resolved = true;

    r.set_options(s.options, s.requested);
    EXPECT_EQ(r.options, s.options);
    EXPECT_EQ(r.requested_scale, s.requested);
    EXPECT_EQ(r.scale, s.scale);
    EXPECT_EQ(!r.pictures, s.reset);
    if (r.pictures) {
      EXPECT_EQ(r.pictures->colour.state(), picture);
    }
    EXPECT_EQ(r.primed, !s.reset);
    EXPECT_EQ(r.raw_frames.empty(), s.reset);
    EXPECT_EQ(r.pending_regions.empty(), s.reset);
    EXPECT_EQ(r.resolved, !s.reset);
    // A step without a reset leaves its frame here, and the next step appends to this list where
    // it assigns the other fields afresh.
    r.raw_frames.clear();
  }
}

}  // namespace
}  // namespace qel_render::enhanced
