#pragma once

// The headset loop's inside. `Started` is what start-up made (owned by `run`), `Loop` what
// lasts across headset frames, `Frame` what one headset frame carries from step to step. Each
// group of a frame's steps is a member of `Loop`, called in this order by `Loop::play`:
//   events         the session's events, its exit, the wait for a running session (loop.cc)
//   input          tracking, the panel's place, the controllers, focus, the command layer and
//                  the assist's input with scripted hands (input.cc)
//   assist         the assist against the game (assist.cc)
//   panel_pointer  the hands or the scripted pad pointing at the panel (panel.cc)
//   requests       recentring, the chords and the frame's application requests (assist.cc)
//   panel_status   achievements, the panel's status, the pause, a disc asked for (panel.cc)
//   console        head-tracked sound, the look, game input, the console frames and the
//                  overlay (console.cc)
//   picture        the room, the diorama's table and the picture presented (picture.cc)
//   panel_layer    the panel copied into its swapchain while it shows (panel.cc)
//   pane           the pane before the seat, the screen record, the room items (pane.cc)
//   eyes           both eyes composed and the captures written (eyes.cc)
//   end            the frame ended and its "xrframe" line (log.cc)
//   exits          the save point, the quit and the scheduled exit (loop.cc)

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qel_headset/controls.h"
#include "qel_headset/log.h"
#include "qel_headset/operations.h"
#include "qel_headset/play.h"
#include "qel_headset/scripted.h"
#include "qel_host/assisted.h"
#include "qel_host/clock.h"
#include "qel_host/game.h"
#include "qel_host/view_doors.h"
#include "qel_render/compositor.h"
#include "qel_xr/session.h"
#include "qel_xr/xr.h"

// The steps reach these by reference; the few files that call them include their headers.
namespace qel_host {
class Control;
}
namespace qel_ui::bridge {
class PanelBridge;
}

namespace qel_headset {

namespace compositor = qel_render::compositor;
using Clock = std::chrono::steady_clock;
using qel_render::enhanced::diorama::DioramaSpace;
using qel_render::enhanced::diorama::Table;

inline constexpr std::uint32_t kPanelWidth = 880, kPanelHeight = 1120;
inline constexpr float kPanelScale = 2.0f;
inline constexpr float kHudScale = 2.0f;

std::unexpected<std::string> fail(std::string text);
std::unexpected<std::string> fail(const qel_xr::XrError& error);
// One line on standard output, flushed.
void line(const std::string& text);
// printf's form into a string.
template <class... Values>
std::string format(const char* pattern, Values... values) {
  const int size = std::snprintf(nullptr, 0, pattern, values...);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, pattern, values...);
  return out;
}
// The start-up lines: the runtime, the hands, the room and why the passthrough layer is
// unusable.
void context_lines(const qel_xr::Capabilities& c);
const char* state_name(XrSessionState state);
// The session's 16 lower-case hexadecimal digits, zeros without a hash.
std::string hash_of(game::Game& game);
const qel_core::devices::spu::Spu& spu_of(game::Game& game);
compositor::Matrix flat(const qel_xr::math::Mat4& m);

// What start-up made, for the loop to use.
struct Started {
  const XrPlay& play;
  qel_settings::SettingsService& settings;
  game::Game& game;
  const qel_xr::Capabilities& caps;
  const qel_render::gpu::Gpu& gpu;
  Clock::time_point start;
  qel_host::Clock clock;  // the loop's time, and its reading at start
  qel_host::Instant began;
  // The panel through its door, and its bridge for the bridge's own calls (the swapchain's
  // texture, the passthrough offer).
  view::SettingsUi& panel;
  qel_ui::bridge::PanelBridge& panel_bridge;
  PanelCells& cells;
  operations::Operations& ops;
  std::optional<qel_host::Control>& control;
  view::FrameRateUi& overlay;
  std::optional<achievements::HostAchievements>& cheevos;
  qel_xr::XrSession& session;
};

// The plain console picture's texture, recreated only when the picture's size changes.
struct MovieFrame {
  std::optional<qel_gfx::Texture> texture;
  std::optional<qel_gfx::TextureView> view;
  std::uint32_t width = 0, height = 0;

  bool set(qel_gfx::Device& device, qel_gfx::Queue& queue, const qel_gpu::Rgba8Picture& picture);
};

// What the diorama presented in this frame, kept for the rest of it.
struct DioramaShown {
  std::vector<qel_gfx::TextureView> eyes;
  std::optional<qel_gfx::TextureView> pane;
  DioramaSpace space;
  float share = 1;  // of the flat picture
};

// The picture step's result.
struct Presented {
  std::optional<compositor::Quad> pane;      // the flat picture for the pane
  std::vector<qel_gfx::TextureView> within;  // each eye's own picture, in first person
  bool view = false, movie = false;          // the game view presented it; it is a movie
  std::uint32_t side = 0;                    // picture columns beyond each side
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  std::optional<DioramaShown> diorama;
  long long us = 0;  // spent presenting
};

// A textured room mark.
struct Mark {
  qel_gfx::TextureView texture;
  compositor::Matrix pose;
  std::array<float, 2> size;
};

// The pane before the seat and what stands around it.
struct Pane {
  float width = 0, height = 0;  // metres
  compositor::Matrix pose{};
  qel_assist::headset::Screen record;
  float opacity = 1;  // the floating pane's, giving way to the diorama's table
  std::vector<Mark> marks;
  std::string keys = "-";  // the side keys' figures of the frame line
  std::optional<view::Layer> subtitle;
};

// What one headset frame carries from step to step.
struct Frame {
  qel_xr::Frame& xr;
  double now = 0;                          // seconds since start
  std::optional<qel_xr::math::Pose> head;  // none while untracked or lost
  qel_settings::Settings live;             // as the steps last read them
  std::optional<Table> table;              // diorama mode's
  bool diorama_mode = false;
  float distance = 0;  // the pane's, metres
  qel_assist::headset::Quad panel_quad;
  qel_xr::input::InputState input;
  bool pad_aims = false;  // the scripted pad aims the right controller at the panel
  Gamepad pad;
  bool focused = false;
  qel_assist::headset::HeadsetInput in;
  bool synthetic = false;  // scripted hands replaced the tracked ones
  bool toggle_requested = false;
  game::PadContext pad_context;
  bool ostravel = false;
  std::uint32_t ran = 0;  // console frames
  game::TimeActivity activity;
  bool room = false;
  Presented picture;
  Pane pane;
  std::uint32_t marks = 0;
};

class Loop {
 public:
  explicit Loop(const Started& started);
  // Headset frames until the session exits.
  std::expected<void, std::string> play();

 private:
  enum class Polled : std::uint8_t { Frame, Again, Exit };
  std::expected<Polled, std::string> events();
  void reference_changed();
  void input(Frame& f);
  void place_panel(Frame& f);
  void controllers(Frame& f);
  void scripted_gaze(Frame& f);
  void assist(Frame& f);
  void panel_pointer(Frame& f);
  void requests(Frame& f);
  void panel_status(Frame& f);
  std::expected<void, std::string> console(Frame& f);
  std::expected<void, std::string> console_frames(Frame& f);
  void picture(Frame& f);
  void present_enhanced(Frame& f, qel_gfx::CommandEncoder& encoder);
  void present_diorama(Frame& f, qel_gfx::CommandEncoder& encoder, game::GameFrame& taken);
  void present_plain(Frame& f);
  std::expected<void, std::string> panel_layer();
  void pane(Frame& f);
  void room_items(Frame& f);
  std::expected<void, std::string> eyes(Frame& f);
  compositor::QuadTarget eye_target(const Frame& f, std::size_t k,
                                    const qel_gfx::TextureView& target,
                                    const std::optional<view::Layer>& hud) const;
  std::expected<void, std::string> end(Frame& f);
  std::string frame_line(const Frame& f, const qel_xr::EndedFrame& ended);
  std::expected<void, std::string> exits();
  OperateContext operate_context(Frame& f);
  double since() const;

  const Started run_;
  compositor::Compositor compositor_;
  compositor::Compositor panel_compositor_;
  view::EnhancedGameView game_view_;
  assisted::Assisted assisted_;
  Controls controls_;
  qel_settings::player::PlayerInput player_;
  PanelPointer pointer_;
  ScriptedHands scripted_;
  assisted::PinchLatch latch_{};
  MovieFrame movie_;
  view::GpuSubtitles subtitles_;
  std::pair<std::uint32_t, std::uint32_t> last_picture_{320, 216};
  // The last headset eyes made from valid views, none before the first.
  std::optional<std::array<qel_render::enhanced::view::HeadsetEye, 2>> eyes_;
  // Where the previous frame's pane was, none before the first rendered frame.
  std::optional<qel_assist::headset::Screen> screen_;
  // Where the previous frame stood the diorama's table, none when it did not show it.
  std::optional<DioramaSpace> table_before_;
  std::uint64_t frame_ = 0;
  std::uint32_t resets_ = 0, recenters_ = 0;
  bool saved_ = false, quit_sent_ = false, exit_sent_ = false, paused_ = false;
  bool panel_was_ = false, ran_before_ = false, auto_captured_ = false;
  std::optional<std::uint8_t> disc_asked_;
};

}  // namespace qel_headset
