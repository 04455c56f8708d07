/*
 * Encodes test pictures into a movie, lays it on a synthetic disc and drives the player through
 * the module's numbered entries, with results read back from the call log and video memory.
 * start_up comes first, since it inserts the movie and boots the module; open_and_start then hands
 * over the start's arguments through memory at kArgs, and play polls. save_state and load_state
 * carry a running machine from one runner to another, and insert_movie is separate from start_up
 * so that the second runner can be given the same disc.
 */
#include "movie_disc.h"

#include <algorithm>

#include "qel_core/session/snapshot.h"
#include "system/global_addresses.h"

namespace movie_test {
namespace {

constexpr u32 kWidthLimits = game_globals::gpu_width_limits;
constexpr u32 kHeightLimits = game_globals::gpu_height_limits;
constexpr u32 kSectorBytes = 2048;
constexpr u32 kPayload = 2016;
// The executable's parameter count of Setfilter (file and channel).
constexpr u32 kSetfilterParameterCount = game_globals::cd_parameter_count + 4 * 13;

}  // namespace

DiscMovie synthetic_movie(u32 count, u32 width, u32 height, u32 version, u32 scale) {
  DiscMovie movie;
  movie.width = static_cast<std::uint16_t>(width);
  movie.height = static_cast<std::uint16_t>(height);
  for (u32 k = 0; k < count; k++) {
    movie.frames.push_back(
        kit::encode(kit::test_picture(width, height, 3 * k + 1), version, scale));
  }
  return movie;
}

void insert_movie(cd_test::DiscRunner& runner, const DiscMovie& movie) {
  std::vector<Bytes> frames;
  u32 sectors = 0;
  for (const kit::Frame& f : movie.frames) {
    frames.push_back(f.bitstream);
    // Rounds up to whole sectors: 2016 bytes take one sector, 2017 take two.
    sectors += static_cast<u32>((f.bitstream.size() + kPayload - 1) / kPayload);
  }
  // With xa_every at 8, seven movie sectors go with each audio sector, so 70 of them add 70 / 7 +
  // 1 = 11. A value of 1 would divide by zero.
  if (movie.xa_every != 0) sectors += sectors / (movie.xa_every - 1) + 1;
  runner.insert({{"MOVIE/MOVIE.STR", movie.lba, Bytes(sectors * kSectorBytes, 0)}},
                [&](qel_testkit::disc::DiscBuilder& builder) {
                  builder.movie(movie.lba, frames, movie.width, movie.height, 1, 0, movie.xa_every);
                });
}

SavedState save_state(cd_test::DiscRunner& runner) {
  SavedState state;
  auto memory = runner.module.memory();
  for (const auto& region : qel_core::snapshot::kRegions) {
    Bytes bytes(region.size);
    (void)memory.read(region.base, bytes);
    state.regions.push_back(std::move(bytes));
  }
  runner.host.cd.save_into(state.cd);
  runner.host.gpu.save_into(state.gpu);
  runner.host.mdec.save_into(state.mdec);
  state.cycle = runner.host.cycle;
  state.pending = runner.host.pending;
  return state;
}

// Regions are matched to kRegions by index alone, so the state must come from save_state with the
// same region table. A failed ASSERT leaves only this function; the caller runs on.
void load_state(cd_test::DiscRunner& runner, const SavedState& state) {
  auto memory = runner.module.memory();
  for (std::size_t k = 0; k < state.regions.size(); k++) {
    ASSERT_TRUE(memory.write(qel_core::snapshot::kRegions[k].base, state.regions[k]));
  }
  ASSERT_TRUE(runner.host.cd.load(state.cd));
  ASSERT_TRUE(runner.host.gpu.load(state.gpu));
  ASSERT_TRUE(runner.host.mdec.load(state.mdec));
  runner.host.cycle = state.cycle;
  runner.host.pending = state.pending;
}

void MovieDisc::start_up(const DiscMovie& movie) {
  for (u32 type = 0; type < 5; type++) {
    disc.set(kWidthLimits + 4 * type, 1024);
    disc.set(kHeightLimits + 4 * type, 512);
  }
  run(kGraphicsResetEntry, 0);
  disc.set(kSetfilterParameterCount, 2);
  insert_movie(disc, movie);
  const auto booted = disc.boot();
  ASSERT_TRUE(booted.has_value()) << booted.error();
  const Bytes image = kit::player_image({});
  (void)disc.module.memory().write(kit::kImageBase, image);
}

void MovieDisc::open_and_start(u32 height, u32 color, std::initializer_list<std::int64_t> args) {
  run(kOpen, height, color);
  disc.set(kArgs, 1);  // file 1, from its first sector
  disc.set(kArgs + 4, 0);
  u32 k = 2;
  // Words 0 and 1 hold the file and its first sector, so the list begins at kArgs + 8; eleven
  // values fill the start's thirteen words.
  for (const std::int64_t a : args) disc.set(kArgs + 4 * k++, static_cast<u32>(a));
  run(kStart);
}

// A last_frame of 0 turns off the stop at a shown frame, leaving the poll count or a stopped
// player to end the run.
u32 MovieDisc::play(u32 polls, u32 last_frame) { return run(kPlay, polls, 3, last_frame); }

std::vector<call_log::Call> MovieDisc::calls(std::initializer_list<u32> tags) {
  return log.read(disc.module.memory().base(), tags);
}

std::vector<call_log::Call> MovieDisc::frames_shown() { return calls({kFrameCallback}); }

std::vector<std::uint16_t> MovieDisc::vram(u32 x, u32 y, u32 w, u32 h) {
  return cd_test::vram(disc.host.gpu, x, y, w, h);
}

}  // namespace movie_test
