// The stage's picture: a kit stage (a 256 x 256 image under two light slots that the dome is
// textured with, a sky of bands, fills and dome, two panorama backdrops of mountains with
// transparent skies, the near one with its lit fills and fades, two texture scrolls that the
// stage's panels show, and stage models in every unlit display mode: behind everything, turned
// to the screen two ways, plain, by the farthest vertex and depth-cued) over 120 frames of a
// camera turning round the stage. At frames 0, 60 and 119 the whole ordering table, handed to the
// GPU device as a linked list after the frame's queued scroll moves and drawn by its software
// rasteriser, equals pixel for pixel the same list walked packet by packet and drawn by the
// per-pixel reference rasteriser after the same moves; the reference's picture is the golden.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "battle_stage_world.h"
#include "models/global_addresses.h"
#include "qel_core/devices/gpu.h"
#include "qel_gpu/display.h"
#include "qel_gpu_reference/commands.h"
#include "qel_testkit/golden_picture.h"
#include "qel_testkit/models/model_builder.h"

namespace battle_stage_test {
namespace {

namespace reference = qel_gpu::reference;

constexpr u32 kWidth = 320, kHeight = 240, kVramWidth = 1024;
constexpr u32 kImageX = 512;  // the dome's 15-bit page at (512, 0)
constexpr u16 kDomePage = 8 | 2 << 7;
// The backdrops' 15-bit textures: the near range at (768, 256), the far one at (512, 256).
constexpr u32 kNearX = 768, kFarX = 512, kRangeY = 256, kNearHeight = 160, kFarHeight = 100;

// The scrolls: two 64-wide strips of 64 rows at (320, 256) and (320, 320), each row moved
// turned by its phase into the panels' 15-bit page at (384, 256), read as page 6 of row 1.
constexpr u32 kStripX = 320, kScrolledX = 384, kStripY = 256, kStripRows = 64;
constexpr u16 kPanelPage = 6 | 1 << 4 | 2 << 7;
constexpr u32 kMoveWorker = 0x800465EC;  // the GPU queue's copy within video memory
constexpr u32 kModelBlobs = 0x80160000;  // model k at kModelBlobs + 0x400 k
constexpr u32 kScreenXLimit = game_globals::model_screen_x_limit,
              kScreenYLimit = game_globals::model_screen_y_limit;

namespace models_kit = qel_testkit::models;

// A panel: one textured quad each way round, showing both scrolls down its height.
models_kit::Model panel_model() {
  models_kit::Model m;
  m.vertices = {{-180, -360, 0}, {180, -360, 0}, {-180, 0, 0}, {180, 0, 0}};
  m.normals = {{0, 0, -4096}};
  models_kit::Group g{models_kit::kFt4, {}};
  for (const std::array<u16, 4> corners : {std::array<u16, 4>{0, 1, 2, 3}, {1, 0, 3, 2}}) {
    models_kit::Primitive p;
    p.indices = corners;
    p.commands = {0xC4000000u | kPanelPage, 0xC8000000u};
    const bool back = corners[0] == 1;
    const u8 left = back ? 63 : 0, right = back ? 0 : 63;
    p.aux = {128, 128, 128, 0x2C, left, 0, right, 0, left, 127, right, 127};
    g.primitives.push_back(p);
  }
  m.groups = {g};
  m.box_min = {-180, -360, -1};
  m.box_max = {180, 0, 1};
  return m;
}

// A box of six flat faces, each its own colour, every face wound to be seen from outside.
models_kit::Model box_model() {
  models_kit::Model m;
  for (u32 k = 0; k < 8; k++) {
    m.vertices.push_back({static_cast<s16>(k & 1 ? 120 : -120), static_cast<s16>(k & 2 ? 0 : -240),
                          static_cast<s16>(k & 4 ? 120 : -120)});
  }
  m.normals = {{0, 0, -4096}};
  models_kit::Group g{models_kit::kF4, {}};
  const std::array<std::array<u16, 4>, 6> faces = {
      {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 6, 2}, {1, 5, 3, 7}, {4, 5, 0, 1}, {2, 3, 6, 7}}};
  const std::array<std::array<u8, 3>, 6> colours = {
      {{200, 60, 40}, {60, 180, 60}, {220, 200, 60}, {60, 90, 220}, {230, 230, 230}, {90, 50, 30}}};
  for (u32 f = 0; f < 6; f++) {
    models_kit::Primitive p;
    p.indices = faces[f];
    p.aux = {colours[f][0], colours[f][1], colours[f][2], 0x28};
    g.primitives.push_back(p);
  }
  m.groups = {g};
  m.box_min = {-120, -240, -120};
  m.box_max = {120, 0, 120};
  return m;
}

// A strip's texels: stripes across its width, so that a row's turn shows.
u16 strip_texel(u32 x, u32 y, u32 strip) {
  const u32 band = (x / 8) % 4, r = strip ? 6 + 6 * band : 28 - 5 * band;
  return static_cast<u16>(r | (10 + (y / 8) % 2 * 8) << 5 | (strip ? 24 : 6 + 4 * band) << 10);
}

// A range of mountains: transparent above its ridge, rock below in bands.
std::vector<u16> mountains(u32 height, double rise, double waves, u32 r, u32 g, u32 b) {
  std::vector<u16> texels(256 * height, 0);
  for (u32 u = 0; u < 256; u++) {
    const double a = 2 * M_PI * u / 256.0;
    const u32 ridge = static_cast<u32>(
        height * (rise + 0.1 * std::sin(waves * a) + 0.05 * std::sin(3.7 * waves * a)));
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
      return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                   a[0] * b[1] - a[1] * b[0]};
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
    for (u32 i = 0; i < 4; i++)
      set_half(kImageAnim + kAnimRect + 2 * i, std::array<u16, 4>{u16(kImageX), 0, 256, 256}[i]);
    kit::StageColorsSpec colours;
    for (u32 i = 0; i < 4; i++) {
      colours.sides[i] = {kit::Rgb{40, 60, 140},
                          {40, 60, 140},
                          {150, 110, 90},
                          {150, 110, 90},
                          i < 2 ? kit::Rgb{20, 30, 90} : kit::Rgb{120, 90, 60},
                          {0, 0, 0}};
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
    for (u32 k = 0; k < 8; k++)
      colours.fades[k] = k % 4 < 2 ? kit::Rgb{90, 80, 60} : kit::Rgb{70, 90, 40};
    put(kSaved, kit::stage_colors(colours));
    // A warm tint, then a quarter-strength darkening toward blue.
    set_slots(
        {kit::LightSlotSpec{1, 0, 22, 6, 2, -4}, kit::LightSlotSpec{1, 2, 24, 0, 0, 5}, {}, {}});
    place_scrolls();
    place_models();
  }

  // Both scrolls, moved at different speeds the opposite ways.
  void place_scrolls() {
    for (u32 k = 0; k < 2; k++) {
      const u32 scroll = kScrolls + 24 * k;
      put(kit::texture_scroll(scroll, kScrollBlocks + 0x100 * k, 8, 8, k ? -40 : 24));
      const u16 y = static_cast<u16>(kStripY + kStripRows * k);
      set_half(scroll, kStripX);
      set_half(scroll + 2, y);
      set_half(scroll + 12, kScrolledX);
      set_half(scroll + 14, y);
    }
  }

  // Eight stage models round the stage's middle, one a display mode: behind everything (0),
  // turned to the screen keeping the camera's vertical (1) or upright (2), plain (3), by the
  // farthest vertex (4), depth-cued by the average (6) and by the farthest vertex (7), and a
  // mode past the named ones (8). Their packets built once in both buffers.
  void place_models() {
    auto ram = module.memory();
    ASSERT_TRUE(models_kit::install_primitive_types(ram));
    const models_kit::Blob blobs[2] = {models_kit::build_sprite_model(panel_model()),
                                       models_kit::build_sprite_model(box_model())};
    for (u32 k = 0; k < 2; k++) {
      ASSERT_LE(blobs[k].bytes.size(), 0x400u);
      put(kModelBlobs + 0x400 * k, blobs[k].bytes);
      ASSERT_TRUE(run(kRelocateModel, {kModelBlobs + 0x400 * k}).has_value()) << trap;
    }
    set(kTablePointer, kTable);
    set(kTable, kTable + 8);
    set(kTable + 4, 0);
    set(kTable + 8, kModelBlobs);
    set(kTable + 12, kModelBlobs + 0x400);
    const std::array<s16, 8> modes = {0, 1, 2, 3, 4, 6, 7, 8};
    const std::array<s16, 8> model = {1, 0, 0, 1, 1, 0, 0, 1};
    std::vector<kit::StagePartSpec> parts;
    for (u32 k = 0; k < 8; k++) {
      kit::StagePartSpec p;
      p.mode = modes[k];
      p.model = model[k];
      const double a = 2 * M_PI * k / 8.0;
      const s16 c = s16(std::lround(4096 * std::cos(a))), sn = s16(std::lround(4096 * std::sin(a)));
      p.rotation = {c, 0, sn, 0, 4096, 0, s16(-sn), 0, c};
      p.position = {s32(std::lround(800 * std::sin(a))), 0, s32(std::lround(800 * std::cos(a)))};
      parts.push_back(p);
    }
    put(kParts, kit::stage_parts(parts, kPackets));
    set(kPartsPointer, kParts);
    for (u32 k = 1; k <= 8; k++) {
      for (u32 b = 0; b < 2; b++) {
        const u32 packets = kPackets + 0x200 * k + 0x100 * b;
        ASSERT_TRUE(
            run(kBuildPackets, {kModelBlobs + 0x400 * u32(model[k - 1]), packets}).has_value())
            << trap;
      }
    }
    set(kScreenXLimit, kWidth);
    set(kScreenYLimit, kHeight << 16);  // compared with a packed screen point
    // The depth cue: a blue haze over the middle distance.
    set_control(21, 16 * 40);
    set_control(22, 16 * 70);
    set_control(23, 16 * 150);
    set_control(27, static_cast<u32>(-1400));
    set_control(28, 0x1400000);
  }

  // The ordering table linked as the battle clears it: each entry to the nearer one, the
  // nearest to the end, the far entry first.
  void link_ot() {
    for (u32 k = 0; k < kOtEntries; ++k)
      set(kOt + 4 * k, k == 0 ? kTerminator : (kOt + 4 * (k - 1)) & kTerminator);
  }
  static bool in_ot(u32 p) { return p >= kOt && p < kOt + 4 * kOtEntries; }
  // The primitives of the whole table in drawing order, the entries left out.
  std::vector<u32> table_packets() const {
    std::vector<u32> out;
    u32 p = kFar;
    for (u32 steps = 0; p != kTerminator && steps < 65536; ++steps) {
      if (!in_ot(p)) out.push_back(p);
      p = (word(p) & kTerminator) | 0x80000000;
      if (p == (kTerminator | 0x80000000)) break;
    }
    return out;
  }
  // The primitives the far entry holds, up to the next entry.
  std::vector<u32> far_packets() const {
    std::vector<u32> out;
    u32 p = (word(kFar) & kTerminator) | 0x80000000;
    while (!in_ot(p) && out.size() < 4096) {
      out.push_back(p);
      p = (word(p) & kTerminator) | 0x80000000;
    }
    return out;
  }

  // The frame's queued copies within video memory, on the device and the reference alike.
  void move_scrolls(qel_core::devices::gpu::Gpu& device, reference::Image& vram) {
    u32 moves = 0;
    for (const Call& c : calls(kCallQueue)) {
      if (c.args[0] != kMoveWorker) continue;
      const u32 from = c.args[5], to = c.args[6], size = c.args[7];
      device.core().write_gp0_words(std::vector<u32>{0x80000000, from, to, size});
      const u32 sx = from & 0x3FF, sy = (from >> 16) & 0x1FF, dx = to & 0x3FF,
                dy = (to >> 16) & 0x1FF;
      const u32 w = size & 0xFFFF, h = size >> 16;
      for (u32 r = 0; r < h; r++) {
        for (u32 i = 0; i < w; i++) {
          vram[kVramWidth * (dy + r) + dx + i] = vram[kVramWidth * (sy + r) + sx + i];
        }
      }
      moves++;
    }
    EXPECT_EQ(moves, 2u * 2 * 8) << "each row of both scrolls in two pieces";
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
    for (u32 k = 0; k < w * h; k += 2)
      words.push_back(pixels[k] | static_cast<u32>(pixels[k + 1]) << 16);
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
    load_image(device, vram, kNearX, kRangeY, 256, kNearHeight,
               mountains(kNearHeight, 0.22, 3, 9, 8, 6));
    load_image(device, vram, kFarX, kRangeY, 256, kFarHeight,
               mountains(kFarHeight, 0.3, 5, 12, 13, 17));
    std::vector<u16> strips(64 * 2 * kStripRows);
    for (u32 y = 0; y < 2 * kStripRows; y++) {
      for (u32 x = 0; x < 64; x++) strips[64 * y + x] = strip_texel(x, y, y / kStripRows);
    }
    load_image(device, vram, kStripX, kStripY, 64, 2 * kStripRows, strips);
  }

  // The table's list walked as the processor walks it, drawn by the reference.
  void draw_reference(reference::Image& vram) {
    reference::DrawState state;
    for (const u32 p : table_packets()) {
      const u32 n = word(p) >> 24;
      std::vector<u32> words;
      for (u32 i = 0; i < n; i++) words.push_back(word(p + 4 + 4 * i));
      ASSERT_TRUE(reference::draw_packet(vram, words, state, {0, 0, kWidth - 1, kHeight - 1}))
          << std::hex << p;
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
    link_ot();
    clear_log();
    ASSERT_TRUE(run(kFrames, {1}).has_value()) << trap;
    if (frame != 0 && frame != 60 && frame != 119) continue;
    SCOPED_TRACE(frame);
    const auto far = far_packets();
    ASSERT_GT(far.size(), 24u) << "the bands, fills and a good part of the dome";
    u32 strips = 0;
    for (const u32 p : far) strips += p >= kBackdrop0 && p < kBackdrop1 + kit::kPanoramaBytes;
    ASSERT_GE(strips, 6u) << "both backdrops' strips and the near one's fills";
    // Every part drawn; the mode-0 box's faces all in the far entry, no other part's there.
    const auto part_of = [](u32 p) {
      return p >= kPackets + 0x200 && p < kPackets + 0x200 * 9 ? (p - kPackets) / 0x200 : 0;
    };
    std::array<u32, 9> in_far{}, in_table{};
    for (const u32 p : far) in_far[part_of(p)]++;
    for (const u32 p : table_packets()) in_table[part_of(p)]++;
    for (u32 k = 1; k <= 8; k++) {
      EXPECT_GT(in_table[k], 0u) << "part " << k;
      EXPECT_EQ(in_far[k], k == 1 ? in_table[k] : 0u) << "part " << k;
    }
    qel_core::devices::gpu::Gpu device;
    reference::Image vram(kVramWidth * 512, 0);
    load(device, vram);
    move_scrolls(device, vram);
    draw_reference(vram);
    draw_device(device);
    const auto shown = device.vram();
    u32 differing = 0;
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x)
        differing += shown[kVramWidth * y + x] != vram[kVramWidth * y + x];
    }
    EXPECT_EQ(differing, 0u);
    const auto matched =
        qel_testkit::golden::match(picture(vram),
                                   std::filesystem::path(QEL_BATTLE_STAGE_GOLDEN_DIR) /
                                       ("battle_stage_" + std::to_string(frame) + ".png"),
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
