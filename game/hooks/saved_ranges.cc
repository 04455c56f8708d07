// Saved memory ranges: a caller brackets a second drawing with save and restore, so the game
// never sees the state that drawing changed. The copies live in module memory.
#include "hooks/scene.h"
#include "runtime/cells.h"
#include "runtime/memory.h"

namespace {

u32 area_word(u32 word) { return scene::kSaveArea + 4 * word; }

}  // namespace

extern "C" {

u32 qel_save(u32 ranges, u32 address, u32 bytes) {
  SavedRanges& saved = at<SavedRanges>(ranges);
  if (saved.count > scene::kSavedRangeSlots - 1) return 0;
  const u32 words = (bytes + 3) >> 2;
  // Both fit 32 bits only when the area can still hold the words.
  if (words > scene::kSaveAreaWords || saved.used > scene::kSaveAreaWords - words) return 0;
  for (u32 i = 0; i < words; i++) at<u32>(area_word(saved.used + i)) = folded<u32>(address + 4 * i);
  saved.addresses[saved.count] = address;
  saved.word_counts[saved.count] = words;
  saved.starts[saved.count] = saved.used;
  saved.count += 1;
  saved.used += words;
  qel_saved_ranges_held() += 1;
  return 1;
}

void qel_restore(u32 ranges, u32 from) {
  SavedRanges& saved = at<SavedRanges>(ranges);
  if (from >= saved.count) return;
  // A count past the slots is not ours: clamp, so no entry is read past the record.
  const u32 count = saved.count < scene::kSavedRangeSlots ? saved.count : scene::kSavedRangeSlots;
  for (u32 i = from; i < count; i++) {
    const u32 start = saved.starts[i];
    const u32 words = saved.word_counts[i];
    if (start > scene::kSaveAreaWords || words > scene::kSaveAreaWords - start) continue;
    for (u32 k = 0; k < words; k++)
      folded<u32>(saved.addresses[i] + 4 * k) = at<u32>(area_word(start + k));
  }
  const u32 popped = saved.count - from;
  saved.used = from < scene::kSavedRangeSlots ? saved.starts[from] : saved.used;
  saved.count = from;
  const u32 held = qel_saved_ranges_held();
  qel_saved_ranges_held() = held > popped ? held - popped : 0;
}

}  // extern "C"
