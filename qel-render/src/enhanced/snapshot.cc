// The native VRAM copy's snapshots in 64 shared bands of 8 rows.
#include "qel_render/enhanced/snapshot.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <variant>

namespace qel_render::enhanced {

// Tells an upload of the full VRAM size from smaller ones and from Writes without the upload flag.
bool whole_upload(const qel_gpu::trace::TraceOp& op) {
  const auto* w = std::get_if<qel_gpu::trace::Write>(&op);
  return w && w->upload && w->rect.w == 1024 && w->rect.h == 512;
}

// All 64 entries point to one zeroed band, so update gives a band its own storage only once its
// contents differ.
VramSnapshot::VramSnapshot() { bands_.fill(std::make_shared<VramBand>()); }

// Brings the bands marked in dirty up to date and returns the snapshot. Snapshots handed out
// earlier stay as they were, because anything still shared is copied before it is written.
std::shared_ptr<const VramSnapshot> VramSnapshot::update(
    std::shared_ptr<VramSnapshot>& snapshot, std::uint64_t& dirty,
    std::span<const std::uint16_t, kVramWords> native) {
  // Bit b stands for band b. The marks are cleared as they are taken, and rest &= rest - 1 drops
  // the lowest one: 1010 in binary visits band 1, then band 3.
  for (std::uint64_t rest = std::exchange(dirty, 0); rest != 0; rest &= rest - 1) {
    const auto b = static_cast<std::size_t>(std::countr_zero(rest));
    const std::span<const std::uint16_t> words = native.subspan(b * kBandWords, kBandWords);
    if (std::equal(words.begin(), words.end(), snapshot->bands_[b]->begin())) continue;
    // This copies only the band pointers. It must come before the use count test below, since it
    // raises each band's count and so keeps the older snapshot's bands from being overwritten.
    if (snapshot.use_count() > 1) snapshot = std::make_shared<VramSnapshot>(*snapshot);
    SharedBand& band = snapshot->bands_[b];
    if (band.use_count() == 1) {
      // Made writable by make_shared below or in the constructor, and held by nobody else.
      std::copy(words.begin(), words.end(), const_cast<VramBand&>(*band).begin());
    } else {
      auto fresh = std::make_shared<VramBand>();
      std::copy(words.begin(), words.end(), fresh->begin());
      band = std::move(fresh);
    }
  }
  return snapshot;
}

// Copies a rectangle row by row. Parts beyond VRAM stay zero: 40 columns from column 1000 give 24
// copied and 16 zeros a row.
std::vector<std::uint16_t> VramSnapshot::rect(const qel_gpu::trace::VramRect& r) const {
  std::vector<std::uint16_t> out(std::size_t{r.w} * r.h, 0);
  const std::uint32_t columns = r.x < 1024 ? std::min<std::uint32_t>(r.w, 1024u - r.x) : 0;
  for (std::uint32_t row = 0; row < r.h && r.y + row < 512; row++) {
    const std::uint32_t y = r.y + row;
    const auto from = bands_[y / 8]->begin() + (y % 8) * 1024 + r.x;
    std::copy(from, from + columns, out.begin() + std::size_t{row} * r.w);
  }
  return out;
}

std::vector<std::uint16_t> VramSnapshot::to_vec() const {
  std::vector<std::uint16_t> out;
  out.reserve(kVramWords);
  for (const SharedBand& band : bands_) out.insert(out.end(), band->begin(), band->end());
  return out;
}

// Packs the whole copy as a single upload op, one that whole_upload accepts.
qel_gpu::trace::Write VramSnapshot::upload() const {
  return {std::make_shared<const std::vector<std::uint16_t>>(to_vec()), {0, 0, 1024, 512}, true};
}

}  // namespace qel_render::enhanced
