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
#include <span>
#include <utility>
#include <vector>

#include "qel_gfx/gfx.h"
#include "qel_gpu/trace.h"
#include "qel_render/enhanced/builder.h"
#include "qel_render/enhanced/capture.h"
#include "qel_render/enhanced/commands.h"
#include "qel_render/enhanced/encode.h"
#include "qel_render/enhanced/frame/decal.h"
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

// The interface pane's pipeline and picture, made on the first `pane` call.
struct Pane {
  qel_gfx::RenderPipeline pipeline;              // "frame pane"
  qel_gfx::BindGroupLayout layout;               // "frame pane"
  std::optional<qel_gfx::BindGroup> bind_group;  // on the frame's colour and aux
  qel_gfx::Texture texture;                      // "frame pane"
  qel_gfx::TextureView view;
};

// A draw bind group with the serial of the capture it binds.
using KeyedGroup = std::optional<std::pair<std::uint64_t, qel_gfx::BindGroup>>;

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

  // Makes the displayed frame at output size, with depth: the tracked frame replayed into the
  // frame targets when the framing asks for anything the VRAM picture cannot give, else the
  // area painted or copied into them (prepare.cc).
  void prepare(qel_gfx::Device& device, qel_gfx::Queue& queue, qel_gfx::CommandEncoder& encoder,
               TraceRenderer& renderer, const qel_gpu::trace::VramRect& area,
               const Framing& framing);
  // Recreates the frame trio at (w, h) when the size differs, dropping the bind groups built
  // on it.
  void resize(qel_gfx::Device& device, std::uint32_t w, std::uint32_t h);
  // The interface ops set aside by the last preparation, drawn over the target (the effects'
  // output) or the frame's colour (pane.cc).
  void draw_overlay(qel_gfx::Device& device, qel_gfx::Queue& queue,
                    qel_gfx::CommandEncoder& encoder, TraceRenderer& renderer,
                    const std::optional<qel_gfx::Texture>& target);
  // The last drawn frame as a picture with coverage in alpha; returns the pane's view.
  qel_gfx::TextureView pane(qel_gfx::Device& device, qel_gfx::CommandEncoder& encoder);
  std::optional<qel_gfx::TextureView> pane_view() const;
  std::optional<qel_gfx::Texture> pane_texture() const;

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
  // "frame blend base": what semi-transparent draws at 15-bit colour blend over, once a replay
  // or overlay has them, at least the size of the targets they drew into.
  std::optional<qel_gfx::Texture> blend_base;
  BuilderBuffers replay_buffers;
  BuilderBuffers overlay_buffers;

  // Tracking.
  std::optional<std::pair<std::array<std::uint16_t, 2>, std::uint64_t>> tracked;  // corner, log
  std::vector<qel_gpu::trace::TraceOp> ops;  // the tracked frame's, a private copy
  std::uint64_t uploads = 0;                 // uploaded writes of `ops` over the log's area
  // Primitives, fills and copies of `ops`: a log the game draws on into without restarting it
  // (a picture built up frame by frame, never cleared) changes with each of them.
  std::uint64_t drawing = 0;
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
  std::vector<CaptureArea> capture_areas;  // the replay's sampled extra areas, for the overlay
  std::optional<CapturePlace> screen;      // the replay's kept captured screen, for the overlay
  DecalCache decal_cache;
  KeyedGroup replay_group;
  KeyedGroup clear_group;
  std::uint64_t group_version = 0;  // grows whenever a draw bind group is rebuilt
  std::optional<Pane> pane_state;

 private:
  // The preparation's phases (prepare.cc).
  struct Plan;
  struct Edited;
  Plan plan(const TraceRenderer& renderer, const qel_gpu::trace::VramRect& shown,
            const Framing& framing) const;
  // The area painted, copied or cleared when nothing asks for a replay; false when the
  // retained frames must be replayed at margin 0 instead.
  bool shown_without_replay(qel_gfx::CommandEncoder& encoder, TraceRenderer& renderer,
                            const Plan& plan, const Framing& framing);
  void grow_replay_targets(qel_gfx::Device& device, const Plan& plan);
  Edited edit(qel_gfx::Device& device, qel_gfx::CommandEncoder& encoder, TraceRenderer& renderer,
              std::vector<qel_gpu::trace::TraceOp>& list, const Plan& plan, const Framing& framing,
              bool copied);
  std::pair<std::size_t, std::span<const std::uint32_t>> view(
      TraceRenderer& renderer, std::vector<qel_gpu::trace::TraceOp>& list, const Plan& plan,
      const Framing& framing);
  Builder build(const TraceRenderer& renderer, std::span<const qel_gpu::trace::TraceOp> list,
                std::size_t end, std::span<const std::uint32_t> order, const Plan& plan,
                const Framing& framing, const Edited& edited);
  void submit(qel_gfx::Device& device, qel_gfx::Queue& queue, qel_gfx::CommandEncoder& encoder,
              TraceRenderer& renderer, Builder& builder, const Plan& plan, const Capture& sampled);
  void drop_groups();
  // The replay and clear groups for the sampled capture, each rebuilt when missing or made
  // for another capture.
  void make_groups(qel_gfx::Device& device, const TraceRenderer& renderer, const Capture& sampled);
  // Whether the blend base had to be made anew to be at least `size`.
  bool grow_blend_base(qel_gfx::Device& device, qel_gfx::Extent size);
  void forget();
};

// The runs of consecutive draw commands: the render passes `encode` records for them.
std::uint32_t draw_runs(std::span<const Command> commands);
// What the frame's replayed copies read and write: its scratch and feedback pair, the
// renderer's captures and VRAM pictures.
FrameCopySources frame_copies(const FrameRenderer& frame, const TraceRenderer& renderer);

}  // namespace qel_render::enhanced::frame
