// The host side of the sound test module: one module, scripted imports, and readers of the
// driver's globals and records in its memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qel_game/native.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "sound_entries.h"

namespace sound_test {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using qel_core::module::AsyncState;

// Runtime cells.
constexpr u32 kPollCount = 0x10000FC8;
constexpr u32 kEvents = 0x100C0FF0;
constexpr u32 kEventEnabled = 20;

// Driver globals.
constexpr u32 kDriverFlags = 0x8005957C;
constexpr u32 kTickEvent = 0x800595BC;
constexpr u32 kVoiceOwners = 0x8006252C;
constexpr u32 kPendingKeyOn = 0x800594FC;
constexpr u32 kPendingKeyOff = 0x80059550;
constexpr u32 kFastKeyOff = 0x80059554;
constexpr u32 kRegistersPointer = 0x800508E4;
constexpr u32 kRegisters = 0x1F801C00;
constexpr u32 kVolumes = 0x8005A3C0;
constexpr u32 kReverbDepth = 0x8005940C;
constexpr u32 kPoolHead = 0x80065B10;
constexpr u32 kPoolEnd = 0x8006BE00;
constexpr u32 kMap = 0x8006F9FC;
constexpr u32 kMapBytes = 12 * 16;

class SoundModule : public ::testing::Test {
 protected:
  // Runs after both members are built, so the handler can point at imports.
  void SetUp() override {
    module.set_handler(&imports);
    set(kRegistersPointer, kRegisters);
  }

  u32 word(u32 address) { return module.memory().read_u32(address).value(); }
  u16 half(u32 address) { return module.memory().read_u16(address).value(); }
  u8 byte(u32 address) { return module.memory().read_u8(address).value(); }
  // A failed ASSERT_TRUE leaves only this helper: the failure is recorded and the test body goes
  // on.
  void set(u32 address, u32 value) { ASSERT_TRUE(module.memory().write_u32(address, value)); }
  void set_half(u32 address, u16 value) { ASSERT_TRUE(module.memory().write_u16(address, value)); }
  // Addresses are used directly as offsets from base(), with no range check here, so the caller
  // keeps address + n inside the module's memory.
  void fill(u32 address, u32 n, u8 value) {
    for (u32 i = 0; i < n; ++i) module.memory().base()[address + i] = value;
  }
  // Returns a copy, so a snapshot taken before a call can be compared with one taken after it.
  std::vector<u8> bytes(u32 address, u32 n) {
    const u8* base = module.memory().base() + address;
    return {base, base + n};
  }

  // Uses EXPECT because ASSERT needs a void function. A failed call therefore yields 0xDEADDEAD
  // and the test continues; the state check demands that the call ended without staying suspended.
  u32 call(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    auto result = qel_testkit::call_test(module, entry, a, b, c);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    EXPECT_EQ(module.async_state(), AsyncState::Normal);
    return result.value_or(0xDEADDEAD);
  }

  // The tick's event, opened as the start-up opens it.
  u32 open_tick_event() { return call(kOpenTickEvent); }
  // The handle's low half picks a 28-byte event record: for a low half of 2 the flag is read at
  // kEvents + 56 + 20 = 0x100C103C. The handle must already be in kTickEvent.
  bool tick_enabled() { return word(kEvents + 28 * (word(kTickEvent) & 0xFFFF) + kEventEnabled); }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
};

}  // namespace sound_test
