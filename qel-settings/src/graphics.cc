// The graphics settings' effect levels by name, their validation, the headset's effects and the
// zoom's steps.
#include "qel_settings/graphics.h"

#include <algorithm>
#include <string>

namespace qel_settings::graphics {

namespace {

// Reads, changes and checks effect levels by name, and derives two things from the settings:
// whether the headset has effects to draw, and the settings after some zoom steps. The levels are
// reached through the members that EffectLevels::form() lists, so lookup, storing and checking
// share one list of names. Focus is the exception throughout, with a range of -100 to 100 where
// the other levels take 0 to 100. Checks report the first broken rule only.
constexpr std::string_view kFocus = "focus";
constexpr std::int32_t kLevelMax = 100;
constexpr std::int32_t kFocusMin = -100;
constexpr std::int32_t kFocusMax = 100;

Check fail(std::string message) { return std::unexpected(std::move(message)); }

bool within(std::int32_t value, std::int32_t low, std::int32_t high) {
  return value >= low && value <= high;
}

// Calls `visit(key, level)` for each of the nine levels in declaration order.
template <class Levels, class Visit>
void each_level(Levels& levels, Visit visit) {
  // Each listed member pairs a key with a pointer to member; the fold over the comma operator
  // visits them from left to right. A const `levels` gives the visitor read-only levels, a mutable
  // one lets it store.
  std::apply([&](const auto&... m) { (visit(m.key, levels.*m.value), ...); },
             EffectLevels::form().members);
}

}  // namespace

// An unknown name gives an empty result, which differs from a level of 0.
std::optional<std::int32_t> EffectLevels::get(std::string_view effect) const {
  std::optional<std::int32_t> level;
  each_level(*this, [&](std::string_view key, auto value) {
    if (key == effect) level = value;
  });
  return level;
}

Check EffectLevels::set(std::string_view effect, std::int32_t value) {
  if (effect == kFocus) {
    if (!within(value, kFocusMin, kFocusMax)) return fail("focus must be -100 to 100");
    focus = static_cast<std::int8_t>(value);
    return {};
  }
  // The range is judged before the name: an unknown name out of range hears about the range.
  if (!within(value, 0, kLevelMax)) return fail(std::string(effect) + " must be 0 to 100");
  bool stored = false;
  each_level(*this, [&](std::string_view key, auto& level) {
    if (key == effect) {
      // The range check has already bounded the value to 0 to 100, so narrowing to the level's own
      // type keeps it intact.
      level = static_cast<std::remove_reference_t<decltype(level)>>(value);
      stored = true;
    }
  });
  if (!stored) return fail("no effect named " + std::string(effect));
  return {};
}

Check EffectLevels::validate() const {
  std::optional<std::string_view> broken;
  each_level(*this, [&](std::string_view key, auto value) {
    const bool ok =
        key == kFocus ? within(value, kFocusMin, kFocusMax) : within(value, 0, kLevelMax);
    // Only the first broken level is kept, so the message follows declaration order.
    if (!ok && !broken) broken = key;
  });
  if (broken) return fail(std::string(*broken) + " is out of range");
  return {};
}

Check Graphics::validate() const {
  // Both sets of levels are checked whichever profile is chosen, so a bad level in the unused set
  // also fails.
  if (Check levels = vellum.validate(); !levels) return levels;
  if (Check levels = custom_effects.validate(); !levels) return levels;
  // The conditions are all evaluated while the table is built; the loop then reports the first
  // that fails. A new limit needs just one more row.
  const struct {
    bool holds;
    std::string_view message;
  } rules[] = {
      {within(internal_scale, 0, 8), "internal scale must be 0 (auto) to 8"},
      {within(zoom_out, kZoomOutMin, kZoomOutMax), "zoom out must be 100 to 500 percent"},
      {within(xr.distance_cm, 50, 2000) && within(xr.width_cm, 50, 2000),
       "headset screen distance and width must be 50-2000 cm"},
      {within(xr.diorama_scale, 25, 400), "diorama scale must be 25-400 percent"},
      {within(xr.diorama_height_cm, -100, 30), "diorama height must be -100 to 30 cm"},
      {within(xr.diorama_distance_cm, 30, 200), "diorama distance must be 30-200 cm"},
      {within(xr.diorama_tilt_deg, 0, 45), "diorama tilt must be 0-45 degrees"},
  };
  for (const auto& rule : rules) {
    if (!rule.holds) return fail(std::string(rule.message));
  }
  return {};
}

// Only the Vellum and Custom profiles carry levels; another profile has no headset effects. Depth
// of field counts only when the headset's own switch is on too, so a level of 50 with the switch
// off adds nothing. Focus is not considered.
bool Graphics::headset_effects() const {
  const EffectLevels* levels = profile == GraphicsProfile::Vellum   ? &vellum
                               : profile == GraphicsProfile::Custom ? &custom_effects
                                                                    : nullptr;
  if (levels == nullptr) return false;
  const EffectLevels& l = *levels;
  const bool any = std::max({l.lighting, l.shadows, l.ambient_occlusion, l.fog, l.light_shafts,
                             l.bloom, l.color_grading}) > 0;
  return any || (l.depth_of_field > 0 && xr.depth_of_field);
}

// Returns a changed copy and leaves this object alone. Steps past either end stop at the limit
// instead of failing.
Graphics Graphics::zoomed(std::int32_t steps) const {
  // Counted in 64 bits, so that no step count overflows before the clamp.
  const std::int64_t moved = std::int64_t{zoom_out} + std::int64_t{kZoomStep} * steps;
  Graphics out = *this;
  out.zoom_out =
      static_cast<std::uint16_t>(std::clamp<std::int64_t>(moved, kZoomOutMin, kZoomOutMax));
  return out;
}

}  // namespace qel_settings::graphics
