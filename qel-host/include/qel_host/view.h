#pragma once

// The desktop view: everything the window shows and everything the player does to it. It owns
// the game picture and its renderers, the settings panel and the frame-rate overlay (through
// their doors), the input state of keyboard, mouse, gamepads and touch, and the application
// shortcuts and operations. The main loop drives it on the main thread each turn: `handle` for
// each event, `update_app`, then when the game advances `assist`, `pad_buttons` (the console
// pad word) and `frames_ran`, and last `set_game_frame` and `render`.
//
// Split by concern into view.cc, view_events.cc, view_update.cc, view_input.cc and view_render.cc.
// With the Ostravel renderer and an enhanced game view the picture is the enhanced one, the trace
// taken with its restart and reveals; otherwise the console picture. The Back+Start latch and the
// suppression of buttons are `AppInput::pad`'s; the view keeps no pad masks of its own.

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qel_assist/touch.h"
#include "qel_gfx/gfx.h"
#include "qel_host/achievements.h"
#include "qel_host/auto_scale.h"
#include "qel_host/events.h"
#include "qel_host/game.h"
#include "qel_host/keys.h"
#include "qel_host/operations.h"
#include "qel_host/sdl.h"
#include "qel_host/view_doors.h"
#include "qel_render/compositor.h"
#include "qel_render/enhanced/view/still_frames.h"
#include "qel_render/gpu.h"
#include "qel_settings/app_input.h"
#include "qel_settings/look.h"
#include "qel_settings/player.h"
#include "qel_settings/service.h"

namespace qel_host::view {

using qel_render::compositor::Picture;
using qel_settings::player::MenuTargets;
using qel_settings::player::PadContext;
using Settings = std::shared_ptr<qel_settings::SettingsService>;
using Cell = std::shared_ptr<bool>;
using Outcome = operations::Outcome;
// Takes one log line.
using OperationLog = std::function<void(std::span<const std::uint8_t>)>;

// The panel's least width and height (its reported least size, logical pixels), and the
// largest side of its texture.
inline constexpr float kPanelLeastSide = 280;
inline constexpr std::uint32_t kPanelMaxSide = 8192;

// The panel's size in a window: min(floor(640 x scale), width - 16) by
// min(floor(560 x scale), height - 16), each at least floor(280 x scale) and at most 8192.
std::pair<std::uint32_t, std::uint32_t> panel_size(std::uint32_t width, std::uint32_t height,
                                                   float scale);

// The pad context of the game driver as the player input reads it.
PadContext player_pad_context(const game::PadContext& pad);

// The game's pad word for the frames a loop runs next, the one word both loops build: the
// player's actions through the game bindings, less the buttons the first-person view keeps. With
// `run_by_default` movement runs unless Run is held, never in first person; the desktop passes
// its setting, headset play false.
std::uint16_t pad_word(qel_settings::player::PlayerInput& player,
                       const qel_settings::bindings::GameBindings& bindings, double now_ms,
                       const PadContext& pad, bool first_person, bool run_by_default);

// The game actions the touch deck holds.
qel_settings::bindings::ActionSet deck_actions(const qel_assist::touch::Deck& deck);

// The menu targets the game driver reads, as the player input points at them. The view keeps
// the pointer it is given until the next `pad_buttons`, so the caller keeps these that long.
class GameTargets final : public MenuTargets {
 public:
  explicit GameTargets(qel_core::menu::Targets targets) : targets_(std::move(targets)) {}
  std::optional<std::size_t> at(float x, float y) const override { return targets_.at(x, y); }
  std::optional<qel_core::action::GameAction> step_toward(std::size_t entry) const override {
    return targets_.step_toward(entry);
  }
  std::optional<std::size_t> selected() const override { return targets_.selected; }
  bool confirm() const override { return targets_.confirm; }
  std::string_view what() const override {
    return qel_core::menu::kKindNames[static_cast<std::size_t>(targets_.kind)];
  }
  std::optional<qel_settings::player::TargetEntry> entry(std::size_t index) const override {
    if (index >= targets_.entries.size()) return std::nullopt;
    const qel_core::menu::Entry& chosen = targets_.entries[index];
    return qel_settings::player::TargetEntry{chosen.press, chosen.twice};
  }

 private:
  qel_core::menu::Targets targets_;
};

enum class FingerKind : std::uint8_t { Down, Motion, Up, Cancelled };

// A safe area in window pixels.
struct Area {
  float x = 0, y = 0, width = 0, height = 0;
};

class View {
 public:
  // Fails only when the panel or the overlay cannot be made.
  static std::expected<std::unique_ptr<View>, std::string> create(
      const qel_render::gpu::Gpu& gpu, qel_gfx::TextureFormat target, std::uint32_t width,
      std::uint32_t height, float scale, Settings settings, bool panel_at_start, Doors doors);
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // Events: view_events.cc.
  void handle(const sdl::Window& window, const sdl::Event& event);
  void mouse_button(std::uint8_t button, bool down, float x, float y);
  void zoom_wheel(float amount);
  void zoom(std::int32_t steps);
  void gamepad_removed(std::int64_t id);
  void finger(FingerKind kind, std::int64_t id, float x, float y);

  // The application side each turn: view_update.cc. False while a file picker is open.
  bool update_app(sdl::Window* window, game::Game* game);
  Outcome app_command(game::Game* game, const AppRequest& request);
  Outcome import_bios(game::Game* game, std::string_view path);

  // The game's input: view_input.cc.
  void assist(game::Game& game);
  std::uint16_t pad_buttons(const PadContext& pad, const MenuTargets* targets);
  void frames_ran(std::uint32_t count);
  std::expected<qel_core::json::Value, std::string> first_person_command(
      const qel_core::json::Value& command, std::uint32_t field_controls);

  // Panel, results and achievements: view.cc.
  bool panel_visible() const { return *panel_visible_; }
  void set_panel_visible(bool visible);
  void show_result(const Outcome& result);
  static void log_operation(const OperationLog& sink, const AppRequest& request,
                            const Outcome& result, game::Game* game);
  void enable_achievements(achievements::HostAchievements achievements);
  std::optional<qel_core::json::Value> achievements_command(const qel_core::json::Value& command);

  // The picture: view_render.cc.
  void set_game_frame(const qel_render::gpu::Gpu& gpu, game::Game& game);
  void set_game_image(const qel_render::gpu::Gpu& gpu, std::uint32_t width, std::uint32_t height,
                      std::span<const std::uint8_t> pixels);
  std::expected<void, std::string> render(const qel_render::gpu::Gpu& gpu,
                                          const qel_gfx::TextureView& target, float seconds);
  void resize(std::uint32_t width, std::uint32_t height, float scale);
  // The panel's turn while it shows (its timers, animations and redraw; a redraw asks for a
  // present) and the scale it names for Auto; the loop runs it before `wants_present`. The UI
  // platform's error on failure.
  std::expected<void, std::string> update_panel();
  // Whether this turn presents: something new to show (a picture, a layer that drew, came or
  // went, a window to draw again), the overlay's chips, interpolation, or the test scene's
  // next picture. An unchanging screen is not drawn again.
  bool wants_present() const;
  // How long until the view wants a present with nothing new: the test scene's next picture,
  // a display period while the panel shows (its timers); none when only a change will.
  std::optional<Instant> time_until_own_present(Instant period) const;
  // The window must be drawn again (exposed).
  void redraw() { needs_present_ = true; }
  // The last presented picture took `took` to draw, the display showing one each `period`:
  // an enhanced picture at the Auto scale steps it.
  void picture_drawn(Instant took, Instant period);
  // The scale Auto takes now, for this window on this device.
  std::uint32_t auto_scale() const;
  // Whether the last render showed a movie frame the enhanced renderer rebuilt, and whether
  // the subtitle layer holds a line.
  bool movie_shown() const { return movie_shown_; }
  bool subtitle_shown() const { return subtitles_->picture().has_value(); }
  // What shows without a game picture; the suites that look at the panel alone put a black
  // one behind it.
  void set_scene(std::unique_ptr<TestScene> scene) { scene_ = std::move(scene); }

  // Read by the main loop and the suites.
  const std::optional<Picture>& picture() const { return picture_; }
  // Why the still-screen skip took the enhanced frame pushed last as it did; none under the
  // Original renderer.
  const std::optional<enhanced::Still>& still_reason() const { return still_reason_; }
  const Cell& quit() const { return quit_; }
  SettingsUi& panel() { return *panel_; }
  FrameRateUi& overlay() { return *overlay_; }
  GameView& game_view() { return *game_view_; }
  qel_assist::touch::Deck& deck() { return deck_; }
  qel_settings::player::PlayerInput& player_input() { return player_input_; }
  const qel_settings::controls::AppInput& app_input() const { return app_input_; }
  const std::vector<sdl::Gamepad>& gamepads() const { return gamepads_; }
  const std::deque<AppRequest>& app_requests() const { return *app_requests_; }
  float zoom_remainder() const { return zoom_remainder_; }
  const std::vector<std::pair<float, float>>& taps() const { return taps_; }
  bool relative_mouse() const { return relative_mouse_; }
  bool cursor_hidden() const { return cursor_hidden_; }
  void set_safe_area(std::optional<Area> area) { safe_area_ = area; }
  void set_operation_log(OperationLog log) { operation_log_ = std::move(log); }
  void set_operations(operations::Operations operations) { operations_ = std::move(operations); }
  // Time since the view was made, on its clock.
  double seconds() const;

 private:
  View(const qel_render::gpu::Gpu& gpu, qel_gfx::TextureFormat target, std::uint32_t width,
       std::uint32_t height, Settings settings, Doors doors);

  const qel_settings::Settings& live() const { return settings_->settings(); }
  bool focused() const { return app_input_.focused(); }
  // Events.
  void focus_lost();
  void route_panel_key(const sdl::Event& event);
  void route_game_key(const sdl::Event& event);
  void send_panel_key(const sdl::Event& event);
  void text_input(const std::string& text);
  std::pair<float, float> panel_point(const sdl::Window& window, float x, float y) const;
  void panel_button(const sdl::Window& window, const sdl::Event& event);
  void game_motion(const sdl::Window& window, const sdl::Event& event);
  void game_wheel(const sdl::Event& event);
  void set_pointer(std::optional<std::pair<float, float>> point);
  // Update.
  void read_pad();
  void pad_latch();
  void shortcut_keys();
  void handle_requests(const sdl::Window* window, game::Game* game);
  void operation_results(const AppRequest& request, const Outcome& result, game::Game* game,
                         bool picker_opened);
  void status(game::Game* game, bool picker_was_open);
  void relative_mode(sdl::Window* window, game::Game* game);
  void cursor(sdl::Window* window);
  void clear_touch();
  // Input.
  bool key_held(std::string_view name, const qel_host::ScancodeLatch& taken) const;
  void first_person_turned();
  std::int32_t stick_zoom(double now);
  std::optional<std::pair<float, float>> game_point(float x, float y) const;
  // Render.
  std::pair<Area, bool> output_area() const;
  void set_original_frame(const qel_render::gpu::Gpu& gpu, game::Game& game);
  void set_enhanced_frame(const qel_render::gpu::Gpu& gpu, game::Game& game);
  // Whether the frame draws what the enhanced renderer's buffers do not hold yet (else its
  // drawing is not pushed again), by the still-screen skip's reason, which also says whether it
  // asks for a present.
  bool draws_anew(const game::GameFrame& frame, game::Game& game);
  // How the plain console picture is sampled.
  qel_render::compositor::Filter game_display_filter() const;

  // Picture and drawing.
  std::unique_ptr<GameView> game_view_;
  qel_render::compositor::Compositor compositor_;
  std::unique_ptr<TestScene> scene_;
  std::unique_ptr<SubtitleLayer> subtitles_;
  qel_gfx::Texture game_image_;
  qel_gfx::TextureView game_image_view_;
  std::optional<Layer> game_display_;
  std::optional<qel_gfx::Texture> game_display_texture_;
  // The game display holds the console's encoded values in a linear format, and the pixels
  // it was last given.
  bool game_display_encoded_ = false;
  std::vector<std::uint8_t> game_display_pixels_;
  std::optional<Picture> picture_;
  // The frame last pushed to the enhanced renderer while it is to be shown.
  struct ShownFrame {
    qel_gpu::DisplayInfo display;
    std::string scene;
  };
  std::optional<ShownFrame> shown_frame_;
  bool movie_shown_ = false;
  // What the view's buffers hold and what the picture on show stands for, and the reason it gave
  // the frame pushed last.
  enhanced::StillFrames still_;
  std::optional<enhanced::Still> still_reason_;
  // How the enhanced picture on show was viewed: the renderer's configuration, and where the
  // eyes looked in first person. Another view draws it again.
  struct DrawnView {
    std::optional<enhanced::ViewConfig> config;
    std::optional<qel_settings::look::Angles> look;
    bool operator==(const DrawnView&) const = default;
  };
  DrawnView drawn_view() const;
  std::optional<DrawnView> drawn_view_;
  // The subtitle line the layer was last given.
  std::optional<qel_core::runtime::Subtitle> subtitle_line_;
  // The most the enhanced renderer scales to on this device, and the scale Auto fits to it.
  std::uint32_t most_scale_;
  AutoScale auto_scale_;
  // The scale the frame pushed last is drawn at and the one the window asks for, when Auto
  // chose it; and the same for the picture last presented, until its drawing time is told.
  struct AutoChoice {
    std::uint32_t scale, wanted;
  };
  std::optional<AutoChoice> auto_choice_;
  std::optional<AutoChoice> auto_presented_;
  // When the test scene's next picture is due, on the view's clock.
  Instant next_scene_{};
  // Whether the panel and the overlay showed at the last render, and whether the panel had its
  // turn since.
  std::pair<bool, bool> layers_shown_{};
  bool panel_updated_ = false;
  // Panel, overlay and shared cells.
  std::unique_ptr<SettingsUi> panel_;
  std::unique_ptr<FrameRateUi> overlay_;
  Settings settings_;
  Cell panel_visible_;
  Cell quit_;
  AppRequests app_requests_;
  operations::Operations operations_;
  std::optional<achievements::HostAchievements> achievements_;
  OperationLog operation_log_;
  // Input state.
  std::vector<sdl::Gamepad> gamepads_;
  std::array<bool, 16> pad_{};
  std::array<float, 4> sticks_{};
  qel_host::ScancodeLatch keys_pressed_;
  qel_host::ScancodeLatch game_keys_pressed_;
  qel_settings::controls::AppInput app_input_;
  qel_settings::player::PlayerInput player_input_;
  qel_settings::look::Toggle look_toggle_;
  qel_settings::look::DialogueHiding dialogue_hiding_;
  std::pair<float, float> look_delta_{};
  float zoom_remainder_ = 0;
  bool first_person_request_ = false;
  std::optional<Instant> last_pad_time_;
  qel_core::context::Context context_;
  const MenuTargets* targets_ = nullptr;
  // Touch and assistance.
  qel_assist::touch::Deck deck_;
  std::unique_ptr<DeckDrawing> deck_drawing_;
  std::vector<std::pair<float, float>> taps_;
  // The field of the last frame the game advanced in a field, for mouse clicks on its ground.
  std::optional<qel_core::field::Field> field_;
  std::vector<qel_core::json::Value> assist_commands_;
  std::vector<std::uint8_t> quantity_keys_;
  // Window and flags.
  std::uint32_t width_, height_;
  std::optional<Area> safe_area_;
  Clock clock_;
  Instant created_;
  Instant last_mouse_activity_;
  bool cursor_hidden_ = false;
  bool relative_mouse_ = false;
  bool panel_was_visible_ = false;
  bool needs_present_ = false;
  bool touch_seen_ = false;
  bool asking_for_disc_ = false;
  std::uint8_t asked_disc_ = 0;
  std::uint32_t frames_ran_last_ = 0;
};

}  // namespace qel_host::view
