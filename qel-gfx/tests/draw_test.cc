// Drawing, copies and writes on lavapipe with Vulkan's validation layer on: vertex and index
// buffers, slots stepped per instance, depth, culling, two targets with blends of their own,
// scissors and viewports, and the refusals that name their operation and record nothing.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "paint_frag.h"
#include "paint_vert.h"
#include "qel_gfx/gfx.h"

namespace qel_gfx {
namespace {

// Sixteen pixels per target are few enough to check one by one, and the middle of clip space falls
// on the edge between pixels 1 and 2.
constexpr std::uint32_t kSize = 4;

// Seven packed floats, 28 bytes, with the position at byte 0 and the colour at byte 12. The
// attribute offsets in pipeline() depend on this layout.
struct PaintVertex {
  float x, y, z;
  float r, g, b, a;
};

// Two counter-clockwise triangles (y up) covering clip space at the depth.
std::vector<PaintVertex> screen(float z, std::array<float, 4> colour, bool clockwise = false) {
  const auto [r, g, b, a] = colour;
  std::vector<PaintVertex> v = {{-1, -1, z, r, g, b, a}, {1, -1, z, r, g, b, a},
                                {-1, 1, z, r, g, b, a},  {1, -1, z, r, g, b, a},
                                {1, 1, z, r, g, b, a},   {-1, 1, z, r, g, b, a}};
  // Swapping the last two corners of each triangle reverses its winding but covers the same area:
  // (-1,-1), (1,-1), (-1,1) becomes (-1,-1), (-1,1), (1,-1).
  if (clockwise) {
    std::swap(v[1], v[2]);
    std::swap(v[4], v[5]);
  }
  return v;
}

// The span views the vector's own storage. A temporary lives to the end of the full expression,
// which is long enough for calls such as vertices(bytes_of(screen(...))).
template <class T>
std::span<const std::uint8_t> bytes_of(const std::vector<T>& values) {
  return {reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * sizeof(T)};
}

// Opens a validating device for each test and builds the resources the draws share. Errors a test
// expects are caught with error_of(); one that slips past a scope lands in uncaptured_ and fails
// the test in TearDown().
class Draw : public ::testing::Test {
 protected:
  void SetUp() override {
    auto instance = Instance::create({static_cast<std::uint32_t>(Backend::Vulkan), true});
    ASSERT_TRUE(instance) << instance.error();
    ASSERT_TRUE(instance->validating())
        << "Vulkan's validation layer (vulkan-validationlayers) is not installed";
    auto adapter = instance->request_adapter({PowerPreference::HighPerformance, false});
    ASSERT_TRUE(adapter) << adapter.error();
    auto opened = adapter->request_device({"qel", adapter->limits()});
    ASSERT_TRUE(opened) << opened.error();
    // Filled in only after the assertions above, so that when SetUp() stops early device_ is empty
    // and TearDown() skips the wait.
    instance_.emplace(*instance);
    adapter_.emplace(*adapter);
    device_.emplace(opened->first);
    queue_.emplace(opened->second);
    device_->set_uncaptured_error_handler(
        [this](ErrorFilter, const Error& error) { uncaptured_.push_back(error); });
    // Comes after the handler is set, so errors from building the shared resources are collected
    // too.
    make_painter();
  }

  void TearDown() override {
    // Waits for the submitted work first, so that messages it causes have arrived before the list
    // is checked.
    if (device_) (void)device_->poll_wait();
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(uncaptured_.empty()) << uncaptured_.front();
  }

  // Binding 0 is the 16-byte tint, four floats, and binding 1 an integer lookup texture of the
  // targets' size. Neither is written here; a test that needs values in them writes them before
  // its pass.
  void make_painter() {
    const BindGroupLayoutEntry entries[] = {{0, stage::kFragment, BindingKind::UniformBuffer, 16},
                                            {1, stage::kFragment, BindingKind::UintTexture, 0}};
    layout_.emplace(device_->create_bind_group_layout("paint", entries));
    const BindGroupLayout groups[] = {*layout_};
    pipeline_layout_.emplace(device_->create_pipeline_layout("paint", groups));
    vertex_.emplace(device_->create_shader_module("paint vertex", paint_vert));
    fragment_.emplace(device_->create_shader_module("paint fragment", paint_frag));
    tint_.emplace(device_->create_buffer({"tint", 16, usage::kUniform | usage::kCopyDst}));
    lookup_.emplace(device_->create_texture({"lookup",
                                             {kSize, kSize, 1},
                                             TextureFormat::R16Uint,
                                             usage::kTextureBinding | usage::kCopyDst}));
    group_.emplace(bind_group(*lookup_));
  }

  // Takes the lookup as a parameter so that a texture of the wrong sample type can be offered too,
  // as the refusal test does.
  BindGroup bind_group(const Texture& lookup) {
    BindGroupEntry entries[2];
    entries[0].binding = 0;
    // The entry points at the buffer inside tint_, which has to be in place before this is called;
    // make_painter() sees to that order.
    entries[0].buffer = &*tint_;
    entries[0].size = 16;
    entries[1].binding = 1;
    entries[1].view = lookup.create_view();
    return device_->create_bind_group("paint", *layout_, entries);
  }

  // Feeds both attributes from one interleaved slot of 28-byte vertices. Tests that need other
  // slots, or none, fill in a descriptor of their own.
  RenderPipeline pipeline(std::vector<ColorTargetState> targets, std::optional<DepthState> depth,
                          CullMode cull = CullMode::None) {
    RenderPipelineDescriptor d{"paint",    *pipeline_layout_, *vertex_,
                               "vs_paint", *fragment_,        "fs_paint"};
    d.targets = std::move(targets);
    d.buffers = {
        {sizeof(PaintVertex), {{VertexFormat::Float32x3, 0, 0}, {VertexFormat::Float32x4, 12, 1}}}};
    d.cull = cull;
    d.depth = depth;
    return device_->create_render_pipeline(d);
  }

  // The copy-source usage is what lets read() fetch the result afterwards.
  Texture target(TextureFormat format = TextureFormat::Rgba8Unorm) {
    return device_->create_texture(
        {"target", {kSize, kSize, 1}, format, usage::kRenderAttachment | usage::kCopySrc});
  }

  // Serves index buffers and copy sources as well, through `use`. Copy-destination is added
  // because the contents arrive by write_buffer().
  Buffer vertices(std::span<const std::uint8_t> data, std::uint32_t use = usage::kVertex) {
    Buffer buffer = device_->create_buffer({"vertices", data.size(), use | usage::kCopyDst});
    queue_->write_buffer(buffer, 0, data);
    return buffer;
  }

  // The texture's texels, rows tight, after all submitted work.
  std::vector<std::uint8_t> read(const Texture& texture) {
    const Extent size = texture.size();
    const std::uint32_t row = size.width * texel_bytes(texture.format());
    // Rows of a texture-to-buffer copy must be a multiple of 256 bytes apart. A 4-texel RGBA8 row
    // of 16 bytes gives (16 + 255) / 256 * 256 = 256, and a 64-texel row of 256 bytes stays at
    // 256.
    const std::uint32_t padded = (row + 255) / 256 * 256;
    Buffer buffer = device_->create_buffer(
        {"read", std::uint64_t{padded} * size.height, usage::kMapRead | usage::kCopyDst});
    CommandEncoder encoder = device_->create_command_encoder();
    encoder.copy_texture_to_buffer(texture, buffer, 0, padded, std::nullopt, size);
    queue_->submit(encoder.finish());
    // The request comes after the submission, and poll_wait() then completes both; the range can
    // be read only after that.
    buffer.map_read([](std::expected<void, Error> done) { EXPECT_TRUE(done); });
    EXPECT_TRUE(device_->poll_wait());
    const auto mapped = buffer.mapped_range();
    std::vector<std::uint8_t> out;
    if (!mapped) return out;
    // Takes the `row` bytes that hold texels and skips the padding: for a 4 x 4 RGBA8 texture
    // bytes 0 to 15, then 256 to 271, and so on.
    for (std::uint32_t y = 0; y < size.height; y++)
      out.insert(out.end(), mapped->begin() + y * padded, mapped->begin() + y * padded + row);
    return out;
  }

  // For formats of two bytes a texel: half as many values as bytes, copied with memcpy instead of
  // reading the byte array through another type.
  std::vector<std::uint16_t> read16(const Texture& texture) {
    const std::vector<std::uint8_t> raw = read(texture);
    std::vector<std::uint16_t> out(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), raw.size());
    return out;
  }

  // Replaces all 16 bytes through the queue, which orders the write ahead of the next submission,
  // so it belongs before the in_pass() it is meant for.
  void set_tint(std::array<float, 4> tint) {
    queue_->write_buffer(*tint_, 0, {reinterpret_cast<const std::uint8_t*>(tint.data()), 16});
  }

  // Runs the recording inside one pass over the attachments, then submits.
  void in_pass(const RenderPassDescriptor& descriptor,
               const std::function<void(RenderPass&)>& record) {
    CommandEncoder encoder = device_->create_command_encoder();
    RenderPass pass = encoder.begin_render_pass(descriptor);
    record(pass);
    // The pass has to end before the encoder is finished. `record` runs while it is open, so the
    // errors it causes can be caught with error_of() from inside the recording.
    pass.end();
    queue_->submit(encoder.finish());
  }

  // The error the action reports to a validation scope.
  std::optional<Error> error_of(const std::function<void()>& action) {
    // What this scope catches does not reach the uncaptured handler, so an expected refusal leaves
    // TearDown()'s check intact. An empty result means the action reported no validation error.
    device_->push_error_scope(ErrorFilter::Validation);
    action();
    return device_->pop_error_scope();
  }

  std::optional<Instance> instance_;
  std::optional<Adapter> adapter_;
  std::optional<Device> device_;
  std::optional<Queue> queue_;
  std::optional<BindGroupLayout> layout_;
  std::optional<PipelineLayout> pipeline_layout_;
  std::optional<ShaderModule> vertex_, fragment_;
  std::optional<Buffer> tint_;
  std::optional<Texture> lookup_;
  std::optional<BindGroup> group_;
  std::vector<Error> uncaptured_;
};

// What this machine's lavapipe offers, as the renderer relies on it.
TEST_F(Draw, LavapipeOffersWhatTheRendererUses) {
  EXPECT_TRUE(adapter_->info().cpu);
  EXPECT_TRUE(device_->features().independent_blend);
  // The numbers here are the driver's own, not the layer's; another driver may rightly give
  // different ones.
  EXPECT_EQ(device_->limits().max_texture_dimension_2d, 16384u);
  EXPECT_EQ(device_->uniform_offset_alignment(), 16u);
  EXPECT_EQ(adapter_->format_features(TextureFormat::Rgba16Float),
            (FormatFeatures{true, true, true, true}));
  EXPECT_EQ(adapter_->format_features(TextureFormat::R16Uint),
            (FormatFeatures{true, false, true, false}));
  const FormatFeatures depth = adapter_->format_features(TextureFormat::Depth32Float);
  EXPECT_TRUE(depth.sampled && depth.render_attachment && !depth.blendable);
}

// Memory handed back is handed out again: what the layer makes anew must still read as zero.
TEST_F(Draw, NewTexturesAndBuffersReadAsZero) {
  // The first round leaves its memory full of 0xFF and releases it; the second is the one likely
  // to be given used memory.
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    const Texture colour = device_->create_texture(
        {"colour", {64, 64, 1}, TextureFormat::Rgba8Unorm, usage::kCopySrc | usage::kCopyDst});
    const Texture words = device_->create_texture(
        {"words", {64, 64, 1}, TextureFormat::R16Uint, usage::kCopySrc | usage::kCopyDst});
    const Texture depth = device_->create_texture({"depth",
                                                   {64, 64, 1},
                                                   TextureFormat::Depth32Float,
                                                   usage::kCopySrc | usage::kRenderAttachment});
    const Buffer buffer =
        device_->create_buffer({"plain", 4096, usage::kCopySrc | usage::kCopyDst});
    Buffer mapped = device_->create_buffer({"mapped", 4096, usage::kMapRead | usage::kCopyDst});
    CommandEncoder encoder = device_->create_command_encoder();
    // Copies just half of the 4096 bytes. The zeros counted below therefore stand for `buffer`'s
    // initial contents in the lower half and for `mapped`'s own in the upper half.
    encoder.copy_buffer_to_buffer(buffer, 0, mapped, 0, 2048);
    queue_->submit(encoder.finish());
    mapped.map_read([](std::expected<void, Error>) {});
    ASSERT_TRUE(device_->poll_wait());
    const auto range = mapped.mapped_range();
    ASSERT_TRUE(range);
    EXPECT_EQ(std::count(range->begin(), range->end(), 0), 4096);
    for (const Texture* t : {&colour, &words, &depth}) {
      const std::vector<std::uint8_t> texels = read(*t);
      EXPECT_EQ(std::count(texels.begin(), texels.end(), 0),
                static_cast<std::ptrdiff_t>(texels.size()))
          << t->label();
    }
    // Dirty every byte before letting go, so that the next round's memory was used.
    std::vector<std::uint8_t> ones(64 * 64 * 4, 0xFF);
    // 64 RGBA8 texels take 256 bytes a row, which uses all 16384 bytes. The two-byte texels below
    // take 128 a row and half the data; queue writes do not need rows 256 bytes apart.
    queue_->write_texture(colour, 0, ones, 256, {64, 64, 1});
    queue_->write_texture(words, 0, ones, 128, {64, 64, 1});
    queue_->write_buffer(buffer, 0, std::span(ones).first(4096));
    mapped.unmap();
  }
}

TEST_F(Draw, WritesAndCopiesPlaceTexelsWhereTheySay) {
  const std::uint32_t use = usage::kCopySrc | usage::kCopyDst;
  const Texture a = device_->create_texture({"a", {8, 4, 1}, TextureFormat::R16Uint, use});
  const Texture b = device_->create_texture({"b", {8, 4, 1}, TextureFormat::R16Uint, use});
  // What each 8 x 4 texture should hold, worked out on the CPU and indexed y * 8 + x. Texels that
  // no step touches stay 0, so a stray write shows up as well.
  std::vector<std::uint16_t> model_a(32), model_b(32);
  // A pitched write: rows of five words, of which three are taken, at (2, 1).
  const std::vector<std::uint16_t> pitched = {1, 2, 3, 90, 91, 4, 5, 6};
  // The pitch of 10 bytes is five 16-bit words, so the second row starts at pitched[5] and the
  // fillers 90 and 91 must not appear. The last row needs only its three texels, hence eight words
  // and not ten.
  queue_->write_texture(a, Origin{2, 1, 0}, bytes_of(pitched), 10, {3, 2, 1});
  for (std::uint32_t k = 0; k < 3; k++) {
    model_a[1 * 8 + 2 + k] = pitched[k];
    model_a[2 * 8 + 2 + k] = pitched[5 + k];
  }
  // Rows 256 bytes apart from offset 256, into (5, 2).
  std::vector<std::uint16_t> staged(512);
  // Word 128 is byte 256, where the copy starts, and word 256 is byte 512, one row pitch further
  // on.
  staged[128] = 7, staged[129] = 8, staged[256] = 9, staged[257] = 10;
  const Buffer source = vertices(bytes_of(staged), usage::kCopySrc);
  CommandEncoder encoder = device_->create_command_encoder();
  encoder.copy_buffer_to_texture(source, 256, 256, std::nullopt, a, {5, 2, 0}, {2, 2, 1});
  model_a[2 * 8 + 5] = 7, model_a[2 * 8 + 6] = 8, model_a[3 * 8 + 5] = 9, model_a[3 * 8 + 6] = 10;
  // Then a's 4 x 2 block at (2, 1) into b at (4, 2).
  encoder.copy_texture_to_texture(a, {2, 1, 0}, b, {4, 2, 0}, {4, 2, 1});
  queue_->submit(encoder.finish());
  // Read from the model after the buffer copy was applied, because the commands run in recorded
  // order: the 7 placed at (5, 2) of a lies inside the block and must turn up at (7, 3) of b.
  for (std::uint32_t y = 0; y < 2; y++)
    for (std::uint32_t x = 0; x < 4; x++)
      model_b[(2 + y) * 8 + 4 + x] = model_a[(1 + y) * 8 + 2 + x];
  EXPECT_EQ(read16(a), model_a);
  EXPECT_EQ(read16(b), model_b);
}

// Each case breaks a rule and compares the full error text. The data is all 0xFF, so bytes that
// got through to `a` would be seen in the final read.
TEST_F(Draw, RefusedCopiesAndWritesNameTheirOperationAndChangeNothing) {
  const std::uint32_t use = usage::kCopySrc | usage::kCopyDst;
  const Texture a = device_->create_texture({"a", {8, 4, 1}, TextureFormat::R16Uint, use});
  const Texture colour = device_->create_texture({"c", {8, 4, 1}, TextureFormat::Rgba8Unorm, use});
  const std::vector<std::uint8_t> ones(2048, 0xFF);
  const Buffer source = vertices(ones, usage::kCopySrc);
  const auto copying = [&](const std::function<void(CommandEncoder&)>& record) {
    // `record` is captured by value because the std::function built for the argument is gone by
    // the time the case runs; the rest outlives the cases and is held by reference.
    return [&, record] {
      CommandEncoder encoder = device_->create_command_encoder();
      record(encoder);
      queue_->submit(encoder.finish());
    };
  };
  struct Case {
    std::string_view what;
    std::function<void()> act;
    std::string_view error;
  };
  const Case cases[] = {
      {"a copy past the source", copying([&](CommandEncoder& e) {
         // Asks for texels 6 to 9 of a row of 8. Destination layer 1 does not exist either, but
         // the message expected is the one about the source.
         e.copy_texture_to_texture(a, {6, 0, 0}, a, {0, 0, 1}, {4, 1, 1});
       }),
       "CommandEncoder::copy_texture_to_texture: the copy reaches past the source texture"},
      {"a copy within one layer", copying([&](CommandEncoder& e) {
         // Columns 0 and 1 go to columns 4 and 5, so the regions do not overlap; sharing a layer
         // is enough to be refused.
         e.copy_texture_to_texture(a, {0, 0, 0}, a, {4, 0, 0}, {2, 2, 1});
       }),
       "CommandEncoder::copy_texture_to_texture: the source and destination are the same layers "
       "of one texture"},
      {"formats that differ", copying([&](CommandEncoder& e) {
         e.copy_texture_to_texture(colour, {}, a, {}, {2, 2, 1});
       }),
       "CommandEncoder::copy_texture_to_texture: the textures' formats differ"},
      {"rows not 256 bytes apart", copying([&](CommandEncoder& e) {
         // 16 bytes is exactly one tight row of eight two-byte texels, so only the 256-byte rule
         // stands against it.
         e.copy_buffer_to_texture(source, 0, 16, std::nullopt, a, {}, {8, 4, 1});
       }),
       "CommandEncoder::copy_buffer_to_texture: the copy's row layout is not allowed"},
      {"a copy past the buffer", copying([&](CommandEncoder& e) {
         // From offset 1536 the 2048-byte buffer has room for two rows 256 bytes apart, while the
         // copy wants four.
         e.copy_buffer_to_texture(source, 1536, 256, std::nullopt, a, {}, {8, 4, 1});
       }),
       "CommandEncoder::copy_buffer_to_texture: the copy reaches past the buffer"},
      {"a copy past the texture", copying([&](CommandEncoder& e) {
         // One row of eight texels starting at x = 1 would end at 9 in a texture 8 wide.
         e.copy_buffer_to_texture(source, 0, 256, std::nullopt, a, {1, 0, 0}, {8, 1, 1});
       }),
       "CommandEncoder::copy_buffer_to_texture: the copy reaches past the texture"},
      {"a copy while a pass is open", copying([&](CommandEncoder& e) {
         const Texture drawn = target();
         RenderPass pass = e.begin_render_pass("open", drawn.create_view(), Color{});
         // Everything about this copy fits, so the open pass is the one reason to refuse it. The
         // pass is still ended afterwards, which lets the encoder finish without a second error.
         e.copy_buffer_to_texture(source, 0, 256, std::nullopt, a, {}, {1, 1, 1});
         pass.end();
       }),
       "CommandEncoder::copy_buffer_to_texture: the encoder takes no copy now"},
      {"a write past the texture",
       [&] {
         // Rows 3 and 4 are asked for, and the texture's last row is 3.
         queue_->write_texture(a, Origin{0, 3, 0}, ones, 16, {8, 2, 1});
       },
       "Queue::write_texture: the write reaches past the texture"},
      {"a write short of data",
       [&] {
         // Two rows of 16 bytes need 32, two more than given.
         queue_->write_texture(a, Origin{}, std::span(ones).first(30), 16, {8, 2, 1});
       },
       "Queue::write_texture: the rows do not fit the data"},
      {"a buffer write past the end",
       [&] { queue_->write_buffer(source, 2044, std::span(ones).first(8)); },
       "Queue::write_buffer: the write does not fit the buffer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error_of(c.act), std::optional<Error>(std::string(c.error)));
  }
  EXPECT_EQ(read16(a), std::vector<std::uint16_t>(32, 0));
}

// Target 0 replaces, target 1 keeps the larger value; depth keeps the nearer of two
// quads; a clockwise quad is culled; the first quad is drawn through an index buffer.
TEST_F(Draw, DrawsBlendKeepTheNearerAndCullClockwise) {
  const Texture colour = target(), aux = target();
  const Texture depth = device_->create_texture({"depth",
                                                 {kSize, kSize, 1},
                                                 TextureFormat::Depth32Float,
                                                 usage::kRenderAttachment | usage::kCopySrc});
  // Max compares source and destination as they are; Vulkan ignores the blend factors for it.
  const BlendComponent max{BlendFactor::One, BlendFactor::One, BlendOperation::Max};
  const RenderPipeline paint = pipeline(
      {{TextureFormat::Rgba8Unorm, std::nullopt},
       {TextureFormat::Rgba8Unorm, BlendState{max, max}}},
      DepthState{TextureFormat::Depth32Float, true, CompareFunction::LessEqual}, CullMode::Back);
  // Element 5 is texel (1, 1) of the 4 x 2 block, which is also pixel 5 of the target, the one
  // pixel whose expected red differs below.
  const std::vector<std::uint16_t> marked = {0, 0, 0, 0, 0, 255, 0, 0};
  queue_->write_texture(*lookup_, Origin{}, bytes_of(marked), 8, {4, 2, 1});
  set_tint({0.25f, 0.75f, 0, 1});
  std::vector<PaintVertex> red = screen(0.5f, {1, 0, 0, 1});
  // Drops the two corners that screen() repeats, leaving bottom left, bottom right, top left and
  // top right. Indices 0, 1, 2 and 1, 3, 2 rebuild both triangles with their counter-clockwise
  // winding.
  const std::vector<PaintVertex> corners = {red[0], red[1], red[2], red[4]};
  const std::vector<std::uint16_t> indices = {0, 1, 2, 1, 3, 2};
  const Buffer quad = vertices(bytes_of(corners));
  const Buffer index = vertices(bytes_of(indices), usage::kIndex);
  // At 0.7 this green quad loses to the red one already stored at 0.5, so it tests the depth
  // comparison.
  const Buffer farther = vertices(bytes_of(screen(0.7f, {0, 1, 0, 1})));
  // At 0.1 the blue quad would win the depth test, so culling alone keeps it out of the picture.
  const Buffer clockwise = vertices(bytes_of(screen(0.1f, {0, 0, 1, 1}, true)));
  in_pass(
      {"paint",
       {{colour.create_view(), Color{0, 0, 0, 0}}, {aux.create_view(), Color{0.5, 0.5, 0.5, 0.5}}},
       DepthAttachment{depth.create_view(), 1.0f}},
      [&](RenderPass& pass) {
        pass.set_pipeline(paint);
        pass.set_bind_group(0, *group_);
        pass.set_vertex_buffer(0, quad);
        pass.set_index_buffer(index, IndexFormat::Uint16);
        pass.draw_indexed(6, 1);
        // Only slot 0 changes between the draws; the pipeline and the bind group stay set for the
        // rest of the pass.
        pass.set_vertex_buffer(0, farther);
        pass.draw(6, 1);
        pass.set_vertex_buffer(0, clockwise);
        pass.draw(6, 1);
      });
  const std::vector<std::uint8_t> drawn = read(colour), kept = read(aux);
  for (std::uint32_t i = 0; i < kSize * kSize; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::vector(drawn.begin() + i * 4, drawn.begin() + i * 4 + 4),
              (std::vector<std::uint8_t>{255, 0, 0, 255}));
    // max(0.5, 0.25 + the lookup texel), max(0.5, 0.75), max(0.5, 0), max(0.5, 1).
    const std::uint8_t red_channel = i == 5 ? 255 : 128;
    // As bytes, 0.5 * 255 = 127.5 is stored as 128 and 0.75 * 255 = 191.25 as 191. At pixel 5 the
    // lookup takes red past 1, which the format clamps to 255.
    EXPECT_EQ(std::vector(kept.begin() + i * 4, kept.begin() + i * 4 + 4),
              (std::vector<std::uint8_t>{red_channel, 191, 128, 255}));
  }
  const std::vector<std::uint8_t> depths = read(depth);
  std::vector<float> values(kSize * kSize);
  // The depth texels come back as packed 32-bit floats. 0.5 is exact in binary, so comparing for
  // equality is sound, and it shows that neither later quad wrote its depth.
  std::memcpy(values.data(), depths.data(), depths.size());
  EXPECT_EQ(values, std::vector<float>(kSize * kSize, 0.5f));
}

TEST_F(Draw, ScissorsAndViewportsLimitDrawingAndMayNotReachPastTheTarget) {
  // The pipeline has two colour targets and a pass must match them, so aux is attached although
  // this test does not read it.
  const Texture colour = target(), aux = target();
  const RenderPipeline paint = pipeline(
      {{TextureFormat::Rgba8Unorm, std::nullopt}, {TextureFormat::Rgba8Unorm, std::nullopt}},
      std::nullopt);
  const Buffer white = vertices(bytes_of(screen(0, {1, 1, 1, 1})));
  std::optional<Error> scissor_error, viewport_error;
  in_pass({"paint", {{colour.create_view(), Color{0, 0, 0, 0}}, {aux.create_view(), Color{}}}},
          [&](RenderPass& pass) {
            pass.set_pipeline(paint);
            pass.set_bind_group(0, *group_);
            pass.set_vertex_buffer(0, white);
            pass.set_scissor_rect(1, 0, 2, 3);
            // Columns 3 and 4 of a target 4 wide. The rectangle set just before must stay in
            // force, which the pixels checked below depend on.
            scissor_error = error_of([&] { pass.set_scissor_rect(3, 0, 2, 1); });
            // Squeezes the full-screen quad into columns 0 and 1 and rows 0 and 1, where the
            // scissor leaves just column 1.
            pass.set_viewport(0, 0, 2, 2, 0, 1);
            viewport_error = error_of([&] { pass.set_viewport(3, 0, 2, 2, 0, 1); });
            pass.draw(6, 1);
          });
  EXPECT_EQ(scissor_error, "RenderPass::set_scissor_rect: the rectangle reaches past the target");
  EXPECT_EQ(viewport_error,
            "RenderPass::set_viewport: the viewport is empty or reaches past the target or the "
            "depth range");
  // The viewport's top-left 2 x 2 within the scissor's columns 1 and 2: pixels (1, 0), (1, 1).
  const std::vector<std::uint8_t> drawn = read(colour);
  for (std::uint32_t y = 0; y < kSize; y++)
    for (std::uint32_t x = 0; x < kSize; x++) {
      SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
      // Looks at the red byte alone, which tells the white quad (255) from the cleared background
      // (0).
      EXPECT_EQ(drawn[(y * kSize + x) * 4], x == 1 && y < 2 ? 255 : 0);
    }
}

TEST_F(Draw, DrawsThatLackWhatThePipelineReadsAreRefused) {
  const Texture colour = target(), aux = target();
  const RenderPipeline paint = pipeline(
      {{TextureFormat::Rgba8Unorm, std::nullopt}, {TextureFormat::Rgba8Unorm, std::nullopt}},
      std::nullopt);
  // Differs from `paint` only in its second format, so the check has to go beyond the first target
  // and the number of targets.
  const RenderPipeline other_targets = pipeline(
      {{TextureFormat::Rgba8Unorm, std::nullopt}, {TextureFormat::Rgba16Float, std::nullopt}},
      std::nullopt);
  const Buffer quad = vertices(bytes_of(screen(0, {1, 1, 1, 1})));
  const Buffer index = vertices(bytes_of(std::vector<std::uint16_t>{0, 1, 2, 3}), usage::kIndex);
  // A filterable colour format where binding 1 of the layout wants an integer texture; used for
  // the bind group refusal at the end.
  const Texture floats = device_->create_texture(
      {"floats", {kSize, kSize, 1}, TextureFormat::Rgba8Unorm, usage::kTextureBinding});
  struct Case {
    std::string_view what;
    std::function<void(RenderPass&)> record;
    std::string_view error;
  };
  const Case cases[] = {
      {"no bind group",
       [&](RenderPass& p) {
         // Sets all but the one thing the case is about, as the cases after it do, so that the
         // refusal can have a single cause.
         p.set_pipeline(paint);
         p.set_vertex_buffer(0, quad);
         p.draw(6, 1);
       },
       "RenderPass::draw: bind group 0 is not set"},
      {"no vertex buffer",
       [&](RenderPass& p) {
         p.set_pipeline(paint);
         p.set_bind_group(0, *group_);
         p.draw(6, 1);
       },
       "RenderPass::draw: vertex buffer 0 is not set"},
      {"vertices past the buffer",
       [&](RenderPass& p) {
         p.set_pipeline(paint);
         p.set_bind_group(0, *group_);
         p.set_vertex_buffer(0, quad);
         // Starts at vertex 1 and so reads vertices 1 to 6, while the buffer holds 0 to 5.
         p.draw(6, 1, 1);
       },
       "RenderPass::draw: the draw reads past vertex buffer 0"},
      {"indices past the buffer",
       [&](RenderPass& p) {
         p.set_pipeline(paint);
         p.set_bind_group(0, *group_);
         p.set_vertex_buffer(0, quad);
         p.set_index_buffer(index, IndexFormat::Uint16);
         // Three indices from the third on would be numbers 2, 3 and 4 of a buffer that holds
         // four, numbered from 0.
         p.draw_indexed(3, 1, 2);
       },
       "RenderPass::draw_indexed: the draw reads past the index buffer"},
      {"a pipeline of other targets", [&](RenderPass& p) { p.set_pipeline(other_targets); },
       "RenderPass::set_pipeline: the pipeline's targets differ from the pass's attachments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The scope surrounds the whole pass, from beginning to submission, and the draw's refusal is
    // the error it must yield.
    EXPECT_EQ(error_of([&] {
                in_pass({"refused",
                         {{colour.create_view(), Color{0, 0, 0, 0}}, {aux.create_view(), Color{}}}},
                        c.record);
              }),
              std::optional<Error>(std::string(c.error)));
  }
  EXPECT_EQ(error_of([&] { bind_group(floats); }),
            "bind group \"paint\": binding 1 names a texture of another sample type");
  const std::vector<std::uint8_t> drawn = read(colour);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 0), static_cast<std::ptrdiff_t>(drawn.size()));
}

// A slot stepped per instance gives each instance its own element from the first instance on:
// the colours of instances 1 and 2 over the halves, the later instance drawn over the earlier.
TEST_F(Draw, SlotsSteppedPerInstanceAdvanceOncePerInstance) {
  const Texture colour = target(), aux = target();
  RenderPipelineDescriptor d{"paint",    *pipeline_layout_, *vertex_,
                             "vs_paint", *fragment_,        "fs_paint"};
  d.targets = {{TextureFormat::Rgba8Unorm, std::nullopt},
               {TextureFormat::Rgba8Unorm, std::nullopt}};
  // Positions step per vertex from slot 0 and colours per instance from slot 1, in place of the
  // interleaved single slot that pipeline() sets up.
  d.buffers = {{12, {{VertexFormat::Float32x3, 0, 0}}},
               {16, {{VertexFormat::Float32x4, 0, 1}}, true}};
  const RenderPipeline paint = device_->create_render_pipeline(d);
  // Six vertices of a quad one unit wide in a clip space two wide: left = -1 covers pixel columns
  // 0 and 1, left = 0 covers columns 2 and 3.
  const auto half = [](float left) {
    const float right = left + 1;
    return std::vector<float>{left,  -1, 0, right, -1, 0, left, 1, 0,
                              right, -1, 0, right, 1,  0, left, 1, 0};
  };
  const Buffer left = vertices(bytes_of(half(-1))), right = vertices(bytes_of(half(0)));
  // Red, green and blue for instances 0, 1 and 2. No draw below includes instance 0, so red in the
  // result would mean the first instance was ignored.
  const Buffer colours = vertices(bytes_of(std::vector<float>{1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1}));
  std::optional<Error> past_the_colours;
  in_pass({"paint", {{colour.create_view(), Color{0, 0, 0, 0}}, {aux.create_view(), Color{}}}},
          [&](RenderPass& pass) {
            pass.set_pipeline(paint);
            pass.set_bind_group(0, *group_);
            pass.set_vertex_buffer(1, colours);
            pass.set_vertex_buffer(0, left);
            // One instance starting at number 1, so the left half turns green.
            pass.draw(6, 1, 0, 1);
            pass.set_vertex_buffer(0, right);
            // Instances 1 and 2 cover the same half in order, green and then blue, and blue stays
            // on top.
            pass.draw(6, 2, 0, 1);
            // Instances 1 to 3 would need a fourth colour, and the buffer has three. The vertices
            // fit, so the error must name slot 1.
            past_the_colours = error_of([&] { pass.draw(6, 3, 0, 1); });
          });
  EXPECT_EQ(past_the_colours, "RenderPass::draw: the draw reads past vertex buffer 1");
  const std::vector<std::uint8_t> drawn = read(colour);
  for (std::uint32_t y = 0; y < kSize; y++)
    for (std::uint32_t x = 0; x < kSize; x++) {
      SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
      const std::size_t i = (y * kSize + x) * 4;
      EXPECT_EQ(std::vector(drawn.begin() + i, drawn.begin() + i + 4),
                x < kSize / 2 ? (std::vector<std::uint8_t>{0, 255, 0, 255})
                              : (std::vector<std::uint8_t>{0, 0, 255, 255}));
    }
}

// Made on other threads at once, pipelines come back whole; a refused one comes back as its
// error, which create_render_pipeline reports to the scopes word for word.
TEST_F(Draw, PipelinesMadeOnOtherThreadsHandBackTheirFailures) {
  RenderPipelineDescriptor d{"paint",    *pipeline_layout_, *vertex_,
                             "vs_paint", *fragment_,        "fs_paint"};
  d.buffers = {
      {sizeof(PaintVertex), {{VertexFormat::Float32x3, 0, 0}, {VertexFormat::Float32x4, 12, 1}}}};
  d.targets = {{TextureFormat::Rgba8Unorm, std::nullopt},
               {TextureFormat::Rgba8Unorm, std::nullopt}};
  // Sized before the threads start, so each writes to an element of its own and the vector never
  // reallocates under them. The placeholder errors make a slot nobody filled count as a failure.
  std::vector<std::expected<RenderPipeline, ScopedError>> made(4, std::unexpected(ScopedError{}));
  std::optional<Error> reported;
  reported = error_of([&] {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < made.size(); i++)
      threads.emplace_back([&, i] {
        RenderPipelineDescriptor own = d;
        // Threads 1 and 3 add a depth attachment, 0 and 2 do not, so the four ask for two
        // different sets of attachments at once, each set twice.
        if (i % 2) own.depth = DepthState{TextureFormat::Depth32Float, true, CompareFunction::Less};
        made[i] = device_->make_render_pipeline(own);
      });
    // All threads must be done before the scope is popped and before `made` is read.
    for (std::thread& t : threads) t.join();
  });
  EXPECT_EQ(reported, std::nullopt);
  for (const auto& m : made) EXPECT_TRUE(m.has_value()) << (m ? "" : m.error().error);

  // With no colour target the descriptor is refused by the layer's own checks.
  d.targets.clear();
  const std::expected<RenderPipeline, ScopedError> refused = device_->make_render_pipeline(d);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().filter, ErrorFilter::Validation);
  EXPECT_EQ(refused.error().error,
            "render pipeline \"paint\": it has no colour target or more than eight");
  // The two ways of making a pipeline differ here: make_render_pipeline() returns the failure and
  // leaves the scopes alone, while create_render_pipeline() reports the same text to them.
  EXPECT_EQ(error_of([&] { device_->make_render_pipeline(d); }), std::nullopt);
  EXPECT_EQ(error_of([&] { device_->create_render_pipeline(d); }), refused.error().error);
}

// The layer checks what the layer itself does not: a vertex shader whose inputs no buffer feeds.
TEST_F(Draw, TheValidationLayersMessagesReachTheScopes) {
  // `buffers` is left empty although the vertex shader has inputs, which the layer lets through to
  // Vulkan.
  RenderPipelineDescriptor d{"unfed",    *pipeline_layout_, *vertex_,
                             "vs_paint", *fragment_,        "fs_paint"};
  d.targets = {{TextureFormat::Rgba8Unorm, std::nullopt},
               {TextureFormat::Rgba8Unorm, std::nullopt}};
  const std::optional<Error> error = error_of([&] { device_->create_render_pipeline(d); });
  ASSERT_TRUE(error);
  // Only the prefix is the layer's own; the rest is the validation layer's wording, which may
  // change between releases.
  EXPECT_TRUE(error->starts_with("Vulkan validation: ")) << *error;
  // The same mistake with no scope open, so this time the message must go to the uncaptured
  // handler.
  device_->create_render_pipeline(d);
  ASSERT_FALSE(uncaptured_.empty());
  EXPECT_TRUE(uncaptured_.front().starts_with("Vulkan validation: "));
  // These messages were expected; left in the list they would fail the test in TearDown().
  uncaptured_.clear();
}

}  // namespace
}  // namespace qel_gfx
