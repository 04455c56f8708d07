// The flying vehicle and its rotors: the saved place, the start and resume by vehicle kind,
// movement mode and world-map mode, the frame's end work, the boardings, the climb that waits
// for the camera, the surface settle, both landings with their touch-downs, and the rotors'
// spin-up and spin-down; over the real slots, walking and terrain of the vehicles module.
#include <algorithm>

#include "mode/global_addresses.h"
#include "tests/worldmap/party/worldmap_party_fixture.h"
#include "worldmap/global_addresses.h"
#include "worldmap_flying_ids.h"

namespace worldmap_flying_test {
namespace {

using namespace worldmap_party_test;

// Addresses of game globals. The first holds a pointer, which SetUp aims at the object table at
// kObjects; the second holds the world-map mode index, which picks the scripted phases in
// StartInTheScriptedModes.
constexpr u32 kObjectsGlobal = game_globals::worldmap_objects,
              kModeIndex = game_globals::worldmap_mode_index;
constexpr u32 kObjects = 0x80040000;  // four 84-byte objects
constexpr u32 kObjectBytes = 84;
// The saved place is four consecutive halfwords, so the heading at kReturn + 18 directly follows z
// at kReturn + 16.
constexpr u32 kSaved = kReturn + 12;  // s16 x, y, z, u16 heading
constexpr u32 kSavedHeading = kReturn + 18;
constexpr u32 kMusicSeq = game_globals::mode_music_seq, kMusic = game_globals::worldmap_music,
              kMusicFile = game_globals::worldmap_music_file;
constexpr u32 kFlightMusic = game_globals::worldmap_flight_music,
              kFlightMusicFile = game_globals::worldmap_flight_music_file;
constexpr u32 kVector = 0x80041000;
// The aboard bit lies above the 0x1FFF kind mask, so flags of 0x4003 mean kind 3 with the party
// aboard.
constexpr u16 kAboard = 0x4000;
// Ground cells are 128 units wide: z = 1088 is the middle of row 8, which runs from 1024 to 1152.
// The heading test relies on that 64-unit distance to the row's north edge.
constexpr s32 kX = 1024, kZ = 1088;  // the parked vehicle, whole units
// Height grows downward and a unit is 4096, so this is 480 units above level zero, the height at
// which the climb stops.
constexpr s32 kFlightY = -0x1E0000;

// Slot 7's and slot 8's words.
constexpr u32 kWait = 2, kRequestWord = 4, kPhase = 32, kY = 44, kSpeed = 74, kBoarded = 116;
// kFlightStarted is a word the climb clears when it ends. kGoalY is the height that the settle and
// the landings move toward.
constexpr u32 kGoalY = 104, kExitHeading = 120, kRouteIndex = 124, kFlightStarted = 100;

// One 32-byte record of kRunFlying, widened to host integers. The entry updates slot 7 and then
// slot 8 in each frame, so a request the vehicle posts to the rotors shows in the same record.
struct RunFrame {
  u32 result;
  s32 phase, y, rotor_phase;
  std::array<s32, 2> spin, angle;
};

// Fixture for the flying cases. It keeps a host copy of the saved vehicle state, writes it to game
// memory through put_flying, and reads results back from game memory, so a check never compares
// the host copy with itself. Most cases reach their starting state through parked or at_height,
// then drive slot 7 with requests and updates.
class Flying : public WorldmapParty {
 protected:
  // The base fixture goes first, since the values below refine its world. The two music tracks get
  // different sources and files, so a logged replacement shows which one was chosen.
  void SetUp() override {
    WorldmapParty::SetUp();
    set(kObjectsGlobal, kObjects);
    set_half(kObjectCount, 4);
    // Clears the table a word at a time: 4 objects of 84 bytes are 336 bytes, a whole number of
    // words, so the loop neither stops short nor runs past the fourth object.
    for (u32 b = 0; b < 4 * kObjectBytes; b += 4) set(kObjects + b, 0);
    set(kMusicSeq, 0x55);
    set(kMusic, 0x80071111), set(kMusicFile, 12);
    set(kFlightMusic, 0x80072222), set(kFlightMusicFile, 13);
    set(kModeIndex, 1);
    set_party(true);
  }
  // An absent third member is 0xFF in the first list and must go with a party count of 2; the
  // boarding and touch-down cases depend on both agreeing.
  void set_party(bool third) {
    party({{0, 1, static_cast<u8>(third ? 2 : 0xFF)}, {0, 0, 0}, {0, 1, 2}});
    set(kPartyCount, third ? 3 : 2);
  }
  // Changes only the place in the host copy, then writes the whole state again. The kind set
  // earlier therefore survives, but anything the game has since stored in those bytes is replaced
  // by the host copy.
  void saved_place(s16 x, s16 y, s16 z, u16 heading = 0) {
    flying.x = x, flying.y = y, flying.z = z, flying.heading = heading;
    put_flying();
  }
  // Flags as the game data holds them: the kind and the aboard bit.
  void kind(u16 flags) {
    // Splits raw flags into the two fields of the state: 0x4004 gives kind 4 and aboard true,
    // while 0x4000 gives kind 0 and aboard true, which still counts as no vehicle.
    flying.kind = flags & 0x1FFF;
    flying.aboard = (flags & kAboard) != 0;
    put_flying();
  }
  void put_flying() {
    for (const auto& [address, bytes] : flying.runs()) put(address, bytes);
  }
  // Reads game memory, not the host copy, so it shows what the game's own save wrote.
  std::array<s16, 3> saved() const { return {shalf(kSaved), shalf(kSaved + 2), shalf(kSaved + 4)}; }
  u16 flags() const { return half(kReturnFlags); }
  static u32 object(s32 i) { return kObjects + kObjectBytes * static_cast<u32>(i); }
  // The object's first halfword is its hidden flag: 1 hides it, 0 shows it.
  s16 object_hidden(s32 i) const { return shalf(object(i)); }
  // Nine halfwords at +32, row by row, with 4096 standing for 1. Element 4 is the middle of the
  // diagonal.
  std::array<s16, 9> matrix(s32 i) const {
    std::array<s16, 9> m{};
    for (u32 k = 0; k < 9; k++) m[k] = shalf(object(i) + 32 + 2 * k);
    return m;
  }
  // Reads a full word of slot 7. The phase, the speed and the request are halfwords and go through
  // their own readers, since a word read would take in the neighbouring halfword.
  s32 v(u32 offset) const { return sword(slot(7) + offset); }
  void set_v(u32 offset, s32 value) { set(slot(7) + offset, w(value)); }
  void set_v_half(u32 offset, s16 value) { set_half(slot(7) + offset, static_cast<u16>(value)); }
  u32 footprints() const { return word(kFootprintCount); }
  // A kind-k vehicle parked at (kX, kZ) on the flat ground, started in movement mode 1.
  void parked(u16 k) {
    // Kind, place and movement mode must be in memory before the start, which reads them all. A
    // start in mode 1 puts the vehicle on the ground with nobody boarded but leaves the phase as
    // it was, so phase 1 is set by hand. The log is cleared last to drop the object links that the
    // rotors' start records.
    kind(k);
    saved_place(kX, 0, kZ);
    set(kMovementMode, 1);
    ASSERT_EQ(call(kFlyingStart, {7}), 1u);
    set_v_half(kPhase, 1);
    call(kRotorsStart, {8});
    clear_log();
  }
  // The vehicle in phase `phase` at height y over (kX, kZ).
  void at_height(s16 phase, s32 y) {
    // Phase and height are written after parked, because the start inside it would put the height
    // back on the ground. The movement mode stays 1 whatever the phase.
    parked(3);
    set_v_half(kPhase, phase);
    set_v(kY, y);
  }
  // A request word holds one code at a time and is taken by the update, so each boarding needs its
  // own frame; a second request posted before the update would be refused.
  void board(s32 times) {
    for (s32 i = 0; i < times; i++) {
      ASSERT_EQ(call(kRequest, {7, 4}), 1u);
      call(kFlyingUpdate, {7});
    }
  }
  // Runs all frames in one call and then decodes the records. The limit of 640 frames keeps the
  // output to 20480 bytes from kStates. Slot state carries over, so a second run continues where
  // the first ended.
  std::vector<RunFrame> run(u32 frames) {
    EXPECT_LE(frames, 640u);
    call(kRunFlying, {frames, kStates});
    std::vector<RunFrame> out;
    for (u32 f = 0; f < frames; f++) {
      const u32 r = kStates + kFlyingRecordBytes * f;
      out.push_back({word(r),
                     sword(r + 4),
                     sword(r + 8),
                     sword(r + 12),
                     {sword(r + 16), sword(r + 20)},
                     {sword(r + 24), sword(r + 28)}});
    }
    return out;
  }
  // Shared by kind and saved_place; each changes its own fields and writes the whole state out.
  kit::FlyingVehicleState flying;
  std::vector<s16> requests(std::initializer_list<s32> slots) const {
    std::vector<s16> out;
    for (const s32 s : slots) out.push_back(request(s));
    return out;
  }
};

// The save keeps the low 16 bits of the whole units and the load sign-extends them. For example,
// 40000 is stored as -25536 and comes back as -25536 units, while -32769 wraps to 32767.
TEST_F(Flying, SavedPlaceKeepsSixteenBitsAndSignExtends) {
  struct Case {
    s32 units, stored;
  };
  for (const Case& c : {Case{5, 5}, Case{-3, -3}, Case{32767, 32767}, Case{40000, 40000 - 65536},
                        Case{-32769, 32767}, Case{0x12345, 0x2345}}) {
    set(kVector, w(c.units * kUnit + 0x7FF));  // fractions are dropped
    set(kVector + 4, w(-c.units * kUnit));
    set(kVector + 8, w(c.units * kUnit));
    // The added fraction also checks rounding on negatives: -3 units plus 0x7FF must store -3, as
    // an arithmetic shift gives, and not -2, as division toward zero would.
    call(kFlyingSave, {kVector});
    EXPECT_EQ(saved(), (std::array<s16, 3>{static_cast<s16>(c.stored),
                                           static_cast<s16>(-c.units * kUnit >> 12),
                                           static_cast<s16>(c.stored)}))
        << c.units;
    call(kFlyingLoad, {kVector});
    EXPECT_EQ(sword(kVector), c.stored * kUnit) << c.units;
    EXPECT_EQ(sword(kVector + 8), c.stored * kUnit) << c.units;
  }
}

// Kind 0 answers 3 even with the aboard bit set, and kind 5 answers 1 but leaves the speed alone.
// The 77 written beforehand tells an untouched speed from one that was set. The heading is loaded
// in every case, with or without a vehicle.
TEST_F(Flying, StartByKindGivesSpeedAndResult) {
  struct Case {
    u16 flags;
    u32 result;
    s16 speed;
  };
  for (const Case& c : {Case{0, 3, 77}, Case{0x4000, 3, 77}, Case{1, 1, 12}, Case{2, 1, 12},
                        Case{3, 1, 32}, Case{0x4004, 1, 32}, Case{5, 1, 77}}) {
    saved_place(100, -7, 200, 512);
    set_v_half(kSpeed, 77);
    set_half(object(0), 1);
    kind(c.flags);
    set(kMovementMode, 1);
    EXPECT_EQ(call(kFlyingStart, {7}), c.result) << c.flags;
    EXPECT_EQ(shalf(slot(7) + kSpeed), c.speed) << c.flags;
    EXPECT_EQ(heading(7), 512) << c.flags;
    // No vehicle: neither its place nor its body is touched; any vehicle stands on the ground.
    const bool none = c.result == 3;
    // The saved y of -7 and the hidden flag of 1 are markers: without a vehicle both survive, with
    // one the ground height 0 is saved back and the body is shown.
    EXPECT_EQ(saved()[1], none ? -7 : 0) << c.flags;
    EXPECT_EQ(object_hidden(0), none ? 1 : 0) << c.flags;
  }
  kind(0);
  EXPECT_EQ(call(kFlyingResume, {7}), 3u);
  kind(2);
  EXPECT_EQ(call(kFlyingResume, {7}), 1u);
}

// Modes 2 and 3 stand the vehicle on the ground in phase 1, and mode 1 does so without writing the
// phase. Modes 4, 5 and 7 put it at the player's position with all three members boarded, 4 and 5
// replacing the height with -64 units. Modes 0, 6 and 8 keep the saved place as it is.
TEST_F(Flying, StartPlacesByMovementMode) {
  struct Case {
    s32 mode;
    s16 phase;
    std::array<s32, 3> place;
    s16 heading;
    s32 boarded;
    bool upper_hidden, followed;
  };
  const s32 px = 3000 * kUnit, py = -300 * kUnit, pz = 500 * kUnit;
  const std::array<s32, 3> saved_at{kX * kUnit, -5 * kUnit, kZ * kUnit};
  const Case cases[] = {
      {0, 99, saved_at, 256, 0, false, false},
      {1, 99, {kX * kUnit, 0, kZ * kUnit}, 256, 0, false, false},
      {2, 1, {kX * kUnit, 0, kZ * kUnit}, 256, 0, false, false},
      {3, 1, {kX * kUnit, 0, kZ * kUnit}, 256, 0, false, false},
      {4, 3, {px, -64 * kUnit, pz}, 1800, 3, true, true},
      {5, 3, {px, -64 * kUnit, pz}, 1800, 3, true, true},
      {6, 99, saved_at, 256, 0, false, false},
      {7, 2, {px, py, pz}, 1800, 3, false, true},
      {8, 99, saved_at, 256, 0, false, false},
  };
  for (const Case& c : cases) {
    kind(1);
    saved_place(kX, -5, kZ, 256);
    // 99 is a phase that no listed mode sets, so finding it afterwards proves the start did not
    // write the phase.
    set_v_half(kPhase, 99);
    // The hidden flags and the follow target are reset for each case; otherwise the result of an
    // earlier mode could satisfy a later check.
    for (s32 i = 0; i < 4; i++) set_half(object(i), 0);
    set(kFollowTarget, 0);
    set(kPlayerPosition, w(px)), set(kPlayerPosition + 4, w(py)), set(kPlayerPosition + 8, w(pz));
    set(kPlayerHeading, 1800);
    set(kMovementMode, w(c.mode));
    ASSERT_EQ(call(kFlyingStart, {7}), 1u);
    EXPECT_EQ(phase(7), c.phase) << c.mode;
    EXPECT_EQ(place(7), c.place) << c.mode;
    EXPECT_EQ(heading(7), c.heading) << c.mode;
    EXPECT_EQ(v(kBoarded), c.boarded) << c.mode;
    for (s32 i = 1; i <= 3; i++) EXPECT_EQ(object_hidden(i), c.upper_hidden ? 1 : 0) << c.mode;
    EXPECT_EQ(object_hidden(0), 0) << c.mode;
    EXPECT_EQ(sword(kFollowTarget), c.followed ? c.place[0] : 0) << c.mode;
    // The start also writes its final place back, so the saved place follows the player in modes
    // 4, 5 and 7 and takes the ground height in modes 1 to 3.
    EXPECT_EQ(saved(), (std::array<s16, 3>{static_cast<s16>(c.place[0] >> 12),
                                           static_cast<s16>(c.place[1] >> 12),
                                           static_cast<s16>(c.place[2] >> 12)}))
        << c.mode;
    EXPECT_EQ(half(kSavedHeading), static_cast<u16>(c.heading)) << c.mode;
  }
}

// A saved place outside the one-block area: the entries of the block table around the area's
// one lead to a sunken block (800 units down), which a place read as it stands would stand on.
// The vehicle stands on the area's ground at the nearest place inside, its place kept.
TEST_F(Flying, ASavedPlaceOutsideTheAreaStandsOnTheAreasGround) {
  constexpr u32 kSunken = 0x80022000;
  auto sunken = kit::Terrain::make(1, 1);
  ASSERT_TRUE(sunken.has_value());
  // Sixteen cells have seventeen vertices each way, so the bounds are inclusive and the far edge
  // is lowered too.
  for (s32 z = 0; z <= 16; z++)
    for (s32 x = 0; x <= 16; x++) sunken->set_height(x, z, -100);
  put(kSunken, sunken->block(0));
  // Negative entries rely on unsigned wrap: for -2 the offset becomes 0xFFFFFFF8, and adding it
  // lands 8 bytes before the table. Entry 0, the area's own block, is left alone.
  for (const s32 entry : {-2, -1, 1, 2}) set(kBlockTable + 4 * static_cast<u32>(entry), kSunken);
  struct Case {
    s16 x, z;  // whole units; the entry a place read as it stands takes
  };
  for (const Case c :
       {Case{-3000, kZ}, Case{3000, kZ}, Case{kX, 3000}, Case{-3000, -3000}, Case{-32000, 32000}}) {
    kind(1);
    saved_place(c.x, -5, c.z);
    set(kMovementMode, 1);
    ASSERT_EQ(call(kFlyingStart, {7}), 1u);
    // Only the height comes from the nearest point inside. The x and z keep their outside values,
    // both in the slot and in the saved place.
    EXPECT_EQ(place(7), (std::array<s32, 3>{c.x * kUnit, 0, c.z * kUnit})) << c.x << " " << c.z;
    EXPECT_EQ(saved(), (std::array<s16, 3>{c.x, 0, c.z}));
  }
}

// A hundred units before the area's near edges (west, north, both): the nearest place inside is
// on the edge, where the first two vertices of each way are level; a place read as it stands
// would wrap onto the block's far side, whose vertices lie 800 units off that level.
TEST_F(Flying, ASavedPlaceJustBeforeTheAreasNearEdgesStandsOnThatEdge) {
  auto edged = kit::Terrain::make(1, 1);
  ASSERT_TRUE(edged.has_value());
  // The two level rows and columns give the edge cells a flat surface, so a height of 0 can come
  // only from a lookup held at the edge.
  for (s32 z = 0; z < 16; z++)
    for (s32 x = 0; x < 16; x++) edged->set_height(x, z, x <= 1 || z <= 1 ? 0 : -100);
  // This replaces the area's own block, unlike the previous test, which changes only the
  // neighbouring table entries.
  put(kBlocks, edged->block(0));
  set(kBlockTable, kBlocks);
  for (const auto& [x, z] : {std::pair<s16, s16>{-100, kZ}, {kX, -100}, {-100, -100}}) {
    kind(1);
    saved_place(x, -5, z);
    set(kMovementMode, 1);
    ASSERT_EQ(call(kFlyingStart, {7}), 1u);
    EXPECT_EQ(place(7), (std::array<s32, 3>{x * kUnit, 0, z * kUnit})) << x << " " << z;
  }
}

// In movement mode 2 the start normally gives phase 1, as mode indexes 1 and 6 still do. Indexes 2
// to 5 replace it with a phase of their own, and 3 to 5 also reset the route index.
TEST_F(Flying, StartInTheScriptedModes) {
  struct Case {
    s32 mode_index;
    s16 phase;
    s32 route_index;
  };
  for (const Case& c : {Case{1, 1, 5}, Case{2, 36, 5}, Case{3, 40, 0}, Case{4, 48, 0},
                        Case{5, 52, 0}, Case{6, 1, 5}}) {
    kind(3);
    set(kMovementMode, 2);
    set(kModeIndex, w(c.mode_index));
    // Written anew for each case, because a case that resets the index would otherwise leave 0 for
    // the next and hide whether that one wrote it.
    set_v(kRouteIndex, 5);
    EXPECT_EQ(call(kFlyingStart, {7}), 1u);
    EXPECT_EQ(phase(7), c.phase) << c.mode_index;
    EXPECT_EQ(v(kRouteIndex), c.route_index) << c.mode_index;
  }
}

// Each resume rebuilds the matrices of objects 0 and 1 from the current angles, so the test
// changes one angle at a time. A full turn is 4096, so 1024 is a quarter turn: its cosine elements
// become 0 and its sine elements 4096 in size, with the sign left open.
TEST_F(Flying, BodyObjectsTakeHeadingPitchAndTheCameraRoll) {
  kind(3);
  set(kMovementMode, 7);
  set(kPlayerHeading, 0);
  ASSERT_EQ(call(kFlyingStart, {7}), 1u);
  const std::array<s16, 9> identity{4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  EXPECT_EQ(matrix(0), identity);
  EXPECT_EQ(matrix(1), identity);
  // A quarter turn of heading: the body's x axis lies along the old z.
  set_half(slot(7) + 72, 1024);
  call(kFlyingResume, {7});
  EXPECT_EQ(matrix(0)[0], 0);
  EXPECT_EQ(std::abs(matrix(0)[2]), 4096);
  EXPECT_EQ(matrix(1), matrix(0));
  // The camera's roll banks both bodies about z.
  set_half(slot(7) + 72, 0);
  set_half(kCameraAngle + 4, 1024);
  call(kFlyingResume, {7});
  EXPECT_EQ(matrix(0)[0], 0);
  EXPECT_EQ(std::abs(matrix(0)[1]), 4096);
  EXPECT_EQ(matrix(1), matrix(0));
  // The pitch tilts about x: m[1][1] = cos of -(pitch >> 12).
  set_half(kCameraAngle + 4, 0);
  // The pitch carries 12 fraction bits, unlike the heading and the roll, so a quarter turn is 1024
  // shifted up by 12.
  set_v(112, 1024 << 12);
  call(kFlyingResume, {7});
  EXPECT_EQ(matrix(0)[4], 0);
}

// Modes 6 and 7 show objects 1 to 3, modes 4 and 5 hide them, and modes 1 to 3 leave the flags
// alone but bring the vehicle back to the ground. Only 2 and 3 also reset the phase to 1. In modes
// 4 to 7 the flag starts opposite to the expected one, so a missing write would show.
TEST_F(Flying, ResumeShowsOrHidesTheUpperObjects) {
  struct Case {
    s32 mode;
    s16 hidden_before, hidden_after, phase;
    s32 y;
  };
  for (const Case& c : {Case{7, 1, 0, 2, -50 * kUnit}, Case{6, 1, 0, 2, -50 * kUnit},
                        Case{4, 0, 1, 2, -50 * kUnit}, Case{5, 0, 1, 2, -50 * kUnit},
                        Case{1, 1, 1, 2, 0}, Case{2, 0, 0, 1, 0}, Case{3, 0, 0, 1, 0}}) {
    kind(3);
    for (s32 i = 1; i <= 3; i++) set_half(object(i), static_cast<u16>(c.hidden_before));
    set_v_half(kPhase, 2);
    set_v(kY, -50 * kUnit);
    set(kMovementMode, w(c.mode));
    EXPECT_EQ(call(kFlyingResume, {7}), 1u);
    for (s32 i = 1; i <= 3; i++) EXPECT_EQ(object_hidden(i), c.hidden_after) << c.mode;
    EXPECT_EQ(phase(7), c.phase) << c.mode;
    EXPECT_EQ(v(kY), c.y) << c.mode;
  }
}

TEST_F(Flying, FrameEndSavesPlacesObjectsAndFootprintsOnlyInTheAir) {
  struct Case {
    s16 phase;
    bool footprint;
  };
  for (const Case& c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{3, false},
                        Case{4, false}, Case{8, true}, Case{12, false}, Case{16, true},
                        Case{20, false}, Case{36, false}, Case{64, false}}) {
    at_height(c.phase, -1000 * kUnit);
    // A goal at ground level gives the phases that move toward a height a defined target for this
    // one frame.
    set_v(kGoalY, 0);
    set_half(slot(7) + 72, 300);
    set_half(kSavedHeading, 300);  // the surface's turn limit keeps it
    // The counter is compared by its growth, since it keeps rising from case to case.
    const u32 before = footprints();
    call(kFlyingUpdate, {7});
    EXPECT_EQ(footprints() - before, c.footprint ? 1u : 0u) << c.phase;
    // The height is read after the update because several phases move the vehicle. The check is
    // that the save and the objects got that same final height, so the frame's end work must come
    // after the movement.
    const s32 y = v(kY) >> 12;
    EXPECT_EQ(saved(), (std::array<s16, 3>{kX, static_cast<s16>(y), kZ})) << c.phase;
    // The frame's heading is saved (the arrival under water turns toward its point).
    EXPECT_EQ(half(kSavedHeading), static_cast<u16>(heading(7))) << c.phase;
    if (c.phase != 36) {
      EXPECT_EQ(heading(7), 300) << c.phase;
    }
    for (s32 i = 0; i <= 1; i++) {
      EXPECT_EQ(sword(object(i) + 8), kX) << c.phase;
      EXPECT_EQ(sword(object(i) + 12), y) << c.phase;
      EXPECT_EQ(sword(object(i) + 16), kZ) << c.phase;
    }
  }
}

TEST_F(Flying, ParkedStandsAboveTheGroundInItsCylinder) {
  parked(3);
  set_v(kY, -999 * kUnit);
  // With the count at zero, the cylinder added by this update is the ring's first entry, the one
  // read below.
  set_half(kCylinderCount, 0);
  call(kFlyingUpdate, {7});
  EXPECT_EQ(v(kY), -4096);
  ASSERT_EQ(shalf(kCylinderCount), 1);
  const u32 c = game_globals::worldmap_actor_cylinders;  // the ring's first entry
  EXPECT_EQ(shalf(c), 7);
  EXPECT_EQ(sword(c + 8), -4096);
  EXPECT_EQ(sword(c + 16), 1024);
  EXPECT_EQ(shalf(c + 20), 64);
}

// Outside the climb nothing takes code 11, so it stays in the word and blocks a later boarding
// request. The climb in phase 8 is where it is consumed.
TEST_F(Flying, RequestElevenOutsideTheClimbStaysAndRefusesBoarding) {
  parked(3);
  ASSERT_EQ(call(kRequest, {7, 11}), 1u);
  for (s32 f = 0; f < 3; f++) call(kFlyingUpdate, {7});
  EXPECT_EQ(request(7), 11);
  EXPECT_EQ(call(kRequest, {7, 4}), 0u);
  call(kFlyingUpdate, {7});
  EXPECT_EQ(v(kBoarded), 0);
  EXPECT_EQ(phase(7), 1);
}

// Boarding acts only when the count reaches the party's size. Until then the aboard bit, movement
// mode, rotors, music and gear bytes stay as they were.
TEST_F(Flying, TwoOfThreeBoardedChangesNothingElse) {
  parked(3);
  set(kMovementMode, 1);
  board(2);
  EXPECT_EQ(v(kBoarded), 2);
  EXPECT_EQ(phase(7), 1);
  EXPECT_EQ(flags(), 3);
  EXPECT_EQ(sword(kMovementMode), 1);
  EXPECT_EQ(request(8), 0);
  EXPECT_TRUE(log(kMusicFaded).empty());
  EXPECT_TRUE(log(kEmittersStarted).empty());
  EXPECT_EQ(byte(kInGear), 0);
}

// The third boarding starts the flight in the same update. The result 2 comes with a wait of 60,
// and the ground layer under the vehicle chooses the emitter group.
TEST_F(Flying, FlightBoardingClimbsThenSleeps) {
  struct Case {
    u8 layer;
    u32 group;
  };
  for (const Case& c : {Case{0, 61}, Case{3, 62}}) {
    ground([&](s32, s32) { return std::pair<u8, u8>{0, c.layer}; });
    parked(3);
    set(kMovementMode, 1);
    // Filled with recognisable values so that their reset to -1 by the boarding can be seen.
    set_half(kPathName, 4), set_half(kDestinationName, 5), set(kCurrentPath, 0x80048100);
    // The previous case leaves code 9 in these words, and a filled word would refuse the new
    // request.
    for (s32 s = 8; s <= 11; s++) set_half(slot(s) + kRequestWord, 0);
    board(2);
    // Three waiting cylinders must be gone after the take-off, along with any the vehicle added
    // itself.
    set_half(kCylinderCount, 3);
    ASSERT_EQ(call(kRequest, {7, 4}), 1u);
    EXPECT_EQ(call(kFlyingUpdate, {7}), 2u);
    EXPECT_EQ(shalf(slot(7) + kWait), 60);
    EXPECT_EQ(phase(7), 8);
    EXPECT_EQ(v(kY), -4096 - 8 * kUnit);  // parked 1 unit up, then the first climb step
    EXPECT_EQ(sword(kMovementMode), 7);
    EXPECT_EQ(flags(), 0x4003);
    EXPECT_EQ(requests({8, 9, 10, 11}), (std::vector<s16>{9, 9, 9, 9}));
    EXPECT_EQ(shalf(kCylinderCount), 0);
    EXPECT_EQ(std::vector<u8>({byte(kInGear), byte(kInGear + 1), byte(kInGear + 2)}),
              (std::vector<u8>{1, 1, 1}));
    EXPECT_EQ(shalf(kPathName), -1);
    EXPECT_EQ(shalf(kDestinationName), -1);
    EXPECT_EQ(word(kCurrentPath), 0xFFFFFFFFu);
    EXPECT_EQ(log(kMusicFaded), (std::vector<Logged>{{kMusicFaded, 0x55, 0, 240}}));
    const auto started = log(kEmittersStarted);
    ASSERT_EQ(started.size(), 1u) << int{c.layer};
    EXPECT_EQ(started[0].a, c.group);
    // The position travels in one word, x in the high half and z in the low: 1024 and 1088 give
    // 0x04000440.
    EXPECT_EQ(started[0].b, static_cast<u32>(kX) << 16 | static_cast<u32>(kZ));
    EXPECT_EQ(sword(kFollowTarget), kX * kUnit);
  }
}

// The climb moves 0x8000, or 8 units, a frame and stops at the flight height after two steps from
// here. Neither reaching that height nor 200 frames of waiting ends it; phase 2 and the flight
// music come only after code 11 arrives.
TEST_F(Flying, ClimbHoldsUntilTheCameraIsDone) {
  at_height(8, -0x1D0000);
  const auto frames = run(200);
  for (const RunFrame& f : frames) EXPECT_EQ(f.phase, 8);
  EXPECT_EQ(frames[0].y, -0x1D8000);
  EXPECT_EQ(frames[1].y, kFlightY);
  EXPECT_EQ(frames.back().y, kFlightY);
  EXPECT_TRUE(log(kMusicReplaced).empty());
  set_v(kFlightStarted, 1);
  ASSERT_EQ(call(kRequest, {7, 11}), 1u);
  call(kFlyingUpdate, {7});
  EXPECT_EQ(phase(7), 2);
  EXPECT_EQ(request(7), 0);
  EXPECT_EQ(v(kFlightStarted), 0);
  EXPECT_EQ(log(kMusicReplaced), (std::vector<Logged>{{kMusicReplaced, 0x80072222, 13, 0}}));
}

// Kinds 1 and 2 go down to the surface, to movement modes 4 and 5, without a wait or a music fade.
// The goal 0x18000 is 24 units below level zero, approached by 2048, half a unit, a frame.
TEST_F(Flying, SurfaceBoardingSettlesIntoTheSurface) {
  for (const u16 k : {u16{1}, u16{2}}) {
    parked(k);
    set(kMovementMode, 1);
    set_half(slot(7) + 72, 700);
    board(2);
    ASSERT_EQ(call(kRequest, {7, 4}), 1u);
    EXPECT_EQ(call(kFlyingUpdate, {7}), 1u);
    EXPECT_EQ(phase(7), 12);
    EXPECT_EQ(sword(kMovementMode), k == 1 ? 4 : 5);
    EXPECT_EQ(v(kGoalY), 0x18000);
    EXPECT_EQ(v(kY), -4096 + 2048);
    EXPECT_EQ(log(kEmittersStarted),
              (std::vector<Logged>{{kEmittersStarted, 2, static_cast<u32>(kX) << 16 | kZ, 700}}));
    EXPECT_TRUE(log(kMusicFaded).empty());
    // (0x18000 + 2048) / 2048 frames more reach the goal.
    const auto frames = run(49);
    // The arrays count from zero, so index 47 is the last frame still settling and index 48 is the
    // arrival.
    EXPECT_EQ(frames[47].phase, 12);
    EXPECT_EQ(frames[48].phase, 3);
    EXPECT_EQ(frames[48].y, 0x18000);
    for (s32 i = 1; i <= 3; i++) EXPECT_EQ(object_hidden(i), 1);
  }
}

// A full boarding with kind 4 sets the aboard bit, the gear bytes and the rotors' request and
// clears the path, but the vehicle stays parked in movement mode 1.
TEST_F(Flying, KindFourBoardingKeepsOnlyTheBooks) {
  parked(4);
  set(kMovementMode, 1);
  set_half(kCylinderCount, 2);
  board(3);
  EXPECT_EQ(phase(7), 1);
  EXPECT_EQ(sword(kMovementMode), 1);
  EXPECT_EQ(flags(), 0x4004);
  EXPECT_EQ(request(8), 9);
  EXPECT_EQ(byte(kInGear + 2), 1);
  EXPECT_EQ(shalf(kPathName), -1);
  EXPECT_TRUE(log(kMusicFaded).empty());
  EXPECT_TRUE(log(kEmittersStarted).empty());
  // The queue is left alone: parked, it adds its own cylinder in each of the three frames.
  EXPECT_EQ(shalf(kCylinderCount), 5);
}

TEST_F(Flying, FlightLandingStartsTheEffectOnceAndTouchesDown) {
  struct Case {
    s32 from;
    u32 effect_frame;  // the first frame at or below 512 units
  };
  // From 768 units: y + 0x8000 n >= -0x1FFFFF first at n = 33; from 256 units at once.
  for (const Case& c : {Case{-0x300000, 33}, Case{-0x100000, 1}}) {
    at_height(2, c.from);
    // A marker that differs from the expected heading of 0, so the landing must have written it.
    set_v(kExitHeading, 77);
    ASSERT_EQ(call(kFlightLanding), 1u);
    EXPECT_EQ(phase(7), 16);
    EXPECT_EQ(v(kGoalY), 0);
    EXPECT_EQ(v(kRouteIndex), 1);
    EXPECT_EQ(v(kExitHeading), 0);  // the first free heading
    EXPECT_EQ(request(11), 10);
    EXPECT_EQ(log(kMusicFaded), (std::vector<Logged>{{kMusicFaded, 0x55, 0, 240}}));
    std::vector<u32> stopped;
    for (const Logged& l : log(kEmittersStopped)) stopped.push_back(l.a);
    EXPECT_EQ(stopped, (std::vector<u32>{60, 63}));
    set_half(slot(11) + kRequestWord, 0);
    // Drops the fade and the two emitter stops logged by the landing's start, so the checks below
    // see only the descent and the touch-down.
    clear_log();
    // The descent takes 0x8000 a frame, so 0x300000 needs 96 frames and 0x100000 needs 32. The
    // last of them is the touch-down.
    const u32 total = static_cast<u32>(-c.from / 0x8000);
    for (u32 f = 1; f <= total; f++) {
      call(kFlyingUpdate, {7});
      const auto started = log(kEmittersStarted);
      // The log is not cleared between frames, so a count that stays at 1 after the first start
      // proves the effect is not started again.
      EXPECT_EQ(started.size(), f >= c.effect_frame ? 1u : 0u) << c.from << " frame " << f;
    }
    const auto started = log(kEmittersStarted);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].a, 61u);
    EXPECT_EQ(phase(7), 1);
    EXPECT_EQ(v(kY), 0);
    EXPECT_EQ(log(kMusicReplaced), (std::vector<Logged>{{kMusicReplaced, 0x80071111, 12, 0}}));
    EXPECT_EQ(requests({8, 9, 10, 1, 2, 3, 4, 5, 6}),
              (std::vector<s16>{10, 10, 10, 3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(flags() & kAboard, 0);
    EXPECT_EQ(v(kBoarded), 0);
    stopped.clear();
    for (const Logged& l : log(kEmittersStopped)) stopped.push_back(l.a);
    EXPECT_EQ(stopped, (std::vector<u32>{0, 1}));
    EXPECT_EQ(sword(kFollowTarget + 4), 0);
    // Emptied for the next case, whose requests would be refused by words still holding these
    // codes.
    for (s32 s = 1; s <= 11; s++) set_half(slot(s) + kRequestWord, 0);
  }
}

TEST_F(Flying, LandingWithAnEmptyThirdSlotLeavesItAlone) {
  for (const bool surface : {false, true}) {
    set_party(false);
    // Each height is exactly one step from the ground, 2048 for the surface and 0x8000 for the
    // flight, so a single update touches down.
    at_height(surface ? 3 : 2, surface ? 2048 : -0x8000);
    // Set after at_height, which writes the flags again without the aboard bit. The touch-down
    // must clear the bit and leave kind 3.
    set_half(kReturnFlags, 0x4003);
    for (s32 s = 1; s <= 11; s++) set_half(slot(s) + kRequestWord, 0);
    ASSERT_EQ(call(surface ? kSurfaceLanding : kFlightLanding), 1u);
    set_half(slot(11) + kRequestWord, 0);
    call(kFlyingUpdate, {7});
    EXPECT_EQ(phase(7), 1) << surface;
    // Slots 3 and 6 belong to the missing third member and get no request, and the third gear byte
    // stays 0.
    EXPECT_EQ(requests({1, 2, 3, 4, 5, 6}), (std::vector<s16>{3, 3, 0, 3, 3, 0})) << surface;
    EXPECT_EQ(std::vector<u8>({byte(kInGear), byte(kInGear + 1), byte(kInGear + 2)}),
              (std::vector<u8>{1, 1, 0}))
        << surface;
    EXPECT_EQ(flags(), 3) << surface;
  }
}

TEST_F(Flying, SurfaceLandingRisesAndShowsTheUpperObjects) {
  at_height(3, 0x18000);
  for (s32 i = 1; i <= 3; i++) set_half(object(i), 1);
  set_half(slot(7) + 72, 900);
  set(slot(8) + 88, 128), set(slot(8) + 92, 128), set_half(slot(8) + 32, 3);
  ASSERT_EQ(call(kSurfaceLanding), 1u);
  EXPECT_EQ(phase(7), 20);
  EXPECT_EQ(v(kGoalY), 0);
  EXPECT_EQ(log(kEmittersStarted),
            (std::vector<Logged>{{kEmittersStarted, 2, static_cast<u32>(kX) << 16 | kZ, 900}}));
  EXPECT_EQ(log(kEmittersStopped), (std::vector<Logged>{{kEmittersStopped, 1, 0, 0}}));
  // Rising 0x18000 by 2048 a frame takes 48 frames, so index 47 is the touch-down.
  const auto frames = run(48);
  EXPECT_EQ(frames[46].phase, 20);
  EXPECT_EQ(frames[46].y, 0x18000 - 47 * 2048);
  EXPECT_EQ(frames[47].phase, 1);
  EXPECT_EQ(frames[47].y, 0);
  EXPECT_EQ(request(8), 0);  // the rotors took their spin-down in the same frame
  EXPECT_EQ(frames[47].rotor_phase, 2);
  EXPECT_EQ(requests({1, 2, 3, 4, 5, 6}), (std::vector<s16>{3, 3, 3, 3, 3, 3}));
  for (s32 i = 1; i <= 3; i++) EXPECT_EQ(object_hidden(i), 0);
  EXPECT_TRUE(log(kMusicReplaced).empty());
}

// With no heading clear, both landings answer 0 before changing anything: the phase, goal and path
// stay, and no fade or emitter call is logged. A refusal must leave the flight able to go on.
TEST_F(Flying, LandingWithoutAClearHeadingIsRefused) {
  ground([](s32, s32) { return std::pair<u8, u8>{0, 1}; });  // no ground the gears may enter
  for (const bool surface : {false, true}) {
    at_height(surface ? 3 : 2, -100 * kUnit);
    set_v(kGoalY, 1234);
    set_half(kPathName, 4);
    EXPECT_EQ(call(surface ? kSurfaceLanding : kFlightLanding), 0u);
    EXPECT_EQ(phase(7), surface ? 3 : 2);
    EXPECT_EQ(v(kGoalY), 1234);
    EXPECT_EQ(shalf(kPathName), 4);
    EXPECT_TRUE(log().empty());
  }
}

TEST_F(Flying, LandingLeavesByTheFirstClearHeading) {
  // Ground the gears may not enter on every cell north of the vehicle's.
  ground([](s32, s32 z) { return std::pair<u8, u8>{0, static_cast<u8>(z < 8 ? 1 : 0)}; });
  at_height(2, -100 * kUnit);
  ASSERT_EQ(call(kFlightLanding), 1u);
  const s32 h = v(kExitHeading);
  // The first of the sixteen headings whose 104-unit step ends south of z = 1024.
  s32 expected = -1;
  // Worked through: headings 0, 256 and 512 end at about z = 984, 992 and 1015, still north of
  // 1024. Heading 768 moves only about 40 units north and ends near 1048, so 768 is expected.
  for (s32 k = 0; k < 16 && expected < 0; k++) {
    const double a = k * 256 * std::numbers::pi / 2048;
    if (kZ - 104 * std::cos(a) >= 1024) expected = k * 256;
  }
  EXPECT_EQ(h, expected);
}

// Movement modes 4 to 7 start the rotors at full speed, 128 in phase 3, and the others start them
// still in phase 0. The second rotor's angle starts 64 ahead in either case. Every start links
// objects 2 and 3 to object 0, and a resume links them again.
TEST_F(Flying, RotorsStartStillOrAtFullSpeed) {
  struct Case {
    s32 mode;
    s16 phase;
    s32 spin;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{2, 0, 0}, Case{3, 0, 0}, Case{4, 3, 128},
                        Case{5, 3, 128}, Case{6, 3, 128}, Case{7, 3, 128}, Case{8, 0, 0}}) {
    clear_log();
    for (u32 b = 32; b < 128; b += 4) set(slot(8) + b, 0);
    set(kMovementMode, w(c.mode));
    EXPECT_EQ(call(kRotorsStart, {8}), 1u);
    EXPECT_EQ(phase(8), c.phase) << c.mode;
    EXPECT_EQ(sword(slot(8) + 80), 0) << c.mode;
    EXPECT_EQ(sword(slot(8) + 84), 64) << c.mode;
    EXPECT_EQ(sword(slot(8) + 88), c.spin) << c.mode;
    EXPECT_EQ(sword(slot(8) + 92), c.spin) << c.mode;
    EXPECT_EQ(log(kObjectsLinked),
              (std::vector<Logged>{{kObjectsLinked, 0, 2, 0}, {kObjectsLinked, 0, 3, 0}}));
  }
  clear_log();
  EXPECT_EQ(call(kRotorsResume), 1u);
  EXPECT_EQ(log(kObjectsLinked).size(), 2u);
}

// The first rotor gains 4 a frame and reaches 128 in frame 32. The second starts four frames later
// and arrives in frame 36, when the phase changes. The spin-down has the same delay, so it also
// takes 36 frames.
TEST_F(Flying, RotorsSpinUpAndDownInThirtySixFrames) {
  at_height(64, 0);  // the vehicle idles in a phase with nothing to do
  ASSERT_EQ(call(kRequest, {8, 9}), 1u);
  auto frames = run(40);
  s32 angle0 = 0, angle1 = 64;
  for (u32 f = 1; f <= 40; f++) {
    const RunFrame& r = frames[f - 1];
    const s32 s0 = std::min<s32>(4 * f, 128);
    // The frame number is unsigned, so it is converted before the subtraction; otherwise frame 1
    // would wrap to a huge value instead of being held at 0.
    const s32 s1 = std::clamp<s32>(4 * (static_cast<s32>(f) - 4), 0, 128);
    // The angles move by the speed already updated for this frame, and the two rotors turn in
    // opposite directions.
    angle0 += s0, angle1 -= s1;
    EXPECT_EQ(r.spin, (std::array<s32, 2>{s0, s1})) << f;
    EXPECT_EQ(r.angle, (std::array<s32, 2>{angle0, angle1})) << f;
    EXPECT_EQ(r.rotor_phase, f >= 36 ? 3 : 1) << f;
  }
  ASSERT_EQ(call(kRequest, {8, 10}), 1u);
  frames = run(40);
  for (u32 f = 1; f <= 40; f++) {
    const RunFrame& r = frames[f - 1];
    const s32 s0 = std::max<s32>(128 - 4 * static_cast<s32>(f), 0);
    const s32 s1 = f < 5 ? 128 : std::max<s32>(128 - 4 * (static_cast<s32>(f) - 4), 0);
    EXPECT_EQ(r.spin, (std::array<s32, 2>{s0, s1})) << f;
    EXPECT_EQ(r.rotor_phase, f >= 36 ? 0 : 2) << f;
  }
  // The rotor objects turn about y by their angles, keeping their placed z angle 0 here.
  EXPECT_EQ(shalf(object(2)), 0);
  for (s32 k = 0; k < 2; k++) {
    // The angles run on without wrapping, so the mask reduces them to one turn. It works for the
    // second rotor's negative angles too: -1 becomes 4095.
    const s32 a = frames.back().angle[static_cast<u32>(k)] & 0xFFF;
    EXPECT_NEAR(shalf(object(2 + k) + 32),
                std::lround(4096 * std::cos(a * std::numbers::pi / 2048)), 2);
  }
}

// A request can reverse the rotors before they reach full speed. From 40 and 24 both lose 4 in the
// first frame, whereas from full speed the second rotor first holds for four frames.
TEST_F(Flying, RotorRequestsMidSpin) {
  at_height(64, 0);
  ASSERT_EQ(call(kRequest, {8, 9}), 1u);
  run(10);  // spins 40 and 24
  ASSERT_EQ(call(kRequest, {8, 10}), 1u);
  auto frames = run(1);
  EXPECT_EQ(frames[0].spin, (std::array<s32, 2>{36, 20}));
  EXPECT_EQ(frames[0].rotor_phase, 2);
  // At full speed a spin-up passes through phase 1 and is back at 3 in the same frame.
  set(slot(8) + 88, 128), set(slot(8) + 92, 128), set_half(slot(8) + 32, 3);
  ASSERT_EQ(call(kRequest, {8, 9}), 1u);
  frames = run(1);
  EXPECT_EQ(frames[0].spin, (std::array<s32, 2>{128, 128}));
  EXPECT_EQ(frames[0].rotor_phase, 3);
  EXPECT_EQ(request(8), 0);
  // Any other code stays in the word.
  ASSERT_EQ(call(kRequest, {8, 5}), 1u);
  run(1);
  EXPECT_EQ(request(8), 5);
}

}  // namespace
}  // namespace worldmap_flying_test
