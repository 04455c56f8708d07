// The stage's picture: a kit stage (a 256 x 256 image under two light slots that the dome is
// textured with, a sky of bands, fills and dome, two panorama backdrops of mountains with
// transparent skies, the near one with its lit fills and fades) over 120 frames of a camera
// turning round the stage. At frames 0, 60 and 119 the far entry's list, handed to the GPU device as a linked list
// and drawn by its software rasteriser, equals pixel for pixel the same list walked packet by
// packet and drawn by the per-pixel reference rasteriser; the reference's picture is the golden.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "qel_core/devices/gpu.h"
#include "qel_gpu/display.h"
#include "qel_gpu_reference/commands.h"
#include "qel_testkit/golden_picture.h"
#include "tests/battle_stage_world.h"

namespace battle_stage_test {
namespace {

namespace reference = qel_gpu::reference;

constexpr u32 kWidth = 320, kHeight = 240, kVramWidth = 1024;
constexpr u32 kImageX = 512;  // the dome's 15-bit page at (512, 0)
constexpr u16 kDomePage = 8 | 2 << 7;
// The backdrops' 15-bit textures: the near range at (768, 256), the far one at (512, 256).
constexpr u32 kNearX = 768, kFarX = 512, kRangeY = 256, kNearHeight = 160, kFarHeight = 100;

// A range of mountains: transparent above its ridge, rock below in bands.
std::vector<u16> mountains(u32 height, double rise, double waves, u32 r, u32 g, u32 b) {
  std::vector<u16> texels(256 * height, 0);
  for (u32 u = 0; u < 256; u++) {
    const double a = 2 * M_PI * u / 256.0;
    const u32 ridge = static_cast<u32>(height * (rise + 0.1 * std::sin(waves * a) + 0.05 * std::sin(3.7 * waves * a)));
    for (u32 v = height - ridge; v < height; v++) {
      const u32 shade = (v / 8 + u / 32) & 1;
      texels[256 * v + u] = static_cast<u16>((r + shade) | (g + shade) << 5 | (b + shade) << 10);
    }
  }
  return texels;
}

class StagePictureTest : public ::testing::Test, public StageWorld {
 protected:
  void SetUp() override { ASSERT_TRUE(start()) << trap; }

  // The console's camera looking from eye to target, y down.
  static HostMatrix look_at(std::array<double, 3> e, std::array<double, 3> t) {
    std::array<double, 3> f{t[0] - e[0], t[1] - e[1], t[2] - e[2]};
    auto unit = [](std::array<double, 3> v) {
      const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      return std::array<double, 3>{v[0] / l, v[1] / l, v[2] / l};
    };
    auto cross = [](std::array<double, 3> a, std::array<double, 3> b) {
      return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    f = unit(f);
    const auto right = unit(cross({0, 1, 0}, f));
    const auto down = cross(f, right);
    HostMatrix m;
    const std::array<std::array<double, 3>, 3> rows{right, down, f};
    for (u32 r = 0; r < 3; r++) {
      for (u32 c = 0; c < 3; c++) m.m[3 * r + c] = s16(std::lround(4096 * rows[r][c]));
      m.t[r] = s32(std::lround(-(rows[r][0] * e[0] + rows[r][1] * e[1] + rows[r][2] * e[2])));
    }
    return m;
  }

  void place_stage() {
    std::vector<u16> pixels(256 * 256);
    for (u32 v = 0; v < 256; v++) {
      for (u32 u = 0; u < 256; u++) {
        const u32 cloud = ((u / 32 + v / 32) & 1) ? 6 : 0;
        const u32 r = 8 + cloud + u / 64, g = 14 + cloud + v / 64, b = 26 - (u + v) / 64;
        pixels[256 * v + u] = static_cast<u16>(r | g << 5 | b << 10);
      }
    }
    make_image(256, 256, pixels);
    for (u32 i = 0; i < 4; i++) set_half(kImageAnim + kAnimRect + 2 * i, std::array<u16, 4>{u16(kImageX), 0, 256, 256}[i]);
    kit::StageColorsSpec colours;
    for (u32 i = 0; i < 4; i++) {
      colours.sides[i] = {kit::Rgb{40, 60, 140}, {40, 60, 140}, {150, 110, 90}, {150, 110, 90},
                          i < 2 ? kit::Rgb{20, 30, 90} : kit::Rgb{120, 90, 60}, {0, 0, 0}};
    }
    put(kSaved, kit::stage_colors(colours));
    set(kColorsSaved, kSaved);
    set(kColorsWorking, kWorking);
    kit::SkySpec sky;
    sky.tpage = kDomePage;
    sky.texture_size = 256;
    sky.horizon_height = 0;
    sky.horizon_distance = 6000;
    sky.spacing = 900;
    sky.dome_y = -1600;
    put(kSky, kit::stage_sky(sky));
    set(kSkyPointer, kSky);
    kit::BackdropSpec near;
    near.fills = {kit::Rgb{0, 0, 0}, {0, 0, 0}, {70, 90, 40}, {70, 90, 40}};
    near.width = 256, near.height = kNearHeight, near.turn = 1;
    near.tex_x = kNearX, near.tex_y = kRangeY, near.mode = 2, near.v = 0;
    near.vy = 0, near.vz = 8000, near.fill = 1, near.fill_scale = 128;
    kit::BackdropSpec far = near;
    far.height = kFarHeight, far.tex_x = kFarX, far.vy = -300, far.vz = 12000, far.fill = 0;
    put(kBackdrop0, kit::stage_backdrop(near));
    put(kBackdrop1, kit::stage_backdrop(far));
    set(kBackdrops, kBackdrop0);
    set(kBackdrops + 4, kBackdrop1);
    for (u32 i = 0; i < 4; i++) colours.sides[i][5] = {70, 90, 40};
    for (u32 k = 0; k < 8; k++) colours.fades[k] = k % 4 < 2 ? kit::Rgb{90, 80, 60} : kit::Rgb{70, 90, 40};
    put(kSaved, kit::stage_colors(colours));
    // A warm tint, then a quarter-strength darkening toward blue.
    set_slots({kit::LightSlotSpec{1, 0, 22, 6, 2, -4}, kit::LightSlotSpec{1, 2, 24, 0, 0, 5}, {}, {}});
  }

  // The frame's camera: once round the stage in 120 frames, rising a little.
  void set_camera(u32 frame) {
    const double a = 2 * M_PI * frame / 120.0;
    const std::array<double, 3> e{3000 * std::sin(a), -600.0 - 2 * frame, -3000 * std::cos(a)};
    const std::array<double, 3> t{0, -400, 0};
    set_svector(kEye, {s16(std::lround(e[0])), s16(std::lround(e[1])), s16(std::lround(e[2]))});
    set_svector(kTarget, {0, -400, 0});
    set_matrix(kCameraMatrix, look_at(e, t));
  }

  // The same image into the device's video memory (an image load) and the reference's.
  static void load_image(qel_core::devices::gpu::Gpu& device, reference::Image& vram, u32 x, u32 y,
                         u32 w, u32 h, const std::vector<u16>& pixels) {
    std::vector<u32> words{0xA0000000, x | y << 16, w | h << 16};
    for (u32 k = 0; k < w * h; k += 2) words.push_back(pixels[k] | static_cast<u32>(pixels[k + 1]) << 16);
    device.core().write_gp0_words(words);
    for (u32 r = 0; r < h; r++) std::memcpy(&vram[kVramWidth * (y + r) + x], &pixels[w * r], 2 * w);
  }
  // Both video memories with the lit image as the module uploaded it and the backdrops' ranges.
  void load(qel_core::devices::gpu::Gpu& device, reference::Image& vram) {
    device.core().write_gp0_words(std::vector<u32>{0xE1000000, 0xE2000000, 0xE3000000,
                                                   0xE4000000 | (kWidth - 1) | (kHeight - 1) << 10,
                                                   0xE5000000, 0xE6000000});
    std::vector<u16> lit(256 * 256);
    for (u32 k = 0; k < lit.size(); k++) lit[k] = half(kPixels2 + 2 * k);
    load_image(device, vram, kImageX, 0, 256, 256, lit);
    load_image(device, vram, kNearX, kRangeY, 256, kNearHeight, mountains(kNearHeight, 0.22, 3, 9, 8, 6));
    load_image(device, vram, kFarX, kRangeY, 256, kFarHeight, mountains(kFarHeight, 0.3, 5, 12, 13, 17));
  }

  // The far entry's list walked as the processor walks it, drawn by the reference.
  void draw_reference(reference::Image& vram) {
    reference::DrawState state;
    for (const u32 p : chain(kFar)) {
      const u32 n = word(p) >> 24;
      std::vector<u32> words;
      for (u32 i = 0; i < n; i++) words.push_back(word(p + 4 + 4 * i));
      for (u32 i = 0; i < words.size(); i++) {
        if (words[i] >> 24 == 0xE1) state.mode = words[i] & 0x3FF;
      }
      if (words.empty() || words[0] >> 29 != 1) continue;
      const auto polygon = reference::decode_polygon(words, state);
      ASSERT_TRUE(polygon.has_value()) << std::hex << p;
      reference::draw_polygon(vram, *polygon, {0, 0, kWidth - 1, kHeight - 1});
      if (polygon->fields.textured) state.mode = (state.mode & ~0x1FFu) | (words[4] >> 16 & 0x1FF);
    }
  }

  void draw_device(qel_core::devices::gpu::Gpu& device) {
    auto ram = module.memory();
    std::vector<qel_core::devices::Interrupt> interrupts;
    std::optional<std::string> error;
    qel_core::devices::DeviceContext context{ram, interrupts, error, 0};
    const std::array<u32, 3> dma{kFar, 0, 0x01000401};
    ASSERT_TRUE(device.import("dma", dma, context)) << error.value_or("");
    device.run_events(context);
  }

  static qel_testkit::golden::Picture picture(std::span<const u16> pixels) {
    qel_testkit::golden::Picture p{kWidth, kHeight, std::vector<u8>(4 * kWidth * kHeight)};
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x) {
        const auto c = qel_gpu::display::rgb555_to_rgba8(pixels[kVramWidth * y + x]);
        std::memcpy(&p.rgba[4 * (kWidth * y + x)], c.data(), 4);
      }
    }
    return p;
  }
};

TEST_F(StagePictureTest, TheDeviceDrawsTheReferencePictureOfTheStage) {
  place_stage();
  for (u32 frame = 0; frame < 120; frame++) {
    set_camera(frame);
    clear_ot();
    ASSERT_TRUE(run(kFrames, {1}).has_value()) << trap;
    if (frame != 0 && frame != 60 && frame != 119) continue;
    SCOPED_TRACE(frame);
    const auto ch = chain(kFar);
    ASSERT_GT(ch.size(), 24u) << "the bands, fills and a good part of the dome";
    u32 strips = 0;
    for (const u32 p : ch) strips += p >= kBackdrop0 && p < kBackdrop1 + kit::kPanoramaBytes;
    ASSERT_GE(strips, 6u) << "both backdrops' strips and the near one's fills";
    qel_core::devices::gpu::Gpu device;
    reference::Image vram(kVramWidth * 512, 0);
    load(device, vram);
    draw_reference(vram);
    draw_device(device);
    const auto shown = device.vram();
    u32 differing = 0;
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x) differing += shown[kVramWidth * y + x] != vram[kVramWidth * y + x];
    }
    EXPECT_EQ(differing, 0u);
    const auto matched = qel_testkit::golden::match(
        picture(vram),
        std::filesystem::path(QEL_BATTLE_STAGE_GOLDEN_DIR) / ("battle_stage_" + std::to_string(frame) + ".png"),
        ::testing::TempDir());
    EXPECT_TRUE(matched) << (matched ? "" : matched.error());
  }
}

// With the wide view on, the sky's full-width fills continue into both side margins: each
// gets a reveal piece from -m to 0 and one from 320 to 320 + m, its colour kept.
TEST_F(StagePictureTest, TheSkysFillsReachTheWideMargins) {
  constexpr u32 kRevealCount = 0x70500000, kReveals = 0x70500020, kRevealBytes = 64;
  constexpr s32 kMargin = 96;
  place_stage();
  set_camera(0);
  clear_ot();
  set(kRevealCount, 0);
  set(kWideView, kMargin);
  ASSERT_TRUE(run(kFrames, {1}).has_value()) << trap;
  const auto ch = chain(kFar);
  u32 fills_checked = 0;
  for (const u32 fill : {kSky + kit::kSkyFills, kSky + kit::kSkyFills + 48}) {
    if (std::find(ch.begin(), ch.end(), fill) == ch.end()) continue;
    fills_checked++;
    std::vector<std::array<s32, 2>> spans;
    for (u32 k = 0; k < word(kRevealCount) && k < 1024; k++) {
      const u32 e = kReveals + kRevealBytes * k;
      if (word(e) != (fill & kTerminator)) continue;
      EXPECT_EQ(word(e + 4) & 0xFF, 5u) << "a flat quad's five words";
      EXPECT_EQ(word(e + 16), word(fill + 4)) << "the fill's colour";
      spans.push_back({shalf(e + 20), shalf(e + 24)});
    }
    EXPECT_EQ(spans, (std::vector<std::array<s32, 2>>{{-kMargin, 0}, {320, 320 + kMargin}}));
  }
  EXPECT_EQ(fills_checked, 2u) << "both the upper and the lower fill are on screen";
}

}  // namespace
}  // namespace battle_stage_test
