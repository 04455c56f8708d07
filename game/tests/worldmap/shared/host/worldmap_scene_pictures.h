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

#include "qel_testkit/golden_picture.h"
#include "tests/shared/host/gpu_picture.h"
#include "worldmap_reference_picture.h"
#include "worldmap_scene_boot.h"

namespace worldmap_scene_pictures {

using worldmap_run::WindowMemory;
using worldmap_scene_boot::SceneBoot;
using worldmap_scene_boot::u32;

// The shown picture against the golden NAME.png.
inline void expect_shown(SceneBoot& run, const std::string& name) {
  const auto matched = qel_testkit::golden::match(
      run.displayed(), std::filesystem::path(QEL_GOLDEN_DIR) / (name + ".png"),
      ::testing::TempDir());
  EXPECT_TRUE(matched) << matched.error();
}

// Buffer 0's picture, drawn at the top of video memory, against the reference's walk of its list
// in `listed`; then, when given, the reference's picture against the golden GOLDEN.png, whose
// digest file must agree. `label` names the picture in failures.
inline void expect_reference_picture(SceneBoot& run, WindowMemory& listed, const std::string& label,
                                     const std::string& golden = {}) {
  namespace wrp = worldmap_reference_picture;
  gpu_picture::PictureMemory p{wrp::kPictureWidth, wrp::kPictureHeight};
  const auto drawn = run.gpu().vram();
  const auto drawing = wrp::draw(drawn, listed, p);
  ASSERT_TRUE(drawing) << label << ": buffer 0's draw state unreadable";
  EXPECT_GT(drawing->packets, 10u) << label;
  EXPECT_EQ(wrp::differing(drawn, p), 0u)
      << label << ": the device's picture is not the reference's";
  if (golden.empty()) return;
  p.expect_golden(std::filesystem::path(QEL_GOLDEN_DIR) / (golden + ".png"), wrp::golden_digest);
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
      listed_.emplace(worldmap_run::kMainMemory,
                      worldmap_run::kMainMemory + worldmap_run::kMainMemoryBytes);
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
    return std::all_of(pictures_.begin(), pictures_.end(),
                       [](const ListedPicture& p) { return p.done(); });
  }

 private:
  std::vector<ListedPicture> pictures_;
};

}  // namespace worldmap_scene_pictures
