#pragma once

// One moment's image of the native VRAM copy, cut into 64 bands of 8 rows so that images taken
// at different moments share the bands that did not change. A snapshot is never changed while
// anyone else holds it, nor a band while another snapshot (or the raster pass's band cache)
// refers to it, so a band's identity names its contents. Counts are atomic; one thread writes.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "qel_gpu/trace.h"
#include "qel_render/enhanced/queries.h"

namespace qel_render::enhanced {

using SharedBand = std::shared_ptr<const VramBand>;

// Whether the record is an upload of the whole VRAM, as a trace that starts again holds.
bool whole_upload(const qel_gpu::trace::TraceOp& op);

class VramSnapshot {
 public:
  // All 64 bands share one block of zeros.
  VramSnapshot();

  // Brings `snapshot` up to the native words in the bands that `dirty` names and clears the
  // mask; returns another reference to it. Only named bands are compared. A band that
  // differs is overwritten in place when nobody else holds the snapshot or the band;
  // otherwise the snapshot is first replaced by a copy (its other holders keep the old one)
  // and the band by a new block.
  static std::shared_ptr<const VramSnapshot> update(
      std::shared_ptr<VramSnapshot>& snapshot, std::uint64_t& dirty,
      std::span<const std::uint16_t, kVramWords> native);

  // The rectangle's words row by row, width x height of them; words outside VRAM read as 0.
  std::vector<std::uint16_t> rect(const qel_gpu::trace::VramRect& rect) const;
  // Every word, 1024 a row.
  std::vector<std::uint16_t> to_vec() const;
  // A whole-VRAM upload of the words, as the trace records one.
  qel_gpu::trace::Write upload() const;

  const std::array<SharedBand, kBands>& bands() const { return bands_; }
  VramWords words() const { return VramWords(std::span<const SharedBand, kBands>(bands_)); }

 private:
  std::array<SharedBand, kBands> bands_;
};

}  // namespace qel_render::enhanced
