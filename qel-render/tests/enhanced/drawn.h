#pragma once

// What the tests draw: renderer vertices and pipeline keys of a traced interface primitive
// drawn with the console's limits, written here from the rules of the vertex record and of the
// draw commands (positions 0.5 past the traced integer ones, colours / 255, the flags of the
// primitive, a semi-transparent textured primitive as its opaque texels, then its blend, then
// its mark).

#include <algorithm>
#include <vector>

#include "qel_gpu/trace.h"
#include "qel_render/enhanced/pipelines.h"
#include "qel_render/enhanced/vertex.h"

namespace qel_render::enhanced::drawn {

inline bool baked(const qel_gpu::trace::Primitive& p, std::size_t count) {
  if (p.gouraud) return true;
  if (!p.textured || p.raw) return false;
  return std::any_of(p.vertices.begin(), p.vertices.begin() + count,
                     [](const qel_gpu::trace::TraceVertex& v) { return v.colour != 0x808080; });
}

inline std::vector<Vertex> original_vertices(const qel_gpu::trace::Primitive& p) {
  const std::size_t count = p.shape == 0 ? 3 : p.shape == 3 ? 2 : 4;
  const bool polygon = p.shape <= 1;
  std::uint32_t flags =
      FLAG_ORIGINAL | AUX_INTERFACE << CLASS_SHIFT | ((p.mode >> 5) & 3) << BLEND_SHIFT;
  if (p.textured) flags |= FLAG_TEXTURED;
  if (p.raw) flags |= FLAG_RAW;
  if (p.dither) flags |= FLAG_DITHER;
  if (p.semi) flags |= FLAG_SEMI;
  if (p.mask & 1) flags |= FLAG_MASK_SET;
  if (p.shape == 2) flags |= FLAG_RECTANGLE;
  if (p.shape == 3) flags |= FLAG_LINE;
  if (baked(p, count)) flags |= FLAG_BAKED;
  std::uint32_t limits = 0;
  if (p.textured && polygon) {
    flags |= FLAG_CLAMP;
    std::int32_t u0 = 255, v0 = 255, u1 = 0, v1 = 0;
    for (std::size_t k = 0; k < count; k++) {
      const std::int32_t u =
          std::clamp<std::int32_t>(static_cast<std::int16_t>(p.vertices[k].u), 0, 255);
      const std::int32_t v =
          std::clamp<std::int32_t>(static_cast<std::int16_t>(p.vertices[k].v), 0, 255);
      u0 = std::min(u0, u), v0 = std::min(v0, v), u1 = std::max(u1, u), v1 = std::max(v1, v);
    }
    limits = static_cast<std::uint32_t>(u0 | v0 << 8 | u1 << 16 | v1 << 24);
  }
  std::vector<Vertex> corners;
  for (std::size_t k = 0; k < count; k++) {
    const qel_gpu::trace::TraceVertex& t = p.vertices[k];
    Vertex v;
    v.position = {static_cast<float>(t.x) + 0.5f, static_cast<float>(t.y) + 0.5f};
    v.w = 1;
    v.color = {(t.colour & 255) / 255.0f, ((t.colour >> 8) & 255) / 255.0f,
               ((t.colour >> 16) & 255) / 255.0f, 1};
    v.uv = {static_cast<float>(static_cast<std::int16_t>(t.u)),
            static_cast<float>(static_cast<std::int16_t>(t.v))};
    v.mode = {p.mode, p.clut, p.window, flags};
    v.limits = limits;
    corners.push_back(v);
  }
  const std::vector<std::size_t> order = p.shape == 2   ? std::vector<std::size_t>{0, 1, 2, 1, 3, 2}
                                         : p.shape == 1 ? std::vector<std::size_t>{0, 1, 2, 1, 2, 3}
                                                        : std::vector<std::size_t>{0, 1, 2};
  std::vector<Vertex> out;
  for (std::size_t k : order) out.push_back(corners[k]);
  return out;
}

// The programs an unprojected interface primitive is drawn with, in order; `marked` when it
// does not cover the screen.
inline std::vector<PipelineKey> original_keys(const qel_gpu::trace::Primitive& p, bool marked) {
  if (!p.semi) return {{Program::Opaque, 0, DepthMode::Off, Space::Vram}};
  std::vector<PipelineKey> keys;
  if (p.textured) keys.push_back({Program::OpaqueTexels, 0, DepthMode::Off, Space::Vram});
  keys.push_back({Program::Semi, (p.mode >> 5) & 3, DepthMode::Off, Space::Vram});
  if (marked) keys.push_back({Program::Mark, 0, DepthMode::Off, Space::Vram});
  return keys;
}

}  // namespace qel_render::enhanced::drawn
