// The movie player end to end: a synthetic disc with the kit's movie in the drive, the
// module booted on the real CD, movie-decoder and GPU devices, the player's image in place, and
// what the movie decoder makes of the encoder's codes, placed as the player places it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "movie_ids.h"
#include "qel_testkit/movie/movie.h"
#include "tests/shared/host/call_log.h"
#include "tests/shared/host/disc_host.h"

namespace movie_test {

using u32 = std::uint32_t;
using Bytes = std::vector<std::uint8_t>;
namespace kit = qel_testkit::movie;

// A movie on the disc: its frames, picture size and how its sectors lie.
struct DiscMovie {
  std::vector<kit::Frame> frames;
  std::uint16_t width = 320;
  std::uint16_t height = 240;
  u32 xa_every = 0;  // every n-th sector an XA audio sector on channel 1
  u32 lba = 1000;
};

DiscMovie synthetic_movie(u32 count, u32 width, u32 height, u32 version, u32 scale);

// What a save state keeps: the module's memory regions, the devices, the clock and the
// interrupts raised but not delivered.
struct SavedState {
  std::vector<Bytes> regions;
  Bytes cd, gpu, mdec;
  std::uint64_t cycle = 0;
  std::vector<qel_core::devices::Interrupt> pending;
};
SavedState save_state(cd_test::DiscRunner& runner);
void load_state(cd_test::DiscRunner& runner, const SavedState& state);

// The movie's disc in a runner's drive: the movie as file 1 of directory (4, 0).
void insert_movie(cd_test::DiscRunner& runner, const DiscMovie& movie);

class MovieDisc : public ::testing::Test {
 protected:
  // The disc with the movie as file 1 of directory (4, 0), booted, the player's image placed.
  void start_up(const DiscMovie& movie);
  // Opens and starts the player on file 1; `args` from the start's first frame on.
  void open_and_start(u32 height, u32 color, std::initializer_list<std::int64_t> args);
  // Plays as the movie mode does, three polls a wait; returns the polls run.
  u32 play(u32 polls, u32 last_frame);

  u32 run(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    const auto result = disc.run(entry, a, b, c);
    EXPECT_TRUE(result.has_value()) << result.error();
    return result.value_or(0xDEADDEAD);
  }
  std::vector<call_log::Call> frames_shown();
  std::vector<call_log::Call> calls(std::initializer_list<u32> tags);
  // Video memory's rows of a rectangle in halfword units.
  std::vector<std::uint16_t> vram(u32 x, u32 y, u32 w, u32 h);

  cd_test::DiscRunner disc;
  call_log::Log log{kLog, kLogWords, kLogCapacity};
};

}  // namespace movie_test
