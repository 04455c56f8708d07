// The sound test module booted by the real runtime with the sound device: a synthetic wave bank
// of three instruments, loaded from game memory, reaches sound memory through the transfer
// queue, and its completion comes back as the DMA channel 4 interrupt.
#include <gtest/gtest.h>

#include <memory>

#include "qel_core/devices/spu.h"
#include "qel_core/runtime/runtime.h"
#include "qel_game/native.h"
#include "qel_spu/voice.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/sound/wave_bank.h"
#include "sound/global_addresses.h"
#include "sound_entries.h"
#include "system/global_addresses.h"

namespace sound_test {
namespace sound_runtime_test {
namespace {

using qel_core::devices::spu::Spu;
using qel_game::native::NativeModule;
namespace kit = qel_testkit::sound;

constexpr std::uint32_t kFile = 0x80100000;
constexpr std::uint32_t kWindow = 0x1F801C00;
constexpr std::uint32_t kFrameLimit = 20;

struct Booted {
  Booted() : runtime(NativeModule::create(), devices()) {}
  qel_core::runtime::Devices devices() {
    qel_core::runtime::Devices d;
    auto owned = std::make_unique<Spu>();
    spu = owned.get();
    d.spu = std::move(owned);
    return d;
  }
  std::uint32_t word(std::uint32_t address) {
    return console_memory::word(runtime.memory(), address);
  }
  std::vector<std::uint8_t> sound_memory(std::uint32_t address, std::size_t n) const {
    const auto ram = spu->core().sound_ram();
    return {ram.begin() + address, ram.begin() + address + n};
  }

  Spu* spu = nullptr;
  qel_core::runtime::Runtime<NativeModule> runtime;
};

TEST(SoundInTheRuntime, AWaveBankLoadedFromGameMemoryLandsInSoundMemory) {
  const kit::WaveBankFile file = kit::write_wave_bank(
      {.key = 3,
       .gap = 24,
       .instruments = {kit::sine_instrument(), kit::square_instrument(), kit::noise_instrument()}});
  Booted game;
  auto& memory = game.runtime.memory();
  ASSERT_TRUE(memory.write_u32(game_globals::system_window_pointer,
                               kWindow));  // the library's register window
  ASSERT_TRUE(memory.write_u32(game_globals::sound_registers, kWindow));  // the driver's
  ASSERT_TRUE(memory.write(kFile, file.bytes));
  ASSERT_TRUE(memory.write_u32(kScenarioFile, kFile));

  for (std::uint32_t frame = 0; frame < kFrameLimit && game.word(kScenarioDone) == 0; ++frame) {
    const auto report = game.runtime.run_frame();
    ASSERT_TRUE(report) << report.error().message();
  }
  ASSERT_EQ(game.word(kScenarioDone), 1u);
  // In flight after the load, done once the wait returned, and done in interrupt delivery: the
  // library's callback reached the driver's completion once, with the interrupt flag set.
  EXPECT_EQ(game.word(kScenarioFlagsLoaded) & 0x0014, 0x0010u);
  EXPECT_EQ(game.word(kScenarioFlagsSynced) & 0x0014, 0u);
  EXPECT_EQ(game.word(kLog), 1u);
  EXPECT_EQ(game.word(kLog + 4), kTagCompletion | 1);
  EXPECT_TRUE(game.spu->transfers().empty());
  EXPECT_EQ(game.word(kErrors), 0u);

  const std::uint32_t copy = game.word(kScenarioCopy);
  ASSERT_NE(copy, 0u);
  const std::uint32_t address = game.word(copy + 40);
  EXPECT_EQ(address, 0x1010u);  // the lowest gap of the start-up map
  EXPECT_EQ(game.word(copy - 16 + 8), copy + file.header_size);
  const std::vector<std::uint8_t> samples(file.bytes.begin() + file.offset, file.bytes.end());
  EXPECT_EQ(game.sound_memory(address, file.size), samples);

  // The sine, read back from sound memory by the device's own decoder.
  const kit::Instrument sine = kit::sine_instrument();
  const std::uint32_t start = address + 8 * game.word(copy + 48);
  const std::size_t blocks = sine.source.size() / kit::kBlockSamples;
  const auto encoded = game.sound_memory(start, blocks * kit::kBlockBytes);
  std::int32_t s1 = 0;
  std::int32_t s2 = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::span<const std::uint8_t, kit::kBlockBytes> block(
        encoded.data() + b * kit::kBlockBytes, kit::kBlockBytes);
    std::array<std::int16_t, kit::kBlockSamples> decoded{};
    qel_spu::adpcm::decode_block(block, s1, s2, decoded);
    for (std::size_t i = 0; i < kit::kBlockSamples; ++i) {
      const std::int32_t want = sine.source[b * kit::kBlockSamples + i];
      ASSERT_LE(std::abs(decoded[i] - want), kit::quantisation_step(block)) << b << " " << i;
    }
  }
}

}  // namespace
}  // namespace sound_runtime_test
}  // namespace sound_test
