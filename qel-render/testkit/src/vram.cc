#include "qel_render_testkit/vram.h"

namespace qel_render_testkit {

std::shared_ptr<const qel_render::enhanced::VramSnapshot> snapshot_of(
    std::span<const std::uint16_t, qel_render::enhanced::kVramWords> words) {
  auto snapshot = std::make_shared<qel_render::enhanced::VramSnapshot>();
  std::uint64_t dirty = ~std::uint64_t{0};
  return qel_render::enhanced::VramSnapshot::update(snapshot, dirty, words);
}

}  // namespace qel_render_testkit
