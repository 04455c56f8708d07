#pragma once

// The VRAM a replayed frame samples: one VRAM snapshot as a texture of 16-bit texels, brought
// up to each new snapshot by the rows that changed, with a CPU copy of the same words to which
// the VRAM writes of ops that are not replayed can be added.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "qel_gfx/gfx.h"
#include "qel_gpu/trace.h"
#include "qel_render/enhanced/snapshot.h"

namespace qel_render::enhanced::frame {

class ReplayVram {
 public:
  static constexpr std::uint32_t kRows = 512;
  static constexpr std::uint32_t kChunk = 64;  // words compared as one

  // A 1024 x 512 R16Uint texture of the label and zeroed words. The texture can be copied
  // from as well as to, so that its owner can check or reuse what it holds.
  ReplayVram(qel_gfx::Device& device, const std::string& label);

  // Brings `words` and the texture to the snapshot: a band whose block is the very one held
  // before is skipped unless a row of it was noted; a compared row is uploaded from the first
  // to the last 64-word chunk that differs, rows of equal spans together.
  void sync(qel_gfx::Queue& queue, const std::shared_ptr<const VramSnapshot>& next);
  // Adds the VRAM writes among the ops to `words` only, marking the rows they touch.
  void note_writes(std::span<const qel_gpu::trace::TraceOp> ops);
  // `sync`, then `note_writes`.
  void start(qel_gfx::Queue& queue, const std::shared_ptr<const VramSnapshot>& next,
             std::span<const qel_gpu::trace::TraceOp> ops);

  std::vector<std::uint16_t> words;  // 1024 a row
  // Per row: the columns [x0, x1) that differ from the texture or must be compared again.
  std::array<std::optional<std::pair<std::uint16_t, std::uint16_t>>, kRows> rows;
  qel_gfx::Texture texture;
  std::shared_ptr<const VramSnapshot> snapshot;  // what the texture was last brought to

 private:
  void mark(std::uint32_t row, std::uint32_t x0, std::uint32_t x1);
  void upload(qel_gfx::Queue& queue);
};

}  // namespace qel_render::enhanced::frame
