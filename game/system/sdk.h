// The console library calls that reach the host's sound, movie-decoder and card devices: the
// sound library on its register window, the decoder's reset, waits and output, and the card
// start-up and file calls with their busy waits.
#pragma once

#include "runtime/types.h"
#include "sound/global_addresses.h"
#include "system/global_addresses.h"

namespace sound {
constexpr u32 kWindowPointer =
    game_globals::system_window_pointer;  // holds the register window's address

// Register offsets in the window.
constexpr u32 kMainVolumeLeft = 0x180;
constexpr u32 kMainVolumeRight = 0x182;
constexpr u32 kReverbVolumeLeft = 0x184;
constexpr u32 kReverbVolumeRight = 0x186;
constexpr u32 kReverbWorkStart = 0x1A2;
constexpr u32 kTransferAddress = 0x1A6;
constexpr u32 kControl = 0x1AA;
constexpr u32 kStatus = 0x1AE;
constexpr u32 kCdVolumeLeft = 0x1B0;
constexpr u32 kCdVolumeRight = 0x1B2;
constexpr u32 kExtVolumeLeft = 0x1B4;
constexpr u32 kExtVolumeRight = 0x1B6;
constexpr u32 kReverbRegisters = 0x1C0;

// Library state.
constexpr u32 kReverbWorkStartState = game_globals::system_reverb_work_start_state;
constexpr u32 kReverbType = game_globals::system_reverb_type;
constexpr u32 kReverbDepthLeft = game_globals::sound_reverb_depth_left;    // s16
constexpr u32 kReverbDepthRight = game_globals::sound_reverb_depth_right;  // s16
constexpr u32 kReverbDelay = game_globals::system_reverb_delay;
constexpr u32 kReverbFeedback = game_globals::system_reverb_feedback;
constexpr u32 kTransferEvent =
    game_globals::system_transfer_event;            // handle of the sound transfer event
constexpr u32 kZeros = game_globals::system_zeros;  // 1 KiB of zeros
constexpr u32 kTransferStart = game_globals::sound_transfer_start;  // u16, 8-byte units
constexpr u32 kTransferFlag =
    game_globals::system_transfer_flag;  // the transfer mode: 0 by DMA, else by register writes
constexpr u32 kTransferWord =
    game_globals::system_transfer_word;  // set to 0 with the mode by each driver transfer
constexpr u32 kAlignmentMode =
    game_globals::system_alignment_mode;  // non-zero: start addresses round up to the unit
constexpr u32 kAddressShift = game_globals::system_address_shift;
constexpr u32 kAddressUnit = game_globals::system_address_unit;
constexpr u32 kAddressUnitMask = game_globals::system_address_unit_mask;
constexpr u32 kTransferCallback = game_globals::system_transfer_callback;
constexpr u32 kIrqCallback = game_globals::system_irq_callback;
constexpr u32 kTransferDirection = game_globals::system_transfer_direction;
constexpr u32 kTransferSource =
    game_globals::system_transfer_source;  // game memory address of the last transfer
constexpr u32 kTransferBlocks =
    game_globals::system_transfer_blocks;  // its count of 64-byte blocks
constexpr u32 kAllocatorLimit = game_globals::system_allocator_limit;
constexpr u32 kAllocatorCount = game_globals::system_allocator_count;
constexpr u32 kAllocatorTable = game_globals::system_allocator_table;
constexpr u32 kReverbWorkTable = game_globals::system_reverb_work_table;  // 10 words, 8-byte units
constexpr u32 kReverbPresets = game_globals::system_reverb_presets;       // 10 entries of 68 bytes
constexpr u32 kReverbPresetSize = 68;
// Set while the sound library is started (its start and the boot's reset both look).
constexpr u32 kLibraryStarted = game_globals::system_library_started;

constexpr u32 kSoundMemoryUnits = 0x10000;  // 512 KiB in 8-byte units
}  // namespace sound

// The library's common attribute record, which the sound driver keeps in its volumes.
struct SpuVolume {
  s16 left;
  s16 right;
};
struct SpuExtAttr {
  SpuVolume volume;
  s32 reverb;
  s32 mix;
};
struct SpuCommonAttr {
  u32 mask;
  SpuVolume mvol;
  SpuVolume mvolmode;
  SpuVolume mvolx;
  SpuExtAttr cd;
  SpuExtAttr ext;
};
static_assert(sizeof(SpuCommonAttr) == 40);

namespace movie_decoder {
constexpr u32 kTableBlock0 = game_globals::system_table_block0;
constexpr u32 kTableBlock1 = game_globals::system_table_block1;
constexpr u32 kOutputChannel = 1;
}  // namespace movie_decoder

extern "C" {
void SpuSetCommonAttr();
void SpuSetIRQ(s32 mode);
void SpuSetIRQCallback(u32 routine);
u32 SpuSetTransferCallback(u32 routine);
void SpuSetNoiseClock(s32 clock);
void SpuSetReverbModeType(u32 type);
void SpuSetReverbModeDepth(s16 left, s16 right);
void SpuSetReverbModeDelayTime(s32 delay);
void SpuSetReverbModeFeedback(s32 feedback);
u32 SpuReadDecodedData(u32 address, s32 which);

void DecDCTReset();
void MDEC_in_sync();
void DecDCTout(u32 address, u32 words);
void DecDCToutCallback(u32 routine);

void InitCARD();
void StartCARD();
s32 open(u32 name, u32 mode);
s32 read(s32 descriptor, u32 address, s32 length);
s32 write(s32 descriptor, u32 address, s32 length);
void close(s32 descriptor);
s32 rename(u32 old_name, u32 new_name);
s32 format(u32 name);
// The console's `delete`, which C++ cannot name: 1 once the card stored the deletion.
s32 delete_file(u32 name);
s32 _card_info(s32 port);
s32 firstfile(u32 pattern, u32 entry);
s32 nextfile(u32 entry);
}
