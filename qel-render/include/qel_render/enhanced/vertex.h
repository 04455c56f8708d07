#pragma once

// The one vertex record of every draw of the trace renderer, the diorama and the effects pass,
// with the primitive flags every vertex of a primitive carries and the auxiliary classes that
// the draw shader writes for the effects pass.

#include <array>
#include <cstddef>
#include <cstdint>

namespace qel_render::enhanced {

// 60 bytes, read by the draw shader as one vertex buffer stepped per vertex. The default
// vertex is all zero; it fills the unused slots of a primitive's working array.
struct Vertex {
  std::array<float, 2> position{};  // VRAM pixels, 0.5 past the traced position
  float depth = 0;                  // screen depth when every vertex is projected, else 0
  float w = 0;                      // perspective weight: depth / 1024, or 1
  std::array<float, 4> color{};     // 8-bit channels / 255, alpha 1
  std::array<float, 2> uv{};        // texel coordinates within the texture page
  // Draw mode word, CLUT word, texture window word, primitive flags.
  std::array<std::uint32_t, 4> mode{};
  // For FLAG_CLAMP: u minimum in bits 0-7, v minimum 8-15, u maximum 16-23, v maximum 24-31.
  std::uint32_t limits = 0;

  bool operator==(const Vertex&) const = default;
};
static_assert(sizeof(Vertex) == 60);
static_assert(offsetof(Vertex, depth) == 8 && offsetof(Vertex, w) == 12 &&
              offsetof(Vertex, color) == 16 && offsetof(Vertex, uv) == 32 &&
              offsetof(Vertex, mode) == 40 && offsetof(Vertex, limits) == 56);

// Primitive flags (`mode[3]`).
inline constexpr std::uint32_t FLAG_TEXTURED = 1;
inline constexpr std::uint32_t FLAG_RAW = 2;
inline constexpr std::uint32_t FLAG_DITHER = 4;
inline constexpr std::uint32_t FLAG_SEMI = 8;
inline constexpr std::uint32_t FLAG_MASK_SET = 16;
inline constexpr std::uint32_t FLAG_LINEAR = 32;
inline constexpr std::uint32_t FLAG_RECTANGLE = 64;
inline constexpr std::uint32_t FLAG_BAKED = 128;
inline constexpr std::uint32_t BLEND_SHIFT = 8;  // semi-transparency mode 0-3 in bits 8-9
inline constexpr std::uint32_t FLAG_CLAMP = 2048;
inline constexpr std::uint32_t CLASS_SHIFT = 12;  // auxiliary class in bits 12-15
inline constexpr std::uint32_t FLAG_ORIGINAL = 65536;
inline constexpr std::uint32_t FLAG_LINE = 131072;
inline constexpr std::uint32_t FLAG_CAPTURE = 262144;
inline constexpr std::uint32_t FLAG_FEEDBACK = 524288;
inline constexpr std::uint32_t FLAG_TABLE = 1048576;
inline constexpr std::uint32_t FLAG_CLIP = 2097152;
inline constexpr std::uint32_t FLAG_BILLBOARD = 4194304;
inline constexpr std::uint32_t FLAG_BACKDROP = 8388608;
// Halvings (0-2, bits 24-25) at scale 1 of the nudge that keeps a texel coordinate
// interpolated a hair low on its texel at the native sample point: below half the least a
// coordinate of the primitive's larger triangle falls short of a whole texel.
inline constexpr std::uint32_t NUDGE_SHIFT = 24;

// Auxiliary classes: a trace class plus one, or the backdrop.
inline constexpr std::uint32_t AUX_BACKGROUND = 0;
inline constexpr std::uint32_t AUX_INTERFACE = 1;
inline constexpr std::uint32_t AUX_WORLD = 2;
inline constexpr std::uint32_t AUX_MODEL = 3;
inline constexpr std::uint32_t AUX_SPRITE = 4;

}  // namespace qel_render::enhanced
