// The host side of the movie unit module: one module with the kit's player image in place,
// scripted imports, memory helpers, the doubles' log and the player's globals by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/shared/host/call_log.h"
#include "movie_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/movie/movie.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"

namespace movie_test {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using Bytes = std::vector<std::uint8_t>;
using call_log::Call;

// The player's globals.
constexpr u32 kSplitDisplay = 0x801D68B4;
constexpr u32 kFrameWidth = 0x801D68B8;
constexpr u32 kFrameHeight = 0x801D68BA;
constexpr u32 kImageWidth = 0x801D68BC;
constexpr u32 kImageHeight = 0x801D68BE;
constexpr u32 kVlcPending = 0x801D68C0;
constexpr u32 kVlcLimit = 0x801D68C4;
constexpr u32 kColorMode = 0x801D68C8;
constexpr u32 kEndFrame = 0x801D68CC;
constexpr u32 kDecodedBitstream = 0x801E8910;
constexpr u32 kFrameBitstream = 0x801E8914;
constexpr u32 kDecoder = 0x801E8918;
constexpr u32 kVlcIndex = kDecoder;
constexpr u32 kVlcBuffers = kDecoder + 4;
constexpr u32 kSliceIndex = kDecoder + 12;
constexpr u32 kSliceBuffers = kDecoder + 16;
constexpr u32 kDecodeDisplay = kDecoder + 24;
constexpr u32 kDisplay = kDecoder + 28;  // 2 x (x, y, right, bottom)
constexpr u32 kLoadDisplay = kDecoder + 44;
constexpr u32 kSlice = kDecoder + 48;  // 2 x (x, y, w, h)
constexpr u32 kMdecIdle = 0x801E8958;
constexpr u32 kFrameWaiting = 0x801E895C;
constexpr u32 kRestarted = 0x801E8960;
constexpr u32 kPlayerState = 0x801E8964;
constexpr u32 kHostStream = 0x801E8968;
constexpr u32 kStartSector = 0x801E896C;
constexpr u32 kCdMode = 0x801E8970;
constexpr u32 kFile = 0x801E8974;
constexpr u32 kXaChannel = 0x801E8978;
constexpr u32 kRowLimit = 0x801E897C;
constexpr u32 kLoadedFrame = 0x801E8980;
constexpr u32 kFirstFrame = 0x801E8984;
constexpr u32 kShownFrame = 0x801E8988;
constexpr u32 kRingBuffer = 0x801E898C;
constexpr u32 kFrameCallbackCell = 0x801E8990;
constexpr u32 kRingFrame = 0x801E8994;
constexpr u32 kLoadEnabled = 0x801E8998;
constexpr u32 kSavedDirectory = 0x801E899C;
constexpr u32 kSavedIndex = 0x801E89A0;
constexpr u32 kFadeInPending = 0x801E89A4;
constexpr u32 kFadeOutPending = 0x801E89A8;
constexpr u32 kCompletedPosition = 0x801E89AC;
constexpr u32 kCompletedFrame = 0x801E89B0;
constexpr u32 kStreamFrame = 0x801E89B8;
constexpr u32 kStreamSector = 0x801E89BC;
constexpr u32 kSliceWidth = 0x801E89C0;
constexpr u32 kStream24 = 0x801E89C4;
constexpr u32 kFrameReadyCallback = 0x801E89C8;
constexpr u32 kSectorDeferred = 0x801E89D0;
constexpr u32 kSkippedFrames = 0x801E89D4;
constexpr u32 kStreamStartFrame = 0x801E89DC;
constexpr u32 kLoadRestart = 0x801E89E0;
constexpr u32 kTransferBusy = 0x801E89E8;
constexpr u32 kPreviousFrame = 0x801E89EC;
constexpr u32 kStallCount = 0x801E89F4;
constexpr u32 kWriteSlot = 0x801E89F8;
constexpr u32 kFrameSlot = 0x801E89FC;
constexpr u32 kReadSlot = 0x801E8A00;
constexpr u32 kStreamEndFrame = 0x801E8A08;
constexpr u32 kStreamStartPending = 0x801E8A0C;
constexpr u32 kSectorRing = 0x801E8A14;
constexpr u32 kSectorRingSize = 0x801E8A18;

// The CD layer's globals.
constexpr u32 kPcFileNames = 0x8004FE48;
constexpr u32 kStreamHeaderless = 0x8005A470;
constexpr u32 kStreamFrameNumber = 0x8005A4B8;
constexpr u32 kCdErrorCount = 0x8005A4DC;
constexpr u32 kStatStopOkCount = 0x8005A4A8;
constexpr u32 kStatStopFailCount = 0x8005A4B4;
constexpr u32 kCdReadyCallbackCell = 0x800564AC;
constexpr u32 kCdDataCallbackCell = 0x100C1214;
constexpr u32 kCriticalSection = 0x100C11B0;

constexpr u32 kSliceCode = 0x801D30C4;
constexpr u32 kHeapBase = 0x80100000;

// Drive commands.
constexpr u32 kSetloc = 2;
constexpr u32 kPause = 9;
constexpr u32 kSetfilter = 13;

class MovieModule : public ::testing::Test {
 protected:
  void SetUp() override {
    module.set_handler(&imports);
    const Bytes image = qel_testkit::movie::player_image({});
    set_bytes(qel_testkit::movie::kImageBase, image);
    set(kHeapNext, kHeapBase);
    set(kFileSectorBase, 5000);
  }

  u32 word(u32 address) { return module.memory().read_u32(address).value(); }
  std::int32_t sword(u32 address) { return static_cast<std::int32_t>(word(address)); }
  u16 half(u32 address) {
    const u8* base = module.memory().base();
    return static_cast<u16>(base[address] | base[address + 1] << 8);
  }
  std::int16_t shalf(u32 address) { return static_cast<std::int16_t>(half(address)); }
  u8 byte(u32 address) { return module.memory().base()[address]; }
  void set(u32 address, u32 value) { ASSERT_TRUE(module.memory().write_u32(address, value)); }
  void set_half(u32 address, u16 value) {
    module.memory().base()[address] = static_cast<u8>(value);
    module.memory().base()[address + 1] = static_cast<u8>(value >> 8);
  }
  void set_byte(u32 address, u8 value) { module.memory().base()[address] = value; }
  void set_bytes(u32 address, const Bytes& bytes) {
    std::memcpy(module.memory().base() + address, bytes.data(), bytes.size());
  }
  std::vector<u16> halves(u32 address, std::size_t count) {
    std::vector<u16> out(count);
    for (std::size_t i = 0; i < count; i++) out[i] = half(address + 2 * static_cast<u32>(i));
    return out;
  }

  // Runs an entry to its end; a suspension (a poll budget spent) is resumed at once.
  u32 call(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    auto result = qel_testkit::call_test(module, entry, a, b, c);
    for (int n = 0; result && module.async_state() == qel_core::module::AsyncState::Unwinding; n++) {
      if (n > 1000) {
        ADD_FAILURE() << "entry " << entry << " never ends";
        return 0;
      }
      module.stop_unwind();
      const u32 stack = module.stack_pointer();
      const u32 area = module.bridge().unwind_area;
      module.set_stack_pointer(stack);
      module.bridge().resume_result = 0;
      module.start_rewind(area);
      result = qel_testkit::call_test(module, entry, a, b, c);
    }
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return result.value_or(0xDEADDEAD);
  }

  void set_args(std::initializer_list<std::int64_t> args) {
    u32 k = 0;
    for (const std::int64_t a : args) set(kArgs + 4 * k++, static_cast<u32>(a));
  }

  std::vector<Call> calls() { return log.read(module.memory().base()); }
  std::vector<Call> calls(std::initializer_list<u32> tags) {
    return log.read(module.memory().base(), tags);
  }
  Call logged(u32 tag, std::initializer_list<u32> args = {}) { return log.logged(tag, args); }
  void clear_log() { set(kLog, 0); }

  // A player opened and started on the disc with the usual movie mode's arguments.
  void open_and_start(u32 height, u32 color_mode, std::initializer_list<std::int64_t> start) {
    call(kOpen, height, color_mode);
    set_args(start);
    call(kStart);
    clear_log();
  }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  call_log::Log log{kLog, kLogWords, kLogCapacity};
};

}  // namespace movie_test
