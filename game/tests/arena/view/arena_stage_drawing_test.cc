// The stage phase on the kit stage: the frame's colours from the stage's record; the wall band
// centred on the camera's direction (straight above the middle, direction 0) and cut at depth
// 7,168; the fan of visible cells with a camera off the grid; an empty row; the ground's packets
// against the host's projection of every cell in the spans; a camera under the floor drawing
// nothing and dropping the pass's reveal records; the grid points' kept projections leaving what
// projecting every triangle whole leaves.
#include <random>

#include "arena_view_fixture.h"
#include "qel_testkit/geometry_tables.h"

namespace arena_view_test {
namespace {

constexpr u32 kDqa = 27, kDqb = 28, kFarRed = 21;

class StageDrawing : public ArenaView {
 protected:
  // The camera's matrix at kView and the phase run.
  void draw(const HostMatrix& cam) {
    put_matrix(kView, cam);
    clear_ot();
    set(kDrawn, 0);
    set(kSubmitted, 0);
    call(kDrawStage, {kView});
  }
  std::vector<u32> ground_packets() {
    std::vector<u32> out;
    for (const u32 p : chain()) {
      if (p >= kPacketsA && p < kPacketsB) out.push_back(p);
    }
    return out;
  }
  u32 spans_cells() const {
    u32 n = 0;
    for (u32 r = 0; r < 127; r++) {
      const u32 end = std::min<u32>(memory[kRightTable + r], 127), first = memory[kLeftTable + r];
      if (end != 0 && end > first) n += end - first;
    }
    return n;
  }
};

TEST_F(StageDrawing, TheStagesRecordColoursTheSkyTheClearTilesTheFogAndTheNextFighters) {
  memory[kStageIndex] = 2;
  const HostMatrix cam = place_camera({kCentre, -1500, kCentre - 3000}, {kCentre, -300, kCentre});
  draw(cam);
  const kit::StageColour& e = kStages[2];
  EXPECT_EQ(word(kEnvironment), kColorTable + 2 * 17);
  EXPECT_EQ(sword(kBackR), e.ambient[0]);
  EXPECT_EQ(sword(kBackG), e.ambient[1]);
  EXPECT_EQ(sword(kBackB), e.ambient[2]);
  EXPECT_EQ(word(kModelColor),
            static_cast<u32>(e.back[0] | e.back[1] << 8 | e.back[2] << 16) | 0x24000000u)
      << "the ground's code last";
  for (u32 k = 0; k < 3; k++)
    EXPECT_EQ(word(kGteControl + 4 * (kFarRed + k)), static_cast<u32>(e.bottom[k]) << 4);
  // No fog at 2,048, the far colour at 6,144, seen at distance 192.
  EXPECT_EQ(sword(kGteControl + 4 * kDqa), -4096);
  EXPECT_EQ(sword(kGteControl + 4 * kDqb), 6144 << 12);
  for (u32 b = 0; b < 2; b++) {
    const u32 sky = kSky + 36 * b;
    for (u32 v = 0; v < 4; v++) {
      const auto& c = v < 2 ? e.top : e.bottom;
      EXPECT_EQ(word(sky + 4 + 8 * v) & 0xFFFFFF, static_cast<u32>(c[0] | c[1] << 8 | c[2] << 16))
          << b << v;
    }
    const u32 tile = kDisplayBuffers + 248 * b + 236;
    EXPECT_EQ(word(tile) & 0xFFFFFF,
              static_cast<u32>(e.bottom[0] | e.bottom[1] << 8 | e.bottom[2] << 16));
  }
}

// With the camera straight above the middle the band faces direction 0: segment i spans the
// angles -256 + 16 i to -240 + 16 i.
TEST_F(StageDrawing, ACameraAboveTheMiddleCentresTheWallBandOnDirectionZero) {
  HostMatrix cam;
  cam.m = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  put(kCameraPosition, {kCentre, -4000, kCentre});
  put(kCameraFocus, {kCentre, 0, kCentre + 10});
  put(kViewOrigin, {kCentre, 0, 0});
  cam.t = {0, 800, 7167 - 32000};  // the wall's z runs from 31,274 to 32,512 across the band
  draw(cam);
  gte.load(cam);
  const auto point = [&](s32 t, s32 y) {
    const s32 x = static_cast<s16>(kCentre - kCentre +
                                   ((tables::sine(static_cast<u32>(t) & 4095) * kCentre) >> 12));
    const s32 z = static_cast<s16>(kCentre - 0 +
                                   ((tables::cosine(static_cast<u32>(t) & 4095) * kCentre) >> 12));
    return gte.rtps(x, y, z);
  };
  u32 drawn = 0;
  const std::vector<u32> linked = chain();
  for (s32 i = 0; i < 32; i++) {
    const s32 t = -240 + 16 * i, t0 = t - 16;
    const auto f0 = point(t0, 0), f1 = point(t, 0), m0 = point(t0, -656), m1 = point(t, -656),
               p0 = point(t0, -1312), p1 = point(t, -1312);
    const s32 zmax = std::max({f0.second, f1.second, m0.second, p1.second});
    const u32 lower = kWallsA + 80 * static_cast<u32>(i), upper = lower + 40;
    const bool shown = std::find(linked.begin(), linked.end(), lower) != linked.end();
    EXPECT_EQ(shown, zmax <= 7167) << i;
    EXPECT_EQ(std::find(linked.begin(), linked.end(), upper) != linked.end(), shown) << i;
    if (!shown) {
      EXPECT_EQ(word(lower + 8), 0u) << "a segment past the depth is not touched";
      continue;
    }
    drawn++;
    const std::array<u32, 4> lw{f0.first, f1.first, m0.first, m1.first},
        uw{m0.first, m1.first, p0.first, p1.first};
    for (u32 k = 0; k < 4; k++) {
      EXPECT_EQ(word(lower + 8 + 8 * k), lw[k]) << i << " " << k;
      EXPECT_EQ(word(upper + 8 + 8 * k), uw[k]) << i << " " << k;
    }
    EXPECT_EQ(word(lower + 4) >> 24, 0x2Cu);
    EXPECT_EQ(word(lower) >> 24, 9u);
    EXPECT_EQ(word(upper + 4), word(lower + 4)) << "one cued colour for the segment";
    // The lower quad is linked first, so the upper is drawn before it.
    EXPECT_EQ(word(upper) & kTerminator, lower & kTerminator);
  }
  EXPECT_GT(drawn, 0u);
  EXPECT_LT(drawn, 32u) << "the band is cut by its depth";
}

TEST_F(StageDrawing, ASegmentWithACornerAtDepth7168Disappears) {
  // Facing -z from the middle: the band spans 1,808 to 2,304; at 2,048 the wall lies at z 0.
  HostMatrix cam;
  cam.m = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  put(kCameraPosition, {kCentre, -2000, kCentre - 10000});
  put(kCameraFocus, {kCentre, 0, kCentre});
  put(kViewOrigin, {kCentre, 0, 0});
  const s32 z =
      kCentre + ((tables::cosine(2032) * kCentre) >> 12);  // segments 15 and 16's far corner
  for (const s32 depth : {7167, 7168}) {
    cam.t = {0, 1000, depth - z};
    draw(cam);
    const std::vector<u32> linked = chain();
    u32 walls = 0;
    for (const u32 p : linked) walls += p >= kWallsA && p < kWallsA + 64 * 40;
    EXPECT_EQ(walls, depth == 7167 ? 4u : 0u) << depth;
  }
}

TEST_F(StageDrawing, ACameraOffTheGridWidensOnlyTheRowsOnIt) {
  for (u32 r = 0; r < 128; r++) {
    memory[kRowLeftLimits + r] = 0;
    memory[kRowRightLimits + r] = 126;
  }
  const HostMatrix cam = place_camera({kCentre, -1500, -2000}, {kCentre, -300, 3000});
  draw(cam);
  // The camera's cell is row -8; the fan reaches 24 cells ahead, so rows 16 and on stay empty.
  u32 rows = 0;
  for (u32 r = 0; r < 128; r++) {
    const u32 end = memory[kRightTable + r], first = memory[kLeftTable + r];
    if (r >= 17) {
      EXPECT_EQ(end, 0u) << r;
      EXPECT_EQ(first, 255u) << r;
    }
    rows += end > first;
  }
  EXPECT_GT(rows, 5u);
  EXPECT_EQ(sword(kSubmitted), static_cast<s32>(spans_cells()));
}

// A span the footprint lets reach column 128 stops at cell 126, the last whose far corners are
// on the grid; the cells before it are drawn as ever.
TEST_F(StageDrawing, ASpanStopsAtTheLastCellThatExists) {
  for (u32 r = 0; r < 128; r++) {
    memory[kRowLeftLimits + r] = 0;
    memory[kRowRightLimits + r] = 127;
  }
  const HostMatrix cam = place_camera({32000, -1500, kCentre - 2500}, {32400, -300, kCentre});
  draw(cam);
  u32 reaching = 0, cells = 0;
  for (u32 r = 0; r < 127; r++) {
    const u32 end = memory[kRightTable + r], first = memory[kLeftTable + r];
    reaching += end == 128;
    if (end != 0 && end > first) cells += std::min<u32>(end, 127) - first;
  }
  ASSERT_GT(reaching, 0u) << "some row's span reaches past the grid";
  EXPECT_EQ(sword(kSubmitted), static_cast<s32>(cells));
  u32 packets = 0;
  for (const HostTriangle& h : host_ground(cam, kStages[0])) {
    EXPECT_LE(h.column, 126u);
    packets += h.facing;
  }
  EXPECT_EQ(sword(kDrawn), static_cast<s32>(packets));
}

TEST_F(StageDrawing, AnEmptyRowDrawsNothingAndCountsNothing) {
  const HostMatrix cam = place_camera({kCentre, -1500, kCentre - 3000}, {kCentre, -300, kCentre});
  draw(cam);
  const u32 full = spans_cells();
  // Row 55's footprint shut: its limits cross, so its span cannot open.
  const u32 row = 55;
  ASSERT_GT(memory[kRightTable + row], memory[kLeftTable + row]);
  const u32 width = memory[kRightTable + row] - memory[kLeftTable + row];
  memory[kRowLeftLimits + row] = 70;
  memory[kRowRightLimits + row] = 69;
  draw(cam);
  EXPECT_LE(memory[kRightTable + row], memory[kLeftTable + row]);
  EXPECT_EQ(sword(kSubmitted), static_cast<s32>(full - width));
  for (const HostTriangle& h : host_ground(cam, kStages[0])) EXPECT_NE(h.row, row);
}

TEST_F(StageDrawing, TheGroundsPacketsAreTheHostsFacingTrianglesInOrder) {
  const HostMatrix cam =
      place_camera({kCentre - 900, -1400, kCentre - 2600}, {kCentre + 200, -300, kCentre});
  draw(cam);
  const auto host = host_ground(cam, kStages[0]);
  u32 p = kPacketsA, facing = 0;
  for (const HostTriangle& h : host) {
    if (!h.facing) continue;
    facing++;
    for (u32 k = 0; k < 7; k++)
      EXPECT_EQ(word(p + 4 + 4 * k) & (k == 6 ? 0xFFFF : 0xFFFFFFFF), h.words[k])
          << h.row << " " << h.column << " " << k;
    p += 32;
  }
  ASSERT_GT(facing, 100u);
  EXPECT_EQ(ground_packets().size(), facing);
  EXPECT_EQ(sword(kDrawn), static_cast<s32>(facing));
  EXPECT_EQ(sword(kSubmitted), static_cast<s32>(spans_cells()));
}

TEST_F(StageDrawing, UnderTheFloorNothingIsDrawnAndThePassesRevealsAreDropped) {
  set(kReach, 64 | 16u << 16);
  set(kReach + 8, 1);  // every face shows in the widened view
  for (const u32 first : {0u, 400u}) {
    set(kRevealCount, first);
    set(kReveals + 64 * first + 4, 0);
    const HostMatrix cam =
        place_camera({kCentre - 400, 6000, kCentre - 2600}, {kCentre, 0, kCentre});
    draw(cam);
    EXPECT_TRUE(ground_packets().empty());
    EXPECT_EQ(word(kReveals + 64 * first + 4), 775u)
        << "the pass made records of its dropped triangles";
    EXPECT_EQ(word(kRevealCount), first) << "the dropped triangles' records go with the pass";
    EXPECT_EQ(sword(kDrawn), 0);
  }
}

// The ground keeps each grid point's perspective step for the triangles sharing it, while
// tracked projections make every triangle's projection whole: the two leave the same RAM,
// scratch pad and coprocessor registers, from cameras and fans placed at random.
TEST_F(StageDrawing, KeptGridPointsLeaveWhatWholeProjectionsLeave) {
  constexpr u32 kRam = 0x80000000, kRamBytes = 0x200000, kScratch = 0x1F800000;
  constexpr u32 kScratchBytes = 0x400, kGteBytes = 256;
  const auto areas = [&] {
    std::vector<u8> out(memory + kRam, memory + kRam + kRamBytes);
    out.insert(out.end(), memory + kScratch, memory + kScratch + kScratchBytes);
    out.insert(out.end(), memory + kGteData, memory + kGteData + kGteBytes);
    return out;
  };
  const auto restore = [&](const std::vector<u8>& from) {
    std::memcpy(memory + kRam, from.data(), kRamBytes);
    std::memcpy(memory + kScratch, from.data() + kRamBytes, kScratchBytes);
    std::memcpy(memory + kGteData, from.data() + kRamBytes + kScratchBytes, kGteBytes);
  };
  for (const u32 seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    std::mt19937 random(seed);
    const auto within = [&](s32 lo, s32 hi) {
      return std::uniform_int_distribution<s32>(lo, hi)(random);
    };
    set(kNarrowFan, seed & 1);
    const std::array<s32, 3> position{kCentre + within(-4000, 4000), within(-2600, -600),
                                      kCentre + within(-4000, 4000)};
    const std::array<s32, 3> focus{kCentre + within(-900, 900), within(-500, -100),
                                   kCentre + within(-900, 900)};
    const std::vector<u8> before = areas();
    const auto drawn = [&](u32 tracking) {
      restore(before);
      set(kTracking, tracking);
      draw(place_camera(position, focus));
      set(kTracking, 0);
      return areas();
    };
    const std::vector<u8> whole = drawn(1);
    const std::vector<u8> kept = drawn(0);
    EXPECT_GT(ground_packets().size(), 100u) << seed;
    ASSERT_EQ(kept.size(), whole.size());
    const auto apart = std::mismatch(kept.begin(), kept.end(), whole.begin());
    EXPECT_TRUE(apart.first == kept.end())
        << "seed " << seed << ": first difference at byte " << (apart.first - kept.begin());
  }
}

}  // namespace
}  // namespace arena_view_test
