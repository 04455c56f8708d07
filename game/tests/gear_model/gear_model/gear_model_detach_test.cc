// Detached copies: the copy in slot 8 (or 9), its own record, node block and trail block beside
// the source's shared tables and files, the part it shows instead of the source, its entry run
// at once; the rejoin that hands the part back and frees it; detach then rejoin leaving the
// heap, the source and the slots as before; and the two cases with no slot and no source.
#include "gear_model_command_fixture.h"

namespace gear_model_test {
namespace gear_model_detach_test {
namespace {

using namespace actor_off;
namespace n_off = node_off;

constexpr u32 kRejoinScript = kScript + 0x100;

class Detach : public CommandTest {
 protected:
  // Entry 3 rejoins and calls the source's entry 2.
  std::vector<Bytes> entries() const override {
    std::vector<Bytes> e = CommandTest::entries();
    e.push_back(kit::Assembler().op(22, 2).bytes());
    return e;
  }
  // Actor 0 runs a detach of node 2's subtree with the entry `arg`, then parks.
  kit::Assembler detach(u8 arg) const {
    kit::Assembler a;
    a.op(21, arg, {2}).label("next").op(0);
    return a;
  }
  // The copy in the slot runs a rejoin with the entry `arg`.
  void rejoin(u32 slot, u8 arg) {
    put(kRejoinScript, kit::Assembler().op(22, arg).op(0).bytes());
    set(actor(slot) + kScriptPc, kRejoinScript);
    call(kRun, {actor(slot), kTweenPool, 0, 1});
  }
  u32 record_of(u32 slot, u32 k, u32 offset) const { return node(slot, k) + offset; }
};

TEST_F(Detach, TheCopyTakesSlotEightThenNineAndNothingWhenBothAreTaken) {
  const u32 s = actor(0);
  // The source's own state, which the copy must not keep.
  set_half(s + kAnimFrame, 5);
  set_half(s + kWaitTag, 3);
  set_byte(s + kAttachActor, 1);
  set_half(s + kWaitTicks, 9);
  set_half(s + kAnchorMode, 2);
  set_byte(s + kShadowLevel, 50);
  // A tween on node 1 (kept by the source) and one on node 3 (in the part: released).
  const u32 kept = pool_entry(0), dropped = pool_entry(1);
  set_byte(kept, 1);
  set_byte(dropped, 1);
  set(record_of(0, 1, n_off::kTweens), kept);
  set(record_of(0, 3, n_off::kTweens + 4), dropped);

  run_script(detach(1));
  const u32 d = actor(8);
  ASSERT_NE(d, 0u);
  EXPECT_EQ(actor(9), 0u);
  EXPECT_EQ(word(s + kScriptPc), kScript + detach(1).at("next"));

  // Its own record.
  EXPECT_EQ(byte(d + kIndex), 8);
  EXPECT_EQ(byte(d + kSourceIndex), 0);
  EXPECT_EQ(shalf(d + kAnimFrame), -1);
  EXPECT_EQ(shalf(d + kWaitTag), -1);
  EXPECT_EQ(byte(d + kAttachActor), 0xFF);
  EXPECT_EQ(shalf(d + kWaitTicks), 0);
  EXPECT_EQ(shalf(d + kAnchorMode), 0);
  EXPECT_EQ(shalf(d + kVramX), -1);
  EXPECT_EQ(byte(d + kOwnsBank), 0);
  EXPECT_EQ(word(d + kGroupBlock), 0u);
  EXPECT_EQ(word(d + kScriptFile), 0u);
  EXPECT_EQ(byte(d + kShadowLevel), 107);
  EXPECT_EQ(byte(d + kSurfaceCount), 0);
  EXPECT_EQ(byte(d + kImageAnimCount), 0);
  // The source's tables and files, shared.
  for (const u32 field : {kModelTable, kEntryTable, kSharedScript, kAnimationTable,
                          kSharedAnimationTable, kSoundTable}) {
    EXPECT_EQ(word(d + field), word(s + field)) << field;
  }
  EXPECT_EQ(half(d + kScale), half(s + kScale));
  // Its entry ran at once: entry 1 raised its signal and parked.
  EXPECT_EQ(word(d + kScriptPc), entry_address(0, 1) + 2);
  EXPECT_EQ(byte(d + kSignal), 1);
  EXPECT_EQ(byte(s + kSignal), 0);
  // Its own trail block.
  EXPECT_NE(word(d + kTrails), 0u);
  EXPECT_NE(word(d + kTrails), word(s + kTrails));
  EXPECT_EQ(shalf(word(d + kTrails)), -1);

  // Its own node block: parents point into it, no tweens, the part shown by it alone.
  const u32 from = nodes(0), to = nodes(8);
  ASSERT_NE(to, from);
  EXPECT_EQ(word(to + n_off::kParent), 0u);
  const u32 parents[] = {0, 0, 1, 2, 1};
  const u8 copy_shows[] = {0, 0, 1, 1, 0};
  for (u32 k = 1; k < kRecords; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(word(node(8, k) + n_off::kParent), parents[k] ? node(8, parents[k]) : 0u);
    EXPECT_EQ(byte(node(8, k) + n_off::kShown), copy_shows[k]);
    EXPECT_EQ(byte(node(0, k) + n_off::kShown), 1 - copy_shows[k]);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(word(node(8, k) + n_off::kTweens + 4 * i), 0u);
    EXPECT_EQ(bytes(node(8, k) + n_off::kModel, n_off::kTweens - n_off::kModel),
              bytes(node(0, k) + n_off::kModel, n_off::kTweens - n_off::kModel));
  }
  EXPECT_EQ(word(record_of(0, 1, n_off::kTweens)), kept);
  EXPECT_EQ(byte(kept), 1);
  EXPECT_EQ(word(record_of(0, 3, n_off::kTweens + 4)), 0u);
  EXPECT_EQ(byte(dropped), 0);

  // The next copy goes to slot 9; with 255 it runs no entry.
  run_script(detach(255));
  ASSERT_NE(actor(9), 0u);
  EXPECT_EQ(byte(actor(9) + kIndex), 9);
  EXPECT_EQ(word(actor(9) + kScriptPc), 0u);
  EXPECT_EQ(byte(actor(9) + kSignal), 0);

  // Both taken: nothing changes and the script goes on.
  const auto heap = heap_in_use();
  const auto source = bytes(s, kBytes);
  const auto block = bytes(from, n_off::kBytes * kRecords);
  const u32 eight = actor(8), nine = actor(9);
  run_script(detach(1));
  EXPECT_EQ(word(s + kScriptPc), kScript + detach(1).at("next"));
  EXPECT_EQ(heap_in_use(), heap);
  EXPECT_EQ(bytes(s, kBytes), source);
  EXPECT_EQ(bytes(from, n_off::kBytes * kRecords), block);
  EXPECT_EQ(actor(8), eight);
  EXPECT_EQ(actor(9), nine);
}

// Detach then rejoin: the heap's blocks, the source's record and node block and slots 8 and 9
// as before; once without entries, once with the copy's entry rejoining and calling the
// source's entry.
TEST_F(Detach, DetachThenRejoinLeavesTheHeapTheSourceAndTheSlotsAsBefore) {
  const u32 s = actor(0);
  const auto heap = heap_in_use();
  const auto block = bytes(nodes(0), n_off::kBytes * kRecords);
  set(s + kScriptPc, kScript + detach(255).at("next"));
  const auto source = bytes(s, kBytes);

  run_script(detach(255));
  ASSERT_NE(actor(8), 0u);
  EXPECT_EQ(byte(node(0, 2) + n_off::kShown), 0);
  rejoin(8, 255);
  EXPECT_EQ(actor(8), 0u);
  EXPECT_EQ(actor(9), 0u);
  EXPECT_EQ(heap_in_use(), heap);
  EXPECT_EQ(bytes(nodes(0), n_off::kBytes * kRecords), block)
      << "the part shown by the source again";
  EXPECT_EQ(bytes(s, kBytes), source) << "no entry called on the source";

  // The copy's entry 3 rejoins at once and calls the source's entry 2, which marks the call.
  set_half(kCurrentMask, 0x0041);
  run_script(detach(3));
  EXPECT_EQ(actor(8), 0u);
  EXPECT_EQ(heap_in_use(), heap);
  EXPECT_EQ(bytes(nodes(0), n_off::kBytes * kRecords), block);
  EXPECT_EQ(shalf(s + kCallMark), 0x0041) << "the source's entry 2 ran";
  EXPECT_EQ(word(s + kScriptPc), kScript + detach(3).at("next"))
      << "and the detach went on after it";
}

// A rejoin whose source slot is empty, or holds the copy itself, frees the copy, calls no
// entry and ends.
TEST_F(Detach, ARejoinWithoutItsSourceFreesTheCopyAndCallsNoEntry) {
  const auto heap = heap_in_use();
  for (const u8 source : {5, 8}) {
    SCOPED_TRACE(int{source});
    run_script(detach(255));
    ASSERT_NE(actor(8), 0u);
    set_byte(actor(8) + kSourceIndex, source);
    const u32 pc0 = word(actor(0) + kScriptPc), pc1 = word(actor(1) + kScriptPc);
    const auto shown = bytes(nodes(0), n_off::kBytes * kRecords);
    clear_calls();
    rejoin(8, 1);
    EXPECT_EQ(actor(8), 0u);
    EXPECT_EQ(word(actor(0) + kScriptPc), pc0);
    EXPECT_EQ(word(actor(1) + kScriptPc), pc1);
    EXPECT_EQ(byte(actor(0) + kSignal), 0);
    EXPECT_EQ(byte(actor(1) + kSignal), 0);
    EXPECT_EQ(bytes(nodes(0), n_off::kBytes * kRecords), shown) << "nothing handed back";
    // Hand the part back by hand, so the heap can be compared.
    for (const u32 k : {2u, 3u}) set_byte(node(0, k) + n_off::kShown, 1);
  }
  EXPECT_EQ(heap_in_use(), heap);
}

}  // namespace
}  // namespace gear_model_detach_test
}  // namespace gear_model_test
