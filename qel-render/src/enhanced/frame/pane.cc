// The interface over the finished frame: the overlay ops the preparation set aside, and the
// pane, a frame drawn with its interface alone turned into a picture with coverage in alpha.

#include <algorithm>
#include <cstdint>
#include <span>

#include "frame_pane_fs_pane.h"
#include "frame_pane_vs_pane.h"
#include "qel_render/enhanced/builder.h"
#include "qel_render/enhanced/encode.h"
#include "qel_render/enhanced/frame/frame_renderer.h"

namespace qel_render::enhanced::frame {

namespace {

namespace usage = qel_gfx::usage;
using qel_gfx::TextureFormat;

constexpr std::uint32_t kPaneUsage =
    usage::kCopySrc | usage::kCopyDst | usage::kTextureBinding | usage::kRenderAttachment;

// A zero side is raised to 1, so the texture always has an extent.
qel_gfx::Texture pane_picture(qel_gfx::Device& device, std::uint32_t w, std::uint32_t h) {
  return texture(device, "frame pane", std::max<std::uint32_t>(w, 1), std::max<std::uint32_t>(h, 1),
                 TextureFormat::Rgba8Unorm, kPaneUsage);
}

// Builds what does not depend on the frame. The bind group stays unset, as it needs the frame's
// textures, and pane fills it on first use. Its entries there must match the two fragment textures
// declared here.
Pane make_pane(qel_gfx::Device& device) {
  const qel_gfx::BindGroupLayoutEntry entries[] = {
      {0, qel_gfx::stage::kFragment, qel_gfx::BindingKind::FloatTexture, 0},
      {1, qel_gfx::stage::kFragment, qel_gfx::BindingKind::FloatTexture, 0}};
  qel_gfx::BindGroupLayout layout = device.create_bind_group_layout("frame pane", entries);
  const qel_gfx::BindGroupLayout groups[] = {layout};
  const qel_gfx::PipelineLayout pipeline_layout =
      device.create_pipeline_layout("frame pane", groups);
  const qel_gfx::ShaderModule vertex =
      device.create_shader_module("frame pane", frame_pane_vs_pane);
  const qel_gfx::ShaderModule fragment =
      device.create_shader_module("frame pane", frame_pane_fs_pane);
  qel_gfx::RenderPipeline pipeline =
      device.create_render_pipeline({"frame pane",
                                     pipeline_layout,
                                     vertex,
                                     "vs_pane",
                                     fragment,
                                     "fs_pane",
                                     {{TextureFormat::Rgba8Unorm, std::nullopt}}});
  // A 1 by 1 picture gives the struct a valid texture and view until pane sees the real size.
  qel_gfx::Texture picture = pane_picture(device, 1, 1);
  qel_gfx::TextureView view = picture.create_view();
  return Pane{std::move(pipeline), std::move(layout), std::nullopt, std::move(picture),
              std::move(view)};
}

}  // namespace

// Records one pass that reads the frame's colour and aux and writes the pane's own picture. The
// contents exist only once the encoder's work has run, and a view from an earlier call is replaced
// when the frame size changes.
qel_gfx::TextureView FrameRenderer::pane(qel_gfx::Device& device,
                                         qel_gfx::CommandEncoder& encoder) {
  if (!pane_state) pane_state = make_pane(device);
  Pane& p = *pane_state;
  const std::uint32_t w = std::max<std::uint32_t>(size[0], 1),
                      h = std::max<std::uint32_t>(size[1], 1);
  // Replacing the picture leaves the bind group valid, since that holds only the inputs.
  // FrameRenderer::resize resets the group when those are remade.
  if (p.texture.size().width != w || p.texture.size().height != h) {
    p.texture = pane_picture(device, w, h);
    p.view = p.texture.create_view();
  }
  if (!p.bind_group) {
    qel_gfx::BindGroupEntry entries[2];
    entries[0].binding = 0;
    entries[0].view = color_view;
    entries[1].binding = 1;
    entries[1].view = aux.create_view();
    p.bind_group = device.create_bind_group("frame pane", p.layout, entries);
  }
  // Cleared to zero alpha, so whatever the pass does not cover stays transparent.
  qel_gfx::RenderPass pass =
      encoder.begin_render_pass("frame pane", p.view, qel_gfx::Color{0, 0, 0, 0});
  pass.set_pipeline(p.pipeline);
  pass.set_bind_group(0, *p.bind_group);
  // One triangle with no vertex buffer bound, so the vertex shader has to make its own corners.
  pass.draw(3, 1);
  pass.end();
  return p.view;
}

// Empty until pane has run for the first time.
std::optional<qel_gfx::TextureView> FrameRenderer::pane_view() const {
  if (!pane_state) return std::nullopt;
  return pane_state->view;
}

std::optional<qel_gfx::Texture> FrameRenderer::pane_texture() const {
  if (!pane_state) return std::nullopt;
  return pane_state->texture;
}

// Draws the ops that prepare set aside, over the given target or the frame's own colour. It must
// follow prepare, which leaves the bind group, capture, offset and scale used here.
void FrameRenderer::draw_overlay(qel_gfx::Device& device, qel_gfx::Queue& queue,
                                 qel_gfx::CommandEncoder& encoder, TraceRenderer& renderer,
                                 const std::optional<qel_gfx::Texture>& target) {
  // An empty overlay ends it here, which is also the case after a frame shown without a replay.
  if (!clear_group || !area || !capture || overlay.empty()) return;
  Builder builder = Builder::reusing(renderer.options, overlay, scene_offset, overlay_buffers);
  builder.nearer = first_person;
  builder.area = *area;
  builder.widen = margin;
  // The captured screen is handed over only when it was taken at the scale now drawn.
  if (capture->scale == scale) builder.capture = screen;
  builder.capture_areas = capture_areas;
  builder.blend_base_scale = scale;
  for (const qel_gpu::trace::TraceOp& op : overlay) builder.op(op);
  overlay_vertices.write(device, queue, bytes_of(builder.vertices));
  overlay_staging.write(device, queue, bytes_of(builder.uploads));
  const qel_gfx::Texture& into = target ? *target : color;
  const bool based = blends_over_base(builder.commands);
  // Growing replaces the texture that the bind groups hold, so they are rebuilt at once; the
  // encoding below dereferences the clear group.
  if (based && grow_blend_base(device, into.size())) {
    drop_groups();
    make_groups(device, renderer, *capture);
  }
  if (!builder.commands.empty()) {
    const EncodeTargets targets{
        into,
        aux,
        depth.create_view(),
        {static_cast<float>(std::int64_t{area->x} - margin), static_cast<float>(area->y)},
        scale,
        based ? blend_base : std::nullopt};
    renderer.catch_up(encoder);  // copies read the pictures
    // Uses the clear group, whose uniform describes the shown rows alone, and not the replay
    // group, whose rows may run further down.
    encode(device, renderer.pipelines, encoder, clear_group->second, overlay_vertices.buffer(),
           &overlay_staging.buffer(), replay_vram.texture, frame_copies(*this, renderer), targets,
           builder.commands);
  }
  // Adds to the count that submit set for the replay.
  passes += draw_runs(builder.commands);
  // Returns the buffers for the next overlay. This comes last because the writes above read from
  // the builder.
  std::move(builder).store(overlay_buffers);
}

}  // namespace qel_render::enhanced::frame
