/*
 * Supplies render tests with 1024 by 512 grids of 16-bit video memory words, and turns them into a
 * snapshot, a GPU texture or a scaled colour picture. The grid functions share one row-major
 * layout, with the word at (x, y) at index y * 1024 + x.
 */
#include "qel_render_testkit/vram.h"

namespace qel_render_testkit {

std::shared_ptr<const qel_render::enhanced::VramSnapshot> snapshot_of(
    std::span<const std::uint16_t, qel_render::enhanced::kVramWords> words) {
  auto snapshot = std::make_shared<qel_render::enhanced::VramSnapshot>();
  // All 64 bits are set because the new snapshot holds none of these words yet.
  std::uint64_t dirty = ~std::uint64_t{0};
  return qel_render::enhanced::VramSnapshot::update(snapshot, dirty, words);
}

std::vector<std::uint16_t> vram_pattern() {
  std::vector<std::uint16_t> words(qel_render::enhanced::kVramWords);
  // The low five bits run from 1 to 31, so no word is zero. (0, 0) gives 0x8001 and (1, 0) gives
  // 0x0404.
  for (std::uint32_t y = 0; y < 512; y++)
    for (std::uint32_t x = 0; x < 1024; x++)
      words[y * 1024 + x] =
          static_cast<std::uint16_t>(((x * 3 + y) % 31 + 1) | ((y * 5) & 31) << 5 |
                                     ((x + 2 * y) & 31) << 10 | ((x + y) % 7 == 0 ? 0x8000 : 0));
  return words;
}

// The rectangle must lie inside the grid, as an x past 1023 would land in the next row.
void put_words(std::vector<std::uint16_t>& vram, qel_gpu::trace::VramRect r, std::uint16_t word) {
  for (std::uint32_t y = r.y; y < std::uint32_t{r.y} + r.h; y++)
    for (std::uint32_t x = r.x; x < std::uint32_t{r.x} + r.w; x++) vram[y * 1024 + x] = word;
}

qel_gfx::Texture vram_texture(qel_gfx::Device& device, qel_gfx::Queue& queue,
                              std::span<const std::uint16_t> words) {
  qel_gfx::Texture texture =
      device.create_texture({"vram",
                             {1024, 512, 1},
                             qel_gfx::TextureFormat::R16Uint,
                             qel_gfx::usage::kTextureBinding | qel_gfx::usage::kCopyDst});
  // A row is 1024 words of two bytes, hence 2048.
  queue.write_texture(texture, qel_gfx::Origin{},
                      {reinterpret_cast<const std::uint8_t*>(words.data()), words.size() * 2}, 2048,
                      {1024, 512, 1});
  return texture;
}

Picture native_picture(const std::vector<std::uint16_t>& vram, qel_gpu::trace::VramRect area,
                       std::uint32_t scale) {
  Picture p{area.w * scale, area.h * scale,
            std::vector<std::uint8_t>(std::size_t{area.w} * area.h * scale * scale * 4)};
  // Dividing by scale repeats each word as a square block: at scale 3, columns 0 to 2 show the
  // area's first word.
  for (std::uint32_t y = 0; y < p.height; y++)
    for (std::uint32_t x = 0; x < p.width; x++)
      p.set(x, y, shown(vram[(area.y + y / scale) * 1024 + area.x + x / scale]));
  return p;
}

}  // namespace qel_render_testkit
