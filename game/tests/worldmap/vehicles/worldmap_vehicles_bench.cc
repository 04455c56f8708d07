// The three ground vehicles' frame inside the translated module, beside an empty call into it:
// the player's vehicle driven over level terrain with both gears following it in the column
// (aim: 20 us a frame); and the flying vehicle's and its rotors' frame, high in the air at full
// spin (aim: 10 us a frame); and its free flight alone, turning, climbing and diving at speed
// with its probes of the objects, terrain and cylinders (aim: 10 us a frame).
#include <benchmark/benchmark.h>

#include "tests/worldmap/party/worldmap_party_bench_world.h"
#include "worldmap/global_addresses.h"
#include "worldmap_flight_controls_ids.h"
#include "worldmap_flying_ids.h"
#include "worldmap_vehicles_ids.h"

namespace {

using namespace worldmap_vehicles_test;
using namespace worldmap_flying_test;
using namespace worldmap_party_bench;

constexpr u32 kMovementMode = game_globals::worldmap_movement_mode,
              kGearModels = game_globals::worldmap_gear_models;
constexpr u32 kObjectsGlobal = game_globals::worldmap_objects,
              kObjectCount = game_globals::worldmap_object_count, kObjects = 0x80040000;
constexpr u32 kFlyingRecords = 0x80061000;

struct World : LevelBlockWorld {
  World() {
    kit::PartyState party;
    party.in_gear = {1, 1, 1};
    // Path table 1 is the one without a region.
    lay_out({kit::party_tables().runs(), kit::gear_tables().runs(), party.runs()}, 1, 2);
    for (u32 k = 0; k < 3; k++) write32(kGearModels + 4 * k, 0x80071000 + 0x100 * k);
    ready = ready && call(kPlayerStart, 4) && call(kSecondVehicleStart, 5) &&
            call(kThirdVehicleStart, 6);
    // The flying vehicle, four zeroed objects, climbed to its height and waiting for the camera
    // with its rotors at full speed.
    write32(kObjectsGlobal, kObjects);
    (void)module.memory().write_u16(kObjectCount, 4);
    write32(kSlots + 128 * 7 + 32, 8);            // climbing
    write32(kSlots + 128 * 7 + 44, 0xFFE20000u);  // at its flight height
    write32(kSlots + 128 * 8 + 32, 3);            // full speed
    write32(kSlots + 128 * 8 + 88, 128);
    write32(kSlots + 128 * 8 + 92, 128);
    write_pads();
  }
  bool frames() {
    write32(kArgs, kFrames);
    write32(kArgs + 4, kPads);
    qel_testkit::bench_call(module, kRunVehicles);
    return true;
  }
};

World& world() {
  static World w;
  return w;
}

void BM_EmptyCall(benchmark::State& state) { time_empty_calls(state, world()); }
BENCHMARK(BM_EmptyCall);

// 100 frames a call: the player's vehicle under the pad and the two gears on its trail; the
// time per frame is a hundredth.
void BM_VehicleFrames(benchmark::State& state) {
  World& w = world();
  time_frames(state, w, [&] { return w.frames(); });
}
BENCHMARK(BM_VehicleFrames);

// 100 frames a call of slots 7 and 8; the time per frame is a hundredth.
void BM_FlyingFrames(benchmark::State& state) {
  World& w = world();
  time_frames(state, w, [&] {
    w.write32(kArgs, kFrames);
    w.write32(kArgs + 4, kFlyingRecords);
    qel_testkit::bench_call(w.module, kRunFlying);
    return true;
  });
}
BENCHMARK(BM_FlyingFrames);

// 100 frames of free flight a call, slot 7 alone: turning right while climbing at speed, then
// left while diving, over the block; the world's movement mode and slot 7 put back afterwards.
void BM_FlightFrames(benchmark::State& state) {
  using namespace worldmap_flight_controls_test;
  constexpr u32 kFlightPads = kPads + 0x400, kRecords = 0x80078000, kSlot7 = kSlots + 128 * 7;
  constexpr u32 kPhase = kSlot7 + 32, kFirstFrame = kSlot7 + 100, kY = kSlot7 + 44;
  World& w = world();
  auto memory = w.module.memory();
  const auto kept_phase = memory.read_u32(kPhase), kept_y = memory.read_u32(kY);
  w.write32(kMovementMode, 7);
  w.write32(kTables + 8, kTables + 0x100);  // path table 2: no region
  w.write32(kPhase, 2);
  w.write32(kFirstFrame, 0);
  w.write32(kY, 0xFFF00000u);
  w.write32(kSlot7 + 72, 32u << 16);  // heading 0, top speed 32
  for (u32 f = 0; f < kFrames; f++)
    w.write32(kFlightPads + 4 * f, (f < kFrames / 2 ? 0x6080u : 0x9080u) << 16);
  const auto run = [&] {
    w.write32(kArgs, kFrames);
    w.write32(kArgs + 4, kFlightPads);
    w.write32(kArgs + 8, kRecords);
    qel_testkit::bench_call(w.module, kRunVehicleFrames);
    return true;
  };
  // Still in flight at the end of a run, and moving.
  const bool ran = run();
  const u32 last = kRecords + kVehicleRecordBytes * (kFrames - 1);
  if (!w.ready || !ran || memory.read_u32(last).value_or(0) != 2 ||
      memory.read_u32(last + 32).value_or(0) == 0) {
    state.SkipWithError("the vehicle is not flying");
  } else {
    for (auto _ : state) benchmark::DoNotOptimize(run());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
  }
  w.write32(kMovementMode, 2);
  w.write32(kPhase, kept_phase.value_or(8));
  w.write32(kY, kept_y.value_or(0));
}
BENCHMARK(BM_FlightFrames);

}  // namespace

BENCHMARK_MAIN();
