// The sequence test module's entries and the tags its doubles log; shared by the module and the
// host-side tests. The log and the error codes lie where the other sound module keeps them.
#pragma once

#include "sound_entries.h"

namespace sound_seq_test {

enum Entry : unsigned {
  kStartDriver = 1,  // the queue started, the tick's event opened and enabled
  kHoldTick,
  kAllocLow,
  kLoadWaveBank,
  kReleaseWaveBank,
  kClaim,  // sound_claim_voice(state, voice)
  kGetSeqSize,
  kCreateSeq,
  kReadSeqHeader,
  kResetSeqPlayback,
  kFreeSeqSnapshots,
  kStartSeqChannels,
  kLinkSeq,
  kPlaySeq,
  kStopSeq,
  kReleaseSeqVoices,
  kStopAllSeqs,
  kRestartSeq,
  kReleaseSeq,
  kSetSeqFade,
  kSetSeqTempo,
  kRequestChannelUpdates,
  kRequestKeyOn,
  kRequestVoiceUpdates,
  kCreateAndPlaySeq,  // the adapter, (level, two ignored values)
  kStepSlide,         // (slide, times): the value after the last step
  kRestartModulator,
  kSwitchModulatorOff,
  kCallWave,  // the (i32) -> i32 dispatcher with (address, modulator)
  kComputeModulatorStep,
  kGenerateRandom,
  kRunSeqModulators,
};

// What the doubles log: a tag, then its words; `held` is 1 while the tick's event is disabled.
constexpr unsigned kTagReverb = 0xAE0E0000;      // type, depth, delay, feedback, held
constexpr unsigned kTagInstrument = 0x1A570000;  // instrument, channel, held

}  // namespace sound_seq_test
