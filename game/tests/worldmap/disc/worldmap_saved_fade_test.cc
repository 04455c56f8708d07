// The saved-screen fade through the real graphics library and GPU device: a picture copied to
// (704, 256) as the callers copy it, then faded; every picture the display shows, taken at each
// vertical blank and at the end, equals a host computation of the picture under the veil at the
// frame's level (the clearing colour behind transparent texels, the veil dithered, added or
// subtracted per 5-bit channel); the heap's blocks and the display switches around the frames.
#include <filesystem>

#include "qel_toolkit_testkit/golden.h"
#include "worldmap_display_fixture.h"

namespace worldmap_display_test {
namespace worldmap_saved_fade_test {
namespace {

constexpr u32 kWidth = 320, kHeight = 216;
constexpr u32 kRectCell = 0x80000FA0;
constexpr u32 kStripRows = 54;
constexpr u16 kClearColour = 112 >> 3 << 10;  // (0, 0, 112), the clearing colour of loop result 0
constexpr int kDither[4][4] = {{-4, 0, -3, 1}, {2, -2, 3, -1}, {-3, 1, -4, 0}, {3, -1, 2, -2}};

// The picture of the suite: red across, green down, blue in diagonal steps, some pixels marked
// semi-transparent and a block of transparent ones.
u16 source(u32 x, u32 y) {
  if (x >= 100 && x < 104 && y >= 50 && y < 60) return 0;
  const u32 r = x * 31 / 319, g = y * 31 / 215, b = (x / 8 + y / 8) & 31;
  return static_cast<u16>(r | g << 5 | b << 10 | ((x + y) % 7 == 0 ? 0x8000 : 0));
}

// A pixel of buffer row `vram_y` under the veil at `level` with `blend` (1 adds, 2 subtracts).
u16 faded(u32 x, u32 y, u32 vram_y, u8 level, s32 blend) {
  const u16 texel = source(x, y);
  const u16 behind = texel != 0 ? texel : kClearColour;
  const int lit = std::clamp(level + kDither[vram_y & 3][x & 3], 0, 255);
  const int f = lit >> 3;
  u16 out = 0;
  for (u32 shift = 0; shift < 15; shift += 5) {
    const int b = behind >> shift & 31;
    const int c = blend == 1 ? std::min(31, b + f) : std::max(0, b - f);
    out = static_cast<u16>(out | c << shift);
  }
  return out;
}

u8 eight_bit(u16 v, u32 shift) {
  const u32 c = v >> shift & 31;
  return static_cast<u8>(c << 3 | c >> 2);
}

// The displayed picture of a buffer drawn at `vram_y` under the level, as the display shows it.
qel_gpu::Rgba8Picture expected_picture(u32 vram_y, u8 level, s32 blend) {
  qel_gpu::Rgba8Picture p{kWidth, kHeight, {}};
  for (u32 y = 0; y < kHeight; ++y) {
    for (u32 x = 0; x < kWidth; ++x) {
      const u16 v = faded(x, y, vram_y + y, level, blend);
      p.pixels.insert(p.pixels.end(), {eight_bit(v, 0), eight_bit(v, 5), eight_bit(v, 10), 255});
    }
  }
  return p;
}

// The picture as the caller left it at (0, 0), shown as it is.
qel_gpu::Rgba8Picture source_picture() {
  qel_gpu::Rgba8Picture p{kWidth, kHeight, {}};
  for (u32 y = 0; y < kHeight; ++y) {
    for (u32 x = 0; x < kWidth; ++x) {
      const u16 v = source(x, y);
      p.pixels.insert(p.pixels.end(), {eight_bit(v, 0), eight_bit(v, 5), eight_bit(v, 10), 255});
    }
  }
  return p;
}

struct Shown {
  std::pair<u32, u32> start;
  qel_gpu::Rgba8Picture picture;
};

class WorldmapSavedFade : public WorldmapDisplayTest {
 protected:
  void SetUp() override {
    WorldmapDisplayTest::SetUp();
    set(L::kLoopResult, 0);
    run(kInitDisplay);
    // The picture at (0, 0), then copied away as the callers do.
    for (u32 top = 0; top < kHeight; top += kStripRows) {
      Bytes pixels;
      for (u32 y = top; y < top + kStripRows; ++y) {
        for (u32 x = 0; x < kWidth; ++x)
          pixels.insert(pixels.end(),
                        {static_cast<u8>(source(x, y)), static_cast<u8>(source(x, y) >> 8)});
      }
      write(kPicture, pixels);
      write(kRectCell, {0, 0, static_cast<u8>(top), 0, static_cast<u8>(kWidth),
                        static_cast<u8>(kWidth >> 8), kStripRows, 0});
      run(kLoadPicture, kRectCell, kPicture);
    }
    run(kSaveScreen);
  }

  // Runs the fade, taking the displayed picture at every vertical blank and once at the end.
  std::vector<Shown> fade(s32 frames, s32 level, s32 step, s32 blend) {
    std::vector<Shown> shown;
    u32 blanks = word(kFrames);
    world.disc.host.on_step = [&] {
      if (word(kFrames) == blanks) return;
      blanks = word(kFrames);
      shown.push_back({world.disc.host.gpu.display_start(), world.disc.host.gpu.display_rgba8()});
    };
    set(kArgs, static_cast<u32>(blend));
    clear_heap_log();
    world.disc.host.display_controls.clear();
    run(kFadeSaved, static_cast<u32>(frames), static_cast<u32>(level), static_cast<u32>(step));
    world.disc.host.on_step = nullptr;
    shown.push_back({world.disc.host.gpu.display_start(), world.disc.host.gpu.display_rgba8()});
    return shown;
  }

  u32 display_switches() {
    const auto& c = world.disc.host.display_controls;
    return static_cast<u32>(std::count_if(c.begin(), c.end(), [](u32 w) { return w >> 24 == 5; }));
  }

  void expect_heap_round_trip() {
    const auto calls = heap_calls();
    ASSERT_EQ(calls.size(), 6u);
    const u32 images = calls[0].args[2], veils = calls[1].args[2], blend = calls[2].args[2];
    EXPECT_EQ(calls,
              (std::vector{alloc_call(120, images), alloc_call(72, veils), alloc_call(8, blend),
                           free_call(images), free_call(veils), free_call(blend)}));
  }

  static qel_toolkit::Frame frame_of(const qel_gpu::Rgba8Picture& p) {
    return {p.width, p.height, p.pixels};
  }
};

// Which buffer's picture each blank and the end show: the first two blanks still the picture
// the caller left at (0, 0), then frame k at blank k + 3, the last frame at the end.
struct FadeRun {
  s32 frames, level, step, blend;
};

void expect_run(const std::vector<Shown>& shown, const FadeRun& r) {
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(r.frames) + 3);
  for (s32 k = 1; k <= r.frames; ++k) {
    SCOPED_TRACE(k);
    const Shown& s = shown[k == r.frames ? shown.size() - 1 : static_cast<std::size_t>(k) + 2];
    // Odd frames draw into buffer 1 (rows 216 on), even ones into buffer 0 (rows 0 on).
    const u32 drawn_at = k % 2 == 1 ? kHeight : 0;
    EXPECT_EQ(s.start, (std::pair<u32, u32>{0, drawn_at}));
    const u8 level = static_cast<u8>(r.level + (k - 1) * r.step);
    const auto expected = expected_picture(drawn_at, level, r.blend);
    ASSERT_EQ(s.picture.width, expected.width);
    ASSERT_EQ(s.picture.height, expected.height);
    EXPECT_TRUE(s.picture.pixels == expected.pixels) << "level " << int{level};
  }
}

TEST_F(WorldmapSavedFade, SixteenFramesDarkenThePictureByEightAFrameFromLevel0To120) {
  const FadeRun r{16, 0, 8, 2};
  const auto shown = fade(r.frames, r.level, r.step, r.blend);
  expect_run(shown, r);
  EXPECT_EQ(shown[1].start, (std::pair<u32, u32>{0, 0}));
  EXPECT_TRUE(shown[1].picture.pixels == source_picture().pixels) << "the picture left at (0, 0)";
  expect_heap_round_trip();
  EXPECT_EQ(display_switches(), 18u) << "buffer 1's area before and after the frames";
  // The pictures, for a look.
  for (std::size_t k : {std::size_t{3}, std::size_t{10}, shown.size() - 1}) {
    const auto path = std::filesystem::path(::testing::TempDir()) /
                      ("worldmap_saved_fade_" + std::to_string(k) + ".png");
    EXPECT_TRUE(qel_toolkit_testkit::write_png(frame_of(shown[k].picture), path));
  }
}

TEST_F(WorldmapSavedFade, TheOtherCallersRunsShowTheirLevelsAndALevelIsItsLowByte) {
  const FadeRun runs[] = {{16, 128, -8, 2}, {64, 0, 4, 2}, {64, 0, 4, 1}, {2, -8, 8, 2}};
  for (const FadeRun& r : runs) {
    SCOPED_TRACE(testing::Message()
                 << r.frames << ", " << r.level << ", " << r.step << ", " << r.blend);
    expect_run(fade(r.frames, r.level, r.step, r.blend), r);
  }
}

TEST_F(WorldmapSavedFade, NoFramesStillTakeAndGiveBackTheBlocksAndShowBufferOnesAreaTwice) {
  const auto shown = fade(0, 0, 8, 2);
  expect_heap_round_trip();
  EXPECT_EQ(display_switches(), 2u);
  ASSERT_EQ(shown.size(), 3u) << "two blanks and the end";
  EXPECT_EQ(shown.back().start, (std::pair<u32, u32>{0, 0}));
  EXPECT_TRUE(shown.back().picture.pixels == source_picture().pixels) << "nothing drawn over it";
}

}  // namespace
}  // namespace worldmap_saved_fade_test
}  // namespace worldmap_display_test
