// The host side of the world-map terrain suite: the test module with the world kit's overlay
// installed (so the stream's callbacks reach it through the dispatch), the heap above the
// overlay, the stream set up as the world map's main routine sets it up, the doubles' log, the
// sector at hand, and the lists and grids read back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "qel_testkit/worldmap/layout.h"
#include "qel_testkit/worldmap/overlay.h"
#include "runtime/cells.h"
#include "tests/shared/host/call_log.h"
#include "worldmap_terrain_ids.h"

namespace worldmap_terrain_test {

namespace L = qel_testkit::worldmap::layout;
using Overlay = qel_testkit::worldmap::WorldmapOverlay;
using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
using Bytes = std::vector<u8>;
using Grid = std::array<s16, 81>;

constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kCommandDoneCode = Overlay::kCommandDone;
constexpr u32 kDataReadyCode = Overlay::kDataReady;
constexpr u32 kBreakPcOpen = 259;
// Drive commands and statuses.
constexpr u32 kNop = 1, kSetloc = 2, kPause = 9, kGetTN = 19, kReadS = 27;
constexpr u32 kDataReadyStatus = 1, kCompleteStatus = 2, kErrorStatus = 5;
constexpr u32 kMotorOn = 0x02, kLidOpenBit = 0x10;

// Every import answered 0 but the stops; the codes the host-file stubs report are kept.
class Imports final : public qel_core::module::ImportHandler {
 public:
  qel_core::module::ImportResult import(const qel_core::module::ImportCall& call,
                                        qel_core::memory::GameMemory&) override {
    using qel_core::module::ImportResult;
    const auto keep = [&](std::string stop) { message = std::move(stop); };
    if (auto trap = qel_testkit::trap_on_missing(call, keep)) return *trap;
    if (call.name == "debug_break") breaks.push_back(call.arg(0));
    if (call.name == "restart") restarts.push_back(call.arg(1));
    if (call.name == "yield" || call.name == "restart") return ImportResult::suspend();
    return ImportResult::done(0);
  }

  std::vector<u32> breaks;
  std::vector<u32> restarts;  // the codes the game stopped with
  std::optional<std::string> message;
};

inline const Overlay& overlay() {
  static const Overlay o = [] {
    auto loaded = Overlay::load();
    if (!loaded) ADD_FAILURE() << loaded.error();
    return loaded.value_or(Overlay{});
  }();
  return o;
}

// A disc request as a list holds it.
struct DiscEntry {
  s32 sector;
  s32 size;
  u32 destination;
  bool operator==(const DiscEntry&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const DiscEntry& e) {
  return o << "{" << e.sector << ", " << e.size << ", " << std::hex << e.destination << std::dec
           << "}";
}

struct HostEntry {
  u32 name;
  s32 offset;
  s32 size;
  u32 destination;
  bool operator==(const HostEntry&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const HostEntry& e) {
  return o << "{" << std::hex << e.name << std::dec << ", " << e.offset << ", " << e.size << ", "
           << std::hex << e.destination << std::dec << "}";
}

// BCD minute, second and sector of a sector number, as a Setloc's parameter word.
inline u32 position_word(s32 sector) {
  const s32 s = sector + 150;
  const auto bcd = [](s32 v) { return static_cast<u32>(v / 10 * 16 + v % 10); };
  return bcd(s / 4500) | bcd(s / 75 % 60) << 8 | bcd(s % 75) << 16;
}

// The data of a sector as the tests' drive delivers it.
inline Bytes sector_data(s32 sector) {
  Bytes data(2048);
  for (u32 i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(sector * 7 + i * 13 + (i >> 8));
  return data;
}

class WorldmapTerrainTest : public qel_testkit::BasicModuleTest<Imports> {
 protected:
  void SetUp() override {
    call(kInitDigests);
    auto ram = module.memory();
    ASSERT_TRUE(overlay().install(ram));
    call(kHeapInit);
    set(kVSyncLimit, 10000);
  }

  // The stream as the world map's main routine starts it, in host-file mode with `host`.
  void start_stream(bool host = false) {
    set(L::kPcFileNames, host ? kPcNames : 0);
    call(kStreamSetUp);
  }

  u32 call(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    set(kPollCount, 0);
    const auto result = qel_testkit::call_test(module, entry, a, b, c);
    EXPECT_TRUE(result.has_value())
        << (result ? "" : result.error().text) << " " << imports.message.value_or("");
    EXPECT_EQ(module.async_state(), qel_core::module::AsyncState::Normal);
    return result.value_or(0xDEADDEAD);
  }

  // Memory.
  s16 shalf(u32 address) const { return static_cast<s16>(console_memory::half(memory, address)); }
  Bytes bytes(u32 address, std::size_t n) const {
    return Bytes(memory + address, memory + address + n);
  }
  void fill(u32 address, std::size_t n, u8 v) { std::memset(memory + address, v, n); }
  void set_vector(u32 address, s32 x, s32 y, s32 z) {
    set(address, static_cast<u32>(x));
    set(address + 4, static_cast<u32>(y));
    set(address + 8, static_cast<u32>(z));
  }
  Grid grid(u32 address) const {
    Grid g{};
    for (u32 k = 0; k < g.size(); ++k) g[k] = shalf(address + 2 * k);
    return g;
  }
  u32 block_buffer(s32 n) const { return word(L::kTerrainBlocks + 4 * static_cast<u32>(n)); }
  s32 state() const { return sword(L::kStreamState); }

  // The doubles' log.
  std::vector<call_log::Call> calls(std::initializer_list<u32> tags) const {
    return log.read(memory, tags);
  }
  std::vector<call_log::Call> all_calls() const { return log.read(memory); }
  call_log::Call logged(u32 tag, std::initializer_list<u32> args = {}) const {
    return log.logged(tag, args);
  }
  void clear_log() { set(kLog, 0); }
  call_log::Call command(u32 code, u32 parameter = 0) const {
    return logged(kControl, {code, parameter});
  }
  call_log::Call setloc(s32 sector) const { return command(kSetloc, position_word(sector)); }
  std::vector<call_log::Call> commands() const { return calls({kControl}); }

  // Lists: the disc list submitted in a slot, up to its end.
  std::vector<DiscEntry> disc_list(u32 slot) const {
    std::vector<DiscEntry> out;
    const u32 list = word(L::kDiscLists + 4 * slot);
    for (u32 k = 0; list != 0 && k < L::kListEntries; ++k) {
      const u32 e = list + L::kDiscEntryBytes * k;
      if (word(e) == 0) break;
      out.push_back({sword(e), sword(e + 4), word(e + 8)});
    }
    return out;
  }
  std::vector<HostEntry> host_list(u32 slot) const {
    std::vector<HostEntry> out;
    const u32 list = word(L::kHostLists + 4 * slot);
    for (u32 k = 0; list != 0 && k < L::kListEntries; ++k) {
      const u32 e = list + L::kHostEntryBytes * k;
      if (word(e) == 0) break;
      out.push_back({word(e), sword(e + 4), sword(e + 8), word(e + 12)});
    }
    return out;
  }
  // Adds the entries and the end, then submits.
  void submit_disc(std::initializer_list<DiscEntry> entries) {
    for (const DiscEntry& e : entries)
      call(kAddDisc, static_cast<u32>(e.sector), static_cast<u32>(e.size), e.destination);
    call(kAddDisc, 0, 0, 0);
    call(kSubmitDisc);
  }
  void add_host(const HostEntry& e) {
    set(kArgs, e.name);
    set(kArgs + 4, static_cast<u32>(e.offset));
    set(kArgs + 8, static_cast<u32>(e.size));
    set(kArgs + 12, e.destination);
    call(kAddHost);
  }
  void submit_host(std::initializer_list<HostEntry> entries) {
    for (const HostEntry& e : entries) add_host(e);
    add_host({0, 0, 0, 0});
    call(kSubmitHost);
  }

  // The drive: the sector at hand holds `sector`'s header and data; then the data-ready
  // callback runs with `status` and the drive status.
  void deliver(s32 sector, u32 status = kDataReadyStatus, u32 drive = kMotorOn) {
    const u32 position = position_word(sector) | 0x02u << 24;
    set(kSectorAtHand, position);
    set(kSectorAtHand + 4, 0);
    set(kSectorAtHand + 8, 0);
    const Bytes data = sector_data(sector);
    std::memcpy(memory + kSectorAtHand + 12, data.data(), data.size());
    set(kSectorCursor, 0);
    EXPECT_EQ(call(kDataReady, status, drive), 0u) << "no data-ready callback installed";
  }
  void complete(u32 status = kCompleteStatus, u32 drive = kMotorOn) {
    EXPECT_EQ(call(kCommandDone, status, drive), 0u) << "no completion callback installed";
  }

  call_log::Log log{kLog, kLogWords, kLogCapacity};
};

}  // namespace worldmap_terrain_test
