#pragma once

// The frame-rate overlay in the view: `qel_host::view::FrameRateUi` over the overlay's driver,
// its picture uploaded into a texture of its own after each frame that drew, made again only
// for a new physical size. `overlay_factory` is what `qel_desktop::Host::create` hands the view.
//
// `FrameRateBridge`, the view's `qel_host::view::FrameRateUi` door over the
// overlay's driver: its picture uploaded into the "frame-rate overlay" texture after each frame
// that drew, a new texture only for a new physical size (a refused one is the next frame's error),
// the door's `keep_clear` the driver's over the widgets' rectangles, its times and seconds in
// double turned into stamps (nothing below 0, saturating above). `overlay_factory` is what
// `qel_desktop::Host::create` hands the view as `Doors::overlay`.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "qel_gfx/gfx.h"
#include "qel_host/view_doors.h"
#include "qel_render/gpu.h"
#include "qel_ui/bridge/panel_bridge.h"
#include "qel_ui/overlay/frame_rate_ui.h"

namespace qel_ui::bridge {

inline constexpr const char* kOverlayTextureLabel = "frame-rate overlay";

class FrameRateBridge final : public qel_host::view::FrameRateUi {
 public:
  static std::expected<std::unique_ptr<FrameRateBridge>, std::string> create(
      const qel_render::gpu::Gpu& gpu, float scale);
  FrameRateBridge(const FrameRateBridge&) = delete;
  FrameRateBridge& operator=(const FrameRateBridge&) = delete;

  void set_activity(bool fast_forward, bool rewinding) override;
  std::pair<bool, bool> activity() const override { return ui_->activity(); }
  void notify_state(bool saving, std::optional<std::string> error, double now) override;
  std::optional<std::string> notice() const override { return ui_->notice(); }
  void keep_clear(float left, float top, float scale,
                  std::span<const qel_host::view::DeckWidget> widgets) override;
  std::expected<void, std::string> frame(double now, float scale, bool show_fps) override;
  bool showing() const override { return ui_->visible(); }
  std::optional<qel_host::view::Layer> texture() const override;
  void notify(std::uint32_t kind, const std::string& title, const std::string& detail,
              const std::optional<std::vector<std::uint8_t>>& badge, double seconds,
              double now) override;

  overlay::FrameRateUi& ui() { return *ui_; }
  const PanelTexture& overlay_texture() const { return *texture_; }

 private:
  explicit FrameRateBridge(const qel_render::gpu::Gpu& gpu);
  void remake(std::uint32_t width, std::uint32_t height);

  qel_gfx::Device device_;
  qel_gfx::Queue queue_;
  std::optional<PanelTexture> texture_;  // made with the driver's first size
  std::optional<std::string> texture_error_;
  std::unique_ptr<overlay::FrameRateUi> ui_;
};

using OverlayFactory =
    std::function<std::expected<std::unique_ptr<qel_host::view::FrameRateUi>, std::string>(float)>;
OverlayFactory overlay_factory(const qel_render::gpu::Gpu& gpu);

}  // namespace qel_ui::bridge
