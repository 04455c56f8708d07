// The displayed picture: its place and size from the display registers, and its pixels from video
// memory at 15 or 24 bits as RGBA8.
#include "qel_gpu/display.h"

#include <cstring>
#include <vector>

#include "qel_gpu/gpu.h"

namespace qel_gpu {
namespace {

// One entry of the dot clock choice: divider is how many units of the horizontal range make one
// pixel, while nominal_width is only passed on in DisplayInfo and takes no part in measuring the
// picture.
struct DotClock {
  std::uint32_t divider;
  std::uint32_t nominal_width;
};

// Bit 6 of the mode wins over the two low bits, which then do not matter.
DotClock dot_clock(std::uint32_t display_mode) {
  static constexpr DotClock kModes[] = {{10, 256}, {8, 320}, {5, 512}, {4, 640}};
  if ((display_mode & 0x40) != 0) {
    return {7, 368};
  }
  return kModes[display_mode & 3];
}

// Rounds the pixel count to the nearest multiple of 4, a remainder of 2 going up: a range of 2560
// units gives 2560 / 8 = 320, kept at 320, but 2560 / 7 = 365, plus 2 and masked, gives 364. An
// empty or reversed range gives 0, so the unsigned subtraction cannot wrap.
std::uint32_t displayed_width(std::uint32_t horizontal_range, std::uint32_t divider) {
  const std::uint32_t x1 = horizontal_range & 0xFFF, x2 = (horizontal_range >> 12) & 0xFFF;
  return x2 > x1 ? ((x2 - x1) / divider + 2) & ~3u : 0;
}

// Lines double only when bits 2 and 5 are both set: a range from 16 to 256 is 240 lines, or 480
// with both.
std::uint32_t displayed_height(std::uint32_t vertical_range, std::uint32_t display_mode) {
  const std::uint32_t y1 = vertical_range & 0x3FF, y2 = (vertical_range >> 10) & 0x3FF;
  const std::uint32_t lines = y2 > y1 ? y2 - y1 : 0;
  return (display_mode & 0x24) == 0x24 ? lines * 2 : lines;
}

// Every 15-bit colour as its four bytes in one word: one load per pixel instead of the channel
// arithmetic.
const std::uint32_t* rgba_table() {
  // Built on the first call and never resized, so the returned pointer stays good until the
  // program ends.
  static const std::vector<std::uint32_t> table = [] {
    std::vector<std::uint32_t> t(0x8000);
    for (std::uint32_t p = 0; p < 0x8000; ++p) {
      const auto bytes = display::rgb555_to_rgba8(static_cast<std::uint16_t>(p));
      std::memcpy(&t[p], bytes.data(), 4);
    }
    return t;
  }();
  return table.data();
}

void row_15bit(const std::uint16_t* line, std::uint32_t x, std::uint32_t width, std::uint8_t* out) {
  const std::uint32_t* table = rgba_table();
  // Only a row that passes column 1023 pays for the masking below: at x = 640 with a width of 512,
  // pixel 384 comes from column 0.
  if (x + width <= 1024) {
    const std::uint16_t* from = line + x;
    for (std::uint32_t k = 0; k < width; ++k) {
      std::memcpy(out + 4 * k, &table[from[k] & 0x7FFF], 4);
    }
    return;
  }
  for (std::uint32_t k = 0; k < width; ++k) {
    std::memcpy(out + 4 * k, &table[line[(x + k) & 1023] & 0x7FFF], 4);
  }
}

// The row as 2048 bytes, low byte of each pixel first; a picture starting near the end of the
// row wraps to its first bytes.
void row_24bit(const std::uint16_t* line, std::uint32_t x, std::uint32_t width, std::uint8_t* out) {
  std::uint8_t bytes[2048];
  std::memcpy(bytes, line, 2048);  // little-endian host: low byte first
  // The start counts 16-bit columns but pixels take three bytes, so 320 pixels cover 480 columns.
  const std::uint32_t first = 2 * x;
  if (first + 3 * width <= 2048) {
    for (std::uint32_t k = 0; k < width; ++k) {
      const std::uint8_t* from = bytes + first + 3 * k;
      out[4 * k] = from[0];
      out[4 * k + 1] = from[1];
      out[4 * k + 2] = from[2];
      out[4 * k + 3] = 255;
    }
    return;
  }
  for (std::uint32_t k = 0; k < width; ++k) {
    // Each byte wraps by itself, because a pixel can straddle the row's end: one starting at byte
    // 2047 takes its other two from bytes 0 and 1.
    const std::uint32_t at = first + 3 * k;
    out[4 * k] = bytes[at % 2048];
    out[4 * k + 1] = bytes[(at + 1) % 2048];
    out[4 * k + 2] = bytes[(at + 2) % 2048];
    out[4 * k + 3] = 255;
  }
}

}  // namespace

DisplayInfo Gpu::display() const {
  const DotClock clock = dot_clock(display_mode);
  // These values are matched to DisplayInfo by position, so their order must follow its fields.
  return {displayed_width(horizontal_range, clock.divider),
          displayed_height(vertical_range, display_mode),
          clock.nominal_width,
          static_cast<std::uint16_t>(display_start & 0x3FF),
          static_cast<std::uint16_t>((display_start >> 10) & 0x1FF),
          !display_disabled,
          (display_mode & 0x10) != 0,
          (display_mode & 0x20) != 0,
          (display_mode & 0x08) != 0};
}

Rgba8Picture Gpu::display_rgba8() {
  const DisplayInfo info = display();
  Rgba8Picture picture{info.width, info.height,
                       std::vector<std::uint8_t>(std::size_t{info.width} * info.height * 4)};
  // A disabled display still has its full size: the buffer starts as zeros, and setting each alpha
  // byte makes it opaque black without reading video memory.
  if (display_disabled) {
    for (std::size_t i = 3; i < picture.pixels.size(); i += 4) {
      picture.pixels[i] = 255;
    }
    return picture;
  }
  if (info.height == 0) {
    return picture;
  }
  const std::span<const std::uint16_t, raster::kVramPixels> vram = pixels.deref();
  for (std::uint32_t j = 0; j < info.height; ++j) {
    const std::uint16_t* line = vram.data() + ((info.y + j) & 511) * raster::kVramWidth;
    std::uint8_t* out = picture.pixels.data() + std::size_t{j} * info.width * 4;
    if (info.depth24) {
      row_24bit(line, info.x, info.width, out);
    } else {
      row_15bit(line, info.x, info.width, out);
    }
  }
  return picture;
}

std::span<const std::uint16_t, raster::kVramPixels> Gpu::vram() { return pixels.deref(); }

// Reads the whole memory as 15-bit colour, whatever the display mode, so areas holding 24-bit
// pictures come out with false colours.
Rgba8Picture Gpu::vram_rgba8() {
  const std::span<const std::uint16_t, raster::kVramPixels> words = vram();
  Rgba8Picture picture{raster::kVramWidth, raster::kVramPixels / raster::kVramWidth,
                       std::vector<std::uint8_t>(raster::kVramPixels * 4)};
  const std::uint32_t* table = rgba_table();
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::memcpy(picture.pixels.data() + 4 * i, &table[words[i] & 0x7FFF], 4);
  }
  return picture;
}

void Gpu::vblank() {
  // The field alternates only while bit 5 is set; otherwise odd_field keeps its last value.
  if ((display_mode & 0x20) != 0) {
    odd_field = !odd_field;
  }
  trace_vblank();
  pixels.frame_ended();
}

}  // namespace qel_gpu
