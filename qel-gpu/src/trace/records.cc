// The trace records' own rules: wrapped rectangles, a primitive's depth and class, and the face
// words of a revealed face.
#include <algorithm>

#include "qel_gpu/trace.h"

namespace qel_gpu::trace {

// Gives the trace records their small rules, used when primitives and copies are built. A
// rectangle that crosses the edges of the 1024 by 512 memory is split into up to four pieces: x
// 1000, width 40 gives widths 24 and 16. Sizes beyond the memory's own are not split further.
VramRect::Pieces VramRect::wrapped(std::uint32_t x, std::uint32_t y, std::uint32_t w,
                                   std::uint32_t h) {
  Pieces pieces;
  if (w == 0 || h == 0) {
    return pieces;
  }
  x %= 1024;
  y %= 512;
  const std::uint32_t w1 = std::min(w, 1024 - x);
  const std::uint32_t w2 = w - w1;
  const std::uint32_t h1 = std::min(h, 512 - y);
  const std::uint32_t h2 = h - h1;
  const auto add = [&](std::uint32_t px, std::uint32_t py, std::uint32_t pw, std::uint32_t ph) {
    pieces.rects[pieces.count++] = {static_cast<std::uint16_t>(px), static_cast<std::uint16_t>(py),
                                    static_cast<std::uint16_t>(pw), static_cast<std::uint16_t>(ph)};
  };
  add(x, y, w1, h1);
  if (w2 > 0) {
    add(0, y, w2, h1);
  }
  if (h2 > 0) {
    add(x, 0, w1, h2);
  }
  if (w2 > 0 && h2 > 0) {
    add(0, 0, w2, h2);
  }
  return pieces;
}

// Vertices without a positive depth are left out of the average: 0, 100 and 300 give 200.
float Primitive::depth() const {
  float sum = 0.0f;
  int count = 0;
  for (const TraceVertex& v : vertices) {
    if (v.depth > 0.0f) {
      sum += v.depth;
      ++count;
    }
  }
  return count == 0 ? 0.0f : sum / static_cast<float>(count);
}

// One unlinked vertex makes the whole primitive flat. Otherwise a sprite piece outranks a model,
// and a model the scene.
Class primitive_class(std::span<const Projected> linked, std::size_t vertex_count) {
  if (linked.size() < vertex_count) {
    return Class::kFlat;
  }
  const auto any = [&](Class c) {
    return std::any_of(linked.begin(), linked.end(),
                       [c](const Projected& p) { return p.class_of == c; });
  };
  if (any(Class::kSpritePiece)) {
    return Class::kSpritePiece;
  }
  return any(Class::kModel) ? Class::kModel : Class::kScene;
}

FaceWords FaceWords::from(std::span<const std::uint32_t> words) {
  FaceWords face;
  // Words beyond the array's capacity are dropped, and count says how many are valid.
  face.count = static_cast<std::uint8_t>(std::min<std::size_t>(words.size(), face.words.size()));
  std::copy_n(words.begin(), face.count, face.words.begin());
  return face;
}

}  // namespace qel_gpu::trace
