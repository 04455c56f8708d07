#pragma once

// The graphics settings: which renderer draws the game and how the enhanced renderer draws it
// (profile, effect levels, console limits, resolution, framing, filtering, culling), and how the
// game is placed in a headset. Plain fixed-size values: copied every frame and compared whole.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "qel_settings/form.h"
#include "qel_settings/members.h"

namespace qel_settings::graphics {

enum class Renderer : std::uint8_t { Original, Ostravel };
// Which effect levels and which console limits apply.
enum class GraphicsProfile : std::uint8_t { Modern, Vellum, Ps1, Custom };
// Auto leaves the tier to the enhanced renderer.
enum class QualityTier : std::uint8_t { Auto, Low, Medium, High, Ultra };
// Enhanced: movie frames enlarged by the enhanced movie path.
enum class MovieFilter : std::uint8_t { Enhanced, Original };
enum class HeadsetView : std::uint8_t { Screen, Diorama };
enum class DioramaTurns : std::uint8_t { Smooth, Snap, Fixed };

inline constexpr std::array<std::string_view, 2> kRendererNames{"Original", "Ostravel"};
inline constexpr std::array<std::string_view, 4> kGraphicsProfileNames{"Modern", "Vellum", "Ps1",
                                                                       "Custom"};
inline constexpr std::array<std::string_view, 5> kQualityTierNames{"Auto", "Low", "Medium", "High",
                                                                   "Ultra"};
inline constexpr std::array<std::string_view, 2> kMovieFilterNames{"Enhanced", "Original"};
inline constexpr std::array<std::string_view, 2> kHeadsetViewNames{"Screen", "Diorama"};
inline constexpr std::array<std::string_view, 3> kDioramaTurnsNames{"Smooth", "Snap", "Fixed"};

constexpr std::span<const std::string_view> names(Renderer) { return kRendererNames; }
constexpr std::span<const std::string_view> names(GraphicsProfile) { return kGraphicsProfileNames; }
constexpr std::span<const std::string_view> names(QualityTier) { return kQualityTierNames; }
constexpr std::span<const std::string_view> names(MovieFilter) { return kMovieFilterNames; }
constexpr std::span<const std::string_view> names(HeadsetView) { return kHeadsetViewNames; }
constexpr std::span<const std::string_view> names(DioramaTurns) { return kDioramaTurnsNames; }

// Strengths of the scene effects, 0 to 100, and the depth of field's focus, -100 to 100. The
// keys double as the effect names of `get` and `set`. The default is the Vellum profile's set,
// which is also what a key missing from a levels object takes.
struct EffectLevels {
  std::uint8_t lighting = 60;
  std::uint8_t shadows = 80;
  std::uint8_t ambient_occlusion = 60;
  std::uint8_t fog = 50;
  std::uint8_t light_shafts = 40;
  std::uint8_t bloom = 50;
  std::uint8_t color_grading = 70;
  std::uint8_t depth_of_field = 60;
  std::int8_t focus = 0;

  static constexpr EffectLevels none() { return {0, 0, 0, 0, 0, 0, 0, 0, 0}; }

  // The level of the effect of that key; none for a name that is no key.
  std::optional<std::int32_t> get(std::string_view effect) const;
  // Sets one level; on failure nothing changes.
  Check set(std::string_view effect, std::int32_t value);
  // The first level outside its range fails: "bloom is out of range".
  Check validate() const;

  bool operator==(const EffectLevels&) const = default;
  static constexpr auto form() {
    using E = EffectLevels;
    return record_form("EffectLevels", json::UnknownKeys::Refuse, member("lighting", &E::lighting),
                       member("shadows", &E::shadows),
                       member("ambient_occlusion", &E::ambient_occlusion), member("fog", &E::fog),
                       member("light_shafts", &E::light_shafts), member("bloom", &E::bloom),
                       member("color_grading", &E::color_grading),
                       member("depth_of_field", &E::depth_of_field), member("focus", &E::focus));
  }
};

// The console's own limits; true keeps the limit.
struct Fidelity {
  bool affine_textures = false;
  bool vertex_snapping = false;
  bool color_15bit = false;
  bool dithering = false;
  bool native_resolution = false;
  bool painter_ordering = true;

  bool operator==(const Fidelity&) const = default;
  static constexpr auto form() {
    using F = Fidelity;
    return record_form(
        "Fidelity", json::UnknownKeys::Refuse, member("affine_textures", &F::affine_textures),
        member("vertex_snapping", &F::vertex_snapping), member("color_15bit", &F::color_15bit),
        member("dithering", &F::dithering), member("native_resolution", &F::native_resolution),
        member("painter_ordering", &F::painter_ordering));
  }
};

// Texture filtering per class of picture.
struct TextureFiltering {
  Filter world = Filter::Nearest;
  Filter sprites = Filter::Nearest;
  Filter interface = Filter::Nearest;
  MovieFilter movies = MovieFilter::Enhanced;

  bool operator==(const TextureFiltering&) const = default;
  static constexpr auto form() {
    using T = TextureFiltering;
    return record_form("TextureFiltering", json::UnknownKeys::Refuse, member("world", &T::world),
                       member("sprites", &T::sprites), member("interface", &T::interface),
                       member("movies", &T::movies));
  }
};

// The enhanced renderer's two culling switches.
struct Culling {
  bool viewport = false;
  bool back_faces = false;

  bool operator==(const Culling&) const = default;
  static constexpr auto form() {
    return record_form("Culling", json::UnknownKeys::Refuse, member("viewport", &Culling::viewport),
                       member("back_faces", &Culling::back_faces));
  }
};

// The headset's screen, and the diorama table.
struct XrScreen {
  std::uint16_t distance_cm = 250;
  std::uint16_t width_cm = 300;
  bool depth_of_field = false;
  HeadsetView view = HeadsetView::Screen;
  std::uint16_t diorama_scale = 100;     // percent
  std::int16_t diorama_height_cm = -45;  // relative to the head; negative is below
  std::uint16_t diorama_distance_cm = 60;
  std::uint8_t diorama_tilt_deg = 0;
  DioramaTurns diorama_turns = DioramaTurns::Smooth;
  bool passthrough = false;

  bool operator==(const XrScreen&) const = default;
  static constexpr auto form() {
    using X = XrScreen;
    return record_form(
        "XrScreen", json::UnknownKeys::Refuse, member("distance_cm", &X::distance_cm),
        member("width_cm", &X::width_cm), member("depth_of_field", &X::depth_of_field),
        member("view", &X::view), member("diorama_scale", &X::diorama_scale),
        member("diorama_height_cm", &X::diorama_height_cm),
        member("diorama_distance_cm", &X::diorama_distance_cm),
        member("diorama_tilt_deg", &X::diorama_tilt_deg),
        member("diorama_turns", &X::diorama_turns), member("passthrough", &X::passthrough));
  }
};

// One step of the zoom control, and the zoom-out's range, in percent.
inline constexpr std::int32_t kZoomStep = 25;
inline constexpr std::int32_t kZoomOutMin = 100;
inline constexpr std::int32_t kZoomOutMax = 500;

struct Graphics {
  Renderer renderer = Renderer::Ostravel;
  GraphicsProfile profile = GraphicsProfile::Modern;
  EffectLevels vellum;
  Fidelity custom_fidelity;
  // Absent from a file, all zero; a levels object that lacks a key still takes Vellum's level.
  EffectLevels custom_effects = EffectLevels::none();
  QualityTier quality = QualityTier::Auto;
  std::uint8_t internal_scale = 0;  // a whole multiple of the console's resolution; 0 automatic
  bool interpolation = false;       // high frame rate
  bool widescreen = false;
  bool force_4x3 = false;        // takes precedence over widescreen
  std::uint16_t zoom_out = 100;  // percent of the game's own framing
  bool actors_in_view = true;
  bool full_size_sprites = false;
  TextureFiltering filtering;
  Culling culling;
  XrScreen xr;

  // The first rule broken: the effect levels (Vellum's first), then the ranges of the scale,
  // the zoom-out and the headset members.
  Check validate() const;
  // Whether the scene effects have any work in the headset picture.
  bool headset_effects() const;
  // A copy with the zoom-out moved by the steps and kept within its range.
  Graphics zoomed(std::int32_t steps) const;

  bool operator==(const Graphics&) const = default;
  static constexpr auto form() {
    using G = Graphics;
    return record_form(
        "Graphics", json::UnknownKeys::Refuse, member("renderer", &G::renderer),
        member("profile", &G::profile), member("vellum", &G::vellum),
        member("custom_fidelity", &G::custom_fidelity),
        member("custom_effects", &G::custom_effects), member("quality", &G::quality),
        member("internal_scale", &G::internal_scale), member("interpolation", &G::interpolation),
        member("widescreen", &G::widescreen), member("force_4x3", &G::force_4x3),
        member("zoom_out", &G::zoom_out), member("actors_in_view", &G::actors_in_view),
        member("full_size_sprites", &G::full_size_sprites), member("filtering", &G::filtering),
        member("culling", &G::culling), member("xr", &G::xr));
  }
};

// Copied every frame by its readers and compared whole.
static_assert(std::is_trivially_copyable_v<Graphics>, "the graphics settings own no memory");

}  // namespace qel_settings::graphics
