// The host side of the field dialogue suite: the test module on the real GPU device, its disc
// reads doubles over files the host stages; the kit's synthetic
// field overlay, a field of actors, the dialogue's overlay tables of the tests' own making and
// field map loading's part for the dialogue; and the dialogue records read back by offset.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "dialogue/global_addresses.h"
#include "field/global_addresses.h"
#include "field_dialogue_ids.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/module_test.h"
#include "system/global_addresses.h"
#include "tests/field/shared/host/field_suite_setup.h"

namespace field_dialogue_test {

namespace L = qel_testkit::field::layout;
using O = qel_testkit::field::Operand;
using qel_testkit::field::ScriptAssembler;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;
using Bytes = std::vector<std::uint8_t>;

// The dialogue's globals and record offsets.
constexpr u32 kWindows = game_globals::field_dialogue_windows;
// Stride from one window record to the next. The furthest field used here, kPortrait at 1173,
// still falls inside a record.
constexpr u32 kWindowSize = 1176;
constexpr u32 kTickCount = game_globals::field_dialogue_tick_count;
constexpr u32 kCursorFrame = game_globals::field_dialogue_cursor_frame;
constexpr u32 kTextureWindows = game_globals::field_dialogue_texture_windows;
constexpr u32 kTextVramPlaces = game_globals::field_dialogue_text_vram_places;
constexpr u32 kMessageSlots = game_globals::field_dialogue_message_slots;
constexpr u32 kPortraitSlots = game_globals::field_dialogue_portrait_slots;
constexpr u32 kPortraitLastSlot = game_globals::field_dialogue_portrait_last_slot;
constexpr u32 kPortraitFiles = game_globals::field_dialogue_portrait_files;
constexpr u32 kPortraitPlaces = game_globals::field_dialogue_portrait_places;
constexpr u32 kPortraitUvOrigins = game_globals::field_dialogue_portrait_uv_origins;
constexpr u32 kOpenBlocked = game_globals::field_dialogue_open_blocked;
constexpr u32 kPassOpenCount = game_globals::field_dialogue_pass_open_count;
constexpr u32 kMessageTable = game_globals::field_message_table;
constexpr u32 kDrawBlocks = game_globals::field_draw_blocks;
constexpr u32 kDrawBlockSize = 33012;
constexpr u32 kDrawBufferIndex = game_globals::field_draw_buffer_index;
// The width's address, but SetUp writes a whole word here: 1024 in the low half and 512 in the
// high half, so the height beside it is set too.
constexpr u32 kGpuMaxSize = game_globals::gpu_max_width;
constexpr u32 kMenuRequest = game_globals::field_menu_request;
constexpr u32 kMovieRequested = game_globals::field_movie_requested;
constexpr u32 kMusicStreamRunning = game_globals::field_music_stream_running;
constexpr u32 kPadPressed = game_globals::field_pad_port0_pressed;
constexpr u32 kPadRepeated = game_globals::field_pad_port0_repeated;
constexpr u32 kWork = game_globals::field_work;
constexpr u32 kWorkOpenWindows = kWork + 252;
constexpr u32 kWorkSpeedLevel = kWork + 260;
constexpr u32 kWorkTextSpeed = kWork + 350;
constexpr u32 kWorkJumpMode = kWork + 716;

// DialogueWindow offsets.
constexpr u32 kText = 24, kMessage = 168, kRect = 172, kBorder = 172 + 320;
constexpr u32 kChoiceStatus = 892, kChoiceFirst = 894, kChoiceCount = 896, kChoiceIndex = 898;
constexpr u32 kPromptStatus = 964, kPromptSprite = 964 + 28;
constexpr u32 kTimer = 1032, kPromptDelay = 1034, kStyle = 1036, kBusy = 1038, kAge = 1040;
// kSlide is two words, x then y, in 16.16 fixed point: 4 << 16 is four pixels.
constexpr u32 kOnTop = 1042, kCleared = 1044, kOwner = 1046, kSpeaker = 1048, kSlide = 1052;
// kSlideStep has the same form and is added on each opening frame: four pixels over eight frames
// is half a pixel, 0x8000, a frame.
constexpr u32 kSlideStep = 1060, kIcon = 1092, kPortraitShown = 1172, kPortrait = 1173;
// Window offsets inside `text`.
constexpr u32 kWinScreenX = 4, kWinScreenY = 6, kWinWidth = 10, kWinLines = 12, kWinFlags = 16;
// These count from kText, not from the record, so the screen x of window k is at win(k) + 24 + 4.
constexpr u32 kWinSpeed = 104, kWinHighlight = 110, kWinQueued = 130;
// FieldActor offsets.
constexpr u32 kActorCharacter = 128, kActorChoiceResult = 129, kActorWindowWidth = 130;
constexpr u32 kActorWindowLines = 131, kActorWindowStyle = 132, kActorWindowX = 136;
constexpr u32 kActorWindowY = 138, kActorHeading = 260;

constexpr u32 kRecords = 0x80020000;
constexpr u32 kPackage = 0x80034000;
// Staged data grows upward from here, above the actor records and the package, so staging never
// overwrites either.
constexpr u32 kStaging = 0x80038000;
constexpr u32 kActorCount = 4;

// Base of the dialogue suites. A derived SetUp must call this one first and then check
// HasFatalFailure, because a failed ASSERT leaves only the function it stands in.
class FieldDialogue : public qel_testkit::ModuleTest {
 public:
  void SetUp() override {
    // The GPU's imports must be in place before the first run calls into the module.
    hosted.attach(imports);
    imports.answer("text_speed", 0);
    // The graphics library's transfer bounds: video memory of 1024 x 512.
    set(kGpuMaxSize, 1024 | 512u << 16);
    run(kHeapInit);
    run(kInitDigests);
    auto ram = module.memory();
    ASSERT_TRUE(field_suite::overlay().install(ram));
    field_suite::set_field_globals(memory, 0);
    ASSERT_TRUE(field.place(ram));
    // Texture windows: the border pieces 8 x 8 (edges 16 long), cursor and prompt frames.
    for (u32 k = 0; k < 19; k++) {
      // Four halfwords: x, y, width, height. Entry 8 starts at column 64, where the screen suite
      // paints its cursor frames.
      const s16 rect[4] = {static_cast<s16>(8 * k), 0, 8, 8};
      std::memcpy(memory + kTextureWindows + 8 * k, rect, 8);
    }
    // Window k's text image lies at (768, 256 + 64k); the fourth starts at row 448 and its 64 rows
    // end at the bottom of video memory. open_by_hand passes the same places.
    for (u32 k = 0; k < 4; k++) {
      set_half(kTextVramPlaces + 4 * k, 768);
      set_half(kTextVramPlaces + 4 * k + 2, static_cast<u16>(256 + 64 * k));
    }
    // Runs once the overlay, actors and tables are in memory; the settings below follow it so that
    // they stand whatever it writes.
    run(kMapLoad);
    set_half(kWorkTextSpeed, 8);
    set(kMenuRequest, 255);
    set(kFrameOt, 0x00FFFFFF);
    set(kDrawBufferIndex, 0);
  }

  // File n of the disc doubles.
  void disc_file(u32 n, const Bytes& data) {
    set(kDiscFiles + 8 * n, stage(data));
    set(kDiscFiles + 8 * n + 4, static_cast<u32>(data.size()));
  }

  // Passes the arguments through the block at kArguments, which holds eight words. Signed values
  // go in as their u32 bits. kScreenPoint returns its results in the same block, so read them
  // before the next run.
  u32 run(u32 entry, std::initializer_list<u32> args = {}) {
    return qel_testkit::call_entry(module, imports, kArguments, entry, args,
                                   [entry] { return "entry " + std::to_string(entry); });
  }
  // Copies data into module memory and returns its address. Nothing is reclaimed during a test, so
  // earlier addresses keep their contents.
  u32 stage(const Bytes& data) {
    const u32 at = staged_;
    std::memcpy(memory + at, data.data(), data.size());
    // Rounds the next address up to a word: after 6 bytes at 0x80038000 it is 0x80038008.
    staged_ = (at + static_cast<u32>(data.size()) + 3) & ~3u;
    return at;
  }

  static u32 win(u32 k) { return kWindows + kWindowSize * k; }
  u32 actor(u32 i) { return field.actor(i); }

  // A window opened by hand, as the open command leaves it: frame, timer, owner, message.
  void open_by_hand(u32 k, u32 owner, s16 age, std::string_view message = "Hi") {
    // Zero marks a window in use; a free one holds -1.
    set_half(win(k) + kBusy, 0);
    set_half(win(k) + kAge, static_cast<u16>(age));
    set_half(win(k) + kOwner, static_cast<u16>(owner));
    set_half(win(k) + kSpeaker, static_cast<u16>(owner));
    // Zero means fully open. A test that wants an opening frame sets the timer to 1 afterwards.
    set_half(win(k) + kTimer, 0);
    Bytes text(message.begin(), message.end());
    text.push_back(0);
    set(win(k) + kMessage, stage(text));
    // The frame stands 8 pixels outside the text on the left and top, and its height is 2 lines of
    // 14 plus 16, or 44. Windows 50 apart therefore do not overlap.
    const s16 rect[4] = {40, static_cast<s16>(20 + 50 * k), 240, 44};
    std::memcpy(memory + win(k) + kRect, rect, 8);
    run(kWindowOpen, {win(k) + kText, 768, static_cast<u32>(256 + 64 * k), 48,
                      static_cast<u32>(28 + 50 * k), 57, 2});
  }

  // The message table: per message its width and lines, then its text.
  u32 message_table(const std::vector<std::tuple<u8, u8, std::string>>& messages) {
    const u32 n = static_cast<u32>(messages.size());
    // Count in byte 0, offsets from byte 4, one spare zero halfword, then a width and line pair
    // per message. One message gives a 10-byte header: offset at 4, width at 8, lines at 9.
    Bytes t(6 + 4 * n, 0);
    t[0] = static_cast<u8>(n);
    for (u32 m = 0; m < n; m++) {
      t[6 + 2 * n + 2 * m] = std::get<0>(messages[m]);
      t[7 + 2 * n + 2 * m] = std::get<1>(messages[m]);
    }
    for (u32 m = 0; m < n; m++) {
      // Taken before the text is appended and counted from the table's start, low byte first. With
      // one message it is 10; offsets have 16 bits, so a table must stay below 64 KB.
      const u32 offset = static_cast<u32>(t.size());
      t[4 + 2 * m] = static_cast<u8>(offset);
      t[5 + 2 * m] = static_cast<u8>(offset >> 8);
      for (char c : std::get<2>(messages[m])) t.push_back(static_cast<u8>(c));
      t.push_back(0);
    }
    const u32 table = stage(t);
    set(kMessageTable, table);
    return table;
  }

  // Scripts: the code as the package's, run by actor i from `at_pc`.
  void load(const ScriptAssembler& a) {
    // Only places the package; make_current must follow to choose the actor and its starting pc.
    const auto code = a.assemble();
    ASSERT_TRUE(code) << code.error();
    qel_testkit::field::EventPackageBuilder p(kActorCount);
    p.code(*code);
    auto ram = module.memory();
    ASSERT_TRUE(p.place(ram, kPackage));
  }
  void make_current(u32 i, u16 at_pc) {
    field_suite::make_current(memory, field.descriptor(i), field.actor(i), i, at_pc);
  }
  // Shows whether a command finished: the message command takes 4 bytes, so pc goes from 0 to 4
  // once the window opens and stays at 0 while it waits.
  u16 pc(u32 i) { return half(field.actor(i) + L::kActorPc); }

  qel_testkit::HostedGpu hosted;
  // Shares kActorCount with the package built in load, so records and scripts cover the same
  // actors.
  qel_testkit::field::FieldActors field{kRecords, kActorCount};

 private:
  u32 staged_ = kStaging;
};

}  // namespace field_dialogue_test
