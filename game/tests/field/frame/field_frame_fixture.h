// The host side of the field frame suite: one test module whose every callee is a logging
// double, a field of actors in place, the doubles' call log read back as tag names, and the
// globals the field's main routine and frame read, at their console addresses.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/shared/host/call_log.h"
#include "field_frame_entries.h"
#include "tests/field/shared/host/field_suite_setup.h"
#include "qel_game/native.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"

namespace field_frame_test {

namespace L = qel_testkit::field::layout;
using qel_core::module::AsyncState;
using qel_testkit::field::FieldActors;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s8 = std::int8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;

// The globals at their console addresses.
constexpr u32 kMonitorWord = 0x80010000;
constexpr u32 kMonitorAbsent = 0x800C268C;
constexpr u32 kCutTimer = 0x800ADC18;
constexpr u32 kFrameStartTime = 0x800ADB9C;
constexpr u32 kFrameCpuTime = 0x800ADBA0;
constexpr u32 kFrameGpuTime = 0x800ADBA4;
constexpr u32 kScratchpadUsedWords = 0x800ADC10;
constexpr u32 kDrawBufferIndex = 0x800ADB08;
constexpr u32 kCurrentDrawBlock = 0x800C426C;
constexpr u32 kDrawBlocks = 0x800B249C;
constexpr u32 kDrawBlockSize = 33012;
constexpr u32 kSecondOtEnabled = 0x800ADB4C;
constexpr u32 kMapChangeKind = 0x800B0048;
constexpr u32 kWideOverlayShown = 0x800ADB54;
constexpr u32 kWideOverlaySprites = 0x800B0188;
constexpr u32 kTextureScrolls = 0x800AFEA8;
constexpr u32 kScreenBandPending = 0x800ADBB4;
constexpr u32 kScreenBandRect = 0x800AFC58;
constexpr u32 kScreenBandPixels = 0x800AF87C;
constexpr u32 kVramColumnSaved = 0x800ADB34;
constexpr u32 kCharactersHidden = 0x800ADB05;
constexpr u32 kUpdateRan = 0x800ADC0C;
constexpr u32 kMovementHistoryNotRecorded = 0x800C3910;
constexpr u32 kWorkEncounterInhibition = L::kWork + 0xFE;
constexpr u32 kWorkInputMask = L::kWork + 0x102;
constexpr u32 kWorkExtraVblanks = L::kWork + 0x104;
constexpr u32 kWorkClearColor = L::kWork + 0x124;
constexpr u32 kWorkPartyProcessingMode = L::kWork + 0x154;
constexpr u32 kWorkOtDepth = L::kWork + 0x15C;
constexpr u32 kWorkLayerModels = L::kWork + 0x1EC;
constexpr u32 kWorkPartyInGears = L::kWork + 0x1F0;
constexpr u32 kWorkControlled = L::kWork + 0x1F4;
constexpr u32 kWorkLockOverride = L::kWork + 0x2D4;
constexpr u32 kWorkNoStartPause = L::kWork + 736;
constexpr u32 kEventVariables = 0x800C3A68;
// Pads.
constexpr u32 kPort0Held = 0x80059570;
constexpr u32 kFieldPort0Held = 0x800AFE9C;
constexpr u32 kFieldPort1Held = 0x800AFEA0;
constexpr u32 kFieldPort0Pressed = 0x800C2694;
constexpr u32 kFieldPort1Pressed = 0x800C38F8;
constexpr u32 kFieldPort0Repeated = 0x800C3900;
constexpr u32 kFieldPort1Repeated = 0x800C3908;
constexpr u32 kAllowedMask = 0x800ADB00;
constexpr u32 kBattleNotRequested = 0x800ADBDC;
constexpr u32 kPointerPads = 0x800B0054;
constexpr u32 kPointerX = 0x800B0068;
constexpr u32 kPointerY = 0x800B0070;
constexpr u32 kPointerLeft = 0x800C3A44;
constexpr u32 kPointerTop = 0x800C3A4C;
constexpr u32 kPointerRight = 0x800C3A50;
constexpr u32 kPointerBottom = 0x800C3A54;
constexpr u32 kPointerXDivisor = 0x800B005C;
constexpr u32 kPointerYDivisor = 0x800B0060;
constexpr u32 kPointerState = 0x80065848;
constexpr u32 kPadVblankCount = 0x80059488;
// The play record.
constexpr u32 kPlayRecordStopped = 0x800B02C8;
constexpr u32 kPlayRecordButtons = 0x800AFC6C;
constexpr u32 kGameCurrentData = 0x8005A39C;
constexpr u32 kGameData = 0x8006D634;
constexpr u32 kGameDataParty = kGameData + 0x1D34;
constexpr u32 kGameDataInGear = kGameData + 0x22B1;
constexpr u32 kGameDataMap = kGameData + 0x231A;
constexpr u32 kGameDataEntry = kGameData + 0x231C;
constexpr u32 kGameDataFlagWord0 = kGameData + 0x2322;
constexpr u32 kGameDataVars = kGameData + 0x1930;
constexpr u32 kPartyMembers = 0x80062590;
constexpr u32 kClockFrameCount = 0x8004F318;
constexpr u32 kClockFlags = 0x8004F328;
constexpr u32 kPlayTimeSeconds = 0x80059418;
constexpr u32 kPlayTimeMinutes = 0x80059420;
constexpr u32 kPlayTimeHours = 0x80059484;
constexpr u32 kModeGearRidingLock = 0x80059179;
// Music.
constexpr u32 kLoadPending = 0x8004F308;
constexpr u32 kSelectedTrack = 0x8004F324;
constexpr u32 kLoadedTrack = 0x8004F338;
constexpr u32 kLoadedWave = 0x8004F33C;
constexpr u32 kWaveStreaming = 0x8004F354;
constexpr u32 kWaveBankLoaded = 0x8004F360;
constexpr u32 kGatherBuffer = 0x800C3A1C;
constexpr u32 kWaveTable = 0x800ADFCC;
constexpr u32 kSharedState = 0x8004F364;
constexpr u32 kSeqReadPendingField = 0x800AFC54;
constexpr u32 kSeqReadPendingMode = 0x8004F358;
constexpr u32 kMusicBuffer = 0x80062648;
constexpr u32 kReuseSeq = 0x8004F348;
constexpr u32 kCachedSeq = 0x8004F2FC;
constexpr u32 kMusicSeq = 0x80062528;
constexpr u32 kStartFullVolume = 0x8004F340;
constexpr u32 kSeqActive = 0x8004F35C;
constexpr u32 kMusicStarted = 0x8004F36C;
// The main routine's.
constexpr u32 kEnteredOnce = 0x8004F2F8;
constexpr u32 kResultCode = 0x800594D0;
constexpr u32 kBattleReturnFade = 0x8005942C;
constexpr u32 kReturnPending = 0x8004F30C;
constexpr u32 kFieldMapId = 0x8004F34C;
constexpr u32 kEffectBankNotPreloaded = 0x8004F32C;
constexpr u32 kTextImagesPreloaded = 0x8004F344;
constexpr u32 kScreenPiecesScale = 0x800C2684;
constexpr u32 kDialogueOpenBlocked = 0x800AFD04;
constexpr u32 kEncountersEnabled = 0x800ADB04;

// Where the fixture keeps its own records.
constexpr u32 kRecords = 0x80020000;
constexpr u32 kHeap = 0x80100000;
constexpr u32 kPollCount = 0x10000FC8;
constexpr u32 kDebugConsoleBlock = 0x80044000;
constexpr u32 kPortBuffers = 0x80045000;  // the pointer's two receive buffers
constexpr u32 kActorCount = 4;

constexpr s32 fixed(s32 whole) { return static_cast<s32>(static_cast<u32>(whole) << 16); }

using call_log::Call;
inline constexpr call_log::Log kLog{kCalls, kCallWords, kCallCapacity};

class FieldFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module.set_handler(&imports);
    memory = module.memory().base();
    call(kInitDigests);
    field_suite::set_field_globals(memory, kDebugConsoleBlock);
    auto ram = module.memory();
    ASSERT_TRUE(field.place(ram));
    set(kHeapNext, kHeap);
    set(kGameCurrentData, kGameData);
    set(kFrameLimit, 1);
    set(kVblankCounter, 100);
    set(kCurrentDrawBlock, kDrawBlocks);
    set(kPointerPads, kPortBuffers);
    set(kPointerPads + 4, kPortBuffers + 34);
    set_byte(kPortBuffers + 34, 0xFF);  // port 2 does not answer
    set_half(kPointerXDivisor, 3);
    set_half(kPointerYDivisor, 4);
    set_half(kWorkInputMask, 0xFFFF);
    set_half(kAllowedMask, 0xFFFF);
    set_half(kWorkLockOverride, 255);
  }

  // Memory.
  u32 word(u32 address) const { return console_memory::word(memory, address); }
  s32 sword(u32 address) const { return static_cast<s32>(word(address)); }
  u16 half(u32 address) const { return console_memory::half(memory, address); }
  s16 shalf(u32 address) const { return static_cast<s16>(half(address)); }
  u8 byte(u32 address) const { return memory[address]; }
  void set(u32 address, u32 v) { console_memory::set_word(memory, address, v); }
  void set_half(u32 address, u16 v) { console_memory::set_half(memory, address, v); }
  void set_byte(u32 address, u8 v) { memory[address] = v; }
  static u32 u(s32 v) { return static_cast<u32>(v); }

  // Runs: one that ends normally, and one the doubles stop (the message says where).
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    const auto result = run(entry, args);
    EXPECT_TRUE(result.has_value())
        << (result ? "" : result.error().text) << " " << imports.message.value_or("");
    return result.value_or(0xDEADDEAD);
  }
  std::expected<u32, qel_core::module::Trap> run(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArguments + 4 * i++, a);
    set(kPollCount, 0);  // no yield to the host inside one call
    imports.message.reset();
    auto result = qel_testkit::call_test(module, entry);
    EXPECT_EQ(module.async_state(), AsyncState::Normal);
    return result;
  }
  std::string stopped_at() const { return imports.message.value_or("not stopped"); }
  static std::string stop_message(u32 code) { return "test stop at missing " + std::to_string(code); }

  // The doubles' calls, in order; those of some tags only; their tags alone.
  std::vector<Call> calls() const { return kLog.read(memory); }
  std::vector<Call> calls(std::initializer_list<u32> tags) const { return kLog.read(memory, tags); }
  std::vector<u32> tags(std::initializer_list<u32> only = {}) const {
    std::vector<u32> out;
    for (const Call& c : only.size() == 0 ? calls() : calls(only)) out.push_back(c.tag);
    return out;
  }
  static Call logged(u32 tag, std::initializer_list<u32> args = {}) { return kLog.logged(tag, args); }
  u32 count_calls(u32 tag) const { return static_cast<u32>(calls({tag}).size()); }
  void clear_calls() { set(kCalls, 0); }

  // Answers of the doubles.
  void controller_answers(std::initializer_list<s32> kinds) {
    set(kControllerAnswers, static_cast<u32>(kinds.size()));
    set(kControllerAnswers + 4, 0);
    u32 i = 0;
    for (const s32 k : kinds) set(kControllerAnswers + 8 + 4 * i++, u(k));
  }
  // Queued pad states: held, pressed, repeated of port 1 then port 2, in queue order.
  struct PadState {
    u16 held0, held1, pressed0, pressed1, repeated0, repeated1;
  };
  void queue_pads(std::initializer_list<PadState> states) {
    set(kPadQueue, static_cast<u32>(states.size()));
    set(kPadQueue + 4, 0);
    u32 i = 0;
    for (const PadState& s : states) {
      const u16 words[6] = {s.held0, s.held1, s.pressed0, s.pressed1, s.repeated0, s.repeated1};
      for (u32 k = 0; k < 6; ++k) set_half(kPadQueue + 8 + 12 * i + 2 * k, words[k]);
      ++i;
    }
  }

  u32 draw_block(u32 b) const { return kDrawBlocks + kDrawBlockSize * b; }
  u32 overlay_entry(u32 b, u32 k) const { return draw_block(b) + 32980 + 4 * k; }
  s16 variable(u32 byte_offset) const { return shalf(kEventVariables + byte_offset); }
  void set_variable(u32 byte_offset, u16 v) { set_half(kEventVariables + byte_offset, v); }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  u8* memory = nullptr;
  FieldActors field{kRecords, kActorCount};
};

}  // namespace field_frame_test
