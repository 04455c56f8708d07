// Model images through the real GPU device: TIM lists uploaded last image first, CLUT before
// pixels, and image lists placed by their kind's placement, a record of another kind ending the
// list.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "models_fixture.h"
#include "qel_testkit/hosted_gpu.h"
#include "system/global_addresses.h"

namespace models_test {
namespace models_images_test {
namespace {

constexpr u32 kList = kStaging + 0x1000;
constexpr u32 kVramWidth = 1024;

struct Rect {
  u16 x, y, w, h;
};

// One TIM: its pixel rectangle with a pixel value per position, and a CLUT rectangle when
// `clut` is given.
struct Tim {
  Rect pixels;
  u16 seed;
  std::optional<Rect> clut;
};

u16 value(u16 seed, u32 i) { return static_cast<u16>(seed + 7 * i); }

class Images : public ModelsTest {
 protected:
  void SetUp() override {
    ModelsTest::SetUp();
    hosted.attach(imports);
    set_half(game_globals::gpu_max_width, 1024);  // the GPU's limits, as the reset leaves them
    set_half(game_globals::gpu_max_height, 512);
  }
  u16 pixel(u32 x, u32 y) { return hosted.gpu.vram()[y * kVramWidth + x]; }
  // Whether the rectangle holds the seed's values.
  bool holds(const Rect& r, u16 seed) {
    for (u32 i = 0; i < u32{r.w} * r.h; ++i)
      if (pixel(r.x + i % r.w, r.y + i / r.w) != value(seed, i)) return false;
    return true;
  }
  bool blank(const Rect& r) {
    for (u32 i = 0; i < u32{r.w} * r.h; ++i)
      if (pixel(r.x + i % r.w, r.y + i / r.w) != 0) return false;
    return true;
  }
  void put_words(u32& at, std::initializer_list<u32> words) {
    for (const u32 w : words) {
      set(at, w);
      at += 4;
    }
  }
  void put_block(u32& at, const Rect& r, u16 seed) {
    const u32 n = u32{r.w} * r.h;
    put_words(at, {12 + 2 * ((n + 1) & ~1u), static_cast<u32>(r.y) << 16 | r.x,
                   static_cast<u32>(r.h) << 16 | r.w});
    for (u32 i = 0; i < n; ++i) set_half(at + 2 * i, value(seed, i));
    at += 2 * ((n + 1) & ~1u);
  }
  // A TIM list of the TIMs in order (entry 1 first), its offsets with their low bits set.
  void tim_list(const std::vector<Tim>& tims) {
    set(kList, static_cast<u32>(tims.size()));
    u32 at = kList + 4 + 4 * static_cast<u32>(tims.size());
    for (u32 i = 0; i < tims.size(); ++i) {
      set(kList + 4 + 4 * i, (at - kList) | 3);
      const Tim& t = tims[i];
      put_words(at, {0x10, t.clut ? 0x9u : 0x2u});
      if (t.clut) put_block(at, *t.clut, static_cast<u16>(t.seed + 5000));
      put_block(at, t.pixels, t.seed);
    }
  }
  struct Record {
    u32 kind;
    s16 offset_x, offset_y, x, y, w, h;
    u16 seed;
  };
  void image_list(s32 count, const std::vector<Record>& records) {
    set(kList, static_cast<u32>(count));
    u32 at = kList + 4 + 4 * static_cast<u32>(count > 0 ? count : 0);
    for (u32 i = 0; i < 4 * static_cast<u32>(count > 0 ? count : 0); i += 4)
      set(kList + 4 + i, 0xCAFE0000 + i);
    for (const Record& r : records) {
      put_words(
          at, {r.kind,
               static_cast<u32>(static_cast<u16>(r.offset_y)) << 16 | static_cast<u16>(r.offset_x),
               static_cast<u32>(static_cast<u16>(r.y)) << 16 | static_cast<u16>(r.x),
               static_cast<u32>(static_cast<u16>(r.h)) << 16 | static_cast<u16>(r.w)});
      for (u32 i = 0; i < static_cast<u32>(r.w * r.h); ++i) set_half(at + 2 * i, value(r.seed, i));
      at += 2 * static_cast<u32>(r.w * r.h);  // no padding: the next record may be half aligned
    }
  }
  // The list uploaded with the placements (mode, base x, base y) of the two kinds.
  void load_images(std::array<u32, 6> p) {
    call(kLoadImageList, {kList, p[0], p[1], p[2], p[3], p[4], p[5]});
    finish();
  }
  // What the device still has due, done.
  void finish() {
    auto ram = module.memory();
    hosted.finish_due_work(ram);
  }

  qel_testkit::HostedGpu hosted;
};

TEST_F(Images, ATimListUploadsItsLastImageFirstAndEachClutBeforeItsPixels) {
  const Rect shared = {100, 10, 4, 2};
  tim_list({{shared, 100, std::nullopt},
            {{200, 20, 3, 3}, 200, Rect{200, 21, 3, 1}},  // the CLUT under the pixels' second row
            {shared, 300, Rect{0, 480, 16, 1}}});
  call(kLoadTimList, {kList});
  finish();
  EXPECT_TRUE(holds(shared, 100));  // image 1 came last
  EXPECT_TRUE(holds({0, 480, 16, 1}, 5300));
  EXPECT_TRUE(holds({200, 20, 3, 3}, 200));  // its pixels over its CLUT
  EXPECT_EQ(word(game_globals::gpu_tim_cursor),
            kList + word(kList + 4) - 3 + 8 + 12 + 16);  // cursor past image 1
}

TEST_F(Images, TimImagesLargeEnoughToGoByTransferLandWhole) {
  const Rect big = {300, 100, 64, 8};
  tim_list({{big, 1, Rect{300, 200, 16, 1}}, {{400, 100, 64, 8}, 2, std::nullopt}});
  call(kLoadTimList, {kList});
  finish();
  EXPECT_TRUE(holds(big, 1));
  EXPECT_TRUE(holds({400, 100, 64, 8}, 2));
  EXPECT_TRUE(holds({300, 200, 16, 1}, 5001));
}

TEST_F(Images, ImageRecordsLandWhereTheirKindsPlacementPutsThem) {
  struct Case {
    s16 mode;
    u16 x, y;  // where a record at (16, 2) with offset (4, 1) lands from base (0, 464)
  };
  for (const Case c : {Case{2, 20, 467}, Case{1, 16, 466}, Case{0, 20, 3}}) {
    for (const u32 kind : {0x1100u, 0x1101u}) {
      SetUp();
      image_list(1, {{kind, 4, 1, 16, 2, 3, 2, 900}});
      const u32 mode = static_cast<u32>(static_cast<u16>(c.mode));
      if (kind == 0x1100) {
        load_images({mode, 0, 464, 1, 500, 500});
      } else {
        load_images({1, 500, 500, mode, 0, 464});
      }
      EXPECT_TRUE(holds({c.x, c.y, 3, 2}, 900)) << std::hex << kind << " mode " << c.mode;
    }
  }
  // Both kinds in one list, each with its own placement; the base sums wrap at 16 bits.
  SetUp();
  image_list(2, {{0x1100, 0, 0, 10, 20, 2, 2, 10}, {0x1101, 0, 0, 10, 20, 2, 2, 20}});
  load_images({1, 896, 256, 1, 0xFFFF, 464});
  EXPECT_TRUE(holds({906, 276, 2, 2}, 10));
  EXPECT_TRUE(holds({9, 484, 2, 2}, 20));
}

TEST_F(Images, TheNextRecordFollowsThePixelsWithoutPadding) {
  image_list(2, {{0x1100, 0, 0, 40, 40, 3, 1, 1}, {0x1100, 0, 0, 50, 40, 2, 2, 2}});
  EXPECT_EQ(word(kList + 12 + 22), 0x1100u);  // the second record, 22 bytes after the first
  load_images({0, 0, 0, 0, 0, 0});
  EXPECT_TRUE(holds({40, 40, 3, 1}, 1));
  EXPECT_TRUE(holds({50, 40, 2, 2}, 2));
}

TEST_F(Images, ARecordOfAnotherKindEndsTheList) {
  image_list(3, {{0x1100, 0, 0, 60, 60, 2, 2, 1},
                 {0x1200, 0, 0, 70, 60, 2, 2, 2},
                 {0x1100, 0, 0, 80, 60, 2, 2, 3}});
  load_images({0, 0, 0, 0, 0, 0});
  EXPECT_TRUE(holds({60, 60, 2, 2}, 1));
  EXPECT_TRUE(blank({70, 60, 2, 2}));
  EXPECT_TRUE(blank({80, 60, 2, 2}));
}

TEST_F(Images, AnImageListOfNoRecordsUploadsNothing) {
  for (const s32 count : {0, -1}) {
    image_list(count, {});
    set(kList + 4, 0x1100);  // a record where the walk would start
    set(kList + 8, 0);
    set(kList + 12, 2 << 16 | 5);
    set(kList + 16, 1 << 16 | 2);
    set(kList + 20, 0xFFFFFFFF);
    load_images({0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(blank({5, 2, 2, 1})) << count;
    EXPECT_EQ(hosted.gpu.vram()[0], 0u);
  }
}

}  // namespace
}  // namespace models_images_test
}  // namespace models_test
