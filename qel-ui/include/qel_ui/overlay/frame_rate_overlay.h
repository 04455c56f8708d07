#pragma once

// The frame-rate overlay drawn over the game picture: a row of up to three status chips (the
// frame counter, fast-forward, rewind) and below it a notice card with an icon or a badge
// picture, a title and an optional detail. It takes no input and has no animation: what it
// shows follows from its properties, which only its bridge writes.
//
// `FrameRateOverlay::create(window)` builds the overlay into a transparent
// window its bridge made (304 x 110 at its preferred size), hidden until `show`; its `properties`
// (`counter`, `show_fps`, `fast_forward`, `rewinding`, `notice`, `notice_kind`, `notice_badge`,
// `notice_title`, `notice_detail`) and the computed `has_badge` and `two_lines`. The chip row packs
// the 88-wide counter (monospace, centred at its own size, never clipped) and the 32-wide fast-
// forward and rewind chips from the left, 6 apart; the notice card sits under them (or at the top
// alone): one line as wide as its icon and title need, or full width and 72 high with the detail,
// or with the 52-pixel badge in its gold frame. `make_hud_chip`, `make_hud_text`, `make_hud_icon`
// are its parts.

#include <cstdint>
#include <memory>
#include <string>

#include "qel_toolkit/element.h"
#include "qel_toolkit/image.h"
#include "qel_toolkit/property.h"
#include "qel_toolkit/window.h"
#include "qel_ui/widgets/icon.h"

namespace qel_ui::overlay {

inline constexpr float kOverlayWidth = 304, kOverlayHeight = 110;
inline constexpr const char* kNoRate = "\u2014 FPS";

// The chips' parts.
inline constexpr std::uint32_t kChipFill = 0xF014171C, kChipBorder = 0x24FFFFFF;
inline constexpr float kChipRadius = 8;
inline constexpr std::uint32_t kHudTextColor = 0xEBFFFFFF;
inline constexpr float kHudTextSize = 13;
inline constexpr int kHudTextWeight = 600;
inline constexpr float kCounterWidth = 88, kIconChipSide = 32, kChipHeight = 32, kChipSpacing = 6;
inline constexpr const char* kFastForwardPath = "M3 5 L11 12 L3 19 Z M13 5 L21 12 L13 19 Z";
inline constexpr const char* kRewindPath = "M11 5 L3 12 L11 19 Z M21 5 L13 12 L21 19 Z";

// The notice card's kind icons, by `notice_kind` (anything else is the check mark).
inline constexpr const char* kCheckPath = "M5 12.5 L10 17 L19 7.5";
inline constexpr const char* kAlertPath =
    "M12 3.5 A8.5 8.5 0 1 1 11.99 3.5 Z M12 7.8 L12 12.6 M12 16 L12 16.1";
inline constexpr const char* kTrophyPath =
    "M7 4 L17 4 L17 9 A5 5 0 0 1 7 9 Z M7 6 L4.5 6 A3 3 0 0 0 7.8 11.6 M17 6 L19.5 6 A3 3 0 0 1 "
    "16.2 11.6 M12 14 L12 17.5 M9 17.5 L15 17.5 L15.5 20 L8.5 20 Z";
inline constexpr const char* kInfoPath =
    "M12 3.5 A8.5 8.5 0 1 1 11.99 3.5 Z M12 11 L12 16.5 M12 7.6 L12 7.7";
inline constexpr std::uint32_t kSuccessColor = 0xFF8FD9A8, kFailureColor = 0xFFFFA3A3,
                               kGold = 0xFFF0C75E;
inline constexpr std::uint32_t kBadgeFrameColor = 0x80F0C75E;  // the gold at half opacity
inline constexpr std::uint32_t kDetailColor = 0xA8FFFFFF;
inline constexpr float kDetailSize = 12;
inline constexpr int kKindSuccess = 0, kKindFailure = 1, kKindAchievement = 2, kKindInfo = 3;

// A chip's box: #14171CF0, a 1-pixel #FFFFFF24 border, radius 8, holding `child`.
qel_toolkit::ElementPtr make_hud_chip(qel_toolkit::ElementPtr child = {});
// The chips' text: #FFFFFFEB, 13 pixels at weight 600, centred vertically, read as text.
qel_toolkit::ElementPtr make_hud_text();
// A chip's icon: the panel's line icon in #FFFFFFEB unless its colour is bound.
widgets::Icon make_hud_icon(std::string path);

// The frame counter's chip, 88 x 32: `counter` in monospace, centred both ways and never
// clipped (a wider text spills over both edges).
qel_toolkit::ElementPtr make_counter_chip(qel_toolkit::Property<std::string> counter);
// A 32 x 32 chip with a 16-pixel icon 8 in from each side, named by `label`.
qel_toolkit::ElementPtr make_icon_chip(const char* path, const char* label);

// The overlay's interface. The fields are property handles: the bridge writes them and reads
// back `notice`, `show_fps`, `fast_forward` and `rewinding`.
struct OverlayProperties {
  qel_toolkit::Property<std::string> counter{std::string(kNoRate)};
  qel_toolkit::Property<bool> show_fps{false}, fast_forward{false}, rewinding{false};
  qel_toolkit::Property<std::string> notice;  // the card shows while it is not empty
  qel_toolkit::Property<int> notice_kind{kKindSuccess};
  qel_toolkit::Property<qel_toolkit::ImagePtr> notice_badge;
  qel_toolkit::Property<std::string> notice_title, notice_detail;
};

class FrameRateOverlay {
 public:
  // Builds the overlay into a window the bridge made (transparent, 304 x 110 logical pixels
  // at its preferred size); the window must outlive it. The tree stays hidden until show.
  static std::unique_ptr<FrameRateOverlay> create(qel_toolkit::Window& window);
  // Takes the overlay's tree out of the window.
  ~FrameRateOverlay();
  FrameRateOverlay(const FrameRateOverlay&) = delete;
  FrameRateOverlay& operator=(const FrameRateOverlay&) = delete;

  void show();

  OverlayProperties properties;
  // Computed: the card shows the badge; the card has a detail line.
  const qel_toolkit::Property<bool>& has_badge() const { return has_badge_; }
  const qel_toolkit::Property<bool>& two_lines() const { return two_lines_; }
  // The overlay's top element (the chip row and the card's slot), for tests.
  const qel_toolkit::ElementPtr& root() const { return root_; }

 private:
  explicit FrameRateOverlay(qel_toolkit::Window& window);
  qel_toolkit::Window& window_;
  qel_toolkit::Property<bool> has_badge_, two_lines_;
  qel_toolkit::ElementPtr root_;
};

}  // namespace qel_ui::overlay
