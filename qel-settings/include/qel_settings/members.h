#pragma once

// The settings' own small records and choices: how the picture fills the window, headset and
// touch assistance, dialogue auto-advance, and the choices of sound, battles, text and voices.
// Their JSON forms and one-line texts come from their forms (qel_settings/form.h).

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "qel_settings/form.h"

namespace qel_settings {

// The game's own sound mode; the value's number is the game's sound-mode number.
enum class AudioOutput : std::uint8_t { Mono, Stereo, Wide };
// How the game picture is sized in the window.
enum class Scale : std::uint8_t { Fit, Integer, Stretch };
// How the picture is sampled when it is sized.
enum class Filter : std::uint8_t { Nearest, Linear };
// What aims the headset pointer.
enum class XrPointer : std::uint8_t { Eye, Head, LeftHand, RightHand };
// Where random battles may start.
enum class RandomBattles : std::uint8_t { NotWhilePlatforming, Original };
// How often random battles start.
enum class EncounterRate : std::uint8_t { Original, Half };
// How fast dialogue text is printed.
enum class TextSpeed : std::uint8_t { Original, Fast, Instant };
// The language of the game's voices.
enum class Voices : std::uint8_t { English, Japanese };

inline constexpr std::array<std::string_view, 3> kAudioOutputNames{"Mono", "Stereo", "Wide"};
inline constexpr std::array<std::string_view, 3> kScaleNames{"Fit", "Integer", "Stretch"};
inline constexpr std::array<std::string_view, 2> kFilterNames{"Nearest", "Linear"};
inline constexpr std::array<std::string_view, 4> kXrPointerNames{"Eye", "Head", "LeftHand",
                                                                 "RightHand"};
inline constexpr std::array<std::string_view, 2> kRandomBattlesNames{"NotWhilePlatforming",
                                                                     "Original"};
inline constexpr std::array<std::string_view, 2> kEncounterRateNames{"Original", "Half"};
inline constexpr std::array<std::string_view, 3> kTextSpeedNames{"Original", "Fast", "Instant"};
inline constexpr std::array<std::string_view, 2> kVoicesNames{"English", "Japanese"};

constexpr std::span<const std::string_view> names(AudioOutput) { return kAudioOutputNames; }
constexpr std::span<const std::string_view> names(Scale) { return kScaleNames; }
constexpr std::span<const std::string_view> names(Filter) { return kFilterNames; }
constexpr std::span<const std::string_view> names(XrPointer) { return kXrPointerNames; }
constexpr std::span<const std::string_view> names(RandomBattles) { return kRandomBattlesNames; }
constexpr std::span<const std::string_view> names(EncounterRate) { return kEncounterRateNames; }
constexpr std::span<const std::string_view> names(TextSpeed) { return kTextSpeedNames; }
constexpr std::span<const std::string_view> names(Voices) { return kVoicesNames; }

// The glyph count the session's text-speed option takes: 0 keeps the game's own speed.
constexpr std::uint8_t glyph_count(TextSpeed speed) {
  switch (speed) {
    case TextSpeed::Fast:
      return 4;
    case TextSpeed::Instant:
      return 255;
    default:
      return 0;
  }
}

struct Presentation {
  Scale scale = Scale::Fit;
  Filter filter = Filter::Nearest;
  bool show_fps = false;
  bool fullscreen = false;

  bool operator==(const Presentation&) const = default;
  // Keys that are no member are passed over: older and newer files keep their presentation.
  static constexpr auto form() {
    return record_form(
        "Presentation", json::UnknownKeys::Skip, member("scale", &Presentation::scale),
        member("filter", &Presentation::filter), member("show_fps", &Presentation::show_fps),
        member("fullscreen", &Presentation::fullscreen));
  }
};

struct Assisted {
  bool gestures = true;
  XrPointer pointer = XrPointer::Head;
  bool ledge_brake = false;
  bool reduced_transparency = false;
  bool reduced_motion = false;
  bool touch_controls = true;
  std::uint8_t touch_opacity = 100;  // percent; validation keeps it within 10 to 100

  bool operator==(const Assisted&) const = default;
  static constexpr auto form() {
    return record_form(
        "Assisted", json::UnknownKeys::Refuse, member("gestures", &Assisted::gestures),
        member("pointer", &Assisted::pointer), member("ledge_brake", &Assisted::ledge_brake),
        member("reduced_transparency", &Assisted::reduced_transparency),
        member("reduced_motion", &Assisted::reduced_motion),
        member("touch_controls", &Assisted::touch_controls),
        member("touch_opacity", &Assisted::touch_opacity));
  }
};

struct AutoAdvance {
  bool enabled = false;
  std::uint32_t dwell = 120;  // vertical blanks; validation keeps it within 30 to 600

  // The wait the session's auto-advance option takes: the dwell, or 0 (off).
  constexpr std::uint32_t wait() const { return enabled ? dwell : 0; }

  bool operator==(const AutoAdvance&) const = default;
  static constexpr auto form() {
    return record_form("AutoAdvance", json::UnknownKeys::Refuse,
                       member("enabled", &AutoAdvance::enabled),
                       member("dwell", &AutoAdvance::dwell));
  }
};

// A size in pixels.
struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Where a sized picture lies in the window: its size, and its margins in whole pixels (negative
// where an integer scale makes it larger than the window).
struct Placement {
  double width = 0;
  double height = 0;
  std::int64_t left = 0;
  std::int64_t top = 0;
};

// The picture sized in the window by the scale: Fit the largest size that keeps its
// proportions, Integer that scale rounded down to a whole number of at least 1, Stretch the
// whole window. A picture or window without area gives an empty placement.
Placement place(Scale scale, Size picture, Size window);

}  // namespace qel_settings
