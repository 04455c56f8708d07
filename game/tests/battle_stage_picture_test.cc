// The stage's picture: a kit stage (a 256 x 256 image under two light slots that the dome is
// textured with, a sky of bands, fills and dome) over 120 frames of a camera turning round the
// stage. At frames 0, 60 and 119 the far entry's list, handed to the GPU device as a linked list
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

  // Both video memories with the lit image as the module uploaded it.
  void load(qel_core::devices::gpu::Gpu& device, reference::Image& vram) {
    device.core().write_gp0_words(std::vector<u32>{0xE1000000, 0xE2000000, 0xE3000000,
                                                   0xE4000000 | (kWidth - 1) | (kHeight - 1) << 10,
                                                   0xE5000000, 0xE6000000});
    std::vector<u32> words{0xA0000000, kImageX, 256 | 256 << 16};
    for (u32 k = 0; k < 256 * 256; k += 2) words.push_back(word(kPixels2 + 2 * k));
    device.core().write_gp0_words(words);
    for (u32 v = 0; v < 256; v++) {
      for (u32 u = 0; u < 256; u++) vram[kVramWidth * v + kImageX + u] = half(kPixels2 + 2 * (256 * v + u));
    }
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

TEST_F(StagePictureTest, TheDeviceDrawsTheReferencePictureOfTheSky) {
  place_stage();
  for (u32 frame = 0; frame < 120; frame++) {
    set_camera(frame);
    clear_ot();
    ASSERT_TRUE(run(kFrames, {1}).has_value()) << trap;
    if (frame != 0 && frame != 60 && frame != 119) continue;
    SCOPED_TRACE(frame);
    ASSERT_GT(chain(kFar).size(), 24u) << "the bands, fills and a good part of the dome";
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
        std::filesystem::path(QEL_BATTLE_STAGE_GOLDEN_DIR) / ("battle_stage_sky_" + std::to_string(frame) + ".png"),
        ::testing::TempDir());
    EXPECT_TRUE(matched) << (matched ? "" : matched.error());
  }
}

}  // namespace
}  // namespace battle_stage_test
