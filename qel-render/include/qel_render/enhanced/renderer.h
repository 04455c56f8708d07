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
#include <span>
#include <utility>
#include <vector>

#include "qel_gfx/gfx.h"
#include "qel_gpu/trace.h"
#include "qel_render/enhanced/capture.h"
#include "qel_render/enhanced/commands.h"
#include "qel_render/enhanced/frame/layering.h"
#include "qel_render/enhanced/frame_log.h"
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

// The runs of set bits of a band mask, lowest first: (first band, number of bands).
std::vector<std::pair<std::uint32_t, std::uint32_t>> band_runs(std::uint64_t bands);

class TraceRenderer {
 public:
  static constexpr std::uint32_t kMostScale = 16;
  static constexpr std::size_t kPreviousCaptures = 2;
  static constexpr std::uint64_t kRememberedBytes = 256ull << 20;  // of capture pictures
  static constexpr std::size_t kDisplays = 4;
  static constexpr std::size_t kLogs = 6;
  static constexpr std::size_t kLogOps = 200'000;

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
  // target's area, from its before-snapshot's bands where the target samples them. Into the
  // picture, the primitives and fills of the `overdrawn` ranges are left out.
  void raster(qel_gfx::CommandEncoder& encoder, const RawFrame& frame, const RawTarget* target,
              std::span<const OpRange> overdrawn = {});
  // Once primed: makes the VRAM pictures when missing and draws every retained frame into them,
  // oldest first (emptying the history), but for the drawing later frames fill over unread; fresh
  // pictures start from the VRAM the first frame found, or from the native copy when there is no
  // frame. Without the retain flag each frame after the first is submitted apart, since they share
  // the streams; `encoder` is then a new one.
  void materialize(qel_gfx::CommandEncoder& encoder);
  // Copies the capture's picture over its rectangle of the VRAM picture, when it is at the
  // renderer's scale and fits.
  void place_capture(qel_gfx::CommandEncoder& encoder, const Capture& capture);

  // Taking in one presented frame's trace (ingest.cc): priming, the native copy and its
  // snapshots, captures, logs, the regions still drawn, and the retained history within its
  // limits, painting the oldest into tiles or making the pictures when it grows too long.
  void ingest(qel_gfx::CommandEncoder& encoder, std::vector<qel_gpu::trace::TraceOp> ops,
              bool retain_frames);
  static constexpr std::size_t kMostFrames = 32;
  static constexpr std::size_t kFramesBeforeBytes = 8;
  static constexpr std::uint64_t kMostHistoryBytes = 2ull << 20;
  static constexpr std::uint64_t kMostHistoryOps = 16'384;
  // Frames the retained pictures let wait before drawing them: a headset frame's catch-up.
  static constexpr std::size_t kMostWaiting = 4;
  // Retained pictures the history has frames for that they have not taken: they are drawn in
  // before anything reads the pictures.
  bool pictures_behind() const { return retain && pictures && !resolved && !raw_frames.empty(); }
  void catch_up(qel_gfx::CommandEncoder& encoder) {
    if (pictures_behind()) materialize(encoder);
  }

  // Painting without the VRAM picture (painting.cc). The rectangle straight from the retained
  // frames into the three textures; false, with nothing drawn, when it cannot be done right.
  bool paint_display(qel_gfx::CommandEncoder& encoder, const qel_gpu::trace::VramRect& rect,
                     const qel_gfx::Texture& colour, const qel_gfx::Texture& aux,
                     const qel_gfx::Texture& depth);
  // The oldest retained frame into the tiles of the cells it touches, then released; false
  // when it cannot be painted cell by cell, the frame staying first.
  bool paint_oldest(qel_gfx::CommandEncoder& encoder);
  // Cuts the VRAM picture back into tiles where it holds drawn content, and releases it.
  void compact_flat_picture(qel_gfx::CommandEncoder& encoder);

  // Captures (captures.cc). A take copies the presented picture, when it is at the renderer's
  // scale and may be taken, for the screen the game put at `rect`; a screen copied from a
  // buffer the presented picture does not show (`painted_from`) is drawn at the scale from what
  // VRAM holds there; else it recalls a remembered capture of the same words. True when it
  // found one. Without one the current capture becomes a placeholder; the one it replaces stays
  // among the previous captures, while VRAM holds its words.
  bool take_capture(qel_gfx::CommandEncoder& encoder, const qel_gpu::trace::VramRect& rect,
                    const qel_gpu::trace::SharedPixels& words, bool from_presented = true,
                    std::optional<qel_gpu::trace::VramRect> painted_from = std::nullopt);
  std::optional<std::vector<std::uint16_t>> words_before(
      std::span<const qel_gpu::trace::TraceOp> before, const qel_gpu::trace::VramRect& rect) const;
  bool presented_holds_words(std::span<const std::uint16_t> words,
                             const qel_gpu::trace::VramRect& rect) const;
  std::optional<Capture> painted_capture(qel_gfx::CommandEncoder& encoder,
                                         const qel_gpu::trace::VramRect& source);
  // Makes `capture` current, one serial on, and rebuilds the draw bind group; returns the old.
  Capture set_capture(Capture capture);
  // A blend base at least the size given, the draw bind group rebuilt on a new one.
  const qel_gfx::Texture& blend_base_for(qel_gfx::Extent size);
  // Follows the frame's records before they reach the native copy: screen-sized copies and
  // masked uploads take captures, other writes forget what they hit. True when they changed.
  bool watch_captures(std::span<const qel_gpu::trace::TraceOp> ops,
                      qel_gfx::CommandEncoder& encoder);
  // After a whole-VRAM upload: the first capture the words still hold becomes current, and
  // only previous captures they hold stay. True when one was found.
  bool resync_captures(const qel_gpu::trace::SharedPixels& words);
  // Forgets the areas `hit` overlaps (an upload's `words` given: only where they differ from
  // the captured screen's); areas that logged frames or the records `before` copy from live on
  // in kept copies.
  void invalidate_captures(const qel_gpu::trace::VramRect& hit, bool uploaded,
                           std::span<const qel_gpu::trace::TraceOp> before,
                           std::span<const std::uint16_t> words = {});
  // Forgets the previous captures' areas where VRAM no longer holds their words.
  void forget_changed_captures();
  // Whether the rectangle covers 90 % of a recent display area.
  bool is_screen(const qel_gpu::trace::VramRect& rect) const;
  // Whether some frame log copies out of exactly the rectangle.
  bool copied_from(const qel_gpu::trace::VramRect& rect) const;

  // The displayed area (display.cc).
  void set_display(const qel_gpu::trace::VramRect& area);
  // That area of the VRAM pictures into the two textures at their origin, or at `at` (their
  // pixels), clipped to VRAM and to the colour texture.
  void copy_display(qel_gfx::CommandEncoder& encoder, const qel_gpu::trace::VramRect& area,
                    const qel_gfx::Texture& colour, const qel_gfx::Texture& aux,
                    qel_gfx::Origin at = {});
  // Makes the VRAM pictures for copy_display; retained frames stay retained. Recorded into the
  // frame's encoder after what it holds, so that tiles painted earlier in the frame are read as
  // painted.
  void resolve_copy(qel_gfx::CommandEncoder& encoder);
  void set_presented(PresentedPicture picture) { presented = std::move(picture); }
  bool half_logged(const qel_gpu::trace::VramRect& rect) const;
  // The first frame log that shows the rectangle.
  const FrameLog* frame_log(const qel_gpu::trace::VramRect& rect) const;
  // Cuts the VRAM picture back into tiles, then writes the bands the game wrote since the last
  // sync into "native vram".
  void sync_movie_vram(qel_gfx::CommandEncoder& encoder);

  // Frame logs (frame_log.cc). Brings the logs and the native copy up to date with a trace
  // whose end markers are gone.
  void log(std::span<const qel_gpu::trace::TraceOp> ops);
  void note_history(std::optional<std::uint64_t> oldest, std::uint64_t frame, bool checkpoint);
  Records frame_records() const;
  // Each log's corner and identity, in order.
  std::vector<std::pair<std::array<std::uint16_t, 2>, std::uint64_t>> log_identities() const;

  qel_gfx::Device device;
  qel_gfx::Queue queue;
  Pipelines pipelines;
  qel_gfx::Texture native_vram_texture;  // "native vram", read by the draw shader
  qel_gfx::Buffer pass_buffer;           // "trace pass": the pass uniform
  Capture capture;                       // the current capture; 1 x 1 when there is none
  std::vector<Capture> captures;         // previous captures, newest first
  std::vector<Capture> remembered;       // taken with contents, newest first, within budget
  std::optional<PresentedPicture> presented;
  qel_gfx::BindGroup pass_group;  // on the pass buffer, native VRAM and `capture`
  // "blend base": what semi-transparent draws at 15-bit colour blend over, made for the first
  // pass that needs one and grown to the largest of its targets; `pass_group` binds it too.
  std::optional<qel_gfx::Texture> blend_base;
  Stream vertex_stream;    // "trace vertices"
  Stream upload_stream;    // "trace uploads"
  BuilderBuffers buffers;  // the builder's vectors, between passes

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
  std::vector<PaintTile> tiles;
  std::optional<qel_gfx::Texture> tile_depth;  // "raw tile depth", while some tile exists
  std::optional<std::uint64_t> last_trace;     // the last trace's identity, when it had one

  std::uint64_t frame = 0;  // advanced once per ingested frame
  std::optional<std::pair<std::uint16_t, std::uint16_t>> displayed_size;
  std::vector<qel_gpu::trace::VramRect> displays;  // distinct, most recent last
  std::uint64_t written_bands = 0;                 // bands the game wrote since the last movie sync

  std::vector<FrameLog> logs;  // oldest first
  std::uint64_t identity_counter = 0;
  std::optional<std::pair<qel_gpu::trace::ViewPoint, std::uint32_t>> eye;  // with its age
  std::optional<std::pair<qel_gpu::trace::Camera, std::uint32_t>> camera;
  std::vector<qel_gpu::trace::Placement> placements;  // the group being collected
  bool placing = false;
  SharedPlacements frame_placements =
      std::make_shared<const std::vector<qel_gpu::trace::Placement>>();
  std::optional<std::uint64_t> history_from;  // the oldest frame rewinding can return to
  std::optional<std::uint64_t> last_noted;
  // The first-person lifts of the frame its frame renderers draw, shared by their targets.
  frame::PlaneLayers plane_layers;

  RenderOptions options;
  std::uint32_t requested_scale = 1;
  std::uint32_t scale = 1;
  bool seal = false;
  bool additive_model_depth = false;
  float sky = 0;

  bool primed = false;       // a trace began with a whole-VRAM upload since the last scale change
  bool resolved = false;     // the pictures were made only to resolve a copy
  bool retain = false;       // frames are kept and drawn later rather than at once
  bool depth_drawn = false;  // a draw wrote depth since the pictures were made
  // The last retained replay's build: primitives, triangles emitted, too large, culled,
  // revealed, and its render passes.
  std::array<std::uint32_t, 6> build_statistics{};

 private:
  void build_for_target(Builder& builder, const RawFrame& frame, const RawTarget& target);
};

}  // namespace qel_render::enhanced
