#include "qel_testkit/disc/tessalune_disc.h"

#include <gtest/gtest.h>

#include "qel_core/game_globals.h"

namespace qel_testkit::disc {
namespace {

std::uint32_t le(const std::uint8_t* p, int width) {
  std::uint32_t v = 0;
  for (int i = 0; i < width; ++i) v |= std::uint32_t{p[i]} << (8 * i);
  return v;
}

// The user data of a Form 1 sector of a raw image.
const std::uint8_t* user_data(const Bytes& image, std::uint32_t sector) {
  return image.data() + std::size_t{sector} * kSectorSize + 24;
}

// Two directories, their files in index order, one file taking three sectors.
TessaluneDisc two_directories(TessaluneDisc::Tables tables) {
  TessaluneDisc disc(tables);
  disc.file(3, pattern(10, 1)).file(1, pattern(4097, 2)).file(1, pattern(1, 3)).disc_number(2);
  return disc;
}

TEST(TessaluneDisc, FilesByDirectoryMakeTheIndex) {
  const TessaluneDisc disc = two_directories(TessaluneDisc::Tables::kOnDisc);
  const Bytes index = disc.file_index();
  ASSERT_EQ(index.size(), 4681u * 7);
  const std::uint32_t first = TessaluneDisc::kFirstFileSector;
  // Directory 1 first: its 4,097-byte file takes three sectors.
  EXPECT_EQ(le(&index[0], 3), first);
  EXPECT_EQ(le(&index[3], 4), 4097u);
  EXPECT_EQ(le(&index[7], 3), first + 3);
  EXPECT_EQ(le(&index[10], 4), 1u);
  EXPECT_EQ(le(&index[14], 3), first + 4);
  EXPECT_EQ(le(&index[17], 4), 10u);
  EXPECT_EQ(le(&index[21], 4), 0u);
  const auto values = disc.directory_values();
  EXPECT_EQ(values[1], 1u);
  EXPECT_EQ(values[3], 3u);
  EXPECT_EQ(values[0], 0u);
  EXPECT_EQ(values[60], 2u);
  EXPECT_EQ(disc.sector_of(1, 2), first + 3);
  EXPECT_EQ(disc.sector_of(3, 1), first + 4);
  EXPECT_EQ(disc.sector_of(3, 2), 0u);
  EXPECT_EQ(disc.sector_of(2, 1), 0u);
}

// An empty file given an entry of its own names other sectors, its own sector kept blank, so that
// no file after it moves; a number past the directory's last appends the entry.
TEST(TessaluneDisc, AnEntryInPlaceOfAnEmptyFileMovesNoFileAfterIt) {
  TessaluneDisc disc = two_directories(TessaluneDisc::Tables::kOnDisc);
  disc.file(1, {}).file(1, pattern(20, 4));
  const std::uint32_t after = disc.sector_of(1, 4), later = disc.sector_of(3, 1);
  EXPECT_EQ(disc.size_of(1, 3), 0);
  disc.replace_entry(1, 3, 900, 1234).replace_entry(3, 5, 901, 7);
  EXPECT_EQ(disc.sector_of(1, 3), 900u);
  EXPECT_EQ(disc.size_of(1, 3), 1234);
  EXPECT_EQ(disc.sector_of(1, 4), after);
  EXPECT_EQ(disc.sector_of(3, 1), later);
  EXPECT_EQ(disc.size_of(1, 4), 20);
  EXPECT_EQ(disc.sector_of(3, 2), 901u) << "appended after the directory's one file";
  EXPECT_EQ(disc.size_of(3, 3), 0);
  EXPECT_EQ(disc.size_of(2, 1), 0) << "no such directory";
  const Bytes index = disc.file_index();
  EXPECT_EQ(le(&index[7 * 2], 3), 900u);
  EXPECT_EQ(le(&index[7 * 2 + 3], 4), 1234u);
}

TEST(TessaluneDisc, TheExecutableCarriesTheTablesAndTheDiscToo) {
  for (auto tables : {TessaluneDisc::Tables::kOnDisc, TessaluneDisc::Tables::kInExecutable}) {
    const TessaluneDisc disc =
        two_directories(tables).word(0x80020000, 0xCAFEF00D).text(0x80060000, {7, 8, 9});
    const Bytes exe = disc.executable();
    ASSERT_EQ(std::string(exe.begin(), exe.begin() + 8), "PS-X EXE");
    EXPECT_EQ(le(&exe[24], 4), 0x80010000u);
    const std::uint8_t* text = exe.data() + 2048;
    EXPECT_EQ(le(text, 4), static_cast<std::uint32_t>(tables));
    EXPECT_EQ(le(text + 0x10000, 4), 0xCAFEF00Du);
    EXPECT_EQ(le(text + 0x50000, 3), 0x090807u) << "the text reaches the last bytes given";
    EXPECT_EQ(le(&exe[0x1C], 4), (0x50003u + 2047) / 2048 * 2048);
    const Bytes index = disc.file_index();
    EXPECT_TRUE(std::equal(index.begin(), index.end(), text + 4));
    const auto values = disc.directory_values();
    for (std::uint32_t d = 0; d < 62; ++d) EXPECT_EQ(le(text + 0x8004 + 2 * d, 2), values[d]);
    // The CD library's tables: every command checks the status, Setloc takes three bytes.
    EXPECT_EQ(le(text + (0x80056670 - 0x80010000) + 4 * 31, 4), 1u);
    EXPECT_EQ(le(text + (0x800566F0 - 0x80010000) + 4 * 2, 4), 3u);
    EXPECT_EQ(le(text + (0x80056570 - 0x80010000) + 4 * 9, 4), 1u);
    // The geometry library's tables: sine low and cosine high, a quarter turn at 1,024; the
    // roots from mantissa 64 (8 x 512 at 64); the arctangent's eighth of a turn at its end.
    const auto at = [&](std::uint32_t address) { return text + (address - 0x80010000); };
    EXPECT_EQ(le(at(0x800523F0), 4), 0x10000000u);
    EXPECT_EQ(le(at(0x800523F0) + 4 * 1024, 4), 0x00001000u);
    EXPECT_EQ(le(at(0x800523F0) + 4 * 2048, 4), 0xF0000000u);
    EXPECT_EQ(le(at(0x80056980) + 2 * 64, 2), 4096u);
    EXPECT_EQ(le(at(0x80056B14) + 2 * 64, 2), 4096u);
    EXPECT_EQ(le(at(0x80057030) + 2 * 1024, 2), 512u);
    // The sound driver's wave routines by modulator shape: 2 sawtooth, 3 triangle.
    EXPECT_EQ(le(text + (game_globals::sound_modulator_waves - 0x80010000) + 4 * 2, 4),
              0x8003F240u);
    EXPECT_EQ(le(text + (game_globals::sound_modulator_waves - 0x80010000) + 4 * 3, 4),
              0x8003F2A0u);

    const Bytes image = disc.build();
    for (std::size_t k = 0; k < index.size(); ++k) {
      ASSERT_EQ(user_data(image, 24 + static_cast<std::uint32_t>(k / 2048))[k % 2048], index[k])
          << k;
    }
    for (std::uint32_t d = 0; d < 61; ++d)
      EXPECT_EQ(le(user_data(image, 40) + 2 * d, 2), values[d]);
    const Bytes big = pattern(4097, 2);
    for (std::size_t k = 0; k < big.size(); ++k) {
      ASSERT_EQ(
          user_data(image, disc.sector_of(1, 1) + static_cast<std::uint32_t>(k / 2048))[k % 2048],
          big[k]);
    }
  }
}

TEST(TessaluneDisc, TheStandardDiscHoldsTheResidentFiles) {
  const TessaluneDisc disc = TessaluneDisc::standard();
  EXPECT_EQ(disc.directory_values()[1], 1u);
  for (std::uint32_t k = 1; k <= 7; ++k) {
    EXPECT_EQ(disc.sector_of(1, k), TessaluneDisc::kFirstFileSector + 2 * (k - 1));
  }
  EXPECT_EQ(disc.sector_of(1, 8), 0u);
  EXPECT_EQ(disc.build().size() % kSectorSize, 0u);
}

}  // namespace
}  // namespace qel_testkit::disc

namespace qel_testkit::disc {
namespace {

// A movie paced as a drive reads it: ten sectors a frame, every eighth sector XA audio, each
// frame's own sectors numbered and counted in their headers, the frames after the first
// numbered on from the second number.
TEST(TessaluneDisc, APacedMovieGivesEachFrameItsTenSectorsWithTheAudioAmongThem) {
  TessaluneDisc disc(TessaluneDisc::Tables::kOnDisc);
  TessaluneDisc::Movie movie{.frames = {Bytes(3000, 1), Bytes(100, 2), Bytes(5000, 3), Bytes(9, 4)},
                             .width = 64,
                             .height = 48,
                             .xa_every = 8,
                             .slots_per_frame = 10,
                             .second_number = 50};
  disc.movie(5, movie);
  const Bytes image = disc.build();
  const std::uint32_t first = disc.sector_of(5, 1);
  struct Expected {
    std::uint32_t frame, count;
  };
  // XA at 7, 15, 23, 31 and 39: the last window holds two.
  const Expected windows[] = {{1, 9}, {50, 9}, {51, 9}, {52, 8}};
  for (std::uint32_t f = 0; f < 4; ++f) {
    std::uint32_t own = 0;
    for (std::uint32_t k = 0; k < 10; ++k) {
      const std::uint32_t at = 10 * f + k;
      const std::uint8_t* sector = image.data() + std::size_t{first + at} * kSectorSize;
      const bool audio = (sector[18] & 0x04) != 0;  // the subheader's audio bit
      EXPECT_EQ(audio, at % 8 == 7) << at;
      if (audio) continue;
      const std::uint8_t* d = user_data(image, first + at);
      EXPECT_EQ(le(d, 2), 0x0160u);
      EXPECT_EQ(le(d + 4, 2), own) << at;
      EXPECT_EQ(le(d + 6, 2), windows[f].count) << at;
      EXPECT_EQ(le(d + 8, 4), windows[f].frame) << at;
      ++own;
    }
    EXPECT_EQ(own, windows[f].count);
  }
  EXPECT_EQ(user_data(image, first + 1)[32], 1u) << "the frame's bytes go on past one sector";
  EXPECT_EQ(user_data(image, first + 2)[32], 0u) << "then zeros fill its sectors";

  TessaluneDisc too_large(TessaluneDisc::Tables::kOnDisc);
  movie.frames = {Bytes(9 * 2016 + 1, 1)};
  too_large.movie(5, movie);
  EXPECT_THROW((void)too_large.build(), std::length_error);
}

}  // namespace
}  // namespace qel_testkit::disc
