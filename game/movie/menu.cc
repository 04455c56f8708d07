// The movie mode's debug menu: a text console over a fading backdrop for picking a movie, its
// frame range (with the sector where that range starts), channel, colour depth, height and
// looping, and for opening the test screens; the pad reader with auto-repeat every screen of
// the mode uses, and the file-table viewer.
#include "mode/mode.h"
#include "movie/movie.h"
#include "movie/movie_mode.h"
#include "runtime/runtime.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/console.h"
#include "system/pad.h"
#include "system/system.h"

using namespace movie_mode;

namespace {

constexpr s32 kMaxNumber = 63;
constexpr s32 kMaxChannel = 7;
constexpr u32 kScratchBytes = 4096;
constexpr u32 kSectorBytes = 2048;
// Divides the size of files in the audio directory, whose sectors carry 2336 bytes; read_sector
// still asks the disc for 2048.
constexpr s32 kAudioSectorBytes = 2336;
constexpr s32 kFatPage = 20;
// Index of the last of the 32 ordering-table entries. ClearOTagR links them in reverse, so drawing
// starts here and ends at entry 0.
constexpr u32 kLastEntry = 31;

enum Action : s32 { kNone = 0, kActTriangle = 1, kActCircle = 2, kActCross = 3, kActSquare = 4 };

// The header fields of a picture sector.
struct SectorFields {
  u16 magic;
  u16 index;
  u16 sectors;
  u32 frame;
};

// Steps past one end land on the other, with no modulo: wrap(-1, 2) gives 2 and wrap(3, 2) gives
// 0. That fits the callers, which move by one at a time.
s32 wrap(s32 value, s32 max) {
  if (value < 0) return max;
  if (value > max) return 0;
  return value;
}

s32 clamp(s32 value, s32 low, s32 high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

// Called when the kind or the number changes. Frame 1 starts at sector 0, so state 2 (sector
// known) needs no search; end state 0 lets Circle on row 3 read the new file's last frame, and the
// old number stays until then.
void reset_range() {
  word(movie_mode_first_frame) = 1;
  word(movie_mode_start_sector) = 0;
  word(movie_mode_end_frame_state) = 0;
  word(movie_mode_start_frame_state) = 2;
}

// The file a kind's movie lies in, with its directory selected; false for kind 2 or a number
// past the directory's count.
struct MovieFile {
  s32 file;
  s32 sector_bytes;
  bool listed;
};

// The directory stays selected afterwards, and the file number returned counts within it. Every
// kind but kPictureOnly takes the second branch, so both callers turn kAudioOnly away before
// calling.
MovieFile choose_file(s32 kind, s32 index) {
  if (kind == kPictureOnly) {
    cd_select_directory(kMovieGroup, kPictureSub);
    return {index + 3, static_cast<s32>(kSectorBytes), index < cd_get_directory_file_count(2)};
  }
  cd_select_directory(kMovieGroup, kAudioSub);
  return {index + 2, kAudioSectorBytes, index < cd_get_directory_file_count(1)};
}

// One sector of the movie's file into the scratch block: from the disc, or through the
// host-file calls on a host-file source.
SectorFields read_sector(u32 scratch, u32 base, s32 offset) {
  if (word(movie_mode_disc_mode) != 0) {
    PCopen();
    PClseek();
    PCread();
    PCclose();
  } else {
    cd_read_raw_sectors(static_cast<s32>(base) + offset, scratch, static_cast<s32>(kSectorBytes));
    // The header is picked out of the scratch block next, so the read must have finished by then.
    cd_sync_reads(0);
  }
  return {folded<u16>(scratch), folded<u16>(scratch + 4), folded<u16>(scratch + 6),
          folded<u32>(scratch + 8)};
}

u32 alloc_scratch() {
  const u32 scratch = heap_alloc(kScratchBytes, heap::kFirstFit);
  for (u32 k = 0; k < kScratchBytes; k += 4) folded<u32>(scratch + k) = 0;
  return scratch;
}

s32 sectors_of(const MovieFile& f) {
  const s32 bytes = cd_get_aligned_file_size(f.file);
  // Rounds up, so a part-filled last sector counts: 5000 bytes at 2048 a sector give 7047 / 2048 =
  // 3.
  return qel_mips_div(bytes + f.sector_bytes - 1, f.sector_bytes);
}

// Forward from offset s, frame by frame, to the sector where frame n starts; -1 past the end.
// A header that would not move the scan forward moves it by one sector.
s32 scan_forward(u32 scratch, u32 base, s32 s, s32 total, u32 n) {
  if (s < 0) s = 0;
  for (;;) {
    const SectorFields h = read_sector(scratch, base, s);
    // The header gives the sector's place in its frame, so the rest can be skipped: index 3 of 10
    // sectors moves the scan on by 7, to where the next frame begins.
    s32 step = h.magic == kSectorMagic ? static_cast<s32>(h.sectors) - h.index : 1;
    if (step < 1) step = 1;
    const s32 next = s + step;
    // A match counts only when the file goes on after this frame; one that reaches the file's end
    // answers -1. The offset is the frame's first sector only if the scan began ahead of the
    // frame, which the callers have to arrange.
    if (h.frame == n) return next < total ? s : -1;
    if (next >= total) return -1;
    s = next;
    qel_loop_poll();
  }
}

// A probe at offset e: whether it lies in frame n, and the frame it holds.
struct Probe {
  bool in_frame;
  s32 index;
  u32 frame;
};

Probe probe(u32 scratch, u32 base, s32 e, s32 total, u32 n) {
  const SectorFields h = read_sector(scratch, base, e);
  return {h.frame == n && e < total, h.index, h.frame};
}

// A probe inside frame n: its offset when it is the frame's first sector, else a scan from just
// before the frame.
s32 settle_in_frame(u32 scratch, u32 base, s32 e, const Probe& p, s32 total, u32 n) {
  if (p.index == 0) return e;
  // With index 4 at offset 100 the frame would begin at 96; the scan begins at 94, leaving two
  // sectors of slack for foreign ones in between. scan_forward raises a negative start to 0.
  return scan_forward(scratch, base, e - p.index - 2, total, n);
}

// Circle on row 2: where the first frame starts.
void search_start_sector() {
  const s32 answer = find_start_sector(word(movie_mode_movie_kind), word(movie_mode_movie_index),
                                       word(movie_mode_first_frame));
  word(movie_mode_start_sector) = answer;
  if (word(movie_mode_first_frame) >= word(movie_mode_last_frame)) {
    word(movie_mode_last_frame) = word(movie_mode_first_frame);
    word(movie_mode_end_frame_state) = 0;
  }
  word(movie_mode_start_frame_state) = 2;
}

// Left or Right on the cursor's row, and Circle on the rows that search or reset.
void apply_row(s32 delta, s32 action) {
  // Held buttons scale the step by shifting: 1 alone, 32 with Triangle, 128 with Square, 4096 with
  // both (shift 12). The two frame rows and the draw height use it; the other rows move by delta.
  const s32 step = delta << ((held(kSquare) ? 7 : 0) + (held(kTriangle) ? 5 : 0));
  switch (word(movie_mode_menu_cursor)) {
    case 0:
      if (delta == 0) return;
      word(movie_mode_movie_kind) = wrap(word(movie_mode_movie_kind) + delta, 2);
      reset_range();
      return;
    case 1:
      if (delta == 0) return;
      word(movie_mode_movie_index) = wrap(word(movie_mode_movie_index) + delta, kMaxNumber);
      reset_range();
      return;
    case 2:
      if (delta != 0) {
        const s32 first = clamp(word(movie_mode_first_frame) + step, 1, kMaxFrame);
        // The first frame stops at the last one: from 1, Right with Square asks for 129, but a
        // last frame of 100 holds it at 100. State 1 marks the stored sector as out of date, which
        // is what lets Circle search again.
        word(movie_mode_first_frame) =
            first > word(movie_mode_last_frame) ? word(movie_mode_last_frame) : first;
        word(movie_mode_start_frame_state) = 1;
      }
      if (action == kActCircle && word(movie_mode_start_frame_state) == 1) search_start_sector();
      return;
    case 3:
      if (delta != 0) {
        const s32 last = clamp(word(movie_mode_last_frame) + step, 1, kMaxFrame);
        word(movie_mode_last_frame) =
            last < word(movie_mode_first_frame) ? word(movie_mode_first_frame) : last;
        word(movie_mode_end_frame_state) = 0;
      }
      if (action == kActCircle && word(movie_mode_end_frame_state) == 0) read_last_frame();
      return;
    case 4:
      if (delta != 0) {
        word(movie_mode_xa_channel) = wrap(word(movie_mode_xa_channel) + delta, kMaxChannel);
      }
      return;
    case 5:
      if (delta != 0) {
        word(movie_mode_library_output_mode) = word(movie_mode_library_output_mode) == 0 ? 1 : 0;
      }
      return;
    case 6:
      // The mask keeps the height in 0..255 and also leads out of ALL: from -1, a plain Right
      // gives 0 and a plain Left 254. It cannot produce -1, so in this menu Circle is the way back
      // to ALL.
      if (delta != 0) word(movie_mode_draw_rows) = (word(movie_mode_draw_rows) + step) & 0xFF;
      if (action == kActCircle) word(movie_mode_draw_rows) = -1;
      return;
    case 7:
      if (delta != 0) {
        word(movie_mode_rewind_enabled) = word(movie_mode_rewind_enabled) == 0 ? 1 : 0;
      }
      return;
  }
}

void print_header() {
  const s32 disc_mode = word(movie_mode_disc_mode);
  const u32 disc[1] = {cd_get_disc_number()};
  if (disc_mode == -1) {
    print("  [ MOVIE CD-ROM MODE2 DISK %1d ]  \n\n", disc);
  } else if (disc_mode != 0) {
    print("  [ MOVIE PC HDD MODE  DISK %1d ]  \n\n", disc);
  } else {
    print("  [ MOVIE CD-ROM MODE1 DISK %1d ]  \n\n", disc);
  }
  const u32 errors[4] = {at<u32>(cd::kErrorCount), at<u32>(cd::kStatStopOkCount),
                         at<u32>(cd::kStatStopFailCount),
                         static_cast<u32>(static_cast<s32>(at<s16>(cd::kStreamFrameNumber)))};
  print("    ERROR %2d Sect %2d:%2d FM%3d\n", errors);
  const u32 memory[3] = {at<u32>(kStatLesmemCount), at<u32>(cd::kStatErrorLimitCount),
                         at<u32>(movie::movie_skipped_frames)};
  print("    LesMem%2d NoMem%2d Skp%3d\n", memory);
}

// State 1 means the sector has not been looked up for this frame, state 2 that a search or
// reset_range has supplied it; a negative sector is the search's answer for not found.
void print_start_state() {
  const s32 state = word(movie_mode_start_frame_state);
  if (state == 1) {
    print("SET");
  } else if (state == 2) {
    const u32 sector[1] = {static_cast<u32>(word(movie_mode_start_sector))};
    if (word(movie_mode_start_sector) < 0) {
      print("EOF");
    } else {
      print("+%4dSECT", sector);
    }
  }
}

void print_end_state() {
  const s32 state = word(movie_mode_end_frame_state);
  if (state == 0) print("SET");
  if (state == 2) print("???");
}

// Rows are numbered as in apply_row and act_on_circle, so adding or moving a row touches all three
// switches and kMenuRows.
void print_row(s32 row) {
  u32 v[1] = {0};
  switch (row) {
    case 0: {
      print(" MOVIE TYPE   ");
      const s32 kind = word(movie_mode_movie_kind);
      print(kind == 0 ? "PICTURE ONLY\n" : kind == 1 ? "PICTURE+ADPCM\n" : "ADPCM ONLY\n");
      return;
    }
    case 1:
      v[0] = static_cast<u32>(word(movie_mode_movie_index));
      print(" MOVIE NUMBER %4d\n\n", v);
      return;
    case 2:
      v[0] = static_cast<u32>(word(movie_mode_first_frame));
      print(" START FRAME  %4d ", v);
      print_start_state();
      print("\n");
      return;
    case 3:
      v[0] = static_cast<u32>(word(movie_mode_last_frame));
      print(" END   FRAME  %4d ", v);
      print_end_state();
      print("\n");
      return;
    case 4:
      v[0] = static_cast<u32>(word(movie_mode_xa_channel));
      print(" MOVIE CHANNEL %3d\n", v);
      return;
    case 5:
      print(" SCREEN MODE  ");
      print(word(movie_mode_library_output_mode) != 0 ? "24 BIT COLOR" : "16 BIT COLOR");
      print("\n");
      return;
    case 6:
      print(" SCREEN DRAW  ");
      v[0] = static_cast<u32>(word(movie_mode_draw_rows));
      if (word(movie_mode_draw_rows) == -1) {
        print("ALL");
      } else {
        print("%3d", v);
      }
      print("\n");
      return;
    case 7:
      print(" REWIND       ");
      print(word(movie_mode_rewind_enabled) != 0 ? "ON" : "OFF");
      print("\n\n");
      return;
    case 8:
      print(" MOVIE START.\n\n");
      return;
    case 9:
      print(" CD-ROM MONITOR.\n\n");
      return;
    case 10:
      print(" CD-ROM CHECK.\n");
      return;
    case 11:
      print(" FAT CHECK.\n\n");
      return;
    case 12:
      print(" [DISC CHANGE.]\n");
      return;
    default:
      print(" [RETURN TO KERNEL.]\n");
      return;
  }
}

void print_rows() {
  for (s32 row = 0; row < kMenuRows; row++) {
    print(row == word(movie_mode_menu_cursor) ? "  >" : "   ");
    print_row(row);
  }
}

// Circle on a row that plays: the movie with the menu's settings, then the menu's display back.
void play_from_menu() {
  at<s32>(kStatLesmemCount) = 0;
  at<s32>(cd::kStatErrorLimitCount) = 0;
  at<s32>(cd::kStatStopOkCount) = 0;
  at<s32>(cd::kStatStopFailCount) = 0;
  word(movie_mode_unskippable) = 0;
  // All bits set make every button look held already, so the Circle that chose this row is not a
  // new press for the movie.
  word(movie_mode_buttons) = -1;
  if (!movie_listed(word(movie_mode_movie_kind), word(movie_mode_movie_index))) return;
  SetDispMask(0);
  const bool depth24 = word(movie_mode_library_output_mode) != 0;
  for (u32 k = 0; k < 2; k++) {
    // Background clearing is off during playback, since PutDrawEnv would otherwise wipe the
    // picture area.
    buffer(k).draw.isbg = 0;
    if (depth24) buffer(k).disp.isrgb24 = 1;
  }
  movie_mode_play_movie();
  VSync(0);
  // The picture is cleared, and the clear finished, before the buffers go back to 16 bits; 24-bit
  // data would show as garbage at that depth.
  ClearImage(movie_mode_screen_area, 0, 0, 0);
  _sync();
  VSync(0);
  for (u32 k = 0; k < 2; k++) {
    buffer(k).draw.isbg = 1;
    buffer(k).disp.isrgb24 = 0;
  }
  word(movie_mode_buttons) = -1;
}

[[noreturn]] void return_to_kernel() {
  heap_free(static_cast<u32>(word(movie_mode_player_block)));
  mode_dispatch(0);
  __builtin_trap();
}

// Rows 2, 3 and 6 are left out because apply_row gives Circle its own use there. The other setting
// rows start the movie just as row 8 does.
void act_on_circle() {
  switch (word(movie_mode_menu_cursor)) {
    case 0:
    case 1:
    case 4:
    case 5:
    case 7:
    case 8:
      play_from_menu();
      return;
    case 9:
      run_sector_monitor();
      return;
    case 10:
      run_cd_check();
      return;
    case 11:
      run_fat_viewer();
      return;
    case 12:
      run_disc_change();
      return;
    case 13:
      return_to_kernel();
  }
}

void open_menu() {
  start_menu_fades();
  for (u32 k = 0; k < 2; k++) {
    MovieBuffer& b = buffer(k);
    PolyG4* quads[2] = {&b.box, &b.frame};
    // The corners get their place each frame from draw_fading_quad. SetPolyG4 has to run before
    // that, as it writes the packet's length and code, which the drawing code leaves alone.
    for (PolyG4* q : quads) q->x0 = q->y0 = q->x1 = q->y1 = q->x2 = q->y2 = q->x3 = q->y3 = 0;
    SetPolyG4(address_of(&b.box));
    SetSemiTrans(address_of(&b.box), 0);
    SetPolyG4(address_of(&b.frame));
  }
  console_open(16, 16, 640, 240, 1024, 0, 640, 0, 640, 256);
  SetDispMask(1);
}

// The size table counts from 0 but files from 1, so entry n pairs with the sector and name of file
// n + 1. The sign of the size picks the line: 0 prints NullFile, and a negative one shows its
// magnitude as [P..] in the name view.
void print_fat_entry(s32 n, bool hex, bool names) {
  const s32 size = movie_mode_get_file_index_size(n);
  const u32 number[2] = {static_cast<u32>(n), cd_get_file_sector(n + 1)};
  if (size == 0) {
    print(hex ? "No %4x NullFile\n" : "No %4d NullFile\n", number);
    return;
  }
  print(hex ? "No %4x Sect%6x " : "No %4d Sect%6d ", number);
  const u32 value[1] = {static_cast<u32>(size < 0 ? -size : size)};
  if (names) {
    if (size < 0) {
      print("[P%3d]\n", value);
      return;
    }
    u32 name = cd_get_pc_file_name(n + 1);
    // The start moves past each backslash, leaving the last part of the path: \A\B.C is printed as
    // B.C.
    for (u32 p = name; name != 0 && folded<u8>(p) != 0; p++) {
      if (folded<u8>(p) == '\\') name = p + 1;
      qel_loop_poll();
    }
    const u32 text[1] = {name};
    print("%s\n", text);
    return;
  }
  const u32 whole[1] = {static_cast<u32>(size)};
  if (hex) {
    print("Size%9x\n", whole);
  } else {
    console_printf(movie_mode_fat_size_format, address_of(whole));
  }
}

}  // namespace

namespace movie_mode {

// hold and timer are addresses of the caller's own counters, so menu and playback repeat
// separately. With a first delay of 20, buttons held unchanged fire again at the 21st unchanged
// read; the timer then drops to 1, which gives a repeat at every second read. Call it once a
// frame, as each call shifts the current buttons into the previous ones.
void read_pad_repeating(u32 hold, u32 timer, s32 first_delay) {
  const s32 previous = word(movie_mode_buttons);
  word(movie_mode_previous_buttons) = previous;
  const s32 now = static_cast<s32>(pad_read_buttons(0));
  word(movie_mode_buttons) = now;
  if (now != previous || now == 0) {
    word(timer) = first_delay;
    word(hold) = 0;
    return;
  }
  word(hold) += 1;
  if (word(hold) <= word(timer)) return;
  // Held past the timer: everything held counts as newly pressed again.
  word(movie_mode_previous_buttons) = 0;
  word(timer) = 1;
  word(hold) = 0;
}

void print(const char* format) { console_printf(address_of(format), 0); }
void print(const char* format, const u32* arguments) {
  console_printf(address_of(format), address_of(arguments));
}

// Each buffer draws in one half and displays the other: buffer 0 draws at row 0 and shows row 240,
// buffer 1 the reverse. movie_mode_frame_done and keep_last_picture rely on this pairing.
void set_up_double_buffer(s32 width) {
  SetDefDrawEnv(address_of(&buffer(0).draw), 0, width, 240);
  SetDefDispEnv(address_of(&buffer(0).disp), 240, width, 240);
  SetDefDrawEnv(address_of(&buffer(1).draw), 240, width, 240);
  SetDefDispEnv(address_of(&buffer(1).disp), 0, width, 240);
  for (u32 k = 0; k < 2; k++) {
    MovieBuffer& b = buffer(k);
    b.disp.screen = {0, 10, 256, 216};
    b.disp.isinter = 0;
    b.draw.dtd = 1;
    b.draw.isbg = 1;
    b.draw.r0 = b.draw.g0 = b.draw.b0 = 0;
  }
}

// Must come before anything is linked for the frame, since it empties the table of the buffer it
// switches to.
void begin_screen_frame() {
  const s32 index = 1 - word(movie_mode_buffer_index);
  word(movie_mode_buffer_index) = index;
  word(movie_mode_current_buffer) = static_cast<s32>(address_of(&buffer(static_cast<u32>(index))));
  ClearOTagR(address_of(current_buffer().ot), 32);
}

void end_screen_frame(s32 x, s32 y, s32 w, s32 h) {
  MovieBuffer& b = current_buffer();
  if (word(movie_mode_heap_report_shown) > 0) heap_print_report(1, 0, 6, 32909);
  console_flush(address_of(&b.ot[0]));
  // Both quads behind the text, the frame linked last so that the box is drawn over it.
  movie_mode_draw_backdrop(address_of(&b.ot[kLastEntry]), address_of(&b.box), x, y, w, h);
  movie_mode_draw_menu_frame(address_of(&b.ot[kLastEntry]), address_of(&b.frame), x - 1, y - 1,
                             w + 2, h + 2);
  // The previous frame's drawing must be done before the switch, because this buffer displays the
  // half just drawn. The new table is started only after both environments are in place.
  _sync();
  VSync(0);
  PutDrawEnv(address_of(&b.draw));
  PutDispEnv(address_of(&b.disp));
  DrawOTag(address_of(&b.ot[kLastEntry]));
}

[[noreturn]] void run_menu() {
  open_menu();
  for (;;) {
    begin_screen_frame();
    print_header();
    s32 action = kNone;
    // The input moves the cursor first, so a Left or Right in the same read acts on the row
    // arrived at. Applying it before print_rows shows the new value in this frame.
    const s32 delta = movie_mode_read_menu_input(kMenuRows - 1, address_of(&action));
    apply_row(delta, action);
    print_rows();
    end_screen_frame(20, 12, 284, 198);
    if (action == kActCircle) act_on_circle();
    boot_check_soft_reset();
    qel_loop_poll();
  }
}

// Tries two computed offsets first and falls back on a longer scan when both miss. An unlisted
// movie and frame 1 answer 0 without a read; kAudioOnly answers -1.
s32 find_start_sector(s32 kind, s32 index, s32 frame) {
  if (kind == kAudioOnly) return -1;
  const MovieFile f = choose_file(kind, index);
  if (!f.listed) return 0;
  if (frame == 1) return 0;
  const u32 n = static_cast<u32>(frame);
  const s32 total = sectors_of(f);
  const u32 base = cd_get_file_sector(f.file);
  const u32 scratch = alloc_scratch();
  const s32 c = read_sector(scratch, base, 0).sectors;
  // The first sector's header gives c sectors a frame, and a quarter sector a frame is taken off:
  // with c = 10, frame 101 gives 10 * 100 - 100 / 4 = 975.
  const s32 e1 = c * (frame - 1) - static_cast<s32>((n - 1) / 4);
  s32 answer = 0;
  const Probe p1 = probe(scratch, base, e1, total, n);
  if (p1.in_frame) {
    answer = settle_in_frame(scratch, base, e1, p1, total, n);
  } else {
    // The second guess adds one sector for every seven, allowing for other sectors mixed in: 975 +
    // 975 / 7 = 975 + 139 = 1114.
    const s32 e2 = e1 + qel_mips_div(e1, 7);
    const Probe p2 = probe(scratch, base, e2, total, n);
    if (p2.in_frame) {
      answer = settle_in_frame(scratch, base, e2, p2, total, n);
    } else {
      // The scan runs forward only, so it starts from the furthest probe inside the file that
      // holds an earlier frame. With no such probe it starts at c - 1 sectors a frame, 9 * 100 =
      // 900 in the example.
      s32 s0 = p1.frame < n && e1 > 0 && e1 < total ? e1 : 0;
      if (e2 < total && p2.frame < n && s0 < e2) s0 = e2;
      answer = scan_forward(scratch, base, s0 > 0 ? s0 : (c - 1) * (frame - 1), total, n);
    }
  }
  heap_free(scratch);
  return answer;
}

// The frame number in the header of the file's last sector is taken as the movie's last frame. End
// state 2 means that no number was found, and the old one then stays.
void read_last_frame() {
  const s32 kind = word(movie_mode_movie_kind);
  if (kind == kAudioOnly) {
    word(movie_mode_end_frame_state) = 2;
    return;
  }
  const MovieFile f = choose_file(kind, word(movie_mode_movie_index));
  if (!f.listed) {
    word(movie_mode_last_frame) = 0;
    word(movie_mode_first_frame) = 0;
    word(movie_mode_end_frame_state) = 1;
    word(movie_mode_start_frame_state) = 1;
    return;
  }
  const u32 scratch = alloc_scratch();
  const SectorFields h = read_sector(scratch, cd_get_file_sector(f.file), sectors_of(f) - 1);
  heap_free(scratch);
  if (h.magic != kSectorMagic) {
    word(movie_mode_end_frame_state) = 2;
    return;
  }
  word(movie_mode_last_frame) = static_cast<s32>(h.frame);
  word(movie_mode_end_frame_state) = 1;
  // The first frame is pulled back to the new end, and state 1 asks for a new search, as the
  // stored sector may belong to the old first frame.
  if (word(movie_mode_first_frame) >= word(movie_mode_last_frame)) {
    word(movie_mode_first_frame) = word(movie_mode_last_frame);
    word(movie_mode_start_frame_state) = 1;
  }
}

void run_fat_viewer() {
  movie_mode_clear_vram();
  s32 group = 0;
  s32 sub = 0;
  // The table is viewed with directory 0, 0 selected; the selection found on entry is put back on
  // leaving.
  cd_get_selected_directory(address_of(&group), address_of(&sub));
  cd_select_directory(0, 0);
  s32 top = 0;
  bool hex = false;
  bool names = false;
  for (;;) {
    begin_screen_frame();
    print(hex ? "\n[ FAT CHECK MODE HEX ]\n" : "\n[ FAT CHECK MODE DEC ]\n");
    s32 action = kNone;
    movie_mode_read_menu_input(0, address_of(&action));
    if (pressed(kUp) && top > 0) top -= 1;
    // Paging up stops at 0: from 15 it goes to 0, from 45 to 25. Cross stops at kFatLastEntry in
    // the same way, the 19 keeping top + 20 from passing it.
    if (pressed(kTriangle)) top = top < kFatPage + 1 ? 0 : top - kFatPage;
    if (pressed(kDown) && top < kFatLastEntry) top += 1;
    if (pressed(kCross)) top = top >= kFatLastEntry - 19 ? kFatLastEntry : top + kFatPage;
    if (pressed(kR1)) hex = !hex;
    if (pressed(kL1)) names = !names;
    for (s32 n = top; n < top + kFatPage; n++) print_fat_entry(n, hex, names);
    console_printf(movie_mode_push_circle_text, 0);
    end_screen_frame(8, 20, 304, 192);
    if (pressed(kCircle)) break;
    qel_loop_poll();
  }
  cd_select_directory(static_cast<u32>(group), static_cast<u32>(sub));
}

}  // namespace movie_mode

extern "C" {

// Returns the step for the row, -1, 0 or 1, with Right winning over Left. The action goes out
// through action_out; of several new presses the last one tested wins, so Square beats Cross,
// Circle and Triangle.
s32 movie_mode_read_menu_input(s32 max, u32 action_out) {
  read_pad_repeating(movie_mode_menu_hold_frames, movie_mode_menu_repeat_timer, kMenuRepeatFrames);
  s32& cursor = word(movie_mode_menu_cursor);
  if (pressed(kUp)) cursor = cursor - 1 < 0 ? max : cursor - 1;
  if (pressed(kDown)) cursor = cursor + 1 > max ? 0 : cursor + 1;
  s32 action = kNone;
  if (pressed(kTriangle)) action = kActTriangle;
  if (pressed(kCircle)) action = kActCircle;
  if (pressed(kCross)) action = kActCross;
  if (pressed(kSquare)) action = kActSquare;
  folded<s32>(action_out) = action;
  if (pressed(kStart)) {
    word(movie_mode_heap_report_shown) = word(movie_mode_heap_report_shown) == 0 ? 1 : 0;
  }
  if (pressed(kRight)) return 1;
  if (pressed(kLeft)) return -1;
  return 0;
}

// Entries take seven bytes, the size being the last four, low byte first: entry 2 has it at bytes
// 17 to 20. A plain MIPS word load needs an aligned address, hence the byte reads. The result is
// signed because print_fat_entry tells entries apart by its sign.
s32 movie_mode_get_file_index_size(s32 entry) {
  const u32 index = at<u32>(cd::kFileIndex);
  const u32 p = index + 7 * static_cast<u32>(entry) + 3;
  return static_cast<s32>(folded<u8>(p) | folded<u8>(p + 1) << 8 | folded<u8>(p + 2) << 16 |
                          static_cast<u32>(folded<u8>(p + 3)) << 24);
}

}  // extern "C"
