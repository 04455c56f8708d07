// Writes seed contents for the real devices' state fuzzer into a folder, packed: states after the
// devices' imports have given each something of its own to keep (voices playing sound RAM that a
// transfer filled, video memory drawn into, the card slots), so that the blobs' fields have a
// meaning to mutate.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "qel_spu/spu.h"
#include "real_game.h"

namespace fuzz = qel_core::fuzz;
using Guest = qel_core::runtime::testing::FakeModule::Guest;

namespace {

constexpr std::uint32_t kSamples = 0x80010000;  // where the transfer's ADPCM blocks wait
constexpr std::uint32_t kSoundRamAt = 0x1000;   // where they land in sound RAM

void write_register(fuzz::Game& game, std::uint32_t offset, std::uint16_t value) {
  (void)game.memory().write_u16(qel_core::memory::kSoundRegisterWindow + offset, value);
}

// Eight ADPCM blocks of a loud saw, the last ending the sample with a loop back to its start.
void fill_samples(fuzz::Game& game) {
  for (std::uint32_t block = 0; block < 8; ++block) {
    const std::uint32_t at = kSamples + block * qel_spu::adpcm::kBlockBytes;
    (void)game.memory().write_u8(at, 0x00);  // shift 0, filter 0
    (void)game.memory().write_u8(at + 1, block == 0 ? 0x04 : (block == 7 ? 0x03 : 0x00));
    for (std::uint32_t k = 2; k < qel_spu::adpcm::kBlockBytes; ++k)
      (void)game.memory().write_u8(at + k, static_cast<std::uint8_t>(0x10 * k + block));
  }
}

// The voices playing the samples at a few pitches, with reverb on some.
void voices(fuzz::Game& game, Guest& g, std::uint16_t voices_on, bool reverb) {
  fill_samples(game);
  write_register(game, qel_spu::kControl, 0x8000);  // on, transfers stopped
  g.call("spu_transfer", {kSoundRamAt, kSamples, 8 * qel_spu::adpcm::kBlockBytes, 0});
  write_register(game, qel_spu::kMainVolumeLeft, 0x3FFF);
  write_register(game, qel_spu::kMainVolumeRight, 0x3FFF);
  for (std::uint32_t v = 0; v < 16; ++v) {
    if ((voices_on & (1u << v)) == 0) continue;
    const std::uint32_t base = v * 16;
    write_register(game, base + 2 * qel_spu::kVolumeLeft, 0x3000);
    write_register(game, base + 2 * qel_spu::kVolumeRight, 0x2000);
    write_register(game, base + 2 * qel_spu::kPitch, static_cast<std::uint16_t>(0x800 + 0x300 * v));
    write_register(game, base + 2 * qel_spu::kAddress, kSoundRamAt / 8);
    write_register(game, base + 2 * qel_spu::kAdsr1, 0x00FF);
    write_register(game, base + 2 * qel_spu::kAdsr2, 0x0000);
  }
  if (reverb) {
    write_register(game, qel_spu::kReverbStart, 0xE000);
    write_register(game, qel_spu::kReverbVolumeLeft, 0x2000);
    write_register(game, qel_spu::kReverbVolumeRight, 0x2000);
    write_register(game, qel_spu::kReverbOnLow, voices_on);
    write_register(game, qel_spu::kControl, 0xC080);  // on, unmuted, reverb on
  } else {
    write_register(game, qel_spu::kControl, 0xC000);
  }
  write_register(game, qel_spu::kKeyOnLow, voices_on);
  g.call("spu_sync", {});
  g.yield(1);
}

// A filled rectangle and a shaded triangle into video memory, the display set up.
void drawing(Guest& g) {
  for (const std::uint32_t word : {0x02203040u, 0x00100020u, 0x00400080u,     // fill
                                   0x30FF0000u, 0x00200010u, 0x0000FF00u,     // shaded
                                   0x00500090u, 0x000000FFu, 0x000A00C0u}) {  // triangle
    g.call("gpu_gp0", {word});
  }
  g.call("gpu_gp1", {0x03000000});  // display on
  g.call("gpu_gp1", {0x08000001});  // 320 wide
  g.yield(1);
}

bool write_state(const std::filesystem::path& path, fuzz::Game& game, int frames) {
  for (int k = 0; k < frames; ++k) {
    if (!game.run_frame()) return false;
    fuzz::drain_sound(game);
  }
  std::vector<std::uint8_t> content;
  qel_core::snapshot::Boundaries boundaries;
  if (!qel_core::snapshot::snapshot_content_into(game, content, boundaries)) return false;
  // A seed the loader refuses would start the fuzzer nowhere.
  fuzz::Game fresh = fuzz::real_game();
  if (auto loaded =
          qel_core::snapshot::restore_content(fresh, qel_core::snapshot::standard_kinds(), content);
      !loaded) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), loaded.error().message().c_str());
    return false;
  }
  const std::vector<std::uint8_t> packed = fuzz::pack(content);
  if (fuzz::unpack(packed) != content) return false;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(packed.data()),
             static_cast<std::streamsize>(packed.size()));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  const struct {
    const char* name;
    std::function<void(fuzz::Game&, Guest&)> start;
    int frames;
  } seeds[] = {
      {"quiet", [](fuzz::Game&, Guest& g) { g.yield(1); }, 3},
      {"one-voice", [](fuzz::Game& game, Guest& g) { voices(game, g, 0x0001, false); }, 4},
      {"voices-reverb", [](fuzz::Game& game, Guest& g) { voices(game, g, 0x00F5, true); }, 6},
      {"drawing", [](fuzz::Game&, Guest& g) { drawing(g); }, 2},
  };
  for (const auto& seed : seeds) {
    fuzz::Game game = fuzz::real_game();
    game.module().then(0, [&game, &seed](Guest& g) { seed.start(game, g); });
    if (!write_state(out / seed.name, game, seed.frames)) {
      std::fprintf(stderr, "seed %s could not be made\n", seed.name);
      return 1;
    }
  }
  return 0;
}
