// The placed objects' picture: a kit area of boxes and pyramids (one across the wrap seam, one
// stacked on a turned parent) drawn by the module for seeded cameras; its ordering table,
// walked as the processor walks it with every packet where the module left it and drawn by the
// per-pixel reference rasteriser, gives the golden, and the same table handed to the GPU device
// as a linked list gives the same video memory pixel for pixel.
#include <cmath>
#include <filesystem>
#include <random>
#include <string>

#include "qel_gpu_reference/commands.h"
#include "qel_testkit/golden_picture.h"
#include "tests/shared/host/gpu_picture.h"
#include "worldmap_objects_fixture.h"

namespace worldmap_objects_test {
namespace {

using gpu_picture::kVramWidth;
constexpr u32 kWidth = 320, kHeight = 216;

using Colour = std::array<u8, 3>;

kit::Primitive flat(std::array<u16, 4> indices, Colour c, u8 code) {
  kit::Primitive p;
  p.indices = indices;
  p.aux = {c[0], c[1], c[2], code};
  return p;
}
Colour shade(Colour c, u32 percent) {
  return {static_cast<u8>(c[0] * percent / 100), static_cast<u8>(c[1] * percent / 100),
          static_cast<u8>(c[2] * percent / 100)};
}

// A box `half` across each way from its axis and `height` tall from its base (y grows
// downward, so the top is at -height), one flat quad per face, each side its own shade.
kit::Model box(s16 half, s16 height, Colour c) {
  kit::Model m;
  const s16 h = static_cast<s16>(-height), a = half, b = static_cast<s16>(-half);
  // Bottom 0-3, top 4-7, counter-clockwise seen from above.
  m.vertices = {{b, 0, b}, {a, 0, b}, {a, 0, a}, {b, 0, a},
                {b, h, b}, {a, h, b}, {a, h, a}, {b, h, a}};
  m.normals = {{0, 0, -4096}};
  kit::Group g{kit::kF4, {}};
  const u8 quad = 0x28;
  // Corners in the order the quad packet takes them (two triangles 0-1-2 and 1-2-3), wound so
  // that the outside faces the viewer.
  g.primitives = {flat({4, 7, 5, 6}, c, quad),
                  flat({0, 4, 1, 5}, shade(c, 80), quad),
                  flat({1, 5, 2, 6}, shade(c, 65), quad),
                  flat({2, 6, 3, 7}, shade(c, 50), quad),
                  flat({3, 7, 0, 4}, shade(c, 70), quad),
                  flat({3, 0, 2, 1}, shade(c, 30), quad)};
  m.groups = {g};
  m.box_min = {b, h, b};
  m.box_max = {a, 0, a};
  return m;
}

// A four-sided pyramid, flat triangles.
kit::Model pyramid(s16 half, s16 height, Colour c) {
  kit::Model m;
  const s16 a = half, b = static_cast<s16>(-half);
  m.vertices = {{b, 0, b}, {a, 0, b}, {a, 0, a}, {b, 0, a}, {0, static_cast<s16>(-height), 0}};
  m.normals = {{0, 0, -4096}};
  kit::Group g{kit::kF3, {}};
  const u8 tri = 0x20;
  g.primitives = {flat({0, 4, 1, 0}, c, tri), flat({1, 4, 2, 0}, shade(c, 75), tri),
                  flat({2, 4, 3, 0}, shade(c, 55), tri), flat({3, 4, 0, 0}, shade(c, 85), tri)};
  m.groups = {g};
  m.box_min = {b, static_cast<s16>(-height), b};
  m.box_max = {a, 0, a};
  return m;
}

// The camera matrix: turned by `yaw` about y, then pitched down by `pitch`, `distance` in
// front of the target, as a host computes it (4096 = 1.0).
std::array<s32, 12> look(double yaw, double pitch, s32 distance) {
  const double cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
  // Rx(pitch) * Ry(yaw), rows.
  const double r[9] = {cy, 0, sy, sp * sy, cp, -sp * cy, -cp * sy, sp, cp * cy};
  std::array<s32, 12> out{};
  for (u32 k = 0; k < 9; ++k) out[k] = static_cast<s32>(std::lround(4096 * r[k]));
  out[9] = 0;
  out[10] = 0;
  out[11] = distance;
  return out;
}

class ObjectsPicture : public WorldmapObjects {
 public:
  void SetUp() override {
    WorldmapObjects::SetUp();
    set_up_picture();
    // A ground of bands in both memories.
    std::vector<u16> ground(kWidth * kHeight);
    for (u32 y = 0; y < kHeight; ++y)
      for (u32 x = 0; x < kWidth; ++x)
        ground[kWidth * y + x] = static_cast<u16>(
            y < 60 ? (20 | 24 << 5 | 28 << 10) : (6 + (y / 20) % 2) | (12 + y / 30) << 5 | 5 << 10);
    pic.load(0, 0, kWidth, kHeight, ground);
  }

  // The kit's area: a tower with a small box stacked on it (turned with it), two pyramids, a
  // box just across the seam in x from the camera's side, and a far box past the depth limit.
  void build_area() {
    area = {};
    area.models = {box(60, 240, {200, 60, 40}), box(30, 40, {230, 220, 60}),
                   pyramid(80, 120, {60, 170, 90}), box(50, 70, {70, 110, 220})};
    area.placements = {{0, 0, 200, 0, -300, {0, 300, 0}},  // tower
                       {1, 1, 0, -120, 0, {0, 400, 0}},    // on the tower, its child
                       {2, 2, 320, 0, -160, {0, 150, 0}},   {2, 0, 60, 0, -420, {0, 700, 0}},
                       {3, 1, 32740, 0, -250, {0, 200, 0}},  // across the seam
                       {3, 0, 200, 0, 3300, {0, 0, 0}}};     // past the depth limit
    install_area();
    call(kBuild);
    set_half(object(4) + kHidden, 0);  // the build hides object 4; here it is shown again
    call(kLink, {0, 1});
  }

  void set_camera(const std::array<s32, 12>& m, s32 tx, s32 tz) {
    for (u32 k = 0; k < 9; ++k) set_half(kCameraMatrix + 2 * k, static_cast<u16>(m[k]));
    for (u32 k = 0; k < 3; ++k) set(kCameraMatrix + 20 + 4 * k, w(m[9 + k]));
    set_camera_target(tx, 0, tz);
  }

  // The packets linked into the table, by the object whose packets of display buffer 0 hold
  // them; a packet no object holds fails.
  std::vector<u32> faces_by_object(u32 count) {
    std::vector<u32> faces(count, 0);
    u32 link = (kOt + 4 * (kOtEntries - 1)) & 0xFFFFFF;
    for (u32 steps = 0; link != 0xFFFFFF && steps < kOtEntries + 200; ++steps) {
      const u32 address = 0x80000000 | link;
      if (address < kOt || address >= kOt + 4 * kOtEntries) {
        bool found = false;
        for (u32 i = 0; i < count; ++i) {
          const u32 first = word(object(i) + kPackets);
          if (address >= first && address < first + packet_bytes[area.placements[i].model]) {
            faces[i]++;
            found = true;
          }
        }
        EXPECT_TRUE(found) << address;
      }
      link = word(address) & 0xFFFFFF;
    }
    return faces;
  }

  u32 draw_and_compare(const std::string& golden) {
    call(kDraw);
    const std::vector<u32> faces = faces_by_object(6);
    for (u32 i = 0; i < 5; ++i) EXPECT_GT(faces[i], 0u) << i;
    EXPECT_EQ(faces[5], 0u);  // too deep
    auto ram = module.memory();
    const u32 drawn = pic.draw_reference_list(ram, kOt + 4 * (kOtEntries - 1), kOtEntries + 200);
    const auto matched = qel_testkit::golden::match(
        pic.picture(pic.vram), std::filesystem::path(QEL_WORLDMAP_OBJECTS_GOLDEN_DIR) / golden,
        ::testing::TempDir());
    EXPECT_TRUE(matched) << (matched ? "" : matched.error());
    pic.draw_module(ram, kOt + 4 * (kOtEntries - 1));
    EXPECT_EQ(pic.differing(), 0u) << golden;
    return drawn;
  }

  gpu_picture::PictureMemory pic{kWidth, kHeight};
};

// Camera n: its yaw, pitch and distance from seed 142 + n, over the same target.
void draw_seeded_camera(ObjectsPicture& t, u32 n) {
  std::mt19937 rng(142 + n);
  std::uniform_real_distribution<double> yaw(-0.35, 0.35), pitch(0.25, 0.5);
  const double y = yaw(rng), p = pitch(rng);
  t.build_area();
  t.set_camera(look(y, p, 520 + static_cast<s32>(rng() % 200)), 140, 150);
  const u32 drawn = t.draw_and_compare("worldmap_objects_camera" + std::to_string(n) + ".png");
  // Only the faces turned toward the camera: fewer than the five objects' 26.
  EXPECT_GT(drawn, 8u);
  EXPECT_LT(drawn, 20u);
}

TEST_F(ObjectsPicture, TheFirstSeededCameraDrawsItsGolden) { draw_seeded_camera(*this, 0); }
TEST_F(ObjectsPicture, TheSecondSeededCameraDrawsItsGolden) { draw_seeded_camera(*this, 1); }

}  // namespace
}  // namespace worldmap_objects_test
