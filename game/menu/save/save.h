// The save screens: the card state's file list and work bytes, the save file of this system's
// own layout, and the file screen's work block. The routines the menu calls are declared in
// menu/menu.h; this is what the save screens share among themselves and with their tests.
//
// The files: the card ports asked over the card-result events and their saves listed under the
// menu's two name prefixes with the card device's count of the card's room (card_ports.cc), the
// save file of our own layout (save_file.cc: the title frame, a frame naming the layout with the
// checksums of the game data and of the frames before it, the game data), the values a loaded
// save carries into the game (save_values.cc) and the file screen that saves and loads
// (file_screen_run.cc; its panel and the notice's drawn in front while it shows). It never
// loads a save it cannot check, gives a save its name before it reads back sound, nor deletes a
// save before its replacement has it, but damaged ones of its own, which hold nothing to keep;
// and it never touches a file whose name the card's search cannot tell it whole, or whose name
// another file of the card has too.
#pragma once

#include "menu/menu.h"
#include "runtime/types.h"

namespace menu::save {

// ---- The card state block ----
constexpr u32 kFileEntries = 32;
constexpr u32 kEntriesPerPort = 16;  // a card holds at most fifteen files
constexpr u32 kFileBuffer = 2964;    // two card blocks: a save read or written whole
constexpr u32 kSaveHeader = 19348;
constexpr u32 kPortWork = 19604;  // PortWork
constexpr u32 kSaveNamePrefix = 20430;
constexpr u32 kOtherSaveNamePrefix = 20508;
constexpr u32 kSaveTitle = 20476;
constexpr u32 kSaveTitleBytes = 30;
constexpr u32 kNameBytes = 21;  // a card file name, NUL included
constexpr u32 kTitleBytes = 32;

// What a listed file is, from its first frames.
enum FileKind : u8 {
  kKindOurs = 1,     // this system's layout, sound on the frames read
  kKindConsole = 2,  // written by the console's game (or anything else under our prefixes)
  kKindDamaged = 3,  // unfinished, or its first frames are not whole
  kKindForeign = 4,  // a name longer than the search tells: never opened, replaced or deleted
  kKindTwin = 5,     // a name another file of the card has too: never opened, replaced or deleted
};

// One listed save: entry 16 × port + n of the card state.
struct FileEntry {
  char name[24];
  u32 size;
  u8 title[kTitleBytes];  // NUL-terminated, only printable bytes kept
  u8 kind;                // FileKind
  u8 port;
  u8 disc;    // the disc index the save asks for (ours only)
  u8 blocks;  // its own blocks on the card, which its delete frees
  u8 linked;  // the blocks its links reach: more than its own when they run into others'
  u8 walked;  // the blocks its walk holds: more than its own when another file's walk shares them
  u8 freed;   // the room its delete alone would add
  u8 frame;   // its first block, where a delete checks that it still holds this name
  u8 pad[20];
  u8 listed;  // 1 while the entry holds a file; cleared at menu start and by the clean-up
  u8 pad89[3];
};
static_assert(sizeof(FileEntry) == 92);
static_assert(__builtin_offsetof(FileEntry, listed) == 88);

// The ports' own work: the listing's count of files and the card's room (the frames the card
// device creates files in: free, and named by no link of a file's block), and a count of
// listings the file screen watches to know when to rebuild its rows.
struct PortWork {
  u8 files[2];
  u8 room[2];
  u8 listings;
  u8 pad[3];
};

inline FileEntry& entry(u32 card_state, u32 k) {
  return folded<FileEntry>(card_state + sizeof(FileEntry) * k);
}
inline PortWork& port_work(u32 card_state) { return folded<PortWork>(card_state + kPortWork); }
inline s32& port_status(u32 card_state, u32 port) {
  return folded<s32>(card_state + card::kPortStatus + 4 * port);
}

// ---- The save file ----
// The title frame as `save_header` holds it (its title the save title), then a frame of ours
// that tells the layout and guards the save, then the game data; two blocks in all.
constexpr u32 kSaveBlocks = 2;
constexpr u32 kSaveBytes = 16384;
constexpr u32 kLayoutFrame = 256;
constexpr u32 kGameDataAt = 384;
constexpr u32 kFramesListed = 3;  // the title frame and ours
constexpr u32 kFrameBytes = 128;
// Layout 1 guards the game data only; layout 2 also the frames before it (the title, the icon
// and the disc the save asks for), so that what the listing shows is checked too. Both load.
constexpr u32 kDataOnlyLayout = 1;
constexpr u32 kLayoutVersion = 2;
struct LayoutFrame {
  u8 magic[8];  // "QELSAVE" and a NUL
  u32 version;
  u32 length;    // of the game data
  u32 checksum;  // the low word of FNV-1a 64 over the game data
  u8 disc;
  u8 file;  // the file's number on its card, 0 to 14
  u8 pad22[2];
  u32 head_checksum;  // layout 2: the same hash over the first three frames, this word as zero
  u8 pad[100];
};
static_assert(sizeof(LayoutFrame) == kFrameBytes);
static_assert(__builtin_offsetof(LayoutFrame, head_checksum) == 24);

// What the first frames read of a file say of it (`frames` holds the first three).
FileKind classify(u32 frames, u32 size);
// Builds a whole save of the running game into the card state's file buffer.
void build_save(u32 card_state, u32 disc, u32 file);
// Checks the whole save in the file buffer; the game data is taken only when it is ours and
// sound.
FileKind check_save(u32 card_state);
// Whether the game data of the save in the file buffer holds only values the game can go on
// from: each against the table the game reads it with (save_values.cc).
bool values_sound(u32 card_state);
void restore_game_data(u32 card_state);

// A save is written under its work name and renamed to its save name once it reads back whole:
// a file under a work name is one whose save never finished. Both are the menu's save name
// prefix, a mark and the file's number.
constexpr u8 kSaveMark = 'Q', kWorkMark = 'W';
void save_file_name(u32 out, u32 card_state, u8 mark, u32 number);
// The mark of a name of ours (the prefix, a mark, the number's digits), or 0 for any other name.
u8 own_name_mark(const char* name, u32 card_state);
inline bool is_work_name(const char* name, u32 card_state) {
  return own_name_mark(name, card_state) == kWorkMark;
}

// The card paths: "bu00:" or "bu10:" and a name.
void card_path(u32 out, u32 port, u32 name);
// Deletes the listed file on its port when its first block still holds its name and no other
// file has that name, so that the file the player chose goes and never another of its name.
bool delete_entry(const FileEntry& e);
// Whether the card file at `path` is alone under its name and its own blocks are all of its
// chain, `blocks` of them: a whole file no other link claims.
bool whole_on_card(u32 path, u32 blocks);

// ---- The file screen ----
enum Mode : s32 { kModeSave = 0, kModeLoad = 1 };
constexpr u32 kViewLines = 3;
constexpr u32 kLineImageBytes = 58 * kTextLineHeight * 2;

// One row of the screen: a listed save, or a card's free place (entry 255).
struct Row {
  u8 port;
  u8 entry;
  u8 pad[2];
};
constexpr u8 kFreePlace = 255;

struct FileScreen {
  MenuLabel lines[kViewLines];
  u8 images[2][kLineImageBytes];  // line 0 and 1 share the first, line 2 has the second
  u8 texts[kViewLines][64];
  u8 mode;
  u8 rows;
  u8 cursor;
  u8 shown;     // the view is on screen
  u8 pending;   // the view's lines wait to be laid out by the frame's update
  u8 listings;  // the ports' listing count the rows were built from
  u8 pad[2];
};

}  // namespace menu::save
