#include "qel_testkit/sound/effect_bank.h"

#include <gtest/gtest.h>

#include "qel_testkit/sound/driver_tables.h"

namespace qel_testkit::sound {
namespace effect_bank_test {
namespace {

std::uint32_t le16(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

TEST(EffectBank, HeaderOffsetsVolumesAndCommandsLieWhereTheDriverReadsThem) {
  const EffectBankFile file = write_effect_bank(
      {.id = 0x1234,
       .wave_bank = 7,
       .flags = 1,
       .effects = {{.volume = 0x40, .channels = {Bytes{0x90}, Bytes{}}},
                   {.volume = 0x81, .channels = {Bytes{0x7F, 0x10, 0x90}, Bytes{0x90}}}}});
  const Bytes& b = file.bytes;
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{'s', 'e', 'd', 's'}));
  EXPECT_EQ(le16(b, 12), 0x0101u);
  EXPECT_EQ(le16(b, 16), 1u);
  EXPECT_EQ(le16(b, 20), 0x1234u);
  EXPECT_EQ(le16(b, 22), 7u);
  EXPECT_EQ(le16(b, 28) | le16(b, 30), 0u);  // `next`
  // Two effects' offsets after the head, then the volumes, then the commands.
  EXPECT_EQ(file.volumes, 40u);
  EXPECT_EQ(le16(b, 24), 40u);
  EXPECT_EQ(b[40], 0x40);
  EXPECT_EQ(b[41], 0x81);
  EXPECT_EQ(file.offsets, (std::vector<std::array<std::uint32_t, 2>>{{42, 0}, {43, 46}}));
  for (std::uint32_t n = 0; n < 2; ++n) {
    for (std::uint32_t k = 0; k < 2; ++k)
      EXPECT_EQ(le16(b, 32 + 4 * n + 2 * k), file.offsets[n][k]);
  }
  EXPECT_EQ(Bytes(b.begin() + 42, b.begin() + 47), (Bytes{0x90, 0x7F, 0x10, 0x90, 0x90}));
  // Whole words, all of them checked, summing to 0.
  EXPECT_EQ(b.size(), 48u);
  EXPECT_EQ(le16(b, 8) | le16(b, 10) << 16, 48u);
  EXPECT_EQ(word_sum(b, b.size()), 0u);
  Bytes changed = b;
  changed[44] ^= 1;
  EXPECT_EQ(word_sum(changed, changed.size()), 1u << 0);
}

TEST(EffectBank, TheErrorBanksFitTheBootDatasPlaces) {
  const auto banks = error_banks();
  const Bytes& effects = banks.at(kErrorEffectBankAddress);
  EXPECT_LE(effects.size(), kErrorWaveBankAddress - kErrorEffectBankAddress);
  EXPECT_EQ(word_sum(effects, effects.size()), 0u);
  EXPECT_EQ(le16(effects, 20), kErrorBankId);
  EXPECT_NE(le16(effects, 32 + 4), 0u);  // effect 1, channel 0
  const Bytes& wave = banks.at(kErrorWaveBankAddress);
  // The header and its table end before the note durations.
  EXPECT_LE(kErrorWaveBankAddress + wave.size(), game_globals::sound_note_durations);
  EXPECT_EQ(le16(wave, 32), kErrorWaveBankKey);
  EXPECT_EQ(le16(wave, 24) | le16(wave, 26) << 16, kErrorSamplesAddress - kErrorWaveBankAddress);
  EXPECT_EQ(banks.at(kErrorSamplesAddress).size(), le16(wave, 20) | le16(wave, 22) << 16);
}

// The library clears type 0's last 16 units; every other type's area runs from its start to the
// end of sound memory, where the driver places an area of the type's size.
TEST(EffectBank, TheLibrarysWorkAreaStartsMatchTheDriversSizes) {
  const auto sizes = reverb_work_area_sizes();
  const auto starts = reverb_work_area_starts(sizes);
  EXPECT_EQ(starts[0], 0xFFF0u);
  EXPECT_EQ(starts[4], 0xF800u);
  for (std::uint32_t t = 0; t < kReverbTypes; ++t) {
    EXPECT_EQ(std::uint64_t{starts[t]} * 8 + sizes[t], kSoundMemoryBytes) << t;
  }
  const Bytes bytes = driver_tables().at(kReverbWorkAreaStartsAddress);
  ASSERT_EQ(bytes.size(), 4 * kReverbTypes);
  for (std::uint32_t t = 0; t < kReverbTypes; ++t) {
    EXPECT_EQ(le16(bytes, 4 * t) | le16(bytes, 4 * t + 2) << 16, starts[t]) << t;
  }
  // A size past the whole of sound memory takes all of it rather than wrapping.
  const struct {
    std::uint32_t size, start;
  } cases[] = {{0, 0x10000}, {8, 0xFFFF}, {0x80000, 0}, {0x90000, 0}, {0xFFFFFFFF, 0}};
  for (const auto& c : cases) {
    std::array<std::uint32_t, kReverbTypes> one{};
    one[3] = c.size;
    EXPECT_EQ(reverb_work_area_starts(one)[3], c.start) << c.size;
  }
}

}  // namespace
}  // namespace effect_bank_test
}  // namespace qel_testkit::sound
