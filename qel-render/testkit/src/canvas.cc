/*
 * Draws into offscreen targets through the renderer's own pipelines, one submission for each clear
 * and draw. The pass uniform lives on the CPU and is written to its buffer at the start of every
 * draw, while VRAM words go to their texture at once. One bind group ties uniform, VRAM, capture
 * and feedback together, so replacing a capture or feedback rebuilds it. Targets keep their
 * contents between draws, so a test clears first, draws as often as it likes, then reads back.
 */
#include "qel_render_testkit/canvas.h"

namespace qel_render_testkit {

namespace {

namespace usage = qel_gfx::usage;
using qel_render::enhanced::PassUniform;

// The copy-source usage is what lets the target be read back after drawing.
qel_gfx::Texture target(qel_gfx::Device& device, const char* label, std::uint32_t width,
                        std::uint32_t height, qel_gfx::TextureFormat format) {
  return device.create_texture(
      {label, {width, height, 1}, format, usage::kRenderAttachment | usage::kCopySrc});
}

}  // namespace

// Members initialise in the order the class declares them, and `group_` needs the uniform, VRAM
// and capture made before it; keep that order when adding one. A 1 x 1 capture fills the binding
// until a test sets its own. An area of 64 x 32 at scale 2 gives targets of 128 x 64.
Canvas::Canvas(qel_render::gpu::Gpu& gpu, qel_render::enhanced::Pipelines& pipelines,
               qel_gpu::trace::VramRect area, std::uint32_t scale)
    : gpu_(gpu),
      pipelines_(pipelines),
      width_(area.w * scale),
      height_(area.h * scale),
      colour_(target(gpu.device, "frame", width_, height_, qel_gfx::TextureFormat::Rgba8Unorm)),
      aux_(target(gpu.device, "frame aux", width_, height_, qel_gfx::TextureFormat::Rgba8Unorm)),
      depth_(
          target(gpu.device, "frame depth", width_, height_, qel_gfx::TextureFormat::Depth32Float)),
      vram_(gpu.device.create_texture({"native vram",
                                       {1024, 512, 1},
                                       qel_gfx::TextureFormat::R16Uint,
                                       usage::kCopyDst | usage::kTextureBinding})),
      uniform_(gpu.device.create_buffer(
          {"trace pass", sizeof(PassUniform), usage::kUniform | usage::kCopyDst})),
      capture_(qel_render::enhanced::Capture::create(gpu.device, 1, 1)),
      group_(qel_render::enhanced::bind_group(gpu.device, pipelines.layout(), uniform_, vram_,
                                              capture_, std::nullopt)) {
  pass_.origin = {static_cast<float>(area.x), static_cast<float>(area.y)};
  pass_.extent = {static_cast<float>(area.w), static_cast<float>(area.h)};
  pass_.scale = static_cast<float>(scale);
}

void Canvas::set_vram(std::span<const std::uint16_t> words) {
  // A row is 1024 words of 2 bytes, hence 2048. The span must cover all 524,288 words. The texture
  // itself stays the same, so the bind group remains valid.
  gpu_.queue.write_texture(
      vram_, qel_gfx::Origin{},
      {reinterpret_cast<const std::uint8_t*>(words.data()), words.size_bytes()}, 2048,
      {1024, 512, 1});
}

void Canvas::set_capture(qel_render::enhanced::Capture capture) {
  capture_ = std::move(capture);
  // A bind group holds the resources it was made with, so a new capture needs a new group. Passing
  // `feedback_` keeps the feedback chosen earlier.
  group_ = qel_render::enhanced::bind_group(gpu_.device, pipelines_.layout(), uniform_, vram_,
                                            capture_, feedback_);
}

void Canvas::set_feedback(std::optional<std::pair<qel_gfx::Texture, qel_gfx::Texture>> feedback) {
  feedback_ = std::move(feedback);
  group_ = qel_render::enhanced::bind_group(gpu_.device, pipelines_.layout(), uniform_, vram_,
                                            capture_, feedback_);
}

// A pass without draws: beginning it with clear values is what fills the three targets.
void Canvas::clear(std::array<double, 4> colour, std::array<double, 4> aux, float depth) {
  qel_gfx::CommandEncoder encoder = gpu_.device.create_command_encoder();
  const auto [r, g, b, a] = colour;
  const auto [ar, ag, ab, aa] = aux;
  qel_gfx::RenderPass pass =
      encoder.begin_render_pass({"clear",
                                 {{colour_.create_view(), qel_gfx::Color{r, g, b, a}},
                                  {aux_.create_view(), qel_gfx::Color{ar, ag, ab, aa}}},
                                 qel_gfx::DepthAttachment{depth_.create_view(), depth}});
  pass.end();
  gpu_.queue.submit(encoder.finish());
}

void Canvas::draw(std::span<const qel_render::enhanced::Vertex> vertices,
                  const qel_render::enhanced::PipelineKey& key,
                  std::optional<std::array<std::uint32_t, 4>> scissor) {
  // Written on every draw, so changes made through pass() since the last one reach the shader.
  // Queue order puts this write before the submission below.
  gpu_.queue.write_buffer(uniform_, 0,
                          {reinterpret_cast<const std::uint8_t*>(&pass_), sizeof(pass_)});
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(vertices.data()),
                                            vertices.size_bytes());
  // At least 4 bytes, so that an empty vertex list still gets a buffer of nonzero size.
  qel_gfx::Buffer buffer =
      gpu_.device.create_buffer({"trace vertices", std::max<std::uint64_t>(bytes.size(), 4),
                                 usage::kVertex | usage::kCopyDst});
  gpu_.queue.write_buffer(buffer, 0, bytes);
  // No clear value means the target's contents are loaded, so draws add up.
  qel_gfx::RenderPassDescriptor descriptor{"trace draw", {{colour_.create_view(), std::nullopt}}};
  // The attachments must match those the key's pipeline was built for, and a Shadow pipeline has
  // the colour target alone.
  if (key.program != qel_render::enhanced::Program::Shadow) {
    descriptor.colors.push_back({aux_.create_view(), std::nullopt});
    descriptor.depth = qel_gfx::DepthAttachment{depth_.create_view(), std::nullopt};
  }
  qel_gfx::CommandEncoder encoder = gpu_.device.create_command_encoder();
  qel_gfx::RenderPass pass = encoder.begin_render_pass(descriptor);
  pass.set_pipeline(pipelines_.get(gpu_.device, key));
  pass.set_bind_group(0, group_);
  pass.set_vertex_buffer(0, buffer);
  if (scissor) pass.set_scissor_rect((*scissor)[0], (*scissor)[1], (*scissor)[2], (*scissor)[3]);
  pass.draw(static_cast<std::uint32_t>(vertices.size()), 1);
  pass.end();
  gpu_.queue.submit(encoder.finish());
}

}  // namespace qel_render_testkit
