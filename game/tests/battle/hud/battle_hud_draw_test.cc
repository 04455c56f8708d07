// The HUD draw pass: the order of everything linked into the HUD entry, the gauge bars by mode,
// and window 0's run of primitives reported in mode 2, its walk bounded.
#include <algorithm>
#include <array>
#include <map>
#include <random>

#include "battle/global_addresses.h"
#include "battle_hud_fixture.h"
#include "qel_core/runtime/presentation.h"

namespace battle_hud_test {
namespace battle_hud_draw_test {
namespace {

constexpr u32 kOtWord = game_globals::battle_area + 35924, kOt = 0x8017E000;
constexpr u32 kGaugeQuads = 1440, kGaugeQuadBytes = 52, kGaugeDrawMode = 35080,
              kHudDrawMode = 35104;
constexpr u32 kGaugeShown = 127, kGaugeBuffer = 132;
constexpr u32 kLinkMask = 0x00FFFFFF;

class BattleHudDraw : public BattleHud {
 protected:
  void SetUp() override {
    BattleHud::SetUp();
    records.clear();
    set(kOtWord, kOt);
    set(kOt, kLinkMask);            // entry 0: the end
    set(kOt + 4, kOt & kLinkMask);  // entry 1 runs on to entry 0, as a reversed clear leaves it
    imports.on("present", [this](const auto& c, auto&) {
      records.push_back({c.args[0], c.args[2], word(c.args[1]), word(c.args[1] + 4)});
      return qel_core::module::ImportResult::done();
    });
  }
  std::vector<u32> entry_one() const { return entry_one_of(kOt); }
  // A window's primitives in drawing order, as its placed copy p links them.
  std::vector<u32> window_order(u32 slot, u32 corners) const {
    const u32 base = block(slot), p = byte(base + kPlacedBuffer);
    std::vector<u32> out{base + kDrawMode + kDrModeBytes * p, base + kBackground + kG4Bytes * p};
    for (const u32 edge : {kBottomEdge, kTopEdge, kRightEdge, kLeftEdge}) {
      out.push_back(base + edge + 80 + 40 * p);
      out.push_back(base + edge + 40 * p);
    }
    for (u32 k = corners; k-- > 0;) out.push_back(base + 80 * k + 40 * p);
    return out;
  }
  void show_bar(u32 k, u8 buffer) {
    memory[kUiBlock + kGaugeShown + k] = 1;
    memory[kUiBlock + kGaugeBuffer + k] = buffer;
  }
  u32 bar(u32 k, u32 copy) const {
    return kGraphicsBlock + kGaugeQuads + kGaugeQuadBytes * (2 * k + copy);
  }

  struct Record {
    u32 kind, length, first, last;
    bool operator==(const Record&) const = default;
  };
  std::vector<Record> records;
};

// Slot 0 placed in buffer 1 and slot 3 in buffer 0, drawn while buffer 0 is built: slot 0 last,
// so on top of slot 3, each from its own placed copy.
TEST_F(BattleHudDraw, WindowsAndBarsLinkInTheirDrawingOrder) {
  buffer(1);
  call(kOpen, {0, 40, 60, 100, 50, 0, 0});
  buffer(0);
  call(kOpen, {3, 60, 80, 100, 50, 0, 0});
  show_bar(0, 1);
  show_bar(2, 0);
  memory[kUiBlock + kGaugeShown + 3] = 0;
  struct Case {
    u8 mode;
    bool bars;
  };
  for (const Case& c : {Case{1, true}, Case{0, false}, Case{2, false}}) {
    set(kOt + 4, kOt & kLinkMask);
    memory[kFrameMode] = c.mode;
    records.clear();
    memory[kUiBlock + kShown] = c.mode == 2 ? 0 : 1;  // mode 2: window 0 hidden, no record
    call(kDrawPass);
    std::vector<u32> expected = window_order(3, 4);
    if (c.mode != 2) {
      const auto zero = window_order(0, 4);
      expected.insert(expected.end(), zero.begin(), zero.end());
    }
    expected.push_back(kGraphicsBlock + kGaugeDrawMode);
    if (c.bars) {
      expected.push_back(bar(2, 0));
      expected.push_back(bar(0, 1));
    }
    expected.push_back(kGraphicsBlock + kHudDrawMode);
    EXPECT_EQ(entry_one(), expected) << "mode " << int{c.mode};
    EXPECT_TRUE(records.empty()) << "mode " << int{c.mode};
  }
  memory[kUiBlock + kShown] = 1;
}

TEST_F(BattleHudDraw, ModeTwoReportsWindowZeroFromItsDrawModeToItsFirstCornerPart) {
  struct Case {
    u8 corner_parts;
    u32 last_offset;  // from the block, for placed copy 1
  };
  for (const Case& c : {Case{1, 40}, Case{0, kLeftEdge + 40}}) {
    SetUp();
    for (const u32 cell : {74, 76, 79, 81}) memory[kCellParts + cell] = c.corner_parts;
    memory[kFrameMode] = 2;
    buffer(1);
    call(kOpen, {0, 40, 60, 100, 50, 0, 0});
    call(kOpen, {1, 10, 10, 50, 50, 0, 0});
    for (u32 frame = 0; frame < 2; ++frame) {
      set(kOt + 4, kOt & kLinkMask);
      call(kDrawPass);
    }
    const u32 base = block(0) & kLinkMask;
    const Record once{6, 8, base + kDrawMode + kDrModeBytes, base + c.last_offset};
    EXPECT_EQ(records, (std::vector<Record>{once, once})) << int{c.corner_parts} << " corner parts";
  }
}

// The records reach the host's store through its own `present`, one a frame, and name the run
// of entry 1 that is window 0: from its draw mode to its corner part 0, after window 2 (linked
// after it, so drawn before it) and before the gauge draw mode.
TEST_F(BattleHudDraw, TheHostsStoreKeepsTheRunOfEntryOneThatIsWindowZero) {
  qel_core::presentation::Presentation store;
  store.enabled = true;
  imports.on("present", [&store](const auto& c, auto& ram) {
    const auto stored =
        qel_core::presentation::present(store, nullptr, ram, c.args[0], c.args[1], c.args[2]);
    EXPECT_TRUE(stored) << (stored ? "" : stored.error());
    return qel_core::module::ImportResult::done();
  });
  memory[kFrameMode] = 2;
  for (u32 frame = 0; frame < 3; ++frame) {
    buffer(frame & 1);
    if (frame == 0) {
      call(kOpen, {2, 20, 20, 120, 60, 0, 0});
      call(kOpen, {0, 40, 60, 100, 50, 0, 0});
    } else {
      call(kOpen, {0, 40 + 8 * frame, 60, 100, 50, 0, 0});
    }
    set(kOt + 4, kOt & kLinkMask);
    call(kDrawPass);
    ASSERT_EQ(store.current.size(), 1u) << "frame " << frame;
    const auto& record = store.current[0];
    EXPECT_EQ(record.kind, qel_core::presentation::kWindowSpan);
    ASSERT_EQ(record.bytes.size(), 8u);
    const std::vector<u32> chain = entry_one();
    const u32 first = record.word(0), last = record.word(1);
    const auto start = std::find(chain.begin(), chain.end(), 0x80000000u | first);
    const auto end = std::find(chain.begin(), chain.end(), 0x80000000u | last);
    ASSERT_TRUE(start != chain.end() && end != chain.end() && start <= end) << "frame " << frame;
    EXPECT_EQ(std::vector<u32>(chain.begin(), start), window_order(2, 4)) << "frame " << frame;
    const std::vector<u32> run(start, end + 1);
    EXPECT_EQ(run, window_order(0, 4)) << "frame " << frame;
    ASSERT_NE(end + 1, chain.end());
    EXPECT_EQ(*(end + 1), kGraphicsBlock + kGaugeDrawMode + kDrModeBytes * (frame & 1));
    store.end_frame();
    EXPECT_TRUE(store.current.empty());
    EXPECT_EQ(store.last.size(), 1u);
  }
}

// Corner cells of more parts than the four slots: parts 8 and 9 land on the left edge's quads,
// which the pass adds again, so the links inside the block loop; the walk gives up unreported.
TEST_F(BattleHudDraw, ALoopInsideWindowZeroEndsTheWalkWithoutARecord) {
  memory[kCellParts + 74] = 7;
  memory[kFrameMode] = 2;
  call(kOpen, {0, 40, 60, 100, 50, 0, 0});
  ASSERT_EQ(word(block(0) + kCornerCount), 10u);
  call(kDrawPass);
  EXPECT_TRUE(records.empty());
}

// Two hundred frames, the buffer flipping, windows opened, grown, moved, hidden, shown again and
// closed at random: no routine touches the copies of the buffer the frame before built (the one
// being drawn), and entry 1 holds exactly the shown windows' primitives in order, without a loop.
TEST_F(BattleHudDraw, FramesOfOpeningsMovesAndClosesKeepTheDrawnCopiesAndTheChain) {
  std::mt19937 rng(196);
  auto pick = [&rng](u32 n) { return static_cast<u32>(rng() % n); };
  std::array<bool, 7> open{}, hidden{};
  // The bytes after the link word of every primitive copy for buffer c of a block.
  auto copies = [this](u32 base, u32 c) {
    std::vector<u8> out;
    auto take = [&](u32 at, u32 bytes) {
      out.insert(out.end(), memory + at + 4, memory + at + bytes);
    };
    for (u32 pair = 0; pair < 12; ++pair) take(base + 80 * pair + 40 * c, 40);
    take(base + kBackground + kG4Bytes * c, kG4Bytes);
    take(base + kDrawMode + kDrModeBytes * c, kDrModeBytes);
    return out;
  };
  for (u32 frame = 0; frame < 200; ++frame) {
    const u32 b = frame & 1;
    buffer(b);
    std::map<u32, std::vector<u8>> drawn;
    for (u32 s = 0; s < 7; ++s) {
      if (open[s]) drawn[block(s)] = copies(block(s), 1 - b);
    }
    const u32 s = pick(7);
    const u32 x = pick(200), y = pick(150), w = 17 + pick(200), h = 17 + pick(80);
    switch (pick(6)) {
      case 0:
      case 1:
        call(kOpen, {s, x, y, w, h, pick(2), 0});
        open[s] = true;
        hidden[s] = false;
        break;
      case 2:
        memory[kUiBlock + kShown + s] = 0;
        hidden[s] = open[s];
        break;
      case 3:
        if (hidden[s]) memory[kUiBlock + kShown + s] = 1;
        hidden[s] = false;
        break;
      case 4:
        if (open[s]) call(kClose, {s});
        open[s] = hidden[s] = false;
        break;
    }
    call(kGrow, {1});
    set(kOt + 4, kOt & kLinkMask);
    call(kDrawPass);
    for (const auto& [base, bytes] : drawn) {
      ASSERT_EQ(copies(base, 1 - b), bytes) << "frame " << frame << ": block " << base;
    }
    std::vector<u32> expected;
    for (u32 k = 7; k-- > 0;) {
      if (ui(kShown + k) == 0) continue;
      ASSERT_TRUE(open[k]) << "frame " << frame << ": slot " << k;
      const auto order = window_order(k, word(block(k) + kCornerCount));
      expected.insert(expected.end(), order.begin(), order.end());
    }
    expected.push_back(kGraphicsBlock + kGaugeDrawMode + kDrModeBytes * b);
    expected.push_back(kGraphicsBlock + kHudDrawMode + kDrModeBytes * b);
    ASSERT_EQ(entry_one(), expected) << "frame " << frame;
  }
}

}  // namespace
}  // namespace battle_hud_draw_test
}  // namespace battle_hud_test
