#pragma once

// Where a screen that the game captured into VRAM lies now, as the frame's queries and the
// builder read it. The captured picture and what follows the capture around belong to the
// trace renderer.

#include <optional>
#include <utility>
#include <vector>

#include "qel_gpu/trace.h"

namespace qel_render::enhanced {

struct Capture {
  std::optional<qel_gpu::trace::VramRect> rect;  // the game's native copy of the screen
  bool rect_is_display = false;                  // `rect` covers a display area
  // Further copies of the same screen, each with its own covers-a-display flag.
  std::vector<std::pair<qel_gpu::trace::VramRect, bool>> extra_areas;
  bool kept = false;  // a detached copy kept only for replaying logged frames
};

}  // namespace qel_render::enhanced
