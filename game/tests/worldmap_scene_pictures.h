// The scene runs' pictures: the shown picture against a golden, and one loop frame's picture as
// the device drew it against the reference rasteriser's walk of the same list, the reference's
// picture against its golden.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qel_disc/identify.h"
#include "qel_testkit/golden_picture.h"
#include "tests/gpu_picture.h"
#include "tests/worldmap_scene_boot.h"

namespace worldmap_scene_pictures {

using worldmap_scene_boot::SceneBoot;
using worldmap_scene_boot::u32;
using worldmap_run::WindowMemory;

// The shown picture against the golden NAME.png.
inline void expect_shown(SceneBoot& run, const std::string& name) {
  const auto matched = qel_testkit::golden::match(
      run.displayed(), std::filesystem::path(QEL_GOLDEN_DIR) / (name + ".png"), ::testing::TempDir());
  EXPECT_TRUE(matched) << matched.error();
}

constexpr u32 kPictureWidth = 320, kPictureHeight = 216;
constexpr u32 kDrawEnvTpage = 20, kDrawEnvDither = 22, kDrawEnvClear = 25;

// Buffer 0's picture, drawn at the top of video memory, against the reference's walk of its list
// in `listed` (main memory once the frame's actors had listed it) from the buffer's draw state,
// over the textures and palettes the device holds and the buffer's clear colour; then, when
// given, the reference's picture against the golden GOLDEN.png, whose digest file must agree.
// `label` names the picture in failures.
inline void expect_reference_picture(SceneBoot& run, WindowMemory& listed, const std::string& label,
                                     const std::string& golden = {}) {
  namespace wr = worldmap_run;
  const u32 env = wr::WorldmapRun::display_buffer(0);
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
  const u32 first = listed.read_u32(env + wr::kDisplayBufferOt).value_or(0) + 4 * (wr::kOtEntries - 1);
  EXPECT_GT(p.draw_reference_list(listed, first, wr::kOtEntries + 8192, state), 10u) << label;
  u32 differing = 0;
  for (u32 y = 0; y < kPictureHeight; ++y) {
    for (u32 x = 0; x < kPictureWidth; ++x) differing += drawn[1024 * y + x] != p.vram[1024 * y + x];
  }
  EXPECT_EQ(differing, 0u) << label << ": the device's picture is not the reference's";
  if (golden.empty()) return;
  p.expect_golden(std::filesystem::path(QEL_GOLDEN_DIR) / (golden + ".png"), [](const std::string& png) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(png.data());
    return qel_disc::identify::hex(qel_disc::identify::sha256({bytes, png.size()}));
  });
}

// One loop frame's picture taken in a run's stride: from host frame `from` of the loop on, the
// next picture listed into buffer 0 is copied as listed (a host frame after the swap to that
// buffer, the list whole and not yet handed over) and compared once the swap after hands it to
// the device (with its golden when named). `step` goes after each host frame with its count.
class ListedPicture {
 public:
  ListedPicture(int from, std::string golden = {})
      : from_(from),
        label_(golden.empty() ? "the picture after host frame " + std::to_string(from) : golden),
        golden_(std::move(golden)) {}

  void step(SceneBoot& run, int n) {
    const u32 index = run.word(worldmap_run::kBufferIndex);
    const bool swapped = last_ && index != *last_;
    last_ = index;
    if (done_ || n < from_) return;
    if (listed_) {
      if (!swapped) return;
      expect_reference_picture(run, *listed_, label_, golden_);
      listed_.reset();
      done_ = true;
    } else if (listing_) {
      listing_ = false;
      if (swapped) {
        ADD_FAILURE() << label_ << ": the loop swapped again before its list was copied";
        done_ = true;
        return;
      }
      listed_.emplace(worldmap_run::kMainMemory, worldmap_run::kMainMemory + worldmap_run::kMainMemoryBytes);
      std::vector<std::uint8_t> bytes(worldmap_run::kMainMemoryBytes);
      if (!run.runtime().memory().read(worldmap_run::kMainMemory, bytes)) {
        ADD_FAILURE() << "main memory unreadable";
        done_ = true;
        return;
      }
      (void)listed_->write(worldmap_run::kMainMemory, bytes);
    } else if (swapped && index == 0) {
      listing_ = true;
    }
  }
  // Whether the picture has been compared; a run that ends first leaves it not.
  bool done() const { return done_; }

 private:
  int from_;
  std::string label_, golden_;
  std::optional<u32> last_;
  bool listing_ = false, done_ = false;
  std::optional<WindowMemory> listed_;
};

// The pictures after each of several host frames, checked against the reference without
// goldens of their own.
class ListedPictures {
 public:
  explicit ListedPictures(std::span<const int> frames) {
    for (const int f : frames) pictures_.emplace_back(f);
  }
  void step(SceneBoot& run, int n) {
    for (ListedPicture& p : pictures_) p.step(run, n);
  }
  bool done() const {
    return std::all_of(pictures_.begin(), pictures_.end(), [](const ListedPicture& p) { return p.done(); });
  }

 private:
  std::vector<ListedPicture> pictures_;
};

}  // namespace worldmap_scene_pictures
