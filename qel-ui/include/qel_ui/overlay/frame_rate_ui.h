#pragma once

// The overlay's driver: its window, the frame-rate measurement, the notice queue and the
// width kept clear of touch controls. It draws into the window's frame; whoever shows the
// picture (the GPU bridge) is told of each new physical size and takes the frame after a
// `frame` that drew.
//
// `FrameRateUi`, the overlay's driver without the GPU: the window sized by
// `hud_size` (304 or the width kept clear, 200 to 304, by 110, at the scale; a new size told to
// `SizeChanged`), `frame` (the notice's end and the next queued one, the frame rate measured over
// whole seconds, restarted after a gap of more than 1 s, "— FPS" until then, halves to even;
// drawing only while something shows), `notify` (queued behind the active notice, unbounded),
// `notify_state` ("State saved", "Could not load state", at once, the queue kept), `keep_clear`,
// `set_width`, `badge_image` (PNG bytes of 1 to 512 a side that decode, else no badge). Times are
// `Stamp`s (seconds and nanoseconds, ends saturating). `bench_overlay` times a frame with nothing
// shown and one with a new counter text under a two-line notice. Tests (`tests/overlay/`) check
// element rectangles and pixels and the goldens in `tests/overlay/golden`.

#include <compare>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qel_toolkit/image.h"
#include "qel_toolkit/types.h"
#include "qel_toolkit/window.h"
#include "qel_ui/overlay/frame_rate_overlay.h"

namespace qel_ui::overlay {

inline constexpr float kMinOverlayWidth = 200;
inline constexpr float kTouchGap = 8;
inline constexpr std::uint32_t kMaxBadgeSide = 512;
inline constexpr std::uint64_t kSavedSeconds = 4, kFailedSeconds = 8;

// A time since the caller's fixed start.
struct Stamp {
  std::uint64_t seconds = 0;
  std::uint32_t nanos = 0;  // below 1,000,000,000
  friend auto operator<=>(const Stamp&, const Stamp&) = default;
};
inline constexpr Stamp kLastStamp{~std::uint64_t{0}, 999'999'999};
// Seconds as a stamp: nothing below 0 (or not a number), the last stamp beyond the range.
Stamp stamp_of(double seconds);
// now + seconds, the nanoseconds kept; the last stamp when it overflows.
Stamp later(Stamp now, std::uint64_t seconds);

enum class NoticeKind : int { Success = 0, Failure = 1, Achievement = 2, Info = 3 };

// length x scale rounded (halves away from zero), at least 1, at most the u32 range.
std::uint32_t hud_size(float length, float scale);
// A badge only from PNG bytes whose header says 1 to 512 pixels a side and that decode.
qel_toolkit::ImagePtr badge_image(const std::optional<std::vector<std::uint8_t>>& bytes);

// A touch control's rectangle in physical window pixels.
struct ClearRect {
  float x = 0, y = 0, width = 0, height = 0;
};

class FrameRateUi {
 public:
  // Told the new physical size before the window takes it.
  using SizeChanged = std::function<void(std::uint32_t width, std::uint32_t height)>;
  static std::unique_ptr<FrameRateUi> create(float scale, SizeChanged size_changed = {});
  FrameRateUi(const FrameRateUi&) = delete;
  FrameRateUi& operator=(const FrameRateUi&) = delete;

  // Once per host frame; true when it drew the window's frame afresh.
  std::expected<bool, qel_toolkit::Error> frame(Stamp now, float scale, bool show_fps);
  void notify(NoticeKind kind, const std::string& title, const std::string& detail,
              const std::optional<std::vector<std::uint8_t>>& badge, std::uint64_t seconds,
              Stamp now);
  // A state save or load: shown at once in place of any notice; the queue waits.
  void notify_state(bool saving, const std::optional<std::string>& error, Stamp now);
  void set_activity(bool fast_forward, bool rewinding);
  std::pair<bool, bool> activity() const;
  // Narrows the overlay to stay 8 logical pixels clear of the controls that share its band;
  // left and top are its corner, all in physical pixels.
  void keep_clear(float left, float top, float scale, std::span<const ClearRect> controls);
  void set_width(float logical_width);
  void resize(float scale);
  bool visible() const;
  std::optional<std::string> notice() const;
  std::pair<std::uint32_t, std::uint32_t> size() const { return {width_px_, height_px_}; }
  float width() const { return width_; }

  const qel_toolkit::Frame& picture() const { return window_.frame(); }
  std::uint64_t frames_drawn() const { return window_.frames_drawn(); }
  FrameRateOverlay& overlay() { return *overlay_; }

 private:
  struct Queued {
    std::string title, detail;
    qel_toolkit::ImagePtr badge;
    std::uint64_t seconds = 0;
    NoticeKind kind = NoticeKind::Success;
  };
  FrameRateUi(SizeChanged size_changed);
  void show(const Queued& notice, Stamp now);
  void measure(Stamp now);
  std::int64_t toolkit_ms(Stamp now) const;

  qel_toolkit::Window window_;  // outlives the overlay, whose tree it holds
  std::unique_ptr<FrameRateOverlay> overlay_;
  SizeChanged size_changed_;
  std::deque<Queued> queue_;
  Stamp last_frame_;
  std::optional<Stamp> fps_since_, notice_until_;
  std::uint32_t frames_ = 0;
  float width_ = kOverlayWidth;
  std::uint32_t width_px_ = 1, height_px_ = 1;
  std::int64_t toolkit_origin_ms_ = 0;
};

}  // namespace qel_ui::overlay
