#pragma once

// The settings panel as the desktop view hosts it: the panel in a toolkit window of the
// bridge's own, drawn on the CPU and uploaded into a GPU texture ("settings panel") that the
// view composes over its frame, fed the view's pointer, key and pad input, bound to the
// settings service, handing the panel's requests to the host's handlers and showing the
// host's status. The view's door is `qel_host::view::SettingsUi`; `panel_factory` is what the
// desktop host hands the view.
//
// `PanelBridge`, the view's `qel_host::view::SettingsUi` door: the panel in a
// toolkit window of its own, drawn on the CPU and uploaded into the "settings panel" texture
// (RGBA8, sides raised to 1; "no GPU for the panel's window: …" when the device refuses it),
// `resize` (a new texture only for a new physical size; `wide_layout` from 560 logical pixels
// across), `update` (true when it drew), the view's events and `PanelProperties` carried both ways
// at each call (they are the host's status setters, with `set_achievements`, `set_pointer_touch`,
// `set_ra_offered` and `set_error` of the door and the headset's setters beside), the host's clock
// counted on from the toolkit's, the request queues filled through `host_requests.h`,
// `ask_for_disc` (the error bar's text, then the Saves section). `panel_factory` is what
// `qel_desktop::Host::create` hands the view (its panel holds `panel_cards`); `set_clipboard` and
// `sdl_clipboard` the host's clipboard.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "qel_gfx/gfx.h"
#include "qel_host/clock.h"
#include "qel_host/view_doors.h"
#include "qel_render/gpu.h"
#include "qel_settings/service.h"
#include "qel_toolkit/window.h"
#include "qel_ui/bridge/panel_input.h"
#include "qel_ui/bridge/settings_cell.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::bridge {

// The About section's version, the number the desktop program's --version prints.
inline constexpr const char* kVersion = "1.23";
inline constexpr const char* kTextureLabel = "settings panel";

// The host's clipboard, which the panel's text fields copy to and paste from.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual std::optional<std::string> text() const = 0;
  virtual void set_text(const std::string& text) = 0;
};
// Replaces the thread's host clipboard. Until one is set the panel copies nowhere and pastes
// nothing; the selection clipboard never holds anything.
void set_clipboard(std::unique_ptr<Clipboard> clipboard);
// The desktop's clipboard, over SDL's.
std::unique_ptr<Clipboard> sdl_clipboard();

// The texture the panel is drawn into: RGBA8, each side raised to 1, one view over it.
struct PanelTexture {
  qel_gfx::Texture texture;
  qel_gfx::TextureView view;
};
// "no GPU for the panel's window: …" when the device refuses it.
std::expected<PanelTexture, std::string> panel_texture(qel_gfx::Device device, std::uint32_t width,
                                                       std::uint32_t height,
                                                       const char* label = kTextureLabel);
// Writes a toolkit picture into the texture (what fits of it); the device's refusal as text.
std::expected<void, std::string> upload(qel_gfx::Device device, qel_gfx::Queue queue,
                                        const PanelTexture& texture,
                                        const qel_toolkit::Frame& frame);

class PanelBridge final : public qel_host::view::SettingsUi {
 public:
  // The panel at width x height physical pixels and the display's scale (physical pixels per
  // logical one), shown; it reads the host's clock for its timers and animations.
  static std::expected<std::unique_ptr<PanelBridge>, std::string> create(
      const qel_render::gpu::Gpu& gpu, std::shared_ptr<qel_settings::SettingsService> settings,
      std::uint32_t width, std::uint32_t height, float scale, qel_host::Clock clock,
      panel::PanelSlots slots = {});
  ~PanelBridge() override;
  PanelBridge(const PanelBridge&) = delete;
  PanelBridge& operator=(const PanelBridge&) = delete;

  // The view's door.
  qel_host::view::PanelProperties& properties() override { return props_; }
  void on_close(std::function<void()> handler) override;
  void on_quit(std::function<void()> handler) override;
  void on_app_request(qel_host::view::AppRequests queue) override;
  void on_import_disc(std::function<void()> handler) override;
  void cancel_pointer() override;
  bool cancel_dialog() override;
  bool listen_key(const std::string& code, bool down) override;
  bool text_editor_focused() const override;
  void gamepad(const std::array<bool, 16>& pad, const std::array<float, 4>& sticks,
               double now) override;
  void ask_for_disc(std::uint8_t number) override;
  void set_pointer_touch(bool touch) override;
  void pointer(const qel_host::view::PanelPointerEvent& event) override;
  void key(const qel_host::view::PanelKeyEvent& event) override;
  void resize(std::uint32_t width, std::uint32_t height, float scale) override;
  std::expected<bool, std::string> render() override;
  std::optional<qel_host::view::Layer> texture() const override;
  std::pair<std::uint32_t, std::uint32_t> size() const override { return {width_, height_}; }
  void refresh_languages(const qel_settings::Settings& settings) override;
  void set_ra_offered(bool offered) override;
  void on_achievements_request(qel_host::achievements::Requests queue) override;
  void set_error(const std::string& text) override;
  void set_achievements(const qel_host::achievements::PanelView& view) override;

  // Runs timers and animations and draws into the texture when something shown changed or an
  // animation runs: true when it drew.
  std::expected<bool, std::string> update();
  float scale_factor() const { return window_.scale_factor(); }
  // A binding capture runs.
  bool listening() const;
  void set_in_headset(bool in_headset);
  // The host's status that the view's record does not carry.
  void set_first_person_headset(bool on);
  void set_passthrough_offered(bool offered);
  void set_japanese_offered(bool offered, const qel_settings::Settings& settings);

  panel::SettingsPanel& panel() { return *panel_; }
  qel_toolkit::Window& window() { return window_; }
  const PanelTexture& panel_texture() const { return texture_; }

 private:
  PanelBridge(const qel_render::gpu::Gpu& gpu, SettingsCell settings, PanelTexture texture,
              qel_host::Clock clock);
  std::int64_t now_ms() const;
  void place(std::uint32_t width, std::uint32_t height, float scale);
  // The view's property writes into the panel, then the panel's values back.
  void sync();

  qel_toolkit::Window window_;  // outlives the panel, whose tree it holds
  std::shared_ptr<panel::SettingsPanel> panel_;
  SettingsCell settings_;
  qel_gfx::Device device_;
  qel_gfx::Queue queue_;
  PanelTexture texture_;
  std::optional<std::string> texture_error_;  // a resize's texture the device refused
  qel_host::Clock clock_;
  // The toolkit's clock never goes back: the host's time counts on from where it stood.
  qel_host::Instant host_origin_{};
  std::int64_t toolkit_origin_ms_ = 0;
  std::uint32_t width_ = 1, height_ = 1;
  qel_host::view::PanelProperties props_, carried_;
  std::uint32_t modifier_keys_ = 0;  // the held modifier keys, a bit per PanelKey
  std::optional<PanelInput> input_;  // over the window and the panel, made with the panel
};

// The whole panel's slots: the cards, the navigation, the header buttons, the error bar and the
// quit dialog, as the window's and the headset's panels show them.
panel::PanelSlots panel_slots();

using PanelFactory =
    std::function<std::expected<std::unique_ptr<qel_host::view::SettingsUi>, std::string>(
        std::uint32_t, std::uint32_t, float)>;
// The view's panel door over this GPU, these settings and this clock.
PanelFactory panel_factory(const qel_render::gpu::Gpu& gpu,
                           std::shared_ptr<qel_settings::SettingsService> settings,
                           qel_host::Clock clock);

}  // namespace qel_ui::bridge
