// The file screen: both ports' saves in rows, one shown at a time on panel 3, up and down
// choosing, the confirming button acting on it and the cancelling one leaving. A save goes to a
// free place or, after a yes, over a chosen save: always into a new file under a work name,
// checked by reading it back, then renamed to its save name, the save it replaces deleted only
// then; so a full card, a card pulled out, a failed write or a run cut short at any write leave
// the old save whole and never a half-made file under a save's name; a save whose blocks, read
// back, are not all its own is taken back and never reported saved. A damaged file of ours
// (unfinished, or not whole) holds nothing to keep: a chosen one is deleted first, and the
// others on its card that share no block, in their order, as the save needs their room. The
// room is counted before anything is deleted, as the card device counts what each delete adds,
// so that a save that will not fit changes nothing. A delete takes the file of the row by its
// first block, never another of its name. A file of another program whose name the screen cannot
// tell whole, or that shares its name with another file, is listed but never replaced. A load
// takes only a save of this system's layout that reads back whole and sound, with values the
// game can go on from.
#include "member_change/member_change.h"
#include "menu/main/main.h"
#include "menu/save/save.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/sdk.h"
#include "system/system.h"

namespace {

using namespace menu;
using namespace menu::save;

constexpr s32 kX = 40, kY = 38, kWidth = 240, kHeight = 56;
constexpr u8 kPollQuietly = 2;
constexpr u32 kBlocksPerCard = 15;
constexpr u32 kFilesPerCard = 15;
constexpr u32 kCreate = 0x200, kRead = 1, kWrite = 2;
// A notice goes at a button, or by itself once it has been up long enough to read twice.
constexpr s32 kNoticeFrames = 600;
constexpr u32 kZoomFrames = 120;
// A save is read back for its check up to its last two frames, padding no check reads: with the
// rename's frame the save keeps the card no longer busy than a write and a whole read-back.
constexpr u32 kCheckedBytes = kSaveBytes - 2 * kFrameBytes;

// The screen's own texts.
constexpr const char* kNewSave = "New save";
constexpr const char* kSaveOf = "Save ";
constexpr const char* kCardSlot = "Slot ";
constexpr const char* kOf = " of ";
constexpr const char* kConsoleSave = "Made by the console's game";
constexpr const char* kDamagedSave = "Damaged save";
constexpr const char* kForeignFile = "Made by another program";
constexpr const char* kTwinFile = "Its name is used twice";
constexpr const char* kDisc = "Disc ";
constexpr const char* kFreeBlocks = "Free blocks: ";

// Three lines of a notice, each short enough for its panel.
struct Message {
  const char* lines[3];
};
constexpr Message kNoCardMessage = {{"There is no memory", "card.", ""}};
constexpr Message kCardFullMessage = {
    {"The memory card is", "full: a save takes 2", "free blocks."}};
constexpr Message kWriteFailedMessage = {
    {"The save was not", "written. The card may", "be out. Nothing lost."}};
constexpr Message kSavedMessage = {{"The game was saved.", "", ""}};
constexpr Message kConsoleMessage = {
    {"This save was made", "by the console's game", "and cannot be loaded."}};
constexpr Message kDamagedMessage = {{"This save is damaged", "and cannot be loaded.", ""}};
constexpr Message kForeignMessage = {
    {"This file belongs to", "another program and", "is left as it is."}};
constexpr Message kReadFailedMessage = {{"The save could not be", "read.", ""}};
constexpr Message kTwinMessage = {{"Two files have this", "name: both are left", "as they are."}};
// A question's two lines; the notice's third shows the answers.
struct Question {
  const char* lines[2];
};
constexpr Question kOverwriteQuestion = {{"Save over this file?", ""}};
constexpr Question kLoadQuestion = {{"Load this game?", ""}};
constexpr Message kNothingToLoad = {{"There is no save", "to load.", ""}};

MenuState& s() { return state(); }
u32 card_block() { return state().card_state; }
FileScreen& work() { return folded<FileScreen>(state().file_screen_block); }
Row& row(u32 k) { return folded<Row>(state().file_entry_blocks[k]); }

// ---- Texts ----
struct Line {
  u8* out;
  u32 n;
  void add(const char* text) {
    for (; *text != 0 && n + 1 < 64; text++) out[n++] = static_cast<u8>(*text);
    out[n] = 0;
  }
  void add(const u8* text) { add(reinterpret_cast<const char*>(text)); }
  void add(u32 number) {
    char digits[12] = {};
    u32 k = 11;
    do {
      digits[--k] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0 && k > 0);
    add(digits + k);
  }
};
Line line(u32 c) {
  work().texts[c][0] = 0;
  return {work().texts[c], 0};
}

void message(const Message& m) {
  u32 lines[3] = {};
  for (u32 c = 0; c < 3; c++) lines[c] = address_of(m.lines[c]);
  work().shown = 0;
  notice_open_lines(lines);
}

void show_message(const Message& m) {
  message(m);
  for (s32 n = 0; n < kNoticeFrames; n++) {
    menu_run_frame();
    const u8 e = s().input_event;
    if (e == kActionCircle || e == kActionCross) break;
  }
  menu_notice_close();
  work().shown = 1;
  work().pending = 1;
}

// Asked as `menu_notice_ask_yes_no` asks, on a notice of the screen's own lines and answers.
bool ask(const Question& q) {
  const u32 lines[2] = {address_of(q.lines[0]), address_of(q.lines[1])};
  work().shown = 0;
  const u8 yes = notice_ask_lines(lines);
  work().shown = 1;
  work().pending = 1;
  return yes != 0;
}

// ---- Rows ----
// The frames a save may take: the figure the screen shows as free.
u32 room(u32 port) {
  const u32 free = port_work(card_block()).room[port];
  return free < kBlocksPerCard ? free : kBlocksPerCard;
}

void build_rows() {
  FileScreen& w = work();
  const u32 c = card_block();
  u32 n = 0;
  for (u32 port = 0; port < 2; port++) {
    if (port_status(c, port) != 0) continue;
    for (u32 k = 0; k < kEntriesPerPort; k++) {
      const FileEntry& e = entry(c, kEntriesPerPort * port + k);
      if (e.listed == 0 || n >= kFileEntries) continue;
      row(n++) = {static_cast<u8>(port), static_cast<u8>(kEntriesPerPort * port + k), {}};
    }
    if (w.mode == kModeSave && n < kFileEntries) row(n++) = {static_cast<u8>(port), kFreePlace, {}};
    at<s32>(main::kCardBlocksUsed + 4 * port) = static_cast<s32>(kBlocksPerCard - room(port));
  }
  w.rows = static_cast<u8>(n);
  if (w.cursor >= n) w.cursor = n == 0 ? 0 : static_cast<u8>(n - 1);
  w.listings = port_work(c).listings;
}

// The saves listed on a port.
u32 saves_on_port(u32 port) {
  u32 n = 0;
  for (u32 k = 0; k < work().rows; k++) n += row(k).port == port && row(k).entry != kFreePlace;
  return n;
}

void describe(u32 k) {
  const Row& r = row(k);
  Line top = line(0);
  top.add(kCardSlot);
  top.add(static_cast<u32>(r.port + 1));
  top.add("  ");
  Line middle = line(1);
  Line bottom = line(2);
  if (r.entry == kFreePlace) {
    top.add(kNewSave);
    bottom.add(kFreeBlocks);
    bottom.add(room(r.port));
    return;
  }
  u32 place = 1;
  for (u32 j = 0; j < k; j++) place += row(j).port == r.port && row(j).entry != kFreePlace;
  top.add(kSaveOf);
  top.add(place);
  top.add(kOf);
  top.add(saves_on_port(r.port));
  const FileEntry& e = entry(card_block(), r.entry);
  middle.add(e.title);
  if (e.kind == kKindOurs) {
    bottom.add(kDisc);
    bottom.add(static_cast<u32>(e.disc + 1));
  } else {
    bottom.add(e.kind == kKindConsole   ? kConsoleSave
               : e.kind == kKindForeign ? kForeignFile
               : e.kind == kKindTwin    ? kTwinFile
                                        : kDamagedSave);
  }
}

void show_row() {
  describe(work().cursor);
  work().shown = 1;
  work().pending = 1;
}

// The ports asked for and listed now, as the frame loop's listing does.
void list_ports() {
  const u32 c = card_block();
  for (u32 port = 0; port < 2; port++) {
    menu_card_check_port(static_cast<s32>(port));
    menu_card_list_directory(static_cast<s32>(port));
    folded<u8>(c + card::kPortListed + port) = 1;
  }
}

// ---- Writing ----
bool listed_on(u32 port, u32 name) {
  const u32 c = card_block();
  for (u32 k = 0; k < kEntriesPerPort; k++) {
    const FileEntry& e = entry(c, kEntriesPerPort * port + k);
    bool same = e.listed != 0;
    for (u32 i = 0; same && i < kNameBytes; i++) {
      same = static_cast<u8>(e.name[i]) == folded<u8>(name + i);
      if (folded<u8>(name + i) == 0) break;
    }
    if (same) return true;
  }
  return false;
}

// The lowest file number that neither a save nor an unfinished one of the card uses.
bool free_file_number(u32 port, u32& number) {
  for (number = 0; number < kFilesPerCard; number++) {
    u8 name[32] = {};
    save_file_name(address_of(name), card_block(), kSaveMark, number);
    if (listed_on(port, address_of(name))) continue;
    save_file_name(address_of(name), card_block(), kWorkMark, number);
    if (!listed_on(port, address_of(name))) return true;
  }
  return false;
}

// `created` tells whether the file is ours to delete again: a name taken since the listing is
// never touched.
bool write_file(u32 path, bool& created) {
  created = false;
  const s32 fd = open(path, kCreate | kSaveBlocks << 16);
  if (fd < 0) return false;
  created = true;
  close(fd);
  const s32 out = open(path, kWrite);
  if (out < 0) return false;
  const bool written =
      write(out, card_block() + kFileBuffer, kSaveBytes) == static_cast<s32>(kSaveBytes);
  close(out);
  return written;
}

bool read_file(u32 path, u32 bytes) {
  const s32 fd = open(path, kRead);
  if (fd < 0) return false;
  const bool read_whole = read(fd, card_block() + kFileBuffer, bytes) == static_cast<s32>(bytes);
  close(fd);
  return read_whole;
}

u32 disc_index() {
  if (at<u8>(main::kSaveForNextDisc) != 0) return 1;
  const u32 disc = cd_get_disc_number();
  return disc == 0 ? 0 : disc - 1;
}

// The card path of file `number` under a mark, on the row's port.
void file_path(u32 out, const Row& r, u8 mark, u32 number) {
  u8 name[32] = {};
  save_file_name(address_of(name), card_block(), mark, number);
  card_path(out, r.port, address_of(name));
}

// Written and read back under the work name, then renamed: only a whole save takes a save's name.
bool write_save(const Row& r, u32 number) {
  u8 work[40] = {}, done[40] = {};
  file_path(address_of(work), r, kWorkMark, number);
  file_path(address_of(done), r, kSaveMark, number);
  build_save(card_block(), disc_index(), number);
  bool created = false;
  const bool sound =
      write_file(address_of(work), created) && read_file(address_of(work), kCheckedBytes) &&
      check_save(card_block()) == kKindOurs && whole_on_card(address_of(work), kSaveBlocks) &&
      rename(address_of(work), address_of(done)) != 0;
  if (!sound && created) delete_file(address_of(work));
  return sound;
}

// A file this screen wrote, or began to, that cannot be loaded.
bool damaged_of_ours(const FileEntry& e) {
  return e.kind == kKindDamaged && own_name_mark(e.name, card_block()) != 0;
}

// A file shares no block with another: the deletes of others never make it whole.
bool alone(const FileEntry& e) { return e.blocks == e.walked; }

// The files a save deletes, kept past the listings it makes, and the room the card has then as
// the card device counts it: its room now and what each delete adds. Another file's delete only
// adds to what one adds, so the count is never more than the deletes leave.
struct Plan {
  FileEntry deleted[kEntriesPerPort];
  u32 count;
  u32 room;
};
void add(Plan& p, const FileEntry& e) {
  p.deleted[p.count++] = e;
  p.room += e.freed;
}

// The chosen file when it is a damaged one of ours, then the other damaged ones of ours that
// share no block, in their order, until the save fits; one that shares may be whole once the
// other goes, and only the player's choice deletes it.
Plan plan_for(const Row& r) {
  Plan p = {};
  p.room = room(r.port);
  const bool chosen = r.entry != kFreePlace && damaged_of_ours(entry(card_block(), r.entry));
  if (chosen) add(p, entry(card_block(), r.entry));
  for (u32 k = 0; k < kEntriesPerPort && p.room < kSaveBlocks; k++) {
    const u32 at = kEntriesPerPort * r.port + k;
    const FileEntry& e = entry(card_block(), at);
    if (e.listed == 0 || (chosen && at == r.entry) || !damaged_of_ours(e) || !alone(e)) continue;
    add(p, e);
  }
  return p;
}

bool card_full() {
  show_message(kCardFullMessage);
  return false;
}

// The plan's deletes, the port listed again after each; false when one fails.
bool make_room(u32 port, const Plan& p) {
  for (u32 n = 0; n < p.count; n++) {
    const bool deleted = delete_entry(p.deleted[n]);
    menu_card_list_directory(static_cast<s32>(port));
    build_rows();
    if (!deleted) return false;
  }
  return true;
}

bool save_to(const Row& r) {
  const u8 kind = r.entry == kFreePlace ? 0 : entry(card_block(), r.entry).kind;
  if (kind == kKindForeign || kind == kKindTwin) {
    show_message(kind == kKindForeign ? kForeignMessage : kTwinMessage);
    return false;
  }
  if (r.entry != kFreePlace && !ask(kOverwriteQuestion)) return false;
  // Counted before anything is deleted: a refusal changes nothing.
  const Plan plan = plan_for(r);
  if (plan.room < kSaveBlocks) return card_full();
  // The file replaced, when it is not deleted first, goes once the save has its name.
  const FileEntry old = r.entry == kFreePlace ? FileEntry{} : entry(card_block(), r.entry);
  const bool replaces = r.entry != kFreePlace && !damaged_of_ours(old);
  if (!make_room(r.port, plan)) {
    show_message(kWriteFailedMessage);
    return false;
  }
  u32 number = 0;
  if (room(r.port) < kSaveBlocks || !free_file_number(r.port, number)) return card_full();
  const bool sound = write_save(r, number);
  if (sound && replaces) delete_entry(old);
  menu_card_list_directory(static_cast<s32>(r.port));
  build_rows();
  show_message(sound ? kSavedMessage : kWriteFailedMessage);
  return sound;
}

bool load_from(const Row& r) {
  const u32 c = card_block();
  const FileEntry& e = entry(c, r.entry);
  if (e.kind == kKindConsole || e.kind == kKindForeign || e.kind == kKindTwin) {
    show_message(e.kind == kKindConsole   ? kConsoleMessage
                 : e.kind == kKindForeign ? kForeignMessage
                                          : kTwinMessage);
    return false;
  }
  if (e.kind != kKindOurs) {
    show_message(kDamagedMessage);
    return false;
  }
  if (!ask(kLoadQuestion)) return false;
  u8 path[40] = {};
  card_path(address_of(path), r.port, address_of(e.name));
  if (!read_file(address_of(path), kSaveBytes)) {
    show_message(kReadFailedMessage);
    return false;
  }
  const FileKind kind = check_save(c);
  if (kind != kKindOurs || !values_sound(c)) {
    show_message(kind == kKindConsole ? kConsoleMessage : kDamagedMessage);
    return false;
  }
  restore_game_data(c);
  return true;
}

// ---- The screen ----
void keep_cd_callbacks() {
  EnterCriticalSection();
  at<u32>(main::kSavedCdSyncCallback) = CdSyncCallback(0);
  at<u32>(main::kSavedCdReadyCallback) = CdReadyCallback(0);
  at<u32>(main::kSavedCdReadCallback) = CdReadCallback(0);
  ExitCriticalSection();
}

void open_screen(s32 mode) {
  MenuState& m = s();
  m.file_screen_block = alloc_zeroed(sizeof(FileScreen));
  for (u32 k = 0; k < kFileEntries; k++) {
    m.file_entry_blocks[k] = alloc_zeroed(sizeof(Row));
    qel_loop_poll();
  }
  m.file_screen_flag = 1;
  flags().file_screen_shown = 1;
  work().mode = static_cast<u8>(mode);
  folded<u8>(card_block() + card::kPollMode) = kPollQuietly;
  // The panel zooms in with the view over the menu; the top command loop zooms back out after.
  menu_panel_open(kFileScreenPanelSlot, kX, kY, kWidth, kHeight, 1, 1, 0);
  menu_view_start_zoom_in();
  const MenuPanelGrow& grow = folded<MenuPanelGrow>(m.panel_grow_records[kFileScreenPanelSlot]);
  for (u32 n = 0; n < kZoomFrames && (m.view_zoom != kZoomStill || grow.done == 0); n++) {
    menu_run_frame();
  }
  list_ports();
  build_rows();
}

void close_screen() {
  work().shown = 0;
  member_change_panel_close(kFileScreenPanelSlot);
  menu_run_frame();
}

// One confirmed row; true when the screen is done with a result.
bool act(s32 stays_open, s32& result) {
  const Row r = row(work().cursor);
  if (work().mode == kModeSave) {
    if (save_to(r)) result = 1;
    if (result != 0 && stays_open == 0) return true;
    if (work().rows != 0) show_row();
    return false;
  }
  if (load_from(r)) {
    result = 1;
    return true;
  }
  return false;
}

s32 run(s32 stays_open) {
  FileScreen& w = work();
  s32 result = 0;
  show_row();
  for (;;) {
    menu_run_frame();
    if (port_work(card_block()).listings != w.listings) {
      build_rows();
      if (w.rows == 0) return result;
      show_row();
    }
    switch (s().input_event) {
      case kActionUp:
        w.cursor = static_cast<u8>(w.cursor == 0 ? w.rows - 1 : w.cursor - 1);
        show_row();
        break;
      case kActionDown:
        w.cursor = static_cast<u8>(w.cursor + 1 >= w.rows ? 0 : w.cursor + 1);
        show_row();
        break;
      case kActionCircle:
        if (act(stays_open, result)) return result;
        if (w.rows == 0) return result;
        break;
      case kActionCross:
        return result;
      default:
        break;
    }
    qel_loop_poll();
  }
}

}  // namespace

extern "C" {

s32 menu_file_screen_run(s32 mode, s32 stays_open) {
  keep_cd_callbacks();
  open_screen(mode);
  s32 result = 0;
  if (work().rows == 0) {
    show_message(work().mode == kModeSave ? kNoCardMessage : kNothingToLoad);
  } else {
    result = run(stays_open);
  }
  close_screen();
  return result;
}

}  // extern "C"
