// The frame renderer: the newest frame of the displayed area followed, camera and models blended
// between frames, and the frame replayed into its targets.
#include "qel_render/enhanced/frame/frame_renderer.h"

#include <utility>

#include "qel_render/enhanced/encode.h"
#include "qel_render/enhanced/pass.h"

namespace qel_render::enhanced::frame {

namespace usage = qel_gfx::usage;
using qel_gfx::TextureFormat;
using qel_gpu::trace::Camera;
using qel_gpu::trace::VramRect;

namespace {

// Sets up the frame's targets and buffers, follows the logged frame of the displayed area, and
// works out the camera to draw it with. track copies the log's ops and keeps the upload and draw
// counts in step with them; it also rebuilds moved, the blend from the previous frame's state to
// this one. camera_turn and drawn_camera then read moved, so they reflect the latest track or
// forget call.
constexpr std::uint32_t kColourUsage =
    usage::kCopySrc | usage::kCopyDst | usage::kTextureBinding | usage::kRenderAttachment;

qel_gfx::Texture colour_target(qel_gfx::Device& device, const std::string& label) {
  return texture(device, label, 1, 1, TextureFormat::Rgba8Unorm, kColourUsage);
}

// An empty list rather than a null pointer, so that track can dereference it without a check.
SharedPlacements no_placements() {
  return std::make_shared<const std::vector<qel_gpu::trace::Placement>>();
}

// Two missing cameras are equal; one missing and one present are not.
bool same_cameras(const std::optional<Camera>& a, const std::optional<Camera>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return same_camera(*a, *b);
}

}  // namespace

qel_gfx::Buffer uniform_buffer(qel_gfx::Device& device) {
  return device.create_buffer(
      {"frame replay", sizeof(PassUniform), usage::kUniform | usage::kCopyDst, false});
}

// previous copies placements, so placements has to be declared before it in the class: members are
// initialised in declaration order. The textures start at 1 by 1.
FrameRenderer::FrameRenderer(qel_gfx::Device& device)
    : color(colour_target(device, "frame")),
      aux(colour_target(device, "frame aux")),
      depth(texture(device, "frame depth", 1, 1, TextureFormat::Depth32Float,
                    usage::kRenderAttachment)),
      color_view(color.create_view()),
      replay_uniform(uniform_buffer(device)),
      clear_uniform(uniform_buffer(device)),
      replay_vertices(device, "frame replay vertices", usage::kVertex),
      overlay_vertices(device, "frame overlay vertices", usage::kVertex),
      overlay_staging(device, "frame overlay staging", usage::kCopySrc),
      replay_vram(device, "frame replay vram"),
      feedback(colour_target(device, "frame feedback")),
      feedback_aux(colour_target(device, "frame feedback aux")),
      replay_staging(device, "frame replay staging", usage::kCopySrc),
      placements(no_placements()),
      previous(Moved{}, placements) {}

// Drops what is known of the tracked frame but keeps the GPU resources and the clock values. With
// tracked empty, the next log found is adopted as new.
void FrameRenderer::forget() {
  tracked.reset();
  ops.clear();
  tracked_offset.reset();
  snapshot.reset();
  eye.reset();
  camera.reset();
  placements = no_placements();
  moved = Moved{};
  // Has to follow the reset of placements, whose new empty list it shares.
  previous = {Moved{}, placements};
  uploads = 0;
  drawing = 0;
}

// Returns true only when a different frame is adopted. A missing log, or the same frame having
// grown, gives false.
bool FrameRenderer::track(const TraceRenderer& renderer, const VramRect& shown,
                          std::optional<double> at) {
  // Without a time the last one given stays in force.
  if (at) now = *at;
  const FrameLog* log = renderer.frame_log(shown);
  if (!log) {
    forget();
    return false;
  }
  const std::pair<std::array<std::uint16_t, 2>, std::uint64_t> key{{log->rect.x, log->rect.y},
                                                                   log->identity};
  if (tracked == key) {
    if (!same_cameras(log->camera, camera) || log->placements != placements) {
      camera = log->camera;
      placements = log->placements;
      // Recomputed from the same previous state and the original adoption time, so a camera or
      // placement that arrives late does not count as a new frame.
      moved = Moved::next(previous.first, *previous.second, camera, *placements, adopted);
    }
    eye = log->eye;
    // Only the tail is copied and counted: holding 100 ops of a log of 130 appends 30. This relies
    // on the ops already held being unchanged in the log.
    if (log->ops.size() > ops.size()) {
      const std::span<const qel_gpu::trace::TraceOp> added =
          std::span(log->ops).subspan(ops.size());
      ops.insert(ops.end(), added.begin(), added.end());
      uploads += drawn(added, log->rect);
      drawing += drawing_ops(added);
      // Unlike the counts, the offset cannot be summed from the tail, so the whole list is read
      // again.
      tracked_offset = enhanced::scene_offset(ops);
    } else if (log->ops.size() < ops.size()) {
      // A shorter log is no continuation: the ops are replaced and the counts start afresh.
      ops = log->ops;
      uploads = drawn(ops, log->rect);
      drawing = drawing_ops(ops);
      tracked_offset = enhanced::scene_offset(ops);
    }
    return false;
  }
  ops = log->ops;
  uploads = drawn(ops, log->rect);
  drawing = drawing_ops(ops);
  tracked_offset = enhanced::scene_offset(ops);
  tracked = key;
  snapshot = log->snapshot;
  eye = log->eye;
  camera = log->camera;
  adopted = now;
  // Must run before placements and moved are overwritten, since it saves the outgoing frame's
  // values. In the other order, next would be given the new placements as the old ones too.
  previous = {std::exchange(moved, Moved{}), placements};
  placements = log->placements;
  moved = Moved::next(previous.first, *previous.second, camera, *placements, adopted);
  return true;
}

// Zero when there is no camera or nothing to blend from.
double FrameRenderer::camera_turn() const {
  if (!moved.camera || !moved.camera->from) return 0;
  return turn(moved.camera->from->rotation, moved.camera->to.rotation);
}

// Gives nothing without a camera, for a camera whose mode is not 0, or when the unblended camera
// yields no View.
std::optional<CameraRows> FrameRenderer::drawn_camera(bool blended, double at) const {
  if (!camera || camera->mode != 0) return std::nullopt;
  Affine shown;
  if (blended && moved.camera) {
    const Track<View>& track = *moved.camera;
    const double alpha = track.clock.alpha(at);
    // Once alpha reaches 1 the target's own transform is used, with no interpolation.
    shown = track.from && alpha < 1 ? View::between(*track.from, track.to, alpha) : track.to.affine;
  } else {
    const std::optional<View> view = View::of(*camera);
    if (!view) return std::nullopt;
    shown = view->affine;
  }
  CameraRows rows{};
  for (int i = 0; i < 3; ++i) {
    // The indices are swapped: the source matrix is transposed into rows. Narrowing to float
    // happens only here, after the blend.
    for (int j = 0; j < 3; ++j) rows.first[i][j] = static_cast<float>(shown.matrix[j][i]);
    rows.second[i] = static_cast<float>(shown.translation[i]);
  }
  return rows;
}

}  // namespace qel_render::enhanced::frame
