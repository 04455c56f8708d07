#pragma once

// The game view: the one object the desktop and the headset drive the enhanced renderer
// through. Each emulated frame the host configures it, asks whether it needs a whole VRAM copy,
// pushes the frame's trace and, when it draws, asks for the picture. The pending ops wait
// between the push and the presentation; the trace renderer takes them in and the flat frame
// target frames the displayed area, unless a movie shows. The view also answers what the game
// and the host ask of the shown picture: reveals, actor view, first-person look, viewpoint,
// drawn camera and listener. One thread; GPU work goes into the caller's encoder.
//
// After a state load (or a rewind) the view shows the console's picture enlarged until the
// game has drawn a displayed area anew, one or two frames: a state holds video memory's words,
// not the drawing that made them. The recorder's resynchronising trace (the whole video memory
// and nothing drawn) replaces the native copy and empties the frame logs; the first frame the
// game then draws over the displayed area begins a log, and from its presentation on the
// picture is the enhanced one.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qel_gfx/gfx.h"
#include "qel_gpu/gpu.h"
#include "qel_gpu/trace.h"
#include "qel_render/enhanced/diorama/scene.h"
#include "qel_render/enhanced/diorama/space.h"
#include "qel_render/enhanced/effects/renderer.h"
#include "qel_render/enhanced/frame/frame_renderer.h"
#include "qel_render/enhanced/frame/view.h"
#include "qel_render/enhanced/frame/welder.h"
#include "qel_render/enhanced/movie/renderer.h"
#include "qel_render/enhanced/renderer.h"
#include "qel_render/enhanced/view/config.h"
#include "qel_settings/graphics.h"

namespace qel_render::enhanced::view {

using Rows3 = std::array<std::array<float, 3>, 3>;
using Vec3 = std::array<float, 3>;
using FrameIdentity = std::pair<std::array<std::uint16_t, 2>, std::uint64_t>;

// One drawing of a target, to tell whether the next must draw again.
struct Shown {
  std::optional<FrameIdentity> identity;
  frame::Framing framing;  // its time kept only while the frame moves
  std::uint64_t uploads = 0;
  std::uint64_t drawing = 0;  // the tracked frame's drawing ops: it grows as it is drawn on
  // Without a tracked frame, the frames the trace renderer took in: what the area shows comes
  // from VRAM, which any of them may have drawn.
  std::uint64_t untracked_frames = 0;
  qel_gpu::trace::VramRect area;
  ViewConfig config;

  bool operator==(const Shown&) const = default;
};

// One framed picture: a frame renderer, and the effects once they are wanted.
class Target {
 public:
  explicit Target(qel_gfx::Device& device) : renderer(device) {}

  // Tracks the area's newest frame (or holds the one it has), and prepares, lights and
  // overlays it only when something differs from the last drawing. Returns whether it moved.
  bool show(qel_gfx::Device& device, qel_gfx::Queue& queue, const qel_gfx::Adapter* adapter,
            qel_gfx::CommandEncoder& encoder, TraceRenderer& trace,
            std::optional<qel_gpu::trace::VramRect> area, const ViewConfig& config,
            const frame::Framing& framing, std::string_view scene, bool moved);
  // The last picture: none before the first drawing.
  std::optional<qel_gfx::TextureView> view() const;
  std::optional<qel_gfx::Texture> texture() const;
  // Forgets what it drew, so that the next show draws again.
  void forget() {
    shown.reset();
    effects_on.reset();
  }

  frame::FrameRenderer renderer;
  std::optional<Shown> shown;
  std::optional<effects::EffectsRenderer> effects;
  std::optional<bool> effects_on;
  std::uint64_t preparations = 0;  // pictures made, for the statistics
};

// The picture `present` gives: valid until the view's next mutable use.
struct Presented {
  std::array<std::uint32_t, 2> size{};
  qel_gfx::TextureView view;
  bool moved = false;
  bool movie = false;
};

// A flat picture before its view is looked up.
struct Flat {
  enum class Source : std::uint8_t { Movie, Frame, Pane };
  std::array<std::uint32_t, 2> size{};
  Source source = Source::Frame;
  bool moved = false;
};

// The first-person state: the player looks through the eyes of the character they control.
struct FirstPerson {
  std::optional<std::string> scene;              // the field it is pinned to
  std::optional<float> yaw_zero;                 // the character's heading when first seen
  std::optional<float> height;                   // of the eyes above the character's origin
  std::optional<qel_gpu::trace::ViewPoint> eye;  // the last traced placement
  std::optional<std::array<float, 2>> centre;
  float yaw = 0;    // within (-2 pi, 2 pi)
  float pitch = 0;  // within +-kPitchLimit
  std::uint8_t misses = 0;

  static constexpr float kPitchLimit = 1.396f;
  static constexpr float kFocal = 228.5f;
};

// The eye frame derived from the traced placement, in the game camera's space.
struct Base {
  Vec3 eye{};
  Vec3 row0{}, row1{}, row2{};  // normalised
  Vec3 up{};
  float height = 0;
  float yaw = 0;
  float pitch = 0;
  std::uint32_t subject = 0;

  // A direction of the character's own frame in the camera's space.
  Vec3 to_view(const Vec3& v) const;
  // Right, down and forward for a look of that yaw and pitch.
  Rows3 axes(float yaw, float pitch) const;
};

// Where the shown picture looks from, relative to the game's camera.
struct Viewpoint {
  std::array<float, 2> centre{};  // display-area pixels
  Rows3 rows{};
  Vec3 translation{};
  float focal = 0;
  float near = 0;
};

struct DrawnCamera {
  Rows3 rows{};
  Vec3 translation{};
};

// Listener axes (right, down, forward) and the character's rows.
using ListenerAxes = diorama::ListenerAxes;

// The top of a sprite above an origin along `up`: over its projected corners.
std::optional<float> sprite_height(std::span<const qel_gpu::trace::TraceOp> ops,
                                   std::uint32_t identity, const Vec3& origin, const Vec3& up);
// The three rows normalised; none when one has no length.
std::optional<Rows3> camera_rows(const std::array<float, 9>& rows);

// One headset eye as the headset loop locates it, relative to the player's seat.
struct HeadsetEye {
  std::array<float, 4> orientation{0, 0, 0, 1};  // quaternion x, y, z, w; need not be unit
  float left = 0, right = 0, up = 0, down = 0;   // field-of-view tangents; left, down negative
  Vec3 position{};                               // metres: x right, y up, -z forward
};

// The screen view's pictures: one per eye look (none when the eyes were not drawn) and the
// flat picture, which is the interface pane while the eyes are drawn.
struct HeadsetPresented {
  std::vector<qel_gfx::TextureView> eyes;
  Presented flat;
};

using Mat4 = std::array<float, 16>;  // column-major

// The headset's diorama settings, from the graphics settings.
using XrView = diorama::Table;
// Present when the enhanced renderer draws and the headset shows the diorama.
std::optional<XrView> xr_view(const qel_settings::graphics::Graphics& settings);

// Where the diorama stands in the room.
using DioramaSpace = diorama::DioramaSpace;

// One eye for the diorama.
using DioramaEye = diorama::DioramaEye;

// The flat picture in place of a rebuilt scene: at once, or after more than two moved frames.
enum class Fallback : std::uint8_t { Now, AfterMoves };

// The diorama's counters for the headset loop's frame log.
using DioramaStats = diorama::DioramaStats;

// What the diorama may rebuild from this frame.
struct DioramaPicture {
  const frame::FrameRenderer* frame = nullptr;
  std::string_view scene;
  qel_gpu::trace::VramRect area;
  bool moved = false;
};

struct DioramaPresented {
  std::optional<DioramaSpace> space;
  std::optional<qel_gfx::TextureView> pane;
  std::optional<Presented> flat;  // absent when the diorama covers the whole view
  std::vector<qel_gfx::TextureView> eyes;
  float share = 1;  // of the flat picture: 1 only it, 0 only the diorama
  float level = 0;
  bool moved = false;
  bool effects = false;
};

// The headset's diorama, the game's scene as a model on a table (`diorama::Diorama` in the
// shipped views; `NoDiorama` stands in where a suite needs none).
class Diorama {
 public:
  virtual ~Diorama() = default;
  // None when the scene can be rebuilt.
  virtual std::optional<Fallback> fallback(const TraceRenderer& trace,
                                           const frame::FrameRenderer& frame,
                                           std::string_view scene,
                                           const qel_gpu::trace::VramRect& area) = 0;
  // (no fallback, the flat picture's share) eased over 0.3 s.
  virtual std::pair<bool, float> ease(std::optional<Fallback> fallback, bool moved, double now) = 0;
  // A level when it drew, none when nothing was drawn.
  virtual std::optional<float> present(qel_gfx::Device& device, qel_gfx::Queue& queue,
                                       qel_gfx::CommandEncoder& encoder, TraceRenderer& trace,
                                       const std::optional<DioramaPicture>& picture, double now,
                                       std::span<const DioramaEye> eyes, const Mat4& seat,
                                       const XrView& settings, float visibility, bool room) = 0;
  // Readies its pipelines before its first scene, a few each headset frame: asked of the
  // renderer's makers, and drawn once where nothing shows.
  virtual void ready_pipelines(qel_gfx::Device& device, qel_gfx::CommandEncoder& encoder,
                               TraceRenderer& trace) = 0;
  // `undrawn`, the space forgotten and the flat picture shown in full.
  virtual void hide() = 0;
  // The placement's next step starts from 0.
  virtual void undrawn() = 0;
  // Hidden, and the easing's next step starts from 0.
  virtual void away() = 0;
  // Everything but the GPU targets back to its start, the cached scene dropped.
  virtual void reset() = 0;
  // The placement's smoothed position and yaw forgotten: the next frame places at once.
  virtual void recenter() = 0;
  virtual std::optional<DioramaSpace> space() const = 0;
  virtual std::vector<qel_gfx::TextureView> eyes() const = 0;
  virtual std::optional<qel_gfx::TextureView> pane() const = 0;
  virtual DioramaStats stats() const = 0;
  // The listener of the room's space, when there is a space.
  std::optional<ListenerAxes> listener_axes() const {
    const std::optional<DioramaSpace> s = space();
    return s ? s->listener_axes() : std::nullopt;
  }
};

// Rebuilds nothing: every scene falls back to the flat picture, which shows in full.
struct NoDiorama final : Diorama {
  std::optional<Fallback> fallback(const TraceRenderer&, const frame::FrameRenderer&,
                                   std::string_view, const qel_gpu::trace::VramRect&) override {
    return Fallback::Now;
  }
  std::pair<bool, float> ease(std::optional<Fallback> f, bool, double) override {
    return {!f, 1.0f};
  }
  std::optional<float> present(qel_gfx::Device&, qel_gfx::Queue&, qel_gfx::CommandEncoder&,
                               TraceRenderer&, const std::optional<DioramaPicture>&, double,
                               std::span<const DioramaEye>, const Mat4&, const XrView&, float,
                               bool) override {
    return std::nullopt;
  }
  void ready_pipelines(qel_gfx::Device&, qel_gfx::CommandEncoder&, TraceRenderer&) override {}
  void hide() override { hides++; }
  void undrawn() override {}
  void away() override { aways++; }
  void reset() override {}
  void recenter() override {}
  std::optional<DioramaSpace> space() const override { return std::nullopt; }
  std::vector<qel_gfx::TextureView> eyes() const override { return {}; }
  std::optional<qel_gfx::TextureView> pane() const override { return std::nullopt; }
  DioramaStats stats() const override { return {}; }
  std::uint32_t hides = 0, aways = 0;
};

class GameView {
 public:
  static constexpr std::size_t kMostPending = 100'000;
  static constexpr std::size_t kMostEyes = 4;

  // The trace renderer at scale 1, the flat target, the movie renderer (in its software form
  // on a CPU adapter) and the diorama given, or one that rebuilds nothing.
  GameView(qel_gfx::Device device, qel_gfx::Queue queue,
           std::optional<qel_gfx::Adapter> adapter = std::nullopt,
           std::unique_ptr<Diorama> diorama = nullptr);

  const std::optional<ViewConfig>& config() const { return config_; }
  void configure(ViewConfig config);
  bool take_restart() { return std::exchange(restart_, false); }
  std::uint32_t max_scale() const { return TraceRenderer::max_scale(device_); }
  void push(qel_gpu::trace::Trace trace);
  std::optional<Presented> present(qel_gfx::CommandEncoder& encoder,
                                   const qel_gpu::DisplayInfo& display, std::string_view scene,
                                   double now);
  // The display shows a picture the renderer draws: on, not 24-bit, not empty.
  static bool shows(const qel_gpu::DisplayInfo& display);
  // The displayed area, once the renderer is primed.
  std::optional<qel_gpu::trace::VramRect> area(const qel_gpu::DisplayInfo& display) const;
  bool shows_movie() const { return movie_shown_; }
  bool movie_shows(const qel_gpu::DisplayInfo& display) const { return movie_.shows(display); }
  void away();

  std::optional<Reveals> reveals() const;
  std::uint16_t turn_margin() const;
  std::uint32_t actor_view() const;
  bool diorama_scene() const;

  void set_first_person(bool on);
  bool first_person() const { return first_person_.has_value(); }
  std::optional<std::pair<float, float>> look_angles() const;
  void look_around(float dyaw, float dpitch);
  void set_dialogue_hidden(bool hidden);
  bool dialogue_hidden() const { return dialogue_hidden_; }
  std::optional<Base> base(bool use_stored);
  std::optional<frame::Look> look();
  std::optional<Viewpoint> viewpoint() const;
  std::optional<DrawnCamera> drawn_camera() const;
  std::optional<ListenerAxes> listener_axes();

  // The picture last given, for the captures of the next frame.
  std::optional<qel_gfx::Texture> presented_texture() const;

  // The headset's screen view: the flat picture, or with first person one picture per eye
  // and the interface alone in the pane.
  std::optional<HeadsetPresented> present_headset(qel_gfx::CommandEncoder& encoder,
                                                  const qel_gpu::DisplayInfo& display,
                                                  std::string_view scene, double now,
                                                  std::span<const HeadsetEye> eyes);
  // One first-person look per eye; none when an eye's field of view is degenerate.
  std::optional<std::vector<frame::Look>> eye_looks(std::span<const HeadsetEye> eyes,
                                                    const qel_gpu::trace::VramRect& area);
  // The headset's diorama view, easing to and from the flat picture.
  std::optional<DioramaPresented> present_diorama(qel_gfx::CommandEncoder& encoder,
                                                  const qel_gpu::DisplayInfo& display,
                                                  std::string_view scene, double now,
                                                  std::span<const DioramaEye> eyes,
                                                  const Mat4& seat);
  const std::optional<XrView>& xr_view() const { return xr_view_; }
  void set_xr_view(std::optional<XrView> settings);
  void set_room(bool shown) { room_ = shown; }
  void recenter_diorama() { diorama_->recenter(); }
  DioramaStats diorama_stats() const { return diorama_->stats(); }
  std::optional<qel_gfx::Texture> eye_texture(std::size_t i) const;
  std::size_t eye_targets() const { return eyes_.size(); }
  bool eyes_presented() const { return eyes_presented_; }
  const std::optional<std::pair<std::int32_t, std::int32_t>>& viewed() const { return viewed_; }

  // State the host and the suites read.
  const TraceRenderer& renderer() const { return renderer_; }
  const Target& frame() const { return frame_; }
  const movie::MovieRenderer& movie() const { return movie_; }
  const std::vector<qel_gpu::trace::TraceOp>& pending() const { return pending_; }
  const std::string& scene() const { return scene_; }
  std::uint32_t side() const { return side_; }
  std::optional<float> focus() const { return focus_; }
  std::optional<std::uint16_t> shown_cap() const { return shown_cap_; }
  const std::optional<FirstPerson>& first_person_state() const { return first_person_; }

  // The steps of `present`, each usable alone.
  void draw_pending(qel_gfx::CommandEncoder& encoder, const qel_gpu::DisplayInfo& display,
                    std::string_view scene, bool movie_requested, bool vertex_snapping);
  bool track_shown(const qel_gpu::trace::VramRect& area, std::string_view scene, double now);
  void update_focus(const qel_gpu::trace::VramRect& area);
  void show_screen(qel_gfx::CommandEncoder& encoder, const qel_gpu::trace::VramRect& area,
                   double now, bool moved, std::optional<frame::Look> look,
                   frame::Interface interface);
  float shown_zoom(float zoom, double now, bool moved);
  std::optional<Presented> present_movie(qel_gfx::CommandEncoder& encoder,
                                         const qel_gpu::DisplayInfo& display);

 private:
  struct ZoomEase {
    double start = 0;
    float value = 1;
    bool rising = false;
  };

  Showing showing() const;
  std::optional<Presented> flat_view(const Flat& flat) const;
  Flat present_frame(qel_gfx::CommandEncoder& encoder, const qel_gpu::trace::VramRect& area,
                     double now, bool moved);

  qel_gfx::Device device_;
  qel_gfx::Queue queue_;
  std::optional<qel_gfx::Adapter> adapter_;
  TraceRenderer renderer_;
  Target frame_;
  movie::MovieRenderer movie_;
  std::vector<Target> eyes_;  // one per headset eye, never removed
  std::unique_ptr<Diorama> diorama_;
  std::optional<XrView> xr_view_;
  bool room_ = false;
  frame::Welder welder_;
  std::optional<ZoomEase> zoom_ease_;
  std::vector<qel_gpu::trace::TraceOp> pending_;
  std::vector<std::size_t> pending_starts_;  // where each trace pushed begins in `pending_`
  std::string scene_;
  std::vector<std::pair<FrameIdentity, std::string>> frame_scenes_;
  std::optional<FirstPerson> first_person_;
  std::optional<float> focus_target_;
  std::optional<float> focus_;
  std::optional<std::uint16_t> zoom_cap_;
  std::optional<std::uint16_t> previous_cap_;
  std::optional<std::uint16_t> shown_cap_;
  std::optional<std::pair<std::int32_t, std::int32_t>> viewed_;
  std::optional<ViewConfig> config_;
  std::uint32_t side_ = 0;
  bool eyes_presented_ = false;
  bool restart_ = true;
  bool movie_shown_ = false;
  bool dialogue_hidden_ = false;
};

}  // namespace qel_render::enhanced::view
