// The pipeline cache by key, the entries, blends, depth and culling each key takes, pipelines
// made ahead on the cache's threads, the group-0 bind group, and the stream that grows to fit
// what it is given.

#include "qel_render/enhanced/pipelines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qel_render/enhanced/stream.h"
#include "qel_render/enhanced/vertex.h"
#include "qel_render_testkit/canvas.h"
#include "qel_render_testkit/lavapipe.h"

namespace qel_render::enhanced {
namespace {

using qel_render_testkit::Canvas;
namespace usage = qel_gfx::usage;

class PipelineCache : public qel_render_testkit::LavapipeTest {
 protected:
  Pipelines& pipelines() {
    if (!pipelines_) pipelines_.emplace(device());
    return *pipelines_;
  }

  std::optional<Pipelines> pipelines_;
};

TEST_F(PipelineCache, EqualKeysShareAPipelineAndEveryFieldTellsKeysApart) {
  const PipelineKey key{Program::Opaque, 0, DepthMode::Ordered, Space::Vram};
  const qel_gfx::RenderPipeline& first = pipelines().get(device(), key);
  EXPECT_EQ(pipelines().get(device(), key).state(), first.state());
  EXPECT_EQ(pipelines().size(), 1u);
  const PipelineKey others[] = {
      {Program::Opaque, 1, DepthMode::Ordered, Space::Vram},  // a blend that Opaque ignores
      {Program::Opaque, 0, DepthMode::Tested, Space::Vram},
      {Program::Opaque, 0, DepthMode::Ordered, Space::Eye},
      {Program::OpaqueTexels, 0, DepthMode::Ordered, Space::Vram},
  };
  for (const PipelineKey& other : others)
    EXPECT_NE(pipelines().get(device(), other).state(), first.state());
  EXPECT_EQ(pipelines().size(), 5u);
}

TEST(PipelineEntries, NearerTakesTheDepthWritingEntriesAndEyesTheWorldVertices) {
  struct Case {
    PipelineKey key;
    ProgramEntries entries;
  };
  const Case cases[] = {
      {{Program::Opaque, 0, DepthMode::Nearer, Space::Eye}, {"vs_world", "fs_opaque_nearer"}},
      {{Program::Opaque, 0, DepthMode::Nearer, Space::Vram}, {"vs_main", "fs_opaque_nearer"}},
      {{Program::Opaque, 0, DepthMode::Ordered, Space::CulledEye}, {"vs_world", "fs_opaque"}},
      {{Program::OpaqueTexels, 0, DepthMode::Nearer, Space::Vram},
       {"vs_main", "fs_opaque_texels_nearer"}},
      {{Program::Semi, 2, DepthMode::Nearer, Space::Vram}, {"vs_main", "fs_semi_nearer"}},
      {{Program::Semi, 2, DepthMode::Off, Space::Pane}, {"vs_main", "fs_semi"}},
      {{Program::Mark, 0, DepthMode::Nearer, Space::Vram}, {"vs_main", "fs_mark_nearer"}},
      {{Program::Rect, 0, DepthMode::Nearer, Space::Vram}, {"vs_rect", "fs_rect"}},
      {{Program::Shadow, 0, DepthMode::Nearer, Space::Vram}, {"vs_main", "fs_shadow"}},
      {{Program::Tint, 4, DepthMode::Off, Space::Pane}, {"vs_world", "fs_tint"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entries.vertex) + " " + std::string(c.entries.fragment));
    EXPECT_EQ(entries(c.key), c.entries);
  }
}

Vertex clip_vertex(float x, float y, std::uint32_t flags, float red = 1) {
  Vertex v;
  v.position = {x, y};
  v.w = 1;
  v.color = {red, 1, 1, 1};
  v.mode = {0, 0, 0, flags};
  return v;
}

// A counter-clockwise triangle on the left half of clip space (y up), a clockwise one on the
// right half.
TEST_F(PipelineCache, CulledEyesDropClockwiseTrianglesAndOtherSpacesDrawBoth) {
  const std::vector<Vertex> triangles = {
      clip_vertex(-1, -1, FLAG_CLIP),  clip_vertex(-0.1f, -1, FLAG_CLIP),
      clip_vertex(-1, 1, FLAG_CLIP),   clip_vertex(0.1f, -1, FLAG_CLIP),
      clip_vertex(0.1f, 1, FLAG_CLIP), clip_vertex(1, -1, FLAG_CLIP)};
  for (const Space space : {Space::CulledEye, Space::Eye}) {
    SCOPED_TRACE(static_cast<int>(space));
    Canvas canvas(gpu(), pipelines(), {0, 0, 8, 8}, 1);
    canvas.draw(triangles, {Program::Opaque, 0, DepthMode::Off, space});
    const auto picture = canvas.colour();
    EXPECT_EQ(picture.at(0, 7)[0], 255);  // bottom left
    EXPECT_EQ(picture.at(7, 7)[0], space == Space::CulledEye ? 0 : 255);
  }
}

// A fade over an eye weighs itself by the target's own alpha: where the target is transparent
// it stays as it was.
TEST_F(PipelineCache, FadesLeaveWhatIsTransparentThere) {
  struct Case {
    const char* what;
    std::uint32_t blend;
    std::uint32_t flags;
    std::array<std::uint8_t, 4> covered, transparent;
  };
  const Case cases[] = {
      {"an opaque fade", 4, 0, {0, 128, 255, 255}, {51, 51, 51, 0}},
      {"an additive fade", 1, FLAG_SEMI | 1 << BLEND_SHIFT, {51, 179, 255, 255}, {51, 51, 51, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas canvas(gpu(), pipelines(), {0, 0, 2, 1}, 1);
    canvas.clear({0.2, 0.2, 0.2, 0}, {0, 0, 0, 0}, 1);
    // The left pixel is made opaque (its mask bit set) in the target's colour.
    std::vector<Vertex> left;
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}}) {
      Vertex v = clip_vertex(static_cast<float>(x), static_cast<float>(y), FLAG_MASK_SET, 0.2f);
      v.color = {0.2f, 0.2f, 0.2f, 1};
      left.push_back(v);
    }
    canvas.draw(left, {Program::Opaque, 0, DepthMode::Off, Space::Vram});
    std::vector<Vertex> fade;
    for (const auto& [x, y] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-1, 1}}) {
      Vertex v = clip_vertex(static_cast<float>(x), static_cast<float>(y), FLAG_CLIP | c.flags, 0);
      v.color = {0, 0.5f, 1, 1};
      fade.push_back(v);
    }
    canvas.draw(fade, {Program::Tint, c.blend, DepthMode::Off, Space::Eye});
    const auto picture = canvas.colour();
    EXPECT_EQ(picture.at(0, 0), c.covered);
    EXPECT_EQ(picture.at(1, 0), c.transparent);
  }
}

// Shadows keep the strongest caster in their one target and have no depth buffer.
TEST_F(PipelineCache, ShadowsHaveOneTargetAndKeepTheStrongestCaster) {
  Canvas canvas(gpu(), pipelines(), {0, 0, 2, 2}, 1);
  const PipelineKey shadow{Program::Shadow, 0, DepthMode::Off, Space::Vram};
  for (const float intensity : {0.8f, 0.3f}) {
    std::vector<Vertex> quad;
    for (const auto& [x, y] : {std::pair{0, 0}, {2, 0}, {0, 2}, {2, 0}, {2, 2}, {0, 2}}) {
      Vertex v = clip_vertex(static_cast<float>(x), static_cast<float>(y), 0, intensity);
      v.uv = {0, 0};  // the middle of a contact shadow
      v.depth = 0x0102;
      quad.push_back(v);
    }
    canvas.draw(quad, shadow);
  }
  EXPECT_EQ(canvas.colour().at(1, 1), (std::array<std::uint8_t, 4>{204, 1, 2, 255}));
  // Into colour, auxiliary and depth it does not fit.
  const qel_gfx::Texture a = device().create_texture(
      {"a", {2, 2, 1}, qel_gfx::TextureFormat::Rgba8Unorm, usage::kRenderAttachment});
  const qel_gfx::Texture b = device().create_texture(
      {"b", {2, 2, 1}, qel_gfx::TextureFormat::Rgba8Unorm, usage::kRenderAttachment});
  const auto refused = error_of([&] {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    qel_gfx::RenderPass pass = encoder.begin_render_pass(
        {"two targets", {{a.create_view(), std::nullopt}, {b.create_view(), std::nullopt}}});
    pass.set_pipeline(pipelines().get(device(), shadow));
    pass.end();
    queue().submit(encoder.finish());
  });
  EXPECT_EQ(refused,
            "RenderPass::set_pipeline: the pipeline's targets differ from the pass's "
            "attachments");
}

// Feedback-sampling primitives read bindings 4 and 5: the capture's picture without a
// feedback pair, the pair's textures with one.
TEST_F(PipelineCache, BindGroupsWithoutFeedbackBindTheCaptureInItsPlace) {
  const auto filled = [&](const char* label, std::array<std::uint8_t, 4> rgba) {
    qel_gfx::Texture texture = device().create_texture({label,
                                                        {2, 2, 1},
                                                        qel_gfx::TextureFormat::Rgba8Unorm,
                                                        usage::kTextureBinding | usage::kCopyDst});
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 4; i++) bytes.insert(bytes.end(), rgba.begin(), rgba.end());
    queue().write_texture(texture, 0, bytes, 8, {2, 2, 1});
    return texture;
  };
  const Capture capture = Capture::create(device(), 2, 2);
  const std::vector<std::uint8_t> green = {0, 255, 0, 255, 0, 255, 0, 255,
                                           0, 255, 0, 255, 0, 255, 0, 255};
  queue().write_texture(capture.picture->texture, 0, green, 8, {2, 2, 1});
  const qel_gfx::Texture colour = filled("feedback", {0, 0, 255, 255});
  const qel_gfx::Texture aux = filled("feedback aux", {10, 20, 30, 40});
  struct Case {
    const char* what;
    std::optional<std::pair<qel_gfx::Texture, qel_gfx::Texture>> feedback;
    std::array<std::uint8_t, 4> colour, aux;
  };
  const Case cases[] = {
      {"no feedback", std::nullopt, {0, 255, 0, 255}, {0, 255, 0, 255}},
      {"a feedback pair", std::pair{colour, aux}, {0, 0, 255, 255}, {10, 20, 30, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas canvas(gpu(), pipelines(), {0, 0, 2, 2}, 1);
    canvas.set_capture(capture);
    canvas.set_feedback(c.feedback);
    std::vector<Vertex> quad;
    for (const auto& [x, y] : {std::pair{0, 0}, {2, 0}, {0, 2}, {2, 0}, {2, 2}, {0, 2}}) {
      Vertex v = clip_vertex(static_cast<float>(x), static_cast<float>(y),
                             FLAG_TEXTURED | FLAG_RAW | FLAG_FEEDBACK | AUX_WORLD << CLASS_SHIFT);
      v.uv = {static_cast<float>(x) - 0.5f, static_cast<float>(y) - 0.5f};
      quad.push_back(v);
    }
    canvas.draw(quad, {Program::Opaque, 0, DepthMode::Off, Space::Vram});
    // A fed-back texel with alpha is semi-transparent, which sets the mask bit.
    EXPECT_EQ(canvas.colour().at(1, 1), c.colour);
    EXPECT_EQ(canvas.aux().at(1, 1), c.aux);
  }
}

// Two triangles over most of an 8 x 8 target, the right one clockwise: in clip space for the
// eyes, in target pixels elsewhere; semi-transparent for `Semi`.
std::vector<Vertex> two_triangles(const PipelineKey& key) {
  const bool clip = is_eye(key.space);
  const std::uint32_t f = (clip ? FLAG_CLIP : 0) |
                          (key.program == Program::Semi ? FLAG_SEMI | key.blend << BLEND_SHIFT : 0);
  const auto at = [&](float x, float y, float red) {
    return clip ? clip_vertex(x, y, f, red) : clip_vertex((x + 1) * 4, (1 - y) * 4, f, red);
  };
  return {at(-1, -1, 0.9f),   at(-0.1f, -1, 0.5f), at(-1, 1, 0.1f),
          at(0.1f, -1, 0.3f), at(0.1f, 1, 0.7f),   at(1, -1, 1)};
}

const PipelineKey kAheadKeys[] = {
    {Program::Opaque, 0, DepthMode::Off, Space::Vram},
    {Program::Semi, 2, DepthMode::Ordered, Space::Pane},
    {Program::Tint, 4, DepthMode::Off, Space::Eye},
    {Program::Opaque, 0, DepthMode::Tested, Space::CulledEye},
};

qel_gfx::ScopedError refused() { return {qel_gfx::ErrorFilter::Validation, "refused"}; }

// A pipeline made ahead is the one made on demand: drawn when the makers are done with it, when
// they have barely begun, and when they failed, each key draws what a cache that never made
// anything ahead draws.
TEST_F(PipelineCache, PipelinesMadeAheadDrawWhatOnesMadeOnDemandDraw) {
  const auto pictures = [&](Pipelines& cache) {
    std::vector<std::pair<qel_render_testkit::Picture, qel_render_testkit::Picture>> out;
    for (const PipelineKey& key : kAheadKeys) {
      Canvas canvas(gpu(), cache, {0, 0, 8, 8}, 1);
      canvas.clear({0.2, 0.4, 0.6, 0.5}, {0.1, 0.1, 0.1, 0.1}, 0.5f);
      canvas.draw(two_triangles(key), key);
      out.emplace_back(canvas.colour(), canvas.aux());
    }
    return out;
  };
  Pipelines on_demand(device());
  const auto expected = pictures(on_demand);
  Canvas cleared(gpu(), on_demand, {0, 0, 8, 8}, 1);
  cleared.clear({0.2, 0.4, 0.6, 0.5}, {0.1, 0.1, 0.1, 0.1}, 0.5f);
  const auto untouched = cleared.colour();
  for (std::size_t i = 0; i < expected.size(); i++)
    EXPECT_FALSE(expected[i].first == untouched) << "key " << i << " drew nothing";

  struct Case {
    const char* what;
    bool wait;
    Pipelines::Maker make;
  };
  const Case cases[] = {
      {"made before the draws", true, {}},
      {"drawn at once", false, {}},
      {"failed ahead", false, [](const PipelineKey&) { return std::unexpected(refused()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pipelines cache(device());
    cache.prepare(device(), kAheadKeys, c.make);
    EXPECT_EQ(cache.size(), 0u);
    if (c.wait) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      for (const PipelineKey& key : kAheadKeys)
        while (!cache.ready(key) && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
      EXPECT_EQ(cache.size(), std::size(kAheadKeys));
    }
    std::vector<std::pair<qel_render_testkit::Picture, qel_render_testkit::Picture>> drawn;
    EXPECT_EQ(error_of([&] { drawn = pictures(cache); }), std::nullopt);
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t i = 0; i < drawn.size(); i++) {
      EXPECT_TRUE(drawn[i].first == expected[i].first) << "colour of key " << i;
      EXPECT_TRUE(drawn[i].second == expected[i].second) << "aux of key " << i;
    }
    EXPECT_EQ(cache.size(), std::size(kAheadKeys));
    EXPECT_EQ(cache.ahead(), 0u);
  }
}

// Every key there is, asked ahead twice: the makers take kMostAhead of them and never more, and
// a key taken back is not asked again.
TEST_F(PipelineCache, AtMostKMostAheadKeysAreEverHandedToTheMakers) {
  std::vector<PipelineKey> every;
  for (std::uint8_t program = 0; program <= 6; program++)
    for (std::uint32_t blend = 0; blend <= 4; blend++)
      for (std::uint8_t depth = 0; depth <= 4; depth++)
        for (const Space space : {Space::Eye, Space::CulledEye, Space::Vram, Space::Pane})
          every.push_back({Program(program), blend, DepthMode(depth), space});
  ASSERT_GT(every.size(), Pipelines::kMostAhead);
  std::atomic<std::size_t> made = 0;
  Pipelines cache(device());
  cache.prepare(device(), every, [&](const PipelineKey&) {
    made++;
    return std::unexpected(refused());
  });
  cache.prepare(device(), every);
  EXPECT_EQ(cache.ahead(), Pipelines::kMostAhead);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (made < Pipelines::kMostAhead && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(made, Pipelines::kMostAhead);
  // Failed ahead: built here, and not handed over again.
  cache.get(device(), every.front());
  EXPECT_EQ(cache.ahead(), Pipelines::kMostAhead - 1);
  cache.prepare(device(), every);
  EXPECT_EQ(cache.ahead(), Pipelines::kMostAhead - 1);
  EXPECT_EQ(made, Pipelines::kMostAhead);
}

// The cache's end drops what the makers have not begun and waits for what they are on. Each key
// takes its maker half a second: the makers could get through them all only if the end came
// six seconds late, however busy the machine.
TEST_F(PipelineCache, TheEndDropsWaitingKeysAndJoinsTheMakers) {
  std::vector<PipelineKey> keys;
  for (std::uint32_t blend = 0; blend <= 4; blend++)
    for (std::uint8_t depth = 0; depth <= 4; depth++)
      keys.push_back({Program::Semi, blend, DepthMode(depth), Space::Pane});
  auto made = std::make_shared<std::atomic<std::size_t>>(0);
  auto cache = std::make_unique<Pipelines>(device());
  cache->prepare(device(), keys, [made](const PipelineKey&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    (*made)++;
    return std::unexpected(refused());
  });
  cache.reset();
  const std::size_t at_end = *made;
  EXPECT_LT(at_end, keys.size());
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(*made, at_end);
}

class Streams : public qel_render_testkit::LavapipeTest {
 protected:
  // The first bytes of the stream's buffer.
  std::vector<std::uint8_t> head(const Stream& stream, std::uint64_t bytes) {
    qel_gfx::Buffer read =
        device().create_buffer({"read", bytes, usage::kMapRead | usage::kCopyDst});
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    encoder.copy_buffer_to_buffer(stream.buffer(), 0, read, 0, bytes);
    queue().submit(encoder.finish());
    read.map_read([](std::expected<void, qel_gfx::Error>) {});
    EXPECT_TRUE(device().poll_wait());
    const auto range = read.mapped_range();
    return range ? std::vector<std::uint8_t>(range->begin(), range->end())
                 : std::vector<std::uint8_t>{};
  }
};

TEST_F(Streams, WritesArePaddedToWholeWordsAndGrowTheBufferToAPowerOfTwo) {
  Stream stream(device(), "trace vertices", usage::kVertex);
  EXPECT_EQ(stream.buffer().size(), 65'536u);
  stream.write(device(), queue(), std::vector<std::uint8_t>(8, 0xFF));
  const std::uint8_t five[] = {1, 2, 3, 4, 5};
  stream.write(device(), queue(), five);
  EXPECT_EQ(head(stream, 8), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 0, 0, 0}));
  EXPECT_EQ(stream.buffer().size(), 65'536u);
  const qel_gfx::Buffer before = stream.buffer();
  stream.write(device(), queue(), {});
  EXPECT_EQ(stream.buffer().state(), before.state());

  std::vector<std::uint8_t> many(70'000);
  for (std::size_t i = 0; i < many.size(); i++) many[i] = static_cast<std::uint8_t>(i * 7);
  stream.write(device(), queue(), many);
  EXPECT_EQ(stream.buffer().size(), 131'072u);
  EXPECT_EQ(head(stream, 70'000), many);
  EXPECT_EQ(stream.label(), "trace vertices");
}

}  // namespace
}  // namespace qel_render::enhanced
