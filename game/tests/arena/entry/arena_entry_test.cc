// The arena's parameters, settings and progress, its display buffers and layers, and the small
// routines of its frame, run one by one in the translated test module.
#include <algorithm>
#include <tuple>
#include <utility>

#include "arena/global_addresses.h"
#include "arena_entry_fixture.h"
#include "field/global_addresses.h"
#include "mode/mode.h"
#include "qel_testkit/arena/arena_disc.h"
#include "runtime/cells.h"
#include "runtime/poll_point.h"
#include "system/pad.h"
#include "tests/shared/host/heap_blocks.h"

namespace arena_entry_test {
namespace arena_entry_test_unit {
namespace {

using namespace arena;

// Checks the arena's routines by writing the game's globals straight into the module's memory,
// entering one routine, and reading back the cells it changed or the log its doubles wrote. The
// saved options word and progress bits come first, then display layers and their compaction, then
// display buffers, frame hooks, the exit and the fighters' model files. The fixture classes add
// readers for the layer structure and for the linked chains the GPU's DMA follows. Layers have an
// order to keep: allocate, begin a frame, start, add primitives, link, and only then compact.
constexpr u32 kOptions = mode::kGameData + __builtin_offsetof(GameData, options);
constexpr u32 kProgress = mode::kGameData + __builtin_offsetof(GameData, progress);
// The tests' own work area, used in turn as file request, roster, packet buffer, primitive store
// and copy source; a test writes what it needs here before its call.
constexpr u32 kScratch = 0x80030000;

// The kit's overlay lays its tables where the game reads them.
static_assert(qel_testkit::arena::kModeTasks == kTasks);
static_assert(qel_testkit::arena::kModeFiles == kFiles);
static_assert(qel_testkit::arena::kOwnSeq == kOwnSeq);
static_assert(qel_testkit::arena::kIdentityMatrix == kIdentityMatrix);
static_assert(qel_testkit::arena::kArenaDirectory == kArenaGroup);

class Parameters : public ArenaEntry {
 protected:
  // Writes the four saved settings as whole bytes, without masking, so a test can pass values
  // wider than their fields in the options word.
  void settings(std::uint8_t level, std::uint8_t port1, std::uint8_t port2, std::uint8_t rounds) {
    set_byte(kSettings + __builtin_offsetof(ArenaSettings, level), level);
    set_byte(kSettings + __builtin_offsetof(ArenaSettings, vibration_port1), port1);
    set_byte(kSettings + __builtin_offsetof(ArenaSettings, vibration_port2), port2);
    set_byte(kSettings + __builtin_offsetof(ArenaSettings, rounds_to_win), rounds);
  }
  std::uint8_t setting(u32 offset) { return byte(kSettings + offset); }
};

// The options word holds the version in its low bits, vibration in bits 4 and 5, the rounds from
// bit 6 and the level from bit 13. The first case gives 1 + 0x20 + 0xC0 + 0x4000 = 0x40E1. In the
// last, level 15 is cut to 7, port values 3 and 2 to 1 and 0, and rounds 0xFF to 0x7F, giving
// 0x0001FFD1.
TEST_F(Parameters, SavingPacksTheFourSettingsAndKeepsTheBitsAbove15) {
  struct Case {
    std::uint8_t level, port1, port2, rounds;
    u32 before, after;
  };
  for (const Case& c : {
           // Level 2, three rounds, vibration on port 2 only.
           Case{2, 0, 1, 3, 0, 1 | 1 << 5 | 3 << 6 | 2 << 13},
           Case{2, 0, 1, 3, 0xABCD0000, 0xABCD0000 | 1 | 1 << 5 | 3 << 6 | 2 << 13},
           // Only the low bits of each setting are kept; bit 16 (complete) stays.
           Case{15, 3, 2, 0xFF, 0x0001FFFF, 0x00010000 | 1 | 1 << 4 | 0x7F << 6 | 7 << 13},
       }) {
    // A save does nothing while the start byte is 0, so it has to be set before each case.
    set_byte(kStartByte, 1);
    set(kOptions, c.before);
    settings(c.level, c.port1, c.port2, c.rounds);
    run(kSaveSettings);
    EXPECT_EQ(word(kOptions), c.after) << c.before;
  }
}

// The seeded word is a valid version 1 save with the complete bit set and level 1, while the live
// level is 2. A read would therefore change the level and clear the progress, and a save would
// change the word, so either one would show.
TEST_F(Parameters, StartByteZeroNeitherReadsNorSaves) {
  set_byte(kStartByte, 0);
  set(kOptions, 0x00010000 | 1 | 1 << 4 | 3 << 6 | 1 << 13);
  set(kProgress, 0xFFFFFFFF);
  settings(2, 0, 0, 1);
  run(kSaveSettings);
  run(kSetUpSettings);
  EXPECT_EQ(word(kOptions), 0x00010000u | 1 | 1 << 4 | 3 << 6 | 1 << 13);
  EXPECT_EQ(word(kProgress), 0xFFFFFFFFu);
  EXPECT_EQ(setting(__builtin_offsetof(ArenaSettings, level)), 2) << "not read";
}

// The low four bits hold 0xE, not version 1, so the word counts as not yet saved. The other low
// fields are full of ones to show that none of them survives: the low half becomes 2 << 6 | 1 =
// 0x81, and the upper half stays 0xFFFF.
TEST_F(Parameters, TheFirstVisitWithMenusSavesVersionOneWithItsDefaults) {
  set_byte(kStartByte, 1);
  set(kOptions, 0xFFFF0000 | 7 << 13 | 0x7F << 6 | 3 << 4 | 0xE);
  settings(2, 1, 1, 3);
  // Set beforehand so that the clearing by the set-up can be seen; this mark is what limits the
  // unlocked entry to one per visit.
  set_byte(kUnlockAdded, 1);
  run(kSetUpSettings);
  EXPECT_EQ(word(kOptions), 0xFFFF0000u | 2 << 6 | 1);
  EXPECT_EQ(setting(__builtin_offsetof(ArenaSettings, level)), 0);
  EXPECT_EQ(setting(__builtin_offsetof(ArenaSettings, rounds_to_win)), 2);
  EXPECT_EQ(setting(__builtin_offsetof(ArenaSettings, vibration_port1)), 0);
  EXPECT_EQ(setting(__builtin_offsetof(ArenaSettings, vibration_port2)), 0);
  EXPECT_EQ(byte(kUnlockAdded), 0);
  // The defaults of every set-up.
  EXPECT_EQ(setting(__builtin_offsetof(ArenaSettings, frame_rate)), 0);
  EXPECT_EQ(setting(__builtin_offsetof(ArenaSettings, computer_first)), 1);
  EXPECT_EQ(setting(__builtin_offsetof(ArenaSettings, computer_second)), 0);
  EXPECT_EQ(setting(__builtin_offsetof(ArenaSettings, motion_speed)), 3);
  EXPECT_EQ(setting(__builtin_offsetof(ArenaSettings, command)), 0);
  EXPECT_EQ(half(kSettings + __builtin_offsetof(ArenaSettings, motion_speed_factor)), 256);
}

// Bit 16 makes the set-up zero both progress words, yet it must stay set itself, because adding
// the unlocked entry depends on it later. The settings are read the same way in both passes.
TEST_F(Parameters, ASavedWordIsReadAndCompleteClearsTheProgressButStays) {
  for (const bool complete : {false, true}) {
    set_byte(kStartByte, 1);
    set(kOptions, (complete ? 1u << 16 : 0) | 1 | 1 << 5 | 3 << 6 | 2 << 13);
    set(kProgress, 0x12345678);
    set(kProgress + 4, 0x9ABCDEF0);
    run(kSetUpSettings);
    EXPECT_EQ(setting(__builtin_offsetof(ArenaSettings, level)), 2);
    EXPECT_EQ(setting(__builtin_offsetof(ArenaSettings, rounds_to_win)), 3);
    EXPECT_EQ(setting(__builtin_offsetof(ArenaSettings, vibration_port1)), 0);
    EXPECT_EQ(setting(__builtin_offsetof(ArenaSettings, vibration_port2)), 1);
    EXPECT_EQ(word(kProgress), complete ? 0u : 0x12345678u);
    EXPECT_EQ(word(kProgress + 4), complete ? 0u : 0x9ABCDEF0u);
    EXPECT_EQ(word(kOptions) >> 16 & 1, complete ? 1u : 0u);
  }
}

// Flag n is bit n & 7 of byte n >> 3, returned as the masked byte. The first word's byte 1 is
// 0xF2, so flag 9 gives 2, flag 8 gives 0 and flag 15 gives 0x80. Callers have to test for
// nonzero, not for 1.
TEST_F(Parameters, AProgressFlagIsItsBitNotNormalised) {
  set(kProgress, 0x0000F200);
  set(kProgress + 4, 0x80000000);
  EXPECT_EQ(run(kFlagSet, 9), 2u) << "bit 1 of byte 1";
  EXPECT_EQ(run(kFlagSet, 8), 0u);
  EXPECT_EQ(run(kFlagSet, 15), 0x80u);
  EXPECT_EQ(run(kFlagSet, 63), 0x80u);
  EXPECT_EQ(run(kFlagSet, 62), 0u);
}

// The roster is an array of words, so with a count of 5 the new entry lands at offset 20. The
// second call in each pass must add nothing, which offset 24 and the count show.
TEST_F(Parameters, TheUnlockedEntryIsAddedOncePerVisitAndOnlyWhenComplete) {
  set(kSelectRoster, kScratch);
  // The incomplete pass has to come first: the complete pass fills offset 20 and nothing clears it
  // again. The incomplete word has every bit but 16 set, so no other bit can stand in for it.
  for (const bool complete : {false, true}) {
    set(kSelectRosterCount, 5);
    set_byte(kUnlockAdded, 0);
    set(kOptions, complete ? 1u << 16 : 0xFFFEFFFF);
    run(kAddUnlocked);
    run(kAddUnlocked);
    EXPECT_EQ(word(kSelectRosterCount), complete ? 6u : 5u);
    EXPECT_EQ(word(kScratch + 20), complete ? kSelectGears + 22 * 12 : 0u);
    EXPECT_EQ(word(kScratch + 24), 0u);
  }
  // A roster that took every gear has no room: nothing is appended or marked.
  set(kOptions, 1u << 16);
  // With the mark cleared and the complete bit set, only the full roster can stop the append. The
  // refused call leaves the mark at 0, which lets the later call with one place free succeed.
  set_byte(kUnlockAdded, 0);
  set(kSelectRosterCount, kSelectRosterCapacity);
  set(kScratch + 4 * kSelectRosterCapacity, 0);
  run(kAddUnlocked);
  EXPECT_EQ(word(kSelectRosterCount), kSelectRosterCapacity);
  EXPECT_EQ(word(kScratch + 4 * kSelectRosterCapacity), 0u) << "past the block";
  EXPECT_EQ(byte(kUnlockAdded), 0);
  set(kSelectRosterCount, kSelectRosterCapacity - 1);
  run(kAddUnlocked);
  EXPECT_EQ(word(kSelectRosterCount), kSelectRosterCapacity) << "the last place is taken";
}

TEST_F(Parameters, AFileRequestGetsABlockOfTheAlignedSize) {
  set(kScratch, 7);  // file 7: the double's aligned size is 72
  run(kAllocFile, kScratch, 1);
  const u32 block = word(kScratch + 4);
  const u32 other = run(kAllocLayer, 1);  // the next block of the heap lies above it
  EXPECT_NE(block, 0u);
  // A lower bound only, since the distance between two blocks may include the heap's own
  // bookkeeping as well as the 72 bytes.
  EXPECT_GE(other - block, 72u);
  EXPECT_EQ(half(kScratch), 7) << "the file number stays";
}

// Display layers.
class Layers : public ArenaEntry {
 protected:
  // Host copy of a layer's header: two ordering tables, one per display buffer, at +4 and +8, the
  // address of each table's last entry at +12 and +16, then length, flags and depth shift from
  // +0x14.
  struct Layer {
    u32 ot[2], last[2];
    std::int16_t length;
    std::uint8_t flags, shift;
  };
  Layer layer(u32 at) {
    Layer l{};
    for (u32 i = 0; i < 2; i++) {
      l.ot[i] = word(at + 4 + 4 * i);
      l.last[i] = word(at + 12 + 4 * i);
    }
    l.length = static_cast<std::int16_t>(half(at + 0x14));
    l.flags = byte(at + 0x16);
    l.shift = byte(at + 0x17);
    return l;
  }
  // The chain from the head: each element's address until the terminator.
  std::vector<u32> chain(u32 head, u32 limit = 20000) {
    std::vector<u32> out;
    // A tag's low 24 bits are the next element's address without its top byte, so 0x01030008 leads
    // to 0x80030008. The head itself is not listed, and the limit ends the loop if a broken chain
    // runs in a circle.
    for (u32 e = head; out.size() < limit;) {
      const u32 next = word(e) & 0xFFFFFF;
      if (next == 0xFFFFFF) break;
      e = 0x80000000 | next;
      out.push_back(e);
    }
    return out;
  }
  // Does by hand what a frame needs before a layer can start: picks the buffer and points the draw
  // buffer and order table cells at it. The head at +0x70 gets only the terminator, so whatever a
  // chain from it shows was put there by the link.
  void begin_frame(u32 index) {
    set_byte(kBufferIndex, static_cast<std::uint8_t>(index));
    set(kDrawBuffer, display_buffer(index));
    set(kOrderTable, display_buffer(index) + 0x70);
    set(display_buffer(index) + 0x70, 0x00FFFFFF);
  }
};

// The shifts fit 14 minus the length's trailing zero bits: 4096 has 12, giving 2, and 16 has 4,
// giving 10. Length 3 has none and gives 14, the same as length 1, so the shift suits the table
// only for a power of two.
TEST_F(Layers, TheDepthShiftComesFromThePowerOfTwoLength) {
  for (auto [length, shift] :
       {std::pair<u32, u32>{4096, 2}, {16, 10}, {1, 14}, {3, 14}, {16384, 0}, {8192, 1}}) {
    const u32 at = run(kAllocLayer, length);
    const Layer l = layer(at);
    EXPECT_EQ(l.shift, shift) << length;
    EXPECT_EQ(l.length, static_cast<std::int16_t>(length));
    EXPECT_EQ(l.flags, 1);
    // Both tables share one run of memory, the second right behind the first. For 4096 entries the
    // second starts 0x4000 bytes on, and a table's last entry is 0x3FFC past its start.
    EXPECT_EQ(l.ot[1], l.ot[0] + 4 * length);
    EXPECT_EQ(l.last[0], l.ot[0] + 4 * (length - 1));
    EXPECT_EQ(l.last[1], l.ot[1] + 4 * (length - 1));
    EXPECT_EQ(word(at), 0u);
  }
}

// Starting the layer publishes the current buffer's table and depth shift for the drawing code;
// linking then hangs the packets and table on the frame's chain and leaves the layer's address for
// the compaction.
TEST_F(Layers, ALinkedLayerComesAreaOffsetTileThenItsTableFromTheLastEntry) {
  const u32 at = run(kAllocLayer, 16);
  set_byte(at + 0x16, 1 | kLayerClearTile);
  begin_frame(1);
  run(kStartLayer, at);
  const Layer l = layer(at);
  EXPECT_EQ(word(kLayerOt), l.ot[1]);
  EXPECT_EQ(word(game_globals::field_model_ot_depth_shift), 10u);
  run(kLinkLayer, at);
  EXPECT_EQ(word(kLayerToCompact), at);
  const std::vector<u32> got = chain(display_buffer(1) + 0x70);
  // Each packet kind is stored in pairs, one per display buffer: 12 bytes each for area and
  // offset, 16 for the tile. Buffer 1 therefore uses the second of each pair, at +0x24, +0x3C and
  // +0x58.
  std::vector<u32> expected = {at + 0x18 + 12, at + 0x30 + 12, at + 0x48 + 16};
  // The comparison comes before the decrement, so the body sees 15 down to 0 and the unsigned
  // counter ends the loop without an extra pass.
  for (u32 e = 16; e-- > 0;) expected.push_back(l.ot[1] + 4 * e);
  EXPECT_EQ(got, expected);
}

TEST_F(Layers, KeptAreaAndOffsetPacketsAreNotRebuilt) {
  // The current draw buffer's clip and offset, as the drawing environment holds them.
  set(display_buffer(0) + 0, 0x00100020);
  set(display_buffer(0) + 4, 0x00DA0140);
  set(display_buffer(0) + 8, 0x00300040);
  SCOPED_TRACE("expected packets built by the system layer's own routines");
  run(kSetDrawArea, kScratch, display_buffer(0));
  run(kSetDrawOffset, kScratch + 12, display_buffer(0) + 8);
  const std::vector<u32> area = {word(kScratch), word(kScratch + 4), word(kScratch + 8)};
  const std::vector<u32> offset = {word(kScratch + 12), word(kScratch + 16)};
  for (const std::uint8_t flags : {1, 1 | kLayerKeepArea | kLayerKeepOffset}) {
    const u32 at = run(kAllocLayer, 16);
    // The allocation sets the flags to 1, so the keep bits have to be written after it and before
    // the layer is started and linked.
    set_byte(at + 0x16, flags);
    // A recognisable pattern in place of real commands: if 0x11110001 is still there after the
    // link, the packet was kept, and if the system layer's words are there, it was rebuilt.
    for (u32 w = 0; w < 3; w++) set(at + 0x18 + 4 * w, 0x11110000 + w);
    for (u32 w = 0; w < 3; w++) set(at + 0x30 + 4 * w, 0x22220000 + w);
    begin_frame(0);
    run(kStartLayer, at);
    run(kLinkLayer, at);
    const bool kept = flags != 1;
    // The tags are relinked every frame; the command words are the packets' own.
    EXPECT_EQ(word(at + 0x18 + 4), kept ? 0x11110001 : area[1]) << int(flags);
    EXPECT_EQ(word(at + 0x18 + 8), kept ? 0x11110002 : area[2]) << int(flags);
    EXPECT_EQ(word(at + 0x30 + 4), kept ? 0x22220001 : offset[1]) << int(flags);
  }
}

class Compaction : public Layers {
 protected:
  // A linked layer with a one-word primitive in the given entries (an entry named twice has
  // two).
  u32 linked_layer(u32 length, std::initializer_list<u32> filled) {
    const u32 at = run(kAllocLayer, length);
    begin_frame(0);
    // The start has to come before the primitives, since each one takes over its entry's present
    // link; the link comes after them and hands the layer to the compaction.
    run(kStartLayer, at);
    const u32 ot = layer(at).ot[0];
    u32 prim = kScratch;
    for (u32 e : filled) {
      // A one-word primitive linked at the entry's head.
      set(prim, 0x01000000 | (word(ot + 4 * e) & 0xFFFFFF));
      set(ot + 4 * e, (word(ot + 4 * e) & 0xFF000000) | (prim & 0xFFFFFF));
      prim += 8;
    }
    run(kLinkLayer, at);
    return at;
  }
  // The elements the DMA walk meets below the layer's last entry.
  std::vector<u32> walk(u32 at) { return chain(layer(at).last[0]); }
};

// Mode 2 with no time elapsed leaves the whole budget, so the compaction runs to its end. A
// primitive in entry 40 and one in entry 20 leave long empty runs above, between and below them.
TEST_F(Compaction, EmptyRunsAreCutAndTheLowestFourEntriesKept) {
  set_half(kVsyncMode, 2);
  root_counter = 0;
  set(kFrameStartTime, 0);
  const u32 at = linked_layer(64, {40, 20});
  const u32 ot = layer(at).ot[0];
  const std::vector<u32> before = walk(at);
  run(kCompact);
  const std::vector<u32> after = walk(at);
  EXPECT_EQ(word(kLayerToCompact), 0u);
  // Every primitive is still met, in the same order, and entry 0 still ends the table.
  std::vector<u32> prims_before, prims_after;
  for (u32 e : before)
    if (e >= kScratch && e < kScratch + 64) prims_before.push_back(e);
  for (u32 e : after)
    if (e >= kScratch && e < kScratch + 64) prims_after.push_back(e);
  EXPECT_EQ(prims_after, prims_before);
  ASSERT_EQ(prims_after.size(), 2u);
  // The walk starts with 63 entries and 2 primitives, 65 elements, so after the cut at most 15 may
  // remain.
  EXPECT_LT(after.size(), before.size() / 4);
  EXPECT_EQ(after.back(), ot) << "entry 0 ends the walk";
  for (u32 e = 1; e <= 3; e++)
    EXPECT_EQ(word(ot + 4 * e) & 0xFFFFFF, (ot + 4 * (e - 1)) & 0xFFFFFF);
}

// A poll of the walk that yields lets other code run: an entry it meets is read again after it,
// so that a primitive added to that entry meanwhile stays in the chain.
TEST_F(Compaction, AnEntryFilledWhileAPollYieldsIsKept) {
  set_half(kVsyncMode, 2);
  root_counter = 0;
  set(kFrameStartTime, 0);
  const u32 at = linked_layer(64, {});
  const u32 ot = layer(at).ot[0];
  // The first reading of the clock spends the poll budget, so that the walk's first poll yields:
  // the first empty entry it goes on from is entry 60.
  bool spent = false;
  // The handler still returns the unchanged counter, so the time check sees nothing used and only
  // the poll count makes the walk yield. The flag keeps later readings from spending the budget
  // again.
  imports.on("rcnt_read", [&](const auto&, auto& memory) {
    if (!spent) {
      EXPECT_TRUE(memory.write_u32(cells::kPollCount, kPollBudget));
    }
    spent = true;
    return qel_core::module::ImportResult::done(root_counter);
  });
  constexpr u32 kAdded = kScratch + 0x100;
  int yields = 0;
  imports.on("yield", [&](const auto&, auto& memory) {
    if (yields++ == 0) {
      const u32 entry = ot + 4 * 60;
      const u32 tag = *memory.read_u32(entry);
      // The new primitive takes entry 60's present link and the entry then points at it. A walk
      // that went on with the link it read before the yield would write over this one and drop the
      // primitive.
      EXPECT_TRUE(memory.write_u32(kAdded, 0x01000000 | (tag & 0xFFFFFF)));
      EXPECT_TRUE(memory.write_u32(entry, (tag & 0xFF000000) | (kAdded & 0xFFFFFF)));
    }
    return qel_core::module::ImportResult::done();
  });
  run(kCompact);
  // Without a yield nothing is added to the chain, and the search below would fail for a reason
  // that has nothing to do with the compaction.
  ASSERT_GE(yields, 1) << "the walk never yielded";
  const std::vector<u32> after = walk(at);
  EXPECT_NE(std::find(after.begin(), after.end(), kAdded), after.end())
      << "the primitive added while the poll yielded is cut out";
  EXPECT_EQ(after.back(), ot) << "entry 0 ends the walk";
}

// The time budget is 192 in vsync mode 0 and 480 in mode 2, and using exactly that much still
// compacts: 192 and 480 do, 193 and 481 do not.
TEST_F(Compaction, ShortAndFullLayersAndAnUsedBudgetChangeNothing) {
  struct Case {
    const char* name;
    u32 length;
    std::initializer_list<u32> filled;
    std::int16_t vsync_mode;
    u32 elapsed;
    bool compacted;
  };
  const Case cases[] = {
      {"four entries", 4, {}, 2, 0, false},
      // Two primitives in every entry: no entry's first element links to an empty one.
      {"full", 8, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7}, 2, 0, false},
      // Reaching entry 5 with a primitive in entry 4: the empty entries beneath it are the four
      // kept ones.
      {"the four lowest under a primitive", 6, {4}, 2, 0, false},
      {"budget 192 used", 64, {}, 0, 193, false},
      {"budget 192 left", 64, {}, 0, 192, true},
      {"budget 480 left", 64, {}, 2, 480, true},
      {"budget 480 used", 64, {}, 2, 481, false},
      {"counter wrapped", 64, {}, 2, 0x10000 + 100, true},
  };
  for (const Case& c : cases) {
    set_half(kVsyncMode, static_cast<std::uint16_t>(c.vsync_mode));
    set(kFrameStartTime, 0x100);
    // The root counter has 16 bits, so elapsed time must be taken modulo 0x10000. In the wrapped
    // case it reads 0x164 against a start of 0x100, which is 100 elapsed and within the budget.
    root_counter = (0x100 + c.elapsed) & 0xFFFF;
    const u32 at = linked_layer(c.length, c.filled);
    const std::vector<u32> before = walk(at);
    run(kCompact);
    EXPECT_EQ(walk(at) != before, c.compacted) << c.name;
  }
}

// Zero in this cell means no layer is waiting; the compaction itself leaves it that way when it is
// done, so a second call in the same frame finds nothing to do.
TEST_F(Compaction, NothingLinkedNothingDone) {
  set(kLayerToCompact, 0);
  run(kCompact);
  EXPECT_EQ(word(kLayerToCompact), 0u);
}

// Display buffers.
TEST_F(ArenaEntry, TheResolutionSetsTheScaleTilesAndEnvironments) {
  // The overlay's identity matrix as the kit's disc carries it.
  const auto overlay = qel_testkit::arena::arena_overlay();
  ASSERT_TRUE(overlay) << overlay.error();
  // The scale is built from the identity matrix in the overlay, so the overlay's image has to be
  // in memory before the resolution is set.
  ASSERT_TRUE(module.memory().write(qel_testkit::arena::kOverlayArea, overlay->image));
  // Halving the width doubles the horizontal factor, 1267 to 2534, while the other stays at 2790.
  // Running both widths in one test also shows that each call starts again from the identity:
  // scaling the previous result would change 2790 the second time.
  for (auto [width, m11] : {std::pair<u32, u32>{640, 1267}, {320, 2534}}) {
    run(kSetResolution, width);
    EXPECT_EQ(half(kScreenScale), 2790u) << width;
    EXPECT_EQ(half(kScreenScale + 8), m11) << width;
    // The rest is the identity's: m[2][2] 1.0, nothing off the diagonal.
    EXPECT_EQ(half(kScreenScale + 16), 4096u) << width;
    for (u32 k : {1u, 2u, 3u, 5u, 6u, 7u}) EXPECT_EQ(half(kScreenScale + 2 * k), 0u) << k;
    EXPECT_EQ(half(kDisplayWidth), width);
    EXPECT_EQ(half(kDisplayHeight), 218);
    for (u32 i = 0; i < 2; i++) {
      const u32 tile = display_buffer(i) + 0xE8;
      EXPECT_EQ(word(tile) >> 24, 3u);
      EXPECT_EQ(word(tile + 4), 0x60000000u);
      EXPECT_EQ(word(tile + 8), 0u);
      // Width in the low half and height in the high: 640 by 218 is 0x00DA0280, so the black tile
      // covers the whole drawing area at either width.
      EXPECT_EQ(word(tile + 12), width | 218u << 16) << width << " buffer " << i;
      // Buffer 0 draws at y 0 and shows y 256, buffer 1 the other way round.
      EXPECT_EQ(half(display_buffer(i) + 2), i == 0 ? 0 : 256) << "draw y";
      EXPECT_EQ(half(display_buffer(i) + 0x5C + 2), i == 0 ? 256 : 0) << "shown y";
      EXPECT_EQ(half(display_buffer(i) + 0x5C + 8 + 2), 10) << "screen y";
      EXPECT_EQ(byte(display_buffer(i) + 0x16), 1) << "dtd";
    }
  }
}

// Code 0x7D is the GPU's 16 by 16 textured sprite with the raw texture bit. The last word packs u
// 0 and v 0x30 below the palette position, 192 << 6 | 63 = 0x303F, which makes 0x303F3000.
TEST_F(ArenaEntry, TheMarkerSpriteIsA16By16RawTexturedSprite) {
  run(kInitSprite, 1);
  const u32 marker = display_buffer(1) + 0x74;
  EXPECT_EQ(word(marker) >> 24, 3u);
  EXPECT_EQ(word(marker + 4) >> 24, 0x7Du);
  EXPECT_EQ(word(marker + 12), 0x3000u | (192u << 6 | 1008u >> 4) << 16);
  EXPECT_EQ(word(display_buffer(0) + 0x74 + 4), 0u) << "buffer 0 untouched";
}

// The frame's small routines.
TEST_F(ArenaEntry, FadeLevelZeroNeitherDrawsNorYields) {
  set_half(kFadeLevel, 0);
  run(kFadeFrame);
  EXPECT_TRUE(log().empty());
  // A yield would be recorded here as a task_switch call, so an empty list shows that the routine
  // returned within the same frame.
  EXPECT_TRUE(imports.calls().empty());
}

TEST_F(ArenaEntry, AFadeFrameDrawsThenHandsBack) {
  set_half(kFadeLevel, 5);
  set(kOrderTable, 0x8009A148);
  // Entered through call_test because the routine does not finish: it gives up its turn in
  // task_switch and the module is left unwinding. Reading the log is still possible then, since it
  // only looks at memory.
  auto result = qel_testkit::call_test(module, kFadeFrame);
  ASSERT_TRUE(result);
  EXPECT_EQ(module.async_state(), qel_core::module::AsyncState::Unwinding);
  EXPECT_EQ(imports.calls().back().name, "task_switch");
  EXPECT_EQ(imports.calls().back().args, (std::vector<u32>{0, 0}));
  EXPECT_EQ(log(), (std::vector<Logged>{{kGlowStep, {}},
                                        {kDrawWheels, {}},
                                        {kMenuOverlay, {0x8009A148}},
                                        {kGlowDraw, {0x8009A148, 192, 1}}}));
  // Ends the unwinding that the task switch began; the test does not resume the frame.
  module.stop_unwind();
}

// The start byte ends as 1 whether or not the settings were saved, so the save has to test it
// before the exit sets it.
TEST_F(ArenaEntry, TheExitSavesOnlyWithAStartByteAndStopsOnlyItsOwnMusic) {
  for (const auto& [start, own] : {std::pair<std::uint8_t, u32>{0, 0}, {1, 1}}) {
    clear_log();
    set_byte(kStartByte, start);
    set(kOptions, 0x00020000);
    set(kOwnSeq, own);
    set(kMusicSeq, 0x44);
    set(kSoundBank, 0x80123400);
    run(kExit);
    // The settings are all 0 here: a save writes version 1 beside the kept bit 17.
    EXPECT_EQ(word(kOptions), start == 0 ? 0x00020000u : 0x00020001u) << int(start);
    EXPECT_EQ(byte(kStartByte), 1);
    std::vector<Logged> expected = {{kRemoveBank, {0x80123400}}};
    // The music sequence number is set in both passes, but it is stopped and released, in that
    // order, only when kOwnSeq says the arena owns it. Both calls come after the bank's removal
    // and before the mode change.
    if (own) expected.insert(expected.end(), {{kStopSeq, {0x44}}, {kReleaseSeq, {0x44}}});
    expected.insert(expected.end(),
                    {{kNextMode, {1}}, {kSync, {}}, {kVsync, {2}}, {kModeDispatch, {0}}});
    EXPECT_EQ(log(), expected) << int(start);
  }
}

// States 5 and 7 count whatever the start byte. State 1 counts only with match kind 4 and start
// byte 0, and the next three cases each change one of those three conditions to show that it is
// needed.
TEST_F(ArenaEntry, ExitingIsStatesFiveAndSevenOrAnArrangedPracticeLeaving) {
  struct Case {
    s32 next, kind;
    std::uint8_t start;
    u32 exiting;
  };
  for (const Case& c : {Case{5, 1, 1, 1}, Case{7, 0, 1, 1}, Case{1, 4, 0, 1}, Case{1, 4, 1, 0},
                        Case{1, 1, 0, 0}, Case{2, 4, 0, 0}, Case{0, 0, 0, 0}}) {
    set(kNextState, static_cast<u32>(c.next));
    set(kMatchKind, static_cast<u32>(c.kind));
    set_byte(kStartByte, c.start);
    EXPECT_EQ(run(kIsExiting), c.exiting) << c.next << " " << c.kind << " " << int(c.start);
  }
}

// The first word is copied before the size is looked at, so a size of 0 still writes one word and
// a caller must not use it to mean nothing. The size is in bytes: 8 copies two words and 16 copies
// four.
TEST_F(ArenaEntry, CopyWordsCopiesAtLeastOneWord) {
  for (u32 k = 0; k < 4; k++) set(kScratch + 4 * k, 0xA0 + k);
  for (auto [bytes, copied] : {std::pair<u32, u32>{8, 2}, {0, 1}, {16, 4}}) {
    for (u32 k = 0; k < 5; k++) set(kScratch + 0x100 + 4 * k, 0);
    run(kCopyWords, kScratch + 0x100, kScratch, bytes);
    // Five words are checked though at most four are copied, so a copy that ran one word too far
    // would show.
    for (u32 k = 0; k < 5; k++) {
      EXPECT_EQ(word(kScratch + 0x100 + 4 * k), k < copied ? 0xA0 + k : 0u) << bytes;
    }
  }
}

// The glow steps in the blank only with its flag set and an odd blank count, which is every second
// blank: 3 steps it once, 4 does not, and 3 with the flag clear does not.
TEST_F(ArenaEntry, TheHooksStepTheGlowOnOddBlanksAndKeepTheGpuTime) {
  for (auto [flag, blanks, steps] : {std::tuple<u32, u32, size_t>{1, 3, 1}, {1, 4, 0}, {0, 3, 0}}) {
    clear_log();
    set(kGlowInVblank, flag);
    set(pad::kVblankCount, blanks);
    run(kVblankHook);
    EXPECT_EQ(only(log(), kGlowStep).size(), steps) << flag << " " << blanks;
  }
  run(kDrawSyncCallbackEntry);
  EXPECT_EQ(word(kDebugGpuTime), 0x51u) << "VSync(1)'s lines";
}

// The fighters' file slots.
TEST_F(ArenaEntry, AModelLoadStartsTheReadOfItsFileAndFreesTheOneBefore) {
  // The fighter record's model id (Actor is no host record: it holds geometry records).
  constexpr u32 kModelIdOffset = 0x909;
  constexpr u32 kModelFiles = game_globals::arena_actor_model_files;
  constexpr u32 kModelId = game_globals::arena_first_actor + kModelIdOffset;
  run(kLoadModel, 0, 7);
  const u32 first = word(kModelFiles);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(byte(kModelId), 7);
  // Model 7 is file 9 and model 8 is file 10, the model number plus 2. Directory 48 is selected
  // with 1 for the read and with 0 again afterwards, so later reads do not find the model
  // directory still selected.
  EXPECT_EQ(log(),
            (std::vector<Logged>{
                {kSelectDirectory, {48, 1}}, {kCdRead, {9, first}}, {kSelectDirectory, {48, 0}}}));
  clear_log();
  run(kLoadModel, 0, 8);
  const u32 second = word(kModelFiles);
  EXPECT_EQ(only(log(), kCdRead), (std::vector<Logged>{{kCdRead, {10, second}}}));
  auto memory = module.memory();
  auto used = heap_test::used_blocks(memory);
  // The heap may give the second model the block the first one just left. The address then still
  // counts as used once, for the new owner; otherwise it must be gone from the list.
  EXPECT_EQ(std::count(used.begin(), used.end(), first), first == second ? 1 : 0) << "freed";
  EXPECT_EQ(std::count(used.begin(), used.end(), second), 1);
  // The other side's slot and record are its own.
  run(kLoadModel, 1, 30);
  EXPECT_NE(word(kModelFiles + 4), 0u);
  EXPECT_EQ(byte(game_globals::arena_second_actor + kModelIdOffset), 30);
  EXPECT_EQ(word(kModelFiles), second);
  // A release waits for every read before it frees; an empty slot frees nothing.
  clear_log();
  run(kReleaseModel, 0);
  EXPECT_EQ(log(), (std::vector<Logged>{{kCdSync, {0}}}));
  EXPECT_EQ(word(kModelFiles), 0u);
  // The list is a copy taken at one moment, so it has to be read again after the release.
  used = heap_test::used_blocks(memory);
  EXPECT_EQ(std::count(used.begin(), used.end(), second), 0);
  clear_log();
  run(kReleaseModel, 0);
  // Even an empty slot waits for the reads, so the call can block with nothing to free. The other
  // fighter's slot keeps its block through both releases.
  EXPECT_EQ(log(), (std::vector<Logged>{{kCdSync, {0}}}));
  EXPECT_EQ(word(kModelFiles), 0u);
  EXPECT_NE(word(kModelFiles + 4), 0u);
}

}  // namespace
}  // namespace arena_entry_test_unit
}  // namespace arena_entry_test
