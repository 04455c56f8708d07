// The VRAM a replayed frame samples: a snapshot's texture brought up by changed rows, with its CPU
// copy for the writes of ops not replayed.
#include "qel_render/enhanced/frame/replay_vram.h"

#include <algorithm>
#include <cstring>

#include "qel_render/enhanced/encode.h"

namespace qel_render::enhanced::frame {

namespace usage = qel_gfx::usage;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::Write;

// The CPU words start at zero, so the first sync finds rows of zeros equal and does not upload
// them. The texture holds one 16-bit word per texel, and kCopyDst is what lets upload write to it.
ReplayVram::ReplayVram(qel_gfx::Device& device, const std::string& label)
    : words(kVramWords, 0),
      texture(enhanced::texture(device, label, 1024, kRows, qel_gfx::TextureFormat::R16Uint,
                                usage::kCopyDst | usage::kTextureBinding | usage::kCopySrc)) {}

// Brings both the CPU words and the texture to the given snapshot, sending only row ranges that
// differ or were noted since the last sync. A null snapshot changes nothing, and the noted ranges
// are kept for a later call.
void ReplayVram::sync(qel_gfx::Queue& queue, const std::shared_ptr<const VramSnapshot>& next) {
  if (!next) return;
  for (std::size_t b = 0; b < kBands; ++b) {
    const SharedBand& band = next->bands()[b];
    // A band equal to the one in the previous snapshot needs no comparison of words, except in
    // rows where note_writes has changed the CPU copy since.
    const bool changed = !snapshot || snapshot->bands()[b] != band;
    for (std::uint32_t r = 0; r < 8; ++r) {
      const std::uint32_t y = static_cast<std::uint32_t>(b) * 8 + r;
      if (!changed && !rows[y]) continue;
      std::uint16_t* held = &words[std::size_t{y} * 1024];
      // A band without data stands for eight rows of zeros.
      static const std::array<std::uint16_t, 1024> kZeros{};
      const std::uint16_t* wanted = band ? &(*band)[r * 1024] : kZeros.data();
      // One range per row runs from the first differing chunk to the last, including equal chunks
      // between them: if chunks 3 and 7 differ, chunks 3 to 7 are taken.
      std::optional<std::uint32_t> first, last;
      for (std::uint32_t c = 0; c < 1024 / kChunk; ++c) {
        if (std::memcmp(held + c * kChunk, wanted + c * kChunk, kChunk * 2) == 0) continue;
        if (!first) first = c;
        last = c;
      }
      // Noted words never reached the texture: where they are, it still holds the words of the
      // snapshot before, which may differ from this one even where the noted words agree.
      std::uint32_t x0 = first ? *first * kChunk : 1024, x1 = first ? (*last + 1) * kChunk : 0;
      if (rows[y]) {
        x0 = std::min<std::uint32_t>(x0, rows[y]->first);
        x1 = std::max<std::uint32_t>(x1, rows[y]->second);
      }
      // With no differing chunk and no note, the range is still 1024 to 0, which marks the row as
      // having nothing to send.
      if (x0 >= x1) {
        rows[y].reset();
        continue;
      }
      // The words must be right before upload runs, since it reads from them. From here on, the
      // row's entry means the range to send.
      std::memcpy(held + x0, wanted + x0, (x1 - x0) * 2);
      rows[y] = std::pair{static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(x1)};
    }
  }
  // Replaced only after the loop, which compares against the old snapshot.
  snapshot = next;
  upload(queue);
  // Cleared after the upload has read the ranges, so that the entries next record only writes made
  // since this sync.
  rows.fill(std::nullopt);
}

// Neighbouring rows with the same range go out as one rectangle: rows 10 to 13, each 0 to 64, make
// a single write of height 4.
void ReplayVram::upload(qel_gfx::Queue& queue) {
  for (std::uint32_t y = 0; y < kRows;) {
    if (!rows[y]) {
      ++y;
      continue;
    }
    const auto [x0, x1] = *rows[y];
    std::uint32_t end = y + 1;
    while (end < kRows && rows[end] == rows[y]) ++end;
    const std::size_t from = std::size_t{y} * 1024 + x0;
    // The data ends at the last row's x1, not at a full row. In that example it runs from word
    // 10240 to 13376, with 2048 bytes from one row's start to the next.
    const std::size_t to = std::size_t{end - 1} * 1024 + x1;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(words.data() + from);
    queue.write_texture(texture, qel_gfx::Origin{x0, y, 0},
                        std::span<const std::uint8_t>(bytes, (to - from) * 2), 2048,
                        qel_gfx::Extent{std::uint32_t{x1} - x0, end - y, 1});
    y = end;
  }
}

// A row holds a single range, so marks are joined along with the gap between them: 0 to 10 and 50
// to 60 become 0 to 60. Rows past the end are ignored.
void ReplayVram::mark(std::uint32_t row, std::uint32_t x0, std::uint32_t x1) {
  if (row >= kRows) return;
  auto& entry = rows[row];
  if (entry) {
    x0 = std::min<std::uint32_t>(entry->first, x0);
    x1 = std::max<std::uint32_t>(entry->second, x1);
  }
  entry = std::pair{static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(x1)};
}

// Puts the ops' pixels into the CPU words only. The texture is not touched; the marks make the
// next sync send those ranges again.
void ReplayVram::note_writes(std::span<const TraceOp> ops) {
  for (const TraceOp& op : ops) {
    const auto* write = std::get_if<Write>(&op);
    if (!write || !write->pixels) continue;
    const std::vector<std::uint16_t>& pixels = *write->pixels;
    // At least 1, because a width of 0 would never advance the loop below.
    const std::size_t width = std::max<std::size_t>(write->rect.w, 1);
    for (std::size_t taken = 0, r = 0; taken < pixels.size(); taken += width, ++r) {
      // The last row may be short: 10 pixels at width 4 are taken as 4, 4 and 2.
      const std::size_t n = std::min(width, pixels.size() - taken);
      const std::size_t dst = (write->rect.y + r) * 1024 + write->rect.x;
      // A row that would run past the end of VRAM is skipped whole, not cut.
      if (dst + n > kVramWords) continue;
      std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(taken), n,
                  words.begin() + static_cast<std::ptrdiff_t>(dst));
      // A row that runs on past column 1023 continues at the start of the next row; every row
      // the words reach is marked.
      const std::size_t last = dst + n - 1;
      // For y 2, x 1020 and 8 words, dst is 3068 and last is 3075: row 2 is marked 1020 to 1024
      // and row 3 is marked 0 to 4.
      for (std::size_t row = dst / 1024; row <= last / 1024; ++row) {
        const std::size_t x0 = row == dst / 1024 ? dst % 1024 : 0;
        const std::size_t x1 = row == last / 1024 ? last % 1024 + 1 : 1024;
        mark(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(x0),
             static_cast<std::uint32_t>(x1));
      }
    }
  }
}

// The order matters: noted first, the ops' words would be overwritten by the snapshot and their
// marks cleared. This way the texture holds the snapshot while the CPU words are already past the
// ops.
void ReplayVram::start(qel_gfx::Queue& queue, const std::shared_ptr<const VramSnapshot>& next,
                       std::span<const TraceOp> ops) {
  sync(queue, next);
  note_writes(ops);
}

}  // namespace qel_render::enhanced::frame
