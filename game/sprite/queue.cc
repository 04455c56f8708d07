// The sprite packet queues: two equal arenas in one heap block, one per draw buffer, filled by a
// pointer bump and reset whole when their frame comes back. Primitives, image uploads and
// deferred-free entries are carved from the queue in use; uploads run once a frame and deferred
// blocks are freed when their queue next starts, once the frame that used them has been drawn.
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace sprite;

// Deferred frees that found no room for their entry in a full queue wait here, in the game
// program's own data, until their queue next starts. A block beyond these stays allocated: it
// is never freed while a frame may still draw from it.
constexpr u32 kHeldPerQueue = 16;
struct HeldFrees {
  u32 count;
  u32 blocks[kHeldPerQueue];
};
HeldFrees held_frees[2];

HeldFrees& held(s32 index) { return held_frees[static_cast<u32>(index) & 1]; }

s32 queue_index() { return at<s32>(kQueueIndex); }
u32& free_list(s32 index) { return at<u32>(kQueueFreeLists + 4 * static_cast<u32>(index)); }
u32& upload_list(s32 index) { return at<u32>(kQueueUploadLists + 4 * static_cast<u32>(index)); }
u32 queue_start(s32 index) { return at<u32>(kQueueStarts + 4 * static_cast<u32>(index)); }

void empty_lists() {
  for (s32 i = 0; i < 2; i++) {
    free_list(i) = 0;
    upload_list(i) = 0;
    held(i).count = 0;
  }
}

// The held blocks, newest first: they were deferred after every entry of the full queue.
void free_held(s32 index) {
  HeldFrees& h = held(index);
  while (h.count > 0) {
    h.count--;
    heap_free(h.blocks[h.count]);
    qel_loop_poll();
  }
}

// While the host draws an alternative view, uploads go to its own list of at most 65.
void upload_for_alternative(u32 pixels, s32 x, s32 y, s32 w, s32 h) {
  u32& count = at<u32>(kAlternativeUploadCount);
  if (count >= kAlternativeUploadMax) return;
  const u32 entry = kAlternativeUploads + 12 * count;
  at<u32>(entry) = pixels;
  at<s16>(entry + 4) = static_cast<s16>(x);
  at<s16>(entry + 6) = static_cast<s16>(y);
  at<s16>(entry + 8) = static_cast<s16>(w);
  at<s16>(entry + 10) = static_cast<s16>(h);
  count++;
}

}  // namespace

extern "C" {

void sprite_alloc_queues(s32 size) {
  const u32 bytes = static_cast<u32>(size);
  const u32 block = heap_alloc(2 * bytes, heap::kFirstFit);
  at<s32>(kQueueSize) = size;
  at<u32>(kQueueStarts) = block;
  at<u32>(kQueueStarts + 4) = block + bytes;
  empty_lists();
  sprite_clear_pending_list();
}

void sprite_free_queues() {
  heap_free(queue_start(0));
  sprite_clear_pending_list();
}

void sprite_queue_start_fill(s32 index) {
  at<s32>(kQueueIndex) = index;
  const u32 start = queue_start(index);
  at<u32>(kQueueNextFree) = start;
  at<u32>(kQueueBlockStart) = start;
  at<u32>(kQueueBlockEnd) = start + static_cast<u32>(at<s32>(kQueueSize));
  free_held(index);
  for (u32 e = free_list(index); e != 0;) {
    const SpriteQueueEntry& entry = folded<SpriteQueueEntry>(e);
    heap_free(entry.value);
    e = entry.next;
    qel_loop_poll();
  }
  free_list(index) = 0;
}

void sprite_queue_free_later(u32 block) {
  const u32 next_free = at<u32>(kQueueNextFree);
  if (next_free == 0) return;
  const s32 index = queue_index();
  if (at<u32>(kQueueBlockEnd) < next_free + kFreeEntryBytes) {
    HeldFrees& h = held(index);
    if (h.count < kHeldPerQueue) h.blocks[h.count++] = block;
    return;
  }
  SpriteQueueEntry& entry = folded<SpriteQueueEntry>(queue_take(kFreeEntryBytes));
  entry.value = block;
  entry.next = free_list(index);
  free_list(index) = next_free;
}

void sprite_queue_upload(u32 pixels, s32 x, s32 y, s32 w, s32 h) {
  if (at<u32>(kAlternativeActive) != 0) {
    upload_for_alternative(pixels, x, y, w, h);
    return;
  }
  if (!queue_has_room(kUploadBytes)) return;
  const u32 address = queue_take(kUploadBytes);
  ImageUpload& upload = folded<ImageUpload>(address);
  upload.x = static_cast<s16>(x);
  upload.y = static_cast<s16>(y);
  upload.w = static_cast<s16>(w);
  upload.h = static_cast<s16>(h);
  upload.pixels = pixels;
  const s32 index = queue_index();
  upload.next = upload_list(index);
  upload_list(index) = address;
}

void sprite_queue_run_uploads() {
  const s32 index = queue_index();
  for (u32 u = upload_list(index); u != 0;) {
    const ImageUpload& upload = folded<ImageUpload>(u);
    if (upload.pixels != 0) {
      LoadImage(u, upload.pixels);
    } else {
      ClearImage(u, 0, 0, 0);
    }
    u = folded<ImageUpload>(u).next;
    qel_loop_poll();
  }
  upload_list(index) = 0;
}

}  // extern "C"
