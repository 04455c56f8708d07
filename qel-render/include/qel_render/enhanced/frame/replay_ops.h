#pragma once

// The op list a frame renderer replays, made from the tracked frame's ops: copies whose
// recorded result follows them drawn as that result, the room copies need, primitives reading
// a captured screen moved to the interface, the interface drawn after the scene set aside as
// the overlay, the interface modes, and the replay's end.
// Pure work on trace ops; the frame preparation calls these in order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qel_gpu/trace.h"
#include "qel_render/enhanced/capture.h"
#include "qel_render/enhanced/frame/view.h"
#include "qel_render/enhanced/queries.h"

namespace qel_render::enhanced::frame {

// The areas of the current capture, then of each previous one, of captures at the scale; none
// while the frame is held.
std::vector<CaptureArea> held_areas(const Capture& current, std::span<const Capture> previous,
                                    std::uint32_t scale, bool hold);

// Replaces each copy that is followed at once by the trace's write of exactly its destination
// by a vertical blank, the write then counting as uploaded: unless a later write touches the
// destination, a held area is the copy's source (or, covering a display, its destination), or
// the framebuffer effect's rectangle holds the whole destination.
void settle_copies(std::vector<qel_gpu::trace::TraceOp>& ops, std::span<const CaptureArea> held,
                   const std::optional<qel_gpu::trace::VramRect>& effect);

// What the replayed copies need: scratch pixels for copies within the framebuffer effect's
// rectangle (zero when none), and whether some other copy reads the displayed rows.
struct CopyNeeds {
  std::uint32_t width = 0, height = 0;
  bool copies_display = false;
};
struct ReplayFrame {
  qel_gpu::trace::VramRect area;
  std::uint32_t margin = 0;
  std::uint32_t rows = 0;  // VRAM rows replayed
  std::uint32_t scale = 1;
};
CopyNeeds copy_needs(std::span<const qel_gpu::trace::TraceOp> ops, const ReplayFrame& frame,
                     const std::optional<qel_gpu::trace::VramRect>& effect);

// The size of a new copy scratch when the present one (width, height) is missing or too small
// in either dimension for the needs, which are cut to the frame's width and to VRAM's height at
// the scale; none when it will do or nothing needs it.
std::optional<std::array<std::uint32_t, 2>> scratch_size(
    std::optional<std::array<std::uint32_t, 2>> present, const CopyNeeds& needs,
    std::uint32_t frame_width, std::uint32_t scale);

// Whether the ops begin by putting a whole screen back over the area: their first op that draws
// is a copy, or an upload from the CPU, covering at least 90% of it. A menu opened over a field
// draws over the field's picture put back so.
bool puts_a_screen_back(std::span<const qel_gpu::trace::TraceOp> ops,
                        const qel_gpu::trace::VramRect& area);

// Moves the primitives of the scene classes into the interface class: over a screen put back
// without a scene camera, what the game turns or slides through the geometry coprocessor is a
// window of its own, drawn as the console draws it.
void reclass_windows(std::span<qel_gpu::trace::TraceOp> ops);

// Moves the primitives that read the screen rectangle or one of the extra areas into the
// interface class.
void reclass_screen_readers(std::span<qel_gpu::trace::TraceOp> ops,
                            const qel_gpu::trace::VramRect& screen,
                            std::span<const CaptureArea> extra_areas);

// Moves the ops after the last scene primitive that is not revealed (or after the
// framebuffer effect's end, when later) into `overlay`, the revealed primitives among them
// staying in `ops`; both keep their order.
void split_overlay(std::vector<qel_gpu::trace::TraceOp>& ops,
                   std::vector<qel_gpu::trace::TraceOp>& overlay,
                   const std::optional<ScreenOffset>& offset,
                   std::optional<std::size_t> effect_end);

// Hidden: the interface primitives go and the overlay is emptied. Only: the scene primitives
// and every fill go.
void apply_interface(std::vector<qel_gpu::trace::TraceOp>& ops,
                     std::vector<qel_gpu::trace::TraceOp>& overlay, Interface mode,
                     const std::optional<ScreenOffset>& offset);

// Whether a VRAM write cannot show: the GPU's own result, or an upload beside the area.
bool unseen_write(const qel_gpu::trace::TraceOp& op, const qel_gpu::trace::VramRect& area);
// Drops the overlay's trailing unseen writes.
void trim_overlay(std::vector<qel_gpu::trace::TraceOp>& overlay,
                  const qel_gpu::trace::VramRect& area);
// The number of leading ops replayed: all but the trailing unseen writes.
std::size_t replay_end(std::span<const qel_gpu::trace::TraceOp> ops,
                       const qel_gpu::trace::VramRect& area);

}  // namespace qel_render::enhanced::frame
