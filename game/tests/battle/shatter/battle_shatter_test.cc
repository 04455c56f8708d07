// The screen shatter and the model debris: a host model of the cut from the same seed against
// every shard; the update's waiting, darkening and flight over many frames against a host model;
// the drawing's depth limit; the command's task and the battle entry's unlinked block; the shards
// through the GPU device, which right after the cut show the picture whole and later equal the
// reference rasteriser's drawing of the same table (the golden). The debris command's pieces
// from a TMD object of every primitive kind, its launch parameters and the packets it hands on.
#include <cmath>
#include <filesystem>

#include "battle_shatter_fixture.h"
#include "qel_testkit/battle/state_dump.h"
#include "tests/shared/host/gpu_picture.h"

namespace battle_shatter_test {
namespace battle_shatter_test_unit {
namespace {

constexpr u32 kShardBytes = 124, kSetBytes = 34720, kRowBytes = 2480, kShards = 560;
constexpr u32 kBlockBytes = 69500;
constexpr u32 kUpdateAt = 0x800B6F0C, kDrawAt = 0x800B7134, kDestroyAt = 0x800B7364;
// Shard members.
constexpr u32 kRotation = 0, kSpin = 8, kPosition = 16, kPrims = 36, kDelay = 100;
constexpr u32 kVelocity = 104, kGravity = 120;
constexpr u32 kHostScratch = 0x80130000;

u32 shard_at(u32 block, u32 set, u32 r, u32 c) {
  return block + 60 + kSetBytes * set + kRowBytes * r + kShardBytes * c;
}

struct Shard {
  std::array<s32, 3> rotation{}, spin{}, position{}, velocity{};
  s32 delay = 0, gravity = 0;
  std::array<std::array<u8, 3>, 2> colour{};
  bool operator==(const Shard&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Shard& s) {
  o << "pos " << s.position[0] << "," << s.position[1] << "," << s.position[2] << " vel "
    << s.velocity[0] << "," << s.velocity[1] << "," << s.velocity[2] << " rot " << s.rotation[0]
    << "," << s.rotation[1] << "," << s.rotation[2] << " delay " << s.delay << " gravity "
    << s.gravity << " colours " << int(s.colour[0][0]) << "/" << int(s.colour[1][0]);
  return o;
}

class ShatterTest : public ScreenEffectsTest {
 protected:
  void SetUp() override {
    ScreenEffectsTest::SetUp();
    put_triangles();
    // The launch vector's data: only its vz is written by the cut.
    set(kShatterLaunch, w(-3000));
    set(kShatterLaunch + 4, w(1200));
  }
  u32 new_block() {
    const u32 b = call(kHeapAlloc, {kBlockBytes, 0});
    set(b + node::kData, b);
    set(b + 28 + node::kData, b);
    return b;
  }
  Shard read(u32 block, u32 h, u32 r, u32 c) const {
    const u32 a = shard_at(block, h, r, c);
    Shard s;
    for (u32 k = 0; k < 3; ++k) {
      s.rotation[k] = shalf(a + kRotation + 2 * k);
      s.spin[k] = shalf(a + kSpin + 2 * k);
      s.position[k] = sword(a + kPosition + 4 * k);
      s.velocity[k] = sword(a + kVelocity + 4 * k);
    }
    s.delay = sword(a + kDelay);
    s.gravity = sword(a + kGravity);
    for (u32 b = 0; b < 2; ++b)
      for (u32 k = 0; k < 3; ++k) s.colour[b][k] = byte(a + kPrims + 32 * b + 4 + k);
    return s;
  }
  // The SDK's rotation of (vx, vy, vz) by the matrix of three angles, from its own routines.
  std::array<s32, 3> rotated(std::array<s16, 3> angles, std::array<s32, 3> v) {
    for (u32 k = 0; k < 3; ++k) set_half(kHostScratch + 2 * k, static_cast<u16>(angles[k]));
    call(kRotMatrix, {kHostScratch, kHostScratch + 0x20});
    for (u32 k = 0; k < 3; ++k) set(kHostScratch + 0x40 + 4 * k, w(v[k]));
    call(kApplyMatrixLV, {kHostScratch + 0x20, kHostScratch + 0x40, kHostScratch + 0x60});
    return {sword(kHostScratch + 0x60), sword(kHostScratch + 0x64), sword(kHostScratch + 0x68)};
  }
  s32 root(s32 n) { return static_cast<s32>(call(kSquareRoot, {w(n)})); }
  s32 atan(s32 y, s32 x) { return static_cast<s32>(call(kRatan2, {w(y), w(x)})); }

  // The cut as the rules give it, from a seed: every shard in the order the cut makes them.
  std::vector<Shard> model_cut(u32 seed) {
    Rand rand{seed};
    std::vector<Shard> out;
    const s32 reach = root(160 * 160 + 112 * 112) * 1024;
    EXPECT_EQ(reach, 195 * 1024);
    for (u32 h = 0; h < 2; ++h)
      for (s32 r = 0; r < 14; ++r)
        for (s32 c = 0; c < 20; ++c) {
          Shard s;
          const s32 half = h == 0 ? 5 : 11;
          const s32 x = 32 * (16 * c + half) - 5120, y = 32 * (16 * r + half) - 3584;
          s.position = {x, y, 16384};
          const s32 vz = -(500 + rand.next() % 1000) * 65536;
          const s32 d = root(x * x + y * y);
          s.delay = d / 1024;
          const s32 az = atan(y, x) + rand.next() % 1024 + 1536;
          const s32 ay = d * 2048 / reach + rand.next() % 64 - 32;
          s.velocity = rotated({0, static_cast<s16>(ay), static_cast<s16>(az)}, {-3000, 1200, vz});
          s.gravity = 460800 - (rand.next() % 1600) * 256;
          s.spin[0] = (rand.next() & 255) - 127;
          s.spin[1] = (rand.next() & 255) - 127;
          s.spin[2] = (rand.next() & 511) - 255;
          s.colour = {{{255, 255, 255}, {255, 255, 255}}};
          out.push_back(s);
        }
    return out;
  }
  // One update as the rules give it, on buffer `buffer`.
  static void model_update(std::vector<Shard>& shards, u32 buffer) {
    for (Shard& s : shards) {
      if (s.delay != 0) {
        s.delay -= 1;
        continue;
      }
      for (u8& c : s.colour[buffer]) c = static_cast<u8>(std::max(0, c - 6));
      for (u32 k = 0; k < 3; ++k) {
        s.position[k] += s.velocity[k] >> 16;
        s.rotation[k] = static_cast<s16>(s.rotation[k] + s.spin[k]);
        s.velocity[k] -= s.velocity[k] / 16;
      }
      s.velocity[1] += s.gravity;
    }
  }
  std::vector<Shard> all(u32 block) const {
    std::vector<Shard> out;
    for (u32 h = 0; h < 2; ++h)
      for (u32 r = 0; r < 14; ++r)
        for (u32 c = 0; c < 20; ++c) out.push_back(read(block, h, r, c));
    return out;
  }
  u32 linked_count(u32 ot) const {
    u32 n = 0;
    for (u32 e = 0; e < kOtEntries; ++e) n += static_cast<u32>(linked(ot, e).size());
    return n;
  }
};

TEST_F(ShatterTest, TheCutGivesEveryShardTheModelsDelayVelocityGravityAndSpin) {
  constexpr u32 kSeed = 0x1234567;
  const auto expected = model_cut(kSeed);
  set(kRandSeed, kSeed);
  const u32 block = new_block();
  set(block + 56, 99);
  EXPECT_EQ(call(kShatterCut, {block}), block);
  EXPECT_EQ(sword(block + 56), 0);
  const auto shards = all(block);
  ASSERT_EQ(shards.size(), kShards);
  u32 wrong = 0;
  for (u32 i = 0; i < kShards; ++i) {
    if (shards[i] != expected[i] && wrong++ < 4)
      ADD_FAILURE() << i << ": " << shards[i] << " not " << expected[i];
  }
  EXPECT_EQ(wrong, 0u);
  // Each packet: opaque, shaded by its colour, reading its half cell of the picture in 15-bit
  // colour with the additive rate.
  struct Texture {
    u32 set, r, c;
    std::array<u8, 6> uv;
  };
  for (const Texture t :
       {Texture{0, 0, 0, {0, 0, 16, 0, 0, 16}}, Texture{1, 13, 19, {64, 208, 64, 224, 48, 224}},
        Texture{0, 5, 6, {32, 80, 48, 80, 32, 96}}}) {
    for (u32 b = 0; b < 2; ++b) {
      const u32 p = shard_at(block, t.set, t.r, t.c) + kPrims + 32 * b;
      EXPECT_EQ(byte(p + 7), 0x24) << t.c;
      EXPECT_EQ(half(p + 22), gpu_picture::words::page_word(2, 1, 704 + 16 * t.c, 256)) << t.c;
      const std::array<u8, 6> uv = {byte(p + 12), byte(p + 13), byte(p + 20),
                                    byte(p + 21), byte(p + 28), byte(p + 29)};
      EXPECT_EQ(uv, t.uv) << t.set << " " << t.r << " " << t.c;
    }
  }
  // Seven draws a shard: 3,920 a cut.
  Rand after{kSeed};
  for (u32 k = 0; k < 3920; ++k) after.next();
  EXPECT_EQ(word(kRandSeed), after.seed);
  // The launch vector keeps the last shard's vz; the rest of it is the image's data.
  Rand last{kSeed};
  for (u32 k = 0; k < 3913; ++k) last.next();
  EXPECT_EQ(sword(kShatterLaunch + 8), -(500 + last.next() % 1000) * 65536);
  EXPECT_EQ(sword(kShatterLaunch), -3000);
}

TEST_F(ShatterTest, ThirteenShardsOfEachSetStartAtOnceAndTheCornersWaitFive) {
  const u32 block = new_block();
  call(kShatterCut, {block});
  for (u32 h = 0; h < 2; ++h) {
    u32 at_once = 0;
    for (u32 r = 0; r < 14; ++r)
      for (u32 c = 0; c < 20; ++c) at_once += read(block, h, r, c).delay == 0 ? 1 : 0;
    EXPECT_EQ(at_once, 13u) << h;
  }
  EXPECT_EQ(read(block, 0, 7, 10).delay, 0);
  EXPECT_EQ(read(block, 0, 0, 0).delay, 5);
  EXPECT_EQ(read(block, 0, 0, 0).position, (std::array<s32, 3>{-4960, -3424, 16384}));
  EXPECT_EQ(read(block, 1, 0, 0).position, (std::array<s32, 3>{-4768, -3232, 16384}));
  // The first update moves the thirteen and counts the others down.
  const auto before = all(block);
  call(kShatterUpdate, {block});
  for (u32 i = 0; i < kShards; ++i) {
    const Shard now = all(block)[i];
    if (before[i].delay == 0) {
      EXPECT_NE(now.position, before[i].position) << i;
    } else {
      EXPECT_EQ(now.position, before[i].position) << i;
      EXPECT_EQ(now.delay, before[i].delay - 1) << i;
    }
  }
}

TEST_F(ShatterTest, UpdatesFlyDarkenAndWaitAsTheModelOverSeventyFrames) {
  set(kRandSeed, 77);
  const u32 block = new_block();
  call(kShatterCut, {block});
  auto model = all(block);
  for (u32 f = 0; f < 70; ++f) {
    const u32 buffer = f % 2;
    set(kBuffer, buffer);
    call(kShatterUpdate, {block});
    model_update(model, buffer);
    ASSERT_EQ(sword(block + 56), static_cast<s32>(f + 1));
    const auto now = all(block);
    for (u32 i = 0; i < kShards; ++i)
      ASSERT_EQ(now[i], model[i]) << "frame " << f << " shard " << i;
  }
  // 43 darkenings of its own leave a triangle black: a shard flying from the first update has
  // had 35 on each buffer by now, one waiting five has had 33 on buffer 1.
  EXPECT_EQ(read(block, 0, 7, 10).colour[0][0], 255 - 35 * 6);
}

TEST_F(ShatterTest, AShardAtDepthSixtyThreeIsNotDrawnButStillMovesAndDarkens) {
  const u32 block = new_block();
  call(kShatterCut, {block});
  for (u32 h = 0; h < 2; ++h)
    for (u32 r = 0; r < 14; ++r)
      for (u32 c = 0; c < 20; ++c) set(shard_at(block, h, r, c) + kDelay, 0);
  const u32 near = shard_at(block, 1, 3, 4), edge = shard_at(block, 0, 2, 2);
  set(near + kPosition + 8, 63);
  set(edge + kPosition + 8, 64);
  set(kShatterOt, kOt);
  call(kShatterDrawShards, {block});
  EXPECT_EQ(linked_count(kOt), kShards - 1);
  bool near_linked = false, edge_linked = false;
  for (u32 e = 0; e < kOtEntries; ++e)
    for (const u32 p : linked(kOt, e)) {
      near_linked |= p == near + kPrims;
      edge_linked |= p == edge + kPrims;
    }
  EXPECT_FALSE(near_linked);
  EXPECT_TRUE(edge_linked);
  const Shard before = read(block, 1, 3, 4);
  call(kShatterUpdate, {block});
  const Shard after = read(block, 1, 3, 4);
  EXPECT_EQ(after.position[0], before.position[0] + (before.velocity[0] >> 16));
  EXPECT_EQ(after.colour[0][0], 249);
}

TEST_F(ShatterTest, DrawingLinksEveryShardByDepthAndPutsTheScreenBack) {
  const u32 block = new_block();
  call(kShatterCut, {block});
  set(kBuffer, 1);
  call(kSetGeomOffset, {100, 90});
  call(kSetGeomScreen, {300});
  const u32 ot = kOt;
  set(kSpriteOtBase, ot);
  set(kShatterOt, 0);
  call(kShatterDraw, {block + 28});
  EXPECT_EQ(word(kShatterOt), ot);
  EXPECT_EQ(call(kGeomOffsetX), 100u);
  EXPECT_EQ(call(kGeomScreen) & 0xFFFF, 300u);
  // At depth 16,384 every shard's corners lie at depth 16,384: entry 16,384 / 4 >> 6 = 64;
  // buffer 1's triangle of each.
  EXPECT_EQ(linked(ot, 64).size(), kShards);
  for (const u32 p : linked(ot, 64)) EXPECT_EQ((p - block - 60) % kShardBytes, kPrims + 32);
}

TEST_F(ShatterTest, CommandTwentyFourCopiesThePictureAndRunsTheShardsAsATask) {
  std::vector<u16> picture = kit::transition_picture();
  load_vram(0, 0, 320, 224, picture);
  set(kRandSeed, 5);
  command(24);
  call(kDrawSync);
  const auto v = vram();
  u32 wrong = 0;
  for (u32 y = 0; y < 224; ++y)
    for (u32 x = 0; x < 320; ++x) wrong += v[1024 * (256 + y) + 704 + x] != picture[320 * y + x];
  EXPECT_EQ(wrong, 0u);
  const u32 t = word(kMainList);
  ASSERT_NE(t, 0u);
  EXPECT_EQ(word(t + node::kOwner), 0u);
  EXPECT_EQ(word(t + node::kUpdate), kUpdateAt);
  EXPECT_EQ(word(t + 28 + node::kUpdate), kDrawAt);
  EXPECT_EQ(word(t + node::kDestroy), kDestroyAt);
  EXPECT_TRUE(in_list(kDrawList, t + 28));
  Rand after{5};
  for (u32 k = 0; k < 3920; ++k) after.next();
  EXPECT_EQ(word(kRandSeed), after.seed) << "the block is cut";
  // Through the task lists: the draw pass links into the sprite table, the main pass steps.
  call(kRunDrawList);
  EXPECT_EQ(word(kShatterOt), kOt);
  EXPECT_EQ(linked(kOt, 64).size(), kShards);
  call(kRunMainList);
  EXPECT_EQ(sword(t + 56), 1);
  EXPECT_EQ(imports.count("bad_call"), 0u);
}

TEST_F(ShatterTest, TheDestroyUnlinksBothNodesAndFreesTheBlockOnlyLater) {
  command(24);
  const u32 t = word(kMainList);
  const u32 blocks = used_blocks();
  call(kShatterDestroy, {t});
  EXPECT_FALSE(in_list(kMainList, t));
  EXPECT_FALSE(in_list(kDrawList, t + 28));
  EXPECT_EQ(word(kFreedLater), 1u);
  EXPECT_EQ(word(kFreedLater + 4), t);
  EXPECT_EQ(used_blocks(), blocks) << "still drawn this frame";
}

// The battle entry: the picture kept with every mask bit set, a block never linked, stepped and
// drawn by the mode itself for its frames.
TEST_F(ShatterTest, TheBattleEntryRunsAnUnlinkedBlockForItsFrames) {
  std::vector<u16> picture = kit::transition_picture();
  picture[0] = 0;  // black stays opaque as texture
  load_vram(0, 0, 320, 224, picture);
  const u32 block = call(kBattleEntry, {86, kOt});
  call(kDrawSync);
  EXPECT_EQ(word(kMainList), 0u);
  EXPECT_EQ(word(kDrawList), 0u);
  EXPECT_EQ(sword(block + 56), 86);
  EXPECT_EQ(word(block + node::kData), block);
  EXPECT_EQ(word(kShatterOt), kOt);
  const auto v = vram();
  u32 wrong = 0;
  for (u32 y = 0; y < 224; ++y)
    for (u32 x = 0; x < 320; ++x)
      wrong += v[1024 * (256 + y) + 704 + x] != (picture[320 * y + x] | 0x8000);
  EXPECT_EQ(wrong, 0u);
  // The last frame's drawing: every shard still in front of the camera.
  u32 in_front = 0;
  for (u32 h = 0; h < 2; ++h)
    for (u32 r = 0; r < 14; ++r)
      for (u32 c = 0; c < 20; ++c) in_front += read(block, h, r, c).position[2] >= 64 ? 1 : 0;
  EXPECT_EQ(linked_count(kOt), in_front);
  EXPECT_LT(in_front, kShards) << "some have flown past by now";
}

// ---- Through the GPU device.

class ShatterPicture : public ShatterTest {
 protected:
  static constexpr u32 kWidth = 320, kHeight = 224;
  // The picture with its mask bits, at (704, 256) in the device and the reference.
  void load_picture(gpu_picture::PictureMemory& p) {
    picture = kit::transition_picture();
    for (u16& px : picture) px |= 0x8000;
    load_vram(704, 256, kWidth, kHeight, picture);
    p.load(704, 256, kWidth, kHeight, picture);
    call(kDrawSync);
  }
  // The table's draw handed to the module's device: its picture at the top left.
  void draw(u32 block) {
    clear_ot();
    set(kShatterOt, kOt);
    call(kShatterDrawShards, {block});
    hosted.gpu.core().write_gp0_words(
        std::vector<u32>{0xE1000000, 0xE3000000, 0xE4000000 | 319 | 223 << 10, 0xE5000000});
    auto ram = module.memory();
    pic_module.draw_module(ram, kOt + 4 * (kOtEntries - 1));
  }
  std::vector<u16> picture;
  gpu_picture::PictureMemory pic_module{kWidth, kHeight};
};

TEST_F(ShatterPicture, RightAfterTheCutTheShardsShowThePictureWhole) {
  gpu_picture::PictureMemory p{kWidth, kHeight};
  // The module's device and a device of the test's own hold the picture the same; the screen
  // holds grey, which a semi-transparent shard would let through.
  load_picture(p);
  pic_module.load(704, 256, kWidth, kHeight, picture);
  pic_module.load_backdrop([](u32, u32) { return static_cast<u16>(0x3DEF); });
  const u32 block = new_block();
  call(kShatterCut, {block});
  draw(block);
  // Colour 255 over the texture's 128: each channel (c x 255) >> 7, at most 31.
  const auto shown = pic_module.device.vram();
  u32 wrong = 0, first = 0;
  for (u32 y = 0; y < kHeight; ++y)
    for (u32 x = 0; x < kWidth; ++x) {
      const u16 t = picture[kWidth * y + x];
      u16 expected = 0x8000;
      for (u32 k = 0; k < 3; ++k)
        expected |=
            static_cast<u16>(std::min<u32>(31, (((t >> (5 * k)) & 31) * 255) >> 7) << (5 * k));
      if (shown[1024 * y + x] != expected && wrong++ == 0) first = kWidth * y + x;
    }
  EXPECT_EQ(wrong, 0u) << "first at (" << first % kWidth << ", " << first / kWidth << ")";
}

TEST_F(ShatterPicture, TwentyFramesOnTheDeviceDrawsWhatTheReferenceDraws) {
  gpu_picture::PictureMemory p{kWidth, kHeight};
  load_picture(p);
  pic_module.load(704, 256, kWidth, kHeight, picture);
  set(kRandSeed, 31);
  const u32 block = new_block();
  call(kShatterCut, {block});
  for (u32 f = 0; f < 20; ++f) {
    set(kBuffer, f % 2);
    call(kShatterUpdate, {block});
  }
  draw(block);
  auto ram = module.memory();
  const u32 drawn = p.draw_reference_list(ram, kOt + 4 * (kOtEntries - 1), kOtEntries + 1024);
  EXPECT_GT(drawn, 400u);
  u32 differing = 0;
  const auto shown = pic_module.device.vram();
  for (u32 y = 0; y < kHeight; ++y)
    for (u32 x = 0; x < kWidth; ++x) differing += shown[1024 * y + x] != p.vram[1024 * y + x];
  EXPECT_EQ(differing, 0u);
  p.expect_golden(std::filesystem::path(QEL_BATTLE_SHATTER_GOLDEN_DIR) / "battle_shatter.png",
                  [](const std::string& png) { return qel_testkit::battle::digest_of(png); });
}

// ---- Command 29: the model broken into debris.

constexpr u32 kDebrisUpdate = 0x801FC0CC, kDebrisDraw = 0x801FC1A8, kDebrisDestroy = 0x801FC074;
constexpr u32 kVertices = kObject + 0x400, kPrimitives = kObject + 0x40;

class DebrisCommandTest : public ScreenEffectsTest {
 protected:
  void SetUp() override {
    ScreenEffectsTest::SetUp();
    make_resident("module_debris");
    for (u32 k = 0; k < 0x800; ++k) memory[kSprite + k] = 0;
    set(kSprite + 32, kRenderer);
    for (u32 k = 0; k < 32; ++k) memory[kRenderer + 12 + k] = static_cast<u8>(k + 1);
    set(kRenderer + 52, kObject);
    set(kRenderer + 44, kOldPackets);
    set(kRenderer + 48, kOldPackets + 0x800);  // the second part list
    set(kPacketSize, 64);
    set_origin(0, 0, 0);
    set_half(kOperands, 0x20);
  }
  void set_origin(s16 x, s16 y, s16 z) {
    set_half(kDebrisOrigin, static_cast<u16>(x));
    set_half(kDebrisOrigin + 2, static_cast<u16>(y));
    set_half(kDebrisOrigin + 4, static_cast<u16>(z));
  }
  void set_params(std::array<u8, 6> p) {
    for (u32 k = 0; k < 6; ++k) set_byte(kOperands + 0x20 + k, p[k]);
  }
  void set_vertex(u32 n, s16 x, s16 y, s16 z) {
    set_half(kVertices + 8 * n, static_cast<u16>(x));
    set_half(kVertices + 8 * n + 2, static_cast<u16>(y));
    set_half(kVertices + 8 * n + 4, static_cast<u16>(z));
    set_half(kVertices + 8 * n + 6, 0x7777);
  }
  // An object of primitives, each a header (olen, ilen, flag, mode) and ilen words, with its
  // vertex indices at the given offsets.
  struct Primitive {
    u8 flag, mode, ilen;
    std::vector<std::pair<u32, u16>> indices;  // byte offset, vertex number
  };
  void set_object(const std::vector<Primitive>& prims) {
    set(kObject, kVertices - kObject);
    set(kObject + 16, kPrimitives - kObject);
    set(kObject + 20, static_cast<u32>(prims.size()));
    u32 at = kPrimitives;
    for (const Primitive& p : prims) {
      for (u32 k = 0; k < 4u + 4u * p.ilen; ++k) memory[at + k] = 0xCC;
      memory[at] = 7;
      memory[at + 1] = p.ilen;
      memory[at + 2] = p.flag;
      memory[at + 3] = p.mode;
      for (const auto& [offset, n] : p.indices) set_half(at + offset, n);
      at += 4 + 4 * p.ilen;
    }
  }
  u32 debris() const { return word(kMainList); }
  u32 piece(u32 i) const { return word(debris() + 112) + 84 * i; }
  std::array<s32, 3> velocity(u32 i) const {
    return {sword(piece(i) + 32), sword(piece(i) + 36), sword(piece(i) + 40)};
  }
  std::array<s16, 4> vertex(u32 i, u32 k) const {
    const u32 v = piece(i) + 52 + 8 * k;
    return {shalf(v), shalf(v + 2), shalf(v + 4), shalf(v + 6)};
  }
};

TEST_F(DebrisCommandTest, EveryPrimitiveKindNamesItsVerticesAndATriangleRepeatsItsThird) {
  struct Kind {
    u8 flag, mode;
    std::array<u32, 4> offsets;  // 0 for none
  };
  const std::vector<Kind> kinds = {
      {1, 0x20, {8, 10, 12, 0}},   {1, 0x24, {20, 22, 24, 0}},  {1, 0x28, {8, 10, 12, 14}},
      {1, 0x2C, {24, 26, 28, 30}}, {1, 0x30, {16, 18, 20, 0}},  {1, 0x34, {28, 30, 32, 0}},
      {1, 0x38, {20, 22, 24, 26}}, {1, 0x3C, {36, 38, 40, 42}}, {0, 0x20, {10, 12, 14, 0}},
      {0, 0x24, {18, 20, 22, 0}},  {0, 0x28, {10, 12, 14, 16}}, {0, 0x2C, {22, 24, 26, 28}},
      {0, 0x30, {16, 22, 26, 0}},  {0, 0x34, {18, 22, 26, 0}},  {0, 0x38, {22, 26, 30, 34}},
      {0, 0x3C, {22, 26, 30, 34}},
  };
  // Vertex 4i + k of kind i: distinct points; each kind is 12 words long.
  std::vector<Primitive> prims;
  for (u32 i = 0; i < kinds.size(); ++i) {
    Primitive p{kinds[i].flag, kinds[i].mode, 10, {}};
    const bool quad = (kinds[i].mode & 8) != 0;
    for (u32 k = 0; k < (quad ? 4u : 3u); ++k) {
      p.indices.push_back({kinds[i].offsets[k], static_cast<u16>(4 * i + k)});
      set_vertex(4 * i + k, static_cast<s16>(100 * i + 12 * k), static_cast<s16>(-30 * k),
                 static_cast<s16>(7 * k + i));
    }
    prims.push_back(p);
  }
  set_object(prims);
  set_params({0, 0, 0, 0, 0, 1});
  command(29);
  ASSERT_EQ(sword(debris() + 56 + 32), static_cast<s32>(kinds.size()));
  for (u32 i = 0; i < kinds.size(); ++i) {
    SCOPED_TRACE(i);
    const bool quad = (kinds[i].mode & 8) != 0;
    const s32 n = quad ? 4 : 3;
    s32 sum[3] = {};
    for (s32 k = 0; k < n; ++k) {
      sum[0] += static_cast<s32>(100 * i) + 12 * k;
      sum[1] += -30 * k;
      sum[2] += 7 * k + static_cast<s32>(i);
    }
    const s32 c[3] = {sum[0] / n, sum[1] / n, sum[2] / n};
    for (u32 k = 0; k < 4; ++k) {
      const u32 src = quad || k < 3 ? k : 2;
      const auto v = vertex(i, k);
      EXPECT_EQ(v[0], static_cast<s32>(100 * i + 12 * src) - c[0]) << k;
      EXPECT_EQ(v[1], -30 * static_cast<s32>(src) - c[1]) << k;
      EXPECT_EQ(v[2], static_cast<s32>(7 * src + i) - c[2]) << k;
    }
    EXPECT_EQ(sword(piece(i) + 16), c[0] << 16);
    EXPECT_EQ(sword(piece(i) + 20), c[1] << 16);
  }
}

TEST_F(DebrisCommandTest, VertexSumsWrapAtSixteenBitsBeforeTheDivision) {
  for (u32 k = 0; k < 3; ++k) set_vertex(k, 30000, -30000, 1);
  set_object({{1, 0x20, 3, {{8, 0}, {10, 1}, {12, 2}}}});
  set_params({0, 0, 0, 0, 0, 1});
  command(29);
  // 90,000 kept to 16 bits is 24,464; a third of it 8,154.
  EXPECT_EQ(sword(piece(0) + 16), 8154 << 16);
  EXPECT_EQ(sword(piece(0) + 20), -8154 * 65536);
  EXPECT_EQ(vertex(0, 0)[0], static_cast<s16>(30000 - 8154));
  EXPECT_EQ(vertex(0, 0)[3], 0) << "the pad halfwords are not written";
}

// A piece straight ahead of the origin on x flies along x at its speed alone.
TEST_F(DebrisCommandTest, TheRateScalesTheLaunchEightTimesOverRateZero) {
  set_vertex(0, 900, 0, 0);
  set_vertex(1, 900, 0, 0);
  set_vertex(2, 900, 0, 0);
  set_object({{1, 0x20, 3, {{8, 0}, {10, 1}, {12, 2}}}});
  struct Case {
    u16 rate;
    s32 speed_range, base, gravity;
  };
  // p0 3, p1 -1, p2 1, p3 2: rate 0 gives A = 2 << 13, B = 1 << 13, C = (-1 << 8) | (3 << 5);
  // rate 1024 gives A = 2 << 16, B = 1 << 16, C = ((-8) | 3) << 8; rate 512 halves each
  // scaled value toward zero (p2 = 1 to 0, -5 to -2).
  for (const Case c :
       {Case{0, 16384, 8192, -160}, Case{1024, 131072, 65536, -1280}, Case{512, 65536, 0, -512}}) {
    SCOPED_TRACE(c.rate);
    call(kClearLists);
    set_half(kSprite + 58, c.rate);
    set(kRenderer + 52, kObject);
    set(kRenderer + 44, kOldPackets);
    set_params({3, 0xFF, 1, 2, 0, 1});
    constexpr u32 kSeed = 4242;
    set(kRandSeed, kSeed);
    command(29);
    Rand r{kSeed};
    const s32 q = r.next() & 255;
    const s32 base = c.base;
    EXPECT_EQ(velocity(0), (std::array<s32, 3>{q * c.speed_range / 256 + base, 0, 0}));
    EXPECT_EQ(sword(piece(0) + 48), c.gravity);
    Rand after{kSeed};
    for (u32 k = 0; k < 4; ++k) after.next();
    EXPECT_EQ(word(kRandSeed), after.seed) << "four draws a piece";
  }
}

TEST_F(DebrisCommandTest, NoSpinRangeGivesNoSpinAndSpinsComeFromThreeDrawsInOrder) {
  set_object({{1, 0x20, 3, {{8, 0}, {10, 1}, {12, 2}}}});
  for (const u8 p4 : {u8{0}, u8{40}}) {
    SCOPED_TRACE(static_cast<int>(p4));
    call(kClearLists);
    set(kRenderer + 52, kObject);
    set(kRenderer + 44, kOldPackets);
    set_params({0, 0, 0, 0, p4, 1});
    set(kRandSeed, 9);
    command(29);
    Rand r{9};
    r.next();
    for (u32 k = 0; k < 3; ++k) {
      const s32 q = (r.next() & 255) * (p4 << 4);
      EXPECT_EQ(shalf(piece(0) + 8 + 2 * k), q / 256 - q / 512) << k;
      if (p4 == 0) {
        EXPECT_EQ(shalf(piece(0) + 8 + 2 * k), 0);
      }
    }
  }
}

TEST_F(DebrisCommandTest, ACentreStraightAboveTheOriginFliesStraightUp) {
  set_origin(10, 500, -20);
  for (u32 k = 0; k < 3; ++k) set_vertex(k, 10, 100, -20);
  set_object({{1, 0x20, 3, {{8, 0}, {10, 1}, {12, 2}}}});
  set_params({0, 0, 4, 0, 0, 1});  // speed B = 4 << 13, no range
  command(29);
  const auto v = velocity(0);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[2], 0);
  EXPECT_EQ(std::abs(v[1]), 4 << 13);
  EXPECT_LT(v[1], 0) << "up is toward negative y";
}

TEST_F(DebrisCommandTest, HeldPacketsAreHandedOnWithoutBuildingAndFreedWhenTheDebrisEnds) {
  set_object({{1, 0x20, 3, {{8, 0}, {10, 1}, {12, 2}}}, {1, 0x20, 3, {{8, 0}, {10, 1}, {12, 2}}}});
  set_params({0, 0, 0, 0, 0, 0});  // p5 0: the task ends on its first update
  const u32 blocks = used_blocks();
  command(29);
  const u32 t = debris();
  EXPECT_EQ(used_blocks(), blocks + 2) << "the task and its pieces only";
  EXPECT_EQ(word(kPacketBuilds), 0u);
  EXPECT_EQ(word(t + 100), kOldPackets);
  EXPECT_EQ(word(t + 104), kOldPackets + 64);
  EXPECT_EQ(word(t + 108), kObject);
  EXPECT_EQ(sword(t + 92), 0);
  EXPECT_EQ(bytes(t + 56, 32), bytes(kRenderer + 12, 32)) << "the renderer's matrix";
  EXPECT_EQ(word(t + node::kUpdate), kDebrisUpdate);
  EXPECT_EQ(word(t + 28 + node::kUpdate), kDebrisDraw);
  EXPECT_EQ(word(t + node::kDestroy), kDebrisDestroy);
  EXPECT_EQ(word(t + node::kOwner), 0u);
  EXPECT_EQ(word(kRenderer + 52), 0u);
  EXPECT_EQ(word(kRenderer + 44), 0u);
  EXPECT_EQ(word(kRenderer + 48), 0u);
  call(kRunMainList);
  EXPECT_EQ(word(kMainList), 0u) << "ended at its first update";
  EXPECT_EQ(word(kFreedLater), 1u);
  EXPECT_EQ(word(kFreedLater + 4), kOldPackets);
  EXPECT_EQ(used_blocks(), blocks);
}

// A primitive count past what main memory could hold would wrap the pieces' size: refused, and
// the refusal changes nothing.
TEST_F(DebrisCommandTest, APrimitiveCountNoMemoryCouldHoldIsRefused) {
  set_object({{1, 0x20, 3, {{8, 0}, {10, 1}, {12, 2}}}});
  set(kObject + 20, 0x03100000);  // x 84 wraps to 0x40000 in 32 bits
  set_params({0, 0, 0, 0, 0, 1});
  const u32 blocks = used_blocks();
  set(kRandSeed, 3);
  command(29);
  EXPECT_EQ(word(kMainList), 0u);
  EXPECT_EQ(used_blocks(), blocks);
  EXPECT_EQ(word(kRenderer + 52), kObject);
  EXPECT_EQ(word(kRenderer + 44), kOldPackets);
  EXPECT_EQ(word(kRandSeed), 3u);
}

TEST_F(DebrisCommandTest, WithoutPacketsTheCommandBuildsTwoCopiesOfThem) {
  set_object({});
  set(kRenderer + 44, 0);
  set_params({0, 0, 0, 0, 0, 3});
  command(29);
  const u32 t = debris();
  EXPECT_EQ(sword(t + 56 + 32), 0) << "no primitives, no pieces";
  EXPECT_EQ(sword(t + 92), 12);
  ASSERT_EQ(word(kPacketBuilds), 1u);
  const u32 buffer = word(t + 100);
  EXPECT_EQ(word(kPacketBuilds + 4), kObject);
  EXPECT_EQ(word(kPacketBuilds + 8), buffer);
  EXPECT_EQ(word(kPacketBuilds + 12), 0u);
  EXPECT_EQ(word(kPacketBuilds + 16), 1u);
  EXPECT_EQ(word(t + 104), buffer + 64);
  EXPECT_EQ(bytes(buffer + 64, 64), bytes(buffer, 64));
  EXPECT_EQ(byte(buffer + 64 + 5), 0xA5);
}

}  // namespace
}  // namespace battle_shatter_test_unit
}  // namespace battle_shatter_test
