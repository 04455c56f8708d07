#pragma once

// A frame renderer turns the frames the trace renderer took in into finished pictures for one
// target: it follows the newest frame of the displayed area, blends the camera and the models
// between frames, and replays the frame into its own targets. Everything is made once, at
// 1 x 1 or empty, and grown by the operations that use it. Its state is public, as the trace
// renderer's is: each operation owns the fields it sets.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "qel_gfx/gfx.h"
#include "qel_gpu/trace.h"
#include "qel_render/enhanced/capture.h"
#include "qel_render/enhanced/commands.h"
#include "qel_render/enhanced/frame/motion.h"
#include "qel_render/enhanced/frame/replay_vram.h"
#include "qel_render/enhanced/frame/view.h"
#include "qel_render/enhanced/frame_log.h"
#include "qel_render/enhanced/queries.h"
#include "qel_render/enhanced/renderer.h"
#include "qel_render/enhanced/snapshot.h"
#include "qel_render/enhanced/stream.h"

namespace qel_render::enhanced::frame {

// The pass uniform of a replay: "frame replay", one `PassUniform`, uniform and copy
// destination.
qel_gfx::Buffer uniform_buffer(qel_gfx::Device& device);

// The camera on screen: matrix rows and translation.
using CameraRows = std::pair<std::array<std::array<float, 3>, 3>, std::array<float, 3>>;

class FrameRenderer {
 public:
  // The members below are made in the order they are declared.
  explicit FrameRenderer(qel_gfx::Device& device);

  // Follows the newest frame log of the displayed area; true only when it adopted another
  // frame. A time given becomes the renderer's `now`.
  bool track(const TraceRenderer& renderer, const qel_gpu::trace::VramRect& area,
             std::optional<double> now);
  bool moving(double now) const { return moved.moving(now); }
  // The angle of the camera blend's turn in radians; 0 without one.
  double camera_turn() const;
  // The field camera on screen, blended at `now` when asked; none for another mode.
  std::optional<CameraRows> drawn_camera(bool blended, double now) const;

  // Targets: the finished picture, the draw shader's auxiliary target and the replay's depth,
  // all of `size`.
  qel_gfx::Texture color;  // "frame"
  qel_gfx::Texture aux;    // "frame aux"
  qel_gfx::Texture depth;  // "frame depth"
  qel_gfx::TextureView color_view;
  qel_gfx::Buffer replay_uniform;  // "frame replay"
  qel_gfx::Buffer clear_uniform;   // "frame replay"
  Stream replay_vertices;          // "frame replay vertices"
  Stream overlay_vertices;         // "frame overlay vertices"
  Stream overlay_staging;          // "frame overlay staging"
  ReplayVram replay_vram;          // "frame replay vram"
  qel_gfx::Texture feedback;       // "frame feedback"
  qel_gfx::Texture feedback_aux;   // "frame feedback aux"
  Stream replay_staging;           // "frame replay staging"
  std::array<std::uint32_t, 2> size{1, 1};
  std::optional<std::array<qel_gfx::Texture, 3>> hidden_rows;  // frames taller than the area
  std::optional<qel_gfx::Texture> copy_scratch;
  BuilderBuffers replay_buffers;
  BuilderBuffers overlay_buffers;

  // Tracking.
  std::optional<std::pair<std::array<std::uint16_t, 2>, std::uint64_t>> tracked;  // corner, log
  std::vector<qel_gpu::trace::TraceOp> ops;  // the tracked frame's, a private copy
  std::uint64_t uploads = 0;                 // uploaded writes of `ops` over the log's area
  std::optional<ScreenOffset> tracked_offset;
  std::shared_ptr<const VramSnapshot> snapshot;
  std::optional<qel_gpu::trace::ViewPoint> eye;
  std::optional<qel_gpu::trace::Camera> camera;
  SharedPlacements placements;
  double adopted = 0;
  double now = 0;
  Moved moved;
  std::pair<Moved, SharedPlacements> previous;

  // The preparation's state.
  std::optional<qel_gpu::trace::VramRect> area;
  std::uint32_t scale = 1;
  std::uint32_t margin = 0;
  bool replayed = false;
  std::uint32_t passes = 0;
  bool first_person = false;
  std::vector<qel_gpu::trace::TraceOp> overlay;
  std::vector<qel_gpu::trace::TraceOp> working;  // the replay's copy of `ops`
  std::optional<Capture> capture;
  std::optional<ScreenOffset> scene_offset;

 private:
  void forget();
};

}  // namespace qel_render::enhanced::frame
