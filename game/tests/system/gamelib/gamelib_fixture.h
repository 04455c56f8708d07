// The host side of the gamelib test module: one module, scripted imports, memory helpers and
// the log its stand-ins keep.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gamelib_entries.h"
#include "qel_game/native.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "runtime/global_addresses.h"

namespace gamelib_test {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using qel_core::module::AsyncState;
using qel_core::module::ImportResult;

// Runtime cells.
constexpr u32 kStuckPolls = cells::kStuckPolls;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kEvents = cells::kEvents;
constexpr u32 kCritical = cells::kCritical;
constexpr u32 kVsyncCallback = cells::kVsyncCallback;
constexpr u32 kIntrCallbacks = cells::kIntrCallbacks;
constexpr u32 kDmaCallbacks = cells::kDmaCallbacks;
constexpr u32 kWaitCount = cells::kWaitCount;
constexpr u32 kInInterrupt = cells::kInInterrupt;
constexpr u32 kVblankCount = game_globals::runtime_vblank_count;

class Gamelib : public qel_testkit::ModuleTest {
 protected:
  void set_text(u32 address, const std::string& text) {
    set_bytes(address, std::vector<u8>(text.begin(), text.end()));
    set_byte(address + static_cast<u32>(text.size()), 0);
  }
  std::string text(u32 address) {
    std::string s;
    for (u32 a = address; byte(a) != 0; ++a) s.push_back(static_cast<char>(byte(a)));
    return s;
  }

  u32 call(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    auto result = qel_testkit::call_test(module, entry, a, b, c);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    EXPECT_EQ(module.async_state(), AsyncState::Normal);
    return result.value_or(0xDEADDEAD);
  }

  // Starts an entry that is to suspend; leaves the module ready to resume it.
  void call_until_suspended(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    ASSERT_TRUE(qel_testkit::call_test(module, entry, a, b, c));
    ASSERT_EQ(module.async_state(), AsyncState::Unwinding);
    module.stop_unwind();
  }
  // Resumes the suspended entry where it stopped; returns its result.
  u32 resume(u32 entry) {
    module.bridge().resume_result = 0;
    module.start_rewind(module.bridge().unwind_area);
    return call(entry);
  }

  std::vector<u32> log() {
    std::vector<u32> words;
    for (u32 i = 0; i < word(kLogCount); ++i) words.push_back(word(kLog + 4 * i));
    return words;
  }
  void clear_log() { set(kLogCount, 0); }

  // Answers an import from a list of values, then with the last one for ever.
  void answer_in_turn(const std::string& name, std::vector<u32> values) {
    auto next = std::make_shared<std::size_t>(0);
    imports.on(name, [values, next](const auto&, auto&) {
      const u32 value = values[std::min(*next, values.size() - 1)];
      ++*next;
      return ImportResult::done(value);
    });
  }
  std::vector<std::string> import_names() {
    std::vector<std::string> names;
    for (const auto& c : imports.calls()) names.push_back(c.name);
    return names;
  }
};

// Counts the busy polls of a wait of a million passes and records every other import by name:
// `busy` answers `busy_answer`, yield and poll_now answer 0, the rest 0.
class CountingImports final : public qel_core::module::ImportHandler {
 public:
  ImportResult import(const qel_core::module::ImportCall& call,
                      qel_core::memory::GameMemory&) override {
    if (call.name == "bad_call") {
      bad_call = {call.arg(0), call.arg(1)};
      return ImportResult::trap();
    }
    if (call.name == "poll_now") {
      ++polls;
      return ImportResult::done(0);
    }
    if (call.name == "yield") {
      ++yields;
      return ImportResult::done(0);
    }
    if (call.name == busy) {
      ++busy_queries;
      return ImportResult::done(busy_answer);
    }
    others.emplace_back(call.name);
    return ImportResult::done(0);
  }

  std::string busy;
  u32 busy_answer = 1;
  std::uint64_t polls = 0;
  std::uint64_t yields = 0;
  std::uint64_t busy_queries = 0;
  std::vector<std::string> others;
  std::vector<u32> bad_call;
};

}  // namespace gamelib_test
