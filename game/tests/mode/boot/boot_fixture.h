// The host side of the boot test module: scripted imports whose waits pass at once (each
// yield lets one vertical blank pass), and the trace of imports and marks the boot leaves.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "boot_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "runtime/global_addresses.h"
#include "system/global_addresses.h"

namespace boot_test {

using u32 = std::uint32_t;
using qel_core::module::ImportResult;

constexpr u32 kVblankCount = game_globals::runtime_vblank_count;
constexpr u32 kSoundWindowPointer = game_globals::system_window_pointer;
constexpr u32 kSoundWindow = 0x1F801C00;
constexpr u32 kEvents = cells::kEvents;

class BootModule : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    imports.answer("gpu_status", 0x1C000000);
    imports.answer("sound_mode", 0xFFFFFFFF);
    imports.on("yield", [](const auto&, auto& memory) {
      memory.write_u32(kVblankCount, memory.read_u32(kVblankCount).value() + 1).value();
      return ImportResult::done();
    });
    set(kSoundWindowPointer, kSoundWindow);
  }

  u32 call(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    auto result = qel_testkit::call_test(module, entry, a, b, c);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return result.value_or(0xDEADDEAD);
  }

  // Open events of a class.
  u32 count_events(u32 event_class) {
    u32 n = 0;
    for (u32 e = 0; e < 16; ++e) {
      if (word(kEvents + 28 * e) == event_class && word(kEvents + 28 * e + 16) == 1) n += 1;
    }
    return n;
  }

  // The marks of the doubles, as "id:argument" in hexadecimal, with the imports named in
  // `kept` between them.
  std::vector<std::string> trace(const std::vector<std::string>& kept = {}) const {
    std::vector<std::string> out;
    for (const auto& c : imports.calls()) {
      const bool mark = c.name == "debug_break" && (c.args.at(0) & kMarkMask) == kMark;
      if (mark) {
        char text[32];
        std::snprintf(text, sizeof text, "%u:%x", (c.args[0] >> 16) & 0xFF, c.args[0] & 0xFFFF);
        out.push_back(text);
      } else if (std::find(kept.begin(), kept.end(), c.name) != kept.end()) {
        out.push_back(c.name);
      }
    }
    return out;
  }

  static std::string mark(Id id, u32 argument = 0) {
    char text[32];
    std::snprintf(text, sizeof text, "%u:%x", static_cast<u32>(id), argument & 0xFFFF);
    return text;
  }
};

}  // namespace boot_test
