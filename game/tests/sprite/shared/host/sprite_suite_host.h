// What the host sides of the sprite-task and sprite-command suites share: one test module with
// the real GPU device behind it; readers and writers of its memory; a call of one of its
// entries with its arguments in the argument block; the doubles' log; the heap's blocks; image
// records, task lists, view matrices and video memory. Each suite's module keeps its argument
// block, its log and its heap-coalesce entry at the places given here.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "system/global_addresses.h"

namespace sprite_suite_host {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;
using s8 = std::int8_t;

constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kArgumentBlock = 0x80042000;  // u32[10]
// The doubles' log: a count, then per call a tag and seven words.
constexpr u32 kCallLog = 0x80040000;
constexpr u32 kCallLogCapacity = 200;
constexpr u32 kCallLogWords = 8;
constexpr u32 kHeapCoalesceEntry = 3;
constexpr u32 kHeapFirstBlock = game_globals::heap_first_block;
constexpr u32 kTableBase = 0x80030000;   // image records the tests place
constexpr u32 kMatrixBase = 0x80043000;  // view matrices
constexpr u32 kTaskNext = 24;            // Task.next

// A logged call of a double.
struct Call {
  u32 tag;
  u32 w[7];
};

class SpriteSuiteHost : public qel_testkit::ModuleTest {
 protected:
  SpriteSuiteHost() { hosted.attach(imports); }

 public:
  // Memory.
  void set_bits(u32 address, u32 bits, bool on) {
    set(address, on ? word(address) | bits : word(address) & ~bits);
  }
  static u32 u(s32 v) { return static_cast<u32>(v); }

  // One entry of the module, its arguments in the argument block; no yield to the host.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return qel_testkit::call_entry(module, imports, kArgumentBlock, entry, args,
                                   [entry] { return " (entry " + std::to_string(entry) + ")"; });
  }

  // The doubles' log.
  std::vector<Call> calls_of(u32 tag) const {
    std::vector<Call> out;
    for (u32 i = 0; i < word(kCallLog) && i < kCallLogCapacity; ++i) {
      const u32 e = kCallLog + 4 + 4 * kCallLogWords * i;
      if (word(e) != tag) continue;
      Call c{word(e), {}};
      for (u32 k = 0; k < 7; ++k) c.w[k] = word(e + 4 + 4 * k);
      out.push_back(c);
    }
    return out;
  }
  void clear_calls() { set(kCallLog, 0); }

  // The heap's blocks from the first: each block's address and whether it is free.
  std::vector<std::pair<u32, bool>> heap_layout() {
    call(kHeapCoalesceEntry);
    std::vector<std::pair<u32, bool>> out;
    for (u32 b = word(kHeapFirstBlock); out.size() < 1000; b = word(b - 8)) {
      const u32 info = word(b - 4);
      const u32 tag = (info >> 21) & 0xF;
      out.emplace_back(b, tag == 0);
      if (tag == 1) break;  // the end sentinel
    }
    return out;
  }

  // An image record whose frame table declares `parts` parts.
  u32 image_record(u32 slot, u32 parts) {
    const u32 image = kTableBase + 0x40 * slot;
    const u32 cells = image + 0x20;
    set(image, cells);
    set_half(cells, static_cast<u16>(parts << 9));
    return image;
  }
  // The tasks of a list from its head, in order.
  std::vector<u32> list(u32 head) const {
    std::vector<u32> out;
    for (u32 t = word(head); t != 0 && out.size() < 1000; t = word(t + kTaskNext)) out.push_back(t);
    return out;
  }
  // A view matrix: rotation rows, then the translation.
  u32 view(const std::vector<s16>& rotation, s32 tx, s32 ty, s32 tz, u32 slot = 0) {
    const u32 m = kMatrixBase + 32 * slot;
    for (u32 i = 0; i < 9; ++i) set_half(m + 2 * i, static_cast<u16>(rotation[i]));
    set_half(m + 18, 0);
    set(m + 20, u(tx));
    set(m + 24, u(ty));
    set(m + 28, u(tz));
    return m;
  }
  u32 identity_view(s32 tx, s32 ty, s32 tz, u32 slot = 0) {
    return view({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, tx, ty, tz, slot);
  }
  u16 pixel(s32 x, s32 y) {
    return hosted.gpu.vram()[static_cast<u32>(y) * 1024 + static_cast<u32>(x)];
  }

  qel_testkit::HostedGpu hosted;
};

}  // namespace sprite_suite_host
