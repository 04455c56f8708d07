// The stage floor on the kit's height grids as the mode task leaves them: the triangle a point
// lies in, flat cells, the floor kinds at fighter level, the cell word and the grid's edge; the
// boundary keeping a step inside; the row spans along an edge; a fighter's ground shadow.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "arena/global_addresses.h"
#include "arena_stage_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/arena/stage_files.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "tests/gear_model/gear_model/gear_model_host_gte.h"

namespace arena_stage_test {
namespace arena_floor_test {
namespace {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using gear_model_test::HostGte;
using gear_model_test::HostMatrix;
namespace kit = qel_testkit::arena;

// The first address holds a pointer to the grid, which the fixture sets. The second holds the
// normal itself, three signed halfwords written by a height lookup.
constexpr u32 kHeightGrid = game_globals::arena_stage_height_grid,
              kGroundNormal = game_globals::arena_stage_ground_normal;
constexpr u32 kRowLeftLimits = game_globals::arena_stage_row_left_limits,
              kRowRightLimits = game_globals::arena_stage_row_right_limits;
// These hold pointers to the span tables, while the row limits above are byte tables in place, one
// byte for each row.
constexpr u32 kSpanRight = game_globals::arena_stage_span_right_columns,
              kSpanLeft = game_globals::arena_stage_span_left_columns;
// One byte for each of 128 rows, so the tables are adjacent: row 128 of the right table would be
// row 0 of the left one.
constexpr u32 kRightTable = 0x1F800000, kLeftTable = 0x1F800080;
constexpr u32 kViewOrigin = game_globals::arena_view_origin,
              kBufferIndex = game_globals::arena_display_buffer_index;
constexpr u32 kGrid = 0x80100000;
// Free memory for arguments passed by address. The view at the last one takes nine halfwords, two
// bytes of padding and then three words of translation at offset 20.
constexpr u32 kPos = 0x80010000, kStep = 0x80010010, kView = 0x80010040;
constexpr u32 kActor = game_globals::arena_first_actor, kOt = 0x80120000;
// Byte offsets into the fighter's record: the flags word, the two anchor points, and two shadow
// quads of 40 bytes in a row, one for each display buffer.
constexpr u32 kFlags = 0xD0, kTop = 0x92C, kHome = 0x93C, kBackdrop = 0x1604, kQuadBytes = 40;
// The middle of a grid of 127 cells, each 256 wide: 127 * 256 / 2 = 16256.
constexpr s32 kCentre = 16256;

class Floor : public ::testing::Test {
 protected:
  void SetUp() override {
    module.set_handler(&imports);
    memory = module.memory().base();
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    set(kHeightGrid, kGrid);
    load({});
  }
  // Overwrites the grid in place, so the module's pointer stays valid and a test can change the
  // floor as often as it likes.
  void load(const kit::StageFloor& f) {
    const auto grid = kit::loaded_height_grid(f);
    std::memcpy(memory + kGrid, grid.data(), grid.size());
  }
  u32 word(u32 a) const { return console_memory::word(memory, a); }
  s32 sword(u32 a) const { return static_cast<s32>(word(a)); }
  s16 shalf(u32 a) const { return static_cast<s16>(console_memory::half(memory, a)); }
  void set(u32 a, u32 v) { console_memory::set_word(memory, a, v); }
  void set_half(u32 a, u16 v) { console_memory::set_half(memory, a, v); }
  void put(u32 at, const std::array<s32, 3>& v) {
    for (u32 k = 0; k < 3; ++k) set(at + 4 * k, static_cast<u32>(v[k]));
  }
  std::array<s32, 3> vec(u32 at) const { return {sword(at), sword(at + 4), sword(at + 8)}; }
  u32 run(Entry e, u32 a = 0, u32 b = 0, u32 c = 0) {
    const auto r = qel_testkit::call_test(module, e, a, b, c);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text);
    return r.value_or(0xDEADDEAD);
  }
  // Asks for the floor's height under a point; `level` selects the height at fighter level, which
  // differs on some floor kinds. The lookup also leaves the triangle's normal in memory.
  s32 height(s32 x, s32 y, s32 z, bool level = false) {
    put(kPos, {x, y, z});
    return static_cast<s32>(run(kGroundHeight, kPos, level ? 1 : 0));
  }
  // The normal from the latest height lookup, so it has to be read before the next one.
  std::array<s16, 3> normal() const {
    return {shalf(kGroundNormal), shalf(kGroundNormal + 2), shalf(kGroundNormal + 4)};
  }
  // The coarse measure of a point from the stage's middle, as the module's flat length takes it.
  s32 coarse(const std::array<s32, 3>& p) {
    // The vector goes to its own place, clear of the position, the step and the view, so measuring
    // does not disturb the arguments a test still wants to check.
    put(0x80010080, {p[0] - kCentre, 0, p[2] - kCentre});
    return static_cast<s32>(run(kFlatLength, 0x80010080));
  }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  std::uint8_t* memory = nullptr;
};

TEST_F(Floor, APointOnTheDiagonalTakesTheLowerTriangle) {
  kit::StageFloor f;
  // The heights are uneven so that the two halves of a cell are different planes. Around cell (40,
  // 30) they are 0 and -40 in row 30, and -20 and -13 in row 31; 0 - 13 differs from -40 - 20, so
  // no single plane fits all four.
  f.height = [](u32 c, u32 r) { return static_cast<s16>(-static_cast<s32>(c * r * 3 % 50)); };
  load(f);
  const s32 x0 = 40 * 256, z0 = 30 * 256;
  height(x0 + 100, 0, z0 + 101);
  const auto lower = normal();
  height(x0 + 101, 0, z0 + 100);
  const auto upper = normal();
  // If both halves had the same normal, the check on the diagonal below would prove nothing.
  ASSERT_NE(lower, upper);
  height(x0 + 100, 0, z0 + 100);
  // With equal offsets in x and z the point lies on the diagonal, and it gets the plane of the
  // side where z is the greater.
  EXPECT_EQ(normal(), lower);
  EXPECT_LT(normal()[1], 0);
}

TEST_F(Floor, AFlatCellGivesItsHeightForAnyPointAndAnyHeightAbove) {
  kit::StageFloor f;
  f.height = [](u32, u32) { return s16{-50}; };
  load(f);
  // The point's own height must not matter, whether it is above the floor, below it, or too large
  // for 16 bits.
  for (const s32 vy : {0, -600, 5000, -70000}) {
    for (const auto& [dx, dz] : {std::pair{0, 0}, {255, 0}, {0, 255}, {128, 17}, {200, 200}}) {
      for (const bool level : {false, true}) {
        // Grid heights count in units of 12: -50 * 12 = -600. Offsets 0 and 255 are the first and
        // last positions inside the cell.
        EXPECT_EQ(height(64 * 256 + dx, vy, 64 * 256 + dz, level), -600)
            << vy << " " << dx << "," << dz;
        EXPECT_EQ(normal()[0], 0);
        EXPECT_EQ(normal()[2], 0);
        EXPECT_LT(normal()[1], 0);
      }
    }
  }
}

TEST_F(Floor, KindsOneAndThreeLowerTheirCornerAtFighterLevel) {
  for (const auto& [kind, drop] : {std::pair<u8, s32>{1, 256}, {3, 64}, {2, 0}, {0, 0}}) {
    kit::StageFloor f;
    f.height = [](u32, u32) { return s16{-20}; };
    // Only one cell carries the kind. The lookups below hit its corner exactly, where the whole
    // drop shows instead of a share of it.
    f.kind = [kind](u32 c, u32 r) { return c == 50 && r == 60 ? kind : u8{0}; };
    load(f);
    EXPECT_EQ(height(50 * 256, 0, 60 * 256, false), -240) << int(kind);
    // Down is positive, so the drop is added: -240 becomes 16 for kind 1 and -176 for kind 3.
    // Without the level argument the kind makes no difference.
    EXPECT_EQ(height(50 * 256, 0, 60 * 256, true), -240 + drop) << int(kind);
    // The cell word as stored, kind bits and all.
    put(kPos, {50 * 256 + 3, 0, 60 * 256 + 250});
    // The kind sits in the top byte and the height in the low half: -240 is 0xFF10 in 16 bits, so
    // kind 3 gives 0x0300FF10.
    EXPECT_EQ(run(kGroundSquare, kPos), static_cast<u32>(kind) << 24 | 0xFF10u);
  }
}

TEST_F(Floor, LookupsOffTheGridTakeTheNearestDefinedCell) {
  kit::StageFloor f;
  f.height = [](u32 c, u32 r) { return static_cast<s16>(c + 200 * r); };
  load(f);
  const auto cell = [&](s32 x, s32 z) {
    put(kPos, {x, 0, z});
    return run(kGroundSquare, kPos) & 0xFFFF;
  };
  // The last defined cell is 126 in each direction. A negative x falls to column 0, and z 40000,
  // which would be row 156, to row 126. The products exceed 16 bits, so the expected value is cut
  // to the low half like the one read back.
  EXPECT_EQ(cell(-500, 40000), static_cast<u16>(12 * (0 + 200 * 126)));
  EXPECT_EQ(cell(127 * 256 + 5, 3 * 256), static_cast<u16>(12 * (126 + 200 * 3)));
  EXPECT_EQ(cell(126 * 256 + 5, 126 * 256), static_cast<u16>(12 * (126 + 200 * 126)));
}

TEST_F(Floor, AStepStayingInsideIsKeptEvenFromOutside) {
  // What counts is where the step ends, not where it starts: 17000 - 2000 = 15000 is within 16000,
  // so the step passes unchanged although the start is outside.
  for (const auto& [pos, step] : {std::pair<std::array<s32, 3>, std::array<s32, 3>>{
                                      {kCentre + 17000, 0, kCentre}, {-2000, 5, 0}},
                                  {{kCentre + 100, 0, kCentre - 300}, {40, -9, 70}}}) {
    put(kPos, pos);
    put(kStep, step);
    run(kKeepInside, kPos, kStep, 16000);
    EXPECT_EQ(vec(kStep), step);
    EXPECT_EQ(vec(kPos), pos);
  }
}

TEST_F(Floor, AStepStraightOutwardLosesItsOutwardPart) {
  const std::array<s32, 3> pos{kCentre + 15900, 0, kCentre};
  put(kPos, pos);
  // The step would end at 15900 + 300 = 16200, beyond the limit. Its outward part is all of its
  // movement in the plane, so almost nothing is left; the tolerance of 2 allows for rounding in
  // the rotations. The vertical part is not touched.
  put(kStep, {300, 7, 0});
  run(kKeepInside, kPos, kStep, 16000);
  const auto s = vec(kStep);
  EXPECT_EQ(s[1], 7);
  EXPECT_LE(std::abs(s[0]), 2);
  EXPECT_LE(std::abs(s[2]), 2);
  EXPECT_LE(coarse({pos[0] + s[0], 0, pos[2] + s[2]}), 16000);
}

TEST_F(Floor, AStartOutsideIsPulledInUntilTheCoarseMeasureIsWithin) {
  // The starts differ in direction as well as in distance: one on the x axis, one on a diagonal at
  // about 16,970, and one just outside at about 16,230.
  for (const auto& [pos, step] : {std::pair<std::array<s32, 3>, std::array<s32, 3>>{
                                      {kCentre + 17000, 0, kCentre}, {100, 3, 50}},
                                  {{kCentre - 12000, 0, kCentre + 12000}, {-30, 0, 80}},
                                  {{kCentre + 3000, 0, kCentre - 15950}, {10, -4, -200}}}) {
    put(kPos, pos);
    put(kStep, step);
    run(kKeepInside, kPos, kStep, 16000);
    const auto s = vec(kStep);
    EXPECT_EQ(s[1], step[1]);
    const s32 d = coarse({pos[0] + s[0], 0, pos[2] + s[2]});
    EXPECT_LE(d, 16000) << pos[0];
    // A pull that overshot would also satisfy the limit, so the result has to end in a band of 120
    // below it.
    EXPECT_GT(d, 16000 - 120) << "pulled in to the boundary, not beyond";
  }
}

// Along +x, with the target at a distance the table normal takes exactly, both rotations are
// exact: the first pass drops the step's outward part, and from a start whose table root is
// exact the pull brings the target to the limit and 8, where it ends when that point's root is
// within the limit.
TEST_F(Floor, OnTheXAxisThePullBringsTheTargetToTheLimitAndEight) {
  constexpr s32 kTarget = 16384;
  HostGte gte;
  ASSERT_EQ(gte.normal({kTarget, 0, 0}), (std::array<s32, 3>{4096, 0, 0}));
  for (const s32 start : {18432, 20480, 24576}) {
    for (const s32 limit : {10000, 12000, 16000}) {
      SCOPED_TRACE(testing::Message() << start << " limit " << limit);
      // The preconditions for an exact result. These starts have exact roots in the table. The
      // true root of the second square is limit + 8, so the next check holds only where the
      // table's root comes out at least 8 low.
      ASSERT_EQ(HostGte::square_root(start * start), start);
      ASSERT_LE(HostGte::square_root((limit + 8) * (limit + 8)), limit);
      put(kPos, {kCentre + start, 0, kCentre});
      // The step is chosen so that each start leads to the same target, 16384 from the middle. For
      // start 18432 and limit 16000 the adjusted step is 16008 - 18432 = -2424.
      put(kStep, {kTarget - start, -6, 0});
      run(kKeepInside, kPos, kStep, static_cast<u32>(limit));
      EXPECT_EQ(vec(kStep), (std::array<s32, 3>{limit + 8 - start, -6, 0}));
    }
  }
}

class Spans : public Floor {
 protected:
  void SetUp() override {
    Floor::SetUp();
    set(kSpanRight, kRightTable);
    set(kSpanLeft, kLeftTable);
    // Each row starts as an empty span, with the left end at the highest value and the right end
    // at the lowest, so the first edge through a row sets both. The limits start at their widest,
    // so a test narrows only the rows it needs.
    for (u32 r = 0; r < 128; ++r) {
      memory[kLeftTable + r] = 255;
      memory[kRightTable + r] = 0;
      memory[kRowLeftLimits + r] = 0;
      memory[kRowRightLimits + r] = 126;
    }
  }
  // This entry takes its four values from an argument block in memory rather than as call
  // arguments, so the block has to be filled before the call.
  void widen(s32 x1, s32 row1, s32 x2, s32 row2) {
    for (u32 k = 0; k < 4; ++k)
      set(kArgs + 4 * k, static_cast<u32>(std::array<s32, 4>{x1, row1, x2, row2}[k]));
    run(kWidenSpans);
  }
};

TEST_F(Spans, AnEdgeFromRowTenToTwentyTouchesRowsTenToNineteen) {
  for (const bool reversed : {false, true}) {
    // Resets the tables and limits; otherwise the second direction would find the spans the first
    // one left and pass without writing any.
    SetUp();
    memory[kRowLeftLimits + 12] = 40;   // row 12 may start no further left than 40
    memory[kRowRightLimits + 14] = 30;  // row 14 ends at 31
    if (reversed) {
      widen(50, 20, 30, 10);
    } else {
      widen(30, 10, 50, 20);
    }
    for (u32 r = 0; r < 128; ++r) {
      const u8 l = memory[kLeftTable + r], right = memory[kRightTable + r];
      if (r < 10 || r >= 20) {
        EXPECT_EQ(l, 255) << r;
        EXPECT_EQ(right, 0) << r;
        continue;
      }
      // The edge moves 20 columns over 10 rows, so 2 for each row. The end row is left out: row 19
      // gets column 48 and row 20 nothing.
      const u32 column = 30 + 2 * (r - 10);
      EXPECT_EQ(l, r == 12 ? 40u : column) << r;
      // Row 12 would be at column 34 and is moved up to its left limit, 40, at both ends. Row 14
      // keeps 38 on the left, but its right end is cut to 31, one past its limit, which leaves the
      // span empty.
      EXPECT_EQ(right, r == 12 ? 40u : (r == 14 ? 31u : column)) << r;
    }
  }
  widen(5, 70, 90, 70);  // one row: nothing
  EXPECT_EQ(memory[kLeftTable + 70], 255);
}

TEST_F(Spans, RowsOffTheGridAreSkippedOrEndTheWalk) {
  widen(10, -3, 16, 3);
  // Rows above the grid are not written but still advance the column: from 10 at row -3, the edge
  // has reached 13 at row 0.
  for (u32 r = 0; r < 3; ++r) EXPECT_EQ(memory[kLeftTable + r], 13 + r) << r;
  // The walk has to stop after row 127, since the next byte of the right table already belongs to
  // the left one.
  widen(10, 125, 10, 140);
  EXPECT_EQ(memory[kLeftTable + 127], 10);
  EXPECT_EQ(memory[kLeftTable + 126], 10);
}

class Shadow : public Floor {
 protected:
  void SetUp() override {
    Floor::SetUp();
    kit::StageFloor f;
    f.height = [](u32, u32) { return s16{-10}; };
    load(f);
    run(kSetScreen, 160, 120, 256);
    // The host's coprocessor gets the same screen as the module, here with the centre in 16.16
    // fixed point. The corners are compared bit for bit, so the two set-ups have to agree.
    gte.set_screen(160 << 16, 120 << 16, 256, 0);
    // A camera over the stage's middle, turned to look down at it.
    view = gear_model_test::HostMatrix{};
    const s32 c = 3547, s = 2048;  // cos and sin of 30 degrees, 4.12
    view.m = {4096,
              0,
              0,
              0,
              static_cast<s16>(c),
              static_cast<s16>(-s),
              0,
              static_cast<s16>(s),
              static_cast<s16>(c)};
    view.t = {0, 100, 2500};
    for (u32 k = 0; k < 9; ++k) set_half(kView + 2 * k, static_cast<u16>(view.m[k]));
    for (u32 k = 0; k < 3; ++k) set(kView + 20 + 4 * k, static_cast<u32>(view.t[k]));
    put(kViewOrigin, {kCentre, 0, kCentre});
    memory[kBufferIndex] = 1;
    // Table and quads are filled with known values, so that a new link in the table or a write to
    // the wrong buffer's quad can be told from what was there before.
    for (u32 k = 0; k < 4096; ++k) set(kOt + 4 * k, 0x00FFFFFF);
    for (u32 k = 0; k < 2 * kQuadBytes; k += 4) set(kActor + kBackdrop + k, 0x09000000);
  }
  // The fighter's anchors: the top at `top` height above the foot, both at (x, z).
  void stand(s32 x, s32 z, s32 top_y, s32 foot_y, u32 kind = 0) {
    // The two anchors are shifted by equal and opposite amounts, so neither lies at (x, z) but
    // their middle does. A shadow placed under just one of them would miss the expected corners.
    put(kActor + kTop, {x + 40, top_y, z - 20});
    put(kActor + kHome, {x - 40, foot_y, z + 20});
    set(kActor + kFlags, kind << 29 | 0x5);
  }
  u32 linked() {
    u32 n = 0;
    for (u32 k = 0; k < 4096; ++k) n += word(kOt + 4 * k) != 0x00FFFFFF;
    return n;
  }
  HostMatrix view;
  HostGte gte;
};

TEST_F(Shadow, TheQuadLiesOnTheFloorUnderTheFighterSizedByItsHeight) {
  // The half size fits 144 + top / 32 with the foot at 0: -1600 gives 144 - 50 = 94, and -4576
  // gives 144 - 143 = 1, the smallest quad drawn.
  for (const auto& [top, half] : {std::pair<s32, s32>{0, 144}, {-1600, 94}, {-4576, 1}}) {
    SetUp();
    stand(kCentre + 300, kCentre - 200, top, 0);
    run(kDrawShadow, kActor, kOt, kView);
    ASSERT_EQ(linked(), 1u) << top;
    const u32 q = kActor + kBackdrop + kQuadBytes;  // buffer 1's
    // Where the host puts the corners: the floor's plane at -120 under the anchors' middle.
    HostMatrix local{};
    local.m = {4096, 0, 0, 0, -4096, 0, 0, 0, 4096};
    // Relative to the view origin at the stage's middle, as the fighter stands at (+300, -200).
    // The height is the floor's, -10 * 12 = -120, not the foot's.
    local.t = {300, -120, -200};
    gte.load(gte.compose(view, local));
    const std::array<std::array<s32, 2>, 4> corners{
        {{-half, -half}, {-half, half}, {half, -half}, {half, half}}};
    for (u32 k = 0; k < 4; ++k) {
      const u32 xy = gte.rtps(corners[k][0], 0, corners[k][1]).first;
      // The packed screen position of each corner is 8 bytes after the one before, starting at
      // byte 8 of the quad.
      EXPECT_EQ(word(q + 8 + 8 * k), xy) << "top " << top << " corner " << k;
    }
    EXPECT_EQ(word(kActor + kBackdrop + 8), 0x09000000u) << "buffer 0's quad untouched";
  }
}

TEST_F(Shadow, TooHighOrOnAKindOneCellCastsNone) {
  // At -4608 the size reaches 144 - 144 = 0, so this is the first height in the series above
  // without a shadow. The kind here comes from the top bits of the fighter's flags word; the grid
  // stays as it is.
  for (const auto& [top, kind] : {std::pair<s32, u32>{-4608, 0}, {-9000, 0}, {0, 1}}) {
    SetUp();
    stand(kCentre, kCentre, top, 0, kind);
    run(kDrawShadow, kActor, kOt, kView);
    EXPECT_EQ(linked(), 0u) << top << " kind " << kind;
  }
  SetUp();
  stand(kCentre, kCentre, 0, 0, 3);
  run(kDrawShadow, kActor, kOt, kView);
  EXPECT_EQ(linked(), 1u) << "kind 3 casts one";
}

}  // namespace
}  // namespace arena_floor_test
}  // namespace arena_stage_test
