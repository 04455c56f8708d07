// Opening a field message window: the gate, the speaker's portrait read from the disc and
// uploaded over several calls, the choice of one of the four windows, its size, style and
// placement by the speaker's screen point, the portrait side, a message slot, and the record
// filled and its text window opened. Every unmet condition is a wait: the command yields with
// its pc unchanged and runs again next frame.
#include "dialogue/field_dialogue.h"
#include "dispatch/routines.h"
#include "field/field.h"
#include "field/map_load.h"
#include "field/script/script.h"
#include "field/view/audio.h"
#include "field/view/view.h"
#include "hooks/hooks.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace field_dialogue;
using field_script::current;

namespace {

// Returned with the yield request by each wait; a finished opening returns 0 instead.
constexpr u32 kWaits = 0xFFFFFFFF;
constexpr u32 kNoCharacter = 255;
constexpr u16 kFreeAge = 0xFFFF;
constexpr s32 kPortraitPaletteWidth = 256;
constexpr u32 kStateSlotShift = 2;
constexpr u32 kStateSlotMask = 7u << kStateSlotShift;
constexpr u32 kStateFacingShift = 9;
constexpr u16 kOpening = 0x8000;  // ORed into the current actor's heading
constexpr u32 kSpeakerClosing = 0x200;

// Effective style bits.
constexpr u32 kStaysOpen = 0x0001;
constexpr u32 kNoPortrait = 0x0002;
constexpr u32 kSideBit = 0x0004;
constexpr u32 kSideChosen = 0x000C;
constexpr u32 kNoFrame = 0x0040;
constexpr u32 kInstant = 0x0100;
constexpr u32 kRightSide = 0x0400;
constexpr u32 kOnTopShift = 11;

// Kinds 0 and 3 take their size from the message and accept the actor's own size and position.
// Kinds 1 and 2 are both set to 72 units by 4 lines, and differ only in the point the frame opens
// from.
enum Kind : u32 { kAttached = 0, kFullWidthFromSpeaker = 1, kFullWidthInPlace = 2, kCentred = 3 };

u32 wait() {
  field_script::yield_requested() = 1;
  return kWaits;
}

// The pass count refuses a second opening in the same pass once one has got past its portrait. The
// music and disc test is skipped while a movie is requested.
bool gate_closed() {
  return at<s32>(field_audio::kStreamRunning) != 0 || at<s32>(field::kDialogueOpenBlocked) != 0 ||
         at<s32>(field::kDialoguePassOpenCount) != 0 || at<s32>(kMenuRequest) != kNoMenu ||
         (at<s32>(kMovieRequested) == 0 && field_music_is_stream_or_disc_busy() != 0);
}

// The slot number lives in bits 2 to 4 of the actor's state, so slot 2 is stored as 0x08.
// set_portrait() reads it back from there when the window is filled.
void set_portrait_slot(FieldActor& a, u32 s) {
  a.state = (a.state & ~kStateSlotMask) | ((s << kStateSlotShift) & kStateSlotMask);
}

// Each slot owns two neighbouring places: slot 1 has entries 2 and 3. The index here runs opposite
// to Layout::side, since set_portrait() picks entry 2 * s + (1 - side).
PortraitPlace& place(u32 s, u32 side) {
  return at<PortraitPlace>(kPortraitPlaces + sizeof(PortraitPlace) * (2 * s + side));
}

void upload(u32 image, const PortraitPlace& p) {
  field_load_tim_at(image, p.x, p.y, p.clut_x, p.clut_y, kPortraitPaletteWidth, 1);
}

// A slot whose files are read or uploaded takes the call: uploads once the reads are done, then
// frees the read buffers a call later.
bool step_pending_slot() {
  for (u32 s = 0; s < kPortraitSlotCount; s++) {
    FieldSlot6& slot = portrait_slot(s);
    if (slot.b == FieldSlot6::kReading) {
      // Non-zero means the reads are still going on; the slot keeps its state and the caller
      // waits.
      if (cd_sync_reads(1) != 0) return true;
      slot.b = FieldSlot6::kUploaded;
      const u32 first = at<u32>(kPortraitFirstImage);
      upload(first, place(s, 0));
      // With a single file the same image fills both places, so the portrait can be drawn on
      // either side.
      upload(slot.c == 1 ? at<u32>(kPortraitSecondImage) : first, place(s, 1));
      return true;
    }
    if (slot.b == FieldSlot6::kUploaded) {
      // Still returns true, so the slot is found ready only on the next call. A portrait not yet
      // loaded thus takes at least four calls: start the reads, upload, free, then go on.
      slot.b = FieldSlot6::kReady;
      heap_free(at<u32>(kPortraitFirstImage));
      if (slot.c == 1) heap_free(at<u32>(kPortraitSecondImage));
      return true;
    }
    qel_loop_poll();
  }
  return false;
}

// Compares only the character, which start_reads() stores before any picture has arrived. The
// answer means "loaded" only because portrait_ready() has first made sure that no slot is pending.
s32 slot_holding(u32 character) {
  for (u32 s = 0; s < kPortraitSlotCount; s++) {
    if (static_cast<u32>(portrait_slot(s).a) == character) return static_cast<s32>(s);
    qel_loop_poll();
  }
  return -1;
}

// The slots in turn, passing over one whose portrait an open window shows.
s32 take_slot() {
  s32& last = at<s32>(kPortraitLastSlot);
  for (u32 tries = 0; tries < kPortraitSlotCount; tries++) {
    // The counter runs 0, 1, 2 and back to 0, and is kept between calls. After a reset to 0, slot
    // 1 is the first one tried.
    last = last >= 2 ? 0 : last + 1;
    const s32 a = portrait_slot(static_cast<u32>(last)).a;
    if (field_dialogue_is_portrait_shown(static_cast<u32>(a)) == 0) return last;
    qel_loop_poll();
  }
  return -1;
}

// The buffer outlives this call: its address is kept in a global until step_pending_slot() frees
// it after the upload.
u32 read_buffer(u32 file) {
  return heap_alloc(static_cast<u32>(cd_get_aligned_file_size(static_cast<s32>(file))),
                    heap::kFirstFit);
}

void start_reads(u32 s, u32 character) {
  cd_select_directory(kPortraitDirectory, 0);
  FieldSlot6& slot = portrait_slot(s);
  slot.a = static_cast<s16>(character);
  slot.b = FieldSlot6::kReading;
  // Cleared first because the slot may last have held a two-file portrait. This field decides
  // whether step_pending_slot() uploads and frees a second buffer, so it must be 1 only when one
  // was allocated.
  slot.c = 0;
  // Two bytes per character give the file offsets: character 5 uses bytes 10 and 11. Equal bytes
  // mean that one picture serves both sides.
  const u32 files = kPortraitFiles + 2 * character;
  const u32 f1 = kPortraitFileBase + folded<u8>(files);
  const u32 f2 = kPortraitFileBase + folded<u8>(files + 1);
  FileRequest* requests = &at<FileRequest>(kPortraitFileRequests);
  const u32 first = read_buffer(f1);
  at<u32>(kPortraitFirstImage) = first;
  requests[0] = {static_cast<u16>(f1), 0, first};
  if (f2 == f1) {
    // A zeroed request ends the list, after one file here and after two below.
    requests[1] = {0, 0, 0};
  } else {
    slot.c = 1;
    const u32 second = read_buffer(f2);
    at<u32>(kPortraitSecondImage) = second;
    requests[1] = {static_cast<u16>(f2), 0, second};
    requests[2] = {0, 0, 0};
  }
  cd_read_file_list(kPortraitFileRequests, 0);
}

// At most one step of the portrait's loading per call; true when the portrait is in video
// memory and the opening goes on in this call.
bool portrait_ready(FieldActor& a, u32 character) {
  // A pending slot is served first, whichever character it is for. The two buffer addresses are
  // single globals, so starting another read before they are freed would overwrite them.
  if (step_pending_slot()) return false;
  const s32 held = slot_holding(character);
  if (held >= 0) {
    set_portrait_slot(a, static_cast<u32>(held));
    return true;
  }
  const s32 s = take_slot();
  // Every slot's portrait is on show in an open window; one has to close before a slot can be
  // reused.
  if (s < 0) return false;
  set_portrait_slot(a, static_cast<u32>(s));
  start_reads(static_cast<u32>(s), character);
  return false;
}

// The window the message goes to, or -1 after asking the oldest to close when none is free.
s32 choose_window() {
  s32 free = -1, oldest = -1;
  for (u32 k = 0; k < kWindowCount; k++) {
    const DialogueWindow& d = dialogue_window(k);
    if (static_cast<u16>(d.age) == kFreeAge) {
      if (free < 0) free = static_cast<s32>(k);
    } else if (oldest < 0 || d.age >= dialogue_window(static_cast<u32>(oldest)).age) {
      oldest = static_cast<s32>(k);  // equal ages: the higher number
    }
    qel_loop_poll();
  }
  if (free < 0) {
    // Only a request: field_dialogue_close_expired_windows() does the closing and marks the age
    // free, so a later try finds this window. With no window free, all have an age, so the index
    // is valid here.
    dialogue_window(static_cast<u32>(oldest)).cleared = 0;
    return -1;
  }
  // Open windows move back by one to leave age 0, the front, to the new one: ages 0 and 1 become 1
  // and 2. Only the front window shows the choice cursor and the page prompt.
  for (u32 k = 0; k < kWindowCount; k++) {
    DialogueWindow& d = dialogue_window(k);
    if (static_cast<u16>(d.age) != kFreeAge) d.age = static_cast<s16>(d.age + 1);
    qel_loop_poll();
  }
  dialogue_window(static_cast<u32>(free)).age = 0;
  return free;
}

struct OpenWindows {
  bool any;
  u16 styles;
};
OpenWindows open_windows() {
  OpenWindows o = {false, 0};
  for (u32 k = 0; k < kWindowCount; k++) {
    // The flag reads inverted: 0 marks a window in use.
    if (dialogue_window(k).busy == 0) {
      o.any = true;
      o.styles = static_cast<u16>(o.styles | dialogue_window(k).style);
    }
  }
  return o;
}

struct Point {
  s32 x, y;
};
Point screen_point(u32 speaker) {
  s32 x = 0, y = 0;
  field_descriptor_get_screen_point(static_cast<s32>(speaker), reinterpret_cast<u32>(&x),
                                    reinterpret_cast<u32>(&y));
  return {x, y};
}

// What the opening works out before it fills the record.
struct Layout {
  s32 x = 0, y = 0;
  s32 w = 0, lines = 0;  // 4-pixel units, text lines
  u32 style = 0;         // effective style E
  bool portrait = false;
  u32 side = 0;  // 1: the portrait on the right
};

// After a 6-byte header and two bytes per message, the table holds a width and line pair for each
// message: with 10 messages, message 3 has its pair at offset 6 + 20 + 6 = 32. A locale record can
// only enlarge that size, while a non-zero actor setting replaces it, even with a smaller one.
void read_size(Layout& l, u32 message, u32 kind, const FieldActor& a) {
  const u32 table = at<u32>(kMessageTable);
  const u32 count = folded<u16>(table);
  const u32 size = table + 6 + 2 * count + 2 * message;
  l.w = folded<u8>(size);
  l.lines = folded<u8>(size + 1);
  const u32 record = qel_locale_message(table, message);
  if (record != 0) {
    const s32 w = folded<u8>(record + 12), lines = folded<u8>(record + 13);
    if (w > l.w) l.w = w;
    if (lines > l.lines) l.lines = lines;
  }
  if (kind == kAttached || kind == kCentred) {
    if (a.window_lines != 0) l.lines = a.window_lines;
    if (a.window_width != 0) l.w = a.window_width;
  }
}

// A non-zero style operand replaces the low byte of the actor's style, and the result is kept in
// the upper half of window_style. With 0x0402 stored and operand 0x10, the style is 0x0410 and the
// field becomes 0x04100402. With operand 0 the actor's style is used and the upper half stays
// clear.
void read_style(Layout& l, FieldActor& a, u32 character) {
  a.window_style &= 0xFFFF;
  const u32 b = field_script::operand_byte(3);
  const u32 low = a.window_style & 0xFFFF;
  l.style = b != 0 ? (low & 0xFF00) | b : low;
  if (b != 0) a.window_style |= l.style << 16;
  l.portrait = (l.style & kNoPortrait) == 0 && character != kNoCharacter;
}

// Style bits 4 and 5 force upper (1) or lower (2); the caller handles 3 itself. Otherwise the
// actor's facing relative to the camera decides: facing 1 with camera octant 3 gives (1 - 3) & 7 =
// 6. Values 5 to 7 go upper only if no window is open, 0 to 4 only if an open one is already
// lower.
bool upper_placement(const Layout& l, const FieldActor& a, const OpenWindows& open) {
  const u32 vertical = (l.style >> 4) & 3;
  if (vertical == 1) return true;
  if (vertical == 2) return false;
  const u32 rel =
      ((a.state >> kStateFacingShift) - static_cast<u32>(field_camera_get_octant())) & 7;
  const bool open_lower = (open.styles & DialogueWindow::kBelowSpeaker) != 0;
  if (rel > 4) return !(open.any || open_lower);
  return open_lower;
}

// Anchor and top by kind, upper or lower; the window's style bits 0x01 and 0x80 record it.
void place_by_kind(Layout& l, DialogueWindow& d, u32 kind, bool upper, Point speaker,
                   s32& anchor_x) {
  // Assigned, not ORed, which drops the bits of the window's previous message. The no-frame and
  // portrait-right bits are therefore added after this step.
  d.style =
      upper ? DialogueWindow::kPlaced : DialogueWindow::kPlaced | DialogueWindow::kBelowSpeaker;
  // The 17 extra units are 68 pixels, the same shift that fill() gives text standing right of a
  // portrait (76 instead of 8).
  const s32 wp = (l.w > 24 ? l.w : 24) + 17;
  switch (kind) {
    case kAttached:
      anchor_x = speaker.x;
      // Leaves 28 pixels between the frame and the speaker's point above it, or 40 below. Three
      // lines at speaker height 120 give y = 42 and a frame from 34 to 92.
      l.y = upper ? speaker.y - 14 * l.lines - 36 : speaker.y + 48;
      break;
    case kCentred:
      anchor_x = 160;
      l.y = upper ? 20 : 148;
      break;
    case kFullWidthFromSpeaker:
    case kFullWidthInPlace:
      anchor_x = 160;
      l.y = upper ? 16 : 148;
      l.lines = 4;
      l.w = 72;
      return;
  }
  // A portrait gives up the speaker's height but keeps the horizontal anchor. Four lines make a
  // frame 72 pixels high, enough for draw_portrait() to show the full 64.
  if (l.portrait && (kind == kAttached || kind == kCentred)) {
    l.y = upper ? 16 : 148;
    l.lines = 4;
    l.w = wp;
  }
}

void clamp(Layout& l, s32 anchor_x, u32 kind, const FieldActor& a) {
  l.x = anchor_x - 2 * l.w - 8;
  if (l.x < 12) l.x = 12;
  // Tested after the left limit, so the right one wins. A full-width window starts at 160 - 144 -
  // 8 = 8, is moved to 12, then ends at 4, filling 4 to 308.
  if (l.x + 4 * l.w + 16 > 308) l.x = 292 - 4 * l.w;
  if (l.y < 16) l.y = 16;
  // Four lines at 148 end exactly at 212 and stay; six lines would end at 240 and move up to 120.
  if (l.y + 14 * l.lines + 8 > 212) l.y = 204 - 14 * l.lines;
  if (kind != kAttached && kind != kCentred) return;
  // The actor's own position comes after the limits and is not held to them; 0 means not set.
  if (a.window_y != 0) l.y = a.window_y;
  if (a.window_x != 0) l.x = a.window_x;
  if (l.portrait) {
    l.lines = 4;
  } else if (a.window_lines != 0) {
    l.lines = a.window_lines;
  }
  if (a.window_width != 0) l.w = a.window_width;
}

// Style bit 0x4 chooses the right and 0x8 alone the left. Otherwise the speaker's facing minus the
// camera octant decides, modulo 8: 3 to 6 give the right, the rest the left. Heading 0x600 is
// facing 3, so with octant 0 it gives (3 + 1) >> 2 = 1, the right.
u32 portrait_side(const Layout& l, u32 speaker) {
  if ((l.style & kSideChosen) != 0) return (l.style & kSideBit) != 0 ? 1 : 0;
  const u32 facing = static_cast<u16>(field_script::actor(static_cast<s32>(speaker)).heading_goal);
  return (((facing >> 9) - static_cast<u32>(field_camera_get_octant()) + 1) >> 2) & 1;
}

// The four slots in turn; the window opens all the same when none is free.
void take_message_slot() {
  s32& next = at<s32>(kNextMessageSlot);
  for (u32 tries = 0; tries < kWindowCount; tries++) {
    const u32 i = static_cast<u32>(next) & 3;
    // Moves on past taken slots too, so the next search starts after the last slot tried; the mask
    // above keeps the index in range.
    next += 1;
    if (message_slot(i) == -1) {
      message_slot(i) = 0;
      return;
    }
    qel_loop_poll();
  }
}

void set_portrait(DialogueWindow& d, const FieldActor& a, u32 character, u32 flags, u32 side) {
  if (character == kNoCharacter || (flags & kNoPortrait) != 0) {
    d.portrait_shown = 0;
    d.portrait = DialogueWindow::kNoPortrait;
    return;
  }
  const u32 s = (a.state & kStateSlotMask) >> kStateSlotShift;
  // Names the slot's picture for this side, and also its palette row: slot 2 with the portrait on
  // the left gives e = 5 and row 229.
  const u32 e = 2 * s + (1 - side);
  const u32 origin = kPortraitUvOrigins + 4 * e;
  const u8 u = folded<u8>(origin), v = folded<u8>(origin + 2);
  for (POLY_FT4& q : d.icon) {
    q.u0 = q.u2 = u;
    q.u1 = q.u3 = static_cast<u8>(u + 64);
    q.v0 = q.v1 = v;
    q.v2 = q.v3 = static_cast<u8>(v + 64);
    q.clut = GetClut(0, static_cast<s32>(224 + e));
  }
  d.portrait = static_cast<u8>(character);
  d.portrait_shown = 1;
}

// The point the frame's centre glides from. A centred window starts at its own centre and only
// grows; the full-width one in place, at 72 by 4, starts just 4 pixels right of and 4 above its
// centre.
Point opening_point(const Layout& l, u32 kind, u32 speaker) {
  if (kind == kFullWidthInPlace) return {160, l.y + 24};
  if (kind == kCentred) return {l.x + 2 * l.w + 8, l.y + 7 * l.lines};
  return screen_point(speaker);
}

void fill(u32 k, const Layout& l, u32 flags, u32 kind, u32 speaker, u32 message, u32 character) {
  DialogueWindow& d = dialogue_window(k);
  const FieldActor& a = current();
  for (u32 i = 0; i < 4; i++) d.text.values[i] = field_event_read_variable(kValueVariables + 2 * i);
  // The same variable as values[3], read again as the selection.
  d.text.selection = static_cast<s16>(field_event_read_variable(kValueVariables + 6));
  const Point from = opening_point(l, kind, speaker);
  set_portrait(d, a, character, flags, l.side);
  d.choice.status = -1;
  d.frame.rect = RECT{static_cast<s16>(l.x), static_cast<s16>(l.y - 8),
                      static_cast<s16>(4 * l.w + 16), static_cast<s16>(14 * l.lines + 16)};
  const bool text_left = (flags & (kRightSide | kNoPortrait)) != 0 || character == kNoCharacter;
  const u32 places = kTextVramPlaces + 4 * k;
  window_open(text_of(k), at<u16>(places), at<u16>(places + 2), l.x + (text_left ? 8 : 76), l.y,
              l.w, l.lines);
  if (l.side != 0) d.style = static_cast<u16>(d.style | DialogueWindow::kPortraitRight);
  const s16 speed = field::work().text_speed;
  d.text.speed = speed == 8 ? 1 : 2;
  d.message = text_get_resource_entry(at<u32>(kMessageTable), message);
  // From here the drawing, closing and portrait-shown tests count the window as open.
  d.busy = 0;
  d.text.flags |= window::kNoTile;
  d.timer = speed;
  d.owner = static_cast<s16>(field_script::current_index());
  d.speaker = static_cast<s16>(speaker);
  d.on_top = static_cast<s16>((l.style >> kOnTopShift) & 1);
  // The offset from the final centre in 16.16 fixed point, which current_rect() reduces by one
  // step on each drawn frame of the opening.
  d.slide[0] = (from.x - (l.x + 2 * l.w + 8)) * 65536;
  d.slide[1] = (from.y - (l.y + 7 * l.lines)) * 65536;
  for (u32 i = 0; i < 2; i++) {
    if ((flags & kInstant) != 0) {
      d.slide_step[i] = -d.slide[i];
    } else {
      // Spread over the opening's frames: 40 pixels at speed 8 give steps of -5. A remainder lost
      // in the division does no harm, as current_rect() returns the exact rectangle once the timer
      // is 0.
      d.slide_step[i] = -qel_mips_div(d.slide[i], speed);
    }
  }
  if ((flags & kInstant) != 0) d.timer = 1;
  const u32 speaker_flags = field_script::actor(static_cast<s32>(speaker)).layer_flags;
  // Marks the new window to be closed at once by field_dialogue_close_expired_windows(), unless
  // its style says that it stays open.
  if ((speaker_flags & kSpeakerClosing) != 0 && (flags & kStaysOpen) == 0) d.cleared = 0;
}

}  // namespace

extern "C" {

// Runs from the top on every retry, so each step before the window choice must bear repeating. The
// portrait comes first, so no window is claimed while the disc is being read.
u32 field_event_open_message_window(u32 speaker, u32 kind) {
  field_script::batch_limit() += 32;
  if (gate_closed()) return wait();
  FieldActor& a = current();
  const u32 character = a.character;
  if (character != kNoCharacter && !portrait_ready(a, character)) return wait();

  // One message a pass reaches the window choice; an actor's old window goes first.
  at<s32>(field::kDialoguePassOpenCount) += 1;
  s32 own = 0;
  // Zero means that the actor still has a window, whose number is then in own.
  if (field_event_find_own_window(reinterpret_cast<u32>(&own)) == 0) {
    dialogue_window(static_cast<u32>(own)).cleared = 0;
    return wait();
  }
  field_script::batch_limit() += 8;
  const u32 message = field_event_read_u16(1);
  const s32 k = choose_window();
  if (k < 0) return wait();
  // The window just claimed is not counted, since its busy field stays non-zero until fill().
  const OpenWindows open = open_windows();
  DialogueWindow& d = dialogue_window(static_cast<u32>(k));

  Layout l;
  read_size(l, message, kind, a);
  read_style(l, a, character);
  const Point speaker_point = kind == kAttached ? screen_point(speaker) : Point{0, 0};
  s32 anchor_x = 0;
  // Vertical choice 3 ignores the speaker: the text goes to the top, and with the anchor at 0
  // clamp() moves it to the left limit.
  if (((l.style >> 4) & 3) == 3) {
    l.y = 16;
  } else {
    place_by_kind(l, d, kind, upper_placement(l, a, open), speaker_point, anchor_x);
  }
  clamp(l, anchor_x, kind, a);
  if ((l.style & kNoFrame) != 0) d.style = static_cast<u16>(d.style | DialogueWindow::kNoFrame);
  l.side = portrait_side(l, speaker);
  // Side 1 becomes bit 0x400, kRightSide, which fill() tests to place the text.
  const u32 flags = l.style | (l.side << 10);
  take_message_slot();
  fill(static_cast<u32>(k), l, flags, kind, speaker, message, character);
  field::work().open_windows = static_cast<u16>(field::work().open_windows | (1u << k));
  a.heading = static_cast<s16>(a.heading | kOpening);
  // Past the opcode, the two-byte message number at 1 and the style byte at 3; reached only when
  // the window is open.
  field_script::advance(4);
  return 0;
}

}  // extern "C"
