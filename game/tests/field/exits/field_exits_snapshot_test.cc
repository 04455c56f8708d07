// The exit snapshot: its byte layout, its size check, and the field that the two restore passes
// rebuild from it (blocks, actors with their link and boundary, all 1,024 variables, sprites
// replayed to their frame, the party's gears).
#include "field_exits_fixture.h"

namespace field_exits_test {
namespace {

// A record is a 60-byte head of sprite and descriptor state followed by the 312-byte actor; a link
// adds 12 bytes and a boundary 16, in that order.
constexpr u32 kRecordBytes = 372;
// The blocks before the first record take 4 + 56 + 116 + 1024 + 740 + 456 = 2396 bytes, and the
// 1,024 two-byte variables after the last one add 2048.
constexpr u32 kFixedBytes = 4444;
constexpr u32 kLinkBit = 0x80;
// The bit decides, not the pointer: the size test's cases without boundaries still point
// kActorBoundary at memory, yet count 372 bytes an actor.
constexpr u32 kBoundaryBit = 0x1000;

// Tests build a field with fill_field or place_actors, save it, and may then run one or both
// restore passes. The passes are separate entries: kRestoreRecords brings back blocks, actors and
// sprites, and kRestoreAfterLayers then works on the sprites' animations from the same snapshot,
// so a test can run the second alone after a save.
class FieldSnapshotTest : public FieldExitsTest {
 protected:
  // Every saved block gets a pattern of its own, every actor and sprite too; actor 1 carries a
  // link, actor 2 a link and a boundary.
  void fill_field(u32 n) {
    place_actors(n);
    fill(kPanorama, 56, 1);
    fill(kView, 584, 2);
    fill(kAttributes, 1024, 3);
    fill(L::kWork, kWorkBytes, 4);
    // No variable is zero, so one that a restore missed after a wipe shows; the last is 1023 * 3 +
    // 1 = 3070.
    for (u32 v = 0; v < 1024; ++v) set_variable(v, static_cast<u16>(v * 3 + 1));
    set(kDescriptorCount, n + 3);
    for (u32 i = 0; i < n; ++i) {
      const u32 a = actors.actor(i);
      // The pattern covers the whole actor, so the control words are zeroed after it; leftover
      // bits would ask for links, boundaries or sprite handling that the test did not set up.
      fill(a, 312, 10 + i);
      set(a + kActorFlags, 0);
      set(a + kActorLayerFlags, 0);
      set(a + kActorSplitFlags, 0);
      set(a + kActorState, 0);
      set(a + kActorLink, 0);
      set(a + kActorBoundary, 0);
      // 0xFFFF means no alternate sprite file, so the second pass reads none for this actor.
      set_half(a + kActorBlockFile, 0xFFFF);
      set_byte(a + kActorSpriteSource, 0x80);
      set(a + kActorList, 0x80150000 + 0x100 * i);
      if (i >= 1) {
        set(a + kActorSplitFlags, kLinkBit);
        set(a + kActorLink, 0x80140000 + 0x100 * i);
        fill(0x80140000 + 0x100 * i, 12, 40 + i);
      }
      if (i >= 2) {
        set(a + kActorState, kBoundaryBit);
        set(a + kActorBoundary, 0x80141000 + 0x100 * i);
        fill(0x80141000 + 0x100 * i, 16, 50 + i);
      }
      const u32 d = actors.descriptor(i);
      fill(d + kDescriptorRotation, 8, 20 + i);
      set_half(d + kDescriptorFlags, static_cast<u16>(0xA000 + i));
      const u32 s = actors.sprite(i);
      for (u32 k = 0; k < 3; ++k) set(s + 4 * k, 0x1000 * (i + 1) + k);
      set(s + kSpriteFrameBits, (7u << 22) | (5u << 11));
      set(s + kSpriteMotion, 0xFE000000u);  // animation -2
      set(s + kSpriteB0, 0x83);
      set_half(s + kSpriteWord80, static_cast<u16>(0x800 + i));
      set_half(s + kSpriteWord82, static_cast<u16>(0x820 + i));
      set_half(s + kSpriteScale, static_cast<u16>(0x1000 + i));
      const u32 renderer = 0x80142000 + 0x100 * i;
      const u32 sequencer = 0x80143000 + 0x100 * i;
      set(s + kSpriteRenderer, renderer);
      set(s + kSpriteSequencer, sequencer);
      for (u32 k = 0; k < 3; ++k) set_half(renderer + 6 + 2 * k, static_cast<u16>(0x300 + k + i));
      set(sequencer, 0xAAAA0000 + i);
      set(sequencer + 4, 0xBBBB0000 + i);
    }
  }
  // The fresh load's state the restore starts from: actors zeroed but their lists, the blocks and
  // variables cleared.
  void wipe(u32 n) {
    set_bytes(kPanorama, std::vector<u8>(56, 0));
    // Two clears that step over bytes 456 to 467 of the view, because the snapshot does not hold
    // them.
    set_bytes(kView, std::vector<u8>(456, 0));
    set_bytes(kView + 468, std::vector<u8>(116, 0));
    set_bytes(kAttributes, std::vector<u8>(1024, 0));
    set_bytes(L::kWork, std::vector<u8>(kWorkBytes, 0));
    set_bytes(kEventVariables, std::vector<u8>(2048, 0));
    set(kDescriptorCount, 0);
    for (u32 i = 0; i < n; ++i) {
      // The list then gets an address other than the saved one, so that a list left alone can be
      // told from one copied back.
      set_bytes(actors.actor(i), std::vector<u8>(312, 0));
      set(actors.actor(i) + kActorList, 0x80158000 + i);
      set_bytes(actors.descriptor(i) + kDescriptorRotation, std::vector<u8>(10, 0));
    }
  }
  u32 record(u32 i) const {
    // These sizes fit fill_field's actors only: no extras, a link, then a link and a boundary.
    // record(2) is kArea + 2396 + 372 + 384, at offset 3152.
    static constexpr u32 sizes[] = {372, 384, 400, 400, 400};
    u32 r = kArea + 2396;
    for (u32 k = 0; k < i; ++k) r += sizes[k];
    return r;
  }
};

TEST_F(FieldSnapshotTest, LaysOutTheBlocksActorsAndVariables) {
  fill_field(3);
  // The 0xEE filling covers more than the 5600 bytes this snapshot takes (4444 + 372 + 384 + 400),
  // so bytes that the save skips can be seen to keep it.
  set_bytes(kArea, std::vector<u8>(8956, 0xEE));
  set_bytes(kGameInGear, {1, 0, 1});
  call(kSaveSnapshot);
  EXPECT_EQ(byte(kArea), 6);  // the whole count, though only three actors are saved
  EXPECT_EQ(bytes(kArea + 1, 3), std::vector<u8>(3, 0xEE));
  EXPECT_EQ(bytes(kArea + 4, 56), bytes(kPanorama, 56));
  // The view is saved in two pieces with the tail first: bytes 468 to 583 at offset 60, bytes 0 to
  // 455 at 1940.
  EXPECT_EQ(bytes(kArea + 60, 116), bytes(kView + 468, 116));
  EXPECT_EQ(bytes(kArea + 176, 1024), bytes(kAttributes, 1024));
  EXPECT_EQ(bytes(kArea + 1200, kWorkBytes), bytes(L::kWork, kWorkBytes));
  EXPECT_EQ(bytes(kArea + 1940, 456), bytes(kView, 456));
  // Actor 2: 400 bytes, its link before its boundary, after records of 372 and 384.
  const u32 r = record(2);
  EXPECT_EQ(bytes(r, 8), bytes(actors.descriptor(2) + kDescriptorRotation, 8));
  EXPECT_EQ(word(r + 8), 0xA002u);
  EXPECT_EQ(word(r + 12), 0x3000u);
  EXPECT_EQ(half(r + 28), 0x802);
  EXPECT_EQ(half(r + 30), 5);      // the frame field
  EXPECT_EQ(shalf(r + 32), -2);    // the animation, sign-extended
  EXPECT_EQ(shalf(r + 34), -125);  // b0's first byte, sign-extended
  EXPECT_EQ(half(r + 36), 7);      // the frame position
  EXPECT_EQ(word(r + 40), 0xAAAA0002u);
  EXPECT_EQ(word(r + 44), 0xBBBB0002u);
  EXPECT_EQ(half(r + 48), 0x302);
  EXPECT_EQ(half(r + 52), 0x304);
  EXPECT_EQ(half(r + 54), 0x1002);
  EXPECT_EQ(half(r + 56), 0x822);
  EXPECT_EQ(bytes(r + 24, 4), std::vector<u8>(4, 0xEE));  // the gaps keep what they held
  EXPECT_EQ(bytes(r + 60, 312), bytes(actors.actor(2), 312));
  EXPECT_EQ(bytes(r + 372, 12), bytes(0x80140200, 12));
  EXPECT_EQ(bytes(r + 384, 16), bytes(0x80141200, 16));
  const u32 variables = r + 400;
  EXPECT_EQ(bytes(variables, 2048), bytes(kEventVariables, 2048));
  // The cursor is left one past the last byte written, so the cursor minus kArea is the snapshot's
  // size.
  EXPECT_EQ(word(kCursor), variables + 2048);
  EXPECT_EQ(word(kPartyInGear), 1u);
  EXPECT_EQ(word(kPartyInGear + 4), 0u);
  EXPECT_EQ(word(kPartyInGear + 8), 1u);
  EXPECT_EQ(count_calls(kCallConsolePrintf), 0u);  // no monitor, no size line
}

TEST_F(FieldSnapshotTest, WithoutActorsHoldsTheFixedBlocksAndVariables) {
  fill_field(0);
  set(kMonitorAbsent, 0);
  call(kSaveSnapshot);
  EXPECT_EQ(word(kCursor) - kArea, kFixedBytes);
  EXPECT_EQ(bytes(kArea + 2396, 2048), bytes(kEventVariables, 2048));
  // With a monitor the size is printed in decimal and hexadecimal.
  const auto printed = calls({kCallConsolePrintf});
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(memory + printed[0].args[0]), "SAVESIZE=%d %x\n");
  EXPECT_EQ(printed[0].args[1], kFixedBytes);
  EXPECT_EQ(printed[0].args[2], kFixedBytes);
}

// The area ends where the sound driver's and the mode kernel's globals begin: a snapshot that
// would run past it writes nothing and stops the game with its size.
TEST_F(FieldSnapshotTest, OneThatWouldNotFitWritesNothingAndStops) {
  struct Case {
    u32 actors;
    bool boundaries;
    u32 bytes;
    bool fits;
  };
  // Each pair straddles the 32816-byte limit by one actor. Plain records: 4444 + 76 * 372 = 32716
  // fits, while 77 make 33088. With boundaries a record is 388 bytes: 73 make 32768, 74 make
  // 33156.
  for (const Case& c : {Case{76, false, kFixedBytes + 76 * kRecordBytes, true},
                        Case{77, false, kFixedBytes + 77 * kRecordBytes, false},
                        Case{73, true, kFixedBytes + 73 * 388, true},
                        Case{74, true, kFixedBytes + 74 * 388, false}}) {
    SCOPED_TRACE(c.actors);
    place_actors(c.actors);
    for (u32 i = 0; i < c.actors; ++i) {
      set(actors.actor(i) + kActorState, c.boundaries ? kBoundaryBit : 0);
      set(actors.actor(i) + kActorBoundary, kAttributes);
    }
    set_bytes(kArea, std::vector<u8>(kAreaBytes, 0xEE));
    clear_calls();
    const auto result = run(kSaveSnapshot);
    if (c.fits) {
      EXPECT_TRUE(result.has_value());
      EXPECT_EQ(word(kCursor) - kArea, c.bytes);
      continue;
    }
    EXPECT_FALSE(result.has_value());
    // The size has to be worked out before the first byte is written; a check made along the way
    // would leave part of the area changed.
    EXPECT_EQ(bytes(kArea, kAreaBytes), std::vector<u8>(kAreaBytes, 0xEE));
    const auto printed = calls({kCallConsolePrintf});
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(memory + printed[0].args[0]),
                 "Field snapshot of %d bytes does not fit its %d-byte area\n");
    EXPECT_EQ(printed[0].args[1], c.bytes);
    EXPECT_EQ(printed[0].args[2], kAreaBytes);
  }
}

TEST_F(FieldSnapshotTest, RestoreBringsBackBlocksActorsAndEveryVariable) {
  fill_field(3);
  call(kSaveSnapshot);
  const std::vector<u8> view_then = bytes(kView, 584);
  const std::vector<u8> work_then = bytes(L::kWork, kWorkBytes);
  const std::vector<u8> variables_then = bytes(kEventVariables, 2048);
  std::vector<std::vector<u8>> actors_then;
  for (u32 i = 0; i < 3; ++i) actors_then.push_back(bytes(actors.actor(i), 312));
  wipe(3);
  set_bytes(kView + 456, std::vector<u8>(12, 0x5A));  // the saved view is not kept
  clear_calls();
  call(kRestoreRecords);
  EXPECT_EQ(word(kDescriptorCount), 6u);
  EXPECT_EQ(bytes(kView, 456), std::vector<u8>(view_then.begin(), view_then.begin() + 456));
  EXPECT_EQ(bytes(kView + 456, 12), std::vector<u8>(12, 0x5A));
  EXPECT_EQ(bytes(kView + 468, 116), std::vector<u8>(view_then.begin() + 468, view_then.end()));
  EXPECT_EQ(bytes(L::kWork, kWorkBytes), work_then);
  EXPECT_EQ(bytes(kEventVariables, 2048), variables_then);  // all 1,024, the upper half too
  for (u32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    std::vector<u8> expected = actors_then[i];
    std::vector<u8> now = bytes(actors.actor(i), 312);
    EXPECT_EQ(word(actors.actor(i) + kActorList), 0x80158000 + i);  // the fresh list stays
    // These three pointers are zeroed on both sides before the comparison: the list is kept from
    // the fresh load, and the link and boundary point at new blocks.
    for (u32 k : {kActorList, kActorLink, kActorBoundary}) {
      std::fill(expected.begin() + k, expected.begin() + k + 4, 0);
      std::fill(now.begin() + k, now.begin() + k + 4, 0);
    }
    EXPECT_EQ(now, expected);
    EXPECT_EQ(half(actors.descriptor(i) + kDescriptorFlags), 0xA000 + i);
  }
  // Fresh link and boundary blocks with the saved bytes.
  const u32 link = word(actors.actor(2) + kActorLink);
  const u32 boundary = word(actors.actor(2) + kActorBoundary);
  EXPECT_GE(link, kHeap);
  // The original block still holds its pattern, since wipe leaves it alone, so it serves as the
  // expected bytes.
  EXPECT_EQ(bytes(link, 12), bytes(0x80140200, 12));
  EXPECT_EQ(bytes(boundary, 16), bytes(0x80141200, 16));
  EXPECT_EQ(word(actors.actor(0) + kActorLink), 0u);  // no link saved, none made
  // One sprite per actor from the map's sprite set 0.
  EXPECT_EQ(count_calls(kCallCreateSprite), 3u);
}

TEST_F(FieldSnapshotTest, RestoreWithoutActorsReadsNoRecords) {
  fill_field(0);
  call(kSaveSnapshot);
  const std::vector<u8> variables_then = bytes(kEventVariables, 2048);
  wipe(0);
  clear_calls();
  call(kRestoreRecords);
  call(kRestoreAfterLayers);
  EXPECT_EQ(bytes(kEventVariables, 2048).size(), 2048u);
  EXPECT_EQ(bytes(kEventVariables + 32, 2048 - 32),
            std::vector<u8>(variables_then.begin() + 32, variables_then.end()));
  EXPECT_EQ(variable(8), 0);  // variable 8 (offset 16) is cleared after the restore
  // With no actors saved, the two passes do no sprite work, yet the party's members are still
  // stored once between them.
  EXPECT_EQ(count_calls(kCallCreateSprite), 0u);
  EXPECT_EQ(count_calls(kCallStartAnimation), 0u);
  EXPECT_EQ(count_calls(kCallRebuildMatrix), 0u);
  EXPECT_EQ(count_calls(kCallStorePartyMembers), 1u);
}

TEST_F(FieldSnapshotTest, SpritesCreatedFromTheirSourceWithTheSequencerKind) {
  fill_field(2);
  set(kViewSprites, 0x80144000);
  set(0x80144000 + 4 + 4 * 3, 0x40);  // set 3 at +0x40
  set(kPartySpriteBlocks + 4, 0x80145000);
  const u32 a0 = actors.actor(0);
  set_byte(a0 + kActorSpriteSource, 0x83);
  set_byte(a0 + kActorSpriteSlot, 9);
  set(a0 + kActorLayout, (2u << 28) | (0x155u << 19) | (0x2AAu << 9) | 0x123u);
  set(a0 + kActorSplitFlags, 0x1B);
  set(a0 + kActorState, (0x3FFu << 18) | (2u << 16));
  const u32 a1 = actors.actor(1);
  set_byte(a1 + kActorSpriteSource, 1);
  set_byte(a1 + kActorSpriteSlot, 0);
  set(a1 + kActorState, (0x155u << 18) | (1u << 16));
  set(a1 + kActorSplitFlags, 0);
  set(a1 + kActorLayout, 0x1FFu);
  call(kSaveSnapshot);
  for (u32 i = 0; i < 2; ++i) set(actors.sprite(i) + kSpriteSequencer, 0);
  clear_calls();
  call(kRestoreRecords);
  const auto created = calls({kCallCreateSprite});
  ASSERT_EQ(created.size(), 2u);
  // The last word packs the layout's field at bit 28 (2), the low four split flags (0x1B gives
  // 0xB) at bit 4, the fifth flag at bit 8 and the source byte at bit 16. The address is the set
  // table plus set 3's offset, 0x80144000 + 0x40.
  EXPECT_EQ(created[0],
            logged(kCallCreateSprite, {0, 9, 0x80144040, 2 | 0xB << 4 | 1 << 8 | 0x83 << 16}));
  EXPECT_EQ(created[1], logged(kCallCreateSprite, {1, 0, 0x80145000, 0 | 1 << 16}));
  // The second argument is the two-bit field at bit 16 of the actor's state plus one: 2 gives 3,
  // and 1 gives 2.
  EXPECT_EQ(calls({kCallSequencerBuffer}),
            (std::vector<Call>{logged(kCallSequencerBuffer, {actors.sprite(0), 3}),
                               logged(kCallSequencerBuffer, {actors.sprite(1), 2})}));
  // The sequencer's word at +24 leads to the record. Its halfword at 4 comes from the ten state
  // bits from bit 18, and those at 6, 8 and 10 from the layout's bits 0 to 8, 9 to 18 and 19 to
  // 27.
  const u32 record0 = word(word(actors.sprite(0) + kSpriteSequencer) + 24);
  EXPECT_EQ(half(record0 + 4), 0x3FF);
  EXPECT_EQ(half(record0 + 6), 0x123);
  EXPECT_EQ(half(record0 + 8), 0x2AA);
  EXPECT_EQ(half(record0 + 10), 0x155);
  const u32 record1 = word(word(actors.sprite(1) + kSpriteSequencer) + 24);
  EXPECT_EQ(half(record1 + 4), 0x155);
  EXPECT_EQ(half(record1 + 6), 0x1FF);
}

// The second pass replays each sprite's animation to its saved frame position, then puts its
// position and sequencer words back.
TEST_F(FieldSnapshotTest, SecondPassReplaysSpritesToTheirFrame) {
  fill_field(3);
  set(actors.sprite(1) + kSpriteFrameBits, 3u << 22);
  call(kSaveSnapshot);
  const u32 s0 = actors.sprite(0);
  // Fresh sprites at frame position 4; the saved positions are 7, 0 and 7.
  for (u32 i = 0; i < 3; ++i) {
    const u32 s = actors.sprite(i);
    set(s + kSpriteFrameBits, 4u << 22);
    for (u32 k = 0; k < 3; ++k) set(s + 4 * k, 0);
    set(s + 12, 1);  // speed_x
    set(s + 16, 0);
    set(s + 20, 0);
    set(s + 28, 0);
  }
  set(actors.sprite(2) + kSpriteFrameBits, 7u << 22);  // already there: not ticked
  set(kFrameSkip, 5);
  set(actors.sprite(1) + kSpriteSequencer, 0x80143100);
  set(0x80143100, 0);
  clear_calls();
  call(kRestoreAfterLayers);
  // 4 to 7 is three ticks; 4 round to 3 is sixty-three; one already at 7 is not ticked.
  std::vector<Call> ticks(3, logged(kCallVmTick, {s0}));
  // The tick count is the forward distance in a six-bit position: (7 - 4) & 63 = 3 and (3 - 4) &
  // 63 = 63. A replay only ticks forward, so a saved position behind the current one means going
  // round.
  ticks.insert(ticks.end(), 63, logged(kCallVmTick, {actors.sprite(1)}));
  EXPECT_EQ(calls({kCallVmTick}), ticks);
  EXPECT_EQ(sword(s0), 0x1000);  // the saved position, not the replayed one
  EXPECT_EQ(sword(s0 + 8), 0x1002);
  // This sequencer word was zeroed after the save, so 0xAAAA0001 can only have come from the
  // record.
  EXPECT_EQ(word(0x80143100), 0xAAAA0001u);
  EXPECT_EQ(word(kFrameSkip), 5u);
  EXPECT_EQ(calls({kCallStartAnimation})[0], logged(kCallStartAnimation, {s0, u(-2)}));
  EXPECT_EQ(half(s0 + kSpriteWord80), 0x800);
  EXPECT_EQ(byte(s0 + kSpriteB0), 0x83);
  EXPECT_EQ(calls({kCallRebuildMatrix}).size(), 3u);
}

// A sprite is not replayed when its animation is frozen (layer flag 0x1000000), or when the map
// pairs party and gears and the saved riding state differs from the current one. In the changed
// case the snapshot says 1 while the game says 0; with the pairing word at 0 the same difference
// is ignored.
TEST_F(FieldSnapshotTest, SecondPassSkipsAndRestartsByTheActorsState) {
  struct Case {
    const char* name;
    u32 layer_flags;
    u32 flags;
    s32 party_in_gears;
    u8 in_gear_then;
    bool replayed;
  };
  for (const Case& c :
       {Case{"plain", 0, 0, 0, 0, true}, Case{"frozen animation", 0x1000000, 0, 0, 0, false},
        Case{"party changed gears", 0, 0x200, 1, 1, false},
        Case{"party kept its gears", 0, 0x400, 1, 0, true},
        Case{"gears changed, not a pairing map", 0, 0x200, 0, 1, true}}) {
    SCOPED_TRACE(c.name);
    fill_field(1);
    const u32 a = actors.actor(0);
    set(a + kActorLayerFlags, c.layer_flags);
    set(a + kActorFlags, c.flags);
    set(L::kWork + 496, u(c.party_in_gears));
    set(L::kWork, 0);
    // The game has everyone on foot. The case's own riding state replaces the saved word only
    // after the save, which would otherwise overwrite it with these zeros.
    set_bytes(kGameInGear, {0, 0, 0});
    call(kSaveSnapshot);
    set(kPartyInGear, c.in_gear_then);
    set(actors.sprite(0) + kSpriteFrameBits, 7u << 22);
    clear_calls();
    call(kRestoreAfterLayers);
    EXPECT_EQ(count_calls(kCallStartAnimation), c.replayed ? 1u : 0u);
    EXPECT_EQ(count_calls(kCallDistortionStart), 0u);
  }
}

TEST_F(FieldSnapshotTest, AlternateSpriteFileIsReadAndRestartsItsAnimation) {
  fill_field(2);
  set_half(actors.actor(1) + kActorBlockFile, 77);
  set_half(actors.actor(1) + kActorAnimationOverride, 12);
  set(L::kWork, 1);  // the distortion was running
  call(kSaveSnapshot);
  set(kAlignedFileSize, 0x800);
  clear_calls();
  call(kRestoreAfterLayers);
  const u32 block = word(actors.actor(1) + kActorBlock);
  EXPECT_EQ(calls({kCallHeapAlloc})[0], logged(kCallHeapAlloc, {0x808, 0, block}));
  EXPECT_EQ(calls({kCallReadFile}), std::vector<Call>{logged(kCallReadFile, {77, block, 0, 128})});
  EXPECT_EQ(calls({kCallAlternateResource}),
            std::vector<Call>{logged(kCallAlternateResource, {actors.sprite(1), block})});
  // The actor with the alternate file starts its override, 12, in place of the saved -2 that actor
  // 0 still gets.
  EXPECT_EQ(calls({kCallStartAnimation})[1], logged(kCallStartAnimation, {actors.sprite(1), 12}));
  EXPECT_EQ(calls({kCallStartAnimation})[0],
            logged(kCallStartAnimation, {actors.sprite(0), u(-2)}));
  EXPECT_EQ(calls({kCallDistortionStart}), std::vector<Call>{logged(kCallDistortionStart, {1})});
}

// A member in a gear shows its stand-in's model; one on foot keeps its own.
TEST_F(FieldSnapshotTest, PartyInGearsSwapModelsWithTheirStandIns) {
  fill_field(4);
  set(L::kWork + 496, 1);
  call(kSaveSnapshot);
  for (u32 k = 0; k < 3; ++k) set(kPartyActors + 4 * k, 255);
  set(kPartyActors, 0);
  set(kPartyStandIns, 2);
  set(kPartyActors + 4, 1);
  set(kPartyStandIns + 4, 3);
  set_bytes(kGameInGear, {1, 0, 0});
  call(kRestoreRecords);
  // The word at +4 of a descriptor is its sprite, so actors 0 and 2 have traded models.
  EXPECT_EQ(word(actors.descriptor(0) + 4), actors.sprite(2));
  EXPECT_EQ(word(actors.descriptor(2) + 4), actors.sprite(0));
  EXPECT_EQ(word(actors.actor(2)) & 0x700, 0x200u);
  // The saved flags were 0xA002, without bit 0x20, so the restore added it.
  EXPECT_EQ(half(actors.descriptor(2) + kDescriptorFlags) & 0x20, 0x20);
  EXPECT_EQ(word(actors.descriptor(1) + 4), actors.sprite(1));
  EXPECT_EQ(word(actors.actor(3)) & 0x700, 0x400u);
}

}  // namespace
}  // namespace field_exits_test
