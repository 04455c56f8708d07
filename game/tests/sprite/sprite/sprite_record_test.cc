// The sprite record: the block sprite_create lays out, construction in and out of battle, the
// defaults, the buffers and their freeing, and the setters.
#include "sprite_fixture.h"
#include "tests/shared/host/heap_blocks.h"

namespace sprite_test {
namespace {

// Five parts per sprite is the default because the creation test derives its buffer size from it.
// The first script shows a frame and then ends with 0x80, the second only stops with 0x8E.
AnimationResource two_animations(u16 part_count = 5) {
  AnimationResource r;
  r.animations = {{0x0000, {{1}}, {0x03, 0x80}}, {0x0000, {{2}}, {0x8E}}};
  r.frames = {{0x01, {0x00, 0, 0}}, {0x01, {0x00, 0, 0}}};
  r.part_count = part_count;
  return r;
}

class SpriteRecord : public SpriteTest {
 protected:
  // Takes a view of the module's memory anew on each call, so blocks taken or freed by the routine
  // just called show up in the list.
  std::vector<u32> used() {
    auto ram = module.memory();
    return heap_test::used_blocks(ram);
  }
  // The word 8 bytes before a block links to where the next block's data starts. Subtracting the
  // block and the next 8-byte header leaves the size: a block at 0x1000 with link 0x1080 holds
  // 0x80 - 8 = 120 bytes.
  u32 block_bytes(u32 block) const { return word(block - 8) - block - 8; }
};

TEST_F(SpriteRecord, CreateLaysOutOneBlockAndStartsAnimationZero) {
  const auto r = place(two_animations());
  const u32 s = create(r.base, 16, 480, 640, 256);
  // Only two heap blocks exist after creation: the sprite itself, with its renderer, sequencer,
  // image record and group entries inside it, and the separate part buffer. A further allocation
  // anywhere in creation fails here.
  ASSERT_EQ(used(), (std::vector<u32>{s, word(s + off::kBlockRenderer + off::kParts)}));
  EXPECT_EQ(half(s + off::kSize), off::kBlockBytes);
  EXPECT_EQ(renderer(s), s + off::kBlockRenderer);
  EXPECT_EQ(word(s + off::kSequencer), s + off::kBlockSequencer);
  EXPECT_EQ(image(s), s + off::kBlockImage);
  const u32 ren = renderer(s);
  EXPECT_EQ(word(ren + off::kEntries), s + off::kBlockEntries);
  EXPECT_EQ(word(ren + off::kNextPending), 0u);
  const u32 parts = word(ren + off::kParts);
  // The renderer keeps two part list pointers side by side, and both start on the same buffer, so
  // there is one allocation to free, not two.
  EXPECT_EQ(word(ren + off::kParts + 4), parts);
  // The resource's part count times 24 bytes per part, 120 in all.
  EXPECT_EQ(block_bytes(parts), 5u * 24);
  EXPECT_EQ(word(s + off::kBlock), s);
  // The image record: the positions given, the resource's three pieces.
  const u32 im = image(s);
  EXPECT_EQ(shalf(im + off::kTextureX), 640);
  EXPECT_EQ(shalf(im + off::kTextureY), 256);
  EXPECT_EQ(shalf(im + off::kPaletteX), 16);
  EXPECT_EQ(shalf(im + off::kPaletteY), 480);
  EXPECT_EQ(word(im + off::kCells), r.frame_table);
  EXPECT_EQ(word(im + off::kPalettes), r.palettes);
  EXPECT_EQ(word(im + off::kAnimationTable), r.animation_table);
  EXPECT_EQ(word(s + off::kAnimations), r.base);
  EXPECT_EQ(word(s + off::kResourceBlock), r.base);
  EXPECT_EQ(word(s + off::kFrameBytes), r.frame_bytes);
  // Drawn as parts, its palette due, scale 1.0 in the sprite and its renderer.
  const u32 render = word(s + off::kRender);
  EXPECT_EQ(render & 3, 1u);
  EXPECT_EQ(render & (1u << 30), 1u << 30);
  EXPECT_EQ(shalf(s + off::kScale), 4096);
  for (u32 axis : {off::kScaleX, off::kScaleY, off::kScaleZ}) EXPECT_EQ(shalf(ren + axis), 4096);
  EXPECT_EQ((word(s + off::kFlags) >> 13) & 15, 0u);
  // Animation 0 started: its script next, one tick away, no frame yet, stack empty.
  EXPECT_EQ(script(s), r.scripts[0]);
  EXPECT_EQ(word(s + off::kAnimation), r.entries[0]);
  EXPECT_EQ(word(s + off::kFrameTable), r.facing_tables[0][0]);
  EXPECT_EQ(countdown(s), 1);
  EXPECT_EQ(stack_top(s), 16);
  EXPECT_EQ(frame_index(s), 63u);
  EXPECT_EQ(state(s), 2u);
  EXPECT_EQ(frame_bits(s) & 1, 1u);  // the sequencer is the sprite's own
  EXPECT_EQ(word(s + off::kBlockSequencer + off::kSeqPages), 0u);
}

TEST_F(SpriteRecord, ConstructionTakesThePaletteBankAndTheBattleSequencer) {
  const auto r = place(two_animations());
  struct Case {
    u8 in_battle;
    u32 bank;
    u32 owned;
  };
  // Bank 0x13 is wider than its four-bit field and must come out as 3, while 0x0C fits and stays
  // 12. The owned flag is the inverse of being in battle.
  for (const Case c : {Case{0, 0x13, 1}, Case{1, 0x0C, 0}}) {
    const u32 s = kRecords;
    // Construction works on storage the caller supplies. The filler 0x77 makes a field that was
    // cleared distinguishable from one that was left alone, which the page table check in battle
    // relies on.
    fill(s, off::kBlockBytes, 0x77);
    set_half(s + off::kGravityScale, 4096);
    set_byte(kInBattle, c.in_battle);
    set(kPaletteBank, c.bank);
    EXPECT_EQ(call(kConstruct, {s, r.base, 0, 0, 0, 0}), s);
    const u32 render = word(s + off::kRender);
    EXPECT_EQ((render >> 16) & 15, c.bank & 15) << c.bank;
    // The bank is written twice, to bits 16-19 and again to bits 20-23, so both copies have to
    // agree.
    EXPECT_EQ((render >> 20) & 15, c.bank & 15) << c.bank;
    EXPECT_EQ(frame_bits(s) & 1, c.owned);
    const u32 q = s + off::kBlockSequencer;
    if (c.in_battle) {
      EXPECT_EQ(word(q + off::kSeqWord8), 0u);
      EXPECT_EQ(half(q + off::kSeqValue), 0u);
      EXPECT_EQ(word(q + off::kSeqPages), 0x77777777u);  // a battle sprite's table is not its own
    } else {
      EXPECT_EQ(word(q + off::kSeqPages), 0u);
    }
  }
}

// Every field the reset writes, at its offset; every other byte of the block stays.
TEST_F(SpriteRecord, ResetDefaultsWritesItsFieldsAndNothingElse) {
  struct Case {
    s16 gravity_scale;
    s32 frame_skip;
    s32 gravity;
  };
  // Gravity starts at 16384, times the gravity scale with 4096 as 1.0, times the square of frame
  // skip plus one. For scale 2048 and skip 2 that is 16384 * 0.5 * 9 = 73728.
  for (const Case c : {Case{4096, 0, 16384}, Case{8192, 1, 131072}, Case{-4096, 0, -16384},
                       Case{2048, 2, 73728}}) {
    const u32 s = kRecords;
    fill(s, off::kBlockBytes, 0xA5);
    set_half(s + off::kGravityScale, static_cast<u16>(c.gravity_scale));
    set(kFrameSkip, u(c.frame_skip));
    // Copied after the gravity scale is stored, so that input counts as a byte the reset must
    // leave as it is.
    auto expected = bytes(s, off::kBlockBytes);
    auto put = [&](u32 at, u32 v, u32 n) {
      // Lays the value out low byte first, as the console stores it, so n may be 1, 2 or 4.
      for (u32 i = 0; i < n; ++i) expected[at + i] = static_cast<u8>(v >> 8 * i);
    };
    for (u32 at : {off::kRender, off::kFlags, off::kFrameBits, off::kB0, off::kScript, off::kParent,
                   off::kResourceBlock, off::kCallback, off::kBlock, off::kSoundBank})
      put(at, 0, 4);
    for (u32 at :
         {off::kRate, off::kDepthBias, off::kDirection, off::kFrame, off::kFacing, off::kGround})
      put(at, 0, 2);
    put(off::kColourFlags, 0x2D, 1);
    // Puts 256 in the field that starts at bit 7 and leaves the top byte 0, where the animation
    // number is kept.
    put(off::kMotion, 256u << 7, 4);
    put(off::kGravity, u(c.gravity), 4);
    put(off::kStackTop, 16, 1);
    call(kResetDefaults, {s});
    EXPECT_EQ(bytes(s, off::kBlockBytes), expected) << c.gravity_scale << " " << c.frame_skip;
  }
}

TEST_F(SpriteRecord, DestroyFreesThePartsTheOwnedPageTableAndTheBlock) {
  const auto r = place(two_animations());
  const auto before = used();
  // The owned pass has to come first: the other one leaves its page table in the heap, and the
  // list of blocks to compare with is taken just once, before the loop.
  for (const bool owned : {true, false}) {
    const u32 s = create(r.base);
    // Three entries of four bytes each, hence the 12 bytes below.
    call(kAllocSequencerBuffer, {s, 3});
    const u32 table = word(s + off::kBlockSequencer + off::kSeqPages);
    EXPECT_EQ(block_bytes(table), 12u);
    EXPECT_EQ(shalf(table), 512);  // entry 0: the image's texture position
    EXPECT_EQ(shalf(table + 2), 0);
    // Bit 0 of the frame bits says whether the page table belongs to the sprite. Clearing it by
    // hand makes destruction leave the table alone.
    if (!owned) set(s + off::kFrameBits, frame_bits(s) & ~1u);
    // A requested frame links the sprite into the pending list. Destruction must unlink it, or the
    // list would go on pointing into a freed block.
    call(kRequestFrame, {s, 1});
    ASSERT_EQ(word(kPendingList), s);
    call(kDestroy, {s});
    EXPECT_EQ(word(kPendingList), 0u);
    auto expected = before;
    if (!owned) expected.push_back(table);
    EXPECT_EQ(used(), expected) << owned;
  }
}

TEST_F(SpriteRecord, ThePartBufferAndTheGroupEntriesComeFromTheHeap) {
  const auto r = place(two_animations());
  const u32 s = create(r.base);
  const u32 ren = renderer(s);
  call(kReallocParts, {s});
  const u32 parts = word(ren + off::kParts);
  EXPECT_EQ(word(ren + off::kParts + 4), parts);
  // Room for 32 parts of 24 bytes, whatever count the resource gives.
  EXPECT_EQ(block_bytes(parts), 768u);
  // The first part buffer is gone from the list, so the reallocation frees it instead of leaking
  // it.
  EXPECT_EQ(used(), (std::vector<u32>{s, parts}));
  // Entries there already: nothing changes.
  call(kAllocGroupEntries, {s});
  EXPECT_EQ(word(ren + off::kEntries), s + off::kBlockEntries);
  // None yet: a cleared block of 64.
  set(ren + off::kEntries, 0);
  call(kAllocGroupEntries, {s});
  const u32 entries = word(ren + off::kEntries);
  EXPECT_EQ(block_bytes(entries), 64u);
  EXPECT_EQ(bytes(entries, 64), std::vector<u8>(64, 0));
  // The allocation already returned zeros, so the entries are dirtied first to prove that the
  // clearing routine does the work.
  fill(entries, 64, 0x3C);
  call(kClearGroupEntries, {s});
  EXPECT_EQ(bytes(entries, 64), std::vector<u8>(64, 0));
  EXPECT_EQ(word(kPollCount), 8u);  // one pass of the poll point per entry
}

TEST_F(SpriteRecord, ScaleNeedsARendererAndMarksTheMatrixStale) {
  const u32 s = kRecords;
  fill(s, off::kBlockBytes, 0);
  set_half(s + off::kScale, 1234);
  // The record is all zeros, so its renderer pointer is 0 and the call must change nothing,
  // neither the scale nor the flags.
  call(kSetScale, {s, 2048});
  EXPECT_EQ(shalf(s + off::kScale), 1234);
  EXPECT_EQ(word(s + off::kRender), 0u);
  call(kAttachInlineStorage, {s});
  call(kSetScale, {s, u(-2048)});
  EXPECT_EQ(shalf(s + off::kScale), -2048);
  for (u32 axis : {off::kScaleX, off::kScaleY, off::kScaleZ}) {
    EXPECT_EQ(shalf(renderer(s) + axis), -2048);
  }
  // Bit 28 alone is set: it marks the matrix stale, and attaching the storage added no flag of its
  // own.
  EXPECT_EQ(word(s + off::kRender), 1u << 28);
}

TEST_F(SpriteRecord, SmallAccessorsReadAndWriteTheirWidths) {
  const u32 v = kRecords;
  fill(v, 16, 0xEE);
  call(kSetVector, {v, u(-1), 0x12345678, 7});
  EXPECT_EQ(sword(v), -1);
  EXPECT_EQ(word(v + 4), 0x12345678u);
  EXPECT_EQ(word(v + 8), 7u);
  EXPECT_EQ(word(v + 12), 0xEEEEEEEEu);
  // Each argument is cut to its low 16 bits: 0xFFFF8001 is stored as 0x8001, which reads as
  // -32767, and 0x10003 becomes 3.
  call(kSetSvector, {v, 0xFFFF8001u, 2, 0x10003});
  EXPECT_EQ(shalf(v), -32767);
  EXPECT_EQ(half(v + 2), 2);
  EXPECT_EQ(half(v + 4), 3);
  EXPECT_EQ(half(v + 6), 0x1234);  // the last half of the earlier vector stays
  // The frame table's part count: bits 9-14 of its first half-word.
  set_half(v, 0xFFFF);
  EXPECT_EQ(call(kGetPartCount, {v}), 63u);
  set_half(v, 0x0A05);
  EXPECT_EQ(call(kGetPartCount, {v}), 5u);
  // The renderer's reset clears the angles and the first part list only.
  const u32 ren = kRecords + 0x100;
  fill(ren, 84, 0x11);
  call(kResetRenderer, {ren});
  auto expected = std::vector<u8>(84, 0x11);
  // Bytes 0-5 are the three half-word angles and bytes 44-47 the first part list pointer. The
  // second pointer, right after it, must keep its filler.
  for (u32 i = 0; i < 6; ++i) expected[i] = 0;
  for (u32 i = 44; i < 48; ++i) expected[i] = 0;
  EXPECT_EQ(bytes(ren, 84), expected);
}

TEST_F(SpriteRecord, TheFrameBytesFollowTheAnimationOffsets) {
  AnimationResource r = two_animations();
  r.animations.resize(5, r.animations[1]);
  // The descriptor holds the animation count in its low bits and the module number from bit 6 up:
  // 5 + (1 << 6) = 0x45.
  r.battle_module = 1;  // the descriptor reads 0x0045
  const auto placed = place(r);
  ASSERT_EQ(half(placed.animation_table), 0x45);
  const u32 s = create(placed.base);
  // Two bytes of descriptor and five two-byte offsets make 12. Had the module bit been taken as
  // part of the count, 69 offsets would be skipped and the result would be 140.
  EXPECT_EQ(word(s + off::kFrameBytes) - placed.animation_table, 12u);
}

}  // namespace
}  // namespace sprite_test
