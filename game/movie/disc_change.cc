// Two test screens of the movie mode's menu: the disc-change test walks the drive through
// stop, open, close, spin-up, table of contents and seek, and takes the new disc only when it
// is the other disc of the set, reloading the file index and directory table from it; the
// sector monitor dumps one disc sector in hex and characters and steps through the disc.
#include "movie/movie_mode.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/console.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace movie_mode;

namespace {

constexpr u32 kTitleSector = 23;
constexpr u32 kTitleBytes = 16;
constexpr s32 kFileIndexSector = 24;
// 32768 bytes are sixteen 2048-byte sectors, 24 to 39, so the directory table at sector 40 follows
// directly.
constexpr s32 kFileIndexBytes = 0x8000;
constexpr s32 kDirectorySector = 40;
constexpr s32 kDirectoryBytes = 122;
constexpr u8 kModeDoubleSpeedRaw = 0xA0;
constexpr u8 kStatusError = 0x01;
constexpr u8 kStatusMotorOn = 0x02;
constexpr u8 kStatusLidOpen = 0x10;
constexpr u8 kSeekRefused = 0x40;
constexpr s32 kLastStep = 9;
constexpr s32 kMonitorRows = 12;
constexpr s32 kSectorBytes = 2048;
constexpr u32 kHostFileIndex = 0;
constexpr u32 kHostDirectoryTable = 1;
constexpr u32 kHostFileNames = 2;

// Any value but kNoStatus halts the walk in work_step until Start begins it again.
enum Status : s32 { kNoStatus = 0, kNotPlayStation = 1, kNotTessalune = 2, kSameDisc = 3 };

// The step is the last line passed on screen: 0 before the first Start, 9 when the new disc is
// taken. The counter rises once a frame, and accepted tells how the latest drive command went.
struct DiscChange {
  s32 step;
  s32 status;
  s32 counter;
  bool accepted;
};

u8& result(u32 k) { return at<u8>(movie_mode_cd_command_result + k); }
u32 result_address() { return movie_mode_cd_command_result; }

// Waits for the drive's answer and leaves its bytes in the shared result area, where the steps
// test them and the screen prints them. True means the command succeeded.
bool command(u8 code, u32 parameter) { return CdControlB(code, parameter, result_address()) != 0; }

// The wait is needed because callers look at the data at once, and some pass a buffer on their own
// stack.
void read_sectors_and_wait(s32 sector, u32 destination, s32 bytes) {
  cd_read_raw_sectors(sector, destination, bytes);
  cd_sync_reads(0);
}

// The title bytes of the disc in the drive as the test opens: every disc of the set has them.
void take_title() {
  u8 head[kTitleBytes] = {};
  read_sectors_and_wait(kTitleSector, address_of(head), kTitleBytes);
  // Bytes 4 to 7 are kept for check_new_disc. Byte 3 is left out, as it holds the disc's digit and
  // differs within the set.
  for (u32 k = 0; k < 4; k++) at<u8>(movie_mode_disc_title + k) = head[4 + k];
}

void print_status(s32 status) {
  print("  STATUS ");
  if (status == kNotPlayStation) {
    print("[ IT IS NOT PLAY STATION DISC ]\n");
  } else if (status == kNotTessalune) {
    print("[ NOT TESSALUNE DISC ]\n");
  } else if (status == kSameDisc) {
    print("[ NO CHANGE DISC ]\n");
  } else if (status == 4) {
    print("[ RETRY SET DISC ]\n");
  } else {
    print("[ NOP ]\n");
  }
  console_printf(movie_mode_newline_text, 0);
}

void print_step_line(s32 line) {
  const u32 disc[1] = {cd_get_disc_number()};
  switch (line) {
    case 1:
      print("  1 : NORMAL SPEED\n");
      return;
    case 2:
      print("  2 : CD STOPED\n");
      return;
    case 3:
      print("  3 : CD OPENED\n");
      return;
    case 4:
      print("  4 : CD CLOSED\n");
      return;
    case 5:
      print("  5 : SPINDLE OK\n");
      return;
    case 6:
      print("  6 : TOC OK\n");
      return;
    case 7:
      print("  7 : SET LOCATION OK\n");
      return;
    case 8:
      print("  8 : PLAY STATION DISC OK\n");
      return;
    default:
      print("  9 : TESSALUNE %2d DISC OK\n", disc);
      return;
  }
}

void print_disc_change(const DiscChange& t) {
  print_status(t.status);
  for (s32 line = 1; line <= kLastStep; line++) {
    const u32 number[1] = {static_cast<u32>(line)};
    if (line <= t.step) {
      print_step_line(line);
    } else {
      print(" %2d :\n", number);
    }
  }
  // The second value serves both formats. At step 4 and count 120, an accepted command prints NO
  // ERROR COUNT 120, while a refused one prints 0 ERROR COUNT 120 and takes the count from the
  // third value.
  const u32 mode[3] = {static_cast<u32>(t.step), static_cast<u32>(t.accepted ? t.counter : 0),
                       static_cast<u32>(t.counter)};
  if (t.accepted) {
    print("\n MODE %1d : NO ERROR  COUNT %6d\n", mode);
  } else {
    print("\n MODE %1d : %2d ERROR COUNT %6d\n", mode);
  }
  u32 bytes[8];
  for (u32 k = 0; k < 8; k++) bytes[k] = result(k);
  print(" RESULT %02x %02x %02x %02x %02x %02x %02x %02x\n", bytes);
  print("\n\n PUSH START TO TEST.\n");
  print(" PUSH CIRCLE BUTTON TO MENU.\n");
}

// Step 8: the disc's title bytes and digit against the set's other disc.
void check_new_disc(DiscChange& t) {
  cd_set_mode(kModeDoubleSpeedRaw);
  cd_sync_reads(0);
  // Lets three vertical blanks pass after the mode change before the title sector is read.
  VSync(3);
  u8 head[kTitleBytes] = {};
  read_sectors_and_wait(kTitleSector, address_of(head), kTitleBytes);
  bool title = true;
  for (u32 k = 0; k < 4; k++) title = title && head[4 + k] == at<u8>(movie_mode_disc_title + k);
  // Three minus the current number gives the other disc: '2' while disc 1 is current, '1' while
  // disc 2 is.
  const u8 other = static_cast<u8>('0' + (3 - cd_get_disc_number()));
  // The title is tested before the digit, so a foreign disc is reported as such even if its byte 3
  // happens to match.
  if (!title) {
    t.status = kNotTessalune;
    return;
  }
  if (head[3] != other) {
    t.status = kSameDisc;
    return;
  }
  // Loaded only after both tests have passed, so a refused disc leaves the current index and
  // directory table in place.
  read_sectors_and_wait(kFileIndexSector, at<u32>(cd::kFileIndex), kFileIndexBytes);
  read_sectors_and_wait(kDirectorySector, at<u32>(cd::kDirectoryTable), kDirectoryBytes);
  t.status = kNoStatus;
  t.step = kLastStep;
}

// Both bits set with a failed command stops the walk with a status. A failure without them goes
// back to step 5 with no status, so the next frame tries again from the table of contents.
void seek_step(DiscChange& t) {
  const bool ok = command(cd::kSeekL, 0);
  t.accepted = ok;
  if ((result(0) & kStatusError) != 0 && (result(1) & kSeekRefused) != 0) {
    if (ok) {
      t.step = 8;
    } else {
      t.status = kNotPlayStation;
      t.step = 5;
    }
    return;
  }
  t.step = ok ? 8 : 5;
}

// Makes at most one move per frame, and a step whose condition is not met is tried again on the
// next. Step 9 has no case, so a finished walk rests.
void disc_step(DiscChange& t) {
  switch (t.step) {
    case 2:
      command(cd::kNop, 0);
      // Here and in step 3 the lid bit alone decides, so the command's own outcome is not shown as
      // an error.
      t.accepted = true;
      if ((result(0) & kStatusLidOpen) != 0) t.step = 3;
      return;
    case 3:
      command(cd::kNop, 0);
      t.accepted = true;
      if ((result(0) & kStatusLidOpen) == 0) t.step = 4;
      return;
    case 4:
      // The motor bit is looked at only when the command succeeded.
      t.accepted = command(cd::kNop, 0);
      if (t.accepted && (result(0) & kStatusMotorOn) != 0) t.step = 5;
      return;
    case 5:
      t.accepted = command(cd::kGetTN, 0);
      if (t.accepted) t.step = 6;
      return;
    case 6: {
      CdlLOC target = {0, 0, 0, 0};
      CdIntToPos(0, address_of(&target));
      t.accepted = command(cd::kSetloc, address_of(&target));
      if (t.accepted) t.step = 7;
      return;
    }
    case 7:
      seek_step(t);
      return;
    case 8:
      t.accepted = true;
      check_new_disc(t);
      return;
  }
}

void work_step(DiscChange& t) {
  if (t.step < 1 || t.status != kNoStatus) return;
  if (at<u32>(cd::kPcFileNames) != 0) {
    // Step 9 marks the host files as read, so they are not read again on each later frame.
    if (t.step > 8) return;
    movie_mode_read_host_file(kHostFileIndex);
    movie_mode_read_host_file(kHostDirectoryTable);
    movie_mode_read_host_file(kHostFileNames);
    t.step = kLastStep;
    return;
  }
  disc_step(t);
}

// Start: the drive stopped, then the walk from step 2.
void restart(DiscChange& t) {
  t.status = kNoStatus;
  if (at<u32>(cd::kPcFileNames) == 0) {
    // Reading is stopped and waited for before the mode is reset and the drive told to stop.
    cd_stop_read();
    cd_sync_reads(0);
    cd_set_mode(0);
    cd_sync_reads(0);
    VSync(3);
    while (!command(cd::kStop, 0)) qel_loop_poll();
  }
  t.step = 2;
}

void print_monitor(u32 sector_buffer) {
  const s32 sector = word(movie_mode_cd_monitor_sector);
  const s32 row = word(movie_mode_cd_monitor_row);
  CdlLOC pos = {0, 0, 0, 0};
  CdIntToPos(sector, address_of(&pos));
  // The position fields are binary-coded decimal, so printing them in hex shows the right digits:
  // minute twelve is held as 0x12 and prints as 12.
  const u32 where[5] = {static_cast<u32>(sector), static_cast<u32>(row * 16), pos.minute,
                        pos.second, pos.sector};
  print("ABSPOS %8d POS %04x\nMINUTE %02x SECOND %02x SECTOR %02x\n\n", where);
  for (s32 i = 0; i < kMonitorRows; i++) {
    // Each row is 16 bytes, so row 5 starts at offset 80, printed as 050. With twelve rows shown,
    // a first row above 116 would run past the 2048-byte buffer.
    const u32 line = static_cast<u32>((row + i) * 16);
    const u32 offset[1] = {line};
    print("%03x:", offset);
    for (u32 k = 0; k < 16; k++) {
      const u32 value[1] = {folded<u8>(sector_buffer + line + k)};
      print(k < 15 ? "%02x " : "%02x", value);
    }
    print(":");
    for (u32 k = 0; k < 16; k++) {
      const u8 c = folded<u8>(sector_buffer + line + k);
      const u32 value[1] = {c};
      // Other bytes print as a blank, which keeps the character column lined up.
      if (c >= 0x20 && c <= 0x7D) {
        print("%c", value);
      } else {
        print(" ");
      }
    }
    console_printf(movie_mode_monitor_newline_text, 0);
  }
}

// Stops at 0 instead of going negative: by 75, a value of 80 gives 5, while 75 and 40 both give 0.
s32 moved_back(s32 value, s32 by) { return value < by + 1 ? 0 : value - by; }

void move_monitor() {
  s32& row = word(movie_mode_cd_monitor_row);
  s32& sector = word(movie_mode_cd_monitor_sector);
  if (pressed(kUp) && row > 0) row -= 1;
  if (pressed(kTriangle)) row = moved_back(row, 12);
  if (pressed(kDown) && row < kMonitorLastRow) row += 1;
  if (pressed(kCross)) row = row + 12 > kMonitorLastRow ? kMonitorLastRow : row + 12;
  if (pressed(kLeft) && sector > 0) sector -= 1;
  if (pressed(kRight)) sector += 1;
  // A disc second holds 75 sectors and a minute 4500, so L1 and R1 step by a second, L2 and R2 by
  // a minute. Moving forward has no upper limit here.
  if (pressed(kL1)) sector = moved_back(sector, 75);
  if (pressed(kR1)) sector += 75;
  if (pressed(kL2)) sector = moved_back(sector, 4500);
  if (pressed(kR2)) sector += 4500;
}

}  // namespace

namespace movie_mode {

void run_disc_change() {
  DiscChange t = {0, kNoStatus, 0, true};
  // Must come before the loop, while the original disc is still in the drive, as later discs are
  // compared with these bytes.
  take_title();
  for (;;) {
    begin_screen_frame();
    const u32 disc[1] = {cd_get_disc_number()};
    print("\n[ DISC CHANGE TEST NOW DISC %2d ]\n\n", disc);
    s32 action = 0;
    movie_mode_read_menu_input(0, address_of(&action));
    print_disc_change(t);
    work_step(t);
    // Cross passes a step without waiting for the drive, but not step 8, so on a disc the title
    // and digit test cannot be skipped.
    if (pressed(kCross) && t.step >= 1 && t.step <= 7) t.step += 1;
    // Start is ignored in the middle of a walk; it counts before the first one, after a status has
    // stopped it, or at the end.
    if (pressed(kStart) && (t.status != kNoStatus || t.step == 0 || t.step == kLastStep)) {
      restart(t);
    }
    word(movie_mode_heap_report_shown) = 0;
    end_screen_frame(8, 20, 304, 192);
    t.counter += 1;
    if (pressed(kCircle)) return;
    qel_loop_poll();
  }
}

void run_sector_monitor() {
  const u32 sector_buffer = heap_alloc(kSectorBytes, heap::kFirstFit);
  set_up_double_buffer(640);
  // The first frame prints the buffer before any move, so it is filled here. Later reads happen
  // only when the sector number has changed.
  read_sectors_and_wait(word(movie_mode_cd_monitor_sector), sector_buffer, kSectorBytes);
  for (;;) {
    begin_screen_frame();
    print("\n[ MONITOR ]\n");
    s32 action = 0;
    movie_mode_read_menu_input(0, address_of(&action));
    const s32 before = word(movie_mode_cd_monitor_sector);
    move_monitor();
    if (word(movie_mode_cd_monitor_sector) != before) {
      read_sectors_and_wait(word(movie_mode_cd_monitor_sector), sector_buffer, kSectorBytes);
    }
    print_monitor(sector_buffer);
    console_printf(movie_mode_push_circle_text, 0);
    end_screen_frame(8, 20, 624, 160);
    if (pressed(kCircle)) break;
    qel_loop_poll();
  }
  heap_free(sector_buffer);
  movie_mode_clear_vram();
  set_up_double_buffer(320);
}

}  // namespace movie_mode

extern "C" {

// The host-file calls are stubs here; the table is passed for the caller's record.
void movie_mode_read_host_file(u32 table) {
  (void)table;
  PCopen();
  PCread();
  PCclose();
}

}  // extern "C"
