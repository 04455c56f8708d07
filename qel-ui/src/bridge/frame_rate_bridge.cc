// The frame-rate overlay in the view: its driver's picture uploaded into a texture of its own
// after each frame that drew, the texture made again only for a new physical size.
#include "qel_ui/bridge/frame_rate_bridge.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace qel_ui::bridge {

namespace {

// Seconds to show a notice: nothing below 0 (or not a number), saturating above.
std::uint64_t whole_seconds(double seconds) {
  // Written as a negated comparison so that NaN lands here too: a comparison with NaN is false,
  // and a plain "seconds <= 0" would let it through to the cast.
  if (!(seconds > 0)) return 0;
  // The limit is 2^64, the first double past the type's range, where the cast would be undefined.
  // Below it the cast drops the fraction, so 2.9 gives 2.
  if (seconds >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(seconds);
}

}  // namespace

FrameRateBridge::FrameRateBridge(const qel_render::gpu::Gpu& gpu)
    : device_(gpu.device), queue_(gpu.queue) {}

std::expected<std::unique_ptr<FrameRateBridge>, std::string> FrameRateBridge::create(
    const qel_render::gpu::Gpu& gpu, float scale) {
  std::unique_ptr<FrameRateBridge> made(new FrameRateBridge(gpu));
  // The size callback needs the bridge's address before the bridge is handed out. The object sits
  // on the heap, so moving the unique_ptr to the caller leaves this pointer valid.
  FrameRateBridge* bridge = made.get();
  made->ui_ = overlay::FrameRateUi::create(
      scale,
      [bridge](std::uint32_t width, std::uint32_t height) { bridge->remake(width, height); });
  // The first texture comes from the size callback while FrameRateUi::create runs. The fixed
  // message covers the case where that callback left neither a texture nor an error.
  if (made->texture_error_ || !made->texture_)
    return std::unexpected(made->texture_error_.value_or("no GPU for the overlay's window"));
  return made;
}

void FrameRateBridge::remake(std::uint32_t width, std::uint32_t height) {
  // A refused texture keeps the old one; the next frame reports it.
  if (auto texture = panel_texture(device_, width, height, kOverlayTextureLabel))
    texture_ = std::move(*texture);
  else
    texture_error_ = texture.error();
}

void FrameRateBridge::set_activity(bool fast_forward, bool rewinding) {
  ui_->set_activity(fast_forward, rewinding);
}

void FrameRateBridge::notify_state(bool saving, std::optional<std::string> error, double now) {
  ui_->notify_state(saving, error, overlay::stamp_of(now));
}

void FrameRateBridge::keep_clear(float left, float top, float scale,
                                 std::span<const qel_host::view::DeckWidget> widgets) {
  std::vector<overlay::ClearRect> rects;
  rects.reserve(widgets.size());
  for (const qel_host::view::DeckWidget& w : widgets)
    rects.push_back({w.left, w.top, w.width, w.height});
  ui_->keep_clear(left, top, scale, rects);
}

void FrameRateBridge::notify(std::uint32_t kind, const std::string& title,
                             const std::string& detail,
                             const std::optional<std::vector<std::uint8_t>>& badge, double seconds,
                             double now) {
  // The clamp keeps the cast to a signed int in range: kind 4294967295 becomes 1073741824 instead
  // of a negative number.
  const auto index = static_cast<int>(std::min<std::uint32_t>(kind, 1u << 30));
  ui_->notify(static_cast<overlay::NoticeKind>(index), title, detail, badge, whole_seconds(seconds),
              overlay::stamp_of(now));
}

// Drawing comes first because it may call remake(). A texture error from there is then returned by
// this same call, ahead of the draw's own result, and the exchange clears it so that it is
// reported once.
std::expected<void, std::string> FrameRateBridge::frame(double now, float scale, bool show_fps) {
  auto drawn = ui_->frame(overlay::stamp_of(now), scale, show_fps);
  if (texture_error_) return std::unexpected(*std::exchange(texture_error_, std::nullopt));
  if (!drawn) return std::unexpected(drawn.error().message);
  // No new picture: the texture still holds the last one uploaded, so this is a success with
  // nothing to copy.
  if (!*drawn) return {};
  // The texture is set by now, since create() refuses a bridge without one and remake() replaces
  // it but does not clear it.
  return upload(device_, queue_, *texture_, ui_->picture());
}

std::optional<qel_host::view::Layer> FrameRateBridge::texture() const {
  if (!texture_) return std::nullopt;
  // The size is read from the texture itself, so after a refused remake the layer still describes
  // the old texture it points to.
  const qel_gfx::Extent size = texture_->texture.size();
  return qel_host::view::Layer{texture_->view, size.width, size.height};
}

OverlayFactory overlay_factory(const qel_render::gpu::Gpu& gpu) {
  // The GPU handles are captured by value, so the factory does not depend on the caller's
  // reference after this returns.
  return
      [gpu](
          float scale) -> std::expected<std::unique_ptr<qel_host::view::FrameRateUi>, std::string> {
        auto made = FrameRateBridge::create(gpu, scale);
        if (!made) return std::unexpected(made.error());
        return std::unique_ptr<qel_host::view::FrameRateUi>(std::move(*made));
      };
}

}  // namespace qel_ui::bridge
