// The host side of the field exits suite: one test module whose every callee outside the exits
// is a logging double, a field of actors in place, the doubles' call log read back by tag, and
// the globals the exits read and write, at their console addresses.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "tests/shared/host/call_log.h"
#include "field_exits_entries.h"
#include "tests/field/shared/host/field_suite_setup.h"
#include "qel_game/native.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"

namespace field_exits_test {

namespace L = qel_testkit::field::layout;
using qel_core::module::AsyncState;
using qel_testkit::field::FieldActors;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;

// The snapshot area and its neighbours.
constexpr u32 kArea = 0x8005A4E4;
constexpr u32 kAreaBytes = 32816;
constexpr u32 kCursor = 0x800AFC50;
constexpr u32 kPartyInGear = 0x8005A408;
// The field's globals.
constexpr u32 kView = 0x800AF880;
constexpr u32 kViewBytes = 728;
constexpr u32 kDescriptorCount = 0x800AFB0C;
constexpr u32 kViewSprites = kView + 0x28C + 16;
constexpr u32 kViewAttributes = kView + 0x28C + 20;
constexpr u32 kViewHeadingVy = kView + 0x166;
constexpr u32 kViewElevation = kView + 380;
constexpr u32 kWorkBytes = 740;
constexpr u32 kPanorama = 0x800B007C;
constexpr u32 kPanoramaEnabled = 0x800B00B2;
constexpr u32 kEventVariables = 0x800C3A68;
constexpr u32 kEventActorCount = 0x800ADBFC;
constexpr u32 kCurrentEventActor = 0x800B0078;
constexpr u32 kEventBytecode = 0x800ADC00;
constexpr u32 kEventPackage = 0x800ADBF8;
constexpr u32 kYieldRequested = 0x800B00C0;
constexpr u32 kFrameSkip = 0x80059198;
constexpr u32 kMonitorAbsent = 0x800C268C;
constexpr u32 kTriggerZones = 0x800ADBF4;
constexpr u32 kMessageTable = 0x800ADBF0;
constexpr u32 kTextureScrolls = 0x800AFEA8;
constexpr u32 kLayerModule = 0x800ADB20;
constexpr u32 kStatusPanelBuilt = 0x800AF278;
constexpr u32 kStatusPanelQuads = 0x800AFC60;
constexpr u32 kDrawBufferIndex = 0x800ADB08;
constexpr u32 kCurrentDrawBlock = 0x800C426C;
constexpr u32 kDrawBlocks = 0x800B249C;
// Requests.
constexpr u32 kModeExitNotRequested = 0x800ADBD8;
constexpr u32 kBattleNotRequested = 0x800ADBDC;
constexpr u32 kScriptedBattleNotRequested = 0x800ADBE0;
constexpr u32 kWorldmapNotRequested = 0x800ADBE4;
constexpr u32 kArenaNotRequested = 0x800ADBE8;
constexpr u32 kMapChangeNotRequested = 0x800ADBEC;
constexpr u32 kExitRequestPending = 0x800ADB88;
constexpr u32 kExitGameMode = 0x800B0064;
constexpr u32 kSkipExitSnapshot = 0x800ADB18;
constexpr u32 kMapChangeKind = 0x800B0048;
constexpr u32 kMapChangeFrames = 0x800AFD14;
constexpr u32 kTransitionKind = 0x800ADB38;
constexpr u32 kTransitionFrames = 0x800ADB3C;
constexpr u32 kMenuRequest = 0x800ADB64;
constexpr u32 kMenuParameter = 0x800B236C;
constexpr u32 kMovieRequested = 0x800ADB70;
constexpr u32 kMovieMode = 0x800ADB74;
constexpr u32 kMoviePresenting = 0x800ADB7C;
constexpr u32 kMovieFadeBits = 0x800ADB80;
constexpr u32 kMovieEndCount = 0x800ADB84;
constexpr u32 kMovieRequest = 0x800C3A20;
constexpr u32 kPlayRecordStopped = 0x800B02C8;
constexpr u32 kEncounterBattlePending = 0x800ADBD0;
constexpr u32 kEncounterMusicStarted = 0x800ADBD4;
constexpr u32 kMusicSavedForBattle = 0x800AFC78;
constexpr u32 kMusicStreamRunning = 0x800ADB2C;
constexpr u32 kActorBlockLoading = 0x800ADB90;
constexpr u32 kVramColumnSaved = 0x800ADB34;
constexpr u32 kPartySpriteLoadPending = 0x800ADBC4;
constexpr u32 kPlayerControlPolled = 0x800ADB68;
constexpr u32 kPadPort0Held = 0x800AFE9C;
constexpr u32 kPadPort0Repeated = 0x800C3900;
constexpr u32 kPictureTable = 0x800AF47C;
constexpr u32 kEncountersEnabled = 0x800ADB04;
constexpr u32 kDialogueOpenBlocked = 0x800AFD04;
constexpr u32 kMapStreamRunning = 0x800ADB60;
constexpr u32 kMapStreamRing = 0x800ADC14;
constexpr u32 kScreenPiecesScale = 0x800C2684;
constexpr u32 kSoundEffectBank = 0x8006259C;
constexpr u32 kHeapTop = 0x800ADB30;
// The mode kernel's.
constexpr u32 kFieldMapId = 0x8004F34C;
constexpr u32 kReturnPending = 0x8004F30C;
constexpr u32 kUnreadArenaCount = 0x8004F310;
constexpr u32 kFieldStandalone = 0x8004F370;
constexpr u32 kSelectedTrack = 0x8004F324;
constexpr u32 kLoadedTrack = 0x8004F338;
constexpr u32 kLoadPending = 0x8004F308;
constexpr u32 kReuseSeq = 0x8004F348;
constexpr u32 kMusicSeq = 0x80062528;
constexpr u32 kSharedNeedsReload = 0x8004F384;
constexpr u32 kEffectBankNotPreloaded = 0x8004F32C;
constexpr u32 kPartyFileKind = 0x8004F31C;
constexpr u32 kBattleReturnFade = 0x8005942C;
constexpr u32 kReadAheadSlot = 0x8004F334;
constexpr u32 kReadAheadBlock = 0x8005A4E0;
constexpr u32 kReadAheadSize = 0x8005A4C0;
constexpr u32 kBattleKind = 0x8005954C;
constexpr u32 kFormation = 0x80059508;
constexpr u32 kBattleStandalone = 0x800594F8;
constexpr u32 kMenuRequestCount = 0x8004F350;
constexpr u32 kMenuScreenParameter = 0x80059171;
constexpr u32 kStaffRollEnabled = 0x8004F300;
constexpr u32 kArenaParameters = 0x8005061C;
constexpr u32 kBattleTurnCount = 0x8005941C;
constexpr u32 kResultCode = 0x800594D0;
constexpr u32 kGearRidingLock = 0x80059179;
constexpr u32 kGearRefreshFlags = 0x8006BE2C;
constexpr u32 kPartyMembers = 0x80062590;
constexpr u32 kPartyActors = 0x8005A444;
constexpr u32 kPartyStandIns = 0x8006F990;
constexpr u32 kPartySpriteBlocks = 0x8005A414;
constexpr u32 kGameCurrentData = 0x8005A39C;
constexpr u32 kGameData = 0x8006D634;
constexpr u32 kGameVars = kGameData + 0x1930;
constexpr u32 kGameInGear = kGameData + 0x22B1;
constexpr u32 kGameMap = kGameData + 0x231A;
constexpr u32 kGameEntry = kGameData + 0x231C;
constexpr u32 kGameFlagWord0 = kGameData + 0x2322;
// FieldWork members.
constexpr u32 kWorkDistortionActive = L::kWork + 0;
constexpr u32 kWorkFade0Steps = L::kWork + 76 + 84;
constexpr u32 kWorkEncounterInhibition = L::kWork + 0xFE;
constexpr u32 kWorkScriptControl0 = L::kWork + 344;
constexpr u32 kWorkLayerModels = L::kWork + 492;
constexpr u32 kWorkPartyInGears = L::kWork + 496;
constexpr u32 kWorkControlled = L::kWork + 500;
constexpr u32 kWorkBattleMusic = L::kWork + 536;
constexpr u32 kWorkJumpMode = L::kWork + 716;
constexpr u32 kWorkEncounterKind = L::kWork + 733;
constexpr u32 kWorkScriptedKind = L::kWork + 734;
// Actor and sprite members by offset.
constexpr u32 kActorFlags = 0;
constexpr u32 kActorLayerFlags = 4;
constexpr u32 kActorPc = 204;
constexpr u32 kActorAnimationOverride = 234;
constexpr u32 kActorLink = 272;
constexpr u32 kActorBoundary = 276;
constexpr u32 kActorList = 280;
constexpr u32 kActorBlock = 288;
constexpr u32 kActorBlockFile = 292;
constexpr u32 kActorSpriteSource = 294;
constexpr u32 kActorSpriteSlot = 295;
constexpr u32 kActorState = 300;
constexpr u32 kActorLayout = 304;
constexpr u32 kActorSplitFlags = 308;
constexpr u32 kSpriteRenderer = 32;
constexpr u32 kSpriteScale = 44;
constexpr u32 kSpriteSequencer = 124;
constexpr u32 kSpriteWord80 = 128;
constexpr u32 kSpriteWord82 = 130;
constexpr u32 kSpriteFrameBits = 168;
constexpr u32 kSpriteMotion = 172;
constexpr u32 kSpriteB0 = 176;
constexpr u32 kDescriptorRotation = 80;
constexpr u32 kDescriptorFlags = 88;

// Where the fixture keeps its own records.
constexpr u32 kRecords = 0x80100000;
constexpr u32 kHeap = 0x80180000;
constexpr u32 kAttributes = 0x80170000;
constexpr u32 kPollCount = 0x10000FC8;
constexpr u32 kDebugConsoleBlock = 0x80044000;

using call_log::Call;
inline constexpr call_log::Log kLog{kCalls, kCallWords, kCallCapacity};

class FieldExitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module.set_handler(&imports);
    memory = module.memory().base();
    call(kInitDigests);
    field_suite::set_field_globals(memory, kDebugConsoleBlock);
    set(kHeapNext, kHeap);
    set(kGameCurrentData, kGameData);
    set(kCurrentDrawBlock, kDrawBlocks);
    set(kViewAttributes, kAttributes);
    set(kPartySpriteLoadPending, 255);
    set(kMenuRequest, 255);
    set(kReadAheadSlot, u(-1));
    for (u32 flag : {kModeExitNotRequested, kArenaNotRequested}) set(flag, u(-1));
    place_actors(2);
  }

  void place_actors(u32 n) {
    actors = FieldActors{kRecords, n};
    auto ram = module.memory();
    ASSERT_TRUE(actors.place(ram));
    set(kDescriptorCount, n);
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
  std::vector<u8> bytes(u32 address, u32 n) const {
    return std::vector<u8>(memory + address, memory + address + n);
  }
  void set_bytes(u32 address, const std::vector<u8>& b) {
    std::memcpy(memory + address, b.data(), b.size());
  }
  // A pattern that differs at every byte and between seeds.
  void fill(u32 address, u32 n, u32 seed) {
    for (u32 k = 0; k < n; ++k) memory[address + k] = static_cast<u8>(seed * 31 + k * 7 + (k >> 8));
  }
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
    set(kPollCount, 0);
    imports.message.reset();
    auto result = qel_testkit::call_test(module, entry);
    EXPECT_EQ(module.async_state(), AsyncState::Normal);
    return result;
  }
  std::string stopped_at() const { return imports.message.value_or("not stopped"); }
  static std::string stop_message(u32 code) {
    return "test stop at missing " + std::to_string(code);
  }

  // The doubles' calls, in order; those of some tags only; their tags alone.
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
  void clear_calls() { set(kCalls, 0); }

  s16 variable(u32 index) const { return shalf(kEventVariables + 2 * index); }
  void set_variable(u32 index, u16 v) { set_half(kEventVariables + 2 * index, v); }

  // A script for the current actor: its bytes at pc 0 of a bytecode block of its own.
  static constexpr u32 kBytecode = 0x80160000;
  static constexpr u32 kPackage = 0x8015F000;
  void script(std::initializer_list<u8> code, u32 actor_index = 0) {
    u32 k = 0;
    for (const u8 b : code) set_byte(kBytecode + 16 + k++, b);
    set(kEventBytecode, kBytecode);
    set(kEventPackage, kPackage);
    set(kCurrentEventActor, actors.actor(actor_index));
    set_half(actors.actor(actor_index) + kActorPc, 16);
  }
  u16 pc(u32 actor_index = 0) const { return half(actors.actor(actor_index) + kActorPc); }
  u32 command(Command c) { return call(kCommand, {c}); }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  u8* memory = nullptr;
  FieldActors actors{kRecords, 2};
};

}  // namespace field_exits_test
