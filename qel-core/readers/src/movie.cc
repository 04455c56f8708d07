// The running movie read from the game's globals: its player, the frame on screen and whether a
// press would end it.
#include "qel_core/readers/movie.h"

#include <cstddef>

#include "field/field.h"
#include "field/movie.h"
#include "movie/movie_mode.h"
#include "qel_core/game_globals.h"

namespace qel_core::movie {

namespace {

// The game's globals, by their inspection names.
constexpr std::uint32_t kMoviePlayerState = game_globals::movie_player_state;      // s8
constexpr std::uint32_t kMovieFrameCallback = game_globals::movie_frame_callback;  // code address
constexpr std::uint32_t kMovieShownFrame = game_globals::movie_shown_frame;        // s32
constexpr std::uint32_t kMovieModeUnskippable = game_globals::movie_mode_unskippable;         // s32
constexpr std::uint32_t kMovieModeStopTimer = game_globals::movie_mode_stop_timer;            // s32
constexpr std::uint32_t kFieldMovieRequested = game_globals::field_movie_requested;           // s32
constexpr std::uint32_t kFieldMovieStopped = game_globals::field_movie_stopped;               // s32
constexpr std::uint32_t kFieldMovieAwaitingFrame = game_globals::field_movie_awaiting_frame;  // s32
constexpr std::uint32_t kFieldMovieMode = game_globals::field_movie_mode;                     // s32
constexpr std::uint32_t kFieldMonitorAbsent = game_globals::field_monitor_absent;             // s32
constexpr std::uint32_t kFieldMovieFadeBits = game_globals::field_movie_fade_bits;            // s32
constexpr std::uint32_t kFieldStaffRollDrawing = game_globals::field_staff_roll_drawing;      // s32
constexpr std::uint32_t kPadQueueCount = game_globals::pad_queue_count;  // u32, compared as signed
// Built with offsetof, so the address follows the layout of FieldWork when fields move.
constexpr std::uint32_t kFieldInputMask =
    game_globals::field_work + offsetof(FieldWork, input_mask);                           // u16
constexpr std::uint32_t kFieldPadPort0Repeated = game_globals::field_pad_port0_repeated;  // u16
constexpr std::uint32_t kFieldMovieFrame = game_globals::field_movie_frame;               // s32

// These two routine addresses tell whose movie the player is running; player_runs compares the
// installed callback with one of them.
constexpr std::uint32_t kModePlayerRoutine = movie_mode::kFrameDoneCode;
constexpr std::uint32_t kFieldPlayerRoutine = field_movie::kFrameRoutine;
// The highest queue count that still allows a press: 15 passes, 16 does not.
constexpr std::int32_t kPadQueueRoom = 15;
constexpr std::uint32_t kWindowMode = 2;
// The button values are single-bit masks, tested against both the accepted and the repeated
// buttons.
constexpr std::uint16_t kWindowButton = 0x80;
constexpr std::uint16_t kFieldButton = 0x20;
constexpr std::uint32_t kFadeAllowsPress = 0x80;

// Every read can fail: a failed one ends the description with no movie.
using Word = std::optional<std::uint32_t>;

Word word(memory::GameMemory& memory, std::uint32_t address) {
  const auto read = memory.read_u32(address);
  return read ? Word(*read) : std::nullopt;
}
// Widens a 16-bit value to Word, so callers handle both sizes and their failures alike.
Word half(memory::GameMemory& memory, std::uint32_t address) {
  const auto read = memory.read_u16(address);
  return read ? Word(*read) : std::nullopt;
}

// The player runs with the given frame routine.
std::optional<bool> player_runs(memory::GameMemory& memory, std::uint32_t routine) {
  const auto state = memory.read_u8(kMoviePlayerState);
  if (!state) return std::nullopt;
  // States other than 1 and 2 mean no running player, and the callback is then not read at all.
  if (*state != 1 && *state != 2) return false;
  const Word callback = word(memory, kMovieFrameCallback);
  if (!callback) return std::nullopt;
  return *callback == routine;
}

// A player that is not running and a read that failed both end as no movie. The press ends the
// movie only when the unskippable word and the stop timer are both zero.
std::optional<Movie> mode_movie(memory::GameMemory& memory) {
  const auto runs = player_runs(memory, kModePlayerRoutine);
  if (!runs || !*runs) return std::nullopt;
  const Word unskippable = word(memory, kMovieModeUnskippable);
  if (!unskippable) return std::nullopt;
  bool ends = *unskippable == 0;
  // The timer is read only while the answer is still open, so an unskippable movie does not depend
  // on that read.
  if (ends) {
    const Word stopping = word(memory, kMovieModeStopTimer);
    if (!stopping) return std::nullopt;
    ends = *stopping == 0;
  }
  const Word frame = word(memory, kMovieShownFrame);
  if (!frame) return std::nullopt;
  // The frame is read unsigned and reinterpreted, so 0xFFFFFFFF becomes -1.
  return Movie{Kind::Mode, static_cast<std::int32_t>(*frame), ends};
}

// The movie shows when it is requested, not stopped, not waiting for a frame and the player runs
// the field's routine. The first test that fails answers false, and later words are not read.
std::optional<bool> field_movie_shows(memory::GameMemory& memory) {
  const Word requested = word(memory, kFieldMovieRequested);
  if (!requested) return std::nullopt;
  if (*requested == 0) return false;
  const Word stopped = word(memory, kFieldMovieStopped);
  if (!stopped) return std::nullopt;
  if (*stopped != 0) return false;
  const Word awaiting = word(memory, kFieldMovieAwaitingFrame);
  if (!awaiting) return std::nullopt;
  if (*awaiting != 0) return false;
  return player_runs(memory, kFieldPlayerRoutine);
}

// Which button would end the field's movie, and whether a press may end it now.
struct FieldPress {
  std::uint16_t button = 0;
  // Covers only the fade and the staff roll. The pad queue, the input mask and the repeated
  // buttons are left to field_ends_on_press.
  bool eligible = false;
};

std::optional<FieldPress> field_press(memory::GameMemory& memory, std::uint32_t movie_mode) {
  const Word monitor_absent = word(memory, kFieldMonitorAbsent);
  if (!monitor_absent) return std::nullopt;
  bool fade_allows = true;
  std::uint16_t button = movie_mode == kWindowMode ? kWindowButton : kFieldButton;
  // An absent monitor overrides the choice above: the button is 0x20 even in window mode, and the
  // fade bits must contain 0x80. With a monitor the fade is neither read nor considered.
  if (*monitor_absent != 0) {
    const Word fade = word(memory, kFieldMovieFadeBits);
    if (!fade) return std::nullopt;
    fade_allows = (*fade & kFadeAllowsPress) != 0;
    button = kFieldButton;
  }
  const Word staff_roll = word(memory, kFieldStaffRollDrawing);
  if (!staff_roll) return std::nullopt;
  return FieldPress{button, fade_allows && *staff_roll == 0};
}

// Returns false as soon as one condition rules the press out, and none only when a read it still
// needed fails.
std::optional<bool> field_ends_on_press(memory::GameMemory& memory, FieldPress press) {
  if (!press.eligible) return false;
  const Word queued = word(memory, kPadQueueCount);
  if (!queued) return std::nullopt;
  // Compared as signed, so 0xFFFFFFFF counts as -1 and passes.
  if (static_cast<std::int32_t>(*queued) > kPadQueueRoom) return false;
  const Word accepted = half(memory, kFieldInputMask);
  if (!accepted) return std::nullopt;
  if ((*accepted & press.button) == 0) return false;
  const Word repeated = half(memory, kFieldPadPort0Repeated);
  if (!repeated) return std::nullopt;
  // The button must not already be set among the repeated ones; if it is, another press would not
  // end the movie.
  return (*repeated & press.button) == 0;
}

// Gathers the parts in order, and any failed read drops the whole movie, so a Movie is never
// returned with a guessed field.
std::optional<Movie> field_movie(memory::GameMemory& memory) {
  const auto shows = field_movie_shows(memory);
  if (!shows || !*shows) return std::nullopt;
  const Word movie_mode = word(memory, kFieldMovieMode);
  if (!movie_mode) return std::nullopt;
  const auto press = field_press(memory, *movie_mode);
  if (!press) return std::nullopt;
  const auto ends = field_ends_on_press(memory, *press);
  if (!ends) return std::nullopt;
  const Word frame = word(memory, kFieldMovieFrame);
  if (!frame) return std::nullopt;
  // The kind follows the movie mode alone: with the monitor absent a window movie changes its
  // button but stays Kind::Window.
  const Kind kind = *movie_mode == kWindowMode ? Kind::Window : Kind::Field;
  return Movie{kind, static_cast<std::int32_t>(*frame), *ends};
}

// Indexed by the value of Kind in to_json, so the names must keep the enum's order.
constexpr const char* kKindNames[] = {"field", "window", "mode"};

}  // namespace

// An empty mode equals neither constant and gives none, without touching memory.
std::optional<Movie> movie(memory::GameMemory& memory, std::optional<std::uint32_t> mode) {
  if (mode == kMovieMode) return mode_movie(memory);
  if (mode == kFieldMode) return field_movie(memory);
  return std::nullopt;
}

// No movie is written as null. Otherwise the three keys are always present, in alphabetical order.
json::Value to_json(const std::optional<Movie>& movie) {
  if (!movie) return nullptr;
  return {{"ends_on_press", movie->ends_on_press},
          {"frame", movie->frame},
          {"kind", kKindNames[static_cast<std::size_t>(movie->kind)]}};
}

}  // namespace qel_core::movie
