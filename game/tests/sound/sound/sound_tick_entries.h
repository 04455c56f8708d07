// The tick test module's entries, the tags its doubles log and the cells of the boot that the
// real runtime runs; shared by the module and the host-side tests. The log and the error codes
// lie where the other sound modules keep them.
#pragma once

#include "sound_entries.h"

namespace sound_tick_test {

enum Entry : unsigned {
  kStartDriver = 1,   // the queue started, the tick's event opened and enabled
  kLoadWaveBank,      // (file) -> the listed copy
  kCreateSeq,         // (music data) -> the sequence
  kPlaySeq,           // (sequence, level)
  kRunTicks,          // (n): root counter 2's interrupt n times, through interrupt delivery
  kCommand,           // (position of a command byte, sequence, channel) -> the next position
  kSelectInstrument,  // (instrument, channel)
  kOutputSeq,         // (sequence): the channel output stage alone
  kFlushRegisters,    // the register flush alone
  kBootDriver,        // the sound library and the driver's whole start-up
  kTransferDone,      // the DMA channel 4 completion, through interrupt delivery
  // Output, reverb and CD audio.
  kGetOutputMode,
  kSetOutputMode,  // (mode)
  kSetReverb,      // (type, depth, delay), feedback from kFourth
  kSetCdMixVolume,
  kSetCdVolume,  // (level, ticks)
  // Effects.
  kPlayEffect,                  // (effect)
  kPlayEffectVolumePan,         // (effect, volume, pan)
  kPlayEffectOnChannel,         // (effect, channel)
  kPlayEffectOnChannelAdapted,  // (effect, channel, volume), pan from kFourth
  kPlayEffectOn12And13,         // (effect)
  kPlayEffectOnLastChannels,    // (effect)
  kStartEffect,                 // (word, effect, volume), pan from kFourth
  kFindEffectChannels,          // (effect) -> the pair's first channel
  kStopEffect,                  // (effect)
  kStopEffectOnChannel,         // (channel)
  kStopBankEffects,             // (bank)
  kStopAllEffects,
  kSetEffectVolume,           // (effect, volume)
  kSetEffectVolumeOnChannel,  // (channel, volume)
  kSetEffectPanOnChannel,     // (channel, pan)
  kSlideEffectVolume,         // (effect, target, ticks)
  kActiveEffectMask,          // (effect) -> mask
  // Effect banks and the error signal.
  kCheckFile,       // (bank) -> 0, 1, 2 or 4
  kAddEffectBank,   // (bank)
  kFindEffectBank,  // (header) -> the listed bank or 0
  kRemoveEffectBank,
  kReportError,  // (code)
  kAllocLow,     // (size) -> a pool block, or 0
};

// The fourth argument of the entries that take one.
constexpr unsigned kFourth = 0x80001300;

// The boot under the real runtime: the driver started, the wave bank at kBootBankFile loaded and
// awaited, the music at kBootMusic created and played at full level; then vertical blanks.
constexpr unsigned kBootBankFile = 0x80001400;
constexpr unsigned kBootMusic = 0x80001404;
constexpr unsigned kBootSeq = 0x80001408;
constexpr unsigned kBootTickCount = 0x8000140C;  // the driver's tick count when play began
constexpr unsigned kBootDone = 0x80001410;
// Optional steps of that boot, each when its cell is not 0: before the music, the reverb set
// (type, depth) and its work area's clearing awaited; after it, the effect bank listed and the
// effect played, and an error signalled. kBootEffectTick is the driver's tick count then.
constexpr unsigned kBootReverbType = 0x80001414;
constexpr unsigned kBootReverbDepth = 0x80001418;
constexpr unsigned kBootEffectBank = 0x8000141C;
constexpr unsigned kBootEffect = 0x80001420;
constexpr unsigned kBootError = 0x80001424;
constexpr unsigned kBootEffectTick = 0x80001428;

}  // namespace sound_tick_test
