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

#include "tests/shared/host/call_log.h"
#include "field_movies_entries.h"
#include "tests/field/shared/host/field_suite_setup.h"
#include "qel_game/native.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"

namespace field_movies_test {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;

// The flows' globals.
constexpr u32 kMovieRequest = 0x800C3A20;  // FieldMovieRequest
constexpr u32 kRequestFile = kMovieRequest + 0;
constexpr u32 kRequestX = kMovieRequest + 2;
constexpr u32 kRequestSoundStart = kMovieRequest + 12;
constexpr u32 kRequestLastFrame = kMovieRequest + 14;
constexpr u32 kRequestDepth24 = kMovieRequest + 22;
constexpr u32 kRequestSoundBank = kMovieRequest + 24;
constexpr u32 kRequestHold = kMovieRequest + 26;
constexpr u32 kMovieRequested = 0x800ADB70;
constexpr u32 kMovieMode = 0x800ADB74;
constexpr u32 kMovieStopped = 0x800ADB6C;
constexpr u32 kMovieFrame = 0x800B06A0;
constexpr u32 kAwaitingFrame = 0x800B00E4;
constexpr u32 kDecodedBlock = 0x800ADB78;
constexpr u32 kMoviePresenting = 0x800ADB7C;
constexpr u32 kFadeBits = 0x800ADB80;
constexpr u32 kEndCount = 0x800ADB84;
constexpr u32 kSoundBank = 0x800B235C;
constexpr u32 kTimelineIndex = 0x800C3A64;
constexpr u32 kCues = 0x800AE060;
constexpr u32 kStaffRollDrawing = 0x800AFE74;
constexpr u32 kStaffRollEnabled = 0x8004F300;
constexpr u32 kMonitorAbsent = 0x800C268C;
constexpr u32 kCurrentDrawBlock = 0x800C426C;
constexpr u32 kDrawBlocks = 0x800B249C;
constexpr u32 kDrawBlockBytes = 33012;
constexpr u32 kDispOffset = 184;
constexpr u32 kDrawBufferIndex = 0x800ADB08;
constexpr u32 kPadRepeated = 0x800C3900;
constexpr u32 kHeapTop = 0x800ADB30;
constexpr u32 kFieldStandalone = 0x8004F370;
constexpr u32 kWorkLayerModels = 0x800B2078 + 492;
constexpr u32 kLayerModule = 0x800ADB20;
constexpr u32 kTransitionKind = 0x800ADB38;
constexpr u32 kTransitionFrames = 0x800ADB3C;
constexpr u32 kPanoramaHidden = 0x800ADB50;
constexpr u32 kNoPanoramaAfterReturn = 0x800AFE84;
constexpr u32 kSplitDisplay = 0x801D68B4;
constexpr u32 kLoadRestart = 0x801E89E0;
constexpr u32 kPcFileNames = 0x8004FE48;
constexpr u32 kCommandState = 0x8004FE1C;
constexpr u32 kSetlocParameter = 0x80059F10;
constexpr u32 kAdvanceCommandState = 0x8002A68C;
constexpr u32 kFrameRoutine = 0x800A7120;
// The staff roll's.
constexpr u32 kRollText = 0x800AF76C;
constexpr u32 kRollLines = 0x800AF770;
constexpr u32 kRollPosition = 0x800AF774;
constexpr u32 kRollVramRow = 0x800AF778;
constexpr u32 kRollPassCount = 0x800AF77C;
constexpr u32 kRollBytesLeft = 0x800AF780;
constexpr u32 kRollFontTim = 0x800AF784;
// The area picture's.
constexpr u32 kPictureTable = 0x800AF47C;
constexpr u32 kPieceRects = 0x800AF5C0;
constexpr u32 kPicturePieces = 0x800C3A3C;
constexpr u32 kMarkerSprites = 0x800B1DF0;
constexpr u32 kMarkerOriginX = 0x800AFE78;
constexpr u32 kMarkerOriginY = 0x800AFE7C;
constexpr u32 kMarkerScaleX = 0x800C3914;
constexpr u32 kMarkerScaleZ = 0x800C3A18;
// The mode kernel's.
constexpr u32 kFieldMapId = 0x8004F34C;
constexpr u32 kGameCurrentData = 0x8005A39C;
constexpr u32 kGameData = 0x8006D634;
constexpr u32 kItemCounts = kGameData + 8080;
constexpr u32 kItemIds = kGameData + 8230;
constexpr u32 kPieceFlags = kGameData + 6678;
constexpr u32 kPartySpriteBlocks = 0x8005A414;
constexpr u32 kPartyFileIds = 0x8006FABC;
constexpr u32 kPartyFileBlocks = 0x80065AFC;
constexpr u32 kPartyMembers = 0x80062590;

// Where the fixture keeps its own records.
constexpr u32 kHeap = 0x80180000;
// The heap's end: the player's block below it is 0x1008 bytes.
constexpr u32 kHeapTopValue = 0x801D4010;
constexpr u32 kFileBytes = 0x80120000;
constexpr u32 kDebugConsoleBlock = 0x80044000;

using call_log::Call;
inline constexpr call_log::Log kLog{kCalls, kCallWords, kCallCapacity};

class FieldMoviesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module.set_handler(&imports);
    memory = module.memory().base();
    field_suite::set_field_globals(memory, kDebugConsoleBlock);
    set(kHeapNext, kHeap);
    set(kGameCurrentData, kGameData);
    set(kCurrentDrawBlock, kDrawBlocks + kDrawBlockBytes);
    set(kDrawBufferIndex, 1);
    set(kMovieStopped, u(-1));
    set_half(kRequestSoundBank, 255);
    set(kHeapTop, kHeapTopValue);
    set(kAlignedFileSize, 0x800);
    file_cursor = kFileBytes;
  }

  // Memory.
  u32 word(u32 address) const {
    u32 v;
    std::memcpy(&v, memory + address, 4);
    return v;
  }
  s32 sword(u32 address) const { return static_cast<s32>(word(address)); }
  u16 half(u32 address) const {
    return static_cast<u16>(memory[address] | memory[address + 1] << 8);
  }
  s16 shalf(u32 address) const { return static_cast<s16>(half(address)); }
  u8 byte(u32 address) const { return memory[address]; }
  void set(u32 address, u32 v) { std::memcpy(memory + address, &v, 4); }
  void set_half(u32 address, u16 v) { std::memcpy(memory + address, &v, 2); }
  void set_byte(u32 address, u8 v) { memory[address] = v; }
  void set_bytes(u32 address, const std::vector<u8>& b) {
    std::memcpy(memory + address, b.data(), b.size());
  }
  static u32 u(s32 v) { return static_cast<u32>(v); }

  // A file the disc double hands out: its bytes, sized.
  void place_file(u32 file, const std::vector<u8>& bytes) {
    u32 n = word(kFiles);
    for (u32 i = 0; i < n; ++i) {
      if (word(kFiles + 4 + 8 * i) == file) {
        set(kFiles + 4 + 8 * i, 0xFFFFFFFF);  // the new bytes take its place
      }
    }
    ASSERT_LT(n, kFileCapacity);
    set(kFiles + 4 + 8 * n, file);
    set(kFiles + 8 + 8 * n, file_cursor);
    set(file_cursor, static_cast<u32>(bytes.size()));
    set_bytes(file_cursor + 4, bytes);
    file_cursor += (static_cast<u32>(bytes.size()) + 4 + 15) & ~15u;
    set(kFiles, n + 1);
  }
  void pad_answers(std::initializer_list<u16> values) {
    u32 k = 0;
    for (const u16 v : values) set_half(kPadAnswers + 8 + 2 * k++, v);
    set(kPadAnswers, k);
    set(kPadAnswers + 4, 0);
  }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    imports.message.reset();
    return field_suite::call_entry(module, imports, kArguments, entry, args);
  }

  std::vector<Call> calls() const { return kLog.read(memory); }
  std::vector<Call> calls(std::initializer_list<u32> tags) const { return kLog.read(memory, tags); }
  std::vector<u32> tags(std::initializer_list<u32> only = {}) const {
    std::vector<u32> out;
    for (const Call& c : only.size() == 0 ? calls() : calls(only)) out.push_back(c.tag);
    return out;
  }
  static Call logged(u32 tag, std::initializer_list<u32> args = {}) {
    return kLog.logged(tag, args);
  }
  u32 count_calls(u32 tag) const { return static_cast<u32>(calls({tag}).size()); }
  bool has_call(const Call& c) const {
    for (const Call& k : calls()) {
      if (k == c) return true;
    }
    return false;
  }
  void clear_calls() { set(kCalls, 0); }
  static u32 xy(s32 x, s32 y) { return static_cast<u32>(x & 0xFFFF) | static_cast<u32>(y) << 16; }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  u8* memory = nullptr;
  u32 file_cursor = kFileBytes;
};

}  // namespace field_movies_test
