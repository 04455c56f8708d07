// The rotating object pairs, the airship and the ferry in the translated module, over the world
// kit's vessel area on level kit terrain. Expected matrices come from the rotation rules in
// floating point; places, speeds and saves from the actors' rules.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "worldmap_vessels_fixture.h"

namespace worldmap_vessels_test {
namespace {

// Works out at -24. Heights grow downward here, so a negative y lies above zero.
constexpr s32 kGround = kLevel * 8;  // whole units
constexpr u32 kTpage = 0x66;         // 4-bit texels, blend 3, the page at (416, 160)
constexpr u32 kWaypointsX = wkit::VesselTables::kWaypointsX;
constexpr u32 kWaypointsZ = wkit::VesselTables::kWaypointsZ;

// Rotation about y by `y`, then about z by `z` (12-bit angles), 4096 = 1.0, row-major.
std::array<double, 9> turn_yz(s32 y, s32 z) {
  // A full turn is 4096 steps, so 1024 becomes a quarter turn, pi / 2.
  const double a = 2 * std::numbers::pi * y / 4096, b = 2 * std::numbers::pi * z / 4096;
  const double cy = std::cos(a), sy = std::sin(a), cz = std::cos(b), sz = std::sin(b);
  // This is the y matrix times the z matrix. With y = 1024 and z = 0 the rows are (0, 0, 1), (0,
  // 1, 0) and (-1, 0, 0).
  return {cy * cz, -cy * sz, sy, sz, cz, 0, -sy * cz, sy * sz, cy};
}

// Compares fixed-point elements with exact ones. The tolerance of 3 in 4096 leaves room for
// rounding in the module's integer arithmetic.
void expect_matrix(const std::array<s16, 9>& got, const std::array<double, 9>& want,
                   const std::string& what) {
  for (u32 k = 0; k < 9; k++) EXPECT_NEAR(got[k], 4096 * want[k], 3.0) << what << " element " << k;
}

// GoogleTest constructs a new fixture object for each test, so slots, objects and saves never
// carry over between tests. Inside one test they do, which is why the case loops below reset what
// they depend on.
class Vessels : public ::testing::Test, protected VesselWorld {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on a half-built
    // world.
    const auto built = build();
    ASSERT_TRUE(built.has_value()) << built.error();
  }
  // Calls the module and fails the test if the call reported an error. In that case call() returns
  // 0xDEADDEAD, which must not be taken for a routine's result.
  u32 run(u32 entry, std::initializer_list<u32> args = {}) {
    const u32 r = call(entry, args);
    EXPECT_EQ(last_error, "");
    return r;
  }
  // Word k of the slot's own state, read as signed; work(17, 1) is the word 84 bytes into slot 17.
  // What each word means depends on the actor that holds the slot.
  s32 work(u32 s, u32 k) const { return sword(slot(s) + kWork + 4 * k); }
  std::array<s32, 3> position(u32 s) const { return vec(slot(s) + kPosition); }
  void set_position(u32 s, s32 x, s32 y, s32 z) {
    set(slot(s) + kPosition, w(x));
    set(slot(s) + kPosition + 4, w(y));
    set(slot(s) + kPosition + 8, w(z));
  }
  // The last queued cylinder: owner, foot, height, radius.
  struct Cylinder {
    s32 owner;
    std::array<s32, 3> foot;
    s32 height, radius;
    bool operator==(const Cylinder&) const = default;
  };
  Cylinder last_cylinder() const {
    // The queue is a ring of 32 entries, and adding 31 under the mask steps back one from the
    // count. A count of 1 gives entry 0, and a count of 0 gives entry 31.
    const u32 i = (half(kCylinderCount) + 31) & 31;
    const u32 e = kCylinders + 24 * i;
    return {shalf(e), vec(e + 4), sword(e + 16), shalf(e + 20)};
  }
  std::array<s32, 3> saved_ferry() const {
    // The halves are read unsigned, so a saved coordinate above 32,767 would not turn negative.
    // The order is x, z, then the waypoint, unlike a place, which has y in the middle.
    return {half(kFerryPosition), half(kFerryPosition + 2), half(kFerryPosition + 4)};
  }
  std::array<s32, 3> waypoint(u32 k) const {
    // The zero in the middle keeps x at index 0 and z at index 2, as in a position.
    return {half(kWaypointsX + 2 * k), 0, half(kWaypointsZ + 2 * k)};
  }
  void set_waypoint(u32 k, u16 x, u16 z) {
    set_half(kWaypointsX + 2 * k, x);
    set_half(kWaypointsZ + 2 * k, z);
  }
  std::array<s32, 2> heading_entry(u32 k) const {
    // An entry is 8 bytes long, with x in the half at 0 and z in the half at 4.
    return {shalf(kHeadings + 8 * k), shalf(kHeadings + 8 * k + 4)};
  }
};

// The rotating pairs.
constexpr u32 kPairSlot = 17;

class Pairs : public Vessels {
 protected:
  // Object i gets a model of `quads` quads in a packet buffer of `room` quads; its first buffer
  // holds opaque quads (code 0x2C, tpage 0x1234) and its second a filler, each followed by a
  // guard of a quad's size.
  void give_model(u32 i, u16 quads, u16 room) {
    // Each object gets 0x1000 bytes, counted from the first rolling object, so i must not be below
    // kRolling. The first buffer and its guard must fit in 0x700 bytes, which allows at most 43
    // quads of room.
    const u32 model = kModelArea + 0x1000 * (i - O::kRolling);
    const u32 first = model + 0x100, second = first + 0x700;
    for (u32 k = 0; k < 56; k += 4) set(model + k, 0);
    // The model's quad count and its buffer size in bytes are set apart from each other, so a test
    // can make them disagree.
    set_half(model + 4, quads);
    set(model + 52, 40u * room);
    // Each word of the first buffer repeats its own index in all four bytes, so a quad copied to
    // the wrong place shows up. The second buffer's filler is the same throughout.
    for (u32 k = 0; k < 40u * room; k += 4) {
      set(first + k, 0x01010101u * (k / 4));
      set(second + k, 0xAAAAAAAA);
    }
    for (u32 q = 0; q < room; q++) {
      set(first + 40 * q + 4, 0x2C000000);
      // The loop writes these over the pattern: the code lands in byte 7 of the quad, the top byte
      // of its little-endian second word, and the texture page in the half at 22.
      set_half(first + 40 * q + 22, 0x1234);
    }
    // The two guards hold different words, so copying one quad too many would change the second
    // buffer's guard instead of leaving it looking the same.
    for (u32 k = 0; k < 40; k += 4) {
      set(first + 40 * room + k, 0xFEEDF00D);
      set(second + 40 * room + k, 0x5EC0D5EC);
    }
    set(object(i) + kModel, model);
    set(object(i) + kPackets, first);
    set(object(i) + kPackets + 4, second);
  }
  std::vector<u8> bytes(u32 a, u32 n) const { return {memory + a, memory + a + n}; }
  u32 packets(u32 i, u32 b) const { return word(object(i) + kPackets + 4 * b); }
};

TEST_F(Pairs, TheRollingPairsQuadsTurnTranslucentAndAreCopiedWhole) {
  struct Case {
    // Here expect is the smaller of quads and room: a model that claims 5 quads in a buffer for 2
    // must have just 2 changed.
    u16 quads, room, expect;
  } cases[] = {{3, 3, 3}, {0, 2, 0}, {5, 2, 2}};  // the last: more quads than the buffer holds
  for (const Case& c : cases) {
    // Clears the model and packet pointers, so it has to come before give_model.
    place_objects();
    give_model(O::kRolling, c.quads, c.room);
    give_model(O::kRolling + 1, 1, 1);
    // Covers the quads and the guard behind them; for 3 quads that is 120 + 40 bytes.
    const u32 span = 40u * c.room + 40;
    const auto untouched_first = bytes(packets(O::kRolling, 0), span);
    const auto untouched_second = bytes(packets(O::kRolling, 1), span);
    set(slot(kPairSlot) + kWork, 999);
    EXPECT_EQ(run(kPairStart, {0, kPairSlot}), 1u);
    // The start must replace the 999 planted in the angle word.
    EXPECT_EQ(work(kPairSlot, 0), 0);
    // The step per frame: 4096 / 16 makes a turn of 256 frames.
    EXPECT_EQ(work(kPairSlot, 1), 16);
    const u32 first = packets(O::kRolling, 0), second = packets(O::kRolling, 1);
    for (u32 q = 0; q < c.room; q++) {
      const bool made = q < c.expect;
      // 0x2E is 0x2C with the semi-transparency bit set. Quads past the expected count must keep
      // the opaque code and their old page.
      EXPECT_EQ(memory[first + 40 * q + 7], made ? 0x2E : 0x2C) << c.quads << " quad " << q;
      EXPECT_EQ(half(first + 40 * q + 22), made ? kTpage : 0x1234u) << c.quads << " quad " << q;
    }
    // The first buffer's quads overwrite the second's filler, and nothing past them changes.
    const auto now_first = bytes(first, span);
    const auto now_second = bytes(second, span);
    // Below 40 * expect the second buffer must equal the changed first one; from there on it must
    // equal its own snapshot. With 3 quads, bytes 0 to 119 are copies and 120 to 159 are the
    // guard.
    for (u32 k = 0; k < span; k++) {
      const u8 want = k < 40u * c.expect ? now_first[k] : untouched_second[k];
      ASSERT_EQ(now_second[k], want) << c.quads << " byte " << k;
      if (k >= 40u * c.expect) {
        // The first buffer is held to the same limit, so changing quads in place may not run over
        // either.
        ASSERT_EQ(now_first[k], untouched_first[k]) << c.quads << " byte " << k;
      }
    }
    EXPECT_EQ(memory[packets(O::kRolling + 1, 0) + 7], 0x2E);  // the pair's second object
    EXPECT_EQ(memory[packets(O::kRolling + 1, 1) + 7], 0x2E);
  }
}

TEST_F(Pairs, TheRebuildRestoresTranslucencyAndKeepsTheAngle) {
  give_model(O::kRolling, 2, 2);
  give_model(O::kRolling + 1, 2, 2);
  run(kPairStart, {0, kPairSlot});
  // Five frames of 16 bring the angle to 80, the value the rebuild has to leave alone.
  for (u32 f = 0; f < 5; f++) run(kPairUpdate, {0, kPairSlot});
  // The objects built anew: opaque quads again.
  give_model(O::kRolling, 2, 2);
  give_model(O::kRolling + 1, 2, 2);
  EXPECT_EQ(run(kRollingRebuild), 1u);
  for (const u32 i : {O::kRolling, O::kRolling + 1})
    for (u32 b = 0; b < 2; b++)
      for (u32 q = 0; q < 2; q++) EXPECT_EQ(memory[packets(i, b) + 40 * q + 7], 0x2E) << i;
  // Still 80: unlike the start, the rebuild does not reset the slot. The next update then goes on
  // to 96.
  EXPECT_EQ(work(kPairSlot, 0), 80);
  run(kPairUpdate, {0, kPairSlot});
  EXPECT_EQ(work(kPairSlot, 0), 96);
}

TEST_F(Pairs, TheRollingPairTurnsAboutTheVerticalOnceIn256Frames) {
  run(kPairStart, {0, kPairSlot});
  for (u32 f = 1; f <= 256; f++) {
    EXPECT_EQ(run(kPairUpdate, {0, kPairSlot}), 1u);
    // The angle wraps at 4096, so frame 255 gives 4080 and frame 256 gives 0.
    const s32 angle = static_cast<s32>(16 * f) & 0xFFF;
    ASSERT_EQ(work(kPairSlot, 0), angle) << f;
    // Checks the matrices every 32 frames, which is every 512 steps or 45 degrees, while the angle
    // itself is checked on each frame.
    if (f % 32 == 0) {
      for (const u32 i : {O::kRolling, O::kRolling + 1})
        expect_matrix(matrix_of(i), turn_yz(angle, 0), "frame " + std::to_string(f));
    }
  }
  EXPECT_EQ(work(kPairSlot, 0), 0);
}

TEST_F(Pairs, TheSpinningPairsKeepTheirPlacedHeadingAndTurnOnceIn512Frames) {
  struct Case {
    u32 kind;
    std::array<u32, 2> objects;
  } cases[] = {{1, {O::kSpinning, O::kSpinning + 1}}, {2, {O::kFixedFirst, O::kFixedSecond}}};
  for (const Case& c : cases) {
    // Zeroes the matrices again. Without this the second case would find the first pair still
    // turned, and the check at the end of the loop would fail.
    place_objects();
    // A placed x and z angle as well: the pair discards them.
    for (const u32 i : c.objects) {
      // If these angles were kept, the matrices would differ from turn_yz, which has only the
      // heading and the spin.
      set_half(object(i) + kRotation, 300);
      set_half(object(i) + kRotation + 4, 500);
    }
    set(slot(kPairSlot) + kWork, 1234);
    EXPECT_EQ(run(kPairStart, {1, kPairSlot}), 1u);
    EXPECT_EQ(work(kPairSlot, 0), 0);
    // Half the rolling pair's step, hence 512 frames for a turn.
    EXPECT_EQ(work(kPairSlot, 1), 8);
    for (u32 f = 1; f <= 512; f++) {
      EXPECT_EQ(run(kPairUpdate, {c.kind, kPairSlot}), 1u);
      const s32 angle = static_cast<s32>(8 * f) & 0xFFF;
      ASSERT_EQ(work(kPairSlot, 0), angle);
      if (f % 64 != 0) continue;
      for (const u32 i : c.objects) {
        // The expected heading comes from the kit's placement and not from the object, so an
        // update that altered the object's stored heading could not hide it.
        const s32 heading = area.placements[i].rotation[1];
        expect_matrix(matrix_of(i), turn_yz(heading, angle),
                      "kind " + std::to_string(c.kind) + " object " + std::to_string(i));
      }
    }
    EXPECT_EQ(work(kPairSlot, 0), 0);
    // The other pair's objects are not turned.
    const u32 other = c.kind == 1 ? O::kFixedFirst : O::kSpinning;
    // An all-zero matrix is what place_objects wrote, so it shows that no update has written to
    // the object.
    EXPECT_EQ(matrix_of(other), (std::array<s16, 9>{}));
  }
}

TEST_F(Pairs, AnAreaPastTheTablesTurnsNoObject) {
  set(kAreaIndex, 10);
  give_model(O::kRolling, 2, 2);
  run(kPairStart, {0, kPairSlot});
  run(kPairUpdate, {0, kPairSlot});
  run(kPairUpdate, {1, kPairSlot});
  // The quad is still opaque, so the start changed no packets for this area index.
  EXPECT_EQ(memory[packets(O::kRolling, 0) + 7], 0x2C);
  for (u32 i = 0; i < O::kCount; i++) {
    // The updates above are of kinds 0 and 1, which do not include the fixed pair.
    if (i == O::kFixedFirst || i == O::kFixedSecond) continue;
    EXPECT_EQ(matrix_of(i), (std::array<s16, 9>{})) << i;
  }
}

// The airship.
constexpr u32 kShip = 16;
// This is -640 in whole units, since 0x280000 is 640 * 4096.
constexpr s32 kShipHeight = -0x280000;
constexpr u32 c0 = O::kAirship;

class Airship : public Vessels {
 protected:
  // The four place halves overlap: the fraction half holds the low 16 bits of a 20.12 value and
  // the other half starts at bit 12. Bits 12 to 15 are therefore stored twice.
  void save_flight(u16 x_frac, s16 x, u16 z_frac, s16 z, u16 count) {
    set_half(kFlight, x_frac);
    set_half(kFlight + 2, static_cast<u16>(x));
    set_half(kFlight + 4, z_frac);
    set_half(kFlight + 6, static_cast<u16>(z));
    set_half(kFlight + 8, count);
  }
  std::array<s32, 5> flight() const {
    return {half(kFlight), shalf(kFlight + 2), half(kFlight + 4), shalf(kFlight + 6),
            half(kFlight + 8)};
  }
  // The save of a 20.12 place, by the rules: low 16 bits, then whole units.
  static std::array<s32, 5> save_of(s32 x, s32 z, s32 count) {
    // For x = 0x1234567 the halves are 0x4567 and 0x1234, with the digit 4 in both. The cast to
    // s16 makes whole units from 32,768 up come out negative.
    return {x & 0xFFFF, static_cast<s16>(x >> 12), z & 0xFFFF, static_cast<s16>(z >> 12), count};
  }
};

TEST_F(Airship, TheFirstVisitStartsAt18432AndMarksThePlaceSaved) {
  // A phase left by an earlier user of the slot, which the start must clear.
  set_half(slot(kShip) + kPhase, 3);
  EXPECT_EQ(run(kAirshipStart, {kShip}), 1u);
  // 0x4800000 is 18432 * 4096.
  EXPECT_EQ(position(kShip), (std::array<s32, 3>{0, kShipHeight, 0x4800000}));
  EXPECT_EQ(flight(), save_of(0, 0x4800000, 1));
  EXPECT_EQ(shalf(slot(kShip) + kPhase), 0);
  // 2896 is 4096 / sqrt(2) cut to an integer, so x and z together make a direction of about unit
  // length along the diagonal.
  EXPECT_EQ(vec(slot(kShip) + kDirection), (std::array<s32, 3>{2896, 0, 2896}));
  EXPECT_EQ(shalf(slot(kShip) + kSpeed), 1);
  // Two spins, each an angle followed by its step: the slow one gains 4 per frame and the fast one
  // 12.
  EXPECT_EQ((std::array<s32, 4>{work(kShip, 0), work(kShip, 1), work(kShip, 2), work(kShip, 3)}),
            (std::array<s32, 4>{0, 4, 0, 12}));
  // Its parts hang under its object 12; the objects after it do not.
  for (u32 k = 0; k < 12; k++) EXPECT_EQ(word(object(c0 + k) + kParent), object(c0 + 12)) << k;
  EXPECT_EQ(word(object(c0 + 12) + kParent), 0u);
  EXPECT_EQ(word(object(c0 + 13) + kParent), 0u);
}

TEST_F(Airship, ARestoredPlaceGrowsByItsBits12To15AndIsSavedAgainAtOnce) {
  struct Case {
    s32 x, z;  // the 20.12 place that was saved
  } cases[] = {{0x1234567, 0x0ABCDEF}, {0x3000FFF, 0x0F000}, {0x0000000, 0x7FFF000}};
  // The restore adds the whole units, shifted up by 12, to the 16-bit fraction, so the doubled
  // bits count twice: 0x1234000 + 0x4567 gives 0x1238567, which is 0x4000 more than was saved.
  for (const Case& c : cases) {
    const auto s = save_of(c.x, c.z, 1);
    save_flight(static_cast<u16>(s[0]), static_cast<s16>(s[1]), static_cast<u16>(s[2]),
                static_cast<s16>(s[3]), 1);
    run(kAirshipStart, {kShip});
    const s32 x = c.x + (c.x & 0xF000), z = c.z + (c.z & 0xF000);
    EXPECT_EQ(position(kShip), (std::array<s32, 3>{x, kShipHeight, z})) << c.x;
    // The start writes the grown place back, so a further start would grow it again. In the last
    // case z reaches 0x800E000, whose whole units no longer fit s16 and are saved as a negative
    // number.
    EXPECT_EQ(flight(), save_of(x, z, 1)) << c.x;
  }
}

TEST_F(Airship, ASavedXBeyondSixteenBitsComesBackNegativeAndIsWrappedByTheFirstUpdate) {
  set(kBlocksX, 32);  // 65,536 units across
  // 40000 * 4096 has zeros in bits 12 to 15, so the doubled bits add nothing and only the sign of
  // the whole units matters.
  const s32 saved = 40000 * 4096 + 0x800;
  save_flight(static_cast<u16>(saved), static_cast<s16>(saved >> 12), 0, 100, 1);
  set_flying(0, 0, 0);
  run(kAirshipStart, {kShip});
  // As s16, 40000 reads as -25536.
  const s32 restored = static_cast<s16>(40000) * 4096 + 0x800;
  EXPECT_LT(restored, 0);
  EXPECT_EQ(position(kShip)[0], restored);
  run(kAirshipUpdate, {kShip});
  // One width of 65,536 units turns -25536 back into 40000. The fraction 0x800 plus the drift of
  // 2896 is 4944, which carries into the next unit, so the object stands at 40001.
  const s32 x = restored + 2896 + (65536 << 12);
  EXPECT_EQ(position(kShip), (std::array<s32, 3>{x, kShipHeight, 100 * 4096 + 2896}));
  EXPECT_EQ(place_of(c0 + 12), (std::array<s32, 3>{x >> 12, -640, 100}));
  EXPECT_EQ(flight(), save_of(x, 100 * 4096 + 2896, 1));
}

TEST_F(Airship, ItHaltsOnlyForTheFlyingVehicleWithin768UnitsAndAbove576) {
  struct Case {
    // The limits are strict: 767 units away halts the ship and 768 does not, and a height of -577
    // counts as above 576 while -576 does not. Across the edge, 32700 and 100 are 168 apart in an
    // area 32,768 wide.
    const char* what;
    s32 blocks_x, ship_x, ship_z;  // whole units
    s32 flying_x, flying_y, flying_z;
    bool halts;
  } cases[] = {
      {"near and high", 16, 5000, 6000, 5767, -577, 6000, true},
      {"near at 576 up", 16, 5000, 6000, 5767, -576, 6000, false},
      {"768 away", 16, 5000, 6000, 5768, -2000, 6000, false},
      {"diagonal, root 707", 16, 5000, 6000, 5500, -600, 6500, true},
      {"above it", 16, 5000, 6000, 5000, -30000, 6000, true},
      {"across the edge", 16, 32700, 6000, 100, -700, 6000, true},
      {"65,536 apart in a wide area", 128, 196608, 1000, 0, -700, 1000, false},
  };
  // The wide area is 128 by 2 blocks, so it still uses the 256 table entries that build() filled.
  // Its width is 262,144 units, and the short way from 196608 to 0 is 65,536, a distance that
  // would look like 0 in 16 bits.
  for (const Case& c : cases) {
    set(kBlocksX, w(c.blocks_x));
    set(kBlocksZ, w(c.blocks_x == 128 ? 2 : 16));
    run(kAirshipStart, {kShip});
    // Set after the start, because from the second case on the start restores the place saved by
    // the case before.
    set_position(kShip, c.ship_x << 12, kShipHeight, c.ship_z << 12);
    set_flying(static_cast<s16>(c.flying_x), static_cast<s16>(c.flying_y),
               static_cast<s16>(c.flying_z));
    run(kAirshipUpdate, {kShip});
    EXPECT_EQ(shalf(slot(kShip) + kSpeed), c.halts ? 0 : 1) << c.what;
    // A halted ship does not move even on the frame that halts it, so the speed is decided before
    // the step is taken.
    const s32 step = c.halts ? 0 : 2896;
    EXPECT_EQ(position(kShip)[0], (c.ship_x << 12) + step) << c.what;
    EXPECT_EQ(position(kShip)[2], (c.ship_z << 12) + step) << c.what;
  }
}

TEST_F(Airship, HaltedItKeepsItsCylinderAndSaveWhileItsPartsTurn) {
  run(kAirshipStart, {kShip});
  set_position(kShip, 3000 << 12, kShipHeight, 4000 << 12);
  // The vehicle is 100 units off on both axes, about 141 away, and high enough to halt the ship.
  set_flying(3100, -900, 4100);
  std::array<s16, 9> fast{}, slow{};
  for (u32 f = 1; f <= 3; f++) {
    // With the count back at 0, a count of 1 after the update means exactly one cylinder per
    // frame.
    set_half(kCylinderCount, 0);
    run(kAirshipUpdate, {kShip});
    EXPECT_EQ(shalf(slot(kShip) + kSpeed), 0);
    EXPECT_EQ(position(kShip), (std::array<s32, 3>{3000 << 12, kShipHeight, 4000 << 12}));
    EXPECT_EQ(half(kCylinderCount), 1u);
    EXPECT_EQ(last_cylinder(), (Cylinder{kShip, {3000 << 12, kShipHeight, 4000 << 12}, 192, 384}));
    EXPECT_EQ(flight(), save_of(3000 << 12, 4000 << 12, 1));
    EXPECT_EQ(place_of(c0 + 12), (std::array<s32, 3>{3000, -640, 4000}));
    // The slow spin on part 5, the fast one on parts 0 to 3, both about the vertical.
    const s32 s = static_cast<s32>(4 * f), q = static_cast<s32>(12 * f);
    expect_matrix(matrix_of(c0 + 5), turn_yz(s, 0), "slow part");
    for (u32 k = 0; k < 4; k++) expect_matrix(matrix_of(c0 + k), turn_yz(q, 0), "fast part");
    // The comparison starts from zero matrices and then uses the last frame's, so a part that
    // stopped turning would fail here.
    EXPECT_NE(matrix_of(c0), fast);
    EXPECT_NE(matrix_of(c0 + 5), slow);
    fast = matrix_of(c0);
    slow = matrix_of(c0 + 5);
  }
  EXPECT_EQ(matrix_of(c0 + 4), (std::array<s16, 9>{}));  // part 4 does not turn
}

TEST_F(Airship, CruisingItDriftsAUnitAlongTheDiagonalAndWrapsAtTheEdges) {
  run(kAirshipStart, {kShip});
  // A vehicle at height 0 is too low to halt the ship, wherever it is.
  set_flying(0, 0, 0);
  // The ship is 1096 short of the edge in 20.12, so one step of 2896 carries it over and leaves x
  // at 1800.
  const s32 x0 = (32767 << 12) + 3000, z0 = 0x4800000;
  set_position(kShip, x0, kShipHeight, z0);
  run(kAirshipUpdate, {kShip});
  const s32 x = x0 + 2896 - (32768 << 12);
  EXPECT_EQ(position(kShip), (std::array<s32, 3>{x, kShipHeight, z0 + 2896}));
  // The cylinder must be queued at the wrapped place, not at the one past the edge.
  EXPECT_EQ(last_cylinder().foot, position(kShip));
}

// On a resume the objects come back unlinked; the link routine joins them again and the slot
// carries on where it was.
TEST_F(Vessels, AResumeLinksTheObjectsAgainAndTheSlotsCarryOn) {
  constexpr u32 kBoat = 15;
  // Must be set before the ferry's start: with 205 it sails, with 204 it lies parked and writes no
  // headings.
  set_half(kVar0, 205);
  run(kAirshipStart, {kShip});
  run(kFerryStart, {kBoat});
  for (u32 f = 0; f < 3; f++) {
    run(kAirshipUpdate, {kShip});
    run(kFerryUpdate, {kBoat});
  }
  // Whole slots are copied, so a link routine that touched any byte of them would be noticed.
  const std::vector<u8> ship(memory + slot(kShip), memory + slot(kShip) + kSlotBytes);
  const std::vector<u8> boat(memory + slot(kBoat), memory + slot(kBoat) + kSlotBytes);
  // Clears the parent links, as when the objects are loaded afresh.
  place_objects();
  EXPECT_EQ(run(kAirshipLink), 1u);
  EXPECT_EQ(run(kFerryLink), 1u);
  for (u32 k = 0; k < 12; k++) {
    EXPECT_EQ(word(object(O::kAirship + k) + kParent), object(O::kAirship + 12));
  }
  for (u32 k = 1; k <= 4; k++) EXPECT_EQ(word(object(O::kFerry - k) + kParent), object(O::kFerry));
  // Linking may change the objects only. A start in its place would reset the angles and the
  // heading index.
  EXPECT_EQ(std::vector<u8>(memory + slot(kShip), memory + slot(kShip) + kSlotBytes), ship);
  EXPECT_EQ(std::vector<u8>(memory + slot(kBoat), memory + slot(kBoat) + kSlotBytes), boat);
  run(kAirshipUpdate, {kShip});
  run(kFerryUpdate, {kBoat});
  EXPECT_EQ(work(kShip, 0), 16);  // the fourth frame of the slow spin
  EXPECT_EQ(work(kBoat, 1), 4);   // the fourth heading written
}

// The ferry.
constexpr u32 kFerry = 15;
constexpr u32 d0 = O::kFerry;

class Ferry : public Vessels {
 protected:
  void set_var0(u16 v) { set_half(kVar0, v); }
  // Writes a saved place together with its flag. Without the flag the start ignores the place and
  // begins at waypoint 0.
  void save_route(u16 x, u16 z, u16 waypoint) {
    set_half(kFerryPosition, x);
    set_half(kFerryPosition + 2, z);
    set_half(kFerryPosition + 4, waypoint);
    set_half(kFerrySaved, 1);
  }
  // A buffer entry or bow along (dx, dz): the library's normalisation keeps a unit length to
  // within one per cent and the direction to a tenth of a degree.
  static void expect_along(std::array<s32, 2> v, double dx, double dz, const std::string& what) {
    EXPECT_NEAR(std::hypot(v[0], v[1]), 4096.0, 32.0) << what;
    // The remainder folds the difference into -pi to pi, so two directions just either side of the
    // -x axis compare as close and not as a full turn apart.
    const double off =
        std::remainder(std::atan2(v[1], v[0]) - std::atan2(dz, dx), 2 * std::numbers::pi);
    EXPECT_NEAR(off, 0.0, 0.002) << what;
  }
  // Fills the heading buffer and the bow with (dx, dz) and sets the speed.
  void aim(s16 dx, s16 dz, s16 speed) {
    // With all 32 entries alike, the hull's direction does not depend on which entry the next
    // frame reads.
    for (u32 k = 0; k < 32; k++) {
      set_half(kHeadings + 8 * k, static_cast<u16>(dx));
      set_half(kHeadings + 8 * k + 4, static_cast<u16>(dz));
    }
    set(slot(kFerry) + kDirection, w(dx));
    set(slot(kFerry) + kDirection + 4, 0);
    set(slot(kFerry) + kDirection + 8, w(dz));
    set_half(slot(kFerry) + kSpeed, static_cast<u16>(speed));
  }
};

TEST_F(Ferry, ParkedItLiesAtItsSpotAndStillSavesAndQueuesEveryFrame) {
  set_var0(204);
  set_half(slot(kFerry) + kPhase, 2);
  EXPECT_EQ(run(kFerryStart, {kFerry}), 1u);
  // In whole units this is x = 3456 and z = 29312, on the ground.
  const std::array<s32, 3> spot{0xD80000, kGround << 12, 0x7280000};
  EXPECT_EQ(position(kFerry), spot);
  EXPECT_EQ(shalf(slot(kFerry) + kSpeed), 0x4000);
  EXPECT_EQ(shalf(slot(kFerry) + kPhase), 0);
  expect_matrix(matrix_of(d0), turn_yz(0, 0), "identity");
  for (u32 k = 1; k <= 4; k++) EXPECT_EQ(word(object(d0 - k) + kParent), object(d0)) << k;
  EXPECT_EQ(word(object(d0 - 5) + kParent), 0u);
  set(slot(kFerry) + kDirection, 77);
  for (u32 f = 0; f < 3; f++) {
    // Reset on each frame, so the check below proves one cylinder per update even while the ferry
    // is parked.
    set_half(kCylinderCount, 0);
    EXPECT_EQ(run(kFerryUpdate, {kFerry}), 1u);
    EXPECT_EQ(position(kFerry), spot);
    EXPECT_EQ(place_of(d0), (std::array<s32, 3>{3456, kGround, 29312}));
    EXPECT_EQ(saved_ferry()[0], 3456);
    EXPECT_EQ(saved_ferry()[1], 29312);
    EXPECT_EQ(half(kCylinderCount), 1u);
    // The foot lies 48 units below the ferry's position, at y = 24, since y grows downward.
    EXPECT_EQ(last_cylinder(),
              (Cylinder{kFerry, {0xD80000, (kGround + 48) << 12, 0x7280000}, 176, 128}));
  }
  // The planted 77 survives, which shows that a parked ferry does not compute a bow.
  EXPECT_EQ(sword(slot(kFerry) + kDirection), 77);  // no steering
  // Neither a start nor a stop of the wake is called while parked.
  EXPECT_EQ(word(kWakeStarts) + word(kWakeStops), 0u);
  // The parked place is written on each frame but not marked as saved, so a later route does not
  // begin from it.
  EXPECT_EQ(half(kFerrySaved), 0u);
}

TEST_F(Ferry, ARouteStartsAtItsSavedPlaceOrAtTheFirstWaypoint) {
  struct Case {
    const char* what;
    bool saved;
    u16 x, z, waypoint;
    std::array<s32, 2> at;
    s32 sailing_to;
  } cases[] = {
      {"first route", false, 0, 0, 0, {}, 1},  // at waypoint 0 already: the next one
      {"saved", true, 16000, 17000, 3, {16000, 17000}, 3},
      {"saved waypoint out of range", true, 16000, 17000, 0xFFFF, {16000, 17000}, 7},
  };
  for (const Case& c : cases) {
    // The case before left the flag set, and a first route needs it clear.
    set_half(kFerrySaved, 0);
    if (c.saved) save_route(c.x, c.z, c.waypoint);
    set_var0(205);
    EXPECT_EQ(run(kFerryStart, {kFerry}), 1u);
    const auto first = waypoint(0);
    const std::array<s32, 2> at = c.saved ? c.at : std::array<s32, 2>{first[0], first[2]};
    EXPECT_EQ(position(kFerry), (std::array<s32, 3>{at[0] << 12, kGround << 12, at[1] << 12}))
        << c.what;
    EXPECT_EQ(half(kFerrySaved), 1u) << c.what;
    // The first route stands on waypoint 0, a distance of 0, and so already makes for 1. A saved
    // waypoint of 0xFFFF becomes 7, which keeps the index inside the table of eight.
    EXPECT_EQ(work(kFerry, 0), c.sailing_to) << c.what;
    // Words 1 and 2 are the write and read positions in the ring of 32 headings. Reading one entry
    // ahead of writing means that a heading is used 31 frames after it was written.
    EXPECT_EQ(work(kFerry, 1), 0) << c.what;
    EXPECT_EQ(work(kFerry, 2), 1) << c.what;
    const auto to = waypoint(static_cast<u32>(c.sailing_to));
    expect_along(heading_entry(0), to[0] - at[0], to[2] - at[1], c.what);
    // The whole ring is filled with the first direction, so the early frames read a valid heading
    // before any bow comes round.
    for (u32 k = 1; k < 32; k++) EXPECT_EQ(heading_entry(k), heading_entry(0)) << c.what << k;
    EXPECT_EQ(sword(slot(kFerry) + kDirection), heading_entry(1)[0]);
    EXPECT_EQ(sword(slot(kFerry) + kDirection + 8), heading_entry(1)[1]);
  }
}

TEST_F(Ferry, WithinSevenUnitsStraightItTakesTheNextWaypoint) {
  struct Case {
    s32 dx, dz;
    bool next;
  } cases[] = {{7, 0, true}, {0, -7, true}, {8, 0, false},
               {5, 5, true}, {6, 5, true},  {6, 6, false}};
  // The whole part of the distance decides: (5, 5) is 7.07 and (6, 5) is 7.81, and both count as
  // 7, while (6, 6) is 8.49 and does not.
  for (const Case& c : cases) {
    const auto p = waypoint(2);
    save_route(static_cast<u16>(p[0] + c.dx), static_cast<u16>(p[2] + c.dz), 2);
    set_var0(205);
    run(kFerryStart, {kFerry});
    EXPECT_EQ(work(kFerry, 0), c.next ? 3 : 2) << c.dx << "," << c.dz;
  }
}

TEST_F(Ferry, TheDistanceIsTakenStraightAndTheDirectionTheShortWayRound) {
  set_waypoint(5, 3, 9000);
  save_route(32764, 9000, 5);  // 7 units from the waypoint across the edge, 32,761 straight
  set_var0(205);
  run(kFerryStart, {kFerry});
  // Waypoint 5 is not taken, although it is only 7 units off across the edge, because the straight
  // distance is 32,761.
  EXPECT_EQ(work(kFerry, 0), 5);
  expect_along(heading_entry(0), 1, 0, "across the edge");  // toward +x, the short way
}

TEST_F(Ferry, TheSpeedFollowsTheFlyingVehicleAndTheWakeFollowsTheSpeed) {
  // Three rules show in the cases. Closer than 256 and no higher than 191, the speed drops to 0 at
  // once. From 256 to 767 it loses 0x100, not going below 0. From 768 on, or with the vehicle
  // higher than 191, it gains 0x200 up to 0x4000.
  struct Case {
    const char* what;
    s16 speed;
    s32 r;  // the flying vehicle this far along +x from the ferry's new place
    s16 flying_y;
    s16 moved, after;
    bool wake;
  } cases[] = {
      {"within 256, low", 0x4000, 255, -191, 4, 0, false},
      {"at 256, low", 0x4000, 256, -191, 4, 0x3F00, true},
      {"slowing stops at 0", 0x0100, 300, 0, 0, 0, false},
      {"at 768", 0x3000, 768, 0, 3, 0x3200, true},
      {"top speed", 0x3F00, 2000, 0, 3, 0x4000, true},
      {"above 191, close", 0x1000, 10, -192, 1, 0x1200, true},
      {"0x1000 moves a unit, no wake", 0x1100, 500, 0, 1, 0x1000, false},
      {"just above 0x1000", 0x0F00, 5000, 0, 0, 0x1100, true},
  };
  for (const Case& c : cases) {
    set_var0(205);
    save_route(10000, 10000, 0);
    // Far ahead on +x, so steering keeps the bow where aim() puts it.
    set_waypoint(0, 20000, 10000);
    run(kFerryStart, {kFerry});
    aim(4096, 0, c.speed);
    set(kWakeStarts, 0);
    set(kWakeStops, 0);
    // The step is the speed before the update, shifted down by 12: 0x3F00 moves 3 units although
    // the speed then becomes 0x4000. The vehicle's distance is measured from the place after the
    // step.
    const s32 x = 10000 + c.moved;
    set_flying(static_cast<s16>(x + c.r), c.flying_y, 10000);
    EXPECT_EQ(run(kFerryUpdate, {kFerry}), 1u);
    EXPECT_EQ(position(kFerry)[0], x << 12) << c.what;
    EXPECT_EQ(shalf(slot(kFerry) + kSpeed), c.after) << c.what;
    // The wake follows the new speed and needs more than 0x1000: 0x0F00 rises to 0x1100 and starts
    // it, while 0x1100 falls to 0x1000 and stops it.
    EXPECT_EQ(word(kWakeStarts), c.wake ? 1u : 0u) << c.what;
    EXPECT_EQ(word(kWakeStops), c.wake ? 0u : 1u) << c.what;
    EXPECT_EQ(sword(kWakeGroup), 19) << c.what;
  }
}

TEST_F(Ferry, TheWakeStartsAtTheHullWithItsHeading) {
  struct Case {
    s16 dx, dz;
    // Heading 0 points along -z, and a quarter turn of 1024 points along +x.
    s32 heading;
  } cases[] = {{4096, 0, 1024}, {0, -4096, 0}, {0, 4096, 2048}, {-4096, 0, 3072}};
  for (const Case& c : cases) {
    set_var0(205);
    save_route(10000, 10000, 0);
    // Puts the waypoint 5120 units straight ahead, so the bow stays on the aimed direction during
    // the update.
    set_waypoint(0, static_cast<u16>(10000 + 5 * c.dx / 4), static_cast<u16>(10000 + 5 * c.dz / 4));
    run(kFerryStart, {kFerry});
    aim(c.dx, c.dz, 0x4000);
    set_flying(0, 0, 0);
    run(kFerryUpdate, {kFerry});
    const s32 x = 10000 + 4 * c.dx / 4096, z = 10000 + 4 * c.dz / 4096;
    EXPECT_EQ(place_of(d0), (std::array<s32, 3>{x, kGround, z}));
    EXPECT_EQ(shalf(kWakePosition), x);
    EXPECT_EQ(shalf(kWakePosition + 2), kGround);
    EXPECT_EQ(shalf(kWakePosition + 4), z);
    // Masked to one turn, so an angle that differs by whole turns of 4096 still matches.
    EXPECT_EQ(half(kWakeAngles + 2) & 0xFFF, static_cast<u32>(c.heading)) << c.dx << "," << c.dz;
    EXPECT_EQ(shalf(kWakeAngles), 0);
    EXPECT_EQ(shalf(kWakeAngles + 4), 0);
    // The hull's matrix turns its forward axis (z, reversed) along the bow.
    const auto m = matrix_of(d0);
    // The third column of the matrix is the model's z axis. For a bow along -z it is (0, 0, 4096),
    // which is no turn at all.
    EXPECT_NEAR(m[2], c.dx, 2.0);
    EXPECT_NEAR(m[8], -c.dz, 2.0);
    EXPECT_NEAR(m[4], 4096, 4.0);
  }
}

TEST_F(Ferry, AFreshRouteKeepsItsFirstDirectionFor31Frames) {
  set_var0(205);
  save_route(10000, 10000, 0);
  set_waypoint(0, 14000, 10000);  // straight along +x
  run(kFerryStart, {kFerry});
  // Moved after the start, when the ring is already full of +x; only the bow can react to it.
  set_waypoint(0, 10000, 6000);  // now the bow turns toward -z
  set_flying(0, 0, 0);
  const std::array<s32, 2> fill = heading_entry(1);
  expect_along(fill, 1, 0, "the first direction");
  std::vector<std::array<s32, 2>> bows;
  auto before = position(kFerry);
  // 40 frames cover the 31 with the first direction and nine that follow stored bows.
  for (u32 f = 1; f <= 40; f++) {
    run(kFerryUpdate, {kFerry});
    const auto now = position(kFerry);
    const s32 mx = now[0] - before[0], mz = now[2] - before[2];
    bows.push_back({sword(slot(kFerry) + kDirection), sword(slot(kFerry) + kDirection + 8)});
    if (f <= 31) {
      EXPECT_EQ(mx, 4 * fill[0]) << f;
      EXPECT_EQ(mz, 4 * fill[1]) << f;
    } else {
      // Frame 32 moves along bows[0], the bow that frame 1 computed. The cast matches the ring,
      // which keeps the components as 16-bit halves.
      EXPECT_EQ(mx, 4 * static_cast<s16>(bows[f - 32][0])) << f;
      EXPECT_EQ(mz, 4 * static_cast<s16>(bows[f - 32][1])) << f;
    }
    before = now;
  }
  // bows[30] is the bow after frame 31, the last frame on which the hull still went along +x.
  EXPECT_LT(bows[30][1], -1000);  // the bow had turned well before the hull followed
}

TEST_F(Ferry, AVariablePassing204WithTheMapOpenStartsTheRouteOnThatFrame) {
  set_var0(204);
  run(kFerryStart, {kFerry});
  run(kFerryUpdate, {kFerry});
  // Words a parked start never set.
  set(slot(kFerry) + kWork, 6);
  set(slot(kFerry) + kWork + 4, 1000);
  set(slot(kFerry) + kWork + 8, -5);
  // The three words planted above would index outside the ring if the route used them, so the
  // update has to initialise them itself on this frame.
  set_var0(205);
  EXPECT_EQ(run(kFerryUpdate, {kFerry}), 1u);
  const auto first = waypoint(0);
  // The frame that starts the route only places the ferry at the first waypoint; it does not move
  // yet.
  EXPECT_EQ(position(kFerry), (std::array<s32, 3>{first[0] << 12, kGround << 12, first[2] << 12}));
  EXPECT_EQ(half(kFerrySaved), 1u);
  EXPECT_EQ(work(kFerry, 0), 1);
  EXPECT_EQ(work(kFerry, 1), 0);
  EXPECT_EQ(work(kFerry, 2), 1);
  set_flying(0, 0, 0);
  run(kFerryUpdate, {kFerry});
  EXPECT_EQ(work(kFerry, 1), 1);
  EXPECT_EQ(work(kFerry, 2), 2);
  // The first step uses entry 1, the read position that the start set, and the full speed of 4
  // units.
  EXPECT_EQ(position(kFerry)[0], (first[0] << 12) + 4 * heading_entry(1)[0]);
}

TEST_F(Ferry, ASailingFerryRoundsItsEightWaypointsInOrder) {
  // Eight waypoints 1,024 units apart across an area of 8,192: from 7 the way back to 0 crosses
  // the edge. (A route whose legs turn needs legs far longer than 4,000 frames allow: the hull's
  // lag lets it pass such a waypoint tens of units wide and circle it.)
  set_area(4, 16);
  wkit::set_line_route(area.tables, 512, 16000, 1024);
  // set_line_route changes the host's copy of the tables, so they must be written to the module's
  // memory again before the ferry starts.
  install_tables();
  set_var0(205);
  set_flying(0, 0, 0);
  run(kFerryStart, {kFerry});
  const std::array<s32, 2> fill = heading_entry(1);
  std::vector<std::array<s32, 2>> bows;
  std::vector<s32> reached;
  auto before = position(kFerry);
  // k_before is the whole part of the speed before a frame, because the update moves first and
  // changes the speed afterwards.
  s32 sailing_to = work(kFerry, 0), k_before = shalf(slot(kFerry) + kSpeed) >> 12;
  for (u32 f = 1; f <= 4000; f++) {
    ASSERT_EQ(run(kFerryUpdate, {kFerry}), 1u);
    const auto now = position(kFerry);
    const s32 to = work(kFerry, 0);
    if (to != sailing_to) {
      ASSERT_EQ(to, (sailing_to + 1) & 7) << f;
      const auto p = waypoint(static_cast<u32>(sailing_to));
      // Measured at the place before this frame's step. The limit is 8 and not 7 because distances
      // such as 7.81 still count as 7.
      ASSERT_LE(std::hypot((before[0] >> 12) - p[0], (before[2] >> 12) - p[2]), 8.0) << f;
      reached.push_back(sailing_to);
      sailing_to = to;
    }
    // The hull moves along the bow of 31 frames before; the place is kept every frame.
    const std::array<s32, 2> bow = bows.size() >= 31 ? bows[bows.size() - 31] : fill;
    const s32 across = 8192 << 12, mx = now[0] - before[0];
    // A fall in x of more than half the width can only be a wrap, since a step is a few units, so
    // the width is added back before comparing.
    ASSERT_EQ(mx < -across / 2 ? mx + across : mx, static_cast<s16>(bow[0]) * k_before) << f;
    ASSERT_EQ(now[2] - before[2], static_cast<s16>(bow[1]) * k_before) << f;
    bows.push_back({sword(slot(kFerry) + kDirection), sword(slot(kFerry) + kDirection + 8)});
    ASSERT_EQ(saved_ferry(), (std::array<s32, 3>{now[0] >> 12, now[2] >> 12, to})) << f;
    ASSERT_EQ(place_of(d0), (std::array<s32, 3>{now[0] >> 12, kGround, now[2] >> 12})) << f;
    before = now;
    k_before = shalf(slot(kFerry) + kSpeed) >> 12;
  }
  // The ferry first sails to 1, so nine arrivals make a full round of 1 to 7 and 0, then 1 again.
  // At 4 units a frame, 4000 frames cover about 15 legs of 1,024.
  ASSERT_GE(reached.size(), 9u);
  for (u32 k = 0; k < reached.size(); k++) EXPECT_EQ(reached[k], static_cast<s32>(k + 1) & 7);
}

}  // namespace
}  // namespace worldmap_vessels_test
