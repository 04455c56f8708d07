// The host side of the movie unit module: one module with the kit's player image in place,
// scripted imports, memory helpers, the doubles' log and the player's globals by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "movie/global_addresses.h"
#include "movie_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/movie/movie.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "system/global_addresses.h"
#include "tests/shared/host/call_log.h"

namespace movie_test {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using Bytes = std::vector<std::uint8_t>;
using call_log::Call;

// The player's globals.
constexpr u32 kSplitDisplay = game_globals::movie_split_display;
constexpr u32 kFrameWidth = game_globals::movie_frame_width;
constexpr u32 kFrameHeight = game_globals::movie_frame_height;
constexpr u32 kImageWidth = game_globals::movie_image_width;
constexpr u32 kImageHeight = game_globals::movie_image_height;
// Reads 1 while a frame is half decoded; the save state test polls until then to catch the player
// in mid-frame.
constexpr u32 kVlcPending = game_globals::movie_vlc_pending;
constexpr u32 kVlcLimit = game_globals::movie_vlc_limit;
// 0 is 15-bit and 1 is 24-bit. A 24-bit pixel takes three bytes, so a 320 pixel row fills 480
// halfwords of video memory instead of 320.
constexpr u32 kColorMode = game_globals::movie_color_mode;
constexpr u32 kEndFrame = game_globals::movie_end_frame;
constexpr u32 kDecodedBitstream = game_globals::movie_decoded_bitstream;
constexpr u32 kFrameBitstream = game_globals::movie_frame_bitstream;
// Base of one block; the constants down to kSlice are byte offsets into it and have to move
// together if its layout changes.
constexpr u32 kDecoder = game_globals::movie_decoder;
constexpr u32 kVlcIndex = kDecoder;
// Two words, at offsets 4 and 8, which is why the next index sits at offset 12.
constexpr u32 kVlcBuffers = kDecoder + 4;
constexpr u32 kSliceIndex = kDecoder + 12;
constexpr u32 kSliceBuffers = kDecoder + 16;
constexpr u32 kDecodeDisplay = kDecoder + 24;
// The two rectangles share the 16 bytes from offset 28 to 44, so each value is a halfword and the
// second rectangle begins at kDisplay + 8.
constexpr u32 kDisplay = kDecoder + 28;  // 2 x (x, y, right, bottom)
constexpr u32 kLoadDisplay = kDecoder + 44;
constexpr u32 kSlice = kDecoder + 48;  // 2 x (x, y, w, h)
constexpr u32 kMdecIdle = game_globals::movie_mdec_idle;
constexpr u32 kFrameWaiting = game_globals::movie_frame_waiting;
constexpr u32 kRestarted = game_globals::movie_restarted;
// The state is a signed byte, so a test reading the whole word masks it with 0xFF first: a stopped
// player reads 0xFF, which is -1.
constexpr u32 kPlayerState = game_globals::movie_player_state;
constexpr u32 kHostStream = game_globals::movie_host_stream;
constexpr u32 kStartSector = game_globals::movie_start_sector;
constexpr u32 kCdMode = game_globals::movie_cd_mode;
constexpr u32 kFile = game_globals::movie_file;
constexpr u32 kXaChannel = game_globals::movie_xa_channel;
// A negative limit shows the picture's full height; 0 or more is the number of rows shown.
constexpr u32 kRowLimit = game_globals::movie_row_limit;
constexpr u32 kLoadedFrame = game_globals::movie_loaded_frame;
constexpr u32 kFirstFrame = game_globals::movie_first_frame;
// Frame numbers count from 1. The play entry compares this as a signed value and stops once it
// reaches the wanted frame.
constexpr u32 kShownFrame = game_globals::movie_shown_frame;
constexpr u32 kRingBuffer = game_globals::movie_ring_buffer;
constexpr u32 kFrameCallbackCell = game_globals::movie_frame_callback;
constexpr u32 kRingFrame = game_globals::movie_ring_frame;
constexpr u32 kLoadEnabled = game_globals::movie_load_enabled;
constexpr u32 kSavedDirectory = game_globals::movie_saved_directory;
constexpr u32 kSavedIndex = game_globals::movie_saved_index;
constexpr u32 kFadeInPending = game_globals::movie_fade_in_pending;
constexpr u32 kFadeOutPending = game_globals::movie_fade_out_pending;
constexpr u32 kCompletedPosition = game_globals::movie_completed_position;
constexpr u32 kCompletedFrame = game_globals::movie_completed_frame;
constexpr u32 kStreamFrame = game_globals::movie_stream_frame;
constexpr u32 kStreamSector = game_globals::movie_stream_sector;
constexpr u32 kSliceWidth = game_globals::movie_slice_width;
constexpr u32 kStream24 = game_globals::movie_stream_24bit;
constexpr u32 kFrameReadyCallback = game_globals::movie_frame_ready_callback;
constexpr u32 kSectorDeferred = game_globals::movie_sector_deferred;
constexpr u32 kSkippedFrames = game_globals::movie_skipped_frames;
constexpr u32 kStreamStartFrame = game_globals::movie_stream_start_frame;
constexpr u32 kLoadRestart = game_globals::movie_load_restart;
constexpr u32 kTransferBusy = game_globals::movie_sector_transfer_busy;
constexpr u32 kPreviousFrame = game_globals::movie_previous_frame;
constexpr u32 kStallCount = game_globals::movie_stall_count;
constexpr u32 kWriteSlot = game_globals::movie_write_slot;
constexpr u32 kFrameSlot = game_globals::movie_frame_slot;
constexpr u32 kReadSlot = game_globals::movie_read_slot;
constexpr u32 kStreamEndFrame = game_globals::movie_stream_end_frame;
constexpr u32 kStreamStartPending = game_globals::movie_stream_start_pending;
constexpr u32 kSectorRing = game_globals::movie_sector_ring;
constexpr u32 kSectorRingSize = game_globals::movie_sector_ring_size;

// The CD layer's globals.
constexpr u32 kPcFileNames = game_globals::cd_pc_file_names;
constexpr u32 kStreamHeaderless = game_globals::cd_stream_headerless;
constexpr u32 kStreamFrameNumber = game_globals::cd_stream_frame_number;
constexpr u32 kCdErrorCount = game_globals::cd_error_count;
// Read as signed: it stands at -150 after the restart that follows a truncated file's stalls.
constexpr u32 kStatStopOkCount = game_globals::cd_stat_stop_ok_count;
constexpr u32 kStatStopFailCount = game_globals::cd_stat_stop_fail_count;
constexpr u32 kCdReadyCallbackCell = game_globals::cd_ready_callback;
// A literal address, unlike its neighbours, so it does not follow a change in game_globals and has
// to be kept in step by hand.
constexpr u32 kCdDataCallbackCell = 0x100C1214;
constexpr u32 kCriticalSection = cells::kCritical;

constexpr u32 kSliceCode = 0x801D30C4;
constexpr u32 kHeapBase = 0x80100000;

// Drive commands.
constexpr u32 kSetloc = 2;
constexpr u32 kPause = 9;
// Also the command's index in the CD layer's table of parameter counts, where its word lies at
// byte offset 4 * 13 = 52.
constexpr u32 kSetfilter = 13;

// Tests write arguments and globals into module memory, run a routine with call, then compare
// calls() with entries built by logged(). The log grows over successive calls until clear_log, so
// a test that checks one step clears it beforehand.
class MovieModule : public qel_testkit::ModuleTest {
 protected:
  // The heap pointer and the file sector base are written after the image, so these values stand
  // even where the image covers their cells.
  void SetUp() override {
    const Bytes image = qel_testkit::movie::player_image({});
    set_bytes(qel_testkit::movie::kImageBase, image);
    set(kHeapNext, kHeapBase);
    set(kFileSectorBase, 5000);
  }

  // Reads count halfwords two bytes apart: three from 0x100 come from 0x100, 0x102 and 0x104. A
  // count of 0 gives an empty vector.
  std::vector<u16> halves(u32 address, std::size_t count) {
    std::vector<u16> out(count);
    for (std::size_t i = 0; i < count; i++) out[i] = half(address + 2 * static_cast<u32>(i));
    return out;
  }

  // Runs an entry to its end; a suspension (a poll budget spent) is resumed at once.
  u32 call(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    // The empty callback means the test does nothing at a suspension. A failed run is recorded
    // without ending the test, and the caller gets 0xDEADDEAD, so a check on the returned value
    // fails as well unless it expects that number.
    auto result = qel_testkit::call_test_resumed(module, entry, a, b, c, 1001, [] {});
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return result.value_or(0xDEADDEAD);
  }

  // The 64-bit elements let one list hold both negative numbers and addresses above 0x7FFFFFFF: -1
  // is stored as 0xFFFFFFFF and 0x801D30C4 unchanged. Words past the end of the list keep what an
  // earlier call left there, and the start entry reads thirteen.
  void set_args(std::initializer_list<std::int64_t> args) {
    u32 k = 0;
    for (const std::int64_t a : args) set(kArgs + 4 * k++, static_cast<u32>(a));
  }

  std::vector<Call> calls() { return log.read(memory); }
  std::vector<Call> calls(std::initializer_list<u32> tags) { return log.read(memory, tags); }
  // Builds the entry a test expects and writes nothing to the module's log.
  Call logged(u32 tag, std::initializer_list<u32> args = {}) { return log.logged(tag, args); }
  // Zeroing the first word is enough to empty the log; the words after it are left as they are.
  void clear_log() { set(kLog, 0); }

  // A player opened and started on the disc with the usual movie mode's arguments.
  void open_and_start(u32 height, u32 color_mode, std::initializer_list<std::int64_t> start) {
    // The list covers the start's arguments from word 0, file and first sector included. They are
    // in place before kStart, which reads them from memory, and the log is cleared last so that
    // tests see only the calls made after the start.
    call(kOpen, height, color_mode);
    set_args(start);
    call(kStart);
    clear_log();
  }

  call_log::Log log{kLog, kLogWords, kLogCapacity};
};

}  // namespace movie_test
