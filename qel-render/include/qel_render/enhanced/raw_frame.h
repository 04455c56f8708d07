#pragma once

// A frame kept as it was traced, so that it can be drawn at the renderer's scale later and into
// any target, and the target outside the VRAM picture that one is drawn into. Copying a frame
// copies its lists and shares its snapshots and pictures.

#include <memory>
#include <vector>

#include "qel_gfx/gfx.h"
#include "qel_gpu/trace.h"
#include "qel_render/enhanced/builder.h"
#include "qel_render/enhanced/capture.h"
#include "qel_render/enhanced/options.h"
#include "qel_render/enhanced/snapshot.h"

namespace qel_render::enhanced {

struct RawFrame {
  Capture capture;  // the current capture when the frame was taken in
  std::vector<qel_gpu::trace::TraceOp> ops;
  // What it drew that still holds its drawing.
  std::vector<qel_gpu::trace::VramRect> regions;
  std::vector<Capture> captures;     // the previous captures then
  std::vector<RecordedFill> fills;  // the fills that opened the frame logs then
  std::shared_ptr<const VramSnapshot> before;  // native VRAM as the frame found it
  std::shared_ptr<const VramSnapshot> after;   // and as it left it
  float sky = 0;  // the scene's sky depth then
  RenderOptions options;
  bool seal = false;
  bool additive_model_depth = false;
  // The captures changed while it was taken in and the current one is not a display area.
  bool held = false;
};

// Targets covering `area` of VRAM at the renderer's scale.
struct RawTarget {
  // Rectangles of the frame's before-snapshot drawn first, as pictures.
  std::vector<qel_gpu::trace::VramRect> pictures;
  Sampled sampled;  // what the frame's textured drawing may read
  qel_gfx::Texture colour;
  qel_gfx::Texture aux;
  qel_gfx::Texture depth;
  qel_gpu::trace::VramRect area;
};

}  // namespace qel_render::enhanced
