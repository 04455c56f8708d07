// Turning the trace on and off, the per-frame hand-off, the vertical-blank step, carrying the
// trace across a state load, and what the host passes to the trace between commands.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "qel_gpu/gpu.h"

namespace qel_gpu {
namespace {

using trace::Recorder;
using trace::VramRect;

constexpr VramRect kWholeVram{0, 0, raster::kVramWidth, raster::kVramHeight};

// Hand-off numbers are unique across every processor of the process.
std::atomic<std::uint64_t> next_handoff{1};

// The trace starts again from the whole video memory as it is now: nothing drawn before counts.
void start_from_whole(Recorder& r, raster::Pixels& pixels, std::vector<trace::TraceOp>& ops) {
  // The single whole-memory write replaces all earlier ops, so anything still wanted from `ops`
  // must be taken before this call.
  r.drawn.clear();
  r.grid = {};
  r.refind_movie(pixels);
  ops.clear();
  ops.emplace_back(trace::Write{trace::read_rect(pixels, kWholeVram), kWholeVram, true});
}

}  // namespace

// Turning the trace on while it is already on starts a new recorder and carries over selected
// state from the old one.
void Gpu::set_trace(bool on) {
  if (!on) {
    pixels.deref();
    if (!trace) {
      return;
    }
    const std::unique_ptr<Recorder> old = std::move(trace);
    // If nothing was drawn since the last hand-off, its identity is parked with the pixels, and a
    // later set_trace(true) can pick it up.
    pixels.unchanged_since =
        old->identity && !trace::has_drawing(old->ops) ? old->identity : std::nullopt;
    return;
  }
  const std::unique_ptr<Recorder> old = std::move(trace);
  auto r = std::make_unique<Recorder>();
  // Words of a half-received command have no recorded address. One 0 for each keeps this list in
  // step with `partial`.
  r->word_addresses.assign(partial.size(), 0);
  // Taken out by exchange, so a parked identity serves only once.
  r->identity = std::exchange(pixels.unchanged_since, std::nullopt);
  if (old) {
    if (!trace::has_drawing(old->ops)) {
      r->identity = old->identity;
    }
    r->cells = old->cells;
    r->in_use = old->in_use;
    r->zoom = old->zoom;
    r->keep_movies(*old, true);
    if (!old->dialogue_met) {
      r->dialogues = std::move(old->dialogues);
    }
  }
  trace = std::move(r);
}

trace::Trace Gpu::take(bool render) {
  if (!trace) {
    return {};
  }
  Recorder& r = *trace;
  // Leaving cell mode: pixels not yet handed over are flushed before the ops are taken, so they
  // belong to this hand-off.
  if (!render && r.cells && !r.fresh) {
    flush_sampled(kWholeVram);
  }
  // The hint sinks by 1/64 a call but never below the current count, up to a fixed cap. A hint of
  // 6400 with 100 ops becomes 6300, and 7087 places are reserved.
  const std::uint64_t hint = std::min<std::uint64_t>(
      std::max<std::uint64_t>(r.capacity_hint - r.capacity_hint / 64, r.ops.size()),
      Recorder::kMostOpsHint);
  r.capacity_hint = hint;
  trace::Trace out{std::move(r.ops), std::exchange(r.backdrop_depth, std::nullopt),
                   std::exchange(r.zoom, std::nullopt)};
  r.ops = {};
  r.ops.reserve(static_cast<std::size_t>(hint + hint / 8));
  // Must be worked out before start_from_whole clears the ops, or drawing done since the identity
  // was given would go unnoticed.
  const std::optional<std::uint64_t> continues =
      r.fresh && !trace::has_drawing(out.ops) ? r.identity : std::nullopt;
  const bool to_cells = render && !r.cells;
  r.cells = render;
  // On entering cell mode, areas drawn under the old scheme are turned into dirty marks, so later
  // sampling still finds them.
  if (to_cells && !r.fresh) {
    for (const trace::DrawnArea& d : std::exchange(r.drawn, {})) {
      r.note_dirty(d.area, d.rect);
    }
  }
  // Without rendering, the drawn areas are sent as finished pixels, read from video memory as it
  // is now.
  if (!r.fresh && !render) {
    for (const trace::DrawnArea& d : std::exchange(r.drawn, {})) {
      out.ops.emplace_back(trace::Write{trace::read_rect(pixels, d.rect), d.rect, false});
    }
  }
  if (r.fresh) {
    r.fresh = false;
    start_from_whole(r, pixels, out.ops);
  }
  // A hand-off without rendering ends the chain of identities. A rendered one with no ops keeps
  // the previous number, as nothing has changed.
  if (!render) {
    r.identity.reset();
  } else if (!out.ops.empty()) {
    const std::uint64_t id = next_handoff.fetch_add(1);
    r.identity = id;
    out.ops.emplace_back(trace::Identity{continues, id});
  }
  return out;
}

void Gpu::trace_vblank() {
  if (trace) {
    trace->vblank();
  }
}

// Runs on the newly loaded processor, whose pixels must already be filled. It takes over the old
// trace's reveals and movies, then ends that trace.
void Gpu::keep_presentation(Gpu& old) {
  if (!old.trace) {
    return;
  }
  set_trace(true);
  if (!trace) {
    std::fprintf(stderr, "turned on\n");
    std::abort();
  }
  trace->set_reveals(old.trace->requested);
  trace->keep_movies(*old.trace, false);
  // The whole memory is recorded right here, so take() must not do so again and discard later ops.
  // The identity goes because it described other pixels.
  trace->fresh = false;
  trace->identity.reset();
  start_from_whole(*trace, pixels, trace->ops);
  old.trace.reset();
}

void Gpu::set_reveals(const std::optional<trace::Reveals>& reveals) {
  if (trace) {
    trace->set_reveals(reveals);
  }
}

// This and the getters below read the reveals in effect, not those requested, and give 0 while
// there are none.
std::uint32_t Gpu::reveal_reach() const {
  return trace && trace->effective ? trace->effective->reach : 0;
}

std::uint32_t Gpu::reveal_pull_back() const {
  return trace && trace->effective ? trace->effective->pull_back : 0;
}

std::uint16_t Gpu::reveal_margin() const {
  return trace && trace->effective ? trace->effective->margin : 0;
}

std::uint8_t Gpu::reveal_around() const {
  return trace && trace->effective ? trace->effective->around : 0;
}

std::optional<std::array<std::uint32_t, 2>> Gpu::reveal_viewpoint() const {
  // Only kind 1 has a viewpoint to report.
  if (!trace || !trace->effective || trace->effective->kind != 1) {
    return std::nullopt;
  }
  return trace->effective->viewpoint;
}

// Kept under a range of point numbers; trace_polygon looks it up by its first vertex.
void Gpu::trace_sprite_facing(std::uint32_t first, std::uint32_t end, trace::SpriteFacing facing) {
  if (trace) {
    trace::keep_alternative(trace->facings, first, end, std::move(facing));
  }
}

void Gpu::trace_sprite_full_size(std::uint32_t first, std::uint32_t end,
                                 trace::SpriteFacing facing) {
  if (trace) {
    trace::keep_alternative(trace->full_sizes, first, end, std::move(facing));
  }
}

void Gpu::trace_dialogue(std::uint32_t first, std::uint32_t end) {
  if (trace) {
    trace->keep_dialogue(first, end);
  }
}

void Gpu::trace_movie_frames_left(std::uint16_t frames) {
  if (trace) {
    trace->ops.emplace_back(trace::MovieFramesLeft{frames});
  }
}

void Gpu::trace_macroblocks(std::span<const trace::DecodedMacroblock> blocks) {
  if (trace) {
    trace->keep_macroblocks(blocks);
  }
}

void Gpu::trace_history(std::optional<std::uint64_t> oldest, std::uint64_t frame, bool checkpoint) {
  if (!trace) {
    return;
  }
  // The flush comes first, so the history record follows all the pixels its checkpoint covers.
  if (checkpoint) {
    flush_sampled(kWholeVram);
  }
  trace->ops.emplace_back(trace::History{oldest, frame, checkpoint});
}

}  // namespace qel_gpu
