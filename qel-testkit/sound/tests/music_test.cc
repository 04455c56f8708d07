/*
 * Checks the byte layout of write_music and the modulator table against positions worked out by
 * hand. Offsets are checked both in the returned MusicFile and in the bytes, so the two cannot
 * drift apart unnoticed.
 */
#include "qel_testkit/sound/music.h"

#include <gtest/gtest.h>

namespace qel_testkit::sound {
namespace music_test {
namespace {

std::uint32_t le16(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

TEST(Music, HeaderOffsetsDrumsAndCommandsLieWhereTheDriverReadsThem) {
  const MusicFile file = write_music({.sequence = 0x1234,
                                      .wave_bank = -2,
                                      .unk18 = 0x55,
                                      .reverb_type = 3,
                                      .reverb_depth = 0x40,
                                      .reverb_delay = 7,
                                      .reverb_feedback = 9,
                                      .drums = {{5, 1, 60, 0xEE, 0x40}, {95, 2, 61, 0, 0x7F}},
                                      .channels = {{0x90}, {}, {0x7F, 0x10, 0x90}}});
  const Bytes& b = file.bytes;
  EXPECT_EQ(le16(b, 16), 0x1234u);
  EXPECT_EQ(b[20], 3);
  EXPECT_EQ(b[21], 2);
  // The signed wave bank -2 is stored as its 16-bit two's complement.
  EXPECT_EQ(le16(b, 22), 0xFFFEu);
  EXPECT_EQ(le16(b, 24), 0x55u);
  EXPECT_EQ((std::vector<std::uint8_t>{b[26], b[27], b[28], b[29]}),
            (std::vector<std::uint8_t>{3, 0x40, 7, 9}));
  // The offsets follow the head, the drum entries the offsets, the commands the drums.
  EXPECT_EQ(file.drum_offset, 34u + 2 * 3);
  EXPECT_EQ(le16(b, 32), file.drum_offset);
  EXPECT_EQ(Bytes(b.begin() + 40, b.begin() + 50),
            (Bytes{5, 1, 60, 0xEE, 0x40, 95, 2, 61, 0, 0x7F}));
  // The empty middle channel has offset 0 and takes no room, so the third starts at 51, right
  // after the first one's single byte.
  EXPECT_EQ(file.offsets, (std::vector<std::uint32_t>{50, 0, 51}));
  for (std::uint32_t k = 0; k < 3; ++k) EXPECT_EQ(le16(b, 34 + 2 * k), file.offsets[k]) << k;
  // Comparing up to the end also shows that no padding follows the last commands.
  EXPECT_EQ(Bytes(b.begin() + 50, b.end()), (Bytes{0x90, 0x7F, 0x10, 0x90}));
}

TEST(Music, WithoutDrumsTheDrumOffsetIsZero) {
  const MusicFile file = write_music({.channels = {{0x90}}});
  EXPECT_EQ(file.drum_offset, 0u);
  EXPECT_EQ(le16(file.bytes, 32), 0u);
  EXPECT_EQ(file.bytes[21], 0);
  // One channel's offset ends the head at 34 + 2 = 36, and the commands follow at once when there
  // are no drums.
  EXPECT_EQ(file.offsets, (std::vector<std::uint32_t>{36}));
}

TEST(ModulatorWaves, TheTableNamesTheShapesTheCommandsStore) {
  const auto table = modulator_waves();
  EXPECT_EQ(table[2], wave::kSawtooth);
  EXPECT_EQ(table[3], wave::kTriangle);
  EXPECT_EQ(table[4], wave::kRamp);
  const Bytes bytes = modulator_wave_bytes();
  // 16 shapes take 4 bytes each.
  ASSERT_EQ(bytes.size(), 64u);
  for (std::uint32_t s = 0; s < kModulatorShapes; ++s) {
    // The two halves are joined into one word, so a value stored in the wrong byte order would
    // fail here.
    EXPECT_EQ(le16(bytes, 4 * s) | le16(bytes, 4 * s + 2) << 16, table[s]) << s;
  }
}

}  // namespace
}  // namespace music_test
}  // namespace qel_testkit::sound
