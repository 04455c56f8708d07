#pragma once

// The game view's resolved configuration and the rules that hang on the scene's name: how far
// the field camera zooms out, and what the game is told so that it draws beyond its 4:3 screen
// (the reveal settings and the actor view).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "qel_gpu/trace.h"
#include "qel_render/enhanced/effects/renderer.h"
#include "qel_render/enhanced/options.h"
#include "qel_settings/graphics.h"

namespace qel_render::enhanced::view {

// The outputs a configuration is resolved for; 1 and 2 behave as the window but for the
// quality and the automatic scale's limit.
inline constexpr std::uint8_t kWindow = 0;
inline constexpr std::uint8_t kHeadsetEye = 3;

inline constexpr float kFourByThree = 1.3333334f;
inline constexpr float kSixteenByNine = 1.7777778f;
inline constexpr std::uint32_t kMostMargin = 160;

struct ViewConfig {
  RenderOptions options;
  std::uint32_t scale = 1;
  effects::Effects effects;
  std::uint32_t quality = 2;        // 0 Low to 3 Ultra
  std::uint32_t margin = 0;         // native columns added on each side
  std::optional<float> widescreen;  // the output's aspect when the picture is widened
  std::optional<float> force_4x3;   // 4/3 when the picture is held at 4:3
  bool interpolation = false;
  float zoom = 1;  // the field camera's zoom-out, 1 to 5
  std::optional<std::pair<std::uint32_t, std::uint32_t>> movie;  // movies drawn enhanced

  // The settings for an output of a kind and size; `most_scale` counts as at least 1.
  static ViewConfig resolve(const qel_settings::graphics::Graphics& settings, std::uint8_t kind,
                            std::uint32_t width, std::uint32_t height, std::uint32_t most_scale);

  // Every field, floats as numbers.
  bool operator==(const ViewConfig& other) const;
};

// The text of a scene name before its first ':'.
std::string_view scene_kind(std::string_view scene);
// The zoom a scene is drawn with.
float scene_zoom(std::string_view scene, float zoom);
// round(zoom x 100) within 0 to 65535.
std::uint16_t percent(float zoom);
// Columns added on each side of a 4:3 area of that size to fill the aspect; 0 without one.
std::uint32_t display_side(std::optional<float> aspect, std::uint32_t width, std::uint32_t height);
// The world map's scenes and the arena draw their terrain sealed.
bool seals_terrain(std::string_view scene);
// Some primitive of the game's own drawing that is not interface.
bool draws_scene(std::span<const qel_gpu::trace::TraceOp> ops);

// What the game is told so that it keeps geometry beyond its screen.
struct Reveals {
  std::optional<std::pair<std::int32_t, std::int32_t>> viewed;  // a headset viewer's x, z
  std::pair<std::uint16_t, std::uint16_t> reach{};  // pixels beyond the screen's sides, top
  std::uint32_t pull_back = 0;
  std::uint16_t margin = 0;  // 4096 x the sine of the extra turning angle
  std::uint16_t zoom = 100;  // percent
  std::uint8_t around = 0;   // 0 the screen, 1 around a first-person eye, 2 around a viewer

  bool operator==(const Reveals&) const = default;
};

// What the reveals and the actor view read of the game view's last shown frame.
struct Showing {
  const ViewConfig* config = nullptr;
  std::uint32_t side = 0;
  std::string_view scene;
  std::optional<float> focus;  // smoothed focus depth
  bool first_person = false;
  bool diorama = false;  // a headset diorama of a scene it can rebuild
  std::optional<std::pair<std::int32_t, std::int32_t>> viewed;
  double turn = 0;  // the camera's turn between the shown views, radians
};

// 4096 x sin of the turning angle the reveals allow for, 4 to 30 degrees.
std::uint16_t turn_margin(double turn);
std::optional<Reveals> reveals(const Showing& showing);
// 0, or a percentage 100 to 1000 with the side (at most 1024) in the high half.
std::uint32_t actor_view(const Showing& showing);

}  // namespace qel_render::enhanced::view
