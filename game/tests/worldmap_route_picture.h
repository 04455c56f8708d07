// The picture of a flight frame: buffer 0's list, walked in `listed` (main memory once the
// frame's actors had run), drawn by the reference rasteriser over the clear colour, against
// the device's picture and the golden.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "qel_disc/identify.h"
#include "tests/gpu_picture.h"
#include "worldmap_run.h"

namespace worldmap_route {

using namespace worldmap_run;

constexpr u32 kPictureWidth = 320, kPictureHeight = 216;
constexpr u32 kDrawEnvTpage = 20, kDrawEnvDither = 22, kDrawEnvClear = 25;

inline void expect_picture(WorldmapRun& run, WindowMemory& listed, const std::string& name) {
  ASSERT_EQ(run.word(kBufferIndex), 1u) << "buffer 0 is drawn once buffer 1 fills";
  const u32 env = WorldmapRun::display_buffer(0);
  const std::uint16_t tpage = listed.read_u16(env + kDrawEnvTpage).value_or(0);
  const std::uint8_t dither = listed.read_u8(env + kDrawEnvDither).value_or(0);
  std::uint8_t clear[3] = {};
  ASSERT_TRUE(listed.read(env + kDrawEnvClear, clear));
  const auto background =
      static_cast<std::uint16_t>(clear[0] >> 3 | (clear[1] >> 3) << 5 | (clear[2] >> 3) << 10);
  gpu_picture::PictureMemory p{kPictureWidth, kPictureHeight};
  const auto drawn = run.gpu().vram();
  for (u32 y = 0; y < 512; ++y) {
    for (u32 x = 0; x < 1024; ++x) {
      const bool picture = x < kPictureWidth && y < kPictureHeight;
      p.vram[1024 * y + x] = picture ? background : drawn[1024 * y + x];
    }
  }
  qel_gpu::reference::DrawState state;
  state.mode = (tpage & 0x1FFu) | (dither != 0 ? 0x200u : 0u);
  const u32 first = listed.read_u32(env + kDisplayBufferOt).value_or(0) + 4 * (kOtEntries - 1);
  EXPECT_GT(p.draw_reference_list(listed, first, kOtEntries + 8192, state), 100u);
  u32 differing = 0, cleared = 0;
  for (u32 y = 0; y < kPictureHeight; ++y) {
    for (u32 x = 0; x < kPictureWidth; ++x) {
      differing += drawn[1024 * y + x] != p.vram[1024 * y + x];
      cleared += drawn[1024 * y + x] == background;
    }
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_LT(cleared, kPictureWidth * kPictureHeight / 2)
      << "the picture is mostly its clear colour";
  p.expect_golden(
      std::filesystem::path(QEL_WORLDMAP_ROUTE_GOLDEN_DIR) / ("worldmap_flight_" + name + ".png"),
      [](const std::string& png) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(png.data());
        return qel_disc::identify::hex(qel_disc::identify::sha256({bytes, png.size()}));
      });
}

// Loop frames under `next` until buffer 0 is the one being filled, one host frame more (the
// list made), main memory kept, then the frame that hands the list to the device: its picture.
template <class Frame>
void expect_next_picture(WorldmapRun& run, Frame next, const std::string& name) {
  if (run.word(kBufferIndex) != 0) next();
  ASSERT_EQ(run.word(kBufferIndex), 0u);
  ASSERT_TRUE(run.frame());
  auto listed = run.memory_copy();
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_TRUE(run.loop_frame());
  expect_picture(run, *listed, name);
}

}  // namespace worldmap_route
