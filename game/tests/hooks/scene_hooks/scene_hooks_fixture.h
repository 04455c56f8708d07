// The host side of the scene hooks test module: calls that leave the poll count to the tests, and
// writers of projection entries, wide-view settings and GTE registers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "gte/gte.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "scene_hooks_ids.h"
#include "tests/hooks/shared/host/scene_reference.h"

namespace scene_hooks_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;

constexpr u32 kProjectionCount = 0x70000000;
constexpr u32 kProjections = 0x70000020;
constexpr u32 kWideView = 0x70500000;
constexpr u32 kReveals = 0x70500020;
constexpr u32 kSaveArea = 0x70A20010;
constexpr u32 kAlternativeActive = 0x70B00000;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kSavedRangesHeld = cells::kSavedRangesHeld;
constexpr u32 kControlBlock = gte::kControl;
constexpr u32 kOfx = 24, kOfy = 25, kH = 26;

class SceneModule : public qel_testkit::ModuleTest {
 protected:
  // Not the harness's call: the tests drive the poll count and the yields across calls, so the
  // count is left as it stands and a call may end suspended.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    auto result = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return result.value_or(0xDEADDEAD);
  }

  // The settings words 1 to 7 as the host writes them.
  void settings(const reference::Settings& s) {
    set(kWideView + 4, s.reach_x | s.reach_y << 16);
    set(kWideView + 8, s.pull_back);
    set(kWideView + 12, s.around);
    set(kWideView + 28, s.margin);
  }
  void projection(u32 n, const reference::Projection& p) {
    const u32 e = kProjections + (n & 0xFFFF) * 40;
    set(e + 4, p.sz);
    set(e + 8, static_cast<u32>(p.screen_x));
    set(e + 12, static_cast<u32>(p.screen_y));
    set(e + 16, (p.offset_x & 0xFFFF) | static_cast<u32>(p.offset_y) << 16);
    set(e + 20, p.h);
    set(e + 28, static_cast<u32>(p.view_x));
    set(e + 32, static_cast<u32>(p.view_y));
    set(e + 36, static_cast<u32>(p.view_z));
  }
  // Entries from `first` on, with the ring's count just past them.
  void project(u32 first, std::initializer_list<reference::Projection> entries) {
    u32 n = first;
    for (const auto& p : entries) projection(n++, p);
    set(kProjectionCount, n);
  }
  void gte(u32 h, s32 ofx, s32 ofy) {
    set(kControlBlock + 4 * kH, h);
    set(kControlBlock + 4 * kOfx, static_cast<u32>(ofx) << 16);
    set(kControlBlock + 4 * kOfy, static_cast<u32>(ofy) << 16);
  }
};

}  // namespace scene_hooks_test
