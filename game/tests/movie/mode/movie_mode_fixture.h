// The host side of the movie mode's module: the module with scripted imports, its cells, the
// pad script, the doubles' log, the last frame's console lines and the mode's globals by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "movie/global_addresses.h"
#include "movie_mode_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/movie/movie_mode_disc.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "system/global_addresses.h"
#include "tests/shared/host/call_log.h"

namespace movie_mode_test {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using Bytes = std::vector<std::uint8_t>;
using call_log::Call;

// The request and the mode's globals.
constexpr u32 kRequestKind = game_globals::cd_movie_request_kind;
constexpr u32 kRequestIndex = game_globals::cd_movie_request_index;
constexpr u32 kRequestNextMode = game_globals::cd_movie_request_next_mode;
constexpr u32 kRequestUnskippable = game_globals::cd_movie_request_unskippable;
constexpr u32 kRequestLastFrame = game_globals::cd_movie_request_last_frame;
constexpr u32 kPcFileNames = game_globals::cd_pc_file_names;
constexpr u32 kFileIndexCell = game_globals::cd_file_index;
constexpr u32 kDirectoryTableCell = game_globals::cd_directory_table;
// From here on come cells of the mode itself, apart from the request cells above that request()
// fills.
constexpr u32 kMovieKind = game_globals::movie_mode_movie_kind;
constexpr u32 kMovieIndex = game_globals::movie_mode_movie_index;
constexpr u32 kFirstFrame = game_globals::movie_mode_first_frame;
constexpr u32 kLastFrame = game_globals::movie_mode_last_frame;
constexpr u32 kStopTimer = game_globals::movie_mode_stop_timer;
constexpr u32 kXaChannel = game_globals::movie_mode_xa_channel;
constexpr u32 kOutputMode = game_globals::movie_mode_library_output_mode;
constexpr u32 kDrawRows = game_globals::movie_mode_draw_rows;
constexpr u32 kUnskippable = game_globals::movie_mode_unskippable;
constexpr u32 kRewind = game_globals::movie_mode_rewind_enabled;
constexpr u32 kLoadedBuffer = game_globals::movie_mode_loaded_buffer;
constexpr u32 kShownBuffer = game_globals::movie_mode_shown_buffer;
constexpr u32 kFirstBufferY = game_globals::movie_mode_first_buffer_y;
constexpr u32 kButtons = game_globals::movie_mode_buttons;
constexpr u32 kPreviousButtons = game_globals::movie_mode_previous_buttons;
constexpr u32 kRandomA = game_globals::movie_mode_random_state_a;
constexpr u32 kRandomB = game_globals::movie_mode_random_state_b;
constexpr u32 kMenuCursor = game_globals::movie_mode_menu_cursor;
constexpr u32 kStartFrameState = game_globals::movie_mode_start_frame_state;
constexpr u32 kEndFrameState = game_globals::movie_mode_end_frame_state;
constexpr u32 kStartSector = game_globals::movie_mode_start_sector;
constexpr u32 kPlayerBlock = game_globals::movie_mode_player_block;
constexpr u32 kBackdropFrom = game_globals::movie_mode_backdrop_from_colors;
constexpr u32 kBackdropTo = game_globals::movie_mode_backdrop_to_colors;
constexpr u32 kBackdropElapsed = game_globals::movie_mode_backdrop_fade_elapsed;
constexpr u32 kBackdropDurations = game_globals::movie_mode_backdrop_fade_durations;
constexpr u32 kFrameFrom = game_globals::movie_mode_menu_frame_from_colors;
constexpr u32 kFrameTo = game_globals::movie_mode_menu_frame_to_colors;
constexpr u32 kScreenArea = game_globals::movie_mode_screen_area;
constexpr u32 kSplitDisplay = game_globals::movie_split_display;
constexpr u32 kFrameDoneCode = 0x800768D8;
constexpr u32 kFormatDefaults =
    game_globals::console_format_defaults;  // the console printf's default conversion

// Pad buttons.
enum : u32 {
  // One bit a button, so a pad word for several held together is their OR: kL1 | kCross is 0x0044.
  kL1 = 0x0004,
  kTriangle = 0x0010,
  kCircle = 0x0020,
  kCross = 0x0040,
  kSquare = 0x0080,
  kSelect = 0x0100,
  kStart = 0x0800,
  kUp = 0x1000,
  kRight = 0x2000,
  kDown = 0x4000,
  kLeft = 0x8000,
};

// A test adjusts the cells SetUp filled, leaves a request or a pad script, runs an entry and then
// reads the results back out of module memory: globals by address, the doubles' calls through the
// log and the printed lines through screen().
class MovieModeModule : public qel_testkit::ModuleTest {
 protected:
  // Gives each test the same starting cells, among them a heap range, a disc and file of 40
  // sectors of 2048 bytes, and a limit of 3000 frames that ends a run which would otherwise keep
  // waiting. A test's own values have to be set after this, or they are overwritten.
  void SetUp() override {
    set(kHeapNext, kHeapBase);
    set(kHeapTop, kHeapEnd);
    set(kDiscNumber, 1);
    set(kFileSize, 2048 * 40);
    set(kDiscBase, 1000);
    set(kFileSector, 1000);
    set(kReadsFill, 1);
    set(kFileIndexCell, 0x80020000);
    set(kDirectoryTableCell, 0x80028000);
    set(kAudioCount, 20);
    set(kPictureCount, 20);
    set(kFrameLimit, 3000);
    set(kFormatDefaults + 12, 10);
    // The overlay's own texts, as the test kit's movie overlay carries them.
    for (const auto& [address, text] : qel_testkit::movie::movie_mode_texts()) {
      // The extra byte copies the terminating zero, so a text ends where it should whatever the
      // memory held before.
      std::memcpy(memory + address, text, std::strlen(text) + 1);
    }
  }

  // Taking 64-bit values lets one list mix negative numbers with addresses above 0x7FFFFFFF
  // without a narrowing error. The cast keeps the low 32 bits: -1 is stored as 0xFFFFFFFF, which
  // the module's arg() reads as -1 again.
  void set_args(std::initializer_list<std::int64_t> args) {
    u32 k = 0;
    for (const std::int64_t a : args) set(kArgs + 4 * k++, static_cast<u32>(a));
  }

  // The request another mode leaves: kind byte, number, next mode, unskippable, last frame.
  void request(u8 kind, u8 index, u8 next_mode = 1, u8 unskippable = 0, u16 last_frame = 0) {
    // The four small fields are written as bytes and the last frame as a halfword, so that no
    // write spills into the cell behind it.
    set_byte(kRequestKind, kind);
    set_byte(kRequestIndex, index);
    set_byte(kRequestNextMode, next_mode);
    set_byte(kRequestUnskippable, unskippable);
    set_half(kRequestLastFrame, last_frame);
  }

  // One pad word a read; the last one stays held.
  void pad(const std::vector<u32>& words) {
    // Words from an earlier, longer script stay in memory behind the new ones; the length stored
    // afterwards marks where the current script ends.
    for (std::size_t k = 0; k < words.size(); k++)
      set(kPadScript + 4 * static_cast<u32>(k), words[k]);
    set(kPadLength, static_cast<u32>(words.size()));
  }

  // Runs an entry to its end; a poll budget spent is resumed at once.
  std::expected<u32, std::string> run(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    const auto result = qel_testkit::call_test_resumed(module, entry, a, b, c, 10000, [] {});
    // A message recorded by the imports takes precedence over the call's own error text, which
    // serves as the fallback. The two helpers below compare this string exactly.
    if (!result) return std::unexpected(imports.message.value_or(result.error().text));
    return *result;
  }
  // For entries expected to return. A failed run is recorded without ending the test, and
  // 0xDEADDEAD comes back in place of a result. The error is streamed just when the expectation
  // fails, which matters because an expected that holds a value has no error to read.
  u32 call(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    const auto result = run(entry, a, b, c);
    EXPECT_TRUE(result.has_value()) << result.error();
    return result.value_or(0xDEADDEAD);
  }
  // The mode's entry, which ends at the mode switch.
  void run_to_dispatch() {
    // Here an error is the wanted outcome: the run has to stop at the mode switch with
    // kStopDispatch, and a normal return or another stop fails. The assertions leave this helper
    // alone, so the calling test carries on after a failure.
    const auto result = run(kMain);
    ASSERT_FALSE(result.has_value());
    ASSERT_EQ(result.error(), "test stop at missing " + std::to_string(kStopDispatch));
  }
  // The mode's entry for `frames` vertical blanks in all (the entry waits one).
  void run_frames(u32 frames) {
    set(kFrameLimit, frames);
    // The limit has to be what ends the run; a mode that reaches the mode switch sooner stops with
    // the other code and fails here. The new limit stays in its cell for later runs of the same
    // test.
    const auto result = run(kMain);
    ASSERT_FALSE(result.has_value());
    ASSERT_EQ(result.error(), "test stop at missing " + std::to_string(kStopFrames));
  }

  std::vector<Call> calls() { return log.read(memory); }
  std::vector<Call> calls(std::initializer_list<u32> tags) { return log.read(memory, tags); }
  Call logged(u32 tag, std::initializer_list<u32> args = {}) { return log.logged(tag, args); }
  // Counts by tag alone, whatever the arguments; to check those, compare entries of calls() with
  // logged().
  std::size_t count(u32 tag) { return calls({tag}).size(); }

  // The lines the last flushed frame printed.
  std::vector<std::string> screen() {
    // The length comes from its own cell, so the text needs no terminating zero and an empty frame
    // gives no lines.
    const u32 n = word(kFrameTextLength);
    const std::string text(reinterpret_cast<const char*>(memory + kFrameText), n);
    std::vector<std::string> lines;
    std::stringstream in(text);
    // A newline at the very end adds no empty line, while blank lines in between are kept:
    // "a\n\nb\n" gives "a", "" and "b".
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string screen_front() {
    const auto lines = screen();
    return lines.empty() ? "(nothing printed)" : lines.front();
  }
  // Gives the first line from the top that contains the text at any position, so "6 :" also finds
  // "  6 : OK". Without a match the returned string names what was sought, which then shows up in
  // the failed comparison.
  std::string screen_line(std::string_view start) {
    for (const std::string& line : screen()) {
      if (line.find(start) != std::string::npos) return line;
    }
    return "(no line with " + std::string(start) + ")";
  }

  // Holds just the place and shape of the log; the calls are read from module memory at each
  // request, so they reflect the latest run.
  call_log::Log log{kLog, kLogWords, kLogCapacity};
};

}  // namespace movie_mode_test
