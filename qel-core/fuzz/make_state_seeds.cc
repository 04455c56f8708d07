// Writes seed contents for the state loader's fuzzer into a folder: states of the blob devices'
// game after a few frames, with the root counters, the sound tick and the playback speed at work,
// so that every field of the clock record has a meaning to mutate.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "session/tests/blob_devices.h"

namespace testing = qel_core::session_testing;
namespace cycle_clock = qel_core::clock;
using Guest = qel_core::runtime::testing::FakeModule::Guest;

namespace {

void sound_tick(Guest& g) {
  g.call("rcnt_set", {2, cycle_clock::kSoundTickTarget, cycle_clock::kCounterInterruptMode});
  g.call("rcnt_start", {2});
  g.yield(1);
}

bool write_state(const std::filesystem::path& path, testing::Game& game, int frames) {
  for (int k = 0; k < frames; ++k) {
    if (!game.run_frame()) return false;
  }
  std::vector<std::uint8_t> content;
  qel_core::snapshot::Boundaries boundaries;
  if (!qel_core::snapshot::snapshot_content_into(game, content, boundaries)) return false;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()),
             static_cast<std::streamsize>(content.size()));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  const struct {
    const char* name;
    std::function<void(Guest&)> start;
    std::uint32_t speed;
    int frames;
  } seeds[] = {
      {"vsync", [](Guest& g) { g.yield(1); }, 1, 3},
      {"sound-tick", sound_tick, 1, 5},
      {"sound-tick-fast", sound_tick, 4, 5},
      {"counters",
       [](Guest& g) {
         g.call("rcnt_set", {0, 0x8000, cycle_clock::kCounterInterruptMode});
         g.call("rcnt_start", {0});
         g.call("rcnt_set", {1, 100, cycle_clock::kCounterInterruptMode});
         g.call("rcnt_start", {1});
         g.call("cd_schedule", {70'000, 2});
         g.yield(1);
       },
       1, 2},
      {"draw-wait", [](Guest& g) { g.yield(2); }, 1, 1},
  };
  for (const auto& seed : seeds) {
    testing::Game game = testing::blob_game();
    game.module().then(0, seed.start);
    if (!game.services().set_playback_speed(seed.speed) ||
        !write_state(out / seed.name, game, seed.frames)) {
      std::fprintf(stderr, "seed %s could not be made\n", seed.name);
      return 1;
    }
  }
  return 0;
}
