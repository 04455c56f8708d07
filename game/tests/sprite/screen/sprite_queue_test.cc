// The packet queues: allocation and starts, the upload list with its end test and the host's
// own list during an alternative view, the uploads run into video memory, and the deferred
// frees, one reuse of their queue later and newest first, also when the queue is full.
#include "sprite_screen_fixture.h"

namespace sprite_screen_test {
namespace sprite_queue_test {
namespace {

using Queues = SpriteScreenTest;

// The heap blocks freed since `before`: a block is free when its header's tag is 0.
bool block_free(const SpriteScreenTest& t, u32 block) {
  return ((t.word(block - 4) >> 21) & 0xF) == 0;
}

TEST_F(Queues, AllocationSplitsOneBlockAndEmptiesEveryList) {
  set(kPendingList, 0x80012340);
  for (u32 w : {kFreeLists, kFreeLists + 4, kUploadLists, kUploadLists + 4}) set(w, 0x80011110);
  call(kAllocQueues, {1024});
  const u32 q0 = word(kQueueStarts);
  EXPECT_EQ(word(kQueueStarts + 4), q0 + 1024);
  EXPECT_EQ(sword(kQueueSize), 1024);
  EXPECT_EQ(word(q0 - 8) - q0 - 8, 2048u) << "one heap block of twice the size";
  for (u32 w : {kPendingList, kFreeLists, kFreeLists + 4, kUploadLists, kUploadLists + 4}) {
    EXPECT_EQ(word(w), 0u) << std::hex << w;
  }
  call(kStartFill, {1});
  EXPECT_EQ(sword(kQueueIndex), 1);
  EXPECT_EQ(next_free(), q0 + 1024);
  EXPECT_EQ(word(kBlockStart), q0 + 1024);
  EXPECT_EQ(word(kBlockEnd), q0 + 2048);
}

TEST_F(Queues, AnUploadNeedsMoreThanItsSixteenBytesLeft) {
  start_queues(256);
  for (const auto& [left, queued] : {std::pair{16u, false}, {17u, true}, {15u, false}}) {
    call(kStartFill, {0});
    set(kNextFree, word(kBlockEnd) - left);
    call(kUpload, {kPixels, 1, 2, 3, 4});
    EXPECT_EQ(uploads().size(), queued ? 1u : 0u) << left;
    EXPECT_EQ(room(), queued ? left - 16 : left) << left;
    call(kRunUploads);
  }
}

TEST_F(Queues, UploadsListNewestFirstAndRunIntoVideoMemory) {
  start_queues(1024);
  for (u32 i = 0; i < 8; ++i) set_half(kPixels + 2 * i, static_cast<u16>(0x1111 * (i + 1)));
  call(kUpload, {kPixels, 100, 10, 4, 2});
  call(kUpload, {0, 102, 10, 4, 1});  // a black fill over half of it, queued last
  EXPECT_EQ(uploads(), (std::vector<Upload>{{102, 10, 4, 1, 0}, {100, 10, 4, 2, kPixels}}));
  call(kRunUploads);
  call(kSync);
  EXPECT_EQ(word(kUploadLists), 0u);
  // Newest first: the fill lands first, so the older upload covers it.
  const auto& vram = hosted.gpu.vram();
  for (u32 i = 0; i < 8; ++i) {
    EXPECT_EQ(vram[(10 + i / 4) * 1024 + 100 + i % 4], 0x1111 * (i + 1)) << i;
  }
  EXPECT_EQ(vram[10 * 1024 + 104], 0) << "the fill's own columns are black";
  EXPECT_EQ(vram[10 * 1024 + 105], 0);
}

TEST_F(Queues, DuringAnAlternativeViewUploadsGoToTheHostsListOfSixtyFive) {
  start_queues(1024);
  set(kAlternativeActive, 1);
  set(kAlternativeUploadCount, 0);
  const u32 before = next_free();
  for (u32 i = 0; i < 66; ++i) call(kUpload, {kPixels + i, i, 2 * i, 3, u(-4)});
  set(kAlternativeActive, 0);
  EXPECT_EQ(word(kAlternativeUploadCount), 65u);
  EXPECT_EQ(next_free(), before);
  EXPECT_TRUE(uploads().empty());
  const u32 last = kAlternativeUploads + 12 * 64;
  EXPECT_EQ(word(last), kPixels + 64);
  EXPECT_EQ(std::vector<s16>({shalf(last + 4), shalf(last + 6), shalf(last + 8), shalf(last + 10)}),
            (std::vector<s16>{64, 128, 3, -4}));
  EXPECT_EQ(word(kAlternativeUploads + 12 * 65), 0u) << "the 66th is dropped";
}

TEST_F(Queues, DeferredFreesWaitForTheirQueueAndGoNewestFirst) {
  start_queues(1024);
  const u32 a = call(kHeapAlloc, {64});
  const u32 b = call(kHeapAlloc, {64});
  call(kFreeLater, {a});
  call(kFreeLater, {b});
  const u32 entries = word(kFreeLists);
  EXPECT_EQ(word(entries), b) << "the newest heads the list";
  EXPECT_EQ(word(word(entries + 4)), a);
  call(kStartFill, {1});  // a frame on the other queue frees nothing of queue 0's
  EXPECT_FALSE(block_free(*this, a));
  EXPECT_FALSE(block_free(*this, b));
  imports.clear();
  call(kStartFill, {0});
  EXPECT_TRUE(block_free(*this, a));
  EXPECT_TRUE(block_free(*this, b));
  EXPECT_EQ(word(kFreeLists), 0u);
}

TEST_F(Queues, ADeferredFreeInAFullQueueWaitsWithoutWritingPastItsEnd) {
  start_queues(64);
  const u32 end = word(kBlockEnd);
  set(end, 0x5A5A5A5A);
  set(end + 4, 0x5A5A5A5A);
  const u32 in_queue = call(kHeapAlloc, {32});
  const u32 held = call(kHeapAlloc, {32});
  const u32 held_too = call(kHeapAlloc, {32});
  set(kNextFree, end - 8);
  call(kFreeLater, {in_queue});  // exactly 8 bytes left: an entry fits
  call(kFreeLater, {held});      // none left
  call(kFreeLater, {held_too});
  EXPECT_EQ(next_free(), end);
  EXPECT_EQ(word(end), 0x5A5A5A5Au) << "nothing at or past the end";
  EXPECT_EQ(word(end + 4), 0x5A5A5A5Au);
  call(kStartFill, {1});
  for (u32 blk : {in_queue, held, held_too}) EXPECT_FALSE(block_free(*this, blk));
  call(kStartFill, {0});
  for (u32 blk : {in_queue, held, held_too}) EXPECT_TRUE(block_free(*this, blk));
  call(kStartFill, {0});  // nothing held is freed twice
  EXPECT_FALSE(imports.message.has_value());
}

TEST_F(Queues, WithoutAQueueADeferredFreeIsIgnored) {
  call(kAllocQueues, {256});
  set(kNextFree, 0);
  const u32 block = call(kHeapAlloc, {32});
  call(kFreeLater, {block});
  EXPECT_EQ(word(kFreeLists), 0u);
  call(kStartFill, {0});
  EXPECT_FALSE(block_free(*this, block));
}

TEST_F(Queues, FreeingKeepsTheListsTheNextAllocationEmpties) {
  start_queues(512);
  call(kUpload, {kPixels, 0, 0, 1, 1});
  call(kFreeLater, {call(kHeapAlloc, {16})});
  const u32 uploads_head = word(kUploadLists), frees_head = word(kFreeLists);
  set(kPendingList, 0x80012340);
  call(kFreeQueues);
  EXPECT_TRUE(block_free(*this, word(kQueueStarts)));
  EXPECT_EQ(word(kPendingList), 0u);
  EXPECT_EQ(word(kUploadLists), uploads_head);
  EXPECT_EQ(word(kFreeLists), frees_head);
  call(kAllocQueues, {512});
  EXPECT_EQ(word(kUploadLists), 0u);
  EXPECT_EQ(word(kFreeLists), 0u);
}

}  // namespace
}  // namespace sprite_queue_test
}  // namespace sprite_screen_test
