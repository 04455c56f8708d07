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
};

// What the doubles log: a tag, then its words.
constexpr unsigned kTagOutputMode = 0x0D0E0000;  // mode
constexpr unsigned kTagReverb = 0xAE0E0000;      // type, depth, delay, feedback
constexpr unsigned kTagPlayEffect = 0xEFF10000;  // effect, volume, pan
constexpr unsigned kTagStopEffect = 0xEFF20000;  // effect

// The output mode the doubles keep.
constexpr unsigned kOutputMode = 0x80001300;

// The boot under the real runtime: the driver started, the wave bank at kBootBankFile loaded and
// awaited, the music at kBootMusic created and played at full level; then vertical blanks.
constexpr unsigned kBootBankFile = 0x80001400;
constexpr unsigned kBootMusic = 0x80001404;
constexpr unsigned kBootSeq = 0x80001408;
constexpr unsigned kBootTickCount = 0x8000140C;  // the driver's tick count when play began
constexpr unsigned kBootDone = 0x80001410;

}  // namespace sound_tick_test
