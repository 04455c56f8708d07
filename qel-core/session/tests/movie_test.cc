// The movie status read from the game's globals, the title movie's frames left for the draw
// trace, and the last frame of a movie file for the debug movie test.
#include <gtest/gtest.h>

#include "field/global_addresses.h"
#include "movie/global_addresses.h"
#include "schema/tests/schema_fixture.h"
#include "session_fakes.h"
#include "system/global_addresses.h"

namespace qel_core::session_testing {
namespace movie_test {
namespace {

using movie::Kind;
using movie::Movie;

// Builds game memory from lists of address, width and value, and checks what is made of it: the
// movie status, the frames left as recorded by a fake GPU, and the last frame as answered by a
// fake drive. Most cases start from a set of writes that describes a playing movie and add the few
// that matter, with later writes replacing earlier ones. The status is computed straight from
// memory, while the other two go through a session.
struct Global {
  std::uint32_t address;
  std::uint32_t width;  // bytes
};
// The globals the movie status reads, by their inspection names.
constexpr Global kPlayerState{game_globals::movie_player_state, 1};
constexpr Global kFrameCallback{game_globals::movie_frame_callback, 4};
constexpr Global kShownFrame{game_globals::movie_shown_frame, 4};
constexpr Global kUnskippable{game_globals::movie_mode_unskippable, 4};
constexpr Global kStopTimer{game_globals::movie_mode_stop_timer, 4};
constexpr Global kRequested{game_globals::field_movie_requested, 4};
constexpr Global kStopped{game_globals::field_movie_stopped, 4};
constexpr Global kAwaitingFrame{game_globals::field_movie_awaiting_frame, 4};
constexpr Global kFieldMovieMode{game_globals::field_movie_mode, 4};
constexpr Global kMonitorAbsent{game_globals::field_monitor_absent, 4};
constexpr Global kFadeBits{game_globals::field_movie_fade_bits, 4};
constexpr Global kStaffRoll{game_globals::field_staff_roll_drawing, 4};
constexpr Global kPadQueue{game_globals::pad_queue_count, 4};
constexpr Global kInputMask{0x800B217A, 2};
constexpr Global kRepeated{game_globals::field_pad_port0_repeated, 2};
constexpr Global kFieldFrame{game_globals::field_movie_frame, 4};
constexpr Global kEndFrame{game_globals::movie_end_frame, 4};
constexpr Global kRequestKind{game_globals::cd_movie_request_kind, 1};

// The frame callback must hold the routine that belongs to the current mode. Either routine under
// the other's mode gives no movie, even with every other global in order.
constexpr std::uint32_t kModeRoutine = 0x800768D8;
constexpr std::uint32_t kFieldRoutine = 0x800A7120;

using Writes = std::vector<std::pair<Global, std::uint32_t>>;

// Values are written lowest byte first and cut to the global's width, so 0xFF in the one-byte
// player state is a single byte that a signed reading takes as -1. The function returns void
// because ASSERT_TRUE leaves through a plain return; a failed write ends this helper, not the
// calling test.
void put(memory::GameMemory& memory, const Writes& writes) {
  for (const auto& [g, value] : writes) {
    std::array<std::uint8_t, 4> bytes{};
    for (std::uint32_t k = 0; k < 4; k++) bytes[k] = static_cast<std::uint8_t>(value >> (8 * k));
    ASSERT_TRUE(memory.write(g.address, std::span(bytes.data(), g.width)));
  }
}

// As it stands, this set gives a movie at frame 42 that a press ends. An unskippable flag or a
// running stop timer keeps the movie but takes the press away.
const Writes kModeMovie = {{kPlayerState, 1},
                           {kFrameCallback, kModeRoutine},
                           {kShownFrame, 42},
                           {kUnskippable, 0},
                           {kStopTimer, 0}};
// As it stands, this set gives a field movie at frame 7, counted by the field's own frame global
// and not by the shown frame that movie mode uses.
const Writes kFieldMovie = {{kRequested, 1},
                            {kStopped, 0},
                            {kAwaitingFrame, 0},
                            {kPlayerState, 2},
                            {kFrameCallback, kFieldRoutine},
                            {kFieldMovieMode, 0},
                            {kMonitorAbsent, 0},
                            {kFadeBits, 0},
                            {kStaffRoll, 0},
                            {kPadQueue, 3},
                            {kInputMask, 0x20},
                            {kRepeated, 0},
                            {kFieldFrame, 7}};

// The base is taken by value, so the shared sets stay unchanged. The changes go last and put
// writes in order, so a shown frame of 43 added to kModeMovie overwrites its 42.
Writes with(Writes base, const Writes& changes) {
  base.insert(base.end(), changes.begin(), changes.end());
  return base;
}

TEST(MovieStatus, TheGamesGlobalsDescribeTheMovie) {
  struct Case {
    std::string what;
    std::optional<std::uint32_t> mode;
    Writes writes;
    std::optional<Movie> expected;
  };
  // In the field, movie mode 2 makes the kind a window, which needs 0x80 in the input mask where
  // the plain kind does with 0x20. The pad queue must hold fewer than 16 entries, and 0xFFFFFFFF
  // counts as -1, so it passes. With no monitor the fade bits matter: 0x180 lets a press end the
  // movie although the mask lacks 0x80, and 0x100 does not.
  const std::vector<Case> cases = {
      {"movie mode", 6, kModeMovie, Movie{Kind::Mode, 42, true}},
      {"movie mode, player state 2", 6, with(kModeMovie, {{kPlayerState, 2}}),
       Movie{Kind::Mode, 42, true}},
      {"player state 3", 6, with(kModeMovie, {{kPlayerState, 3}, {kShownFrame, 43}}), std::nullopt},
      {"the field's routine in mode 6", 6, with(kModeMovie, {{kFrameCallback, kFieldRoutine}}),
       std::nullopt},
      {"unskippable", 6, with(kModeMovie, {{kUnskippable, 1}}), Movie{Kind::Mode, 42, false}},
      {"unskippable and stopping", 6, with(kModeMovie, {{kUnskippable, 1}, {kStopTimer, 9}}),
       Movie{Kind::Mode, 42, false}},
      {"stopping", 6, with(kModeMovie, {{kStopTimer, 9}}), Movie{Kind::Mode, 42, false}},
      {"a negative shown frame", 6, with(kModeMovie, {{kShownFrame, 0xFFFFFFFF}}),
       Movie{Kind::Mode, -1, true}},
      {"field movie", 1, kFieldMovie, Movie{Kind::Field, 7, true}},
      {"window kind with button 0x80", 1, with(kFieldMovie, {{kFieldMovieMode, 2}}),
       Movie{Kind::Window, 7, false}},
      {"window accepting 0x80", 1, with(kFieldMovie, {{kFieldMovieMode, 2}, {kInputMask, 0x80}}),
       Movie{Kind::Window, 7, true}},
      {"staff roll", 1, with(kFieldMovie, {{kStaffRoll, 1}}), Movie{Kind::Field, 7, false}},
      {"15 queued pad entries", 1, with(kFieldMovie, {{kPadQueue, 15}}),
       Movie{Kind::Field, 7, true}},
      {"16 queued pad entries", 1, with(kFieldMovie, {{kPadQueue, 16}}),
       Movie{Kind::Field, 7, false}},
      {"a queue count read as signed", 1, with(kFieldMovie, {{kPadQueue, 0xFFFFFFFF}}),
       Movie{Kind::Field, 7, true}},
      {"the button repeating", 1, with(kFieldMovie, {{kRepeated, 0x20}}),
       Movie{Kind::Field, 7, false}},
      {"no monitor, fade allows", 1,
       with(kFieldMovie, {{kMonitorAbsent, 1}, {kFadeBits, 0x180}, {kFieldMovieMode, 2}}),
       Movie{Kind::Window, 7, true}},
      {"no monitor, fade holds", 1, with(kFieldMovie, {{kMonitorAbsent, 1}, {kFadeBits, 0x100}}),
       Movie{Kind::Field, 7, false}},
      {"not requested", 1, with(kFieldMovie, {{kRequested, 0}}), std::nullopt},
      {"stopped", 1, with(kFieldMovie, {{kStopped, 1}}), std::nullopt},
      {"awaiting its first frame", 1, with(kFieldMovie, {{kAwaitingFrame, 1}}), std::nullopt},
      {"the movie mode's routine in a field", 1,
       with(kFieldMovie, {{kFrameCallback, kModeRoutine}}), std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case has its own mapping, so no global written by one case reaches the next.
    qel_testkit::game_memory::ModuleMemory mapping;
    memory::RawMemory& memory = mapping.memory();
    put(memory, c.writes);
    EXPECT_EQ(movie::movie(memory, c.mode), c.expected) << c.what;
  }
}

TEST(MovieStatus, OnlyTheFieldAndTheMovieModeShowMovies) {
  qel_testkit::game_memory::ModuleMemory mapping;
  memory::RawMemory& memory = mapping.memory();
  put(memory, kModeMovie);
  // The field's set would replace the player state and callback with its own, so both are put
  // back. Memory then describes a movie that mode 6 would report, and the mode alone is the reason
  // for getting none.
  put(memory, with(kFieldMovie, {{kPlayerState, 1}, {kFrameCallback, kModeRoutine}}));
  // Modes 1 and 6 are left out because those two do show movies. The 99 below only labels the
  // unset mode in a failure message.
  for (const std::optional<std::uint32_t> mode :
       {std::optional<std::uint32_t>(), {0u}, {2u}, {3u}, {4u}, {5u}, {7u}}) {
    EXPECT_EQ(movie::movie(memory, mode), std::nullopt) << mode.value_or(99);
  }
  // Memory that ends before the globals gives no movie, never a fault.
  memory::RawMemory short_memory(mapping.base(), kFrameCallback.address + 2);
  // The limit falls two bytes into the four-byte frame callback, so the pointer can be read only
  // in part even where its address is still inside.
  EXPECT_EQ(movie::movie(short_memory, 6), std::nullopt);
  EXPECT_EQ(json::write_compact(movie::to_json(Movie{Kind::Window, -3, true})),
            R"({"ends_on_press":true,"frame":-3,"kind":"window"})");
  EXPECT_EQ(json::write_compact(movie::to_json(Movie{Kind::Field, 0, false})),
            R"({"ends_on_press":false,"frame":0,"kind":"field"})");
  EXPECT_EQ(json::write_compact(movie::to_json(std::nullopt)), "null");
}

// The fixture schema with the four globals the title movie reads.
inspect::Schema movie_schema() {
  using namespace inspect::testing;
  inspect::Schema s = fixture_schema();
  // The index is taken before the type is appended, since the size at this moment is the position
  // the new type will get. Reversing the two lines would point the player state at a type that
  // does not exist.
  const std::uint64_t s8 = s.types.size();
  s.types.push_back(inspect::Type::base("signed char", 1, "signed"));
  s.globals["cd_movie_request_kind"] = {kRequestKind.address, std::nullopt, kU8};
  // The signed type matters here: the case with 0xFF must be read as -1, which still records
  // frames, and not as 255.
  s.globals["movie_player_state"] = {kPlayerState.address, std::nullopt, s8};
  s.globals["movie_shown_frame"] = {kShownFrame.address, std::nullopt, kS32};
  s.globals["movie_end_frame"] = {kEndFrame.address, std::nullopt, kS32};
  return s;
}

TEST(TitleMovie, TheTraceLearnsTheFramesLeft) {
  struct Case {
    std::string what;
    Writes writes;
    std::vector<std::uint16_t> recorded;
    std::uint32_t mode = 6;
    bool tracing = true;
    bool depth24 = true;
  };
  // The frames left are the end frame less the shown one, here 100 - 10 = 90.
  const Writes base = {{kRequestKind, 1}, {kPlayerState, 1}, {kShownFrame, 10}, {kEndFrame, 100}};
  // The count is recorded as 16 bits, so 65535 is kept and 65536 leaves no record at all instead
  // of wrapping to 0. A shown frame equal to the end gives 0, while 101 of 100 or a negative one
  // gives no record. Request kind, mode, tracing and the 24-bit display must each be right as
  // well.
  const std::vector<Case> cases = {
      {"playing", base, {90}},
      {"player state -1", with(base, {{kPlayerState, 0xFF}}), {90}},
      {"the last frame", with(base, {{kShownFrame, 100}}), {0}},
      {"65,535 left", with(base, {{kShownFrame, 0}, {kEndFrame, 65535}}), {65535}},
      {"more than 65,535 left", with(base, {{kShownFrame, 0}, {kEndFrame, 65536}}), {}},
      {"a shown frame beyond the end", with(base, {{kShownFrame, 101}}), {}},
      {"a negative shown frame", with(base, {{kShownFrame, 0xFFFFFFF0}}), {}},
      {"player state 2", with(base, {{kPlayerState, 2}}), {}},
      {"another request kind", with(base, {{kRequestKind, 2}}), {}},
      {"trace off", base, {}, 6, false},
      {"15-bit display", base, {}, 6, true, false},
      {"a field", base, {}, 1},
  };
  for (const Case& c : cases) {
    control::Session<FakeModule> session(blob_game(), blob_kinds(), movie_schema(),
                                         [] { return rewind::Time{}; });
    Game& game = session.runtime();
    game.services().mode_announced = 1;
    game.services().mode = c.mode;
    BlobGpu& gpu = gpu_of(game);
    gpu.tracing = c.tracing;
    gpu.depth24 = c.depth24;
    put(game.memory(), c.writes);
    ASSERT_TRUE(session.frame().ok()) << c.what;
    // The whole list is compared, so a second record made in the same frame would fail the case
    // too.
    EXPECT_EQ(gpu.frames_left, c.recorded) << c.what;
  }
  // Without the schema nothing can be read, so nothing is recorded.
  control::Session<FakeModule> bare(blob_game(), blob_kinds(), [] { return rewind::Time{}; });
  // Mode, tracing, depth and memory are the same as in the playing case, which records 90, so the
  // absent schema is the only difference.
  bare.runtime().services().mode_announced = 1;
  bare.runtime().services().mode = 6;
  gpu_of(bare.runtime()).tracing = true;
  gpu_of(bare.runtime()).depth24 = true;
  put(bare.runtime().memory(), base);
  ASSERT_TRUE(bare.frame().ok());
  EXPECT_TRUE(gpu_of(bare.runtime()).frames_left.empty());
}

TEST(MovieLength, TheDriveGivesTheLastFrame) {
  using qel_disc::source::Error;
  struct Case {
    std::expected<std::optional<std::uint16_t>, Error> read;
    std::expected<std::uint16_t, std::string> expected;
  };
  // The drive's answer has three forms. A number is passed on, no number gives the fallback of
  // 3200, and an error becomes a message for the user, with a drive that is not ready told apart
  // from other failures.
  const std::vector<Case> cases = {
      {std::optional<std::uint16_t>(812), 812},
      {std::nullopt, 3200},
      {std::unexpected(Error::not_ready()),
       std::unexpected(std::string("The disc is still being read; try again."))},
      {std::unexpected(Error::format("no sector header")),
       std::unexpected("The movie's length could not be read: " +
                       Error::format("no sector header").message())},
  };
  for (const Case& c : cases) {
    control::Session<FakeModule> session(blob_game(), blob_kinds(), [] { return rewind::Time{}; });
    BlobCd& cd = cd_of(session.runtime());
    cd.last_frame = c.read;
    EXPECT_EQ(session.movie_last_frame(9, 1), c.expected);
    // The drive receives the two arguments in the opposite order, 9 and 1 becoming 1 and 9, and is
    // asked exactly once, even when it answers with an error.
    EXPECT_EQ(cd.asked, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 9}}));
  }
  // This game is built without any devices, so there is no drive to ask and the length falls back
  // to 3200, just as when the drive has no number to give.
  Game game(FakeModule{});
  control::Session<FakeModule> without_drive(std::move(game), blob_kinds(),
                                             [] { return rewind::Time{}; });
  EXPECT_EQ(without_drive.movie_last_frame(0, 0), 3200);
}

}  // namespace
}  // namespace movie_test
}  // namespace qel_core::session_testing
