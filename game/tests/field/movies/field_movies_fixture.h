// The host side of the field movies suite: one test module whose every callee outside the movie
// flow, its steps, the staff roll and the area picture is a logging double; the doubles' call log
// read back by tag, and the globals the flows read and write, at their console addresses.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "field/global_addresses.h"
#include "field_movies_entries.h"
#include "mode/global_addresses.h"
#include "movie/global_addresses.h"
#include "qel_testkit/module_test.h"
#include "system/global_addresses.h"
#include "tests/field/shared/host/field_suite_setup.h"
#include "tests/shared/host/call_log.h"

namespace field_movies_test {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;

// The flows' globals.
constexpr u32 kMovieRequest = game_globals::field_movie_request;  // FieldMovieRequest
// Byte offsets into the request record. The sound bank at +24 and the hold at +26 are only two
// bytes apart, so the bank has to be written as a halfword.
constexpr u32 kRequestFile = kMovieRequest + 0;
constexpr u32 kRequestX = kMovieRequest + 2;
constexpr u32 kRequestSoundStart = kMovieRequest + 12;
constexpr u32 kRequestLastFrame = kMovieRequest + 14;
constexpr u32 kRequestDepth24 = kMovieRequest + 22;
constexpr u32 kRequestSoundBank = kMovieRequest + 24;
constexpr u32 kRequestHold = kMovieRequest + 26;
constexpr u32 kMovieRequested = game_globals::field_movie_requested;
constexpr u32 kMovieMode = game_globals::field_movie_mode;
constexpr u32 kMovieStopped = game_globals::field_movie_stopped;
constexpr u32 kMovieFrame = game_globals::field_movie_frame;
constexpr u32 kAwaitingFrame = game_globals::field_movie_awaiting_frame;
constexpr u32 kDecodedBlock = game_globals::field_movie_decoded_block;
constexpr u32 kMoviePresenting = game_globals::field_movie_presenting;
constexpr u32 kFadeBits = game_globals::field_movie_fade_bits;
constexpr u32 kEndCount = game_globals::field_movie_end_count;
constexpr u32 kSoundBank = game_globals::field_sound_bank;
constexpr u32 kTimelineIndex = game_globals::field_movie_sound_timeline_index;
constexpr u32 kCues = game_globals::field_movie_sound_cues;
constexpr u32 kStaffRollDrawing = game_globals::field_staff_roll_drawing;
constexpr u32 kStaffRollEnabled = game_globals::mode_staff_roll_enabled;
constexpr u32 kMonitorAbsent = game_globals::field_monitor_absent;
constexpr u32 kCurrentDrawBlock = game_globals::field_current_draw_block;
constexpr u32 kDrawBlocks = game_globals::field_draw_blocks;
// Distance between the two draw blocks: block 1 starts 33012 bytes after block 0.
constexpr u32 kDrawBlockBytes = 33012;
constexpr u32 kDispOffset = 184;
constexpr u32 kDrawBufferIndex = game_globals::field_draw_buffer_index;
constexpr u32 kPadRepeated = game_globals::field_pad_port0_repeated;
constexpr u32 kHeapTop = game_globals::field_heap_top;
constexpr u32 kFieldStandalone = game_globals::mode_field_standalone;
// 492 is 0x1EC, the same offset the map parts tests use for the number of layer models.
constexpr u32 kWorkLayerModels = game_globals::field_work + 492;
constexpr u32 kLayerModule = game_globals::field_layer_module;
constexpr u32 kTransitionKind = game_globals::field_transition_kind;
constexpr u32 kTransitionFrames = game_globals::field_transition_frames;
constexpr u32 kPanoramaHidden = game_globals::field_panorama_hidden;
constexpr u32 kNoPanoramaAfterReturn = game_globals::field_no_panorama_after_return;
constexpr u32 kSplitDisplay = game_globals::movie_split_display;
constexpr u32 kLoadRestart = game_globals::movie_load_restart;
constexpr u32 kPcFileNames = game_globals::cd_pc_file_names;
constexpr u32 kCommandState = game_globals::cd_command_state;
constexpr u32 kSetlocParameter = game_globals::cd_setloc_parameter;
// This and kFrameRoutine are literal addresses, not names from the address headers, so they do not
// follow a change made there.
constexpr u32 kAdvanceCommandState = 0x8002A68C;
constexpr u32 kFrameRoutine = 0x800A7120;
// The staff roll's.
constexpr u32 kRollText = game_globals::field_roll_text;
constexpr u32 kRollLines = game_globals::field_roll_lines;
constexpr u32 kRollPosition = game_globals::field_roll_position;
constexpr u32 kRollVramRow = game_globals::field_staff_roll_vram_row;
constexpr u32 kRollPassCount = game_globals::field_staff_roll_pass_count;
constexpr u32 kRollBytesLeft = game_globals::field_staff_roll_bytes_left;
constexpr u32 kRollFontTim = game_globals::field_roll_font_tim;
// The area picture's.
constexpr u32 kPictureTable = game_globals::field_picture_table;
constexpr u32 kPieceRects = game_globals::field_picture_flagged_piece_rects;
constexpr u32 kPicturePieces = game_globals::field_picture_pieces;
constexpr u32 kMarkerSprites = game_globals::field_picture_marker_sprites;
constexpr u32 kMarkerOriginX = game_globals::field_picture_marker_origin_x;
constexpr u32 kMarkerOriginY = game_globals::field_picture_marker_origin_y;
constexpr u32 kMarkerScaleX = game_globals::field_picture_marker_scale_x;
constexpr u32 kMarkerScaleZ = game_globals::field_picture_marker_scale_z;
// The mode kernel's.
constexpr u32 kFieldMapId = game_globals::mode_field_map_id;
constexpr u32 kGameCurrentData = game_globals::game_current_data;
constexpr u32 kGameData = game_globals::game_data;
// The counts start 150 bytes before the ids, both inside the game data that SetUp makes current.
constexpr u32 kItemCounts = kGameData + 8080;
constexpr u32 kItemIds = kGameData + 8230;
constexpr u32 kPieceFlags = kGameData + 6678;
constexpr u32 kPartySpriteBlocks = game_globals::mode_party_sprite_blocks;
constexpr u32 kPartyFileIds = game_globals::mode_party_file_ids;
constexpr u32 kPartyFileBlocks = game_globals::mode_party_file_blocks;
constexpr u32 kPartyMembers = game_globals::mode_party_members;

// Where the fixture keeps its own records.
constexpr u32 kHeap = 0x80180000;
// The heap's end: the player's block below it is 0x1008 bytes.
constexpr u32 kHeapTopValue = 0x801D4010;
// Placed files grow upwards from here and must end below kHeap, which leaves them 0x60000 bytes.
constexpr u32 kFileBytes = 0x80120000;
constexpr u32 kDebugConsoleBlock = 0x80044000;

using call_log::Call;
// Built from the constants the module itself compiles with, so both sides agree on the layout. A
// full log takes 4 + 3200 * 20 = 64004 bytes and ends at 0x8003FA04, below the cells the doubles
// answer from.
inline constexpr call_log::Log kLog{kCalls, kCallWords, kCallCapacity};

// A test seeds globals and answer cells, runs one entry with call(), then checks the logged calls
// and the globals. The log keeps growing over several calls unless clear_calls() is used between
// them.
class FieldMoviesTest : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    // The shared field globals are set first, so the values below take precedence. The current
    // draw block and the buffer index must agree: both name block 1.
    field_suite::set_field_globals(memory, kDebugConsoleBlock);
    set(kHeapNext, kHeap);
    set(kGameCurrentData, kGameData);
    set(kCurrentDrawBlock, kDrawBlocks + kDrawBlockBytes);
    set(kDrawBufferIndex, 1);
    set(kMovieStopped, u(-1));
    // A halfword write, because a word would also overwrite the hold field next to it.
    set_half(kRequestSoundBank, 255);
    set(kHeapTop, kHeapTopValue);
    set(kAlignedFileSize, 0x800);
    file_cursor = kFileBytes;
  }

  // Copies without a bounds check; the address is a console address used directly as an index from
  // memory.
  void set_bytes(u32 address, const std::vector<u8>& b) {
    std::memcpy(memory + address, b.data(), b.size());
  }
  static u32 u(s32 v) { return static_cast<u32>(v); }

  // A file the disc double hands out: its bytes, sized.
  void place_file(u32 file, const std::vector<u8>& bytes) {
    // The table holds a count, then 8 bytes per file: its number and the address of its data.
    u32 n = word(kFiles);
    for (u32 i = 0; i < n; ++i) {
      // An earlier entry for the same file is disabled, not reused. Each placement therefore takes
      // a new slot, and replacing a file twice uses three of the eight.
      if (word(kFiles + 4 + 8 * i) == file) {
        set(kFiles + 4 + 8 * i, 0xFFFFFFFF);  // the new bytes take its place
      }
    }
    // A failed assertion leaves only this helper, before anything is written; the test is marked
    // as failed but carries on.
    ASSERT_LT(n, kFileCapacity);
    set(kFiles + 4 + 8 * n, file);
    set(kFiles + 8 + 8 * n, file_cursor);
    set(file_cursor, static_cast<u32>(bytes.size()));
    // The first word at the address is the size, so the contents start 4 bytes later.
    set_bytes(file_cursor + 4, bytes);
    // Adds the size word and rounds up to 16: a file of 20 bytes moves the cursor by (20 + 4 + 15)
    // & ~15 = 32. The next file thus starts aligned.
    file_cursor += (static_cast<u32>(bytes.size()) + 4 + 15) & ~15u;
    set(kFiles, n + 1);
  }
  // Replaces the whole queue and rewinds it, so the next pad read gets the first value given here.
  // The module reserves room for 40 values.
  void pad_answers(std::initializer_list<u16> values) {
    u32 k = 0;
    for (const u16 v : values) set_half(kPadAnswers + 8 + 2 * k++, v);
    set(kPadAnswers, k);
    set(kPadAnswers + 4, 0);
  }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    // Drops the message of an earlier call, so that one found afterwards belongs to this run.
    imports.message.reset();
    // The arguments land in the eight words at kArguments, where the module's entry picks up those
    // its case needs. An entry number it does not know yields 0xFFFFFFFF.
    return field_suite::call_entry(module, imports, kArguments, entry, args);
  }

  std::vector<Call> calls() const { return kLog.read(memory); }
  std::vector<Call> calls(std::initializer_list<u32> tags) const { return kLog.read(memory, tags); }
  // An empty filter means every call, not none. The result is the plain sequence of tags, for
  // checking order without arguments.
  std::vector<u32> tags(std::initializer_list<u32> only = {}) const {
    std::vector<u32> out;
    for (const Call& c : only.size() == 0 ? calls() : calls(only)) out.push_back(c.tag);
    return out;
  }
  static Call logged(u32 tag, std::initializer_list<u32> args = {}) {
    return kLog.logged(tag, args);
  }
  u32 count_calls(u32 tag) const { return static_cast<u32>(calls({tag}).size()); }
  // Compares whole calls, arguments included, but says nothing about position or how often the
  // call was made.
  bool has_call(const Call& c) const {
    for (const Call& k : calls()) {
      if (k == c) return true;
    }
    return false;
  }
  // Resetting the count is enough: the old entries stay in memory and are overwritten by the next
  // calls.
  void clear_calls() { set(kCalls, 0); }
  // Packs a point as the console does, x in the low half and y in the high. The mask stops a
  // negative x from spilling into y: (-1, 2) gives 0x0002FFFF.
  static u32 xy(s32 x, s32 y) { return static_cast<u32>(x & 0xFFFF) | static_cast<u32>(y) << 16; }

  u32 file_cursor = kFileBytes;
};

}  // namespace field_movies_test
