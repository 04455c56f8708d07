// The field music test module's entries and the cells its doubles use; shared by the module and
// the host-side tests. Every entry takes its arguments from the argument block.
#pragma once

namespace field_music_test {

enum Entry : unsigned {
  kInitDigests = 1,
  kStep,         // one step of the interpreter: the handler of the opcode at the current pc
  kChangeTrack,  // track
  kGatherChunk,  // chunk
  kStepStream,
  kIsBusy,
  kWaitIdle,
  kReadShared,
  kOpenShared,
  kReleaseCached,
  kPlayEffect,           // sound, voice
  kPlayEffectVolumePan,  // sound, volume, pan, voice
  kEmitterVolume,        // distance, base: the volume
  kScreenXy,             // descriptor: x and y into the result cells
  kFindSlot,             // sound, actor
  kStartEmitter,         // sound, base, distance, actor
  kUpdateEmitter,        // base, distance, actor
  kStopEmitter,          // actor
  kClearEmitters,
  kSoundStage,
  kSetGeometry,  // projection plane: the field's screen offset and the plane
};

constexpr unsigned kArguments = 0x80042000;  // u32[8]
constexpr unsigned kResults = 0x80042040;    // u32[2]

// What the doubles were called with: a count, then per call a tag and five arguments.
constexpr unsigned kCalls = 0x80040000;
constexpr unsigned kCallWords = 6;
constexpr unsigned kCallCapacity = 160;
enum CallTag : unsigned {
  kCallSelectDirectory = 1,  // group, sub
  kCallAlignedSize,          // file
  kCallReadFile,             // file, destination, next, mode
  kCallSyncReads,            // mode
  kCallCreateRing,           // count, placement
  kCallReleaseChunk,         // chunk
  kCallHeapAlloc,            // size, policy, block
  kCallHeapFree,             // block
  kCallReleaseWaveBank,      // bank
  kCallFindWaveBank,         // key
  kCallAllocSpu,             // header
  kCallAllocHigh,            // size
  kCallCopy,                 // destination, source, n
  kCallFreeSpu,              // address
  kCallError,                // code
  kCallTransferPart,         // source, n asked, n sent, a transfer still running
  kCallSyncTransfer,         // mode
  kCallLoadWaveBank,         // file image
  kCallStopSeq,              // seq
  kCallReleaseSeq,           // seq
  kCallStopEffect,           // channel
  kCallEffectVolume,         // channel, volume
  kCallEffectPan,            // channel, pan
  kCallPlayEffect,           // sound, channel, volume, pan
  kCallSeqFade,              // seq, level, ticks
  kCallSeqTempo,             // seq, tempo, ticks
  kCallChannelUpdates,       // mask, seq
  kCallKeyOff,               // state, voice
  kCallKeyOn,                // state, voice
  kCallDisableEvent,         // handle
  kCallEnableEvent,          // handle
  kCallVSync,                // mode
  kCallCpuMark,
  kCallResetTemplates,  // actor
  kCallStartEffect,     // owner, word 0 | frames << 16, count | flags << 16,
                        // gear actor | node << 16, speed
};

// What the templates' reset double fills them with.
constexpr unsigned char kTemplatePattern = 0x5A;

// Cells the doubles answer from.
constexpr unsigned kPendingReads = 0x80041F00;     // s32: cd_get_pending_read_count
constexpr unsigned kFileSize = 0x80041F04;         // s32: cd_get_aligned_file_size
constexpr unsigned kRingAddress = 0x80041F08;      // stream_create_ring's answer
constexpr unsigned kFoundBank = 0x80041F0C;        // sound_find_wave_bank's answer
constexpr unsigned kSpuAddress = 0x80041F10;       // sound_alloc_wave_bank_spu_memory's answer
constexpr unsigned kDriverBlock = 0x80041F14;      // sound_alloc_memory_high's answer
constexpr unsigned kLoadedBank = 0x80041F18;       // sound_load_wave_bank's answer
constexpr unsigned kActiveMask = 0x80041F1C;       // sound_get_active_effect_mask's answer
constexpr unsigned kTransferRunning = 0x80041F20;  // 1 from an upload until a waiting sync
constexpr unsigned kHeapNext = 0x80041F24;         // the heap double's next block
// The ring double's completed chunks: a count, the next to hand out, then the addresses.
constexpr unsigned kChunkQueue = 0x80041E00;
constexpr unsigned kChunkQueueCapacity = 60;

}  // namespace field_music_test
