// The CD library and the game's CD file system, with their console globals in one place.
#pragma once

#include "runtime/memory.h"
#include "runtime/types.h"

namespace cd {
// The CD library's state in console RAM.
constexpr u32 kSyncCallback = 0x800564A8;
constexpr u32 kReadyCallback = 0x800564AC;
constexpr u32 kLastStatus = 0x800564B8;
constexpr u32 kLastResponse1 = 0x800564BC;
constexpr u32 kShellOpenCount = 0x800564C0;
constexpr u32 kLastPosition = 0x800564C4;    // 4 bytes
constexpr u32 kLastMode = 0x800564C8;        // u8
constexpr u32 kCurrentCommand = 0x800564C9;  // u8
constexpr u32 kReadCallback = 0x80056844;
constexpr u32 kInitCleared = 0x80056878;
constexpr u32 kSyncStatus = 0x80056788;     // u8
constexpr u32 kReadyStatus = 0x80056789;    // u8
constexpr u32 kDataEnd = 0x8005678A;        // u8
constexpr u32 kSyncResult = 0x8005A210;     // 8 bytes
constexpr u32 kReadyResult = 0x8005A218;    // 8 bytes
constexpr u32 kDataEndResult = 0x8005A220;  // 8 bytes
constexpr u32 kTimeoutDeadline = 0x8005A228;
constexpr u32 kTimeoutPollCount = 0x8005A22C;
constexpr u32 kTimeoutName = 0x8005A230;
constexpr u32 kStreamHeaderless = 0x8005A470;

// Per-command tables of the executable image, one word per command code.
constexpr u32 kPositionFirst = 0x80056420;
constexpr u32 kHasSecondResponse = 0x80056570;
constexpr u32 kClearsReady = 0x800565F0;
constexpr u32 kChecksStatus = 0x80056670;
constexpr u32 kParameterCount = 0x800566F0;

// Drive commands.
enum Command : u32 {
  kNop = 1,
  kSetloc = 2,
  kReadN = 6,
  kStandby = 7,
  kStop = 8,
  kPause = 9,
  kInit = 10,
  kDemute = 12,
  kSetfilter = 13,
  kSetmode = 14,
  kGetTN = 19,
  kSeekL = 21,
  kReadS = 27,
};

// Statuses and interrupt kinds.
constexpr u32 kStatusComplete = 2;
constexpr u32 kStatusAcknowledged = 3;
constexpr u32 kStatusError = 5;
constexpr u32 kReadyData = 1;
constexpr u32 kReadyDataEnd = 4;
constexpr u32 kShellOpen = 0x10;
constexpr u32 kSeekError = 0x04;
constexpr u32 kErrorMask = 0x1D;
constexpr u32 kWaitVblanks = 960;

// Code addresses the library installs.
constexpr u32 kCallbackCode = 0x80042CA8;
constexpr u32 kDefCbsync = 0x80040DA0;
constexpr u32 kDefCbready = 0x80040DC8;
constexpr u32 kDefCbread = 0x80040DF0;
constexpr u32 kMovieDataReady = 0x801D5A04;
constexpr u32 kStCdInterrupt = 0x801D5900;
constexpr u32 kAdvanceCommandState = 0x8002A68C;
constexpr u32 kCopyFileSector = 0x8002B084;
constexpr u32 kCopyListSector = 0x8002AC24;
constexpr u32 kUpdatePendingReadCount = 0x8002BA40;
constexpr u32 kStreamStoreSector = 0x8002B2F0;
constexpr u32 kStreamStoreImageSector = 0x8002B5D0;
constexpr u32 kStreamMarkSectorComplete = 0x8002BA58;
constexpr u32 kStreamLoadImageStrip = 0x8002BB50;

// The CD interrupt kind and the CD's transfer channel.
constexpr u32 kCdInterrupt = 2;
constexpr u32 kCdChannel = 3;

// The game's file table and directories.
constexpr u32 kFileIndex = 0x8004FDF0;
constexpr u32 kDirectoryTable = 0x8004FDF4;
constexpr u32 kSelectedDirectory = 0x8004FE14;
constexpr u32 kReadingDirectory = 0x8004FE18;
constexpr u32 kPcFileNames = 0x8004FE48;
constexpr u32 kPcFileDescriptor = 0x8004FE4C;

// Read state.
constexpr u32 kMaxListGapSectors = 0x8004FDE0;
constexpr u32 kFileOutOfOrderCount = 0x8004FDE4;
constexpr u32 kListOutOfOrderCount = 0x8004FDE8;
constexpr u32 kReadBytesLeft = 0x8004FDF8;
constexpr u32 kPendingReadCount = 0x8004FDFC;
constexpr u32 kRemainingListFileCount = 0x8004FE00;
constexpr u32 kNextSector = 0x8004FE04;
constexpr u32 kReadDestination = 0x8004FE08;
constexpr u32 kCurrentFileList = 0x8004FE0C;
constexpr u32 kReadCursor = 0x8004FE10;
constexpr u32 kCommandState = 0x8004FE1C;
constexpr u32 kRetryReason = 0x8004FE20;
constexpr u32 kStopRequested = 0x8004FE34;
constexpr u32 kReadMode = 0x8004FE38;
constexpr u32 kListSkippingGap = 0x8004FE3C;
constexpr u32 kSectorBuffer = 0x800596F8;  // 2,048 bytes
constexpr u32 kSectorHeader = 0x80059EF8;  // 3 words
constexpr u32 kSavedReadyCallback = 0x80059F08;
constexpr u32 kFileBeingRead = 0x80059F0C;
constexpr u32 kSetlocParameter = 0x80059F10;
constexpr u32 kSetmodeParameter = 0x80059F18;
constexpr u32 kErrorCount = 0x8005A4DC;

// Read statistics.
constexpr u32 kStatSetlocCount = 0x8005A488;
constexpr u32 kStatCommandOkCount = 0x8005A48C;
constexpr u32 kStatCommandFailCount = 0x8005A490;
constexpr u32 kStatRetrySetlocCount = 0x8005A494;
constexpr u32 kStatRetryFailCount = 0x8005A498;
constexpr u32 kStatErrorLimitCount = 0x8005A4A4;
constexpr u32 kStatStopOkCount = 0x8005A4A8;
constexpr u32 kStatStopFailCount = 0x8005A4B4;

// The sector stream ring's globals.
constexpr u32 kStreamNextChunkSequence = 0x8004FE24;     // u16
constexpr u32 kStreamNextStoreSequence = 0x8004FE26;     // u16
constexpr u32 kStreamNextCompleteSequence = 0x8004FE28;  // u16
constexpr u32 kStreamSlots = 0x8004FE2C;
constexpr u32 kStreamCurrentRing = 0x8004FE30;
constexpr u32 kStreamSlotCount = 0x8004FE40;
constexpr u32 kStreamOutOfOrderCount = 0x8004FDEC;

// The host-file movie frame being read into the ring.
constexpr u32 kStreamFrameHeaders = 0x80059F54;
constexpr u32 kStreamFramePayloads = 0x80059F58;
constexpr u32 kStreamFrameSectorCount = 0x80059F5C;  // s16
constexpr u32 kStreamFrameSectorIndex = 0x80059F60;  // s16
constexpr u32 kStreamFrameNumber = 0x8005A4B8;       // u16

// The streamed image loader's state.
constexpr u32 kStreamImagePcFileDescriptor = 0x80059F04;
constexpr u32 kStreamImage1200Mode = 0x80059F24;   // s16
constexpr u32 kStreamImage1200BaseX = 0x80059F28;  // u16
constexpr u32 kStreamImage1200BaseY = 0x80059F2C;  // u16
constexpr u32 kStreamImage1201Mode = 0x80059F30;   // s16
constexpr u32 kStreamImage1201BaseX = 0x80059F34;  // u16
constexpr u32 kStreamImage1201BaseY = 0x80059F38;  // u16
constexpr u32 kStreamImageRemainingCount = 0x80059F3C;
constexpr u32 kStreamImageStripX = 0x80059F40;        // s16
constexpr u32 kStreamImageStripY = 0x80059F44;        // s16
constexpr u32 kStreamImageStripWidth = 0x80059F48;    // s16
constexpr u32 kStreamImageStripHeights = 0x80059F4C;  // s16 pointer
constexpr u32 kStreamImageRemainingStripCount = 0x80059F50;

// A ring's layout: the slot count, the slot table, 32 spare bytes, then one buffer per slot.
constexpr u32 kRingSlotTable = 4;
constexpr u32 kRingSlotSize = 8;
constexpr u32 kRingBuffers = 36;
constexpr u32 kRingBufferBytes = 2048;

// Slot states.
enum SlotState : u16 { kSlotFree = 0, kSlotStored = 1, kSlotHeader = 2, kSlotComplete = 3 };

// Read flags.
constexpr s32 kFlagStream = 0x100;
constexpr s32 kFlagPrepareRing = 0x200;

// Movie stream intake state in the movie overlay's data.
constexpr u32 kStStatus = 0x801E8908;
constexpr u32 kStCurrentHeader = 0x801E89B4;
constexpr u32 kStCurrentFrame = 0x801E89B8;
constexpr u32 kStSectorCount = 0x801E89BC;  // s16
constexpr u32 kStCheckMdec = 0x801E89C4;
constexpr u32 kStEndCallback = 0x801E89CC;
constexpr u32 kStMdecBusySeen = 0x801E89D0;
constexpr u32 kStNextChannel = 0x801E89D8;
constexpr u32 kStStartFrame = 0x801E89DC;
constexpr u32 kStChannel = 0x801E89E4;
constexpr u32 kStTransferBusy = 0x801E89E8;
constexpr u32 kStWriteIndex = 0x801E89F8;
constexpr u32 kStFrameFirstSlot = 0x801E89FC;
constexpr u32 kStEndFrame = 0x801E8A08;
constexpr u32 kStResync = 0x801E8A0C;
constexpr u32 kStPayloadAddress = 0x801E8A10;
constexpr u32 kStRingHeaders = 0x801E8A14;
constexpr u32 kStRingSlots = 0x801E8A18;

// The kanji font window and the non-kanji range table (17 entries of row, first, last).
constexpr u32 kFontBase = 0x1FC66000;
constexpr u32 kKanjiBase = 0x1FC5ED0A;
constexpr u32 kNonKanjiRanges = 0x10000F2C;
constexpr u32 kNonKanjiRangeCount = 17;

// Codes the host-file stubs report.
constexpr u32 kBreakPcOpen = 259;
constexpr u32 kBreakPcClose = 260;
constexpr u32 kBreakPcRead = 261;
constexpr u32 kBreakPcLseek = 263;
}  // namespace cd

// A position of the drive: BCD minute, second and sector, and a track byte.
struct CdlLOC {
  u8 minute;
  u8 second;
  u8 sector;
  u8 track;
};

// One file-list entry.
struct FileRequest {
  u16 file;
  u16 pad;
  u32 destination;
};
static_assert(sizeof(FileRequest) == 8);

// One slot of a stream ring's table.
struct StreamSlot {
  u16 state;
  u16 sequence;
  u16 length;  // free slots in the run that begins here
  u16 w6;
};
static_assert(sizeof(StreamSlot) == 8);

// Typed access to the CD globals.
inline u32& cd_word(u32 address) { return at<u32>(address); }
inline s32& cd_int(u32 address) { return at<s32>(address); }
inline u8& cd_byte(u32 address) { return at<u8>(address); }
inline u16& cd_half(u32 address) { return at<u16>(address); }

// A ring's slot count, slots and buffers.
inline s32 stream_ring_count(u32 ring) { return folded<s32>(ring); }
inline StreamSlot& stream_ring_slot(u32 ring, u32 index) {
  return folded<StreamSlot>(ring + cd::kRingSlotTable + cd::kRingSlotSize * index);
}
inline u32 stream_ring_buffers(u32 ring) {
  return ring + cd::kRingBuffers + cd::kRingSlotSize * static_cast<u32>(stream_ring_count(ring));
}
// The slot of the running read's ring (`stream_slots`) at an index.
inline StreamSlot& stream_slot(u32 index) {
  return folded<StreamSlot>(cd_word(cd::kStreamSlots) + cd::kRingSlotSize * index);
}

extern "C" {
// Commands, waits and callbacks.
s32 CD_cw(u8 command, u32 parameter, u32 result, s32 no_wait);
s32 CD_sync(s32 mode, u32 result);
s32 CD_init();
s32 CdInit();
s32 CdControlB(u8 command, u32 parameter, u32 result);
void CdControlF(u8 command, u32 parameter);
u32 CdSyncCallback(u32 routine);
u32 CdReadyCallback(u32 routine);
u32 CdReadCallback(u32 routine);
// Called as callbacks with a status and a result, which they ignore; their signatures are
// the dispatch map's.
void def_cbsync();
void def_cbready();
s32 libcd_control(u8 command, u32 parameter, u32 result, s32 no_wait);
s32 libcd_wait();
void libcd_copy_result(u32 destination, u32 source);

// Interrupt intake.
u32 getintr();
void callback();

// Sector reads and positions.
void CdGetSector(u32 destination, s32 words);
void CdDataCallback(u32 routine);
s32 CdDataSync();
s32 CdRead2(s32 mode);
void CdIntToPos(s32 sector, u32 position);
s32 CdPosToInt(u32 position);

// Streaming sector intake.
void StCdInterrupt();

// File table and directories.
void cd_select_directory(u32 group, u32 sub);
void cd_get_selected_directory(u32 group_out, u32 sub_out);
u16 cd_get_disc_number();
u32 cd_get_file_sector(s32 file);
s32 cd_get_file_size(s32 file);
s32 cd_get_aligned_file_size(s32 file);
s32 cd_get_aligned_file_size_in_reading_directory(s32 file);
s32 cd_get_directory_file_count(s32 file);
u32 cd_get_pc_file_name(s32 file);
u32 cd_alloc_directory_file_table();
void cd_free_file_table(u32 list);

// File reads and the drive command state machine.
void cd_read_file(s32 file, u32 destination, s32 next, s32 flags);
void cd_read_raw_sectors(s32 sector, u32 destination, s32 bytes);
s32 cd_start_read(s32 file, u32 destination, s32 next, s32 flags);
void cd_seek_or_pause(s32 file);
void cd_set_mode(u8 mode);
void cd_stop_read();
s32 cd_sync_reads(s32 mode);
s32 cd_get_pending_read_count();
void cd_copy_file_sector(u8 status);
void cd_advance_command_state(u8 status, u32 response);

// File-list reads.
void cd_read_file_list(u32 list, s32 next);
void cd_copy_list_sector(u8 status);
void cd_update_pending_read_count();

// Host-file mode and the read error screen.
void cd_draw_error_indicator(s32 position, s32 red, s32 green, s32 blue);

// The sector stream ring and its callbacks.
u32 stream_create_ring(s32 count, s32 placement);
void stream_select_ring(u32 ring);
void stream_reset_ring();
void stream_store_sector(u8 intr);
void stream_mark_sector_complete();
void stream_merge_free_slots(s32 index);
void stream_release_chunk(u32 chunk);

// The ring's consumers, and the movie stream's frame drop.
u32 stream_get_next_chunk();
s32 stream_get_next_movie_frame(u32 payload_out, u32 header_out);
void stream_release_movie_frame(u32 header);
void st_drop_frame();

// Streamed image loading; callers reach the loader through its ten-argument adapter.
void stream_start_image_load(s32 file, u32 ring, s32 read_mode, s32 position_mode);
void stream_load_image_strip();

// Host-file stubs and the kanji font.
s32 PCopen();
s32 PCclose();
s32 PCread();
s32 PClseek();
u32 Krom2RawAdd(u32 code);
}

// Shared inside the CD file system: the read error path, and host-file mode's reads.
namespace cd {
void drain_interrupts();
void arm_deadline();
void complete_transfer();
u32 file_sector_in(s32 file, s32 base);
s32 file_size_in(s32 file, s32 base);
void read_error();
void retry_read();
void start_on_disc(u32 data_done, u32 data_ready);
void end_streamed_read();
bool take_free_slot(u32& index);
u32 find_slot(u32 slots, u32 count, u16 state, u16 sequence);
void take_sector(s32 bytes);
void clear_sector_header();
bool host_mode();
void host_read_whole_file();
void host_open_stream();
s32 host_open_file();
void host_read_sector();
void host_close_file();
void host_seek();
void host_read_list(u32 list);
void host_stop_read();
s32 host_file_size(s32 file);
}  // namespace cd
