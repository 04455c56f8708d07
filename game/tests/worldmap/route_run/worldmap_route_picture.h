// The picture of a flight frame: buffer 0's list, walked in `listed` (main memory once the
// frame's actors had run), drawn by the reference rasteriser over the clear colour, against
// the device's picture and the golden.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/shared/host/gpu_picture.h"
#include "tests/worldmap/run/worldmap_run.h"
#include "tests/worldmap/shared/host/worldmap_reference_picture.h"

namespace worldmap_route {

using namespace worldmap_run;

namespace wrp = worldmap_reference_picture;

inline void expect_picture(WorldmapRun& run, WindowMemory& listed, const std::string& name) {
  ASSERT_EQ(run.word(kBufferIndex), 1u) << "buffer 0 is drawn once buffer 1 fills";
  gpu_picture::PictureMemory p{wrp::kPictureWidth, wrp::kPictureHeight};
  const auto drawn = run.gpu().vram();
  const auto drawing = wrp::draw(drawn, listed, p);
  ASSERT_TRUE(drawing) << "buffer 0's draw state unreadable";
  EXPECT_GT(drawing->packets, 100u);
  EXPECT_EQ(wrp::differing(drawn, p), 0u);
  u32 cleared = 0;
  for (u32 y = 0; y < wrp::kPictureHeight; ++y) {
    for (u32 x = 0; x < wrp::kPictureWidth; ++x)
      cleared += drawn[1024 * y + x] == drawing->background;
  }
  EXPECT_LT(cleared, wrp::kPictureWidth * wrp::kPictureHeight / 2)
      << "the picture is mostly its clear colour";
  p.expect_golden(
      std::filesystem::path(QEL_WORLDMAP_ROUTE_GOLDEN_DIR) / ("worldmap_flight_" + name + ".png"),
      wrp::golden_digest);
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
