// The host side of the movie mode's end-to-end module: the kit's discs of the set, disc 1 in
// the real CD drive, the module booted on the real CD, movie-decoder and GPU devices, mode 6's
// table entry as the disc's executable brings it and the digests of the overlays' checked rows
// installed, as boot would derive them from the player's disc.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "mode/global_addresses.h"
#include "movie/global_addresses.h"
#include "movie_mode_disc_ids.h"
#include "qel_testkit/movie/movie.h"
#include "qel_testkit/movie/movie_mode_disc.h"
#include "system/global_addresses.h"
#include "tests/shared/host/call_log.h"
#include "tests/shared/host/disc_host.h"

namespace movie_mode_disc_test {

using u32 = std::uint32_t;
using u8 = std::uint8_t;
using Bytes = std::vector<std::uint8_t>;
using call_log::Call;
namespace kit = qel_testkit::movie;

constexpr u32 kRequestKind = game_globals::cd_movie_request_kind;
constexpr u32 kRequestLastFrame = game_globals::cd_movie_request_last_frame;
constexpr u32 kNextMode = game_globals::mode_next_mode;
constexpr u32 kModeTable = game_globals::mode_table;
constexpr u32 kOverlayFiles = game_globals::mode_overlay_files;
constexpr u32 kFormatDefaults =
    game_globals::console_format_defaults;  // the console printf's default conversion
constexpr u32 kMovieMode = 6;
// The rows the test knows the code of, as the dispatch map checks them.
constexpr u32 kFrameDoneCode = 0x800768D8;
constexpr u32 kSliceDecodedCode = 0x801D30C4;
constexpr u32 kDataReadyCode = 0x801D5A04;

// The kit's set: one real movie among placeholders in each directory, 320 x 240 pictures.
struct Movies {
  std::vector<kit::Frame> frames;
  kit::MovieSet set;
};
Movies movie_set(u32 frames, u32 xa_every);

// The CD read test's directory (12, 3): a first file, the directory entry of five members and
// the members, files 3 to 7, of a few sectors each.
constexpr u32 kCheckDirectory = 15;
void add_check_files(qel_testkit::disc::TessaluneDisc& disc);

// The set in a runner: disc `number` booted in the drive, the other beside it (another game's
// disc, other title bytes, when asked; disc 2 holds one file more than disc 1).
struct SetDiscs {
  std::optional<qel_testkit::disc::TessaluneDisc> discs[2];
  Bytes images[2];
};
std::expected<void, std::string> start_up(cd_test::DiscRunner& disc, SetDiscs& set,
                                          const Movies& movies, u8 number, bool other_game);
void request(cd_test::DiscRunner& disc, u8 kind, u8 index, u8 next_mode, u8 unskippable,
             std::uint16_t last);
// The mode switch into the movie mode, to its restart into the next mode (or to the frame limit
// when one is set); the error the run ended with.
std::string enter_movie_mode(cd_test::DiscRunner& disc);

class MovieModeDisc : public ::testing::Test {
 protected:
  void start_up(const Movies& movies, u8 number = 1, bool other_game = false) {
    const auto started = movie_mode_disc_test::start_up(disc, the_set, movies, number, other_game);
    ASSERT_TRUE(started.has_value()) << started.error();
  }
  // The request another mode leaves: kind byte, number, next mode, unskippable, last frame.
  void request(u8 kind, u8 index, u8 next_mode, u8 unskippable = 0, std::uint16_t last = 0) {
    movie_mode_disc_test::request(disc, kind, index, next_mode, unskippable, last);
  }
  // One pad word a read; the last one stays held.
  void pad(const std::vector<u32>& words);
  std::string enter_movie_mode() { return movie_mode_disc_test::enter_movie_mode(disc); }
  // The debug menu's row `row` opened with Up presses from row 0, then the screen's pad words;
  // the run stops after `frames` vertical blanks.
  void open_row(u32 row, const std::vector<u32>& words, u32 frames);

  u32 word(u32 address) { return disc.word(address); }
  std::int32_t sword(u32 address) { return static_cast<std::int32_t>(disc.word(address)); }
  void set(u32 address, u32 value) { disc.set(address, value); }
  void set_byte(u32 address, u8 value) { disc.module.memory().base()[address] = value; }
  std::vector<Call> calls(std::initializer_list<u32> tags) {
    return log.read(disc.module.memory().base(), tags);
  }
  std::vector<std::string> screen();
  std::string screen_line(std::string_view start);
  // Video memory's rows of a rectangle in halfword units.
  std::vector<std::uint16_t> vram(u32 x, u32 y, u32 w, u32 h);

  cd_test::DiscRunner disc;
  call_log::Log log{kLog, kLogWords, kLogCapacity};
  SetDiscs the_set;
};

}  // namespace movie_mode_disc_test
