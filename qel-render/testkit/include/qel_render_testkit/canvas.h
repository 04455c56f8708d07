#pragma once

// The draw shader's pipelines used the way a pass uses them, for tests: colour and auxiliary
// targets with a depth buffer covering a VRAM rectangle at a scale, the native VRAM copy, a
// pass uniform and a capture picture, and draws recorded each in a pass of its own.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qel_gpu/trace.h"
#include "qel_render/enhanced/capture.h"
#include "qel_render/enhanced/pass.h"
#include "qel_render/enhanced/pipelines.h"
#include "qel_render/enhanced/vertex.h"
#include "qel_render/gpu.h"
#include "qel_render_testkit/pictures.h"

namespace qel_render_testkit {

class Canvas {
 public:
  // Targets of (area width x scale) x (area height x scale); the pass's origin, extent and scale
  // are the area's and the scale; every other pass field is zero.
  Canvas(qel_render::gpu::Gpu& gpu, qel_render::enhanced::Pipelines& pipelines,
         qel_gpu::trace::VramRect area, std::uint32_t scale);

  // The native VRAM copy, 1024 x 512 words.
  void set_vram(std::span<const std::uint16_t> words);
  // Takes effect at the next draw.
  qel_render::enhanced::PassUniform& pass() { return pass_; }
  void set_capture(qel_render::enhanced::Capture capture);
  // The feedback colour and auxiliary textures bound at 4 and 5 (the capture's when none).
  void set_feedback(std::optional<std::pair<qel_gfx::Texture, qel_gfx::Texture>> feedback);

  void clear(std::array<double, 4> colour, std::array<double, 4> aux, float depth);
  // One pass that loads and stores the targets: the colour target alone for `Shadow`, else
  // both with the depth buffer. A scissor is in target pixels.
  void draw(std::span<const qel_render::enhanced::Vertex> vertices,
            const qel_render::enhanced::PipelineKey& key,
            std::optional<std::array<std::uint32_t, 4>> scissor = std::nullopt);

  Picture colour() { return read_picture(gpu_, colour_); }
  Picture aux() { return read_picture(gpu_, aux_); }
  std::vector<float> depths() { return read_depths(gpu_, depth_); }

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

 private:
  qel_render::gpu::Gpu& gpu_;
  qel_render::enhanced::Pipelines& pipelines_;
  std::uint32_t width_, height_;
  qel_gfx::Texture colour_, aux_, depth_, vram_;
  qel_gfx::Buffer uniform_;
  qel_render::enhanced::Capture capture_;
  std::optional<std::pair<qel_gfx::Texture, qel_gfx::Texture>> feedback_;
  qel_gfx::BindGroup group_;
  qel_render::enhanced::PassUniform pass_;
};

}  // namespace qel_render_testkit
