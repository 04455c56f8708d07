// The world-map picture suites' video memory twice over: the GPU device's and the reference
// rasteriser's, loaded with the same images, the device set to draw the 320 x 216 picture; an
// ordering table handed to the device as a linked list from its last entry; and the drawn
// picture as a golden's pixels.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qel_core/devices/gpu.h"
#include "qel_gpu/display.h"
#include "qel_gpu_reference/commands.h"
#include "qel_testkit/golden_picture.h"

namespace worldmap_picture {

using u16 = std::uint16_t;
using u32 = std::uint32_t;

constexpr u32 kWidth = 320, kHeight = 216;
constexpr u32 kVramWidth = 1024;

struct PictureMemory {
  PictureMemory() {
    vram.assign(kVramWidth * 512, 0);
    device.core().write_gp0_words(std::vector<u32>{0xE1000000, 0xE2000000, 0xE3000000,
                                                   0xE4000000 | (kWidth - 1) | (kHeight - 1) << 10,
                                                   0xE5000000, 0xE6000000});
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

  // The table from its last entry, handed to the device as a linked list.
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
      qel_gpu::reference::draw_polygon(vram, *polygon, {0, 0, kWidth - 1, kHeight - 1});
      link = p[0] & 0xFFFFFF;
    }
  }

  // A list as the device would walk it from the table's last entry, each packet read where it
  // lies (`read` gives the word at a console address): empty entries passed over, every other
  // packet's polygon words decoded and drawn by the reference rasteriser. The packets drawn.
  template <typename Read>
  u32 draw_reference_list(Read read, u32 last_entry, u32 limit) {
    u32 link = last_entry & 0xFFFFFF, drawn = 0;
    for (u32 steps = 0; link != 0xFFFFFF; ++steps) {
      if (steps >= limit) {
        ADD_FAILURE() << "the list loops";
        return drawn;
      }
      const u32 tag = read(0x80000000 | link);
      if (const u32 size = tag >> 24; size != 0) {
        std::vector<u32> words(size);
        for (u32 k = 0; k < size; ++k) words[k] = read(0x80000000 | (link + 4 + 4 * k));
        const auto polygon = qel_gpu::reference::decode_polygon(words, {});
        if (!polygon) {
          ADD_FAILURE() << "not a polygon at " << link;
          return drawn;
        }
        qel_gpu::reference::draw_polygon(vram, *polygon, {0, 0, kWidth - 1, kHeight - 1});
        ++drawn;
      }
      link = tag & 0xFFFFFF;
    }
    return drawn;
  }

  // Pixels of the picture where the device and the reference differ.
  u32 differing() {
    const auto shown = device.vram();
    u32 n = 0;
    for (u32 y = 0; y < kHeight; ++y)
      for (u32 x = 0; x < kWidth; ++x) n += shown[kVramWidth * y + x] != vram[kVramWidth * y + x];
    return n;
  }

  static qel_testkit::golden::Picture picture(std::span<const u16> pixels) {
    qel_testkit::golden::Picture p{kWidth, kHeight,
                                   std::vector<std::uint8_t>(4 * kWidth * kHeight)};
    for (u32 y = 0; y < kHeight; ++y)
      for (u32 x = 0; x < kWidth; ++x) {
        const auto c = qel_gpu::display::rgb555_to_rgba8(pixels[kVramWidth * y + x]);
        std::memcpy(&p.rgba[4 * (kWidth * y + x)], c.data(), 4);
      }
    return p;
  }

  qel_core::devices::gpu::Gpu device;
  qel_gpu::reference::Image vram;
};

}  // namespace worldmap_picture
