#pragma once

// The trace renderer: the console's VRAM kept as a native copy with shared snapshots and as a
// scaled picture, into which traced frames are drawn. Its state is public, as the builder's
// is: each operation on it owns the fields it sets. One thread; GPU work goes into the
// caller's command encoder and through the renderer's queue.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "qel_gfx/gfx.h"
#include "qel_gpu/trace.h"
#include "qel_render/enhanced/capture.h"
#include "qel_render/enhanced/commands.h"
#include "qel_render/enhanced/options.h"
#include "qel_render/enhanced/pipelines.h"
#include "qel_render/enhanced/raw_frame.h"
#include "qel_render/enhanced/snapshot.h"
#include "qel_render/enhanced/stream.h"

namespace qel_render::enhanced {

// The scaled picture of the whole VRAM, its auxiliary picture, its depth and the scratch that
// copies within them pass through, each (1024 x scale) by (512 x scale).
struct VramPictures {
  qel_gfx::Texture colour;   // "vram picture"
  qel_gfx::Texture aux;      // "vram picture aux"
  qel_gfx::Texture depth;    // "vram picture depth"
  qel_gfx::Texture scratch;  // "vram copy scratch"

  static VramPictures create(qel_gfx::Device& device, std::uint32_t scale);
};

class TraceRenderer {
 public:
  static constexpr std::uint32_t kMostScale = 16;

  // Every resource made at once but the VRAM pictures, which wait for a frame that needs
  // them. A scale of 0 is 1; one beyond the device's limit is the limit.
  TraceRenderer(qel_gfx::Device device, qel_gfx::Queue queue, std::uint32_t scale);

  // The device's largest 2-D texture over 1024, within 1 to 16.
  static std::uint32_t max_scale(const qel_gfx::Device& device);

  // Takes the options and the requested scale. A change of the scale they come to (1 at the
  // native resolution) drops everything drawn at the old one, priming included.
  void set_options(const RenderOptions& options, std::uint32_t scale);
  // The scene values of the frames taken in next.
  void set_seal(bool on) { seal = on; }
  void set_sky(float depth) { sky = depth; }
  void set_additive_model_depth(bool on) { additive_model_depth = on; }

  // Encodes the frame's drawing: into the VRAM picture, which must exist, or only over the
  // target's area, from its before-snapshot's bands where the target samples them.
  void raster(qel_gfx::CommandEncoder& encoder, const RawFrame& frame, const RawTarget* target);
  // Once primed: makes the VRAM pictures when missing and draws every retained frame into them,
  // oldest first (emptying the history); fresh pictures start from the VRAM the first frame
  // found, or from the native copy when there is no frame. Without the retain flag each frame
  // after the first is submitted apart, since they share the streams; `encoder` is then a new
  // one.
  void materialize(qel_gfx::CommandEncoder& encoder);
  // Copies the capture's picture over its rectangle of the VRAM picture, when it is at the
  // renderer's scale and fits.
  void place_capture(qel_gfx::CommandEncoder& encoder, const Capture& capture);

  qel_gfx::Device device;
  qel_gfx::Queue queue;
  Pipelines pipelines;
  qel_gfx::Texture native_vram_texture;  // "native vram", read by the draw shader
  qel_gfx::Buffer pass_buffer;           // "trace pass": the pass uniform
  Capture capture;                       // the current capture; 1 x 1 when there is none
  qel_gfx::BindGroup pass_group;         // on the pass buffer, native VRAM and `capture`
  Stream vertex_stream;                  // "trace vertices"
  Stream upload_stream;                  // "trace uploads"
  BuilderBuffers buffers;                // the builder's vectors, between passes

  std::vector<std::uint16_t> native_vram;  // 1024 x 512 words
  std::shared_ptr<VramSnapshot> snapshot;
  std::uint64_t dirty_bands = 0;  // bands of `native_vram` that may differ from `snapshot`
  // The band last written into "native vram" for each band of rows, by identity.
  std::array<SharedBand, kBands> band_cache;

  std::optional<VramPictures> pictures;
  std::deque<RawFrame> raw_frames;  // oldest first
  // Areas of the VRAM picture drawn at the renderer's scale that the native copy cannot
  // rebuild.
  std::vector<qel_gpu::trace::VramRect> pending_regions;

  RenderOptions options;
  std::uint32_t requested_scale = 1;
  std::uint32_t scale = 1;
  bool seal = false;
  bool additive_model_depth = false;
  float sky = 0;

  bool primed = false;    // a trace began with a whole-VRAM upload since the last scale change
  bool resolved = false;  // the pictures were made only to resolve a copy
  bool retain = false;    // frames are kept and drawn later rather than at once
  bool depth_drawn = false;  // a draw wrote depth since the pictures were made

 private:
  void build_for_target(Builder& builder, const RawFrame& frame, const RawTarget& target);
};

}  // namespace qel_render::enhanced
