#pragma once

// What a frame of the game would draw, as numbers, so that the window need not draw again what
// is on show. A taken trace holds one or more console frames: each gets a digest of its records
// (those up to and with its vertical blank, and those after the last one), every record but the
// frame's identity and the timeline marker (each frame has its own, and neither draws), with the
// pixels, movie blocks and sprite facings the records carry, by content and never by where they
// lie; a part that holds nothing else has none. What it shows gets another: the display, the
// scene it is drawn as, and the trace's backdrop depth and zoom. Equal digests mean the same
// drawing; any difference, even a float's sign, makes them differ.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "qel_gpu/gpu.h"
#include "qel_gpu/trace.h"

namespace qel_render::enhanced::view {

std::vector<std::uint64_t> frame_digests(const qel_gpu::trace::Trace& trace);
// The trace of a frame that repeats what was drawn, less the records that draw (primitives,
// fills, copies, writes, movie blocks): the renderer still meets its vertical blanks, identity,
// timeline and scene records, and keeps the drawing it holds.
void drop_drawing(qel_gpu::trace::Trace& trace);
std::uint64_t shown_digest(const qel_gpu::trace::Trace& trace,
                           const std::optional<qel_gpu::DisplayInfo>& display,
                           std::string_view scene);

}  // namespace qel_render::enhanced::view
