// The battle objects' picture: three kit objects (parts in every display mode, a surface of two
// chains round a sphere, a trail in each space, ground shadows, both light trackers lit) run by
// the module for 120 frames; at frames 0, 60 and 119 the ordering table, walked as the processor
// walks it through module memory and drawn by the per-pixel reference rasteriser, gives the
// golden, and the same table handed to the GPU device as a linked list gives the same video
// memory pixel for pixel.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "battle_draw_fixture.h"
#include "qel_gpu_reference/commands.h"
#include "qel_testkit/battle/state_dump.h"
#include "qel_testkit/golden_picture.h"
#include "tests/shared/host/gpu_picture.h"

namespace battle_draw_test {
namespace battle_draw_picture_test {
namespace {

constexpr u32 kWidth = 320, kHeight = 240;
// The textures: a 4-bit page of one index at x 640, its colour table at row 480; the shadow's
// table a dark entry beside it.
constexpr u32 kPageX = 640, kClutRow = 480;
constexpr u16 kTexturePage = kPageX / 64;  // 4-bit, page row 0
constexpr u16 kSurfaceClut = kClutRow << 6, kShadowClut = kClutRow << 6 | 1;
constexpr u32 kSceneAmbientOffset = 1140;
constexpr u32 kPolyGt3Bytes = 40, kPolyFt4Bytes = 40;

// A sheet of two chains of five links hung 120 apart, its four quads' triangles, a sphere
// between the chains pushing them apart.
SurfaceSpec sheet(s16 part) {
  SurfaceSpec f;
  f.part = part;
  for (s16 c = 0; c < 2; c++) {
    f.chains.push_back({90, 90, 90, 90, 0});
    f.anchors.push_back({static_cast<s16>(-60 + 120 * c), 0, 0});
    for (s16 k = 0; k < 5; k++)
      f.positions.push_back({static_cast<s16>(-60 + 120 * c), static_cast<s16>(90 * k), 0});
    f.droops.insert(f.droops.end(), 5, 6);
  }
  for (s16 k = 0; k < 4; k++) {
    const s16 a = k, b = static_cast<s16>(5 + k);
    f.triangles.push_back({a, b, static_cast<s16>(a + 1)});
    f.triangles.push_back({b, static_cast<s16>(b + 1), static_cast<s16>(a + 1)});
  }
  f.spheres = {{{0, 200, 20}, part, 70}};
  return f;
}

class BattleDrawPicture : public BattleDrawTest {
 protected:
  void SetUp() override {
    BattleDrawTest::SetUp();
    make_pool(60);
    // The camera 3,000 in front, pitched down a little so the ground shadows show.
    const double p = 0.35;
    const s16 c = static_cast<s16>(std::lround(4096 * std::cos(p)));
    const s16 s = static_cast<s16>(std::lround(4096 * std::sin(p)));
    set_matrix(kCameraMatrix, {4096, 0, 0, 0, c, static_cast<s16>(-s), 0, s, c}, {0, 300, 3000});
    set_shalf(kWindStrength, 7);
    // The stage's ambient for objects 0 and 2; object 1 highlighted, lit by the pulsed one.
    for (u32 i = 0; i < 3; i++)
      set_byte(kScene + kSceneAmbientOffset + i, static_cast<u8>(70 + 10 * i));
    set_half(kHighlightMask, 1u << 1);
    set_tracker(0, {0, -300, 0}, 2000, 1, 2);
    set_tracker(1, {200, -400, 300}, 1500, -1, 0);
    const std::array<std::array<s32, 3>, 3> places{{{-700, 0, 0}, {0, 0, 300}, {700, 0, -200}}};
    for (u32 i = 0; i < 3; i++) {
      std::vector<ObjectPartSpec> parts;
      for (u32 k = 1; k < 4; k++) {
        parts.push_back({static_cast<u16>(k - 1),
                         0,
                         true,
                         static_cast<s16>(k - 1),
                         {places[i][0], static_cast<s32>(-150 * k), places[i][2]}});
      }
      const u32 o = make_object_of(i, parts, places[i], 4);
      set_half(o + obj::kFlags, 0);
      set_half(o + obj::kHalfWidth, static_cast<u16>(200 + 60 * i));
      set_half(o + obj::kHalfDepth, 150);
      set_shalf(o + obj::kGround, 0);
      for (u32 b = 0; b < 2; b++) {
        const u32 q = o + obj::kShadowPackets + kPolyFt4Bytes * b;
        set(q, 0x09000000);
        set(q + 4, 0x2C606060);
        set_half(q + 14, kShadowClut);
        set_half(q + 22, kTexturePage);
      }
      const auto layouts = give_surfaces(o, {sheet(static_cast<s16>(1 + i % 3))});
      for (const SurfaceLayout& l : layouts) {
        for (u32 t = 0; t < 8; t++)
          for (u32 b = 0; b < 2; b++) {
            const u32 q = l.triangles + surf::kTriangleBytes * t + 8 + kPolyGt3Bytes * b;
            set_half(q + 14, kSurfaceClut);
            set_half(q + 26, kTexturePage);
          }
      }
      TrailSpec world, screen;
      screen.world = 0;
      give_trails(o, {world, screen});
    }
  }

  // The ordering table linked from its last entry down to its first.
  void link_ot() {
    set(kOt, kTerminator);
    for (u32 k = 1; k < kOtEntries; k++) set(kOt + 4 * k, (kOt + 4 * (k - 1)) & kTerminator);
  }

  // Both video memories loaded: a backdrop of bands, the page and its colour tables.
  void load(gpu_picture::PictureMemory& pic) {
    std::vector<u16> backdrop(kWidth * kHeight);
    for (u32 y = 0; y < kHeight; ++y)
      for (u32 x = 0; x < kWidth; ++x)
        backdrop[kWidth * y + x] = static_cast<u16>(
            y < 100 ? (8 | 10 << 5 | 14 << 10) : (5 + (y / 16) % 2) | 9 << 5 | 4 << 10);
    pic.load(0, 0, kWidth, kHeight, backdrop);
    pic.load(kPageX, 0, 64, 256, std::vector<u16>(64 * 256, 0x1111));
    pic.load(0, kClutRow, 2, 1, {0, 0x6318});   // the surface's index 1: light grey
    pic.load(16, kClutRow, 2, 1, {0, 0x2108});  // the shadow's: dark grey
  }

  // The frame just drawn against its golden and the GPU device.
  void check_frame(const char* golden_name) {
    gpu_picture::PictureMemory pic{kWidth, kHeight};
    load(pic);
    auto ram = module.memory();
    pic.draw_reference_list(ram, kOt + 4 * (kOtEntries - 1), kOtEntries + 400);
    const auto golden = std::filesystem::path(QEL_BATTLE_DRAW_GOLDEN_DIR) / golden_name;
    const auto matched =
        qel_testkit::golden::match(pic.picture(pic.vram), golden, ::testing::TempDir());
    EXPECT_TRUE(matched) << (matched ? "" : matched.error());
    const auto digest_file = std::filesystem::path(golden).concat(".sha256");
    std::stringstream png, digest;
    png << std::ifstream(golden, std::ios::binary).rdbuf();
    if (std::getenv("QEL_UPDATE_GOLDEN") != nullptr) {
      std::ofstream(digest_file, std::ios::binary)
          << qel_testkit::battle::digest_of(png.str()) << "\n";
    }
    digest << std::ifstream(digest_file, std::ios::binary).rdbuf();
    EXPECT_EQ(digest.str(), qel_testkit::battle::digest_of(png.str()) + "\n")
        << "the golden was edited by hand";
    pic.draw_module(ram, kOt + 4 * (kOtEntries - 1));
    EXPECT_EQ(pic.differing(), 0u) << golden_name;
  }
};

TEST_F(BattleDrawPicture, FramesOfTheSceneDrawAlikeOnTheDeviceAndTheReference) {
  const std::map<u32, const char*> goldens{{0, "battle_draw_frame0.png"},
                                           {60, "battle_draw_frame60.png"},
                                           {119, "battle_draw_frame119.png"}};
  for (u32 f = 0; f < 120; f++) {
    link_ot();
    call(kFrames, {1, 0x00A0A0A0});
    if (const auto g = goldens.find(f); g != goldens.end()) {
      SCOPED_TRACE(g->second);
      // Every shown object's shadow and surface triangles are in the list.
      u32 packets = 0, link = (kOt + 4 * (kOtEntries - 1)) & kTerminator;
      for (u32 n = 0; link != kTerminator && n < kOtEntries + 400; n++) {
        const u32 a = 0x80000000 | link;
        packets += a < kOt || a >= kOt + 4 * kOtEntries;
        link = word(a) & kTerminator;
      }
      EXPECT_EQ(link, kTerminator) << "the list loops";
      EXPECT_EQ(packets, 3u * (1 + 8));
      check_frame(g->second);
    }
  }
}

}  // namespace
}  // namespace battle_draw_picture_test
}  // namespace battle_draw_test
