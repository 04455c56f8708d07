// Sprite tasks: the render kinds, the block of each variant with its nodes and handlers, a
// child's inheritance row by row, the kind setup with the camera registration, the update with
// its double step and its end, and the destroy with its children.
#include <algorithm>

#include "sprite_tasks_fixture.h"

namespace sprite_tasks_test {
namespace {

// The tests call the module's routines and then read the task, its sprite, its draw node and its
// renderer straight from memory, so the record layouts are part of what is checked. They enter
// creation at its separate stages: allocation links the nodes, the variant adds the renderer and
// picks the image record, and the kind setup installs the draw handler; child creation goes
// through all of them. Children supplies a parent filled with marked values, and Destroy reuses it
// for the end of a family. A test that expects the heap back at heap_start must first end every
// task it made.
class Tasks : public SpriteTasksTest {};

// The result picks a sprite's storage: 0 gives no renderer, 1 a renderer with parts and 2 one for
// a model. Both probes past the table must give 0; 0xFFFFFFFF would be -1 in a signed comparison
// and slip in below 16.
TEST_F(Tasks, RenderKindsFollowTheTableAndAreNoneOutsideIt) {
  const u32 table[16] = {1, 0, 2, 0, 0, 1, 1, 2, 0, 0, 1, 1, 1, 1, 1, 2};
  for (u32 k = 0; k < 16; ++k) EXPECT_EQ(call(kRenderKind, {k}), table[k]) << "kind " << k;
  EXPECT_EQ(call(kRenderKind, {16}), 0u);
  EXPECT_EQ(call(kRenderKind, {0xFFFFFFFF}), 0u);
}

TEST_F(Tasks, AllocationLinksBothNodesAndInstallsTheHandlers) {
  const u32 owner = call(kTaskAlloc, {0, 0});
  const u32 task = call(kTaskAlloc, {owner, 12});
  // The fixed part is 236 bytes, 56 of task and 180 of sprite; the 12 extra bytes asked for bring
  // the block to 248.
  EXPECT_EQ(call(kHeapBlockSize, {task}), 248u);
  // A new node goes to the head of its list, so the later task stands before its owner here and in
  // the draw list.
  EXPECT_EQ(list(kMainList), (std::vector<u32>{task, owner}));
  EXPECT_EQ(list(kDrawList), (std::vector<u32>{node(task), node(owner)}));
  EXPECT_EQ(word(task + off::kOwner), owner);
  EXPECT_EQ(word(task + off::kData), sprite(task));
  EXPECT_EQ(word(task + off::kUpdate), kUpdate);
  EXPECT_EQ(word(task + off::kDestroy), kDestroy);
  EXPECT_EQ(word(node(task) + off::kOwner), task);
  EXPECT_EQ(word(node(task) + off::kData), sprite(task));
  // The draw node has no handler until the kind setup installs one, but its destroy entry is there
  // from the start, because the node is already linked.
  EXPECT_EQ(word(node(task) + off::kUpdate), 0u);
  EXPECT_EQ(word(node(task) + off::kDestroy), kUnlinkDrawNode);
  EXPECT_EQ(byte(sprite(task) + 140), 16u);  // the reset's empty stack
  EXPECT_NE(word(task + off::kLink) & 0x80000000u, 0u);
}

// One creation request and the layout it must give. `bytes` counts the caller's extra bytes and
// `size` stops before them: kind 0, variant 1 with 5 parts and 8 extra bytes takes 236 + 64 + 5 *
// 24 + 8 = 428 bytes and has a size of 420.
struct Variant {
  u32 kind, variant, extra;
  u32 bytes, size;  // the block's bytes and the sprite's `size`
  bool renderer;
  u32 source;  // the image record expected: 0 the caller's
};

TEST_F(Tasks, EachVariantHasItsStorageAndImageRecord) {
  const u32 own = image_record(0, 5);
  image_record(1, 0);
  set(kSharedSource, kTables + 0x100);  // cells of 3 parts
  // The part count sits from bit 9 up in a frame table's first halfword. The counts 3 and 7 differ
  // from the 5 of the caller's record, so the block size shows which table was measured.
  set_half(kTables + 0x100, 3 << 9);
  set(kEffectSource, kTables + 0x120);  // cells of 7 parts
  set_half(kTables + 0x120, 7 << 9);
  const Variant cases[] = {
      {0, 0, 24, 260, 236, false, 0},
      {0, 1, 8, 236 + 64 + 5 * 24 + 8, 300 + 5 * 24, true, 0},
      {5, 1, 0, 236 + 64 + 3 * 24, 300 + 3 * 24, true, kSharedSource},
      {6, 1, 0, 236 + 64 + 7 * 24, 300 + 7 * 24, true, kEffectSource},
      {2, 2, 4, 236 + 84 + 4, 320, true, 0},
  };
  for (const Variant& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " variant " << c.variant);
    const u32 task = call(kTaskCreate, {c.kind, c.variant, own, c.extra, 0});
    EXPECT_EQ(call(kHeapBlockSize, {task}), c.bytes);
    EXPECT_EQ(half(sprite(task) + off::kSize), c.size);
    EXPECT_EQ(word(sprite(task) + off::kBlock), task);
    // Kinds 5 and 6 pass over the caller's record and point the sprite at the global record
    // itself, not at the frame table whose address is stored in it.
    EXPECT_EQ(word(sprite(task) + off::kImage), c.source ? c.source : own);
    EXPECT_EQ(renderer(task), c.renderer ? task + 236 : 0u);
    if (c.variant == 1) {
      EXPECT_EQ(word(renderer(task) + off::kParts), 0u);
      // The parts follow the 64-byte renderer directly, 236 + 64 = 300 bytes into the block. Of
      // the two part pointers just the second is set at creation.
      EXPECT_EQ(word(renderer(task) + off::kParts + 4), task + 300);
      EXPECT_EQ(word(renderer(task) + off::kEntries), 0u);
      EXPECT_EQ(word(renderer(task) + off::kNextPending), 0u);
    }
    if (c.variant == 2) {
      EXPECT_EQ(word(renderer(task) + off::kEntries), 0u);
      EXPECT_EQ(word(renderer(task) + off::kWord40), 0u);
    }
    EXPECT_EQ(word(node(task) + off::kUpdate), 0u) << "no draw handler before the kind setup";
  }
}

// A parent whose every inherited field holds its own value.
class Children : public SpriteTasksTest {
 protected:
  // The parent is allocated after the base set-up has noted the heap's starting layout, so a test
  // that compares with heap_start has to destroy it first.
  void SetUp() override {
    SpriteTasksTest::SetUp();
    source = image_record(0, 2);
    parent_task = standalone(2, source);  // a model sprite: it has a full renderer
    parent = sprite(parent_task);
    const u32 p = parent;
    set(p + off::kX, 0x00110000), set(p + off::kY, 0x00220000), set(p + off::kZ, 0x00330000);
    set(p + off::kSpeedX, 0x44), set(p + off::kSpeedY, 0x55), set(p + off::kSpeedZ, 0x66);
    set(p + off::kSpeed, 0x77);
    set_half(p + off::kDirection, 0x123);
    set_half(p + off::kScale, 0x0900);
    set_half(p + off::kFrame, 7);
    set_half(p + off::kRate, 600);
    set(p + off::kFlags, word(p + off::kFlags) | 5u << 8 | 1u << 18);
    set(p + off::kRender, word(p + off::kRender) | 1u << 3 | 1u << 4 | 0xA5u << 8 | 1u << 2);
    set(p + off::kMotion, 0x2Au << 24 | 0x123u << 7 | 1u << 6 | 1u << 2 | 2u);
    set(p + off::kFrameBits, 2u << 30);
    set(p + off::kResourceBlock, 0x80031000), set(p + off::kAnimations, 0x80031100);
    set(p + off::kPartner, 0x80031200), set(p + off::kSoundBank, 0x80031300);
    set(p + off::kSequencer, 0x80031400);
    set_half(p + off::kGravityScale, 0x0800);
    set(p + off::kGroundTriangle, 99);
    const u32 r = renderer(parent_task);
    // Three angles and three scales lie side by side; the values 0x100 to 0x105 make a swapped or
    // shifted copy visible.
    for (u32 i = 0; i < 6; ++i) set_half(r + 2 * i, static_cast<u16>(0x100 + i));
  }
  u32 source = 0, parent_task = 0, parent = 0;
};

TEST_F(Children, AChildCarriesTheRowsOfItsParent) {
  const u32 child = call(kCreateChild, {parent, header(0, 14, 0, true), source});
  // Child creation returns the sprite's address, not the task's; the task begins kSprite bytes
  // before it.
  const u32 task = child - off::kSprite;
  const u32 c = child;
  EXPECT_EQ(word(task + off::kOwner), parent_task);
  EXPECT_NE(word(task + off::kLink) & 1u << 29, 0u);
  EXPECT_NE(word(parent + off::kB0) & 1u << 11, 0u) << "the parent's has-children bit";
  EXPECT_EQ(kind(task), 14u);                                          // a
  EXPECT_EQ(word(c + off::kRender) & 3, 1u);                           // b
  EXPECT_EQ((word(c + off::kFlags) >> 8) & 0x1F, 5u);                  // c
  EXPECT_EQ(word(c + off::kRender) & 0xFF18, 0xA5u << 8 | 0x18);       // d
  EXPECT_NE(word(c + off::kFlags) & 1u << 18, 0u);                     // e
  // The parent has bit 2 set, yet the child must have it clear and bit 26 set instead, so this row
  // is not a plain copy.
  EXPECT_EQ(word(c + off::kRender) & (1u << 2 | 1u << 26), 1u << 26);  // f
  EXPECT_EQ(word(c + off::kSpeed), 0x77u);                             // g
  EXPECT_EQ(half(c + off::kDirection), 0x123);
  EXPECT_EQ(half(c + off::kScale), 0x0900);
  // The parent's 600 stays behind, because a rate is passed on only when bit 9 of the parent's
  // word at kB0 is set.
  EXPECT_EQ(half(c + off::kRate), 0u) << "no shared rate";  // h
  EXPECT_EQ(word(c + off::kMotion) & 3, 2u);                // i
  EXPECT_EQ(word(c + off::kFrameBits) >> 30, 2u);
  EXPECT_EQ(word(c + off::kMotion) & (1u << 6 | 0xFFFu << 7), 1u << 6 | 0x123u << 7);  // k
  // Bit 0 marks ownership of the sequencer. The child receives the pointer but not the ownership.
  EXPECT_EQ(word(c + off::kFrameBits) & 1, 0u);                                        // l
  EXPECT_NE(word(c + off::kMotion) & 1u << 2, 0u);                                     // m
  EXPECT_EQ(word(c + off::kSequencer), 0x80031400u);                                   // n
  EXPECT_EQ(word(c + off::kParent), parent);                                           // o
  EXPECT_EQ(word(c + off::kResourceBlock), 0x80031000u);                               // p
  EXPECT_EQ(word(c + off::kAnimations), 0x80031100u);
  EXPECT_EQ(word(c + off::kPartner), 0x80031200u);
  EXPECT_EQ(half(c + off::kGravityScale), 0x0800);  // q
  EXPECT_EQ(word(c + off::kSoundBank), 0x80031300u);
  // The byte comes from the top eight bits of the parent's motion word, 0x2A << 24 in the set-up.
  EXPECT_EQ(byte(c + off::kParentAnimation), 0x2Au);  // r
  EXPECT_EQ(word(c + off::kGroundTriangle), 99u);     // s
  EXPECT_EQ(word(c + off::kX), 0x00110000u);          // t
  EXPECT_EQ(word(c + off::kZ), 0x00330000u);
  EXPECT_EQ(word(c + off::kSpeedY), 0x55u);
  for (u32 i = 0; i < 6; ++i) {  // u
    EXPECT_EQ(half(renderer(task) + 2 * i), 0x100 + i) << "angle or scale " << i;
  }
  EXPECT_EQ(word(c + off::kScript), header(0, 14, 0, true) + 8) << "the header applied";
  EXPECT_EQ(word(node(task) + off::kUpdate), kDrawParts) << "the kind setup ran";
}

TEST_F(Children, KindThreeTakesTheParentsKindWithItsStorageAndHandler) {
  image_record(1, 4);
  set(kSharedSource, kTables + 0x40 + 0x20);
  set(kEffectSource, kTables + 0x40 + 0x20);
  for (const u32 k : {5u, 6u, 2u, 8u}) {
    // The kind occupies bits 13 to 16 of the flags. Just these bits change, so the parent keeps
    // the renderer of a model sprite whatever kind it now claims, and the child's storage has to
    // follow from the kind.
    SCOPED_TRACE(::testing::Message() << "parent kind " << k);
    set(parent + off::kFlags, (word(parent + off::kFlags) & ~(0xFu << 13)) | k << 13);
    const u32 child = call(kCreateChild, {parent, header(1, 3), source});
    const u32 task = child - off::kSprite;
    EXPECT_EQ(kind(task), k);
    EXPECT_EQ(word(child + off::kRender) & 3, call(kRenderKind, {k}));
    EXPECT_EQ(word(node(task) + off::kUpdate), word(kDrawCallbacks + 4 * k));
    const u32 image = k == 5 ? kSharedSource : k == 6 ? kEffectSource : source;
    EXPECT_EQ(word(child + off::kImage), image);
    if (k == 5 || k == 6) {
      // The global records lead to the table of 4 parts, giving 300 + 4 * 24 = 396; the caller's
      // table of 2 parts would give 348.
      EXPECT_EQ(half(child + off::kSize), 300 + 4 * 24);
    }
  }
}

TEST_F(Children, PassiveChildrenAreLinkedInactiveAndTheFlagComesBack) {
  set_bits(parent + off::kB0, 1u << 8, true);
  // Creation has to clear the global flag for a passive child and then put it back. Starting from
  // 0 catches code that simply writes 1 afterwards, and starting from 1 catches code that leaves
  // it cleared.
  for (const u8 before : {u8{0}, u8{1}}) {
    set_byte(kNewTasksActive, before);
    const s32 active = sword(kActiveMainCount);
    const u32 child = call(kCreateChild, {parent, header(0, 0), source});
    EXPECT_EQ(word(child - off::kSprite + off::kLink) & 0x80000000u, 0u);
    EXPECT_EQ(sword(kActiveMainCount), active);
    EXPECT_EQ(byte(kNewTasksActive), before);
    EXPECT_NE(word(child + off::kB0) & 1u << 8, 0u) << "j: passed on";
  }
}

TEST_F(Children, AnOwnedSequencerIsNotShared) {
  const u32 shared = call(kCreateChild, {parent, header(0, 0), source});
  // The sequencer pointer is the same for both children; only the ownership bit changes between
  // the two calls, so it alone decides whether the pointer is shared.
  set_bits(parent + off::kFrameBits, 1, true);
  const u32 owned = call(kCreateChild, {parent, header(0, 0), source});
  EXPECT_EQ(word(shared + off::kSequencer), 0x80031400u);
  EXPECT_EQ(word(owned + off::kSequencer), 0u);
}

TEST_F(Children, ASharedRateComesWithCoordinateShiftThree) {
  set_bits(parent + off::kB0, 1u << 9, true);
  const u32 child = call(kCreateChild, {parent, header(0, 0), source});
  EXPECT_EQ(half(child + off::kRate), 600u);
  // The parent's own shift is 5; sharing the rate replaces it with 3 in the child.
  EXPECT_EQ((word(child + off::kFlags) >> 8) & 0x1F, 3u);
  EXPECT_NE(word(child + off::kB0) & 1u << 9, 0u);
}

// Kind 8 has no renderer to copy from, while the kind 0 child has one to fill. A scale of 4096 is
// 1.0 with 12 fraction bits.
TEST_F(Children, AParentWithoutRendererLeavesTheResetAnglesAndUnitScales) {
  const u32 bare = sprite(standalone(8, source));
  set(bare + off::kMotion, word(bare + off::kMotion));
  const u32 child = call(kCreateChild, {bare, header(0, 0), source});
  const u32 r = renderer(child - off::kSprite);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(half(r + off::kAngles + 2 * i), 0u);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(half(r + off::kScales + 2 * i), 4096u);
}

// The reverse case: the parent has angles and scales, but the child's renderer pointer is 0, so
// the copy must be skipped rather than written through it.
TEST_F(Children, ARendererlessChildTouchesNoRenderer) {
  const u32 child = call(kCreateChild, {parent, header(0, 8), source});
  EXPECT_EQ(word(child + off::kRenderer), 0u);
  EXPECT_EQ(word(child + off::kRender) & 3, 0u);
}

struct KindSetup {
  u32 kind;
  u32 kind_after, update, frame, colour_flags, height;
  u32 camera;  // 0 none, else the point copied
};

TEST_F(Tasks, KindSetupTable) {
  const u32 source = image_record(0, 1);
  for (u32 i = 0; i < 3; ++i) {
    set(kCameraEye + 4 * i, 0x10000 * (1 + i));
    set(kCameraLookAt + 4 * i, 0x100000 * (1 + i));
  }
  // Kinds 12 and 13 turn into 10 and 11 during the setup. Kind 13 still starts at the eye,
  // although kind 11 itself starts at the look-at point.
  const KindSetup cases[] = {
      {0, 0, kUpdate, 9, 0x2D, 0, 0},
      {7, 7, kUpdateCounted, 9, 0x2D, 0, 0},
      {8, 8, kUpdate, 1, 0x68, 0, 0},
      {9, 9, kUpdate, 1, 0x60, 3, 0},
      {10, 10, kUpdate, 0, 0x2D, 0, kCameraEye},
      {11, 11, kUpdate, 0, 0x2D, 0, kCameraLookAt},
      {12, 10, kUpdate, 1, 0x2D, 0, kCameraEye},
      {13, 11, kUpdate, 1, 0x2D, 0, kCameraEye},
  };
  for (const KindSetup& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind);
    clear_calls();
    const u32 task = standalone(c.kind, source);
    // The 9 is a marker: a case that expects frame 9 shows that the setup left the frame alone,
    // while 0 or 1 was written by it.
    set_half(sprite(task) + off::kFrame, 9);
    set_half(sprite(task) + off::kHeight, 0);
    set_position(sprite(task), 7, 8, 9);
    call(kInitByKind, {task});
    EXPECT_EQ(kind(task), c.kind_after);
    EXPECT_EQ(word(task + off::kUpdate), c.update);
    EXPECT_EQ(word(node(task) + off::kUpdate), word(kDrawCallbacks + 4 * c.kind_after));
    EXPECT_EQ(half(sprite(task) + off::kFrame), c.frame);
    EXPECT_EQ(byte(sprite(task) + off::kColourFlags), c.colour_flags);
    EXPECT_EQ(half(sprite(task) + off::kHeight), c.height);
    const auto registered = calls_of(kCallRegister);
    if (c.camera == 0) {
      EXPECT_TRUE(registered.empty());
      EXPECT_EQ(word(sprite(task) + off::kX), 7u << 16);
      continue;
    }
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].w[0], task);
    // The registration double logs the position at the moment of its call, so the old x of 7
    // proves the order; registering after the copy would log the camera's coordinate.
    EXPECT_EQ(registered[0].w[1], 7u << 16) << "registered before the position is copied";
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(word(sprite(task) + 4 * i), word(c.camera + 4 * i));
  }
}

// The kind setup is left out on purpose: the update handler comes from allocation, but the draw
// node still has none.
TEST_F(Tasks, AStandAloneTaskIsUpdatedButDrawsNothing) {
  const u32 task = standalone(9, 0);
  set(sprite(task) + off::kScript, header(0, 9, 20) + 8);
  set_half(sprite(task) + off::kCountdown, 1);
  set_bits(sprite(task) + off::kRender, 1u << 26, true);
  set(sprite(task) + off::kSpeedX, 0x100);
  clear_ot();
  for (u32 f = 0; f < 3; ++f) {
    call(kRunMainList);
    call(kRunDrawList);
  }
  EXPECT_EQ(word(sprite(task) + off::kX), 3u * 0x100);
  // The first tick uses up the countdown of 1 and reaches the pause, which loads 22; the next two
  // ticks leave 20.
  EXPECT_EQ(half(sprite(task) + off::kCountdown), 20u);
  EXPECT_TRUE(used_entries().empty());
}

TEST_F(Tasks, UpdatesTickAndMoveOnceOrTwice) {
  for (const bool twice : {false, true}) {
    const u32 task = standalone(8, 0);
    const u32 s = sprite(task);
    set(s + off::kScript, header(0, 8, 20) + 8);
    set_half(s + off::kCountdown, 10);
    set(s + off::kSpeedX, 0x100);
    set_bits(s + off::kRender, 1u << 26, true);
    // Bit 6 of the motion word asks for a double step, which repeats both the script tick and the
    // movement: 10 falls to 8 and x grows by 2 * 0x100.
    set_bits(s + off::kMotion, 1u << 6, twice);
    row(kUpdate, task);
    EXPECT_EQ(half(s + off::kCountdown), twice ? 8u : 9u);
    EXPECT_EQ(word(s + off::kX), twice ? 0x200u : 0x100u);
  }
}

TEST_F(Tasks, TheCountedUpdateCountsKindSeven) {
  const u32 task = standalone(7, image_record(0, 1));
  // Allocation installs the plain update; the counting one is in place only after the kind setup.
  // The countdown is checked as well, since counting must not replace the normal tick.
  call(kInitByKind, {task});
  set(sprite(task) + off::kScript, header(0, 7, 20) + 8);
  set_half(sprite(task) + off::kCountdown, 10);
  set(kCountedUpdates, 41);
  call(kRunMainList);
  call(kRunMainList);
  EXPECT_EQ(word(kCountedUpdates), 43u);
  EXPECT_EQ(half(sprite(task) + off::kCountdown), 8u);
}

TEST_F(Tasks, AScriptEndingInTheFirstTickEndsTheTaskAtOnceEvenWithDoubleStep) {
  const u32 task = standalone(8, 0);
  const u32 s = sprite(task);
  set_bytes(kTables + 0x800, {0x8E});
  set(s + off::kScript, kTables + 0x800);
  // With a countdown of 1 the first tick already reads the end command. The second half of the
  // double step must then be dropped, as the task's block has been given back.
  set_half(s + off::kCountdown, 1);
  set_bits(s + off::kMotion, 1u << 6, true);
  // With this bit clear the movement step calls the ground search, whose log serves as the count
  // of steps.
  set_bits(s + off::kRender, 1u << 26, false);
  clear_calls();
  call(kRunMainList);
  EXPECT_TRUE(list(kMainList).empty());
  EXPECT_TRUE(list(kDrawList).empty());
  EXPECT_EQ(calls_of(kCallGround).size(), 1u) << "one movement step only";
  EXPECT_EQ(heap_layout(), heap_start);
}

class Destroy : public Children {};

TEST_F(Destroy, AParentOwningItsChildrenDestroysThemFirst) {
  // Bit 5 of the motion word makes the parent the owner of its children's lives. One child has no
  // renderer and one has a model's, so both storages are released, while the unrelated task must
  // stay linked.
  set_bits(parent + off::kMotion, 1u << 5, true);
  const u32 first = call(kCreateChild, {parent, header(0, 8, 50), source}) - off::kSprite;
  const u32 second = call(kCreateChild, {parent, header(1, 2, 50), source}) - off::kSprite;
  const u32 other = standalone(8, 0);
  ASSERT_EQ(list(kMainList), (std::vector<u32>{other, second, first, parent_task}));
  row(kDestroy, parent_task);
  EXPECT_EQ(list(kMainList), (std::vector<u32>{other}));
  EXPECT_EQ(list(kDrawList), (std::vector<u32>{node(other)}));
  row(kDestroy, other);
  EXPECT_EQ(heap_layout(), heap_start);
}

TEST_F(Destroy, SurvivingChildrenLoseTheirParentAndKeepRunning) {
  const u32 first = call(kCreateChild, {parent, header(0, 8, 50), source});
  const u32 second = call(kCreateChild, {parent, header(1, 8, 50), source});
  // This task has the same owner and is given the same parent pointer by hand, so neither field
  // can be what selects the children to clear.
  const u32 stranger = sprite(standalone(8, 0, parent_task));
  set(stranger + off::kParent, parent);
  row(kDestroy, parent_task);
  EXPECT_EQ(word(first + off::kParent), 0u);
  EXPECT_EQ(word(second + off::kParent), 0u);
  EXPECT_EQ(word(stranger + off::kParent), parent) << "not made by sprite_create_child";
  call(kRunMainList);
  // The script starts at offset 8 and the pause command takes two bytes, so offset 10 shows that
  // the orphan ran its script after the parent was gone.
  EXPECT_EQ(word(first + off::kScript), header(0, 8, 50) + 10) << "past its pause";
  EXPECT_EQ(word(second + off::kScript), header(1, 8, 50) + 10);
}

TEST_F(Tasks, DestroyHandsOverThePartsFreesTheGroupEntriesAndLeavesThePendingList) {
  const u32 task = standalone(0, image_record(0, 2));
  const u32 r = renderer(task);
  // Both blocks are hung on the renderer by hand and belong to it from then on; the test never
  // frees them itself.
  const u32 entries = call(kHeapAlloc, {64});
  const u32 parts = call(kHeapAlloc, {48});
  set(r + off::kEntries, entries);
  set(r + off::kParts, parts);
  set(kPendingList, sprite(task));
  row(kDestroy, task);
  EXPECT_EQ(word(kPendingList), 0u);
  EXPECT_TRUE(list(kMainList).empty());
  EXPECT_TRUE(list(kDrawList).empty());
  EXPECT_NE(heap_layout(), heap_start) << "the parts wait for the frame that shows them";
  // Starting the fill of one queue and then the other takes the handed-over parts past the frame
  // that may still use them, after which the heap must match its start.
  call(kStartFill, {1});
  call(kStartFill, {0});
  EXPECT_EQ(heap_layout(), heap_start);
}

// For a parts sprite the same renderer field holds group entries that are freed with the task; for
// a model sprite it holds a model that the sprite merely refers to.
TEST_F(Tasks, AModelSpritesObjectIsNotFreedWithIt) {
  const u32 task = standalone(2, 0);
  const u32 model = call(kHeapAlloc, {32});
  set(renderer(task) + off::kEntries, model);
  row(kDestroy, task);
  const auto layout = heap_layout();
  EXPECT_NE(layout, heap_start);
  // The second member of a layout pair tells whether the block is free, so false looks for the
  // model as a block still in use.
  EXPECT_FALSE(std::find(layout.begin(), layout.end(), std::pair{model, false}) == layout.end());
}

}  // namespace
}  // namespace sprite_tasks_test
