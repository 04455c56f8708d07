// The footprints and the map overlay: their primitives' set-up, the footprints laid on the
// ground before a camera (the count's wrap, a spot that fails to project or lies too deep
// leaving its quad to the next, the three shapes), and the overlay's markers, dots and picture
// linked into entry 0 in their order, the presentation kind word kept, nothing while hidden.
#include <cmath>

#include "tests/shared/host/gpu_picture.h"
#include "worldmap_paths_fixture.h"

namespace worldmap_paths_test {
namespace worldmap_overlay_test {
namespace {

using namespace gpu_picture::words;

constexpr s32 kTargetX = 1000, kTargetZ = 1000;  // the camera's target, whole units
constexpr s32 kDepth = 300;                      // the camera's translation in depth
constexpr s32 kLift = 50;

class Overlay : public WorldmapPaths {
 protected:
  void SetUp() override {
    WorldmapPaths::SetUp();
    // An unturned camera kDepth in front of its target, kLift below it.
    for (u32 k = 0; k < 32; k += 4) set(kCameraMatrix + k, 0);
    for (u32 k = 0; k < 3; k++) set_half(kCameraMatrix + 8 * k, 4096);
    set(kCameraMatrix + 24, w(kLift));
    set(kCameraMatrix + 28, w(kDepth));
    set(kCamera, w(kTargetX * kUnit));
    set(kCamera + 8, w(kTargetZ * kUnit));
    set(kBufferIndex, 0);
    set(kCurrentBuffer, kDisplayBuffers);
  }
  // A footprint queued at whole units (x, z).
  void add(s32 kind, s32 x, s32 z) {
    call(kFootprintsAdd, {w(kind), vector_at(3, {x * kUnit, 0, z * kUnit})});
  }
  u32 quad(u32 k, u32 buffer = 0) const {
    return word(buffer ? kFootprintQuads1 : kFootprintQuads0) + 40 * k;
  }
  std::array<s32, 2> point(u32 address) const { return {shalf(address), shalf(address + 2)}; }
  // Where a view-space point lands: the picture's centre (160, 108) and distance 256.
  static std::array<double, 2> projected(double x, double y, double z) {
    return {160 + 256 * x / z, 108 + 256 * y / z};
  }
  // The footprint's four corners on level ground at (x, z) units, each (dx, dz) from it.
  void expect_corners(u32 q, s32 x, s32 z, const std::array<std::array<double, 2>, 4>& offsets) {
    const double tx = x - kTargetX, tz = kTargetZ - z + kDepth;
    for (u32 c = 0; c < 4; c++) {
      const auto want = projected(tx + offsets[c][0], kLift, tz + offsets[c][1]);
      const auto got = point(q + 8 + 8 * c);
      EXPECT_NEAR(got[0], want[0], 1.0) << c;
      EXPECT_NEAR(got[1], want[1], 1.0) << c;
    }
  }
};

constexpr std::array<std::array<double, 2>, 4> kPlain{{{-16, 16}, {16, 16}, {-16, -16}, {16, -16}}};

TEST_F(Overlay, SetUpWritesEveryPrimitivesFixedFields) {
  call(kOverlayInit);
  const u32 q = kOverlayQuads;
  EXPECT_EQ(memory[q + 3], 9);
  EXPECT_EQ(word(q + 4), rgb(128, 128, 128) | 0x2Eu << 24);
  EXPECT_EQ(word(q + 8), xy(208, 120));
  EXPECT_EQ(word(q + 32), xy(311, 215));
  EXPECT_EQ(word(q + 12), uv(0, 128, clut_word(256, 510)));
  EXPECT_EQ(word(q + 20), uv(127, 128, page_word(0, 0, 896, 256)));
  EXPECT_EQ(half(q + 36), uv(127, 255));
  EXPECT_EQ(0, std::memcmp(memory + q + 3, memory + q + 43, 37));
  // The markers' draw mode: drawing on the shown area, no dithering, the additive page.
  EXPECT_EQ(word(kOverlayTpage + 4), 0xE1000000u | 0x400 | page_word(0, 1, 896, 256));
  for (u32 k = 0; k < 8; k++) {
    const u32 t = kMarkerPolys + 28 * k;
    EXPECT_EQ(memory[t + 3], 6);
    EXPECT_EQ(word(t + 4), rgb(255, 64, 64) | 0x32u << 24) << k;
    EXPECT_EQ(word(t + 12) & 0xFFFFFF, 0u);
    EXPECT_EQ(word(t + 20) & 0xFFFFFF, 0u);
  }
  for (u32 t = 0; t < 64; t++) {
    const u32 d = kDotTiles + 16 * t;
    EXPECT_EQ(memory[d + 3], 3);
    EXPECT_EQ(word(d + 4), rgb(128, 128, 16) | 0x60u << 24) << t;
    EXPECT_EQ(word(d + 12), xy(2, 2));
  }
}

TEST_F(Overlay, TheFootprintBuffersAreSetUpAndFreed) {
  set(kFootprintCount, 9);
  call(kFootprintsAlloc);
  EXPECT_EQ(sword(kFootprintCount), 0);
  for (u32 k = 0; k < 16; k++) {
    const u32 q = quad(k);
    EXPECT_EQ(memory[q + 3], 9);
    EXPECT_EQ(word(q + 4), rgb(64, 64, 72) | 0x2Eu << 24) << k;
    EXPECT_EQ(word(q + 12), uv(128, 240, clut_word(288, 510)));
    EXPECT_EQ(word(q + 20), uv(143, 240, page_word(0, 0, 896, 256)));
    EXPECT_EQ(half(q + 28), uv(128, 255));
    EXPECT_EQ(half(q + 36), uv(143, 255));
    EXPECT_EQ(0, std::memcmp(memory + quad(k), memory + quad(k, 1), 40));
    EXPECT_EQ(word(word(kFootprints) + 8 * k), 0u);
  }
  call(kFootprintsFree);
  // The three blocks are free again: the same request gets the same places.
  const u32 first = word(kFootprints);
  call(kFootprintsAlloc);
  EXPECT_EQ(word(kFootprints), first);
}

TEST_F(Overlay, ASixteenthSpotWrapsTheCountAndNothingIsDrawn) {
  call(kFootprintsAlloc);
  for (s32 n = 0; n < 16; n++) add(0, kTargetX, kTargetZ);
  call(kFootprintsDraw);
  EXPECT_TRUE(all_linked().empty());
}

TEST_F(Overlay, SpotsThatFailOrLieTooDeepLeaveTheirQuadToTheNext) {
  call(kFootprintsAlloc);
  add(0, kTargetX, kTargetZ + 400);   // behind the camera: its corners fail to project
  add(0, kTargetX, kTargetZ - 4000);  // in front, past the depth limit
  add(0, kTargetX + 30, kTargetZ - 20);
  call(kFootprintsDraw);
  EXPECT_EQ(sword(kFootprintCount), 0);
  const std::vector<u32> drawn = all_linked();
  ASSERT_EQ(drawn, std::vector<u32>{quad(0)});
  // Linked by the nearest corner's depth.
  const s32 nearest = kTargetZ - (kTargetZ - 20) + kDepth - 16;
  EXPECT_EQ(linked(static_cast<u32>(nearest >> 4)), std::vector<u32>{quad(0)});
  expect_corners(quad(0), kTargetX + 30, kTargetZ - 20, kPlain);
}

TEST_F(Overlay, TheNearestOfTheFourCornersPicksTheEntry) {
  // The camera turned three eighths of a turn: the spot's second corner is the nearest.
  const s32 c = -2896, sn = 2896;
  set_half(kCameraMatrix + 0, static_cast<u16>(c));
  set_half(kCameraMatrix + 4, static_cast<u16>(sn));
  set_half(kCameraMatrix + 12, static_cast<u16>(-sn));
  set_half(kCameraMatrix + 16, static_cast<u16>(c));
  call(kFootprintsAlloc);
  const s32 x = kTargetX - 100, z = kTargetZ + 100;
  add(0, x, z);
  call(kFootprintsDraw);
  const double tx = x - kTargetX, tz = kTargetZ - z;
  double nearest = 1e9;
  for (const auto& o : kPlain)
    nearest = std::min(nearest, (-sn * (tx + o[0]) + c * (tz + o[1])) / 4096.0 + kDepth);
  const double second = (-sn * (tx + 16) + c * (tz + 16)) / 4096.0 + kDepth;
  ASSERT_EQ(second, nearest);
  ASSERT_GT(std::fmod(nearest, 16.0), 1.0);
  EXPECT_EQ(linked(static_cast<u32>(nearest) >> 4), std::vector<u32>{quad(0)});
}

TEST_F(Overlay, EachShapeScalesItsQuad) {
  call(kFootprintsAlloc);
  add(0, kTargetX, kTargetZ - 100);
  add(1, kTargetX, kTargetZ - 100);
  add(2, kTargetX, kTargetZ - 100);
  call(kFootprintsDraw);
  EXPECT_EQ(all_linked().size(), 3u);
  expect_corners(quad(0), kTargetX, kTargetZ - 100, kPlain);
  expect_corners(quad(1), kTargetX, kTargetZ - 100, {{{-24, 24}, {24, 24}, {-24, -24}, {24, -24}}});
  expect_corners(quad(2), kTargetX, kTargetZ - 100, {{{-24, 72}, {24, 72}, {-24, -72}, {24, -72}}});
  // Turned a quarter with the vehicle's heading, the long mark lies across the view.
  set_half(kVehicleHeading, 1024);
  add(2, kTargetX, kTargetZ - 100);
  clear_ot();
  call(kFootprintsDraw);
  const auto a = point(quad(0) + 8), d = point(quad(0) + 32);
  EXPECT_NEAR(std::abs(d[0] - a[0]), 2 * 72 * 256.0 / 400, 3.0);
}

class MapOverlay : public Overlay {
 protected:
  void SetUp() override {
    Overlay::SetUp();
    call(kOverlayInit);
    set(kViewCenterY, 108);
    set(kProjection, 256);
    // The party at (3150, 6820) units: 10 and 20 pixels into the picture.
    set(kFollowTarget, w(3150 * kUnit));
    set(kFollowTarget + 8, w(6820 * kUnit));
    set(kPresentationKind, 3);
  }
  void set_mask(u32 mask) {
    set_half(kDotMask, static_cast<u16>(mask));
    set_half(kDotMask + 2, static_cast<u16>(mask >> 16));
  }
  u32 marker(u32 b, u32 k) const { return kMarkerPolys + 28 * (4 * b + k); }
  u32 dot(u32 b, u32 t) const { return kDotTiles + 16 * (32 * b + t); }
};

TEST_F(MapOverlay, HiddenTheOverlayLinksNothingAndKeepsTheKindWord) {
  set_half(kMapHidden, 1);
  set_mask(0xFFFFFFFF);
  call(kOverlayDraw);
  EXPECT_TRUE(all_linked().empty());
  EXPECT_EQ(word(kPresentationKind), 3u);
}

TEST_F(MapOverlay, EntryZeroHoldsThePictureDotsDrawModeAndMarkersInOrder) {
  for (const u32 b : {0u, 1u}) {
    set(kBufferIndex, b);
    set(kCurrentBuffer, kDisplayBuffers + 120 * b);
    set_mask(1u << 0 | 1u << 5 | 1u << 24 | 1u << 25 | 1u << 26 | 1u << 31);
    set_half(kFlyingX, 65000);  // unsigned: 206 pixels in
    set_half(kFlyingZ, 3410);
    set_half(kFlightX, 630);
    set_half(kFlightZ, 682);
    set_half(kFerry, 945);
    set_half(kFerry + 2, 1023);
    clear_ot();
    call(kOverlayDraw);
    EXPECT_EQ(word(kPresentationKind), 3u);
    EXPECT_EQ(linked(0, b),
              (std::vector<u32>{kOverlayQuads + 40 * b, dot(b, 31), dot(b, 26), dot(b, 25),
                                dot(b, 24), dot(b, 5), dot(b, 0), kOverlayTpage, marker(b, 3),
                                marker(b, 2), marker(b, 1), marker(b, 0)}));
    EXPECT_EQ(word(dot(b, 0) + 8), xy(208, 125));
    EXPECT_EQ(word(dot(b, 5) + 8), xy(15 + 208, 15 + 120));
    EXPECT_EQ(word(dot(b, 31) + 8), xy(93 + 208, 67 + 120));
    EXPECT_EQ(word(dot(b, 24) + 8), xy(65000 / 315 + 207, 10 + 119));
    EXPECT_EQ(word(dot(b, 25) + 8), xy(2 + 207, 2 + 119));
    EXPECT_EQ(word(dot(b, 26) + 8), xy(3 + 207, 3 + 119));
  }
}

TEST_F(MapOverlay, TheMarkersProjectUnderKindFive) {
  // With the projections tracked, each marker vertex leaves a record of the kind word then.
  constexpr u32 kRecordCount = 0x70000000, kTracking = 0x70000018, kRecords = 0x70000020;
  set(kTracking, 1);
  set(kRecordCount, 0);
  set_mask(0);
  call(kOverlayDraw);
  ASSERT_EQ(word(kRecordCount), 12u);
  for (u32 r = 0; r < 12; r++) EXPECT_EQ(word(kRecords + 40 * r + 4) >> 16 & 0xFF, 5u) << r;
  EXPECT_EQ(word(kPresentationKind), 3u);
}

TEST_F(MapOverlay, ADotMaskOfZeroShowsThePictureAndMarkersOnly) {
  set_mask(0);
  call(kOverlayDraw);
  EXPECT_EQ(linked(0), (std::vector<u32>{kOverlayQuads, kOverlayTpage, marker(0, 3), marker(0, 2),
                                         marker(0, 1), marker(0, 0)}));
  EXPECT_EQ(all_linked().size(), 6u);
}

TEST_F(MapOverlay, TheMarkersTurnWithTheCameraYaw) {
  set_mask(0);
  // At the party's place on the picture, 10 and 20 pixels in: (218, 140) in all.
  const double cx = 160 + 3150 / 315 + 48, cy = 108 + 6820 / 341 + 120 - 108;
  double previous = 0;
  for (const s16 yaw : {s16(0), s16(1024), s16(-1024)}) {
    set_half(kCameraAngle + 2, static_cast<u16>(yaw));
    call(kOverlayDraw);
    std::vector<std::array<double, 2>> turned;
    for (u32 k = 0; k < 4; k++)
      for (u32 j = 0; j < 3; j++) {
        const auto& v = overlay.markers[k][j];
        const auto p = point(marker(0, k) + 8 + 8 * j);
        if (yaw == 0) {
          EXPECT_NEAR(p[0], cx + v.x, 1.0) << k << "," << j;
          EXPECT_NEAR(p[1], cy + v.y, 1.0) << k << "," << j;
        }
        turned.push_back({p[0] - cx, p[1] - cy});
      }
    if (yaw == 0) continue;
    // A quarter turn one way or the other, the same for every vertex, opposite for -1024.
    const auto& first = overlay.markers[0][0];  // (0, -6)
    const double sign = turned[0][0] / -first.y;
    EXPECT_NEAR(std::abs(sign), 1.0, 0.2);
    u32 i = 0;
    for (u32 k = 0; k < 4; k++)
      for (u32 j = 0; j < 3; j++, i++) {
        const auto& v = overlay.markers[k][j];
        EXPECT_NEAR(turned[i][0], -sign * v.y, 1.0) << yaw << ":" << k << "," << j;
        EXPECT_NEAR(turned[i][1], sign * v.x, 1.0) << yaw << ":" << k << "," << j;
      }
    if (yaw == -1024) {
      EXPECT_LT(previous * sign, 0);
    }
    previous = sign;
  }
}

}  // namespace
}  // namespace worldmap_overlay_test
}  // namespace worldmap_paths_test
