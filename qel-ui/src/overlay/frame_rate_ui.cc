// The overlay's driver: its window, the frame-rate measurement, the notice queue and the width
// kept clear of touch controls.
#include "qel_ui/overlay/frame_rate_ui.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

#include "qel_toolkit/animation.h"

namespace qel_ui::overlay {

using namespace qel_toolkit;

namespace {

constexpr std::uint32_t kNanosPerSecond = 1'000'000'000;
constexpr const char* kPngSignature = "\x89PNG\r\n\x1a\n";

// A scale the window can use: a positive finite number, at most 16 (a bigger one would ask
// for a picture no GPU holds).
float usable_scale(float scale) {
  // The finite test also catches NaN. So 0, -2 and NaN give 1, and 20 gives 16.
  if (!std::isfinite(scale) || scale <= 0) return 1;
  return std::min(scale, 16.0f);
}

// a - b for a >= b.
Stamp since(Stamp a, Stamp b) {
  if (a.nanos >= b.nanos) return {a.seconds - b.seconds, a.nanos - b.nanos};
  // Borrows a second when the nanoseconds would go below zero: {5, 100} minus {3, 200} is {1,
  // 999999900}. The addition comes first, so the unsigned value does not wrap.
  return {a.seconds - b.seconds - 1, a.nanos + kNanosPerSecond - b.nanos};
}

// Needs four bytes, most significant first, as PNG stores its integers: 0, 0, 1, 0 gives 256.
std::uint32_t big_endian(std::span<const std::uint8_t> bytes) {
  return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
         std::uint32_t(bytes[2]) << 8 | bytes[3];
}

}  // namespace

// Converts without an out-of-range cast. The negated test turns NaN, zero and negative times into
// the zero stamp, and from 2^64 seconds up the result is kLastStamp. 2.5 becomes {2, 500000000};
// the cap keeps the nanoseconds below a full second.
Stamp stamp_of(double seconds) {
  if (!(seconds > 0)) return {};
  if (seconds >= 18446744073709551616.0) return kLastStamp;
  double whole = std::floor(seconds);
  auto nanos =
      static_cast<std::uint32_t>(std::min((seconds - whole) * 1e9, double(kNanosPerSecond - 1)));
  return {static_cast<std::uint64_t>(whole), nanos};
}

// Compares by subtracting, since the sum itself could wrap round; a deadline too far off becomes
// kLastStamp.
Stamp later(Stamp now, std::uint64_t seconds) {
  if (seconds > std::numeric_limits<std::uint64_t>::max() - now.seconds) return kLastStamp;
  return {now.seconds + seconds, now.nanos};
}

// A length of 101 at scale 1.5 is 151.5 and rounds to 152. The result is at least 1, also for NaN,
// and stops at the largest 32-bit value.
std::uint32_t hud_size(float length, float scale) {
  double v = std::round(double(length) * double(scale));
  if (!(v >= 1)) return 1;
  if (v >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(v);
}

// Checks the header before decoding, so an oversized picture is turned down by its stated size.
// The 24 bytes are the signature (8), the chunk's length and name (4 + 4), and the width and
// height (4 + 4). Whatever fails here yields an empty image, and the notice appears without a
// badge.
ImagePtr badge_image(const std::optional<std::vector<std::uint8_t>>& bytes) {
  if (!bytes || bytes->size() < 24) return {};
  std::span<const std::uint8_t> b(*bytes);
  if (!std::equal(b.begin(), b.begin() + 8, reinterpret_cast<const std::uint8_t*>(kPngSignature)))
    return {};
  if (b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') return {};
  std::uint32_t width = big_endian(b.subspan(16, 4)), height = big_endian(b.subspan(20, 4));
  if (width < 1 || width > kMaxBadgeSide || height < 1 || height > kMaxBadgeSide) return {};
  auto decoded = Image::decode_png(b, kMaxBadgeSide);
  return decoded ? *decoded : ImagePtr{};
}

FrameRateUi::FrameRateUi(SizeChanged size_changed)
    : size_changed_(std::move(size_changed)), toolkit_origin_ms_(Clock::current().peek()) {}

// The overlay must exist before resize and show run, and the size is set before the root becomes
// visible.
std::unique_ptr<FrameRateUi> FrameRateUi::create(float scale, SizeChanged size_changed) {
  std::unique_ptr<FrameRateUi> made(new FrameRateUi(std::move(size_changed)));
  made->overlay_ = FrameRateOverlay::create(made->window_);
  made->resize(scale);
  made->overlay_->show();
  return made;
}

void FrameRateUi::resize(float scale) {
  scale = usable_scale(scale);
  std::uint32_t width = hud_size(width_, scale), height = hud_size(kOverlayHeight, scale);
  // The callback hears about changes in pixel size alone, while the window is resized regardless,
  // because the scale can change when the pixels do not.
  if (width != width_px_ || height != height_px_) {
    if (size_changed_) size_changed_(width, height);
  }
  width_px_ = width;
  height_px_ = height;
  window_.resize(width, height, scale);  // asks for a redraw
}

// Replaces whatever is on display and starts its time from now, so a notice that waited in the
// queue still gets its full duration.
void FrameRateUi::show(const Queued& notice, Stamp now) {
  OverlayProperties& p = overlay_->properties;
  p.notice_title.set(notice.title);
  p.notice_detail.set(notice.detail);
  p.notice_badge.set(notice.badge);
  p.notice.set(notice.detail.empty() ? notice.title : notice.title + ": " + notice.detail);
  p.notice_kind.set(static_cast<int>(notice.kind));
  notice_until_ = later(now, notice.seconds);
}

void FrameRateUi::notify(NoticeKind kind, const std::string& title, const std::string& detail,
                         const std::optional<std::vector<std::uint8_t>>& badge,
                         std::uint64_t seconds, Stamp now) {
  Queued notice{title, detail, badge_image(badge), seconds, kind};
  // An unset notice_until_ means that nothing is on display. Later notices wait their turn, and
  // frame takes them out in order.
  if (!notice_until_)
    show(notice, now);
  else
    queue_.push_back(std::move(notice));
}

// Goes straight to show, past the queue: the result of a save or load replaces the current notice
// at once, and the waiting ones stay queued.
void FrameRateUi::notify_state(bool saving, const std::optional<std::string>& error, Stamp now) {
  if (error) {
    show({std::string("Could not ") + (saving ? "save" : "load") + " state",
          *error,
          {},
          kFailedSeconds,
          NoticeKind::Failure},
         now);
  } else {
    show({std::string("State ") + (saving ? "saved" : "loaded"),
          {},
          {},
          kSavedSeconds,
          NoticeKind::Success},
         now);
  }
}

void FrameRateUi::set_activity(bool fast_forward, bool rewinding) {
  overlay_->properties.fast_forward.set(fast_forward);
  overlay_->properties.rewinding.set(rewinding);
}

std::pair<bool, bool> FrameRateUi::activity() const {
  return {overlay_->properties.fast_forward.peek(), overlay_->properties.rewinding.peek()};
}

void FrameRateUi::measure(Stamp now) {
  // Starts over on the first frame, when the clock runs backwards, or after a gap of more than a
  // second, so that a pause does not count as a low rate. The starting frame is not counted, as it
  // marks the beginning of the first interval.
  const bool restart = !fps_since_ || now < last_frame_ || since(now, last_frame_) > Stamp{1, 0};
  if (restart) {
    fps_since_ = now;
    frames_ = 0;
    overlay_->properties.counter.set(kNoRate);
  } else if (frames_ < std::numeric_limits<std::uint32_t>::max()) {
    frames_++;
  }
  last_frame_ = now;
  Stamp measured = since(now, *fps_since_);
  if (measured.seconds >= 1) {
    // Divides by the time really elapsed: 90 frames in 1.5 seconds give 60. The current frame ends
    // this period and begins the next one.
    double rate = frames_ / (double(measured.seconds) + measured.nanos / 1e9);
    // The default rounding mode sends an exact half to the even neighbour.
    std::fesetround(FE_TONEAREST);
    auto whole = static_cast<std::uint64_t>(std::nearbyint(rate));
    overlay_->properties.counter.set(std::to_string(whole) + " FPS");
    fps_since_ = now;
    frames_ = 0;
  }
}

std::int64_t FrameRateUi::toolkit_ms(Stamp now) const {
  // Far enough for any session, small enough never to overflow.
  const std::uint64_t seconds = std::min<std::uint64_t>(now.seconds, 1'000'000'000'000ull);
  // Whole milliseconds on top of the toolkit clock's value at construction: {2, 345678900} adds
  // 2345.
  return toolkit_origin_ms_ + static_cast<std::int64_t>(seconds * 1000 + now.nanos / 1'000'000);
}

std::expected<bool, Error> FrameRateUi::frame(Stamp now, float scale, bool show_fps) {
  OverlayProperties& p = overlay_->properties;
  p.show_fps.set(show_fps);
  // Expiry is handled before the visibility test below, so a queued notice appears in the same
  // frame in which the old one ends.
  if (notice_until_ && now >= *notice_until_) {
    notice_until_.reset();
    p.notice.set(std::string());
    if (!queue_.empty()) {
      Queued next = std::move(queue_.front());
      queue_.pop_front();
      show(next, now);
    }
  }
  // Compares the limited scale, since that is what the window was given. With the raw value, a
  // scale of 20 would cause a resize in each frame.
  if (usable_scale(scale) != window_.scale_factor()) resize(scale);
  if (show_fps) {
    measure(now);
  } else {
    // Forgetting the start makes measure begin afresh when the counter is switched on again.
    fps_since_.reset();
    frames_ = 0;
    last_frame_ = now;
  }
  // Drawn afresh as soon as something shows again.
  if (!visible()) {
    window_.request_redraw();
    return false;
  }
  return window_.update(toolkit_ms(now));
}

void FrameRateUi::keep_clear(float left, float top, float scale,
                             std::span<const ClearRect> controls) {
  float limit = kOverlayWidth;
  for (const ClearRect& c : controls) {
    // Skips controls that do not overlap the overlay's strip vertically. Being negated, the test
    // also skips one whose y is NaN.
    if (!(c.y < top + kOverlayHeight * scale && c.y + c.height > top)) continue;
    // From window pixels to logical units: with left 0 and scale 2, a control at x = 600 leaves
    // 300 less the gap. The nearest control decides, and the clamp below keeps the minimum width
    // even if that overlaps it.
    float candidate = (c.x - left) / scale - kTouchGap;
    if (std::isnan(candidate)) continue;
    limit = std::min(limit, candidate);
  }
  float width = std::round(std::clamp(limit, kMinOverlayWidth, kOverlayWidth));
  if (width != width_) {
    width_ = width;
    resize(window_.scale_factor());
  }
}

void FrameRateUi::set_width(float logical_width) {
  if (std::isnan(logical_width)) return;
  float width = std::round(std::clamp(logical_width, kMinOverlayWidth, kOverlayWidth));
  if (width != width_) {
    width_ = width;
    resize(window_.scale_factor());
  }
}

bool FrameRateUi::visible() const {
  const OverlayProperties& p = overlay_->properties;
  // Goes by the deadline rather than the text, as notify and notice do.
  return p.show_fps.peek() || p.fast_forward.peek() || p.rewinding.peek() || notice_until_;
}

std::optional<std::string> FrameRateUi::notice() const {
  if (!notice_until_) return std::nullopt;
  return overlay_->properties.notice.peek();
}

}  // namespace qel_ui::overlay
