#pragma once

// The headset's diorama behind the game view's door: whether a frame can be shown as a model on
// the table, the easing between it and the flat picture, and its presentation, one picture per
// eye and one for the pane, from a cached scene build that is rebuilt only when the frame, the
// placement or the player's view moved enough.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "qel_render/enhanced/diorama/placement.h"
#include "qel_render/enhanced/diorama/scene.h"
#include "qel_render/enhanced/diorama/space.h"
#include "qel_render/enhanced/view/game_view.h"

namespace qel_render::enhanced::diorama {

// What a frame allows: 0 the flat picture, 1 a diorama scene kind without a usable scene in
// this frame, 2 a scene that can be rebuilt.
enum class Showability : std::uint8_t { Flat = 0, Gap = 1, Scene = 2 };

inline constexpr float kEaseSeconds = 0.3f;
inline constexpr std::uint32_t kHeldFrames = 3;    // new frames of a gap the diorama stays through
inline constexpr float kReuseTurn = 0.174532935f;  // 10 degrees
inline constexpr float kReuseScale = 0.25f;
inline constexpr float kDefaultProjection = 256;

// The projection distance of the frame's scene: that of its first scene primitive at the
// scene's offset, at least 1; 256 without one.
float projection_distance(std::span<const qel_gpu::trace::TraceOp> ops);

// Every key of the pipelines a diorama can draw with: its eyes', culled or not, and its pane's.
std::vector<PipelineKey> pipeline_keys();

// Whether the cached build can be drawn again for this frame's placement.
bool reusable(const Built& built, const FrameIdentity& identity,
              const qel_gpu::trace::VramRect& area, bool room, const RenderOptions& options,
              const Placed& placed);

class Diorama final : public view::Diorama {
 public:
  static Showability showability(const TraceRenderer& trace, const frame::FrameRenderer& frame,
                                 std::string_view scene, const qel_gpu::trace::VramRect& area);
  // (the showability was Scene, the flat picture's weight).
  std::pair<bool, float> ease_by(Showability showability, bool new_frame, double now);

  std::optional<view::Fallback> fallback(const TraceRenderer& trace,
                                         const frame::FrameRenderer& frame, std::string_view scene,
                                         const qel_gpu::trace::VramRect& area) override;
  std::pair<bool, float> ease(std::optional<view::Fallback> fallback, bool new_frame,
                              double now) override;
  // The share with which the diorama covers the flat picture; none, with nothing drawn, when
  // there is no scene to show.
  std::optional<float> present(qel_gfx::Device& device, qel_gfx::Queue& queue,
                               qel_gfx::CommandEncoder& encoder, TraceRenderer& trace,
                               const std::optional<view::DioramaPicture>& picture, double now,
                               std::span<const DioramaEye> eyes, const Mat4& anchor,
                               const Table& table, float amount, bool room) override;
  // A software device compiles a pipeline's drawing on its first draw: each key's pipeline,
  // once made, draws a triangle that covers nothing into a 1 x 1 target bound as the eyes are,
  // kWarmedAFrame keys a call at most, so that the first scene finds them compiled.
  void ready_pipelines(qel_gfx::Device& device, qel_gfx::CommandEncoder& encoder,
                       TraceRenderer& trace) override;
  static constexpr std::size_t kWarmedAFrame = 8;
  // Keys whose pipelines have not yet drawn there.
  std::size_t unwarmed() const { return unwarmed_ ? unwarmed_->size() : pipeline_keys().size(); }
  void hide() override;
  void undrawn() override { placement_.undrawn(); }
  void away() override;
  void reset() override;
  void recenter() override { placement_.recenter(); }
  std::optional<DioramaSpace> space() const override { return space_; }
  std::vector<qel_gfx::TextureView> eyes() const override;
  std::optional<qel_gfx::TextureView> pane() const override;
  DioramaStats stats() const override { return stats_; }

  float flat_weight() const { return weight_; }
  // Times the targets were drawn, for telling a drawing from a reuse.
  std::uint64_t drawings() const { return drawings_; }
  std::uint32_t held() const { return hold_; }
  const std::optional<Targets>& targets() const { return targets_; }
  const Placement& placement() const { return placement_; }

 private:
  void rebuild(qel_gfx::Device& device, qel_gfx::Queue& queue, const TraceRenderer& trace,
               const view::DioramaPicture& picture, const qel_gpu::trace::Camera& camera,
               const Placed& placed, bool room);
  // Whether any target was made anew.
  bool size_targets(qel_gfx::Device& device, const TraceRenderer& trace,
                    std::span<const DioramaEye> eyes);
  void write_uniforms(qel_gfx::CommandEncoder& encoder, const TraceRenderer& trace,
                      std::span<const DioramaEye> eyes, const Mat4& room_from_table);
  void draw(qel_gfx::Device& device, qel_gfx::CommandEncoder& encoder, TraceRenderer& trace);

  // What the targets were last drawn from: they are drawn again only when any of it changes.
  struct Drawn {
    std::uint32_t build = 0;
    std::vector<DioramaEye> eyes;
    Mat4 room_from_table{};
    std::uint32_t scale = 0;
    Fidelity fidelity;
    bool operator==(const Drawn&) const = default;
  };

  std::optional<double> last_ease_;
  std::optional<Targets> targets_;
  // The keys still to be drawn once, the 1 x 1 target and the three vertices they draw.
  std::optional<std::vector<PipelineKey>> unwarmed_;
  std::optional<std::pair<Target, qel_gfx::Buffer>> warm_;
  std::optional<Drawn> drawn_;
  std::uint64_t drawings_ = 0;
  std::optional<DioramaSpace> space_;
  DioramaStats stats_;
  Placement placement_;
  float weight_ = 1;
  std::uint32_t hold_ = 0;
};

}  // namespace qel_render::enhanced::diorama
