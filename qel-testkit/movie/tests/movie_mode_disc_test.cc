// The kit's discs of the set as the movie mode reads them: the movie directories' count entries
// and files, the player's file, encoded movies in whole sectors, mode 6's table entry and
// overlay, and the title sector of either disc.
#include "qel_testkit/movie/movie_mode_disc.h"

#include <gtest/gtest.h>

#include <cstring>

#include "qel_core/game_globals.h"
#include "qel_testkit/disc/disc_builder.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/movie/movie.h"

namespace qel_testkit::movie {
namespace {

using disc::TessaluneDisc;

std::uint32_t le(const std::uint8_t* p, int width) {
  std::uint32_t v = 0;
  for (int i = 0; i < width; ++i) v |= std::uint32_t{p[i]} << (8 * i);
  return v;
}

const std::uint8_t* user_data(const Bytes& image, std::uint32_t sector) {
  return image.data() + std::size_t{sector} * disc::kSectorSize + 24;
}

MovieSet two_movies() {
  MovieSet set;
  std::vector<Bytes> frames;
  for (std::uint32_t k = 0; k < 5; k++) {
    frames.push_back(encode(test_picture(32, 32, k + 1), 2, 4).bitstream);
  }
  set.with_audio = {{.frames = frames, .width = 32, .height = 32, .xa_every = 4}};
  set.picture_only = {{.sectors = 5, .seed = 2}, {.frames = frames, .width = 32, .height = 32}};
  set.overlay_rows = {{kMovieModeEntry, 32, 7}};
  return set;
}

// Entry n of directory d in the file index: its sector and size.
std::pair<std::uint32_t, std::int32_t> entry(const TessaluneDisc& disc, std::uint32_t d,
                                             std::uint32_t n) {
  const Bytes index = disc.file_index();
  const std::uint32_t k = disc.directory_values()[d] - 1 + n - 1;
  return {le(&index[7 * k], 3), static_cast<std::int32_t>(le(&index[7 * k + 3], 4))};
}

TEST(MovieModeDisc, TheMovieDirectoriesHoldTheirCountsThePlayerAndTheMovies) {
  const MovieSet set = two_movies();
  const TessaluneDisc disc = movie_set_disc(1, set);
  const Bytes image = disc.build();
  // (24, 0): the player's file, the count of two, then the movies from file 3.
  const Bytes player = player_file(set.player_rows);
  EXPECT_EQ(entry(disc, kPictureDirectory, 1).second, static_cast<std::int32_t>(player.size()));
  EXPECT_EQ(player.size(), kImageEnd - kPlayerFileAddress);
  EXPECT_EQ(
      std::memcmp(user_data(image, disc.sector_of(kPictureDirectory, 1)), player.data(), 2048), 0);
  EXPECT_EQ(entry(disc, kPictureDirectory, 2).second, -2);
  EXPECT_EQ(entry(disc, kAudioDirectory, 1).second, -1);
  // Five frames of one sector each, every fourth sector XA audio: six sectors.
  const auto [audio_lba, audio_size] = entry(disc, kAudioDirectory, 2);
  EXPECT_EQ(audio_size, 6 * 2336);
  EXPECT_EQ(entry(disc, kPictureDirectory, 4).second, 5 * 2336);
  for (std::uint32_t s = 0; s < 6; s++) {
    const std::uint8_t* sector = image.data() + std::size_t{audio_lba + s} * disc::kSectorSize;
    const bool audio = s == 3;
    EXPECT_EQ((sector[18] & 0x04) != 0, audio) << "submode of sector " << s;
    if (!audio) {
      EXPECT_EQ(le(sector + 24, 2), 0x0160u) << s;
      EXPECT_EQ(le(sector + 24 + 8, 4), s < 3 ? s + 1 : s) << "frame number";
    }
  }
  EXPECT_EQ(entry(disc, kPictureDirectory, 3).second, 5 * 2336);
}

TEST(MovieModeDisc, ModeSixLoadsThePackedOverlayWithItsTextsAndCode) {
  const MovieSet set = two_movies();
  const TessaluneDisc disc = movie_set_disc(1, set);
  const Bytes exe = disc.executable();
  const std::uint8_t* text = exe.data() + 2048 - TessaluneDisc::kTextAddress;
  EXPECT_EQ(le(text + game_globals::mode_table + 16 * 6, 4), kMovieModeEntry);
  EXPECT_EQ(le(text + game_globals::mode_table + 16 * 6 + 12, 4), 1u) << "loaded";
  EXPECT_EQ(le(text + game_globals::mode_overlay_files + 4 * 6, 4), kOverlayFile);
  const Bytes overlay = movie_mode_overlay(set.overlay_rows);
  EXPECT_EQ(entry(disc, 1, kOverlayFile).second,
            static_cast<std::int32_t>(lzss::pack(overlay).size()));
  const std::uint8_t* at = overlay.data() - kOverlayBase;
  EXPECT_EQ(Bytes(at + kMovieModeEntry, at + kMovieModeEntry + 32), disc::group_code(7, 32));
  EXPECT_EQ(le(at + kScreenArea + 4, 2), 640u);
  for (const OverlayText& t : movie_mode_texts()) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(at + t.address)), t.text);
  }
}

TEST(MovieModeDisc, BothDiscsOfTheSetCarryTheTitleWithTheirDigit) {
  for (const std::uint16_t number : {1, 2}) {
    const Bytes image = movie_set_disc(number, two_movies()).build();
    const std::uint8_t* head = user_data(image, TessaluneDisc::kTitleSector);
    EXPECT_EQ(head[3], '0' + number);
    EXPECT_EQ(Bytes(head + 4, head + 8), Bytes(kTitle.begin(), kTitle.end()));
  }
  const Bytes plain = TessaluneDisc::standard().build();
  EXPECT_EQ(user_data(plain, TessaluneDisc::kTitleSector)[3], 0) << "only when asked";
}

// The opening movie's pictures carry their numbers through the movie decoder, as the display
// shows them: the number read back from the decoded picture is the picture's own, and a
// picture without the code band has none.
TEST(OpeningMovie, EachPictureCarriesItsNumberThroughTheDecoder) {
  for (const std::uint32_t k : {0u, 1u, 100u, 170u, kOpeningFrames - 1}) {
    const Frame frame = encode(opening_picture(k), kOpeningVersion, kOpeningScale);
    // A picture's sectors hold at most this many of the XA sectors that come every eighth.
    constexpr std::uint32_t kMostXa =
        (kOpeningSectorsPerPicture + kOpeningXaEvery - 1) / kOpeningXaEvery;
    ASSERT_LE(frame.bitstream.size(), (kOpeningSectorsPerPicture - kMostXa) * disc::kMoviePayload)
        << "fits the sectors of a picture with its XA sectors among them";
    const std::vector<std::uint16_t> halves =
        decoded_picture(frame, kOpeningWidth, kOpeningHeight, true);
    Bytes rgba;
    for (std::size_t i = 0; i + 2 < 2 * halves.size(); i += 3) {
      const auto byte = [&](std::size_t b) {
        return static_cast<std::uint8_t>(halves[b / 2] >> (8 * (b % 2)));
      };
      rgba.insert(rgba.end(), {byte(i), byte(i + 1), byte(i + 2), 255});
    }
    EXPECT_EQ(opening_number(rgba, kOpeningWidth), k + 1) << k;
    // The display may begin some rows down the picture.
    const std::size_t rows_off = 10;
    EXPECT_EQ(opening_number(std::span(rgba).subspan(4 * kOpeningWidth * rows_off), kOpeningWidth,
                             rows_off),
              k + 1);
  }
  const Bytes black(4u * kOpeningWidth * kOpeningHeight, 0);
  EXPECT_EQ(opening_number(black, kOpeningWidth), std::nullopt) << "all black is no number";
  const Bytes grey(4u * kOpeningWidth * kOpeningHeight, 128);
  EXPECT_EQ(opening_number(grey, kOpeningWidth), std::nullopt);
  EXPECT_EQ(opening_number(grey, 64), std::nullopt) << "too narrow for the band";
}

}  // namespace
}  // namespace qel_testkit::movie
