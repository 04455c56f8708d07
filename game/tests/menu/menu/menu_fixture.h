// The host side of the menu test module: the mode suite's host (scripted imports, the recording
// GPU, frames that pass at each wait, the staged disc and the recorded console) with the debug
// console open, the screens' names and files staged, pad states queued for the debug
// selection, and the trace with the menu doubles' marks named.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "menu/global_addresses.h"
#include "menu_ids.h"
#include "mode/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/mode/mode/mode_fixture.h"

namespace menu_test {

using mode_test::Bytes;
using u32 = std::uint32_t;
using u16 = std::uint16_t;

// Console globals and MenuState offsets the tests read or set.
constexpr u32 kStateCurrent = game_globals::menu_state_current;
constexpr u32 kScreen = game_globals::menu_state_screen;
constexpr u32 kScreenParameter = game_globals::menu_state_screen_parameter;
constexpr u32 kDebugStart = game_globals::menu_state_debug_start;
constexpr u32 kScreenNames = game_globals::menu_state_screen_names;
constexpr u32 kResourceFile = game_globals::menu_state_resource_file;
constexpr u32 kDebugHeapMarker = game_globals::menu_state_debug_heap_marker;
constexpr u32 kDebugHeapReservation = game_globals::menu_state_debug_heap_reservation;
constexpr u32 kBigOts = game_globals::menu_state_big_ots;
constexpr u32 kDiscModePointer = game_globals::mode_disc_mode_pointer;
constexpr u32 kDiscModeWord = 0x80001A00;
constexpr u32 kGold = game_globals::game_data + 6436;
constexpr u32 kOwnerTag = game_globals::heap_owner_tag;
constexpr u32 kReportOutput = game_globals::console_heap_report_output;
constexpr u32 kReportToConsole = 0x800379C8;
constexpr u32 kScreenProgram = game_globals::menu_screen_program;
constexpr u32 kGearModelProgram = game_globals::menu_gear_model_program;
constexpr u32 kQueueArrays = game_globals::pad_queue_arrays;
constexpr u32 kQueueCount = game_globals::pad_queue_count;
constexpr u32 kQueueWriteIndex = game_globals::pad_queue_write_index;
constexpr u32 kQueueReadIndex = game_globals::pad_queue_read_index;
constexpr u32 kQueueOverflowed = game_globals::pad_queue_overflowed;
constexpr u32 kStateBytes = 7832;
constexpr u32 kBuffers = 108;
constexpr u32 kBufferBytes = 180;
constexpr u32 kDrawBuffer = 468;
constexpr u32 kInputEvent = 805;
constexpr u32 kHeapReportShown = 7828;
constexpr u32 kHeapReportPage = 7829;
// The gear model program is file 1721; the staged disc numbers files by their low byte.
constexpr u32 kGearModelFile = 1721 & 0xFF;

// Pad bits of the debug selection.
constexpr u16 kRight = 0x2000, kDown = 0x4000, kLeft = 0x8000, kUp = 0x1000, kCircle = 0x20;
constexpr u16 kSelect = 0x100, kL1 = 0x04, kL2 = 0x01;

inline const std::array<std::string, 7> kNames = {"MAIN",     "MEMBER",   "FIELD", "NAME",
                                                  "ITEMSHOP", "GEARSHOP", "DISC"};

class MenuModule : public mode_test::ModeModule {
 protected:
  void SetUp() override {
    ModeModule::SetUp();
    call(kOpenConsole);
    set(kReportOutput, kReportToConsole);
    set(kDiscModePointer, kDiscModeWord);
    set(kDiscModeWord, 0);
    for (u32 s = 0; s < kNames.size(); s++) set(kScreenNames + 4 * s, text(kNames[s]));
    put_file(1, resource);
    for (u32 s = 0; s < 7; s++) put_file(5 + s, program(s));
    put_file(kGearModelFile, gear_model);
    frame_limit = 64;
  }

  static Bytes program(u32 screen) {
    return mode_test::pattern(0x600 + 0x40 * screen, 20 + screen);
  }

  // Pad states for the queue, port 0's repeated word each; at most the queue's 16.
  void queue_pads(const std::vector<u16>& repeated) {
    ASSERT_LE(repeated.size(), 16u);
    for (u32 k = 0; k < 6; k++) {
      for (u32 slot = 0; slot < 16; slot++) set_half(kQueueArrays + 32 * k + 2 * slot, 0);
    }
    for (u32 slot = 0; slot < repeated.size(); slot++) {
      set_half(kQueueArrays + 32 * 4 + 2 * slot, repeated[slot]);
    }
    set(kQueueCount, static_cast<u32>(repeated.size()));
    set(kQueueReadIndex, 0);
    set(kQueueWriteIndex, static_cast<u32>(repeated.size()));
  }

  // A mode entry whose debug selection reads these pad states; it ends in the mode switch.
  Ran enter_as_mode(const std::vector<u16>& pads) {
    set_byte(kDebugStart, 1);
    queue_pads(pads);
    frames = 0;
    return run(kRunMenu);
  }
  void call_directly(u32 screen) {
    set_byte(kDebugStart, 0);
    set_byte(kScreen, static_cast<std::uint8_t>(screen));
    frames = 0;
    call(kRunMenu);
  }

  // The record the screen's main found (freed since, its bytes left as they were).
  u32 state_seen() { return word(kScreenSawState); }

  // The doubles' marks and the restart, the menu's own marks named.
  std::vector<std::string> menu_trace() const {
    std::vector<std::string> out;
    for (std::string line : trace()) {
      const auto named = [&](const std::string& mark, const std::string& name) {
        if (line.rfind(mark, 0) == 0) line = name + line.substr(mark.size());
      };
      named("mark 16 ", "next mode ");
      named("mark 17 ", "screen ");
      out.push_back(line);
    }
    return out;
  }

  Bytes resource = mode_test::pattern(0x203, 5);
  Bytes gear_model = mode_test::pattern(0x900, 9);
};

}  // namespace menu_test
