// The host side of the movie mode's module: the module with scripted imports, its cells, the
// pad script, the doubles' log, the last frame's console lines and the mode's globals by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shared/host/call_log.h"
#include "movie_mode_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/movie/movie_mode_disc.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"

namespace movie_mode_test {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using Bytes = std::vector<std::uint8_t>;
using call_log::Call;

// The request and the mode's globals.
constexpr u32 kRequestKind = 0x8004FE44;
constexpr u32 kRequestIndex = 0x8004FE45;
constexpr u32 kRequestNextMode = 0x8004FE46;
constexpr u32 kRequestUnskippable = 0x8004FE47;
constexpr u32 kRequestLastFrame = 0x8005A4BA;
constexpr u32 kPcFileNames = 0x8004FE48;
constexpr u32 kFileIndexCell = 0x8004FDF0;
constexpr u32 kDirectoryTableCell = 0x8004FDF4;
constexpr u32 kMovieKind = 0x80077004;
constexpr u32 kMovieIndex = 0x80077008;
constexpr u32 kFirstFrame = 0x8007700C;
constexpr u32 kLastFrame = 0x80077010;
constexpr u32 kStopTimer = 0x80077014;
constexpr u32 kXaChannel = 0x8007701C;
constexpr u32 kOutputMode = 0x80077020;
constexpr u32 kDrawRows = 0x80077024;
constexpr u32 kUnskippable = 0x80077028;
constexpr u32 kRewind = 0x8007702C;
constexpr u32 kLoadedBuffer = 0x80077038;
constexpr u32 kShownBuffer = 0x8007703C;
constexpr u32 kFirstBufferY = 0x80077040;
constexpr u32 kButtons = 0x80077044;
constexpr u32 kPreviousButtons = 0x80077048;
constexpr u32 kRandomA = 0x80077054;
constexpr u32 kRandomB = 0x80077058;
constexpr u32 kMenuCursor = 0x8007705C;
constexpr u32 kStartFrameState = 0x80077068;
constexpr u32 kEndFrameState = 0x8007706C;
constexpr u32 kStartSector = 0x80077018;
constexpr u32 kPlayerBlock = 0x80077074;
constexpr u32 kBackdropFrom = 0x80077078;
constexpr u32 kBackdropTo = 0x80077088;
constexpr u32 kBackdropElapsed = 0x80077098;
constexpr u32 kBackdropDurations = 0x800770A8;
constexpr u32 kFrameFrom = 0x800770B8;
constexpr u32 kFrameTo = 0x800770C8;
constexpr u32 kScreenArea = 0x80076DF8;
constexpr u32 kSplitDisplay = 0x801D68B4;
constexpr u32 kFrameDoneCode = 0x800768D8;
constexpr u32 kFormatDefaults = 0x8005A1CC;  // the console printf's default conversion

// Pad buttons.
enum : u32 {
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

class MovieModeModule : public ::testing::Test {
 protected:
  void SetUp() override {
    module.set_handler(&imports);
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
      std::memcpy(module.memory().base() + address, text, std::strlen(text) + 1);
    }
  }

  u32 word(u32 address) { return module.memory().read_u32(address).value(); }
  std::int32_t sword(u32 address) { return static_cast<std::int32_t>(word(address)); }
  u8 byte(u32 address) { return module.memory().base()[address]; }
  void set(u32 address, u32 value) { ASSERT_TRUE(module.memory().write_u32(address, value)); }
  void set_byte(u32 address, u8 value) { module.memory().base()[address] = value; }
  void set_half(u32 address, u16 value) {
    set_byte(address, static_cast<u8>(value));
    set_byte(address + 1, static_cast<u8>(value >> 8));
  }
  void set_bytes(u32 address, const Bytes& bytes) {
    std::memcpy(module.memory().base() + address, bytes.data(), bytes.size());
  }
  void set_args(std::initializer_list<std::int64_t> args) {
    u32 k = 0;
    for (const std::int64_t a : args) set(kArgs + 4 * k++, static_cast<u32>(a));
  }

  // The request another mode leaves: kind byte, number, next mode, unskippable, last frame.
  void request(u8 kind, u8 index, u8 next_mode = 1, u8 unskippable = 0, u16 last_frame = 0) {
    set_byte(kRequestKind, kind);
    set_byte(kRequestIndex, index);
    set_byte(kRequestNextMode, next_mode);
    set_byte(kRequestUnskippable, unskippable);
    set_half(kRequestLastFrame, last_frame);
  }

  // One pad word a read; the last one stays held.
  void pad(const std::vector<u32>& words) {
    for (std::size_t k = 0; k < words.size(); k++) set(kPadScript + 4 * static_cast<u32>(k), words[k]);
    set(kPadLength, static_cast<u32>(words.size()));
  }

  // Runs an entry to its end; a poll budget spent is resumed at once.
  std::expected<u32, std::string> run(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    const auto result = qel_testkit::call_test_resumed(module, entry, a, b, c, 10000, [] {});
    if (!result) return std::unexpected(imports.message.value_or(result.error().text));
    return *result;
  }
  u32 call(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    const auto result = run(entry, a, b, c);
    EXPECT_TRUE(result.has_value()) << result.error();
    return result.value_or(0xDEADDEAD);
  }
  // The mode's entry, which ends at the mode switch.
  void run_to_dispatch() {
    const auto result = run(kMain);
    ASSERT_FALSE(result.has_value());
    ASSERT_EQ(result.error(), "test stop at missing " + std::to_string(kStopDispatch));
  }
  // The mode's entry for `frames` vertical blanks in all (the entry waits one).
  void run_frames(u32 frames) {
    set(kFrameLimit, frames);
    const auto result = run(kMain);
    ASSERT_FALSE(result.has_value());
    ASSERT_EQ(result.error(), "test stop at missing " + std::to_string(kStopFrames));
  }

  std::vector<Call> calls() { return log.read(module.memory().base()); }
  std::vector<Call> calls(std::initializer_list<u32> tags) {
    return log.read(module.memory().base(), tags);
  }
  Call logged(u32 tag, std::initializer_list<u32> args = {}) { return log.logged(tag, args); }
  std::size_t count(u32 tag) { return calls({tag}).size(); }

  // The lines the last flushed frame printed.
  std::vector<std::string> screen() {
    const u32 n = word(kFrameTextLength);
    const std::string text(reinterpret_cast<const char*>(module.memory().base() + kFrameText), n);
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string screen_front() {
    const auto lines = screen();
    return lines.empty() ? "(nothing printed)" : lines.front();
  }
  std::string screen_line(std::string_view start) {
    for (const std::string& line : screen()) {
      if (line.find(start) != std::string::npos) return line;
    }
    return "(no line with " + std::string(start) + ")";
  }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  call_log::Log log{kLog, kLogWords, kLogCapacity};
};

}  // namespace movie_mode_test
