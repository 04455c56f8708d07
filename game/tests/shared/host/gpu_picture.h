// The picture suites' video memory twice over: the GPU device's and the reference rasteriser's,
// loaded with the same images, the device set to draw a picture of the suite's size at the top
// left; an ordering table handed to the device as a linked list; the reference's drawing of a
// list as the processor walks it; and the drawn picture as a golden's pixels.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "qel_core/devices/gpu.h"
#include "qel_core/memory/memory.h"
#include "qel_gpu/display.h"
#include "qel_gpu_reference/commands.h"
#include "qel_testkit/golden_picture.h"

namespace gpu_picture {

using u16 = std::uint16_t;
using u32 = std::uint32_t;

constexpr u32 kVramWidth = 1024;
constexpr u32 kEndOfList = 0xFFFFFF;

// A packet's words: a palette's id, a texture page's id, a vertex, texels with the word's high
// half, a colour.
namespace words {
inline u16 clut_word(u32 x, u32 y) { return static_cast<u16>(y << 6 | x >> 4); }
inline u16 page_word(u32 mode, u32 blend, u32 x, u32 y) {
  return static_cast<u16>((mode & 3) << 7 | (blend & 3) << 5 | (y & 0x100) >> 4 | (x & 0x3FF) >> 6 |
                          (y & 0x200) << 2);
}
inline u32 xy(std::int32_t x, std::int32_t y) {
  return static_cast<u16>(x) | static_cast<u32>(static_cast<u16>(y)) << 16;
}
inline u32 uv(std::int32_t u, std::int32_t v, u32 high = 0) {
  return static_cast<u32>(u & 255) | static_cast<u32>(v & 255) << 8 | high << 16;
}
inline u32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return r | g << 8 | static_cast<u32>(b) << 16;
}
}  // namespace words

struct PictureMemory {
  PictureMemory(u32 picture_width, u32 picture_height)
      : width(picture_width), height(picture_height) {
    vram.assign(kVramWidth * 512, 0);
    device.core().write_gp0_words(std::vector<u32>{0xE1000000, 0xE2000000, 0xE3000000,
                                                   0xE4000000 | (width - 1) | (height - 1) << 10,
                                                   0xE5000000, 0xE6000000});
  }
  qel_gpu::reference::ClipRect area() const {
    return {0, 0, static_cast<std::int32_t>(width) - 1, static_cast<std::int32_t>(height) - 1};
  }

  // The same image into the device's video memory (an image load) and the reference's.
  void load(u32 x, u32 y, u32 w, u32 h, const std::vector<u16>& pixels) {
    std::vector<u32> words{0xA0000000, x | y << 16, w | h << 16};
    for (std::size_t i = 0; i < pixels.size(); i += 2)
      words.push_back(pixels[i] | static_cast<u32>(i + 1 < pixels.size() ? pixels[i + 1] : 0)
                                      << 16);
    device.core().write_gp0_words(words);
    for (u32 r = 0; r < h; ++r) std::memcpy(&vram[kVramWidth * (y + r) + x], &pixels[w * r], 2 * w);
  }

  // An image of the picture's size at the top left from `pixel` (x, y).
  template <typename Pixel>
  void load_backdrop(Pixel pixel) {
    std::vector<u16> pixels(width * height);
    for (u32 y = 0; y < height; ++y)
      for (u32 x = 0; x < width; ++x) pixels[width * y + x] = pixel(x, y);
    load(0, 0, width, height, pixels);
  }
  // A 4-bit texture page of 256 by 256 texels at (x, 0) from `texel` (u, v).
  template <typename Texel>
  void load_page_4bit(u32 x, Texel texel) {
    std::vector<u16> page(64 * 256);
    for (u32 v = 0; v < 256; ++v)
      for (u32 h = 0; h < 64; ++h)
        for (u32 n = 0; n < 4; ++n)
          page[64 * v + h] |= static_cast<u16>(texel(4 * h + n, v) << 4 * n);
    load(x, 0, 64, 256, page);
  }
  // Palettes 0 to count - 1 of 16 colours on `row`, palette p at x 16 p, from `colour` (p, i).
  template <typename Colour>
  void load_palettes(u32 count, u32 row, Colour colour) {
    for (u32 p = 0; p < count; ++p) {
      std::vector<u16> entries(16);
      for (u32 i = 0; i < 16; ++i) entries[i] = colour(p, i);
      load(16 * p, row, 16, 1, entries);
    }
  }

  // The reference's picture against the golden PNG, whose digest file beside it must hold
  // `digest` of the PNG's bytes (the two written with QEL_UPDATE_GOLDEN set, never by hand).
  template <typename Digest>
  void expect_golden(const std::filesystem::path& golden, Digest digest) {
    const auto matched = qel_testkit::golden::match(picture(vram), golden, ::testing::TempDir());
    EXPECT_TRUE(matched) << (matched ? "" : matched.error());
    const auto digest_file = std::filesystem::path(golden).concat(".sha256");
    std::stringstream png, kept;
    png << std::ifstream(golden, std::ios::binary).rdbuf();
    if (std::getenv("QEL_UPDATE_GOLDEN") != nullptr) {
      std::ofstream(digest_file, std::ios::binary) << digest(png.str()) << "\n";
    }
    kept << std::ifstream(digest_file, std::ios::binary).rdbuf();
    EXPECT_EQ(kept.str(), digest(png.str()) + "\n") << "the golden was edited by hand";
  }

  // The list from its first link (a table's last entry), handed to the device.
  void draw_module(qel_core::memory::GameMemory& ram, u32 last_entry) {
    std::vector<qel_core::devices::Interrupt> interrupts;
    std::optional<std::string> error;
    qel_core::devices::DeviceContext context{ram, interrupts, error, 0};
    const std::array<u32, 3> dma{last_entry, 0, 0x01000401};
    ASSERT_TRUE(device.import("dma", dma, context)) << error.value_or("");
    device.run_events(context);
  }

  // Where a list's packets lie: their console address, their words as the test read them, each
  // packet's size and the polygon words after its tag.
  struct Packets {
    u32 address = 0;
    std::span<const u32> words;
    u32 bytes = 0, polygon_words = 0;
  };
  // A list as the device would walk it, from the table's last entry to the end mark, each
  // packet's words decoded and drawn by the reference rasteriser.
  void draw_reference(u32 table_address, std::span<const u32> table, const Packets& packets) {
    const u32 ot = table_address & 0xFFFFFF, first = packets.address & 0xFFFFFF;
    const u32 count = static_cast<u32>(packets.words.size() * 4 / packets.bytes);
    u32 link = (table_address + 4 * (static_cast<u32>(table.size()) - 1)) & 0xFFFFFF;
    for (u32 steps = 0; link != 0xFFFFFF; ++steps) {
      ASSERT_LT(steps, table.size() + count) << "the list loops";
      if (link >= ot && link < ot + 4 * table.size()) {
        const u32 entry = table[(link - ot) / 4];
        ASSERT_EQ(entry >> 24, 0u);
        link = entry & 0xFFFFFF;
        continue;
      }
      ASSERT_TRUE(link >= first && link < first + packets.bytes * count &&
                  (link - first) % packets.bytes == 0)
          << link;
      const u32* p = &packets.words[(link - first) / 4];
      ASSERT_EQ(p[0] >> 24, packets.polygon_words);
      const auto polygon = qel_gpu::reference::decode_polygon(
          std::span<const u32>(p + 1, packets.polygon_words), {});
      ASSERT_TRUE(polygon.has_value());
      qel_gpu::reference::draw_polygon(vram, *polygon, area());
      link = p[0] & 0xFFFFFF;
    }
  }

  // Any list as the processor walks it from its first link through game memory to the end
  // mark, each packet drawn or applied by the reference from `state` (a fresh device's unless
  // given); the walk gives up past `most` packets. The packets other than empty links.
  u32 draw_reference_list(qel_core::memory::GameMemory& ram, u32 first_link, u32 most,
                          qel_gpu::reference::DrawState state = {}) {
    std::vector<u32> words;
    u32 link = first_link & kEndOfList, drawn = 0;
    for (u32 steps = 0; link != kEndOfList; ++steps) {
      if (steps >= most) {
        ADD_FAILURE() << "the list loops";
        return drawn;
      }
      const auto tag = ram.read_u32(0x80000000u | link);
      if (!tag) {
        ADD_FAILURE() << "no memory at " << link;
        return drawn;
      }
      words.assign(*tag >> 24, 0);
      for (u32 k = 0; k < words.size(); ++k) {
        const auto w = ram.read_u32((0x80000000u | link) + 4 * (k + 1));
        if (!w) {
          ADD_FAILURE() << "no memory at " << link;
          return drawn;
        }
        words[k] = *w;
      }
      if (!qel_gpu::reference::draw_packet(vram, words, state, area())) {
        ADD_FAILURE() << "a polygon too short at " << link;
        return drawn;
      }
      drawn += words.empty() ? 0 : 1;
      link = *tag & kEndOfList;
    }
    return drawn;
  }

  // Pixels of the picture where the device and the reference differ.
  u32 differing() {
    const auto shown = device.vram();
    u32 n = 0;
    for (u32 y = 0; y < height; ++y)
      for (u32 x = 0; x < width; ++x) n += shown[kVramWidth * y + x] != vram[kVramWidth * y + x];
    return n;
  }

  qel_testkit::golden::Picture picture(std::span<const u16> pixels) const {
    qel_testkit::golden::Picture p{width, height, std::vector<std::uint8_t>(4 * width * height)};
    for (u32 y = 0; y < height; ++y)
      for (u32 x = 0; x < width; ++x) {
        const auto c = qel_gpu::display::rgb555_to_rgba8(pixels[kVramWidth * y + x]);
        std::memcpy(&p.rgba[4 * (width * y + x)], c.data(), 4);
      }
    return p;
  }

  u32 width, height;

  qel_core::devices::gpu::Gpu device;
  qel_gpu::reference::Image vram;
};

}  // namespace gpu_picture
