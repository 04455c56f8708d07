// The card ports: a port's card asked for over the card-result events (present, absent or
// unformatted), and the listing of its saves under the menu's two name prefixes, each file
// sized up by its name, its own, walked and linked blocks and its first three frames, and the
// card's room as the card device counts it; and the deletes and checks that name a listed file
// by its first block. A card is outside input: names are cut at 20 bytes, at most fifteen files
// a card are taken, a file's frames are read only within its size and its own blocks, and a
// name two files share is never opened.
#include "menu/save/save.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "system/sdk.h"
#include "system/system.h"

namespace {

using namespace menu;
using namespace menu::save;

constexpr u32 kCardResultClass = 0xF4000001;
constexpr u32 kReadyOnly = 0x2000;
// The card's answers, by the event's spec: present, an error, no card, unformatted.
constexpr u32 kAnswered = 0x4, kError = 0x8000, kNoCard = 0x100, kUnformatted = 0x2000;
constexpr u32 kAnswers[4] = {kAnswered, kError, kNoCard, kUnformatted};
constexpr s32 kStatusPresent = 0, kStatusUnformatted = 1;
// The device answers within a frame; a card that never does counts as absent.
constexpr u32 kAnswerPolls = 2000;
constexpr u32 kFilesPerCard = 15;
constexpr u32 kDirectoryEntryBytes = 40;
constexpr u32 kBlockBytes = 8192;
// The device's directory entry: the size its first frame gives, the card's room (in every answer
// of a search, the one that finds no file too), the first block, and a byte each for the file's
// own blocks (what its delete frees), the blocks its walk holds, the blocks its links reach and
// the room its delete alone adds; and its name, of which the entry holds 19 bytes at most.
constexpr u32 kEntrySize = 24, kEntryRoom = 28, kEntryFirstBlock = 32;
constexpr u32 kEntryOwnBlocks = 36, kEntryWalkedBlocks = 37, kEntryLinkedBlocks = 38;
constexpr u32 kEntryRoomFreed = 39;
constexpr u32 kEntryNameBytes = 19;

u8 bounded_count(u32 count) {
  return static_cast<u8>(count < kFilesPerCard ? count : kFilesPerCard);
}

s32 status_of(u32 answer) {
  switch (answer) {
    case kAnswered:
      return kStatusPresent;
    case kUnformatted:
      return kStatusUnformatted;
    default:
      return card::kNoCard;
  }
}

constexpr u32 kNoEvent = 0xFFFFFFFF;

s32 ask_card(u32 port) {
  u32 events[4] = {};
  bool opened = true;
  EnterCriticalSection();
  for (u32 k = 0; k < 4; k++) {
    events[k] = OpenEvent(kCardResultClass, kAnswers[k], kReadyOnly, 0);
    opened = opened && events[k] != kNoEvent;
    EnableEvent(events[k]);
  }
  ExitCriticalSection();
  u32 answer = 0;
  // With the event table full no answer could be heard: the card counts as absent.
  if (opened && _card_info(static_cast<s32>(port << 4)) != 0) {
    for (u32 n = 0; n < kAnswerPolls && answer == 0; n++) {
      for (u32 k = 0; k < 4 && answer == 0; k++) {
        if (TestEvent(events[k]) != 0) answer = kAnswers[k];
      }
      if (answer == 0) qel_wait_step(kYieldPoll);
    }
  }
  EnterCriticalSection();
  for (u32 event : events) CloseEvent(event);
  ExitCriticalSection();
  return status_of(answer);
}

void clear_port_entries(u32 c, u32 port) {
  for (u32 n = 0; n < kEntriesPerPort; n++) entry(c, kEntriesPerPort * port + n).listed = 0;
}

void copy_text(u32 to, u32 from, u32 limit) {
  u32 i = 0;
  for (; i + 1 < limit; i++) {
    const u8 b = folded<u8>(from + i);
    if (b == 0) break;
    folded<u8>(to + i) = b;
  }
  folded<u8>(to + i) = 0;
}

// A directory pattern: the port's device, the prefix and "*".
void pattern(u32 out, u32 port, u32 prefix) {
  card_path(out, port, prefix);
  u32 end = out;
  while (folded<u8>(end) != 0) end++;
  folded<u8>(end) = '*';
  folded<u8>(end + 1) = 0;
}

// The title frame's title, printable bytes only, up to the first that is not.
void keep_title(FileEntry& e, u32 frames) {
  u32 n = 0;
  for (; n + 1 < kTitleBytes && n < kSaveTitleBytes; n++) {
    const u8 b = folded<u8>(frames + 4 + n);
    if (b < 0x20 || b > 0x7E) break;
    e.title[n] = b;
  }
  e.title[n] = 0;
}

u32 name_length(const FileEntry& e) {
  u32 n = 0;
  while (n < kNameBytes && e.name[n] != 0) n++;
  return n;
}

// A name that fills the entry may be longer on the card, which the screen then cannot name to
// open, replace or delete: another program's file. One whose own blocks cannot hold its size
// lost blocks, one whose links run past them leads into blocks not its own, and one under a work
// name never finished: damaged.
void read_first_frames(u32 c, FileEntry& e) {
  if (name_length(e) >= kEntryNameBytes) {
    e.kind = kKindForeign;
    return;
  }
  e.kind = kKindDamaged;
  if (is_work_name(e.name, c) || e.size < kFramesListed * kFrameBytes) return;
  if (e.size > u32{e.blocks} * kBlockBytes || e.linked != e.blocks) return;
  u8 path[32] = {};
  card_path(address_of(path), e.port, address_of(e.name));
  const s32 fd = open(address_of(path), 1);
  if (fd < 0) return;
  const u32 frames = c + kFileBuffer;
  if (read(fd, frames, kFramesListed * kFrameBytes) ==
      static_cast<s32>(kFramesListed * kFrameBytes)) {
    keep_title(e, frames);
    e.kind = classify(frames, e.size);
    e.disc = folded<LayoutFrame>(frames + kLayoutFrame).disc;
  }
  close(fd);
}

// Lists one prefix's files into the port's entries from `n`; the new count.
u32 list_prefix(u32 c, u32 port, u32 prefix, u32 n) {
  u8 search[40] = {};
  u8 found[kDirectoryEntryBytes] = {};
  pattern(address_of(search), port, prefix);
  s32 more = firstfile(address_of(search), address_of(found));
  while (more != 0 && n < kFilesPerCard) {
    FileEntry& e = entry(c, kEntriesPerPort * port + n);
    for (char& b : e.name) b = 0;
    copy_text(address_of(e.name), address_of(found), kNameBytes);
    const u32 at = address_of(found);
    e.size = folded<u32>(at + kEntrySize);
    e.blocks = bounded_count(folded<u8>(at + kEntryOwnBlocks));
    e.walked = bounded_count(folded<u8>(at + kEntryWalkedBlocks));
    e.linked = bounded_count(folded<u8>(at + kEntryLinkedBlocks));
    e.freed = bounded_count(folded<u8>(at + kEntryRoomFreed));
    e.frame = bounded_count(folded<u32>(at + kEntryFirstBlock));
    e.port = static_cast<u8>(port);
    e.disc = 0;
    e.title[0] = 0;
    e.listed = 1;
    n++;
    more = nextfile(address_of(found));
  }
  // The reads wait until the search is over: a read between two steps would restart it.
  return n;
}

// The frames the card device creates files in, as its search answers even on a card without
// files: a frame neither free nor in a file's chain is no room, nor a free one a link names.
u32 room_of(u32 port) {
  u8 search[8] = {};
  u8 found[kDirectoryEntryBytes] = {};
  card_path(address_of(search), port, 0);
  firstfile(address_of(search), address_of(found));
  return bounded_count(folded<u32>(address_of(found) + kEntryRoom));
}

bool same_name(const FileEntry& a, const FileEntry& b) {
  for (u32 i = 0; i < kNameBytes; i++) {
    if (a.name[i] != b.name[i]) return false;
    if (a.name[i] == 0) return true;
  }
  return true;
}

// Another listed file of the port, in another frame, has the same name.
bool has_twin(u32 c, u32 port, u32 k, u32 n) {
  const FileEntry& e = entry(c, kEntriesPerPort * port + k);
  for (u32 j = 0; j < n; j++) {
    const FileEntry& other = entry(c, kEntriesPerPort * port + j);
    if (other.frame != e.frame && same_name(e, other)) return true;
  }
  return false;
}

// The search for exactly the file at `path`: its first answer in `found`; false when it finds
// none or finds a second file too (a name of "?" or "*" matches others as well).
bool only_file(u32 path, u32 found) {
  if (firstfile(path, found) == 0) return false;
  u8 next[kDirectoryEntryBytes] = {};
  return nextfile(address_of(next)) == 0;
}

}  // namespace

namespace menu::save {

void card_path(u32 out, u32 port, u32 name) {
  const char device[6] = {'b', 'u', static_cast<char>('0' + (port & 1)), '0', ':', 0};
  for (u32 i = 0; i < 5; i++) folded<u8>(out + i) = static_cast<u8>(device[i]);
  folded<u8>(out + 5) = 0;
  if (name != 0) copy_text(out + 5, name, kNameBytes);
}

bool delete_entry(const FileEntry& e) {
  u8 path[32] = {};
  u8 found[kDirectoryEntryBytes] = {};
  card_path(address_of(path), e.port, address_of(e.name));
  if (!only_file(address_of(path), address_of(found))) return false;
  if (folded<u32>(address_of(found) + kEntryFirstBlock) != e.frame) return false;
  return delete_file(address_of(path)) != 0;
}

bool whole_on_card(u32 path, u32 blocks) {
  u8 found[kDirectoryEntryBytes] = {};
  if (!only_file(path, address_of(found))) return false;
  const u32 at = address_of(found);
  return folded<u8>(at + kEntryOwnBlocks) == blocks &&
         folded<u8>(at + kEntryWalkedBlocks) == blocks &&
         folded<u8>(at + kEntryLinkedBlocks) == blocks;
}

}  // namespace menu::save

extern "C" {

// A change of the card in the port lists it again.
void menu_card_check_port(s32 port) {
  const u32 c = state().card_state;
  const u32 p = static_cast<u32>(port) & 1;
  const s32 status = ask_card(p);
  if (status == port_status(c, p)) return;
  port_status(c, p) = status;
  folded<u8>(c + card::kPortListed + p) = 0;
  clear_port_entries(c, p);
  port_work(c).files[p] = 0;
}

s32 menu_card_list_directory(s32 port) {
  const u32 c = state().card_state;
  const u32 p = static_cast<u32>(port) & 1;
  PortWork& w = port_work(c);
  clear_port_entries(c, p);
  w.files[p] = 0;
  w.room[p] = 0;
  w.listings = static_cast<u8>(w.listings + 1);
  if (port_status(c, p) != kStatusPresent) return 0;
  u32 n = list_prefix(c, p, c + kSaveNamePrefix, 0);
  n = list_prefix(c, p, c + kOtherSaveNamePrefix, n);
  for (u32 k = 0; k < n; k++) {
    FileEntry& e = entry(c, kEntriesPerPort * p + k);
    // Opened by name, either of two could answer; a name the search cuts is another program's.
    if (has_twin(c, p, k, n) && name_length(e) < kEntryNameBytes) {
      e.kind = kKindTwin;
    } else {
      read_first_frames(c, e);
    }
    qel_loop_poll();
  }
  w.files[p] = static_cast<u8>(n);
  w.room[p] = static_cast<u8>(room_of(p));
  return static_cast<s32>(n);
}

}  // extern "C"
