// One reveal step of a message window: a new line when the last one is full, then the text's
// items while the step's count lasts: control codes, insertions of names, numbers and table
// entries, and characters drawn into the window's line image.
#include "dialogue/glyph_choice.h"
#include "dialogue/window_parts.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "system/pad.h"

namespace {

using namespace window;

constexpr u8 kEnd = 0;
constexpr u8 kNewLine = 1;
constexpr u8 kWaitThenPage = 2;
constexpr u8 kPause = 3;
constexpr u8 kControl = 15;
constexpr s16 kLineFull = 100;  // a cursor past any window's width

// Sub-codes after byte 15.
enum Control : u8 {
  kHold = 0,
  kSpeed,
  kHoldThenEnd,
  kResource,
  kItem,
  kName,
  kTable23,
  kTable24,
  kTable25,
  kNumber,
  kNumberSecondDigits,
  kMark,
  kSigned,
  kSkippableEnd,
  kSlow,
  kButton,
};

// Item names by the kind in the selection's high byte.
constexpr u32 kItemTables[] = {text::kItemNames, text::kWeaponNames, text::kAccessoryNames,
                               text::kGearPartNames, text::kGearAccessoryNames};
constexpr u32 kItemKinds = sizeof kItemTables / sizeof kItemTables[0];
// res23 to res25 name their tables.
constexpr u32 kFirstNumberedTable = 23;

constexpr u32 kFirstPartyName = 0x80;
constexpr u32 kNameIndexes = 7348;  // GameData bytes from which 0x80 and up name a character
constexpr u8 kNoCharacter = 0xFF;
constexpr u32 kNameBytes = 20;

constexpr u16 kSecondDigits = 16;
constexpr u16 kPlusCode = 11;
constexpr u16 kMinusCode = 10;
constexpr u32 kDigitSlots = 10;
constexpr u16 kNumberEnd = 0xFFFF;

struct Step {
  u32 window;
  Window& w;
  s32 count;
};

u8 byte_at(u32 address) { return folded<u8>(address); }

bool is_single_line(u32 window) { return qel_fold(window) == kSingleLineWindow; }

s32 step_count(u32 window, Window& w) {
  if (is_single_line(window)) return w.budget;
  const s32 host = static_cast<s32>(qel_text_speed());
  if (host != 0 && w.delay_frames == 0 && w.budget < host) w.budget = static_cast<u8>(host);
  return w.budget;
}

// With lines + 1 slots, the slot being written is never one on display.
void begin_line(Window& w) {
  w.x = 0;
  w.y = static_cast<s16>(w.y + 1);
  w.page_lines = static_cast<s16>(w.page_lines + 1);
  if (w.y >= w.lines) {
    w.y = 0;
    w.flags |= kWrapped;
  }
  if ((w.flags & kWrapped) != 0) {
    ring_entry(w, w.top).width = 0;
    w.top = static_cast<s16>(w.top + 1 >= w.lines ? 0 : w.top + 1);
  }
  const s32 slot = qel_mips_rem(w.page_lines, w.lines + 1);
  const s16 band = static_cast<s16>(w.image_row + kSlotRows * (slot / 2));
  WindowLine& l = ring_entry(w, w.y);
  l.row = static_cast<u8>(band);
  l.rect.y = band;
  l.plane = static_cast<u8>(slot & 1);
  l.slot = static_cast<u8>(slot);
  l.clut = at<u16>((slot & 1) != 0 ? text::kPlane1Clut : text::kPlane0Clut);
}

// Insertions made while an inserted text is read count, for the whole message: texts that
// insert themselves or each other come back round through the one place to go back to, so
// their nesting alone never ends them. A message's own insertions (names, numbers) are not
// counted, so a long genuine one reads whole; no genuine inserted text inserts this many, and
// a message whose inserted texts do ends here and waits.
constexpr u8 kMaxInsertions = 32;

void end_message(Window& w) {
  w.flags |= kWaiting;
  w.wait_kind = kEndOfMessage;
  w.ending = 1;
}

// The insertion codes stay on their last byte; the inserted text's end comes back after it.
void insert(Step& s, u32 last_byte, u32 text) {
  Window& w = s.w;
  const bool inside_inserted = (w.flags & kInserted) != 0;
  if (inside_inserted && w.nested >= kMaxInsertions) {
    w.flags = static_cast<u16>(w.flags & ~kInserted);
    w.text = last_byte + 1;
    end_message(w);
    s.count = 0;
    return;
  }
  if (inside_inserted) w.nested = static_cast<u8>(w.nested + 1);
  w.text = last_byte;
  window_insert_text(s.window, text);
}

u32 system_entry(u32 table, u32 n) { return text_get_system_resource_entry(table, n); }

u32 character_name(u32 n) {
  if (n < kFirstPartyName) return mode::kGameData + kNameBytes * n;
  const u8 character = folded<u8>(mode::kGameData + kNameIndexes + n);
  if (character == kNoCharacter) return system_entry(text::kEmptySlotNames, 0);
  return mode::kGameData + kNameBytes * character;
}

// The ten digits as code-table indices (digit + d), the first shown one, for a signed value
// with its sign before it, decoded into game text.
u32 number_text(s32 value, u16 d, bool with_sign) {
  u16* codes = &at<u16>(text::kNumberCodes);
  u32 magnitude = with_sign && value < 0 ? 0u - static_cast<u32>(value) : static_cast<u32>(value);
  codes[0] = d;
  for (u32 i = kDigitSlots; i >= 1; i--) {
    codes[i] = static_cast<u16>(magnitude % 10 + d);
    magnitude /= 10;
  }
  codes[kDigitSlots + 1] = kNumberEnd;
  u32 first = 1;
  while (first < kDigitSlots && codes[first] == d) first++;
  if (with_sign) codes[--first] = static_cast<u16>((value >= 0 ? kPlusCode : kMinusCode) + d);
  text_decode_codes(text::kNumberCodes + 2 * first, text::kDecodedBuffer,
                    static_cast<s32>(kDigitSlots + 1 - first));
  return text::kDecodedBuffer;
}

// The 0 byte: the end of an inserted text goes back, the end of the message waits and ends.
bool end_of_text(Step& s) {
  Window& w = s.w;
  if ((w.flags & kInserted) != 0) {
    w.flags = static_cast<u16>(w.flags & ~kInserted);
    w.text = w.resume + 1;
    s.count -= 1;
    return true;
  }
  end_message(w);
  return false;
}

// The item named by the selection; a kind beyond the tables names nothing.
bool item_name(Step& s, u32 code) {
  const u32 selection = static_cast<u16>(s.w.selection);
  const u32 kind = selection >> 8;
  s.count -= 1;
  if (kind >= kItemKinds) {
    s.w.text = code + 2;
    return true;
  }
  insert(s, code + 1, system_entry(kItemTables[kind], selection & 0xFF));
  return true;
}

bool set_speed(Step& s, u32 code, u8 n) {
  Window& w = s.w;
  if (n > 0) {
    w.saved_speed = w.speed;
    w.speed = w.budget = n;
  } else {
    w.speed = w.budget = w.saved_speed;
    w.saved_speed = 0;
  }
  w.text = code + 3;
  s.count += n - 1;
  return true;
}

bool hold(Window& w, u32 code, u8 n, bool ends, u16 flag) {
  w.hold = n;
  if (ends) w.ending = 1;
  w.flags |= flag;
  w.text = code + 3;
  return false;
}

bool slow(Window& w, u32 code, u8 n) {
  w.saved_speed = w.speed;
  w.speed = w.budget = 1;
  w.delay_frames = w.delay = n;
  w.text = code + 3;
  return false;
}

s32 value(const Window& w, u8 n) { return folded<s32>(reinterpret_cast<u32>(w.values) + 4u * n); }

// Byte 15 and what follows it. Sub-codes above 15 are passed over with the byte before them, so
// that bad text still moves on.
bool control(Step& s) {
  Window& w = s.w;
  const u32 code = w.text;
  const u8 sub = byte_at(code + 1);
  const u8 n = byte_at(code + 2);
  switch (sub) {
    case kHold:
      return hold(w, code, n, false, 0);
    case kSpeed:
      return set_speed(s, code, n);
    case kHoldThenEnd:
      return hold(w, code, n, true, 0);
    case kResource:
      insert(s, code + 3, system_entry(n, byte_at(code + 3)));
      return true;
    case kItem:
      return item_name(s, code);
    case kName:
      insert(s, code + 2, character_name(n));
      return true;
    case kTable23:
    case kTable24:
    case kTable25:
      insert(s, code + 2, system_entry(kFirstNumberedTable + (sub - kTable23), n));
      return true;
    case kNumber:
      insert(s, code + 2, number_text(value(w, n), 0, false));
      return true;
    case kNumberSecondDigits:
      insert(s, code + 2, number_text(value(w, n), kSecondDigits, false));
      return true;
    case kMark:
      w.mark = n;
      w.text = code + 2;
      s.count -= 1;
      return true;
    case kSigned:
      insert(s, code + 2, number_text(value(w, n), kSecondDigits, true));
      return true;
    case kSkippableEnd:
      return hold(w, code, n, true, kSkippable);
    case kSlow:
      return slow(w, code, n);
    case kButton:
      insert(s, code + 2, system_entry(text::kButtonNames, at<u8>(pad::kButtonAssignment + n)));
      return true;
  }
  w.text = code + 2;
  s.count -= 1;
  return true;
}

// A character that does not fit moves the cursor past the line, so the next step begins a new
// line with it.
bool character(Step& s) {
  Window& w = s.w;
  const reveal::Glyph glyph = reveal::glyph_at(w.text);
  const s32 x = w.x + glyph.width;
  if (w.width < x) {
    w.x = static_cast<s16>(x);
    return false;
  }
  WindowLine& l = ring_entry(w, w.y);
  reveal::draw_glyph(glyph, w.image + 2 * static_cast<u32>(w.x), w.stride, l.plane);
  w.text += glyph.length;
  w.x = static_cast<s16>(x);
  l.width = w.x;
  s.count -= 1;
  return true;
}

// One item; false when it ends the step.
bool reveal_item(Step& s) {
  Window& w = s.w;
  switch (byte_at(w.text)) {
    case kEnd:
      return end_of_text(s);
    case kNewLine:
      w.x = kLineFull;
      w.text += 1;
      return false;
    case kWaitThenPage:
      w.wait_kind = kWaitThenNewPage;
      w.flags |= kWaiting | kNewPage;
      w.text += byte_at(w.text + 1) == kNewLine ? 2 : 1;
      return false;
    case kPause:
      w.wait_kind = kWaitForPlayer;
      w.flags |= kWaiting;
      w.text += 1;
      return false;
    case kControl:
      return control(s);
  }
  return character(s);
}

}  // namespace

extern "C" {

void window_reveal_text(u32 window) {
  Window& w = record(window);
  Step s{window, w, step_count(window, w)};
  if (w.x > w.width) begin_line(w);
  if (w.ending != 0) {
    w.ending = 0;
    w.flags = static_cast<u16>(w.flags & ~kActive);
    return;
  }
  if (s.count == 0) return;
  while (reveal_item(s)) {
    qel_loop_poll();
    if (s.count <= 0) return;
  }
}

}  // extern "C"
