// The game view's configuration and the rules by the scene's name: the field camera's zoom-out,
// the reveal settings and the actor view.
#include "qel_render/enhanced/view/config.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qel_render::enhanced::view {

namespace {

namespace graphics = qel_settings::graphics;

constexpr double kDegrees = 57.29577951308232;

// A non-negative value rounded half away from zero, saturating to u32; negatives give 0.
std::uint32_t rounded(double value) {
  // Written as a negation so that NaN also gives 0.
  if (!(value > 0)) return 0;
  const double r = std::round(value);
  // The limit is tested before the cast, because converting a double beyond the range is
  // undefined.
  return r >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max()
                           : static_cast<std::uint32_t>(r);
}

// Drops the fraction, where rounded goes to the nearest: 1.9 gives 1 here and 2 there.
std::uint32_t saturated(double value) {
  if (!(value > 0)) return 0;
  return value >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max()
                               : static_cast<std::uint32_t>(value);
}

std::uint32_t clamp_u32(std::uint64_t value) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// Turns percentages into fractions. The values are matched by position, so their order must follow
// the fields of Effects.
effects::Effects levels(const graphics::EffectLevels& l) {
  return {l.lighting / 100.0f,      l.shadows / 100.0f,        l.ambient_occlusion / 100.0f,
          l.fog / 100.0f,           l.light_shafts / 100.0f,   l.bloom / 100.0f,
          l.color_grading / 100.0f, l.depth_of_field / 100.0f, l.focus / 100.0f};
}

// A field added to Effects must be compared here too, or ViewConfig's equality will miss a change
// to it.
bool same(const effects::Effects& a, const effects::Effects& b) {
  return a.lighting == b.lighting && a.shadows == b.shadows &&
         a.ambient_occlusion == b.ambient_occlusion && a.fog == b.fog &&
         a.light_shafts == b.light_shafts && a.bloom == b.bloom &&
         a.color_grading == b.color_grading && a.depth_of_field == b.depth_of_field &&
         a.focus == b.focus;
}

bool is_field(std::string_view scene) { return scene.starts_with("field"); }

// ceil(4096 x sin(min(angle, 30) degrees)) within 0 to 65535; 0 for no angle.
std::uint16_t sine_margin(double degrees) {
  // The scale is 4096 to one, rounded up so that the margin is never too small: 4 degrees gives
  // 285.7, so 286.
  if (!(degrees > 0)) return 0;
  const double m = std::ceil(4096.0 * std::sin(std::min(degrees, 30.0) / kDegrees));
  return static_cast<std::uint16_t>(std::clamp(m, 0.0, 65535.0));
}

// Turns radians into degrees with a quarter more and 4 degrees on top: 0.1 gives about 11.2.
double turn_degrees(double turn) { return turn * kDegrees * 1.25 + 4; }

}  // namespace

// Works out the settings for one view of w by h pixels. The steps build on each other: the
// fidelity and the rows, which depend on the margin, must be known before the scale is chosen.
ViewConfig ViewConfig::resolve(const graphics::Graphics& g, std::uint8_t kind, std::uint32_t w,
                               std::uint32_t h, std::uint32_t most_scale) {
  // At least 1, so that the clamp of the scale below has a valid range.
  const std::uint32_t most = std::max(most_scale, 1u);
  const bool eye = kind == kHeadsetEye;
  ViewConfig c;

  Fidelity fidelity;
  switch (g.profile) {
    case graphics::GraphicsProfile::Modern:
    case graphics::GraphicsProfile::Vellum:
      fidelity = Fidelity{false, false, false, false, false, true};
      break;
    case graphics::GraphicsProfile::Ps1:
      fidelity = Fidelity{true, true, true, true, true, true};
      break;
    case graphics::GraphicsProfile::Custom:
      fidelity = g.custom_fidelity;
      break;
  }

  std::uint32_t rows = 0;
  // force_4x3 wins over widescreen. A headset eye with force_4x3 falls through to the last branch
  // and gets neither aspect.
  if (g.widescreen && !g.force_4x3) {
    const float aspect =
        eye ? kSixteenByNine : static_cast<float>(w) / static_cast<float>(std::max(h, 1u));
    // The margin is the extra columns on each side that 224 lines need to fill the aspect. For
    // 16:9 that is (398.2 - 320) / 2, so 39; a view narrower than 320 to 224 gives 0.
    c.margin = std::min(kMostMargin, rounded((224.0f * aspect - 320.0f) * 0.5f));
    // The rows that the widened picture fills at this width: 1920 * 224 / 398 = 1080. The product
    // is taken in 64 bits because a large width could overflow 32.
    rows = clamp_u32(std::uint64_t{w} * 224 / (320 + 2 * std::uint64_t{c.margin}));
    c.widescreen = aspect;
  } else if (g.force_4x3 && !eye) {
    c.force_4x3 = kFourByThree;
    rows = saturated(static_cast<float>(w) / kFourByThree);
  } else {
    rows = clamp_u32(std::uint64_t{w} * 224 / 320);
  }

  if (fidelity.native_resolution) {
    c.scale = 1;
  } else if (g.internal_scale != 0) {
    // A scale chosen by the user is held only to the device's limit, not to the limit by kind
    // below.
    c.scale = std::min<std::uint32_t>(g.internal_scale, most);
  } else {
    // The smallest whole scale whose 224 lines fill the rows to be shown: 1080 rows need (1080 +
    // 223) / 224 = 5.
    const std::uint32_t n = (std::min(h, rows) + 223) / 224;
    const std::uint32_t limit = std::min(kind == kWindow ? 8u : 4u, most);
    c.scale = std::clamp(n, 1u, limit);
  }

  switch (g.profile) {
    case graphics::GraphicsProfile::Vellum:
      c.effects = levels(g.vellum);
      break;
    case graphics::GraphicsProfile::Custom:
      c.effects = levels(g.custom_effects);
      break;
    default:
      break;
  }
  // This comes after the profile's levels are set, since they would overwrite it.
  if (eye && !g.xr.depth_of_field) c.effects.depth_of_field = 0;

  switch (g.quality) {
    case graphics::QualityTier::Low:
      c.quality = 0;
      break;
    case graphics::QualityTier::Medium:
      c.quality = 1;
      break;
    case graphics::QualityTier::High:
      c.quality = 2;
      break;
    case graphics::QualityTier::Ultra:
      c.quality = 3;
      break;
    case graphics::QualityTier::Auto:
      c.quality = kind == kWindow ? 2 : eye ? 0 : 1;
      break;
  }

  // The setting is a percentage, held to 100 to 500, so zoom runs from 1 to 5.
  c.zoom = static_cast<float>(std::clamp<int>(g.zoom_out, 100, 500)) / 100.0f;
  if (g.filtering.movies == graphics::MovieFilter::Enhanced) c.movie = std::pair{w, h};

  c.options.fidelity = fidelity;
  c.options.filtering = {g.filtering.world == qel_settings::Filter::Linear,
                         g.filtering.sprites == qel_settings::Filter::Linear,
                         g.filtering.interface == qel_settings::Filter::Linear};
  c.options.culling = {g.culling.viewport, g.culling.back_faces};
  c.options.full_size_sprites = g.full_size_sprites;
  c.options.dialogue_hidden = false;
  c.interpolation = g.interpolation;
  return c;
}

bool ViewConfig::operator==(const ViewConfig& o) const {
  return options == o.options && scale == o.scale && same(effects, o.effects) &&
         quality == o.quality && margin == o.margin && widescreen == o.widescreen &&
         force_4x3 == o.force_4x3 && interpolation == o.interpolation && zoom == o.zoom &&
         movie == o.movie;
}

std::string_view scene_kind(std::string_view scene) {
  // Without a colon, find returns npos and the minimum takes the whole name.
  return scene.substr(0, std::min(scene.find(':'), scene.size()));
}

// The opening field scene is not zoomed, and the world map takes a tenth of the extra zoom: 3
// becomes 1.2. Kinds other than these two stay at 1.
float scene_zoom(std::string_view scene, float zoom) {
  const std::string_view kind = scene_kind(scene);
  if (kind == "field") return scene.ends_with(":opening") ? 1.0f : zoom;
  if (kind == "worldmap") return 1 + (zoom - 1) / 10;
  return 1.0f;
}

std::uint16_t percent(float zoom) {
  return static_cast<std::uint16_t>(std::clamp(std::round(double{zoom} * 100), 0.0, 65535.0));
}

// The columns to add on each side so that the given picture reaches the aspect. 320 by 240 at 16:9
// gives (426.7 - 320) / 2, so 53. An aspect no wider than the picture gives 0.
std::uint32_t display_side(std::optional<float> aspect, std::uint32_t width, std::uint32_t height) {
  if (!aspect) return 0;
  return std::min(
      kMostMargin,
      rounded((static_cast<float>(height) * *aspect - static_cast<float>(width)) * 0.5f));
}

bool seals_terrain(std::string_view scene) {
  return scene.starts_with("worldmap") || scene == "arena";
}

// Revealed primitives do not count, as they are kept only for the widened view.
bool draws_scene(std::span<const qel_gpu::trace::TraceOp> ops) {
  return std::ranges::any_of(ops, [](const qel_gpu::trace::TraceOp& op) {
    const auto* p = std::get_if<qel_gpu::trace::Primitive>(&op);
    return p && p->class_of != qel_gpu::trace::Class::kFlat && !p->revealed;
  });
}

// Even without a turn the margin is that of 4 degrees, 286.
std::uint16_t turn_margin(double turn) { return sine_margin(std::max(turn_degrees(turn), 4.0)); }

// Decides how much beyond the native picture is kept, or none. The cases are tried in order: first
// person in a field and the diorama come before the culling test, so viewport culling does not
// switch them off.
std::optional<Reveals> reveals(const Showing& s) {
  if (!s.config) return std::nullopt;
  const ViewConfig& c = *s.config;
  const std::uint32_t side = std::max(c.margin, s.side);
  // With no scene name there is no rule to apply, so the configured zoom is used as it is.
  const float zoom = s.scene.empty() ? c.zoom : scene_zoom(s.scene, c.zoom);
  const auto wide = [&](std::uint32_t extra) {
    return std::pair{static_cast<std::uint16_t>(std::min<std::uint32_t>(side + extra, 65535)),
                     static_cast<std::uint16_t>(extra)};
  };
  if (s.first_person && is_field(s.scene)) return Reveals{std::nullopt, wide(32), 0, 0, 0, 1};
  if (!s.first_person && s.diorama) return Reveals{s.viewed, wide(32), 0, 0, 0, 2};
  if (c.options.culling.viewport) return std::nullopt;

  if (zoom > 1) {
    const std::uint16_t p = percent(zoom);
    if (s.focus) {
      // 286 is what turn_margin gives for no turn, so both cases share the same least margin.
      const std::uint16_t margin = c.interpolation ? turn_margin(s.turn) : 286;
      return Reveals{std::nullopt, wide(32), rounded((double{zoom} - 1) * *s.focus), margin, p, 0};
    }
    const double z = zoom - 1.0;
    // Without a focus the reach grows with the zoom alone. At zoom 1.5 and no side, x is 320 * 2 *
    // 0.5 + 16 = 336 and y is 2 * 0.5 * 240 + 16 = 256.
    const auto x =
        static_cast<std::uint16_t>(std::clamp((2.0 * side + 320) * 2 * z + side + 16, 0.0, 2048.0));
    const auto y = static_cast<std::uint16_t>(std::clamp(2 * z * 240 + 16, 0.0, 2048.0));
    return Reveals{std::nullopt, {x, y}, 0, 4096, p, 0};
  }

  std::pair<std::uint16_t, std::uint16_t> reach{0, 0};
  double base = 0;
  if (c.interpolation) {
    reach = wide(32);
  } else if (side > 0 || (!c.options.fidelity.vertex_snapping && seals_terrain(s.scene))) {
    reach = wide(16);
  }
  if (!c.options.fidelity.vertex_snapping && is_field(s.scene))
    base = reach == std::pair<std::uint16_t, std::uint16_t>{0, 0} ? 0.01 : 4.0;
  const double angle = c.interpolation ? std::max(base, turn_degrees(s.turn)) : base;
  return Reveals{std::nullopt, reach, 0, sine_margin(angle), 100, 0};
}

// Packs the side columns into the upper 16 bits and the zoom percentage into the lower: a side of
// 40 at 150 percent is 40 * 65536 + 150 = 2621590. kAllAround holds the largest value of both
// parts.
std::uint32_t actor_view(const Showing& s) {
  constexpr std::uint32_t kAllAround = 1024u * 65536 + 1000;
  if (!s.config) return 0;
  if (s.first_person) return kAllAround;
  if (s.diorama && is_field(s.scene)) return kAllAround;
  // Unlike in reveals, scenes other than fields use the configured zoom in full, so the world map
  // is not reduced to a tenth here.
  const float zoom = is_field(s.scene) ? scene_zoom(s.scene, s.config->zoom) : s.config->zoom;
  const auto p =
      static_cast<std::uint32_t>(std::clamp(std::round(double{zoom} * 100), 100.0, 1000.0));
  const std::uint32_t side = std::max(s.config->margin, s.side);
  // 0 stands for the plain view, neither widened nor zoomed, and also for no configuration.
  if (side == 0 && p == 100) return 0;
  return p + std::min(side, 1024u) * 65536;
}

}  // namespace qel_render::enhanced::view
