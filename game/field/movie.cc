// The field's movie flow: the field gives up its disc traffic, layer models, effect slots and
// party sprite images for the movie player, whose image runs from a block placed at its fixed
// address; the movie plays full screen, full screen under the scripts' dialogue windows, or in a
// window of the running field, with its own sound bank and cues; a skip, the last frame or a
// script's end count ends it, and the field takes back everything it gave up.
#include "field/movie.h"

#include "dialogue/dialogue.h"
#include "dialogue/field_dialogue.h"
#include "field/draw.h"
#include "field/frame.h"
#include "field/script/script.h"
#include "field/view/audio.h"
#include "field/view/effects.h"
#include "field/view/screen.h"
#include "gear_model/gear_model.h"
#include "mode/mode.h"
#include "movie/movie.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/system.h"

using namespace field_movie;

namespace {

constexpr s32 kPlayerFile = 169;
// Exactly what the parking rectangle holds: 192 by 256 pixels at two bytes each is 98304.
constexpr u32 kPlayerBytes = 0x18000;
constexpr u32 kPlayerBlockAddress = 0x1D3008;  // the block whose data starts at 0x801D3010
constexpr RECT kPlayerPark = {320, 0, 192, 256};
constexpr u32 kMovieDirectory = 24;
constexpr u32 kSoundDirectory = 28;
constexpr s32 kSoundBankFileBase = 277;
constexpr u8 kSetlocCommand = 2;
constexpr u8 kPauseCommand = 9;
constexpr u32 kSetlocState = 3;
constexpr u32 kPauseState = 5;
constexpr u16 kPlayerOwnerTag = 4;
constexpr s32 kRows = 224;
// One parking rectangle's worth: 320 by 128 pixels at two bytes each. The rectangles start at x
// 512, where the player's ends, so the two never overlap.
constexpr u32 kPartySpriteBytes = 81920;
constexpr RECT kPartyPark[2] = {{512, 0, 320, 128}, {512, 128, 320, 128}};
constexpr s32 kPartyFileOffset = 5;
constexpr s32 kWithSound = 0x40;
constexpr s32 kSkipAllowed = 0x80;
constexpr u16 kEndButton = 0x20;
constexpr u16 kWindowEndButton = 0x80;
constexpr s32 kFadeSteps = 10;
constexpr s32 kFadeWaitFrames = 5;
constexpr s32 kTransitionFrames = 32;

// Full screen is also the resting value that rebuild writes back once a movie is over.
enum Mode : s32 { kFullScreen = 0, kWithScripts = 1, kWindow = 2 };

s32& g(u32 address) { return at<s32>(address); }
s32 movie_mode() { return g(field::kMovieMode); }
bool windowed() { return movie_mode() == kWindow; }
u32& sprite_block(u32 slot) { return at<u32>(mode::kPartySpriteBlocks + 4 * slot); }
u32 rect(const RECT& r) { return address_of(&r); }
void select_field_directory() { cd_select_directory(field::kFieldDirectory, 0); }

// Changes the current block's address but not the draw buffer index; nothing reaches the display
// until put_current_environments runs.
void make_current(u32 b) { at<u32>(field::kCurrentDrawBlock) = address_of(&field::draw_block(b)); }
void put_current_environments() {
  FieldDrawBlock& block = field::current_draw_block();
  PutDispEnv(address_of(&block.disp));
  PutDrawEnv(address_of(&block.draw));
}

// The drive goes to the movie's first sector, or pauses when the movie names no file, while the
// field keeps running; reads still pending (or names read from a host) leave the drive alone.
void set_drive_for_movie() {
  field_movie_wait_disc_idle();
  cd_select_directory(kMovieDirectory, 0);
  if (at<u32>(cd::kPcFileNames) != 0 || cd_get_pending_read_count() != 0) {
    select_field_directory();
    return;
  }
  // The drive is commanded directly here, so the directory being read is brought into line with
  // the selected one by hand.
  at<u32>(cd::kReadingDirectory) = at<u32>(cd::kSelectedDirectory);
  const s32 file = request().file;
  // File numbers start at 1; zero or less means there is nothing to seek to.
  if (file > 0) {
    CdIntToPos(static_cast<s32>(cd_get_file_sector(file)), cd::kSetlocParameter);
    // State and callback are in place before the command goes out, because CdControlF does not
    // wait and the callback may run as soon as the drive answers.
    at<u32>(cd::kCommandState) = kSetlocState;
    CdSyncCallback(cd::kAdvanceCommandState);
    CdControlF(kSetlocCommand, cd::kSetlocParameter);
  } else {
    at<u32>(cd::kCommandState) = kPauseState;
    CdSyncCallback(cd::kAdvanceCommandState);
    CdControlF(kPauseCommand, 0);
  }
  select_field_directory();
  field_movie_wait_disc_idle();
}

// The player's image, read through video memory unless the movie is windowed, goes into the
// block that ends the heap at the player's address. The image is cut at the player's size.
u32 place_player(u32 image, u32 size) {
  // A windowed movie keeps the field drawing, so its image stays in main memory and does not
  // borrow video memory.
  if (!windowed()) {
    LoadImage(rect(kPlayerPark), image);
    _sync();
    // The image is freed while its copy is parked, and comes back in a new block of the player's
    // fixed size, whatever the file's length was.
    heap_free(image);
    image = heap_alloc(kPlayerBytes, 0);
    StoreImage(rect(kPlayerPark), image);
    _sync();
  }
  u32 player;
  if (g(field_audio::kFieldStandalone) != 0) {
    // A token block, so that close_player has something to free in this case too.
    player = heap_alloc(8, 1);
  } else {
    const u32 top = at<u32>(field::kHeapTop) & 0xFFFFFF;
    // A heap top of 0x1F0000 gives 0x1CFF8 bytes. The copy is then the smallest of the file's
    // size, 0x18000 and 0x1CFF0. With a top too low for the player, the block is 8 bytes and
    // nothing is copied.
    const u32 bytes = top > kPlayerBlockAddress + 8 ? top - kPlayerBlockAddress : 8;
    player = heap_alloc(bytes, 1);
    const u32 copied = size < kPlayerBytes ? size : kPlayerBytes;
    libc_memcpy(player, image, static_cast<s32>(copied < bytes - 8 ? copied : bytes - 8));
  }
  heap_free(image);
  return player;
}

// The movie's cues start after the (bank + 1)-th terminator of the cue table.
void find_cues(s32 bank) {
  s32 terminators = 0;
  for (u32 i = 0; i < kCueCapacity; ++i) {
    if (at<FieldMovieCue>(kSoundCues + sizeof(FieldMovieCue) * i).frame ==
        FieldMovieCue::kTerminator) {
      terminators += 1;
    }
    if (terminators == bank + 1) {
      g(kSoundTimelineIndex) = static_cast<s32>(i + 1);
      return;
    }
    qel_loop_poll();
  }
  g(kSoundTimelineIndex) = static_cast<s32>(kCueCapacity);
}

// Loads the movie's effect bank and leaves its block allocated, with the address in kSoundBank,
// until rebuild removes it. Bank 2 is file 279.
void load_sound_bank() {
  const s32 bank = request().sound_bank;
  if (bank == kNoSoundBank) return;
  sound_stop_all_effects();
  cd_select_directory(kSoundDirectory, 0);
  const s32 file = kSoundBankFileBase + bank;
  const u32 block = heap_alloc(static_cast<u32>(cd_get_aligned_file_size(file)), 1);
  at<u32>(kSoundBank) = block;
  cd_read_file(file, block, 0, field_audio::kReadWhole);
  // The bank must be complete before the sound driver takes it, and its transfer must end before
  // the movie starts.
  cd_sync_reads(0);
  sound_add_effect_bank(block);
  sound_sync_transfer(sound_driver::kSyncWait);
  select_field_directory();
  // A negative bank has no section in the cue table, so the index is left alone.
  if (bank >= 0) find_cues(bank);
}

// Frees the sprite blocks of slots 1 and 2; slot 0 keeps its own. Full-screen movies park the
// images in video memory first, while a windowed one drops them, and restore_party_sprites makes
// the same choice to get them back.
void park_party_sprites() {
  if (!windowed()) {
    for (u32 k = 0; k < 2; ++k) {
      LoadImage(rect(kPartyPark[k]), sprite_block(k + 1));
      _sync();
    }
  }
  for (u32 k = 1; k <= 2; ++k) {
    // Unprotected before the free; the full-screen way back protects the new blocks again.
    heap_unprotect_block(sprite_block(k));
    heap_free(sprite_block(k));
  }
}

// Opens and starts the player, then waits for its first picture. The owner tag is switched around
// the player's calls, so what they allocate is marked as the player's and what follows as the
// field's.
void start_player() {
  // The player's code has just been copied into place, so stale instructions must leave the cache
  // before movie_open.
  field_sync_and_flush_cache();
  heap_coalesce();
  heap_select_owner_tag(kPlayerOwnerTag, 0);
  g(movie::movie_split_display) = windowed() ? 1 : 0;
  const FieldMovieRequest& r = request();
  movie_open(kRows, r.depth24);
  heap_select_owner_tag(field_frame::kFieldOwnerTag, 0);
  g(field::kMovieStopped) = 0;
  g(kMovieFrame) = 0;
  heap_select_owner_tag(kPlayerOwnerTag, 0);
  if (g(field::kMovieStopped) == 0) {
    cd_select_directory(kMovieDirectory, 1);
    // Sound is on when the movie has a bank of its own or the request's bit 0x40 asks for it.
    const bool sound =
        r.sound_bank != kNoSoundBank || (g(field_exits::kMovieFadeBits) & kWithSound) != 0;
    movie_start(r.file + 2, r.unk2A, r.sound_start, r.unk2E, 1, sound ? 3 : 1, r.unk3A, r.x, r.y,
                r.source_x, r.source_y, kRows, kFrameRoutine);
    select_field_directory();
  }
  heap_select_owner_tag(field_frame::kFieldOwnerTag, 0);
  g(field::kMoviePresenting) = 1;
  // prepare raised this flag before the start. The loop keeps the movie's frame work going until
  // it drops, so present_frame never begins without a picture.
  while (g(kAwaitingFrame) != 0) {
    VSync(0);
    field_movie_run_frames(3);
    qel_loop_poll();
  }
}

// Returns the player's block, kept until the movie is closed.
u32 prepare() {
  // State left by an earlier movie is cleared first; a leftover end count would finish a windowed
  // movie after its first frame.
  g(field::kMovieEndCount) = 0;
  g(kAwaitingFrame) = 0;
  g(kDecodedBlock) = 0;
  const u32 size = static_cast<u32>(cd_get_aligned_file_size(kPlayerFile));
  const u32 image = heap_alloc(size, 0);
  // Read before set_drive_for_movie, which waits for the disc to be idle and then moves the drive
  // away.
  cd_read_file(kPlayerFile, image, 0, field_audio::kReadWhole);
  g(kMovieFrame) = 0;
  g(kStaffRollDrawing) = 0;
  set_drive_for_movie();
  // The layer models are shut down and drawing is finished before their module's block is freed.
  // Both this and the effect slots go before place_player, which needs the top of the heap.
  if (field::work().unk2264 != 0) {
    gear_model_shut_down();
    field_sync_and_flush_cache();
    field_sync_draw_and_vsync();
    heap_free(at<u32>(field::kLayerModule));
  }
  field_effect_release_all_slots();
  const u32 player = place_player(image, size);
  load_sound_bank();
  if (g(field_exits::kStaffRollEnabled) != 0) field_staff_roll_set_up();
  g(kAwaitingFrame) = 1;
  // Comes after place_player and load_sound_bank and before the player opens, so the player finds
  // the sprites' memory free.
  park_party_sprites();
  start_player();
  return player;
}

// Copies the decoded picture into the buffer being built, then draws the dialogue windows over it.
// The copy has to come before DrawOTag, or it would cover the windows.
void present_with_scripts() {
  field_draw_switch_block();
  field_pad_drain_queue();
  field_event_run_all_actors();
  field_dialogue_close_expired_windows();
  field_dialogue_draw_windows(field::overlay_entry(0), field::draw_buffer_index());
  _sync();
  VSync(0);
  // The finished picture is at x 320, in the top half when the decoded block is 1 and at row 256
  // otherwise.
  const RECT decoded = {320, static_cast<s16>(g(kDecodedBlock) == 1 ? 0 : 256), 320, 224};
  MoveImage(rect(decoded), 0, field::kBufferRowStep * field::draw_buffer_index());
  put_current_environments();
  // Drawing starts at the last entry because the ordering table is linked from its end towards its
  // beginning.
  DrawOTag(field::overlay_entry(FieldDrawBlock::kOverlayEntries - 1));
  field_movie_run_frames(6);
}

// Each pass lasts two vertical blanks with the movie's frame work run after each, so the end tests
// come every second blank.
void present_full_screen() {
  for (u32 k = 0; k < 2; ++k) {
    _sync();
    VSync(0);
    put_current_environments();
    field_movie_run_frames(3);
  }
  const s32 frame = g(kMovieFrame);
  // The roll runs from kRollFirst up to but not including kRollEnd.
  if (g(field_exits::kStaffRollEnabled) != 0 && frame >= kRollFirst && frame < kRollEnd) {
    field_staff_roll_run();
  }
}

void present_frame() {
  switch (movie_mode()) {
    case kWithScripts:
      present_with_scripts();
      return;
    case kFullScreen:
      present_full_screen();
      return;
    case kWindow:
      // A windowed movie gets a whole field frame, scripts included, so the field carries on
      // around it.
      field_run_pre_frame();
      field_run_frame();
      field_movie_run_frames(9);
      return;
  }
}

u16 repeated() { return at<u16>(field::kPadPort0Repeated); }

// Lets the player cut the movie short when the request's bit 0x80 allows it. The pad queue is
// drained first so that the button state is current. On a skip the disc sound is faded and five
// frames pass before the movie is closed.
bool skipped() {
  if ((g(field_exits::kMovieFadeBits) & kSkipAllowed) == 0) return false;
  field_pad_drain_queue();
  if ((repeated() & kEndButton) == 0) return false;
  sound_set_cd_volume(0, kFadeSteps);
  for (s32 f = 0; f < kFadeWaitFrames; ++f) {
    VSync(0);
    qel_loop_poll();
  }
  return true;
}

// Decides after each presented frame whether the movie is over. With a monitor attached a button
// ends it without the skip bit; otherwise skipped() decides. A windowed movie also ends on a
// script's end count.
bool ended() {
  if (g(field::kMonitorAbsent) == 0) {
    if (windowed()) {
      if ((repeated() & kWindowEndButton) != 0 || g(field::kMovieEndCount) != 0) return true;
    } else {
      field_pad_drain_queue();
      if ((repeated() & kEndButton) != 0) return true;
    }
  } else if (skipped()) {
    return true;
  }
  if (windowed() && g(field::kMovieEndCount) != 0) return true;
  qel_loop_poll();
  // With this set the frame count never ends the movie; a button or a script has to.
  if (request().unk3A != 0) return false;
  return g(kMovieFrame) >= request().unk2E;
}

// The player runs from the block being freed, so movie_close must return before heap_free. The
// heap is coalesced afterwards because restore_party_sprites asks for two blocks of 81920 bytes.
void close_player(u32 player) {
  _sync();
  movie_close();
  field_sync_and_flush_cache();
  put_current_environments();
  VSync(0);
  _sync();
  heap_free(player);
  heap_coalesce();
}

// A windowed movie's party sprites come from the disc again; the others' from video memory.
void restore_party_sprites() {
  // Both blocks are allocated even for empty slots, and before the packed files, so the lasting
  // blocks are placed first.
  for (u32 k = 1; k <= 2; ++k) sprite_block(k) = heap_alloc(kPartySpriteBytes, 0);
  if (windowed()) {
    // Zeroed, with one entry more than the two files it can hold, so the list always ends in a
    // zero entry.
    FileRequest list[3] = {};
    bool read[3] = {};
    u32 n = 0;
    for (u32 slot = 1; slot <= 2; ++slot) {
      const s32 id = at<s32>(mode::kPartyFileIds + 4 * slot);
      // Empty slots are skipped, so the list is packed while read[] still remembers which slots
      // have a file. Id 4 gives file 9.
      if (id == static_cast<s32>(mode::kNoMember)) continue;
      const s32 file = id + kPartyFileOffset;
      const u32 block = heap_alloc(static_cast<u32>(cd_get_aligned_file_size(file)), 1);
      at<u32>(mode::kPartyFileBlocks + 4 * slot) = block;
      list[n].file = static_cast<u16>(file);
      list[n].destination = block;
      read[slot] = true;
      n += 1;
    }
    if (n == 0) return;
    cd_read_file_list(address_of(list), 0);
    cd_sync_reads(0);
    for (u32 slot = 1; slot <= 2; ++slot) {
      if (!read[slot]) continue;
      const u32 packed = at<u32>(mode::kPartyFileBlocks + 4 * slot);
      // Unpacked only if the slot has a member, but the packed block is freed either way.
      if (at<s32>(mode::kPartyMembers + 4 * slot) != static_cast<s32>(mode::kNoMember)) {
        text_unpack_lzss(packed, sprite_block(slot));
      }
      heap_free(packed);
    }
    return;
  }
  for (u32 k = 0; k < 2; ++k) {
    heap_protect_block(sprite_block(k + 1));
  }
  for (u32 k = 0; k < 2; ++k) {
    // Uses the same rectangles as park_party_sprites, slot 1 from the first and slot 2 from the
    // second.
    StoreImage(rect(kPartyPark[k]), sprite_block(k + 1));
    _sync();
  }
}

// Takes the display back to 15-bit colour one block at a time. Block 1 is put up while the picture
// is converted and block 0 is changed, then block 0 while block 1 is changed. Block 1 is the
// current one at the end.
void restore_display() {
  _sync();
  VSync(0);
  make_current(1);
  put_current_environments();
  if (!windowed()) field_screen_convert_24bit_to_15bit();
  VSync(0);
  field::draw_block(0).disp.isrgb24 = 0;
  make_current(0);
  put_current_environments();
  // Copies the lower buffer's picture to the upper, so that both show the same image when the
  // display switches between them.
  const RECT lower = {0, 256, 320, 224};
  MoveImage(rect(lower), 0, 0);
  _sync();
  VSync(0);
  field::draw_block(1).disp.isrgb24 = 0;
  make_current(1);
  put_current_environments();
}

// Gives the field back what prepare took. The player goes first, since its block covers the top of
// the heap that the layer module needs. The movie's mode is reset near the end because windowed()
// is asked several times on the way.
void rebuild(u32 player) {
  close_player(player);
  restore_party_sprites();
  field_layer_load();
  restore_display();
  g(field::kPanoramaHidden) = g(field::kNoPanoramaAfterReturn) != 0 ? 1 : 0;
  field_layer_start();
  if (!windowed()) {
    select_field_directory();
    heap_select_owner_tag(field_frame::kFieldOwnerTag, 0);
    // Cleared because the start does nothing while it is set. Stopping straight after starting
    // waits for the reads, so the map's image is streamed in again before the field resumes.
    g(field::kMapStreamRunning) = 0;
    field_map_stream_start();
    field_map_stream_stop();
    g(field::kTransitionKind) = 1;
    g(field::kTransitionFrames) = kTransitionFrames;
  }
  if (request().sound_bank != kNoSoundBank) {
    sound_stop_all_effects();
    // The driver lets go of the bank before its memory is freed.
    sound_remove_effect_bank(at<u32>(kSoundBank));
    heap_free(at<u32>(kSoundBank));
  }
  // Forgotten only after the bank is freed, and before the next request, so the same bank cannot
  // be released twice.
  request().sound_bank = kNoSoundBank;
  g(field::kMovieMode) = kFullScreen;
  g(field::kMovieStopped) = -1;
  g(field::kMovieRequested) = 0;
}

}  // namespace

// At least one frame is presented before the end is tested, and the player's block is held from
// prepare until rebuild frees it.
extern "C" void field_run_movie() {
  const u32 player = prepare();
  do {
    present_frame();
  } while (!ended());
  VSync(0);
  rebuild(player);
}
