#pragma once

// The lighting and grading of each kind of scene: where the key light comes from, the haze,
// the shafts' source, bloom and shaft thresholds, the colour grade, how sprite shadows lie,
// and two switches the frame's builder takes. The records come from the built-in table
// "scenes.json", resolved once per process on the first lookup.

#include <array>
#include <string_view>

#include "qel_core/json/json.h"

namespace qel_render::enhanced::effects {

// Colours are linear RGB, depths screen-depth units, positions fractions of the frame.
struct Lighting {
  std::array<float, 3> direction{-0.45f, 0.75f, -0.5f};  // towards the light, view space
  std::array<float, 3> color{0.5f, 0.44f, 0.34f};
  std::array<float, 3> ambient{0.82f, 0.85f, 0.94f};
  std::array<float, 3> fog_color{0.55f, 0.6f, 0.68f};
  std::array<float, 2> fog_range{0.45f, 1.25f};  // fractions of the depth span from the near depth
  std::array<float, 2> shaft_source{0.25f, -0.15f};
  float shaft_threshold = 0.55f;
  float bloom_threshold = 0.56f;
  float exposure = 0.0f;  // stops
  float contrast = 1.08f;
  float saturation = 1.18f;
  float warmth = 0.7f;
  float vignette = 0.4f;
  float shadow_lean = 0.5f;
  float shadow_length = -0.28f;
  float cast_shadow = 0.4f;
  float contact_shadow = 0.9f;
  float sky_depth = 0.0f;
  bool additive_model_depth = false;

  bool operator==(const Lighting&) const = default;

  // The record of a scene key ("field:55", "battle", ...): the whole key's entry, else its kind's
  // (the part before the first colon), else "default". Keys compare byte for byte.
  static Lighting for_scene(std::string_view key);

  // An object by key (missing keys keep their defaults) or an array of the values in the
  // record's order (missing trailing values likewise); unknown keys, wrong types and wrong
  // array lengths are errors.
  static qel_core::json::Result<Lighting> read(qel_core::json::Node node);
};

}  // namespace qel_render::enhanced::effects
