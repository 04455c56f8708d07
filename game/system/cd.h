// The CD library and the game's CD file system, with their console globals in one place.
#pragma once

#include "movie/global_addresses.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/global_addresses.h"

namespace cd {
// The CD library's state in console RAM.
constexpr u32 kSyncCallback = game_globals::cd_sync_callback;
constexpr u32 kReadyCallback = game_globals::cd_ready_callback;
constexpr u32 kLastStatus = game_globals::cd_last_status;
constexpr u32 kLastResponse1 = game_globals::cd_last_response1;
constexpr u32 kShellOpenCount = game_globals::cd_shell_open_count;
constexpr u32 kLastPosition = game_globals::cd_last_position;      // 4 bytes
constexpr u32 kLastMode = game_globals::cd_last_mode;              // u8
constexpr u32 kCurrentCommand = game_globals::cd_current_command;  // u8
constexpr u32 kReadCallback = game_globals::cd_read_callback;
constexpr u32 kInitCleared = game_globals::cd_init_cleared;
constexpr u32 kSyncStatus = game_globals::cd_sync_status;         // u8
constexpr u32 kReadyStatus = game_globals::cd_ready_status;       // u8
constexpr u32 kDataEnd = game_globals::cd_data_end;               // u8
constexpr u32 kSyncResult = game_globals::cd_sync_result;         // 8 bytes
constexpr u32 kReadyResult = game_globals::cd_ready_result;       // 8 bytes
constexpr u32 kDataEndResult = game_globals::cd_data_end_result;  // 8 bytes
constexpr u32 kTimeoutDeadline = game_globals::cd_timeout_deadline;
constexpr u32 kTimeoutPollCount = game_globals::cd_timeout_poll_count;
constexpr u32 kTimeoutName = game_globals::cd_timeout_name;
constexpr u32 kStreamHeaderless = game_globals::cd_stream_headerless;

// Per-command tables of the executable image, one word per command code.
constexpr u32 kPositionFirst = game_globals::cd_position_first;
constexpr u32 kHasSecondResponse = game_globals::cd_has_second_response;
constexpr u32 kClearsReady = game_globals::cd_clears_ready;
constexpr u32 kChecksStatus = game_globals::cd_checks_status;
constexpr u32 kParameterCount = game_globals::cd_parameter_count;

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

// The game's file table and directories; the game's discs, numbered 1 and 2.
constexpr u32 kDiscsInSet = 2;
constexpr u32 kFileIndex = game_globals::cd_file_index;
constexpr u32 kDirectoryTable = game_globals::cd_directory_table;
constexpr u32 kSelectedDirectory = game_globals::cd_selected_directory;
constexpr u32 kReadingDirectory = game_globals::cd_reading_directory;
constexpr u32 kPcFileNames = game_globals::cd_pc_file_names;
constexpr u32 kPcFileDescriptor = game_globals::cd_pc_file_descriptor;

// Read state.
constexpr u32 kMaxListGapSectors = game_globals::cd_max_list_gap_sectors;
constexpr u32 kFileOutOfOrderCount = game_globals::cd_file_out_of_order_count;
constexpr u32 kListOutOfOrderCount = game_globals::cd_list_out_of_order_count;
constexpr u32 kReadBytesLeft = game_globals::cd_read_bytes_left;
constexpr u32 kPendingReadCount = game_globals::cd_pending_read_count;
constexpr u32 kRemainingListFileCount = game_globals::cd_remaining_list_file_count;
constexpr u32 kNextSector = game_globals::cd_next_sector;
constexpr u32 kReadDestination = game_globals::cd_read_destination;
constexpr u32 kCurrentFileList = game_globals::cd_current_file_list;
constexpr u32 kReadCursor = game_globals::cd_read_cursor;
constexpr u32 kCommandState = game_globals::cd_command_state;
constexpr u32 kRetryReason = game_globals::cd_retry_reason;
constexpr u32 kStopRequested = game_globals::cd_stop_requested;
constexpr u32 kReadMode = game_globals::cd_read_mode;
constexpr u32 kListSkippingGap = game_globals::cd_list_skipping_gap;
constexpr u32 kSectorBuffer = game_globals::cd_sector_buffer;  // 2,048 bytes
constexpr u32 kSectorHeader = game_globals::cd_sector_header;  // 3 words
constexpr u32 kSavedReadyCallback = game_globals::cd_saved_ready_callback;
constexpr u32 kFileBeingRead = game_globals::cd_file_being_read;
constexpr u32 kSetlocParameter = game_globals::cd_setloc_parameter;
constexpr u32 kSetmodeParameter = game_globals::cd_setmode_parameter;
constexpr u32 kErrorCount = game_globals::cd_error_count;

// Read statistics.
constexpr u32 kStatSetlocCount = game_globals::cd_stat_setloc_count;
constexpr u32 kStatCommandOkCount = game_globals::cd_stat_command_ok_count;
constexpr u32 kStatCommandFailCount = game_globals::cd_stat_command_fail_count;
constexpr u32 kStatRetrySetlocCount = game_globals::cd_stat_retry_setloc_count;
constexpr u32 kStatRetryFailCount = game_globals::cd_stat_retry_fail_count;
constexpr u32 kStatErrorLimitCount = game_globals::cd_stat_error_limit_count;
constexpr u32 kStatStopOkCount = game_globals::cd_stat_stop_ok_count;
constexpr u32 kStatStopFailCount = game_globals::cd_stat_stop_fail_count;

// The sector stream ring's globals.
constexpr u32 kStreamNextChunkSequence = game_globals::cd_stream_next_chunk_sequence;        // u16
constexpr u32 kStreamNextStoreSequence = game_globals::cd_stream_next_store_sequence;        // u16
constexpr u32 kStreamNextCompleteSequence = game_globals::cd_stream_next_complete_sequence;  // u16
constexpr u32 kStreamSlots = game_globals::cd_stream_slots;
constexpr u32 kStreamCurrentRing = game_globals::cd_stream_current_ring;
constexpr u32 kStreamSlotCount = game_globals::cd_stream_slot_count;
constexpr u32 kStreamOutOfOrderCount = game_globals::cd_stream_out_of_order_count;

// The host-file movie frame being read into the ring.
constexpr u32 kStreamFrameHeaders = game_globals::cd_stream_frame_headers;
constexpr u32 kStreamFramePayloads = game_globals::cd_stream_frame_payloads;
constexpr u32 kStreamFrameSectorCount = game_globals::cd_stream_frame_sector_count;  // s16
constexpr u32 kStreamFrameSectorIndex = game_globals::cd_stream_frame_sector_index;  // s16
constexpr u32 kStreamFrameNumber = game_globals::cd_stream_frame_number;             // u16

// The streamed image loader's state.
constexpr u32 kStreamImagePcFileDescriptor = game_globals::cd_stream_image_pc_file_descriptor;
constexpr u32 kStreamImage1200Mode = game_globals::cd_stream_image1200_mode;     // s16
constexpr u32 kStreamImage1200BaseX = game_globals::cd_stream_image1200_base_x;  // u16
constexpr u32 kStreamImage1200BaseY = game_globals::cd_stream_image1200_base_y;  // u16
constexpr u32 kStreamImage1201Mode = game_globals::cd_stream_image1201_mode;     // s16
constexpr u32 kStreamImage1201BaseX = game_globals::cd_stream_image1201_base_x;  // u16
constexpr u32 kStreamImage1201BaseY = game_globals::cd_stream_image1201_base_y;  // u16
constexpr u32 kStreamImageRemainingCount = game_globals::cd_stream_image_remaining_count;
constexpr u32 kStreamImageStripX = game_globals::cd_stream_image_strip_x;          // s16
constexpr u32 kStreamImageStripY = game_globals::cd_stream_image_strip_y;          // s16
constexpr u32 kStreamImageStripWidth = game_globals::cd_stream_image_strip_width;  // s16
constexpr u32 kStreamImageStripHeights =
    game_globals::cd_stream_image_strip_heights;  // s16 pointer
constexpr u32 kStreamImageRemainingStripCount = game_globals::cd_stream_image_remaining_strip_count;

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
constexpr u32 kStStatus = game_globals::cd_st_status;
constexpr u32 kStCurrentHeader = game_globals::cd_st_current_header;
constexpr u32 kStCurrentFrame = game_globals::movie_stream_frame;
constexpr u32 kStSectorCount = game_globals::movie_stream_sector;  // s16
constexpr u32 kStCheckMdec = game_globals::movie_stream_24bit;
constexpr u32 kStEndCallback = game_globals::movie_sector_callback;
constexpr u32 kStMdecBusySeen = game_globals::movie_sector_deferred;
constexpr u32 kStNextChannel = game_globals::movie_stream_next_channel;
constexpr u32 kStStartFrame = game_globals::movie_stream_start_frame;
constexpr u32 kStChannel = game_globals::movie_stream_channel;
constexpr u32 kStTransferBusy = game_globals::movie_sector_transfer_busy;
constexpr u32 kStWriteIndex = game_globals::movie_write_slot;
constexpr u32 kStFrameFirstSlot = game_globals::movie_frame_slot;
constexpr u32 kStEndFrame = game_globals::movie_stream_end_frame;
constexpr u32 kStResync = game_globals::movie_stream_start_pending;
constexpr u32 kStPayloadAddress = game_globals::cd_st_payload_address;
constexpr u32 kStRingHeaders = game_globals::movie_sector_ring;
constexpr u32 kStRingSlots = game_globals::movie_sector_ring_size;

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
// Whether file `file` (from 1) of directory `directory` lies in that directory's stretch of the
// file table of the disc in the drive and holds data.
bool file_on_disc(u32 directory, s32 file);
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
