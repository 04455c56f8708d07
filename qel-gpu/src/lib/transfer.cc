// Video memory transfers: loads from the CPU, stores read through GPUREAD, copies and fills.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "lib/fields.h"

namespace qel_gpu {

// On a little-endian host the low half of a word lies first in memory, which is also the order its
// two pixels are taken in.
static_assert(std::endian::native == std::endian::little, "loads copy halves as they lie");

using fields::bit;
using fields::pixel_of;
using fields::transfer_of;

// Takes no more pixels than the rectangle still lacks and returns the words used up, a half-used
// one counted whole. A 3x1 transfer given two words loads min(4, 3) = 3 halves and returns 2.
std::size_t Gpu::load_image_words(Transfer& t, std::span<const std::uint32_t> words) {
  const std::uint32_t total = t.pixels();
  // The min keeps the unsigned subtraction from wrapping should the index ever pass the total.
  const std::uint32_t left = total - std::min(t.index, total);
  // Each word gives its low half, then its high half; the last word's high half may be spare.
  const std::uint32_t halves =
      static_cast<std::uint32_t>(std::min<std::size_t>(2 * words.size(), left));
  pixels.load({t.x, t.y, t.width, t.index, halves,
               static_cast<std::uint16_t>(bit(mask_setting, 0) ? 0x8000 : 0), bit(mask_setting, 1)},
              words);
  t.index += halves;
  if (t.index >= total) {
    const Transfer done = t;  // t is the receiver's, about to go
    receiver = AwaitCommand{};
    trace_write(done.x, done.y, done.width, done.height, true);
  }
  return (halves + 1) / 2;
}

// With no transfer under way the latched value is returned again; during one, each read advances
// by two pixels and latches them.
std::uint32_t Gpu::read_gpuread() {
  if (!read_transfer) {
    return gpuread;
  }
  Transfer& t = *read_transfer;
  // Done once per transfer, at its first read; later reads go straight to the live pixels.
  if (!read_prepared) {
    pixels.prepare_image(t.x, t.y, t.width, t.height, false);
    read_prepared = true;
  }
  pixels.unchanged_since.reset();
  const std::span<const std::uint16_t, raster::kVramPixels> vram = pixels.live();
  // Coordinates wrap at the edges of memory: x 1022 with width 4 reads columns 1022, 1023, 0, 1.
  // Past the last pixel it gives 0, so an odd count ends with an empty high half.
  const auto next = [&]() -> std::uint32_t {
    if (t.index >= t.pixels()) {
      return 0;
    }
    const std::uint32_t column = (t.x + t.index % t.width) & 1023;
    const std::uint32_t row = (t.y + t.index / t.width) & 511;
    ++t.index;
    return vram[row * raster::kVramWidth + column];
  };
  // Two statements, since each call moves the index and the low half must come first.
  const std::uint32_t low = next();
  const std::uint32_t high = next();
  if (t.index >= t.pixels()) {
    read_transfer.reset();
  }
  gpuread = low | high << 16;
  return gpuread;
}

void Gpu::execute_copy(std::span<const std::uint32_t> words) {
  const Transfer source = transfer_of(words[1], words[3]);
  const Transfer destination = transfer_of(words[2], words[3]);
  const bool set_mask = bit(mask_setting, 0), check_mask = bit(mask_setting, 1);
  // A copy onto itself can still change pixels when it sets their mask bit, so only without that
  // is it skipped.
  if (source.x == destination.x && source.y == destination.y && !set_mask) {
    return;
  }
  pixels.prepare_image(source.x, source.y, source.width, source.height, false);
  pixels.prepare_image(destination.x, destination.y, destination.width, destination.height, true);
  pixels.unchanged_since.reset();
  pixels.copy({source.x, source.y, destination.x, destination.y, source.width, source.height,
               static_cast<std::uint16_t>(set_mask ? 0x8000 : 0), check_mask});
}

void Gpu::execute_fill(std::span<const std::uint32_t> words) {
  const std::uint16_t value = pixel_of(words[0]);
  const std::uint32_t x = words[1] & 0x3F0, y = (words[1] >> 16) & 0x1FF;
  // Rounded up to 16 pixels, as x is rounded down: 1 gives 16, and 0x3FF gives 1024, a full row.
  const std::uint32_t width = ((words[2] & 0x3FF) + 15) & ~15u;
  const std::uint32_t height = (words[2] >> 16) & 0x1FF;
  if (trace || pixels.hands_over()) {
    // Queued, or handed to the drawing thread, as its pieces within memory.
    raster::Shader s = base_shader();
    for (const trace::VramRect& piece : trace::VramRect::wrapped(x, y, width, height)) {
      const raster::ClipRect area{piece.x, piece.y, piece.x + piece.w - 1, piece.y + piece.h - 1};
      if (trace) pixels.overwrite(area);
      raster(area, s, raster::Fill{value});
    }
    return;
  }
  raster::Vram vram = pixels.pixels_mut(x, y, width, height);
  // What passes the right edge goes on at column 0 of the same row: x 1008 with width 32 splits
  // into 16 and 16.
  const std::uint32_t first_run = std::min(width, 1024 - x);
  // The first row filled pixel by pixel, the others copied from it in bulk.
  const std::uint16_t* first = nullptr;
  // Height is at most 511, so wrapping never returns to the first row and the copies from it
  // cannot overlap.
  for (std::uint32_t i = 0; i < height; ++i) {
    std::uint16_t* row = vram.data() + ((y + i) & 511) * raster::kVramWidth;
    if (first == nullptr) {
      std::fill(row + x, row + x + first_run, value);
      std::fill(row, row + (width - first_run), value);
      first = row;
    } else {
      std::memcpy(row + x, first + x, 2 * std::size_t{first_run});
      std::memcpy(row, first, 2 * std::size_t{width - first_run});
    }
  }
}

}  // namespace qel_gpu
