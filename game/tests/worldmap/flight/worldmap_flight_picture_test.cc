// The flying vehicle in flight: the world kit's four vehicle objects built into an area, the
// vehicle started aboard in flight at the player's place under a banked camera, its rotors
// started at full speed and both run for some frames; the module's ordering table of the
// objects' drawing, walked by the reference rasteriser, gives the golden, and the same table
// handed to the GPU device gives the same video memory.
#include <cmath>
#include <filesystem>
#include <string>

#include "qel_testkit/battle/state_dump.h"
#include "qel_testkit/worldmap/flying_vehicle.h"
#include "qel_testkit/worldmap/party.h"
#include "tests/shared/host/gpu_picture.h"
#include "tests/worldmap/objects/worldmap_objects_fixture.h"
#include "worldmap/global_addresses.h"
#include "worldmap_flight_ids.h"

namespace worldmap_flight_test {
namespace {

namespace wk = qel_testkit::worldmap;
using worldmap_objects_test::WorldmapObjects;
using u32 = std::uint32_t;
using s32 = std::int32_t;
using s16 = std::int16_t;
using u16 = std::uint16_t;

constexpr u32 kWidth = 320, kHeight = 216;
// World-map globals the vehicle reads.
constexpr u32 kMovementMode = game_globals::worldmap_movement_mode,
              kPartyCount = game_globals::worldmap_party_count,
              kModeIndex = game_globals::worldmap_mode_index;
constexpr u32 kPlayerPosition = game_globals::worldmap_player_position,
              kPlayerHeading = game_globals::worldmap_player_heading;
constexpr u32 kCameraAngle = game_globals::worldmap_camera_angle;
constexpr u32 kActorSlots = game_globals::worldmap_actor_slots, kActorBytes = 128, kPhase = 32;
constexpr s32 kInFlight = 7, kFlying = 2;
// The place: a flight height of 480 units above y = 0, a heading a little past a quarter turn.
constexpr s16 kPlaceX = 1000, kPlaceZ = 1500, kFlightY = -480;
constexpr s16 kHeading = 1200, kRoll = 120;
constexpr int kFrames = 7;

// The camera's matrix: turned by `yaw` about y, pitched down by `pitch` (4096 = 1.0), its
// translation putting the world point (0, `height`, 0) from the target `distance` ahead.
std::array<s32, 12> look_at_height(double yaw, double pitch, s32 height, s32 distance) {
  const double cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
  const double r[9] = {cy, 0, sy, sp * sy, cp, -sp * cy, -cp * sy, sp, cp * cy};
  std::array<s32, 12> out{};
  for (u32 k = 0; k < 9; ++k) out[k] = static_cast<s32>(std::lround(4096 * r[k]));
  for (u32 row = 0; row < 3; ++row) out[9 + row] = -((out[3 * row + 1] * height) >> 12);
  out[11] += distance;
  return out;
}

class FlightPicture : public WorldmapObjects {
 public:
  void SetUp() override {
    WorldmapObjects::SetUp();
    set_up_picture();
    // A sky of two bands in both memories.
    std::vector<u16> sky(kWidth * kHeight);
    for (u32 y = 0; y < kHeight; ++y)
      for (u32 x = 0; x < kWidth; ++x)
        sky[kWidth * y + x] =
            static_cast<u16>(y < 108 ? (18 | 22 << 5 | 29 << 10) : (12 | 17 << 5 | 26 << 10));
    pic.load(0, 0, kWidth, kHeight, sky);
  }

  // The kit's vehicle as the area's first four objects, parked on the ground where it was
  // placed; the party aboard in flight at the player's place.
  void board_in_flight() {
    area = wk::flying_vehicle_area(0, 0, 0, 0);
    install_area();
    call(kBuild);
    call(kSlotsAlloc);
    const wk::FlyingVehicleState saved{
        .x = 0, .y = 0, .z = 0, .heading = 0, .kind = 3, .aboard = true};
    for (const auto& [address, bytes] : saved.runs()) put(address, bytes);
    set(kMovementMode, kInFlight);
    set(kPartyCount, 3);
    set(kModeIndex, 1);
    set(kPlayerPosition, w(kPlaceX << 12));
    set(kPlayerPosition + 4, w(kFlightY << 12));
    set(kPlayerPosition + 8, w(kPlaceZ << 12));
    set(kPlayerHeading, kHeading);
    set_half(kCameraAngle + 4, kRoll);
  }

  u32 slot(u32 n) const { return word(kActorSlots) + kActorBytes * n; }

  gpu_picture::PictureMemory pic{kWidth, kHeight};
};

TEST_F(FlightPicture, TheVehicleInFlightDrawsItsGolden) {
  board_in_flight();
  ASSERT_EQ(call(kVehicleStart, {7}), 1u);
  ASSERT_EQ(call(kRotorsStart, {8}), 1u);
  for (int n = 0; n < kFrames; ++n) {
    ASSERT_EQ(call(kVehicleUpdate, {7}), 1u);
    ASSERT_EQ(call(kRotorsUpdate, {8}), 1u);
  }
  ASSERT_EQ(shalf(slot(7) + kPhase), kFlying);
  // The body and the cabin where the player is, the rotors still on the body's frame.
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(sword(object(i) + kX), kPlaceX) << i;
    EXPECT_EQ(sword(object(i) + kY), kFlightY) << i;
    EXPECT_EQ(sword(object(i) + kZ), kPlaceZ) << i;
  }
  for (u32 i = 2; i < 4; ++i) EXPECT_EQ(word(object(i) + kParent), object(0)) << i;
  // Camera behind and above, its target under the vehicle.
  const auto m = look_at_height(0.5, 0.45, kFlightY, 380);
  for (u32 k = 0; k < 9; ++k) set_half(kCameraMatrix + 2 * k, static_cast<u16>(m[k]));
  for (u32 k = 0; k < 3; ++k) set(kCameraMatrix + 20 + 4 * k, w(m[9 + k]));
  set_camera_target(kPlaceX, 0, kPlaceZ);
  call(kDraw);
  auto ram = module.memory();
  const u32 drawn = pic.draw_reference_list(ram, kOt + 4 * (kOtEntries - 1), kOtEntries + 200);
  // Of the body's six faces, the cabin's four and the rotors' six each, those facing the camera.
  EXPECT_GT(drawn, 8u);
  EXPECT_LT(drawn, 22u);
  pic.expect_golden(std::filesystem::path(QEL_WORLDMAP_FLIGHT_GOLDEN_DIR) / "worldmap_flight.png",
                    [](const std::string& png) { return qel_testkit::battle::digest_of(png); });
  pic.draw_module(ram, kOt + 4 * (kOtEntries - 1));
  EXPECT_EQ(pic.differing(), 0u);
}

}  // namespace
}  // namespace worldmap_flight_test
