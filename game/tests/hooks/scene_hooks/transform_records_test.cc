// The transform capture and the camera and placement markers: record by record, the focus
// depth's limits, the recording flag, and a placement that wraps the ring.
#include "scene_hooks_fixture.h"

namespace scene_hooks_test {
namespace transform_records_test {
namespace {

constexpr u32 kMatrix = kStaging;
constexpr u32 kOut = kStaging + 0x100;
constexpr u32 kRecordingFlag = 0x70000018;
constexpr u32 kCaptureFlag = 0x70A00000;

// The projection settings of SetUp, h 300 and centre (160, 120), are what expect_marker looks for
// in each marker.
class Markers : public SceneModule {
 protected:
  void SetUp() override {
    SceneModule::SetUp();
    gte(300, 160, 120);
  }
  // Entry numbers wrap at 65536 as the ring does, so 65537 reads slot 1.
  u32 record(u32 n, u32 offset) { return word(kProjections + (n & 0xFFFF) * 40 + offset); }
  s32 srecord(u32 n, u32 offset) { return static_cast<s32>(record(n, offset)); }
  // Rows of s16, then the translation.
  void matrix(const std::int16_t (&m)[9], s32 tx, s32 ty, s32 tz) {
    // Two elements share a word, low half first. The ninth sits alone at offset 16 with a zero
    // upper half, which puts the translation at 20.
    for (u32 i = 0; i < 9; i += 2) {
      const u32 lo = static_cast<std::uint16_t>(m[i]);
      const u32 hi = i + 1 < 9 ? static_cast<std::uint16_t>(m[i + 1]) : 0;
      set(kMatrix + 2 * i, lo | hi << 16);
    }
    set(kMatrix + 20, static_cast<u32>(tx));
    set(kMatrix + 24, static_cast<u32>(ty));
    set(kMatrix + 28, static_cast<u32>(tz));
  }
  // Word 4 packs slot and kind, so slot 3 of kind 11 is 0x000B0003; a focus marker carries its
  // depth in place of the slot. The centre is expected in whole pixels, though the registers hold
  // it shifted up by 16.
  void expect_marker(u32 n, u32 slot, u32 kind, u32 word24, s32 a, s32 b, s32 c) {
    EXPECT_EQ(record(n, 0), 0u) << n;
    EXPECT_EQ(record(n, 4), slot | kind << 16) << n;
    EXPECT_EQ(record(n, 16), 160u | 120u << 16) << n;
    EXPECT_EQ(record(n, 20), 300u) << n;
    EXPECT_EQ(record(n, 24), word24) << n;
    EXPECT_EQ(srecord(n, 28), a) << n;
    EXPECT_EQ(srecord(n, 32), b) << n;
    EXPECT_EQ(srecord(n, 36), c) << n;
  }
};

TEST_F(Markers, TheCameraIsItsColumnsAsStoredItsTranslationAndItsFocus) {
  matrix({4096, -7, 3, 11, -4096, 5, -2, 9, 4095}, -100, 2000, 3000);
  set(kWideView + 12, 2);
  set(kProjectionCount, 40);
  set(kProjections + 40 * 40, 0xFFFFFFFF);
  // Entry 40 was filled with ones beforehand, so its zero first word shows that it is cleared.
  // Three columns, the translation and the focus take the count from 40 to 45. Mode 1 and the
  // around setting 2 meet in the focus marker's word 24 as 0x201.
  call(kPresentCamera, {kMatrix, 10, 20, 4096, 1});
  EXPECT_EQ(word(kProjectionCount), 45u);
  expect_marker(40, 0, 6, 0, 4096, 11, -2);
  expect_marker(41, 0, 6, 1, -7, -4096, 9);
  expect_marker(42, 0, 6, 2, 3, 5, 4095);
  expect_marker(43, 0, 6, 3, -100, 2000, 3000);
  // d = 3000 + ((10 * -2 + 20 * 9 + 4096 * 4095) >> 12) = 3000 + 4095
  expect_marker(44, 7095, 8, 1 | 2 << 8, 10, 20, 4096);
  EXPECT_EQ(record(44, 8), 0u);
}

// With an identity rotation the depth is tz plus focus_z, held to 0 to 65535. 100 - 409600
// therefore becomes 0 and 70000 becomes 65535, while 65534 and 1 pass unchanged.
TEST_F(Markers, TheFocusDepthIsHeldToSixteenBits) {
  struct Case {
    s32 tz, focus_z;
    u32 depth;
  } cases[] = {{-10, 0, 0},       {100, -4096 * 100, 0}, {0, 0, 0}, {70000, 0, 65535},
               {65535, 0, 65535}, {65534, 0, 65534},     {1, 0, 1}};
  for (const auto& c : cases) {
    matrix({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, 0, 0, c.tz);
    set(kProjectionCount, 0);
    // The count was just reset, so the focus marker lands in entry 4, after the three columns and
    // the translation.
    call(kPresentCamera, {kMatrix, 0, 0, static_cast<u32>(c.focus_z), 3});
    EXPECT_EQ(record(4, 4), c.depth | 8u << 16) << c.tz << " " << c.focus_z;
  }
}

TEST_F(Markers, APlacementIsTheRotationsColumnsAndACommitThatWrapsTheRing) {
  // R11 R12 | R13 R21 | R22 R23 | R31 R32 | R33
  const std::int16_t r[9] = {1, -2, 3, -4, 5, -6, 7, -8, 9};
  // The last round has one element left, R33, and leaves the upper half zero.
  for (u32 i = 0; i < 5; i++) {
    const u32 lo = static_cast<std::uint16_t>(r[2 * i]);
    const u32 hi = 2 * i + 1 < 9 ? static_cast<std::uint16_t>(r[2 * i + 1]) : 0;
    set(kControlBlock + 4 * i, lo | hi << 16);
  }
  set(kControlBlock + 20, static_cast<u32>(-70000));
  set(kControlBlock + 24, 12);
  set(kControlBlock + 28, 80000);
  set(kRecordingFlag, 1);
  set(kProjectionCount, 65534);
  call(kRecordPlacement, {0x80123456, 0xAA, 0xBB});
  // The count itself runs on past 65536; just the slot is masked, so the four markers land in
  // 65534, 65535, 0 and 1.
  EXPECT_EQ(word(kProjectionCount), 65538u);
  // Columns are read down the matrix: R11, R21, R31 are 1, -4, 7.
  expect_marker(65534, 0, 11, 0x80123456, 1, -4, 7);
  expect_marker(65535, 1, 11, 0x80123456, -2, 5, -8);
  expect_marker(0, 2, 11, 0x80123456, 3, -6, 9);
  expect_marker(1, 3, 11, 0x80123456, -70000, 12, 80000);
  // The two extra words travel with the last marker, the commit; the first marker has zero at
  // offset 8.
  EXPECT_EQ(record(1, 8), 0xAAu);
  EXPECT_EQ(record(1, 12), 0xBBu);
  EXPECT_EQ(record(65534, 8), 0u);
}

TEST_F(Markers, WithoutRecordingOrDuringACaptureAPlacementWritesNothing) {
  set(kProjectionCount, 7);
  set(kProjections + 7 * 40 + 24, 0x5555);
  // The flag must be exactly 1 with no capture running: 2 does not count as recording. The 0x5555
  // in the next free entry would reveal a write that left the count alone.
  for (const auto& [recording, capture] : {std::pair{0u, 0u}, {1u, 1u}, {2u, 0u}}) {
    set(kRecordingFlag, recording);
    set(kCaptureFlag, capture);
    call(kRecordPlacement, {1, 2, 3});
    EXPECT_EQ(word(kProjectionCount), 7u) << recording << capture;
    EXPECT_EQ(record(7, 24), 0x5555u);
  }
  // The camera does not look at the flag: its callers do.
  set(kRecordingFlag, 0);
  set(kCaptureFlag, 0);
  matrix({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, 0, 0, 0);
  call(kPresentCamera, {kMatrix, 0, 0, 0, 1});
  // 7 plus the camera's five markers.
  EXPECT_EQ(word(kProjectionCount), 12u);
}

TEST_F(Markers, TheCaptureCopiesTheTransformBlock) {
  // Each register holds its own number plus 0x1000, so a word copied from the wrong place names
  // its source. The 0x7777 after the thirteenth word catches a copy that runs too long.
  for (u32 reg = 0; reg < 32; reg++) set(kControlBlock + 4 * reg, 0x1000 + reg);
  set(kOut + 13 * 4, 0x7777);
  call(kCaptureTransform, {kOut});
  // Registers 8 to 23 are skipped: word 7 comes from register 7, but word 8 comes from register 24
  // and reads 0x1018.
  const u32 order[] = {0, 1, 2, 3, 4, 5, 6, 7, 24, 25, 26, 27, 28};
  for (u32 i = 0; i < 13; i++) EXPECT_EQ(word(kOut + 4 * i), 0x1000 + order[i]) << i;
  EXPECT_EQ(word(kOut + 13 * 4), 0x7777u);
}

}  // namespace
}  // namespace transform_records_test
}  // namespace scene_hooks_test
