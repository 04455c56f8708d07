#pragma once

// The draw shader's `Pass` uniform, its option bits and the console limits they come from.

#include <array>
#include <cstddef>
#include <cstdint>

#include "qel_settings/graphics.h"

namespace qel_render::enhanced {

// 304 bytes in std140 layout (the same offsets as the WebGPU model's uniform rules). Zero
// except for what the pass uses; the headset fields stay zero outside a diorama pass.
struct PassUniform {
  std::array<float, 2> origin{};           // VRAM position of the target's top-left pixel
  std::array<float, 2> extent{};           // VRAM width and height the target covers
  float scale = 0;                         // target pixels per VRAM pixel
  std::uint32_t options = 0;               // PASS_* bits
  float capture_scale = 0;                 // target pixels per VRAM pixel of the capture picture
  std::uint32_t capture_side = 0;          // VRAM pixels kept on each side of the captured screen
  std::array<std::uint32_t, 4> capture{};  // its VRAM x, y, width, height; width 0 for none
  std::array<float, 16> world_to_clip{};   // column-major
  std::array<float, 16> table_to_clip{};
  std::array<float, 16> world_to_table{};
  std::array<float, 4> volume_min{};
  std::array<float, 4> volume_max{};
  std::array<float, 4> eye{};
  std::array<float, 4> billboard{};
};
static_assert(sizeof(PassUniform) == 304);
static_assert(offsetof(PassUniform, scale) == 16 && offsetof(PassUniform, options) == 20 &&
              offsetof(PassUniform, capture) == 32 && offsetof(PassUniform, world_to_clip) == 48 &&
              offsetof(PassUniform, table_to_clip) == 112 &&
              offsetof(PassUniform, world_to_table) == 176 &&
              offsetof(PassUniform, volume_min) == 240 && offsetof(PassUniform, billboard) == 288);

inline constexpr std::uint32_t PASS_PERSPECTIVE = 1;
inline constexpr std::uint32_t PASS_FIFTEEN_BIT = 2;
inline constexpr std::uint32_t PASS_DITHER = 4;
// Depth-tested ordering; the pipeline's depth compare decides, the shader never reads it.
inline constexpr std::uint32_t PASS_DEPTH_ORDER = 8;
// Depth is 1 / depth, nearer being larger: a camera within the scene.
inline constexpr std::uint32_t PASS_RECIPROCAL_DEPTH = 16;
inline constexpr std::uint32_t PASS_WORLD = 32;  // a headset diorama eye
inline constexpr std::uint32_t PASS_PANE = 64;   // the diorama's interface pane

// The console's six limits, as the graphics settings choose them.
using Fidelity = qel_settings::graphics::Fidelity;

// Bits 0 to 3: perspective unless affine, fifteen-bit, dither, depth order unless painter's.
std::uint32_t pass_options(const Fidelity& fidelity);

}  // namespace qel_render::enhanced
