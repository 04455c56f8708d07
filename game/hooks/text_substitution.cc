// Text substitution: a text's translation found by the hash of its bytes (the text key) or by
// that hash continued over where the text sits (the place key), in the active language's
// sorted tables of the package the host installs; and the routines that fetch or draw a text
// through it.
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "runtime/hash.h"
#include "runtime/memory.h"

namespace {

using namespace locale;

// Bytes of a control sequence that starts with 15, by the byte after it.
u32 control_sequence_bytes(u8 next) {
  if (next == 4 || next == 11) return 2;
  if (next == 3) return 4;
  return 3;
}

u64 hash_bytes(u64 hash, u32 text, s32 length) {
  for (s32 i = 0; i < length; i++) hash = fnv::add(hash, folded<u8>(text + static_cast<u32>(i)));
  return hash;
}

u64 hash_half(u64 hash, s32 value) {
  hash = fnv::add(hash, static_cast<u8>(value));
  return fnv::add(hash, static_cast<u8>(value >> 8));
}

u32 search(u32 entries, u32 count, u64 key) {
  u32 lo = 0;
  u32 hi = count;
  while (lo < hi) {
    const u32 mid = lo + (hi - lo) / 2;
    const u32 entry = entries + sizeof(LocaleEntry) * mid;
    const u64 found = at<LocaleEntry>(entry).key;
    if (found == key) return entry;
    if (found < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return 0;
}

u32 name_slot(u32 text) {
  const u32 offset = text - kNameSlots;
  if (offset % kNameSlotBytes != 0 || offset >= kNameSlotBytes * kNameSlotCount)
    return kNameSlotCount;
  return offset / kNameSlotBytes;
}

// Entry n of a text resource table: its offset from the table's start.
u32 resource_offset(u32 table, u32 n) { return folded<u16>(table + 4 + 2 * n); }
// The place key of entry n: (n, its offset, the table's first halfword).
u32 resource_place(u32 table, u32 n) {
  const u32 offset = resource_offset(table, n);
  return qel_locale_place(table + offset, static_cast<s32>(n), static_cast<s32>(offset),
                          folded<u16>(table));
}

}  // namespace

namespace locale {

u32 active_header() {
  if (at<u32>(kPackage) != kMagic) return 0;
  const u32 language = at<u32>(kActiveLanguage);
  if (language == 0) return 0;
  const u32 built_in = at<u32>(kBuiltInCount);
  const u32 added = at<u32>(kAddedBlock);
  if (language == built_in + 1 && added != 0) return added + kAddedHeader;
  if (language <= built_in) return kBuiltInHeaders + sizeof(LocaleHeader) * language;
  return 0;
}

bool added_language_active() {
  return at<u32>(kPackage) == kMagic && at<u32>(kAddedBlock) != 0 &&
         at<u32>(kActiveLanguage) == at<u32>(kBuiltInCount) + 1;
}

}  // namespace locale

extern "C" {

s32 qel_text_length(u32 text) {
  if (text < kRamStart || text >= kRamEnd) return kNoLength;
  const u32 limit = kRamEnd - text < kTextLimit ? kRamEnd - text : kTextLimit;
  // Steps of 2 to 4 bytes can pass the limit without meeting it.
  for (u32 count = 0; count < limit;) {
    const u8 byte = at<u8>(text + count);
    if (byte == 0) return static_cast<s32>(count + 1);
    if (byte == 15) {
      if (count + 1 >= limit) return kNoLength;
      count += control_sequence_bytes(at<u8>(text + count + 1));
    } else {
      count += byte >= 254 ? 2 : 1;
    }
  }
  return kNoLength;
}

u32 qel_locale_lookup(u32 text, s32 length) {
  const u32 header = active_header();
  if (header == 0 || length <= 0) return 0;
  const LocaleHeader& tables = at<LocaleHeader>(header);
  if (tables.text_count == 0) return 0;
  return search(tables.text_entries, tables.text_count,
                hash_bytes(fnv::kOffsetBasis, text, length));
}

u32 qel_locale_place(u32 text, s32 index, s32 offset, s32 count) {
  const u32 header = active_header();
  if (header == 0) return 0;
  const LocaleHeader& tables = at<LocaleHeader>(header);
  if (tables.place_count == 0) return 0;
  const s32 length = qel_text_length(text);
  if (length == 0) return 0;
  u64 key = hash_bytes(fnv::kOffsetBasis, text, length);
  key = hash_half(hash_half(hash_half(key, index), offset), count);
  return search(tables.place_entries, tables.place_count, key);
}

u32 qel_translate(u32 text) {
  const u32 slot = name_slot(text);
  if (slot < kNameSlotCount) {
    const u32 entry = qel_locale_place(text, static_cast<s32>(slot),
                                       static_cast<s32>(kNameSlotBytes * slot), kNameSlotCount);
    if (entry != 0) return translation_of(entry);
  }
  if (active_header() == 0) return text;
  const u32 entry = qel_locale_lookup(text, qel_text_length(text));
  return entry != 0 ? translation_of(entry) : text;
}

u32 qel_locale_message(u32 table, u32 n) {
  if (active_header() == 0) return 0;
  if (const u32 entry = resource_place(table, n)) return entry;
  const u32 text = qel_original_text_get_resource_entry(table, n);
  return qel_locale_lookup(text, qel_text_length(text));
}

u32 qel_original_text_get_resource_entry(u32 table, u32 n) {
  return table + resource_offset(table, n);
}

// Only the place key: a text key would give every entry that reads the same one translation.
u32 text_get_resource_entry(u32 table, u32 n) {
  if (const u32 entry = resource_place(table, n)) return translation_of(entry);
  return qel_original_text_get_resource_entry(table, n);
}

// One reveal step with a count of 100 renders the line; the host's text speed does not apply.
s32 qel_original_window_render_text_line(u32 text, u32 image, s32 width, u32 plane) {
  Window& window = at<Window>(window::kSingleLineWindow);
  WindowLine& line = at<WindowLine>(window::kSingleLineLayout);
  const s32 units = width | 1;
  window.x = 0;
  window.y = 0;
  window.image_width = static_cast<s16>(units * 4);
  window.width = static_cast<s16>(units);
  window.lines = 1;
  window.flags = 0;
  window.stride = static_cast<s16>(units + 3);
  window.text = text;
  window.layout = window::kSingleLineLayout;
  window.image = image;
  window.speed = 1;
  window.budget = 100;
  window.saved_speed = 0;
  window.ending = 0;
  window.hold = 0;
  window.nested = 0;
  line.width = 0;
  line.plane = static_cast<u8>(plane & 1);
  window_reveal_text(window::kSingleLineWindow);
  return line.width * 4;
}

s32 window_render_text_line(u32 text, u32 image, s16 width, u32 plane) {
  return qel_original_window_render_text_line(qel_translate(text), image, width, plane);
}

}  // extern "C"
