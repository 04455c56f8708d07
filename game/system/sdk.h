// The console library calls that reach the host's sound, movie-decoder and card devices: the
// sound library on its register window, the decoder's reset, waits and output, and the card
// start-up and file calls with their busy waits.
#pragma once

#include "runtime/types.h"

namespace sound {
constexpr u32 kWindowPointer = 0x80058E08;  // holds the register window's address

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
constexpr u32 kReverbWorkStartState = 0x800589B0;
constexpr u32 kReverbType = 0x800589B8;
constexpr u32 kReverbDepthLeft = 0x800589BC;   // s16
constexpr u32 kReverbDepthRight = 0x800589BE;  // s16
constexpr u32 kReverbDelay = 0x800589C0;
constexpr u32 kReverbFeedback = 0x800589C4;
constexpr u32 kTransferEvent = 0x8005899C;  // handle of the sound transfer event
constexpr u32 kZeros = 0x80058A00;          // 1 KiB of zeros
constexpr u32 kTransferStart = 0x80058E20;  // u16, 8-byte units
constexpr u32 kTransferFlag = 0x80058E24;   // the transfer mode: 0 by DMA, else by register writes
constexpr u32 kTransferWord = 0x80058E28;   // set to 0 with the mode by each driver transfer
constexpr u32 kAlignmentMode = 0x80058E2C;  // non-zero: start addresses round up to the unit
constexpr u32 kAddressShift = 0x80058E30;
constexpr u32 kAddressUnit = 0x80058E34;
constexpr u32 kAddressUnitMask = 0x80058E38;
constexpr u32 kTransferCallback = 0x80058E40;
constexpr u32 kIrqCallback = 0x80058E44;
constexpr u32 kTransferDirection = 0x80058E58;
constexpr u32 kTransferSource = 0x80058E5C;  // game memory address of the last transfer
constexpr u32 kTransferBlocks = 0x80058E60;  // its count of 64-byte blocks
constexpr u32 kAllocatorLimit = 0x80058E64;
constexpr u32 kAllocatorCount = 0x80058E68;
constexpr u32 kAllocatorTable = 0x80058E6C;
constexpr u32 kReverbWorkTable = 0x80058E70;  // 10 words, 8-byte units
constexpr u32 kReverbPresets = 0x80058EC0;    // 10 entries of 68 bytes
constexpr u32 kReverbPresetSize = 68;
constexpr u32 kCommonAttr = 0x8005A3C0;  // sound_volumes.attr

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
constexpr u32 kCallbackResetFlag = 0x800578A4;  // u16
constexpr u32 kResetClearedWord = 0x80057848;
constexpr u32 kTableBlock0 = 0x801D76E0;
constexpr u32 kTableBlock1 = 0x801D7764;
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
// The console's `delete`, which C++ cannot name.
void delete_file(u32 name);
}
