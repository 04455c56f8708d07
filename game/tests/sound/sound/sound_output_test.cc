// Output mode, reverb and CD audio: the mode bits and their read-back, the wide modes' negated
// sides, the CD mix and volume slide, and the reverb with its work area cleared part by part
// before the new type is heard.
#include "sound_driver_fixture.h"

namespace sound_tick_test {
namespace sound_output_test {
namespace {

class GlobalOutput : public Driver {};

TEST_F(GlobalOutput, ModesSelectTheirBitsAndReadBack) {
  const struct {
    s32 mode;
    u16 bits;
    u32 read_back;
  } cases[] = {{0, 0, 0}, {1, 0x100, 1}, {2, 0x300, 2}, {3, 0x500, 2},
               {7, 0, 0}, {4, 0, 0},     {-1, 0, 0}};
  for (const auto& c : cases) {
    call(kSetOutputMode, static_cast<u32>(c.mode));
    EXPECT_EQ(half(sound_test::kDriverFlags) & 0x0700, c.bits) << c.mode;
    EXPECT_EQ(half(sound_test::kDriverFlags) & 0xF8FF, 0xB801) << c.mode;
    EXPECT_EQ(call(kGetOutputMode), c.read_back) << c.mode;
  }
}

// The master volume takes side flag 0, the reverb depth side flag 1; the library's depth
// registers follow.
TEST_F(GlobalOutput, WideModesNegateOneSideOfTheMasterAndOfTheReverbDepth) {
  const struct {
    s32 mode;
    s16 master_left, master_right, depth_left, depth_right;
  } cases[] = {{1, 0x3FFF, 0x3FFF, 0x2000, 0x2000},
               {2, 0x3FFF, -0x3FFF, -0x2000, 0x2000},
               {3, -0x3FFF, 0x3FFF, 0x2000, -0x2000},
               {0, 0x3FFF, 0x3FFF, 0x2000, 0x2000}};
  set_half(sound_test::kVolumes + vol::kDepth, 0x2000);
  for (const auto& c : cases) {
    call(kSetOutputMode, static_cast<u32>(c.mode));
    EXPECT_EQ(shalf(sound_test::kVolumes + vol::kMasterLeft), c.master_left) << c.mode;
    EXPECT_EQ(shalf(sound_test::kVolumes + vol::kMasterRight), c.master_right) << c.mode;
    EXPECT_EQ(shalf(sound_test::kReverbDepth), c.depth_left) << c.mode;
    EXPECT_EQ(shalf(sound_test::kReverbDepth + 2), c.depth_right) << c.mode;
    EXPECT_EQ(shalf(kReverbDepthRegisters), c.depth_left) << c.mode;
    EXPECT_EQ(shalf(kReverbDepthRegisters + 2), c.depth_right) << c.mode;
    EXPECT_EQ(word(sound_test::kVolumes + vol::kMask) & 0xC3, 0xC3u) << c.mode;
  }
}

TEST_F(GlobalOutput, TheCdMixFollowsTheModeWhenTheDriverAsks) {
  const struct {
    s32 mode;
    u32 volume;
    std::vector<u8> mix;
  } cases[] = {{0, 128, {64, 64, 64, 64}},
               {1, 128, {128, 0, 128, 0}},
               {2, 128, {128, 0, 128, 0}},
               {0, 0x1FF, {0xFF, 0xFF, 0xFF, 0xFF}},
               {1, 0x1FF, {0xFF, 0, 0xFF, 0}}};
  for (const auto& c : cases) {
    call(kSetOutputMode, static_cast<u32>(c.mode));
    imports.clear();
    call(kSetCdMixVolume, c.volume);
    EXPECT_EQ(bytes(kCdMix, 4), c.mix) << c.mode << " " << c.volume;
    EXPECT_EQ(half(sound_test::kVolumes + vol::kCdRequest), c.volume);
    EXPECT_EQ(calls_of("cd_mix"), (std::vector<std::vector<u32>>{{kCdMix}}));
  }
  // With flag 0x4000 a mode change sets the mix again from the last request.
  call(kSetCdMixVolume, 128);
  set_driver_flag(kCdMixFollows, true);
  call(kSetOutputMode, 0);
  EXPECT_EQ(bytes(kCdMix, 4), (std::vector<u8>{64, 64, 64, 64}));
}

TEST_F(GlobalOutput, TheCdVolumeIsSetAtOnceOrSlidesToItsLevel) {
  call(kSetCdVolume, 0x1234, 0);
  EXPECT_EQ(half(sound_test::kVolumes + vol::kCd), 0x1234);
  EXPECT_EQ(half(sound_test::kVolumes + vol::kCdLeft), 0x1234);
  EXPECT_EQ(half(sound_test::kVolumes + vol::kCdRight), 0x1234);
  EXPECT_EQ(word(sound_test::kVolumes + vol::kMask) & 0xC0, 0xC0u);
  EXPECT_EQ(word(sound_test::kVolumes + vol::kCdSlide), 0x12340000u);

  call(kSetCdVolume, 0x7FFF, 0);
  call(kSetCdVolume, 0, 10);
  EXPECT_EQ(half(sound_test::kVolumes + vol::kCdSlideFrames), 10);
  // Every second driver tick; down all the way and exactly to 0 at the tenth step.
  std::vector<s16> seen;
  for (u32 t = 0; t < 24; ++t) {
    ticks(1);
    seen.push_back(shalf(sound_test::kVolumes + vol::kCd));
  }
  EXPECT_TRUE(std::is_sorted(seen.rbegin(), seen.rend()));
  EXPECT_GT(seen[16], 0);
  EXPECT_EQ(seen.back(), 0);
  EXPECT_EQ(half(sound_test::kVolumes + vol::kCdSlideFrames), 0);
  EXPECT_EQ(half(sound_test::kVolumes + vol::kCdLeft), 0);

  // The level it has already: only the target changes.
  call(kSetCdVolume, 0, 0);
  call(kSetCdVolume, 0, 7);
  EXPECT_EQ(half(sound_test::kVolumes + vol::kCdSlideFrames), 0);
}

// At start-up type 4 is the library's type; the call keeps it.
TEST_F(GlobalOutput, KeepingTheTypeChangesOnlyDepthDelayAndFeedback) {
  ASSERT_EQ(word(kLibraryReverbType), 4u);
  const u32 area = word(kReverbWorkAddress);
  call(kSetOutputMode, 1);
  set(kFourth, 30);
  call(kSetReverb, static_cast<u32>(-1), 0x1000, 20);
  EXPECT_EQ(word(kReverbSettings), 30u << 24 | 20 << 16 | 4 << 8);
  EXPECT_EQ(half(sound_test::kVolumes + vol::kDepth), 0x1000);
  EXPECT_EQ(half(kReverbDepthRegisters), 0x1000);
  EXPECT_EQ(word(kReverbWorkAddress), area);
  EXPECT_FALSE(busy());
  EXPECT_EQ(imports.count("spu_transfer"), 0u);
}

// Type -2, and types from data past the size table, change nothing.
TEST_F(GlobalOutput, IgnoredTypesChangeNothing) {
  for (const s32 type : {-2, 10, 255, -3}) {
    const std::vector<u8> before = bytes(0x80059400, 0x200);
    const std::vector<u8> volumes = bytes(sound_test::kVolumes, 72);
    set(kFourth, 9);
    call(kSetReverb, static_cast<u32>(type), 0x1000, 5);
    EXPECT_EQ(bytes(0x80059400, 0x200), before) << type;
    EXPECT_EQ(bytes(sound_test::kVolumes, 72), volumes) << type;
    EXPECT_EQ(word(kLibraryReverbType), 4u) << type;
    EXPECT_EQ(imports.count("spu_transfer"), 0u) << type;
  }
}

// Parts of 2048 bytes until 2112 or less are left; silent until the last part has landed.
TEST_F(GlobalOutput, ANewTypesWorkAreaIsClearedInPartsBeforeItIsHeard) {
  const struct {
    u32 size;
    std::vector<u32> parts;
  } cases[] = {{2112, {2112}},
               {2113, {2048, 65}},
               {0x4000, {2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048}}};
  call(kSetOutputMode, 1);
  for (const auto& c : cases) {
    auto sizes = kit::reverb_work_area_sizes();
    sizes[5] = c.size;
    ASSERT_TRUE(module.memory().write(kit::kReverbWorkAreaSizesAddress,
                                      kit::reverb_work_area_size_bytes(sizes)));
    call(kSetReverb, 0, 0, 0);  // another type first, so 5 is new
    complete_transfers();
    set(kFourth, 0);
    call(kSetReverb, 5, 0x2000, 0);
    const u32 area = 0x80000 - c.size;
    EXPECT_EQ(word(kReverbWorkAddress), area) << c.size;
    std::vector<u32> parts;
    u32 next = area;
    while (busy() && parts.size() < 20) {
      EXPECT_EQ(half(kReverbDepthRegisters), 0) << c.size;
      EXPECT_NE(half(sound_test::kDriverFlags) & kClearing, 0) << c.size;
      const auto [target, count] = in_flight();
      EXPECT_EQ(target, next & 0x7FFF8) << c.size;
      next += count;
      parts.push_back(count);
      call(kTransferDone);
    }
    EXPECT_EQ(parts, c.parts) << c.size;
    EXPECT_EQ(half(sound_test::kDriverFlags) & kClearing, 0) << c.size;
    EXPECT_EQ(half(kReverbDepthRegisters), 0x2000) << c.size;
    EXPECT_EQ(word(kReverbClearBuffer), 0u) << c.size;
    EXPECT_EQ(word(kLibraryReverbType), 5u) << c.size;
  }
}

TEST_F(GlobalOutput, TypeZeroStoresZeroDepthDelayAndFeedback) {
  set(kFourth, 6);
  call(kSetReverb, 0, 0x1000, 5);
  EXPECT_EQ(word(kReverbSettings), 0u);
  EXPECT_EQ(half(sound_test::kVolumes + vol::kDepth), 0);
  complete_transfers();
  EXPECT_EQ(word(kLibraryReverbType), 0u);
}

// Error 32: the reverb goes off and the area asked for is not touched.
TEST_F(GlobalOutput, AWorkAreaThatCannotBePlacedSwitchesTheReverbOff) {
  auto sizes = kit::reverb_work_area_sizes();
  sizes[6] = 0x90000;
  ASSERT_TRUE(module.memory().write(kit::kReverbWorkAreaSizesAddress,
                                    kit::reverb_work_area_size_bytes(sizes)));
  set(kFourth, 0);
  run_signalling(kSetReverb, 6, 0x2000, 0);
  EXPECT_EQ(half(kLastError), 32);
  EXPECT_EQ(word(kReverbWorkAddress), 0u);
  EXPECT_EQ(word(kReverbSettings), 0u);
  EXPECT_EQ(word(kLibraryReverbType), 0u);
  EXPECT_EQ(half(sound_test::kDriverFlags) & kClearing, 0);
  // The only upload is the error signal's wave bank, far below the top.
  for (const auto& args : calls_of("spu_transfer")) EXPECT_LT(args[0], 0x70000u);
}

// Error 30 for the zero buffer: the clearing is skipped and the reverb heard at once.
TEST_F(GlobalOutput, WithoutAZeroBufferTheNewTypeIsHeardAtOnce) {
  call(kSetOutputMode, 1);
  u32 taken = 0;
  for (const u32 size : {1024u, 64u, 16u}) {
    while (call(kAllocLow, size) != 0 && taken < 4096) ++taken;
  }
  set(kFourth, 0);
  run_signalling(kSetReverb, 5, 0x2000, 0);
  EXPECT_EQ(half(kLastError), 30);
  EXPECT_EQ(half(sound_test::kDriverFlags) & kClearing, 0);
  EXPECT_EQ(half(kReverbDepthRegisters), 0x2000);
  EXPECT_EQ(word(kReverbClearBuffer), 0u);
  EXPECT_EQ(word(kLibraryReverbType), 5u);
  for (const auto& args : calls_of("spu_transfer")) EXPECT_LT(args[0], 0x70000u);
}

}  // namespace
}  // namespace sound_output_test
}  // namespace sound_tick_test
