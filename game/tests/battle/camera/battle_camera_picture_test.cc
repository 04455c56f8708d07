// The screen fade on the screen: over a banded picture, the fade's quad and draw mode as the
// rules give them, drawn by the per-pixel reference rasteriser, make the golden; the module's
// ordering table handed to the GPU device draws the same pixels, for every rate. And a kit stage
// in the battle frame's order: three slots framed by the moving camera while their sprites move,
// effect sprites on them and round them (some fading and ageing out), a fade out and back in and
// a quake; at chosen frames the module's table drawn by the GPU device equals the same table
// walked and drawn by the reference rasteriser, whose picture is the golden.
#include <cmath>
#include <filesystem>
#include <map>

#include "battle/global_addresses.h"
#include "battle_camera_fixture.h"
#include "field/global_addresses.h"
#include "qel_gpu_reference/commands.h"
#include "qel_testkit/battle/state_dump.h"
#include "tests/shared/host/gpu_picture.h"

namespace battle_camera_test {
namespace battle_camera_picture_test {
namespace {

namespace reference = qel_gpu::reference;
constexpr u32 kOt = kStaging + 0x100, kOtEntries = 8, kQueue = kStaging + 0x200;
constexpr u32 kMainFadeColour = game_globals::battle_main_screen_fade + 72;
constexpr u32 kWidth = 320, kHeight = 216;

class FadePicture : public BattleCameraTest {
 protected:
  // Bands of colour across the picture, the same in the device and the reference.
  void load_background() {
    std::vector<u16> pixels(kWidth * kHeight);
    for (u32 y = 0; y < kHeight; ++y)
      for (u32 x = 0; x < kWidth; ++x) {
        const u32 r = (x / 10) & 31, g = (y / 7) & 31, b = ((x + y) / 16) & 31;
        pixels[kWidth * y + x] = static_cast<u16>(r | g << 5 | b << 10);
      }
    pic.load(0, 0, kWidth, kHeight, pixels);
  }
  // The module's table: each entry leads to the one below, entry 0 ends the list.
  void clear_table() {
    set(kOt, 0x00FFFFFF);
    for (u32 k = 1; k < kOtEntries; ++k) set(kOt + 4 * k, (kOt + 4 * (k - 1)) & 0xFFFFFF);
    set(kSpriteOt, kOt);
    set(kQueueNextFree, kQueue);
    set(kQueueBlockEnd, kQueue + 0x100);
  }
  // The rules' fade over the whole screen: rate `blend`, then the flat semi-transparent quad
  // from (-32, -32) to (320, 240) in the colour shown.
  void draw_model(u32 blend, std::array<u32, 3> c) {
    auto corner = [](s32 x, s32 y) {
      return (static_cast<u32>(x) & 0xFFFF) | static_cast<u32>(y) << 16;
    };
    const std::vector<u32> words = {0x2A000000 | c[2] << 16 | c[1] << 8 | c[0], corner(-32, -32),
                                    corner(320, -32), corner(-32, 240), corner(320, 240)};
    const auto polygon = reference::decode_polygon(words, {blend << 5, 0, 0});
    ASSERT_TRUE(polygon.has_value());
    reference::draw_polygon(pic.vram, *polygon, {0, 0, kWidth - 1, kHeight - 1});
  }
  std::array<u32, 3> shown() const {
    return {byte(kMainFadeColour), byte(kMainFadeColour + 1), byte(kMainFadeColour + 2)};
  }
  // One frame: the fade's draw into the table, handed to the device.
  void draw_frame() {
    clear_table();
    call(kRunDrawList);
    auto ram = module.memory();
    pic.draw_module(ram, kOt + 4 * (kOtEntries - 1));
  }

  gpu_picture::PictureMemory pic{kWidth, kHeight};
};

TEST_F(FadePicture, AFadeOutToBlackHalfWayDrawsTheGoldenPicture) {
  load_background();
  call(kFadeStart, {8, 2, 255, 255, 255});
  for (u32 k = 0; k < 7; ++k) call(kRunMainList);  // eight updates of sixteen
  const auto c = shown();
  ASSERT_GT(c[0], 60u);
  ASSERT_LT(c[0], 200u);
  draw_model(2, c);
  const auto matched = qel_testkit::golden::match(
      pic.picture(pic.vram),
      std::filesystem::path(QEL_BATTLE_CAMERA_GOLDEN_DIR) / "battle_camera_fade.png",
      ::testing::TempDir());
  EXPECT_TRUE(matched) << (matched ? "" : matched.error());
  draw_frame();
  EXPECT_EQ(pic.differing(), 0u);
}

TEST_F(FadePicture, EveryRateDrawsWhatTheReferenceDraws) {
  for (const u32 blend : {0u, 1u, 3u}) {
    gpu_picture::PictureMemory fresh{kWidth, kHeight};
    std::swap(pic.vram, fresh.vram);
    pic.device = std::move(fresh.device);
    load_background();
    call(kFadeStart, {0, blend, 40, 90, 200});
    draw_model(blend, shown());
    draw_frame();
    EXPECT_EQ(pic.differing(), 0u) << blend;
  }
}

// ---- The battle frame's camera, effect sprites, fade and quake ----

constexpr u32 kFrameOt = 0x80040000, kFrameOtEntries = 4096, kPool = 0x80048000;
constexpr u32 kAmplitude = 0x80048010, kFrameQueue = 0x80049000;
constexpr u32 kSlotSprites = kStaging;  // slot i's sprite at kStaging + 0x100 i
constexpr u32 kEffectSprites = 6, kEffectBytes = 124, kPacketBytes = 40;
constexpr u32 kTextureX = 640;  // a 15-bit 64 x 64 texture
constexpr u32 kOtDepthShift = game_globals::field_model_ot_depth_shift,
              kQuakeOffset = game_globals::battle_quake_view_offset;

class FramePicture : public BattleCameraTest {
 protected:
  void SetUp() override {
    BattleCameraTest::SetUp();
    call(kSetGeomOffset, {160, 108});
    call(kSetGeomScreen, {256});
    set(kOtDepthShift, 2);
    // The pool's records, every one free.
    const u32 records = call(kHeapAlloc, {kEffectSprites * kEffectBytes});
    for (u32 k = 0; k < kEffectSprites * kEffectBytes; k += 4) set(records + k, 0);
    for (u32 k = 0; k < kEffectSprites; ++k) set_half(records + kEffectBytes * k + 22, 0xFFFF);
    set(kPool, records);
    set_half(kPool + 4, kEffectSprites);
    set_half(kPool + 6, 0);
    for (u32 k = 0; k < kEffectSprites; ++k) {
      const bool semi = k >= 3;
      sprites[k] = call(kAllocEffectSprite, {kPool, semi ? 1u : 0u});
      ASSERT_EQ(sprites[k], records + kEffectBytes * k);
      set_half(sprites[k] + 14, 1);                  // projected
      set_half(sprites[k] + 22, 0);                  // age
      set_half(sprites[k] + 30, semi ? 100 : 1000);  // lifetime
      for (u32 c = 0; c < 3; ++c) {
        set_half(sprites[k] + 32 + 2 * c, static_cast<u16>((semi ? 200 : 128) << 6));
        set_half(sprites[k] + 38 + 2 * c, semi ? static_cast<u16>(60 + 40 * c) : 0);
      }
      for (u32 b = 0; b < 2; ++b) {
        const u32 q = sprites[k] + 44 + kPacketBytes * b;
        const u32 page = gpu_picture::words::page_word(2, semi ? 1 : 0, kTextureX, 0);
        set(q, 0x09000000);
        set(q + 4, (word(q + 4) & 0x02000000) | 0x2C000000);  // the semi bit the pool set
        set(q + 12, gpu_picture::words::uv(0, 0));
        set(q + 20, gpu_picture::words::uv(63, 0, page));
        set(q + 28, gpu_picture::words::uv(0, 63));
        set(q + 36, gpu_picture::words::uv(63, 63));
      }
    }
    for (u32 i = 0; i < 3; ++i)
      put_in_slot(i, place_sprite(kSlotSprites + 0x100 * i, slot_at(i, 0)));
    call(kStartMove, {7});
    set_vector(kAmplitude, {0, 10, 0});
  }

  static Vec3 slot_at(u32 i, u32 frame) {
    const double a = 2 * M_PI * i / 3 + 0.03 * frame;
    return {static_cast<s32>(std::lround(320 * std::cos(a))),
            static_cast<s32>(std::lround(-80 + 40 * std::sin(0.1 * frame + i))),
            static_cast<s32>(std::lround(320 * std::sin(a)))};
  }
  void set_corners(u32 sprite, Vec3 centre, s32 half_size) {
    const s32 dx[4] = {-1, 1, -1, 1}, dy[4] = {-1, -1, 1, 1};
    for (u32 c = 0; c < 4; ++c) {
      set_vector(sprite + 8 * c,
                 {centre.x + dx[c] * half_size, centre.y + dy[c] * half_size, centre.z});
    }
  }
  // The frame's moves: the slots' sprites and the effect sprites on them; the small ones
  // circling the middle.
  void move(u32 frame) {
    for (u32 i = 0; i < 3; ++i) {
      const Vec3 p = slot_at(i, frame);
      place_sprite(kSlotSprites + 0x100 * i, p);
      set_corners(sprites[i], {p.x, p.y - 60, p.z}, 60);
      const double a = 0.08 * frame + 2 * M_PI * i / 3;
      set_corners(sprites[3 + i],
                  {static_cast<s32>(std::lround(140 * std::cos(a))), -150,
                   static_cast<s32>(std::lround(140 * std::sin(a)))},
                  30);
    }
  }
  void link_table() {
    for (u32 k = 0; k < kFrameOtEntries; ++k)
      set(kFrameOt + 4 * k, k == 0 ? 0x00FFFFFF : (kFrameOt + 4 * (k - 1)) & 0xFFFFFF);
    set(kSpriteOt, kFrameOt);
    set(kQueueNextFree, kFrameQueue);
    set(kQueueBlockEnd, kFrameQueue + 0x400);
  }
  void load(gpu_picture::PictureMemory& p) {
    p.load_backdrop([](u32 x, u32 y) {
      const u32 ground = y > 100 ? 1 : 0;
      return static_cast<u16>((ground ? 6 + (x / 16 + y / 12) % 2 * 3 : 10) |
                              (ground ? 12 : 14 + y / 12) << 5 | (ground ? 5 : 24) << 10);
    });
    std::vector<u16> texels(64 * 64);
    for (u32 v = 0; v < 64; ++v)
      for (u32 u = 0; u < 64; ++u) {
        const s32 du = static_cast<s32>(u) - 32, dv = static_cast<s32>(v) - 32;
        const s32 d2 = du * du + dv * dv;
        if (d2 > 30 * 30) continue;  // transparent round the disc
        const u32 ring = static_cast<u32>(d2) / 150;
        texels[64 * v + u] = static_cast<u16>(0x8000 | (31 - ring) | (8 + ring * 3) << 5 |
                                              (4 + (u / 8 % 2) * 10) << 10);
      }
    p.load(kTextureX, 0, 64, 64, texels);
  }

  std::array<u32, kEffectSprites> sprites{};
};

TEST_F(FramePicture, TheFramedSpritesUnderTheFadeAndQuakeDrawTheGoldenPictures) {
  constexpr u32 kWidth = 320, kHeight = 216;
  // The frames shown and their packets: the six effect sprites before the fade; with the fade's
  // mode and quad; the small sprites aged out and the fade back at 0 and gone.
  const std::map<u32, u32> shown = {{1, 6}, {45, 8}, {75, 8}, {119, 3}};
  s32 last_quake_y = 0;
  u32 quake_turns = 0;
  for (u32 frame = 0; frame < 120; ++frame) {
    if (frame == 10) call(kFadeStart, {30, 2, 150, 150, 150});
    if (frame == 30) call(kQuakeStart, {kAmplitude, 20});
    if (frame == 70) call(kFadeStart, {20, 2, 0, 0, 0});
    move(frame);
    link_table();
    call(kFrame, {kPool, kFrameOt, frame & 1});
    const s32 quake_y = shalf(kQuakeOffset + 2);
    if ((quake_y > 0) != (last_quake_y > 0) && quake_y != 0 && last_quake_y != 0) quake_turns++;
    if (quake_y != 0) last_quake_y = quake_y;
    if (!shown.contains(frame)) continue;
    SCOPED_TRACE(frame);
    gpu_picture::PictureMemory p{kWidth, kHeight};
    load(p);
    auto ram = module.memory();
    const u32 packets = p.draw_reference_list(ram, kFrameOt + 4 * (kFrameOtEntries - 1), 8192);
    EXPECT_EQ(packets, shown.at(frame));
    p.draw_module(ram, kFrameOt + 4 * (kFrameOtEntries - 1));
    EXPECT_EQ(p.differing(), 0u);
    p.expect_golden(std::filesystem::path(QEL_BATTLE_CAMERA_GOLDEN_DIR) /
                        ("battle_camera_frame_" + std::to_string(frame) + ".png"),
                    [](const std::string& png) { return qel_testkit::battle::digest_of(png); });
  }
  EXPECT_GE(quake_turns, 8u) << "the quake shakes the view up and down";
}

}  // namespace
}  // namespace battle_camera_picture_test
}  // namespace battle_camera_test
