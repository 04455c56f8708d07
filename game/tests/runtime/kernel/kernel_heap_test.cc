// The game heap inside the kernel test module: the edge cases of its three policies, frees,
// protection, delayed frees and fatal errors, and a long random run against a model.
#include <algorithm>
#include <random>

#include "kernel_fixture.h"
#include "system/global_addresses.h"

namespace kernel_test {
namespace kernel_heap_test {
namespace {

// Runs the heap's entries inside the kernel module and checks the results by reading block headers
// and globals straight from console memory. The fixture sets up a fresh heap for each test; the
// short tests then build a small layout with known sizes and pin one rule each. The last test
// sends the same random operations to the real heap and to Model, a plain list of blocks, and
// compares the two after each step. Both sides share the Block form, so a whole heap state is one
// vector comparison that covers addresses, sizes and raw header bits.
constexpr u32 kNextClass = game_globals::heap_next_class;
constexpr u32 kOwnerTag = game_globals::heap_owner_tag;
constexpr u32 kFirstBlock = game_globals::heap_first_block;
constexpr u32 kNeedsCoalescing = game_globals::heap_needs_coalescing;
constexpr u32 kQuiet = game_globals::heap_quiet_failures;
constexpr u32 kLastSize = game_globals::heap_last_request_size;
constexpr u32 kLastCaller = game_globals::heap_last_request_caller;
constexpr u32 kClassTables = game_globals::heap_tag_class_name_tables;
constexpr u32 kDelayedHead = game_globals::heap_delayed_frees;
constexpr u32 kStart = game_globals::heap_boot_first_block;
constexpr u32 kEnd = game_globals::heap_boot_end;
// Tag 0 with class 33: 33 << 26 is 0x84000000. The tag decides that a block is free; the class is
// part of the mark that a free writes over the old header.
constexpr u32 kFreeMark = 0x84000000;
// Bit 25, between the four tag bits (21 to 24) and the six class bits (26 to 31), so tag_of and
// class_of both ignore it.
constexpr u32 kProtected = 0x02000000;
// The low 21 bits hold the caller's address shifted right by two. The tests' calls are recorded
// with caller 0xFFFFFFF8, and 0xFFFFFFF8 >> 2 is 0x3FFFFFFE, whose low 21 bits are 0x1FFFFE.
constexpr u32 kCaller = 0x1FFFFE;

u32 tag_of(u32 info) { return (info >> 21) & 0xF; }
u32 class_of(u32 info) { return info >> 26; }
u32 used_info(u32 tag, u32 block_class) { return (tag << 21) | (block_class << 26) | kCaller; }

// One heap block as its header describes it. The address is that of the data, eight bytes past the
// header; info is the raw second header word, so equality also compares caller, protection and
// class bits.
struct Block {
  u32 address;
  u32 size;
  u32 info;
  bool operator==(const Block&) const = default;
};

// Googletest picks this up to print a mismatching chain in hex instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Block& b) {
  return out << std::hex << "{" << b.address << " size " << b.size << " info " << b.info << "}";
}

// Shares one freshly initialised heap per test and the header arithmetic. A header is two words in
// front of the data: the next block's data address at block - 8 and the info word at block - 4.
class Heap : public Kernel {
 protected:
  void SetUp() override {
    Kernel::SetUp();
    imports.answer("yield", 0);  // the walks' poll points
    call(kHeapInit);
  }

  u32 alloc(u32 size, u32 policy = 0) { return call(kHeapAlloc, size, policy); }
  void free(u32 block) { call(kHeapFree, block); }
  u32 info(u32 block) { return word(block - 4); }
  // No size is stored. It is the distance to the next block's data less that block's header: with
  // data at 0x100 and a link to 0x118, the size is 0x118 - 0x100 - 8 = 16.
  u32 size(u32 block) { return word(block - 8) - block - 8; }

  // The chain from the first block up to the end sentinel.
  std::vector<Block> chain() {
    std::vector<Block> blocks;
    // Tag 1 marks the sentinel, which is left out of the result.
    for (u32 block = word(kFirstBlock); tag_of(info(block)) != 1; block = word(block - 8)) {
      blocks.push_back({block, size(block), info(block)});
      // Bounds the walk, so a broken link that forms a loop ends in a failed comparison and not in
      // a hang.
      if (blocks.size() > 100000) break;
    }
    return blocks;
  }

  // Takes everything that is left, so later requests meet only the blocks a test frees.
  u32 fill_rest() {
    const auto blocks = chain();
    return alloc(blocks.back().size);
  }
};

TEST_F(Heap, BootLaysOutOneFreeBlockBeforeTheSentinel) {
  EXPECT_EQ(chain(), (std::vector<Block>{{kStart, 0x18C500, kFreeMark}}));
  EXPECT_EQ(word(kEnd - 8), kEnd);
  EXPECT_EQ(tag_of(word(kEnd - 4)), 1u);
  EXPECT_EQ(class_of(word(kEnd - 4)), 32u);
  EXPECT_EQ(half(kNextClass), 32u);
  EXPECT_EQ(half(kOwnerTag), 10u);
  EXPECT_EQ(word(kDelayedHead), 0u);
  EXPECT_EQ(log(), (std::vector<u32>{kTagExternalBlock, 0}));
}

TEST_F(Heap, AllocationsCarryTheOwnerTagClassAndCaller) {
  // Four bits of the tag reach the header: 0x1F3 & 0xF is 3.
  call(kHeapSetOwnerTag, 0x1F3);
  call(kHeapSetNextClass, 40);
  const u32 a = alloc(10);
  EXPECT_EQ(a, kStart);
  // The size is rounded up to a multiple of four, 10 to 12, while the last-request global keeps
  // the 10 that was asked for.
  EXPECT_EQ(size(a), 12u);
  EXPECT_EQ(info(a), used_info(3, 40));
  EXPECT_EQ(half(kNextClass), 32u);  // one-shot
  EXPECT_EQ(word(kLastSize), 10u);
  EXPECT_EQ(word(kLastCaller), 0xFFFFFFF8u);
  EXPECT_EQ(info(alloc(4)), used_info(3, 32));
}

TEST_F(Heap, ZeroSizedRequestsTakeSmallBlocksWholeAndSplitLargeOnes) {
  const u32 zero = alloc(0);
  EXPECT_EQ(size(zero), 0u);
  // Even an empty block owns a header, so its successor's data begins eight bytes later and each
  // zero-sized block has an address of its own.
  EXPECT_EQ(word(zero - 8), zero + 8);
  const u32 four = alloc(4);
  alloc(16);
  free(zero);
  free(four);
  // The two frees coalesce into one block of 0 + 8 + 4 = 12 bytes: split, not whole.
  EXPECT_EQ(alloc(0), zero);
  // Splitting 12 bytes for a request of 0 costs 8 for the new header and leaves a free block of 12
  // - 0 - 8 = 4 bytes at zero + 8.
  EXPECT_EQ(size(zero), 0u);
  EXPECT_EQ(size(zero + 8), 4u);
  EXPECT_EQ(alloc(0), zero + 8);  // four spare bytes: taken whole
  EXPECT_EQ(size(zero + 8), 4u);
}

TEST_F(Heap, SpareFourBytesGoWithTheBlockEightAreSplitOff) {
  const u32 a = alloc(24);
  alloc(16);
  free(a);
  EXPECT_EQ(alloc(20), a);
  // 24 - 20 leaves four bytes, too few for a header, so the block keeps its full 24.
  EXPECT_EQ(size(a), 24u);
  free(a);
  EXPECT_EQ(alloc(16), a);
  EXPECT_EQ(size(a), 16u);
  // 24 - 16 leaves exactly a header's eight bytes, which become a free block of size 0 at a + 16 +
  // 8.
  EXPECT_EQ(chain()[1], (Block{a + 24, 0, kFreeMark}));
}

TEST_F(Heap, FromTheTopPrefersAnExactFitAboveTheLargerBlock) {
  const u32 large = alloc(200);
  alloc(16);
  const u32 exact = alloc(64);
  alloc(16);
  // Without this the big free tail would be the highest block that fits, and policy 1 would carve
  // from it instead of from the blocks under test.
  fill_rest();
  free(large);
  free(exact);
  EXPECT_EQ(call(kHeapAlloc, 64, 1), exact);
  EXPECT_EQ(size(large), 200u);
}

TEST_F(Heap, FromTheTopCarvesTheHigherLargerBlocksTop) {
  const u32 exact = alloc(64);
  alloc(16);
  const u32 large = alloc(200);
  alloc(16);
  fill_rest();
  free(large);
  free(exact);
  const u32 top = call(kHeapAlloc, 64, 1);
  // The block is cut at its upper end, so the low part stays free at its old address. It shrinks
  // by the request and one header: 200 - 64 - 8 = 128.
  EXPECT_EQ(top, large + 200 - 64);
  EXPECT_EQ(size(large), 128u);
  EXPECT_EQ(size(top), 64u);
  EXPECT_EQ(word(top - 8), large + 208);
}

TEST_F(Heap, BestFitTakesTheLowestOfTheSmallestOrAnExactFitAtOnce) {
  const u32 first = alloc(100);
  alloc(16);
  const u32 second = alloc(100);
  alloc(16);
  const u32 larger = alloc(300);
  alloc(16);
  const u32 exact = alloc(52);
  alloc(16);
  fill_rest();
  for (u32 block : {first, second, larger, exact}) free(block);
  EXPECT_EQ(call(kHeapAlloc, 52, 2), exact);  // the smaller 100s before it do not matter
  // Both 100-byte blocks are equally small and the lower one wins the tie. The split leaves 100 -
  // 60 - 8 = 32 bytes at first + 68.
  EXPECT_EQ(call(kHeapAlloc, 60, 2), first);
  EXPECT_EQ(size(first), 60u);
  EXPECT_EQ(size(first + 68), 32u);
  // The 32-byte rest of the first block is too small, so the second 100 is now the smallest that
  // fits.
  EXPECT_EQ(call(kHeapAlloc, 80, 2), second);
  EXPECT_EQ(call(kHeapAlloc, 200, 2), larger);
  // The call returns the previous setting, 0. Quiet mode has to be on before the next request,
  // whose failure would otherwise raise a fatal error.
  EXPECT_EQ(call(kHeapSetQuiet, 1), 0u);
  EXPECT_EQ(call(kHeapAlloc, 400, 2), 0u);  // nothing holds it
}

TEST_F(Heap, ABlockShrunkToAnOddSizeIsNeverSplitOverTheNextHeader) {
  const u32 a = alloc(64);
  alloc(16);
  // Shrinking does not round, so the tail starts at a + 21 + 8 and holds 64 - 21 - 8 = 35 bytes.
  call(kHeapShrink, a, 21);  // a 35-byte free tail
  const u32 tail = a + 29;
  EXPECT_EQ(size(tail), 35u);
  // A split needs eight spare bytes for the new header; 35 - 28 is 7, and a header written there
  // would overlap the first byte of the next one.
  EXPECT_EQ(alloc(28), tail);  // 7 spare bytes: taken whole
  EXPECT_EQ(size(tail), 35u);
  EXPECT_EQ(word(tail - 8), a + 72);
}

TEST_F(Heap, AFreeMarksTheBlockAndTheNextAllocationCoalesces) {
  const u32 a = alloc(32);
  const u32 b = alloc(32);
  alloc(16);
  free(a);
  free(b);
  EXPECT_EQ(info(a), kFreeMark);
  EXPECT_EQ(word(kNeedsCoalescing), 1u);
  // The free changed the mark and the flag but not the links, so the neighbours are still two
  // blocks here. The allocation merges them first: 32 + 8 + 32 = 72.
  EXPECT_EQ(size(a), 32u);
  EXPECT_EQ(alloc(72), a);  // only the merged pair holds it
  EXPECT_EQ(word(kNeedsCoalescing), 0u);
}

TEST_F(Heap, ProtectedBlocksSurviveFreesAndAMoveOfTheStart) {
  alloc(64);
  const u32 kept = alloc(64);
  const u32 later = alloc(64);
  call(kHeapProtect, kept);
  free(kept);
  EXPECT_EQ(tag_of(info(kept)), 10u);
  // Queues a free and so places a node at the top of the heap; the move has to discard both.
  call(kHeapDelayFree, later, 5);
  call(kHeapMoveStart, 0x80070002);
  const auto blocks = chain();
  // The three are the new free block up to the protected one, the protected block, and everything
  // above it merged into one.
  ASSERT_EQ(blocks.size(), 3u);
  // The start is rounded down to a multiple of four, 0x80070002 to 0x80070000, and the first data
  // follows its header.
  EXPECT_EQ(blocks[0], (Block{0x80070008, kept - 8 - 0x80070008, kFreeMark}));
  EXPECT_EQ(blocks[1].address, kept);
  EXPECT_EQ(blocks[1].info, used_info(10, 32) | kProtected);
  EXPECT_EQ(tag_of(blocks[2].info), 0u);
  EXPECT_EQ(word(kDelayedHead), 0u);  // queued frees are dropped
  call(kHeapUnprotect, kept);
  free(kept);
  EXPECT_EQ(tag_of(info(kept)), 0u);
}

TEST_F(Heap, MovingTheStartBelowAProtectedFirstBlockKeepsIt) {
  const u32 kept = alloc(64);
  call(kHeapProtect, kept);
  call(kHeapMoveStart, kStart - 0x100);
  const auto blocks = chain();
  ASSERT_GE(blocks.size(), 2u);
  // The gap runs from the new data at kStart - 0xF8 up to the kept block's header at kStart - 8,
  // which is 0xF0 bytes.
  EXPECT_EQ(blocks[0], (Block{kStart - 0xF8, kStart - 8 - (kStart - 0xF8), kFreeMark}));
  EXPECT_EQ(blocks[1].address, kept);
}

TEST_F(Heap, ShrinkingBySixteenOrLessChangesNothing) {
  const u32 a = alloc(100);
  // 84 + 16 is not below 100, so nothing is cut. At 80 the tail is worth it: 100 - 80 - 8 = 12
  // bytes at a + 80 + 8.
  call(kHeapShrink, a, 84);
  EXPECT_EQ(size(a), 100u);
  EXPECT_EQ(word(kNeedsCoalescing), 0u);
  call(kHeapShrink, a, 80);
  EXPECT_EQ(size(a), 80u);
  EXPECT_EQ(chain()[1], (Block{a + 88, 12, kFreeMark}));
  EXPECT_EQ(word(kNeedsCoalescing), 1u);
  EXPECT_EQ(call(kHeapBlockSize, a), 80u);
}

TEST_F(Heap, DelayedFreesWaitTheirFramesInNodesFromTheTop) {
  const u32 now = alloc(16);
  const u32 later = alloc(16);
  // A wait of zero frees at once and takes no node, which is why the queue head stays 0.
  call(kHeapDelayFree, now, 0);
  EXPECT_EQ(tag_of(info(now)), 0u);
  EXPECT_EQ(word(kDelayedHead), 0u);

  call(kHeapDelayFree, later, 2);
  const u32 node = word(kDelayedHead);
  // A node is 12 bytes, three words for link, block and frames. Carved from the top, it ends right
  // at the sentinel's header, kEnd - 8.
  EXPECT_EQ(node, kEnd - 8 - 12);
  EXPECT_EQ(class_of(info(node)), 51u);
  EXPECT_EQ(word(node), 0u);
  EXPECT_EQ(word(node + 4), later);
  // Each update tests the count before lowering it, so a wait of 2 survives two updates (2 to 1, 1
  // to 0) and is freed by the third.
  for (int update = 1; update <= 2; ++update) {
    call(kHeapUpdateDelayed);
    EXPECT_EQ(tag_of(info(later)), 10u) << update;
  }
  call(kHeapUpdateDelayed);
  EXPECT_EQ(tag_of(info(later)), 0u);
  EXPECT_EQ(tag_of(info(node)), 0u);
  EXPECT_EQ(word(kDelayedHead), 0u);
}

TEST_F(Heap, FlushingFreesEveryQueuedBlockNow) {
  const u32 a = alloc(16);
  const u32 b = alloc(16);
  call(kHeapDelayFree, a, 9);
  call(kHeapDelayFree, b, 1);
  call(kHeapFlushDelayed);
  EXPECT_EQ(tag_of(info(a)), 0u);
  EXPECT_EQ(tag_of(info(b)), 0u);
  EXPECT_EQ(word(kDelayedHead), 0u);
}

TEST_F(Heap, AQuietFailureReturnsZeroAndKeepsTheChosenClass) {
  EXPECT_EQ(call(kHeapSetQuiet, 1), 0u);
  call(kHeapSetNextClass, 40);
  EXPECT_EQ(alloc(0x200000), 0u);
  // Only a successful allocation uses up the one-shot class, so the next request still gets 40.
  EXPECT_EQ(half(kNextClass), 40u);
  EXPECT_EQ(class_of(info(alloc(16))), 40u);
  free(0);  // quiet: nothing
  EXPECT_EQ(imports.count("restart"), 0u);
  EXPECT_EQ(call(kHeapSetQuiet, 0), 1u);
}

TEST_F(Heap, FailuresRaiseTheFatalErrorsThroughTheModeSwitch) {
  struct Case {
    Entry entry;
    u32 a;
    bool quiet;
    u32 code;
    u32 last_size;
  };
  const Case cases[] = {
      {kHeapAlloc, 0x200000, false, 130, 0x200000},
      {kHeapFree, 0, false, 131, 0},
      {kHeapDelayFree, 0, true, 131, 0},  // not consulted for a delayed free
  };
  for (const Case& c : cases) {
    clear_log();
    imports.clear();
    set(kLastSize, 0x55);
    set(kLastCaller, 0x55);
    set(kQuiet, c.quiet ? 1 : 0);
    // The 1 is read by each entry in its own way: as the policy of the allocation and as the wait
    // of the delayed free, where it avoids the immediate path of a zero wait.
    ASSERT_TRUE(qel_testkit::call_test(module, c.entry, c.a, 1));
    // The fatal path does not return to its caller; it leaves the module unwinding. The test ends
    // that state itself before it makes the next call.
    ASSERT_EQ(module.async_state(), qel_core::module::AsyncState::Unwinding);
    module.stop_unwind();
    EXPECT_EQ(log(), (std::vector<u32>{kTagModeDispatch, c.code, 0}));
    EXPECT_EQ(imports.calls().back().args, (std::vector<u32>{1, c.code}));
    // 0x00003004 and 0x80003004 name the same RAM word, so the second result is read back through
    // the other address.
    call(kHeapGetLastRequest, 0x80003000, 0x00003004);
    EXPECT_EQ(word(0x80003000), 0xFFFFFFF8u);
    EXPECT_EQ(word(0x80003004), c.last_size);
  }
}

TEST_F(Heap, ADelayedFreeWithoutRoomForItsNodeFreesAtOnce) {
  set(0x80000000, 0x11111111);
  set(0x80000004, 0x22222222);
  set(0x80000008, 0x33333333);
  const u32 block = alloc(16);
  // Leaves no free block, so the 12-byte node cannot be allocated.
  fill_rest();
  call(kHeapSetQuiet, 1);
  call(kHeapSetNextClass, 44);
  call(kHeapDelayFree, block, 3);
  EXPECT_EQ(tag_of(info(block)), 0u);
  EXPECT_EQ(word(kDelayedHead), 0u);
  // The node is requested under its own class, so the caller's choice has to be put back when that
  // request fails.
  EXPECT_EQ(half(kNextClass), 44u);
  // A node address of 0 would put its three words here, so unchanged values show that nothing was
  // written through it.
  EXPECT_EQ(word(0x80000000), 0x11111111u);
  EXPECT_EQ(word(0x80000004), 0x22222222u);
  EXPECT_EQ(word(0x80000008), 0x33333333u);
}

TEST_F(Heap, FreeingByTagLeavesOtherOwnersAndProtectedBlocks) {
  call(kHeapSetOwnerTag, 3);
  const u32 a = alloc(16);
  const u32 b = alloc(16);
  call(kHeapSetOwnerTag, 4);
  const u32 c = alloc(16);
  call(kHeapSetOwnerTag, 3);
  const u32 d = alloc(16);
  call(kHeapProtect, b);
  // 19 & 0xF is 3, so a comparison on four bits would free a and d here. The tag is cut to a byte
  // instead, which is how 0x103 below still means 3.
  call(kHeapFreeTag, 19);  // above 15: matches nothing
  EXPECT_EQ(tag_of(info(a)), 3u);
  call(kHeapFreeTag, 0x103);
  EXPECT_EQ(tag_of(info(a)), 0u);
  EXPECT_EQ(tag_of(info(b)), 3u);
  EXPECT_EQ(tag_of(info(c)), 4u);
  EXPECT_EQ(tag_of(info(d)), 0u);
}

TEST_F(Heap, OwnerTagSelectionStoresClassNameTablesForLowTags) {
  set(kQuiet, 1);
  call(kHeapSelectOwnerTag, 5, 0x80051000);
  EXPECT_EQ(half(kOwnerTag), 5u);
  // The tables are one word per tag, so tag 5 is at 5 * 4 = 20. Selecting a tag also turns quiet
  // mode off.
  EXPECT_EQ(word(kClassTables + 20), 0x80051000u);
  EXPECT_EQ(word(kQuiet), 0u);
  call(kHeapSelectOwnerTag, 10, 0x80052000);
  for (u32 i = 0; i < 10; ++i) EXPECT_EQ(word(kClassTables + 4 * i), i == 5 ? 0x80051000u : 0u);
  EXPECT_EQ(word(kClassTables + 40), 0u);  // the delayed-free heads follow: untouched
}

// ---- A long random run against a model of the block list ----

// The block list as a list: the heap's rules restated over sizes instead of headers.
struct Model {
  std::vector<Block> blocks;
  struct Node {
    u32 node, data;
    std::int32_t frames;
    bool operator==(const Node&) const = default;
  };
  std::vector<Node> delayed;  // head first
  bool needs = false;
  u32 next_class = 32;
  u32 owner = 10;

  // Gives blocks.size() for an unknown address, so callers must pass the address of a block that
  // is in the list.
  std::size_t index(u32 block) const {
    return std::find_if(blocks.begin(), blocks.end(),
                        [&](const Block& b) { return b.address == block; }) -
           blocks.begin();
  }
  u32 stamp() const { return used_info(owner & 0xF, next_class & 0x3F); }

  // Merges each run of free blocks into its lowest one, which keeps its own info word. The inner
  // loop repeats on the same index because the block just grown may touch another free one. The
  // sentinel is not in the list and so can never be absorbed.
  void coalesce() {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      while (tag_of(blocks[i].info) == 0 && i + 1 < blocks.size() &&
             tag_of(blocks[i + 1].info) == 0) {
        blocks[i].size += 8 + blocks[i + 1].size;
        blocks.erase(blocks.begin() + i + 1);
      }
    }
    needs = false;
  }

  // Walks upward and decides by policy: 0 takes the first block that fits, 1 the highest, 2 the
  // smallest. A fit is either whole (up to seven spare bytes) or a split (eight or more). Failure
  // returns 0 and leaves next_class alone, which delay_free relies on.
  u32 alloc(u32 size, int policy) {
    if (needs) coalesce();
    const u32 need = (size + 3) & ~3u;
    std::optional<std::size_t> exact, split;
    u32 best = 0x800000;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const Block& b = blocks[i];
      if (tag_of(b.info) != 0) continue;
      // The second half covers four to seven spare bytes. Sizes off by one to three bytes,
      // possible after an unrounded shrink, are passed over: 33 bytes do not serve a request for
      // 32.
      if (b.size == need || (b.size >= need + 4 && b.size < need + 8)) {
        if (policy != 1) return take(i);
        exact = i;
      } else if (b.size >= need + 8) {
        if (policy == 1) {
          split = i;
        } else if (policy == 2) {
          // The strict comparison keeps the lowest of equally small blocks.
          if (b.size < best) split = i, best = b.size;
        } else {
          return bottom(i, need);
        }
      }
    }
    if (policy == 2 && split) return bottom(*split, need);
    // An exact fit wins only when it lies above the last block that could be split; otherwise the
    // higher block is carved.
    if (policy == 1 && exact && (!split || *split < *exact)) return take(*exact);
    if (policy == 1 && split) return top(*split, need);
    return 0;
  }
  u32 done(u32 block) {
    next_class = 32;
    return block;
  }
  u32 take(std::size_t i) {
    blocks[i].info = stamp();
    return done(blocks[i].address);
  }
  u32 bottom(std::size_t i, u32 need) {
    // The remainder inherits the old info word unchanged. It is copied before the block's own word
    // is stamped for the new owner.
    const Block rest{blocks[i].address + need + 8, blocks[i].size - need - 8, blocks[i].info};
    blocks[i].size = need;
    blocks[i].info = stamp();
    blocks.insert(blocks.begin() + i + 1, rest);
    return done(blocks[i].address);
  }
  u32 top(std::size_t i, u32 need) {
    // Computed from the old size, so it must come before the size is reduced. The stamp also has
    // to be taken before done() resets the class.
    const Block taken{blocks[i].address + blocks[i].size - need, need, stamp()};
    blocks[i].size -= need + 8;
    blocks.insert(blocks.begin() + i + 1, taken);
    return done(taken.address);
  }
  void free(u32 block) {
    Block& b = blocks[index(block)];
    // A protected block leaves the flag untouched too, so no merge is triggered for it.
    if (b.info & kProtected) return;
    b.info = kFreeMark;
    needs = true;
  }
  void delay_free(u32 block, std::int32_t frames) {
    if (frames == 0) return free(block);
    const u32 chosen = next_class;
    // A successful allocation resets the class to 32, so a class chosen earlier is lost to the
    // node. Only the failure path restores it.
    next_class = 51;
    const u32 node = alloc(12, 1);
    if (!node) {
      next_class = chosen;
      return free(block);
    }
    delayed.insert(delayed.begin(), {node, block, frames});
  }
  void update() {
    for (std::size_t i = 0; i < delayed.size();) {
      // Tests first and lowers afterwards: with frames at 1 this update leaves 0 and the next one
      // frees.
      if (delayed[i].frames-- != 0) {
        ++i;
        continue;
      }
      // Copied because the erase destroys the element while its node still has to be freed. The
      // index stays put, as the next entry moves into this slot.
      const Node n = delayed[i];
      free(n.data);
      delayed.erase(delayed.begin() + i);
      free(n.node);
    }
  }
  void flush() {
    while (!delayed.empty()) {
      const Node n = delayed.front();
      free(n.data);
      delayed.erase(delayed.begin());
      free(n.node);
    }
  }
  // `old_info` is the word the new first header lands on, whose caller and protection bits stay.
  void move_start(u32 start, u32 old_info) {
    for (const Block& b : std::vector<Block>(blocks)) free(b.address);
    start &= ~3u;
    // Landing on an old header, the word is what the frees and the merge left there.
    auto landed = [&] {
      for (const Block& b : blocks) {
        if (b.address - 4 == start + 4) old_info = b.info;
        if (b.address - 8 == start + 4) old_info = b.address + b.size + 8;
      }
    };
    // Looked up once before the merge, for headers it will absorb but whose words remain in
    // memory, and once after it, for surviving headers whose link has changed.
    landed();
    if (needs) coalesce();
    landed();
    const Block& first = blocks.front();
    const u32 next = tag_of(first.info) == 0 ? first.address + first.size + 8 : first.address;
    if (tag_of(first.info) == 0) blocks.erase(blocks.begin());
    // The size is the space from the new data at start + 8 to the next header at next - 8. The
    // mask 0x021FFFFF keeps caller and protection bits and clears the tag, so the block counts as
    // free.
    blocks.insert(blocks.begin(),
                  {start + 8, next - start - 16, (old_info & 0x021FFFFF) | (33u << 26)});
    delayed.clear();
  }
  // The lowest block that a move of the start keeps (a protected one), or the end.
  u32 lowest_kept(u32 end) const {
    for (const Block& b : blocks) {
      if (b.info & kProtected) return b.address;
    }
    return end;
  }
  void shrink(u32 block, u32 size) {
    const std::size_t i = index(block);
    // A tail is therefore cut only if it holds more than eight bytes besides its header.
    if (size + 16 >= blocks[i].size) return;
    const Block tail{block + size + 8, blocks[i].size - size - 8, kFreeMark};
    blocks[i].size = size;
    blocks.insert(blocks.begin() + i + 1, tail);
    needs = true;
  }
};

TEST_F(Heap, ALongRandomRunMatchesTheModelAtEveryStep) {
  Model model;
  model.blocks = chain();
  // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing step
  // number can be reproduced.
  std::mt19937 random(20261218);
  // Chooses among the model's blocks, not the heap's, and draws a random number only if there is a
  // candidate.
  auto pick = [&](auto&& usable) -> std::optional<u32> {
    std::vector<u32> candidates;
    for (const Block& b : model.blocks) {
      if (usable(b)) candidates.push_back(b.address);
    }
    if (candidates.empty()) return std::nullopt;
    return candidates[random() % candidates.size()];
  };
  // Blocks the queue's own nodes live in are not the test's to touch.
  auto not_a_node = [&](const Block& b) {
    return std::none_of(model.delayed.begin(), model.delayed.end(),
                        [&](const Model::Node& n) { return n.node == b.address; });
  };
  // Nor are blocks waiting in the queue: freed early and reused, their delayed free would
  // free someone else's block.
  auto not_queued = [&](const Block& b) {
    return std::none_of(model.delayed.begin(), model.delayed.end(),
                        [&](const Model::Node& n) { return n.data == b.address; });
  };
  // Includes free and queued blocks, so protection can land on a block whose delayed free is
  // pending; that free then does nothing while its node is still released.
  auto any_block = [&](const Block& b) { return not_a_node(b); };
  auto used_block = [&](const Block& b) {
    return tag_of(b.info) != 0 && not_a_node(b) && not_queued(b);
  };

  call(kHeapSetQuiet, 1);  // large requests may fail and return 0
  std::string last;
  for (int step = 0; step < 40000; ++step) {
    // A percentage from 0 to 99. The bounds below give allocations 36 of 100 steps, frees 24,
    // delayed frees 12 and updates 11.
    const u32 op = random() % 1000 / 10;
    char text[96];
    if (random() % 1000 == 0 && model.lowest_kept(kEnd) > 0x8006F000 + 32) {
      const u32 kept = model.lowest_kept(kEnd);
      // Stays at least 25 bytes below the kept block, so both headers fit with room between them.
      // The condition above keeps the modulus positive.
      const u32 start = 0x8006F000 + random() % (kept - 24 - 0x8006F000);
      snprintf(text, sizeof text, "move start %x", start);
      // Read before the call, which overwrites this word with the new first header.
      const u32 old_info = word((start & ~3u) + 4);
      call(kHeapMoveStart, start);
      model.move_start(start, old_info);
    } else if (op < 36) {
      // Mostly small sizes, to create many splits and merges. The rare range up to 0x200000
      // exceeds the whole heap of 0x18C500 bytes and so reaches the failure path.
      const u32 size = random() % 500 == 0 ? random() % 0x200000
                       : random() % 4 == 0 ? random() % 2048
                                           : random() % 96;
      const u32 policy = random() % 3;
      snprintf(text, sizeof text, "alloc %u policy %u", size, policy);
      EXPECT_EQ(alloc(size, policy), model.alloc(size, static_cast<int>(policy))) << text;
    } else if (op < 60) {
      if (auto block = pick(used_block)) {
        snprintf(text, sizeof text, "free %x", *block);
        free(*block);
        model.free(*block);
      }
    } else if (op < 66) {
      if (auto block = pick(any_block)) {
        const bool on = random() % 2;
        snprintf(text, sizeof text, "%sprotect %x", on ? "" : "un", *block);
        call(on ? kHeapProtect : kHeapUnprotect, *block);
        Block& b = model.blocks[model.index(*block)];
        b.info = on ? b.info | kProtected : b.info & ~kProtected;
      }
    } else if (op < 78) {
      if (auto block = pick(used_block)) {
        const std::int32_t frames = random() % 4;
        snprintf(text, sizeof text, "delay free %x frames %d", *block, frames);
        call(kHeapDelayFree, *block, frames);
        model.delay_free(*block, frames);
      }
    } else if (op < 89) {
      snprintf(text, sizeof text, "update");
      call(kHeapUpdateDelayed);
      model.update();
    } else if (op < 90) {
      snprintf(text, sizeof text, "flush");
      call(kHeapFlushDelayed);
      model.flush();
    } else if (op < 95) {
      if (auto block = pick(used_block)) {
        const u32 old = model.blocks[model.index(*block)].size;
        // An empty block would make the modulus zero.
        const u32 size = old ? random() % old : 0;  // not rounded, as the game may ask
        snprintf(text, sizeof text, "shrink %x to %u", *block, size);
        call(kHeapShrink, *block, size);
        model.shrink(*block, size);
      }
    } else if (op < 97) {
      snprintf(text, sizeof text, "coalesce");
      call(kHeapCoalesce);
      model.coalesce();
    } else if (op < 99) {
      model.next_class = random() % 64;
      snprintf(text, sizeof text, "class %u", model.next_class);
      call(kHeapSetNextClass, model.next_class);
    } else {
      // Gives 2 to 15. Tag 0 would read as free and tag 1 as the sentinel that ends chain().
      model.owner = 2 + random() % 14;
      snprintf(text, sizeof text, "owner %u", model.owner);
      call(kHeapSetOwnerTag, model.owner);
    }
    const std::string where = "step " + std::to_string(step) + ": " + text + " after " + last;
    last = text;
    // Stops at the first difference, since later steps would only repeat the damage.
    ASSERT_EQ(chain(), model.blocks) << where;
    ASSERT_EQ(half(kNextClass), model.next_class) << where;
    ASSERT_EQ(word(kNeedsCoalescing), model.needs ? 1u : 0u) << where;
    std::vector<Model::Node> queued;
    // Follows the links in the nodes themselves; the limit ends the walk if they form a loop.
    for (u32 node = word(kDelayedHead); node && queued.size() < 10000; node = word(node)) {
      queued.push_back({node, word(node + 4), static_cast<std::int32_t>(word(node + 8))});
    }
    ASSERT_EQ(queued, model.delayed) << where;
  }
}

}  // namespace
}  // namespace kernel_heap_test
}  // namespace kernel_test
