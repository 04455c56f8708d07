// The runtime's `full_sprite` answer over a synthetic disc in the real drive: a character's
// packed file of directory 4 unpacked into its slot once, and the answer given up for good once
// a file does not unpack.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cd_fixture.h"
#include "qel_core/runtime/presentation.h"
#include "qel_core/runtime/services.h"
#include "qel_testkit/disc/sectors.h"
#include "qel_testkit/disc/tessalune_disc.h"
#include "qel_testkit/lzss.h"

namespace qel_core::devices::cd::testing {
namespace {

using qel_testkit::disc::pattern;
using qel_testkit::disc::TessaluneDisc;

constexpr std::uint32_t kSlots = memory::kFullSpriteSheets;
constexpr std::uint32_t kSlotSize = 81'920;

std::uint32_t slot(std::uint32_t character) { return kSlots + kSlotSize * character; }

// Runs of six bytes, which the packer turns into references; the first byte names the
// character.
Bytes sheet_of(std::uint32_t character, std::size_t size) {
  Bytes sheet(size);
  for (std::size_t i = 0; i < size; ++i) {
    sheet[i] = static_cast<std::uint8_t>(character * 16 + i / 6);
  }
  sheet[0] = static_cast<std::uint8_t>(0xA0 + character);
  return sheet;
}

// Bytes the packer finds nothing to refer back to: every one a literal, the longest packing.
Bytes noise(std::size_t size) {
  Bytes bytes(size);
  std::uint32_t x = 0x2545F491;
  for (std::uint8_t& b : bytes) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b = static_cast<std::uint8_t>(x | 1);
  }
  return bytes;
}

constexpr std::uint32_t kDiscSectors = 150'000;
constexpr std::int32_t kCorruptEntry = 300'000'000;

class FullSprite : public ::testing::Test {
 protected:
  // Directory 4 holds four other files, then one packed sheet per character from file 5;
  // character 2's fills its slot, character 3's unpacks to three bytes, character 4's fills its
  // slot with bytes that pack to literals only, and character 5's entry claims 300 MB of a disc
  // whose image stands for 150,000 sectors.
  void SetUp() override {
    TessaluneDisc disc = TessaluneDisc::standard();
    for (std::uint32_t file = 1; file <= 4; ++file) disc.file(4, pattern(100, file));
    for (std::uint32_t character = 0; character <= 10; ++character) {
      if (character == 5) {
        disc.entry(4, disc.sector_of(4, 5), kCorruptEntry);
        sheets.emplace_back();
        continue;
      }
      const std::size_t size = character == 2 || character == 4 ? kSlotSize
                               : character == 3                 ? 3
                                                                : 3'000;
      Bytes sheet = character == 4 ? noise(size) : sheet_of(character, size);
      Bytes packed = qel_testkit::lzss::pack(sheet);
      if (character == 3) packed[0] = 3;  // the packer would round its size up to a group
      ASSERT_EQ(packed[0] | packed[1] << 8 | packed[2] << 16, static_cast<int>(size));
      disc.file(4, std::move(packed));
      sheets.push_back(std::move(sheet));
    }
    services.devices.cd = std::make_unique<Cd>();
    services.insert_disc(1, image_of(disc.build(), control,
                                     std::uint64_t{kDiscSectors} * qel_testkit::disc::kSectorSize));
    services.readers.unpack_lzss = presentation::unpack_lzss;
  }
  std::uint32_t full_sprite(std::uint32_t character) {
    const std::vector<std::uint32_t> args = {character};
    return services.import({"full_sprite", args}, memory).value;
  }

  std::vector<Bytes> sheets;
  std::shared_ptr<ImageControl> control = std::make_shared<ImageControl>();
  qel_testkit::WindowMemory memory{kSlots, memory::kFullSpriteSheetCount* kSlotSize};
  runtime::Services services;
};

TEST_F(FullSprite, ACharactersSheetIsUnpackedIntoItsSlotOnce) {
  for (const std::uint32_t character : {2u, 0u, 10u}) {
    ASSERT_EQ(full_sprite(character), slot(character)) << character;
    const Bytes& sheet = sheets[character];
    EXPECT_EQ(memory.at(slot(character), sheet.size()), sheet) << character;
  }
  EXPECT_EQ(memory.at(slot(1), 4), Bytes(4, 0)) << "character 1 was not asked for";
  const int reads = control->reads;
  EXPECT_EQ(full_sprite(2), slot(2));
  EXPECT_EQ(control->reads, reads) << "a loaded sheet is answered at once";
  EXPECT_EQ(full_sprite(11), 0u);
  EXPECT_EQ(control->reads, reads);
}

TEST_F(FullSprite, ASheetPackedAsLiteralsOnlyStillFitsTheReadLimit) {
  ASSERT_EQ(full_sprite(4), slot(4));
  EXPECT_EQ(memory.at(slot(4), kSlotSize), sheets[4]);
}

// One corrupt directory entry must not make one call read the disc it claims.
TEST_F(FullSprite, AnEntryLargerThanAnyPackedSheetIsRefusedUnread) {
  const std::uint64_t before = control->bytes_read;
  EXPECT_EQ(full_sprite(5), 0u);
  EXPECT_LE(control->bytes_read - before, 94'208u) << "no more than the read limit";
  EXPECT_TRUE(services.full_sprites_unavailable);
  EXPECT_EQ(memory.at(slot(5), 4), Bytes(4, 0));
}

TEST_F(FullSprite, ASheetShorterThanAWordMakesFullSpritesUnavailable) {
  ASSERT_EQ(full_sprite(2), slot(2));
  EXPECT_EQ(full_sprite(3), 0u);
  EXPECT_TRUE(services.full_sprites_unavailable);
  EXPECT_EQ(memory.at(slot(3), 4), Bytes(4, 0));
  const int reads = control->reads;
  for (const std::uint32_t character : {3u, 4u, 10u}) EXPECT_EQ(full_sprite(character), 0u);
  EXPECT_EQ(control->reads, reads) << "the disc is not asked again";
  EXPECT_EQ(full_sprite(2), slot(2)) << "a sheet already loaded stays";
}

}  // namespace
}  // namespace qel_core::devices::cd::testing
