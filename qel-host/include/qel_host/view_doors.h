#pragma once

// The view's doors onto subsystems not yet built: the settings panel and the frame-rate
// overlay, the enhanced renderer's game view, the subtitle layer, the icon atlas and the test
// scene, and the touch deck's drawing. Each is a small interface with a stand-in
// that keeps every property and call and draws nothing; `GlassDeckDrawing` draws the deck.
//
// `GpuSubtitles` is the subtitle layer over qel-render's, drawn by the view's game, saying a line
// it cannot draw once on standard error; `GpuScene` the built-in test scene; `EnhancedGameView`
// qel-render's game view, with `device_reveals`, the reveals as the GPU device keeps them. The
// view's clock is the steady clock by default.

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "qel_core/json/json.h"
#include "qel_core/runtime/runtime.h"
#include "qel_gfx/gfx.h"
#include "qel_gpu/gpu.h"
#include "qel_gpu/trace.h"
#include "qel_host/achievements.h"
#include "qel_host/clock.h"
#include "qel_render/enhanced/diorama/diorama.h"
#include "qel_render/enhanced/view/game_view.h"
#include "qel_render/glass/atlas.h"
#include "qel_render/gpu.h"
#include "qel_render/scene.h"
#include "qel_render/subtitles.h"
#include "qel_settings/bindings.h"
#include "qel_settings/controls.h"
#include "qel_settings/look.h"
#include "qel_settings/settings.h"

namespace qel_assist::touch {
struct Deck;
}

namespace qel_host::view {

using qel_settings::controls::AppRequest;
using AppRequests = std::shared_ptr<std::deque<AppRequest>>;

// A texture the view composites, with its pixel size.
struct Layer {
  qel_gfx::TextureView view;
  std::uint32_t width = 0, height = 0;
};

// The panel's keys beside text.
enum class PanelKey : std::uint8_t {
  Backspace,
  Tab,
  Return,
  Escape,
  Delete,
  Home,
  End,
  PageUp,
  PageDown,
  ArrowUp,
  ArrowDown,
  ArrowLeft,
  ArrowRight,
  Shift,
  RightShift,
  Control,
  RightControl,
  Alt,
  AltGr,
  Meta,
  RightMeta,
};

enum class KeyKind : std::uint8_t { Press, PressRepeated, Release };

struct PanelKeyEvent {
  KeyKind kind = KeyKind::Press;
  std::variant<PanelKey, std::string> key;  // a key, or the text it types
  bool operator==(const PanelKeyEvent&) const = default;
};

enum class PanelButton : std::uint8_t { Left, Middle, Right, Other };

struct PanelPointerEvent {
  enum class Kind : std::uint8_t { Moved, Pressed, Released, Exited, Scrolled };
  Kind kind = Kind::Moved;
  float x = 0, y = 0;  // panel logical pixels
  PanelButton button = PanelButton::Left;
  float dx = 0, dy = 0;  // scrolled
  bool operator==(const PanelPointerEvent&) const = default;
};

// The properties the view reads and writes on the panel.
struct PanelProperties {
  bool first_person = false;
  bool can_quit = false;
  std::string error;
  std::uint32_t listen_list = 0;  // not 0 while a binding capture listens
  bool debug_available = false;
  bool debug_busy = false;
  std::string debug_status;
  bool fast_forward = false;
  std::string time_status;
  std::string storage_status;
  bool japanese_offered = false;
  bool ra_offered = false;
  bool first_person_touch = false;
  // The desktop's Fullscreen switch and Import disc… action, and the disc line under it.
  bool fullscreen_offered = false;
  bool disc_import_offered = false;
  std::string disc_status;
  float scale_factor = 1;  // the panel window's scale
  int auto_scale = 0;      // the internal scale Auto takes now, named beside it; 0 names none
};

// The settings panel bridge. It is the achievements link's panel as well.
class SettingsUi : public achievements::Panel {
 public:
  virtual PanelProperties& properties() = 0;
  virtual void on_close(std::function<void()> handler) = 0;
  virtual void on_quit(std::function<void()> handler) = 0;
  virtual void on_app_request(AppRequests queue) = 0;
  virtual void on_import_disc(std::function<void()> handler) = 0;
  virtual void cancel_pointer() = 0;
  // True when it closed the quit confirmation or a binding capture.
  virtual bool cancel_dialog() = 0;
  // True when the capture took the key.
  virtual bool listen_key(const std::string& code, bool down) = 0;
  virtual bool text_editor_focused() const = 0;
  virtual void gamepad(const std::array<bool, 16>& pad, const std::array<float, 4>& sticks,
                       double now) = 0;
  virtual void ask_for_disc(std::uint8_t number) = 0;
  virtual void set_pointer_touch(bool touch) = 0;
  virtual void pointer(const PanelPointerEvent& event) = 0;
  virtual void key(const PanelKeyEvent& event) = 0;
  virtual void resize(std::uint32_t width, std::uint32_t height, float scale) = 0;
  // Timers, animations and the redraw into its texture: whether it drew; the UI platform's
  // error on failure.
  virtual std::expected<bool, std::string> render() = 0;
  virtual std::optional<Layer> texture() const = 0;
  virtual std::pair<std::uint32_t, std::uint32_t> size() const = 0;
  // The settings pushed again and the language lists rebuilt.
  virtual void refresh_languages(const qel_settings::Settings& settings) = 0;
};

struct DeckWidget;

// The frame-rate overlay. It is the achievements link's overlay as well.
class FrameRateUi : public achievements::Overlay {
 public:
  virtual void set_activity(bool fast_forward, bool rewinding) = 0;
  virtual std::pair<bool, bool> activity() const = 0;
  virtual void notify_state(bool saving, std::optional<std::string> error, double now) = 0;
  // The notice it shows now; none while it shows none.
  virtual std::optional<std::string> notice() const { return std::nullopt; }
  // Narrowed to stay clear of the touch deck's widgets beside it: its corner at `left`, `top`
  // and the widgets in window pixels, `scale` of them a logical pixel.
  virtual void keep_clear(float left, float top, float scale,
                          std::span<const DeckWidget> widgets) = 0;
  virtual std::expected<void, std::string> frame(double now, float scale, bool show_fps) = 0;
  // Whether it shows anything: the rate, an activity or a notice.
  virtual bool showing() const = 0;
  virtual std::optional<Layer> texture() const = 0;
};

namespace enhanced = qel_render::enhanced::view;

// The listener's axes then the character's rows, 18 numbers.
using ListenerView = std::array<float, 18>;

// The enhanced renderer's view. The stand-in shows nothing, so the view shows the console
// picture.
class GameView {
 public:
  virtual ~GameView() = default;
  // Whether it can show enhanced frames at all.
  virtual bool enhanced() const = 0;
  virtual const std::optional<enhanced::ViewConfig>& config() const = 0;
  virtual void configure(const enhanced::ViewConfig& config) = 0;
  // Whether the next trace must begin with a whole VRAM copy; asking clears it.
  virtual bool take_restart() = 0;
  virtual std::uint32_t actor_view() const = 0;
  virtual std::optional<ListenerView> listener_axes() = 0;
  // What the game is told for the next frame, as the GPU device keeps it.
  virtual std::optional<qel_gpu::trace::Reveals> reveals() const = 0;
  virtual void push(qel_gpu::trace::Trace trace) = 0;
  virtual std::optional<enhanced::Presented> present(qel_gfx::CommandEncoder& encoder,
                                                     const qel_gpu::DisplayInfo& display,
                                                     std::string_view scene, double now) = 0;
  // Whether the movie renderer holds a complete picture for the display.
  virtual bool movie_shows(const qel_gpu::DisplayInfo& display) const = 0;
  virtual std::optional<enhanced::Viewpoint> viewpoint() const = 0;
  virtual std::optional<enhanced::DrawnCamera> drawn_camera() const = 0;
  virtual bool first_person() const = 0;
  virtual void set_first_person(bool on) = 0;
  virtual qel_settings::look::Angles angles() const = 0;
  virtual void set_angles(qel_settings::look::Angles angles) = 0;
  // While first person is on: the yaw turned and kept within one turn (its sign kept), the
  // pitch turned and held within the look's limit.
  void look_around(float dyaw, float dpitch);
  // The headset's diorama forgets where it stood; a view without one has nothing to forget.
  virtual void recenter_diorama() {}
  virtual bool dialogue_hidden() const = 0;
  virtual void set_dialogue_hidden(bool hidden) = 0;
  // No drawn camera, no movie.
  virtual void forget_drawn() = 0;
};

// Draws a line in its language: nothing, or its RGBA picture in console pixels.
using DrawSubtitle =
    std::function<std::optional<qel_core::subtitles::Picture>(const qel_core::runtime::Subtitle&)>;

// Movie subtitles over the picture.
class SubtitleLayer {
 public:
  virtual ~SubtitleLayer() = default;
  // The current line and its language, none while subtitles are off; `draw` is asked only
  // for a line that changed.
  virtual void update(const std::optional<qel_core::runtime::Subtitle>& line,
                      const DrawSubtitle& draw) = 0;
  virtual std::optional<Layer> picture() const = 0;
};

// The picture shown while there is nothing else: drawn into the "game image".
class TestScene {
 public:
  virtual ~TestScene() = default;
  virtual void render(qel_gfx::CommandEncoder& encoder, const qel_gfx::Texture& target,
                      float seconds) = 0;
};

// A touch widget to draw: its icon and rectangle in window pixels.
struct DeckWidget {
  qel_gfx::TextureView icon;
  float left = 0, top = 0, width = 0, height = 0;
  float opacity = 1;
};

// Draws the touch deck's widgets. Flags: bit 0 auto-advance on, bit 8 the look view on, bit 16
// running by default.
class DeckDrawing {
 public:
  virtual ~DeckDrawing() = default;
  virtual std::vector<DeckWidget> widgets(const qel_assist::touch::Deck& deck, std::uint32_t flags,
                                          float opacity) const = 0;
};

struct StandInPanel final : SettingsUi {
  StandInPanel(std::uint32_t width, std::uint32_t height, float scale);

  PanelProperties& properties() override { return props; }
  void on_close(std::function<void()> handler) override { close = std::move(handler); }
  void on_quit(std::function<void()> handler) override { quit = std::move(handler); }
  void on_app_request(AppRequests queue) override { requests = std::move(queue); }
  void on_import_disc(std::function<void()> handler) override { import_disc = std::move(handler); }
  void cancel_pointer() override { pointer_cancels++; }
  bool cancel_dialog() override;
  bool listen_key(const std::string& code, bool down) override;
  bool text_editor_focused() const override { return text_focused; }
  void gamepad(const std::array<bool, 16>& pad, const std::array<float, 4>& sticks,
               double now) override;
  void ask_for_disc(std::uint8_t number) override { asked_disc = number; }
  void set_pointer_touch(bool touch) override { pointer_touch = touch; }
  void pointer(const PanelPointerEvent& event) override { pointer_events.push_back(event); }
  void key(const PanelKeyEvent& event) override;
  void resize(std::uint32_t w, std::uint32_t h, float s) override;
  std::expected<bool, std::string> render() override { return false; }
  std::optional<Layer> texture() const override { return std::nullopt; }
  std::pair<std::uint32_t, std::uint32_t> size() const override { return {width, height}; }
  void refresh_languages(const qel_settings::Settings&) override { language_refreshes++; }
  void set_ra_offered(bool offered) override { props.ra_offered = offered; }
  void on_achievements_request(achievements::Requests queue) override {
    achievements_requests = std::move(queue);
  }
  void set_error(const std::string& text) override { props.error = text; }
  void set_achievements(const achievements::PanelView& view) override { achievements = view; }

  PanelProperties props;
  std::uint32_t width, height;
  float scale;
  std::function<void()> close, quit, import_disc;
  AppRequests requests;
  achievements::Requests achievements_requests;
  achievements::PanelView achievements;
  std::vector<PanelKeyEvent> key_events;
  std::vector<PanelPointerEvent> pointer_events;
  std::vector<std::pair<std::string, bool>> listened;
  std::optional<std::uint8_t> asked_disc;
  std::uint32_t pointer_cancels = 0;
  std::uint32_t language_refreshes = 0;
  bool pointer_touch = false;
  // Scripted by the suites: what cancel_dialog closes, the capture and the text focus.
  bool quit_confirmation_open = false;
  bool capture_consumes = false;
  bool text_focused = false;
  // Scripted gamepad navigation: closes the panel on the next call.
  bool close_on_gamepad = false;
  std::uint32_t gamepad_calls = 0;
};

struct StandInOverlay final : FrameRateUi {
  void set_activity(bool fast, bool rewind) override { fast_forward = fast, rewinding = rewind; }
  std::pair<bool, bool> activity() const override { return {fast_forward, rewinding}; }
  void notify_state(bool saving, std::optional<std::string> error, double now) override;
  void keep_clear(float left, float top, float scale, std::span<const DeckWidget> widgets) override;
  std::expected<void, std::string> frame(double, float, bool show) override;
  bool showing() const override { return show_fps || fast_forward || rewinding; }
  std::optional<Layer> texture() const override { return std::nullopt; }
  void notify(std::uint32_t kind, const std::string& title, const std::string& detail,
              const std::optional<std::vector<std::uint8_t>>& badge, double seconds,
              double now) override;

  struct StateNotice {
    bool saving = false;
    std::optional<std::string> error;
    bool operator==(const StateNotice&) const = default;
  };
  std::vector<StateNotice> state_notices;
  // What the last frame asked it to keep clear of: its corner, the scale and the widgets.
  std::array<float, 3> clear_corner{};
  std::vector<DeckWidget> clear_of;
  std::uint32_t notices = 0;
  bool fast_forward = false, rewinding = false, show_fps = false;
};

struct StandInGameView final : GameView {
  bool enhanced() const override { return false; }
  const std::optional<enhanced::ViewConfig>& config() const override { return configured; }
  void configure(const enhanced::ViewConfig& value) override { configured = value; }
  bool take_restart() override { return false; }
  std::uint32_t actor_view() const override { return 0; }
  std::optional<ListenerView> listener_axes() override { return std::nullopt; }
  std::optional<qel_gpu::trace::Reveals> reveals() const override { return std::nullopt; }
  void push(qel_gpu::trace::Trace) override { pushed++; }
  std::optional<enhanced::Presented> present(qel_gfx::CommandEncoder&, const qel_gpu::DisplayInfo&,
                                             std::string_view, double) override {
    return std::nullopt;
  }
  bool movie_shows(const qel_gpu::DisplayInfo&) const override { return false; }
  std::optional<enhanced::Viewpoint> viewpoint() const override { return std::nullopt; }
  std::optional<enhanced::DrawnCamera> drawn_camera() const override { return std::nullopt; }
  bool first_person() const override { return on; }
  void set_first_person(bool value) override;
  qel_settings::look::Angles angles() const override { return look; }
  void set_angles(qel_settings::look::Angles value) override { look = value; }
  bool dialogue_hidden() const override { return hidden; }
  void set_dialogue_hidden(bool value) override { hidden = value; }
  void forget_drawn() override {}

  qel_settings::look::Angles look;
  std::optional<enhanced::ViewConfig> configured;
  std::uint32_t pushed = 0;
  bool on = false;
  bool hidden = false;
};

// The enhanced renderer's game view on the view's GPU, with the headset's diorama.
class EnhancedGameView final : public GameView {
 public:
  explicit EnhancedGameView(const qel_render::gpu::Gpu& gpu)
      : view_(gpu.device, gpu.queue, gpu.adapter,
              std::make_unique<qel_render::enhanced::diorama::Diorama>()) {}

  bool enhanced() const override { return true; }
  bool first_person() const override { return view_.first_person(); }
  void set_first_person(bool on) override { view_.set_first_person(on); }
  qel_settings::look::Angles angles() const override;
  void set_angles(qel_settings::look::Angles angles) override;
  bool dialogue_hidden() const override { return view_.dialogue_hidden(); }
  void set_dialogue_hidden(bool hidden) override { view_.set_dialogue_hidden(hidden); }
  void forget_drawn() override { view_.away(); }
  void recenter_diorama() override { view_.recenter_diorama(); }
  const std::optional<enhanced::ViewConfig>& config() const override { return view_.config(); }
  void configure(const enhanced::ViewConfig& config) override { view_.configure(config); }
  bool take_restart() override { return view_.take_restart(); }
  std::uint32_t actor_view() const override { return view_.actor_view(); }
  std::optional<ListenerView> listener_axes() override;
  std::optional<qel_gpu::trace::Reveals> reveals() const override;
  void push(qel_gpu::trace::Trace trace) override { view_.push(std::move(trace)); }
  std::optional<enhanced::Presented> present(qel_gfx::CommandEncoder& encoder,
                                             const qel_gpu::DisplayInfo& display,
                                             std::string_view scene, double now) override {
    return view_.present(encoder, display, scene, now);
  }
  bool movie_shows(const qel_gpu::DisplayInfo& display) const override {
    return view_.movie_shows(display);
  }
  std::optional<enhanced::Viewpoint> viewpoint() const override { return view_.viewpoint(); }
  std::optional<enhanced::DrawnCamera> drawn_camera() const override {
    return view_.drawn_camera();
  }

  enhanced::GameView& view() { return view_; }

 private:
  enhanced::GameView view_;
};

// The reveal settings as the GPU device keeps them: kind 1 with a viewer, else 0; the reach's
// x in the low half.
qel_gpu::trace::Reveals device_reveals(const enhanced::Reveals& reveals);

// Keeps its line for "renderer.subtitle"; draws nothing.
struct StandInSubtitles final : SubtitleLayer {
  void update(const std::optional<qel_core::runtime::Subtitle>& value,
              const DrawSubtitle&) override {
    line = value;
  }
  std::optional<Layer> picture() const override { return std::nullopt; }
  std::optional<qel_core::runtime::Subtitle> line;
};

// What standard error is told of a line that cannot be drawn, such as "subtitle 1.4.2 in French
// cannot be drawn and is not shown".
std::string undrawn_subtitle(const qel_core::runtime::Subtitle& subtitle);

// The subtitle layer on the view's GPU: a "subtitle" texture per line and language; a line
// that cannot be drawn is said once on standard error.
class GpuSubtitles final : public SubtitleLayer {
 public:
  explicit GpuSubtitles(const qel_render::gpu::Gpu& gpu) : device_(gpu.device), queue_(gpu.queue) {}
  // A subtitle without a line is no line.
  void update(const std::optional<qel_core::runtime::Subtitle>& line,
              const DrawSubtitle& draw) override;
  std::optional<Layer> picture() const override;

 private:
  qel_gfx::Device device_;
  qel_gfx::Queue queue_;
  qel_render::subtitles::SubtitleLayer<qel_core::runtime::Subtitle> layer_;
};

// The built-in test scene on the view's GPU: the demo camera at 4:3 over the whole 320 × 240
// "game image" (rgba8unorm-srgb).
class GpuScene final : public TestScene {
 public:
  explicit GpuScene(const qel_render::gpu::Gpu& gpu);
  void render(qel_gfx::CommandEncoder& encoder, const qel_gfx::Texture& target,
              float seconds) override;

 private:
  qel_render::scene::SceneRenderer renderer_;
};

// A black "game image".
struct StandInScene final : TestScene {
  void render(qel_gfx::CommandEncoder& encoder, const qel_gfx::Texture& target,
              float seconds) override;
};

// Draws no widget.
struct StandInDeckDrawing final : DeckDrawing {
  std::vector<DeckWidget> widgets(const qel_assist::touch::Deck&, std::uint32_t,
                                  float) const override {
    return {};
  }
};

// The deck's widgets as the assist lists them, each a tile of the glass atlas on the view's GPU,
// drawn the first time it is asked for and kept.
class GlassDeckDrawing final : public DeckDrawing {
 public:
  explicit GlassDeckDrawing(const qel_render::gpu::Gpu& gpu)
      : device_(gpu.device), queue_(gpu.queue) {}
  std::vector<DeckWidget> widgets(const qel_assist::touch::Deck& deck, std::uint32_t flags,
                                  float opacity) const override;

 private:
  mutable qel_gfx::Device device_;
  mutable qel_gfx::Queue queue_;
  mutable qel_render::glass::Atlas atlas_;  // a cache of drawn tiles
};

// Everything the view is made with besides the GPU and the settings. `stand_ins` fills each
// with its stand-in; the clock is the steady clock unless the owner hands another.
struct Doors {
  Clock clock = steady_now;
  std::function<std::expected<std::unique_ptr<SettingsUi>, std::string>(
      std::uint32_t width, std::uint32_t height, float scale)>
      panel;
  std::function<std::expected<std::unique_ptr<FrameRateUi>, std::string>(float scale)> overlay;
  std::unique_ptr<GameView> game_view;
  std::unique_ptr<SubtitleLayer> subtitles;
  std::unique_ptr<TestScene> scene;
  std::unique_ptr<DeckDrawing> deck_drawing;

  static Doors stand_ins();
};

}  // namespace qel_host::view
