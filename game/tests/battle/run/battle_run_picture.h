// The booted battle's picture: the buffer the battle shows, against a golden of the suite's.
#pragma once

#include <filesystem>
#include <string>

#include "battle_run.h"
#include "qel_disc/identify.h"
#include "tests/shared/host/gpu_picture.h"

namespace battle_run {

// A battle area that can't be read fails the test but returns from this helper only; the calling
// test runs on.
inline void expect_shown_golden(BattleRun& run, const std::string& name) {
  constexpr u32 kWidth = 320, kHeight = 224;
  const auto area = bk::get<bk::BattleArea>(run.runtime().memory(), bk::kArea);
  ASSERT_TRUE(area);
  const u32 shown_y = area->current == bk::buffer_address(1) ? 0 : kHeight;
  gpu_picture::PictureMemory p{kWidth, kHeight};
  const auto drawn = run.gpu().vram();
  for (u32 y = 0; y < kHeight; ++y) {
    // Both memories are 1024 pixels wide; moving the shown rows to the top lets one golden serve
    // either buffer.
    for (u32 x = 0; x < kWidth; ++x) p.vram[1024 * y + x] = drawn[1024 * (shown_y + y) + x];
  }
  p.expect_golden(std::filesystem::path(QEL_BATTLE_RUN_GOLDEN_DIR) / name,
                  [](const std::string& png) {
                    const auto* bytes = reinterpret_cast<const std::uint8_t*>(png.data());
                    return qel_disc::identify::hex(qel_disc::identify::sha256({bytes, png.size()}));
                  });
}

}  // namespace battle_run
