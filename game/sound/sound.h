// The sound driver: its globals at their console addresses and its records byte for byte, as
// the host, save states and the inspection schema read them.
#pragma once

#include "runtime/types.h"
#include "sound/global_addresses.h"
#include "system/sdk.h"

namespace sound_driver {
// Driver globals.
constexpr u32 kFlags = game_globals::sound_driver_flags;    // u16; bit 0x8000 = started
constexpr u32 kTickEvent = game_globals::sound_tick_event;  // s32 handle of the tick's event
constexpr u32 kPlayingSeqList = game_globals::sound_playing_seq_list;  // SoundSeq*, newest first
constexpr u32 kVoiceOwners = game_globals::sound_voice_owners;         // SoundChannel*[24]
constexpr u32 kPendingKeyOnMask = game_globals::sound_pending_key_on_mask;  // u32, bit n = voice n
constexpr u32 kPendingKeyOffMask = game_globals::sound_pending_key_off_mask;  // u32
constexpr u32 kFastKeyOffMask = game_globals::sound_fast_key_off_mask;        // u32
constexpr u32 kRegisters =
    game_globals::sound_registers;  // SpuVoice*: the register block, boot data
constexpr u32 kEffectChannels = game_globals::sound_effect_channels;  // SoundSeq*
constexpr u32 kEffectBankList = game_globals::sound_effect_bank_list;
constexpr u32 kWaveBankList = game_globals::sound_wave_bank_list;
constexpr u32 kUnreadLastError = game_globals::sound_unread_last_error;  // s16
constexpr u32 kTransferRing = game_globals::sound_transfer_ring;         // the ring's pool block
constexpr u32 kRandomState = game_globals::sound_random_state;           // s32
constexpr u32 kTickCount = game_globals::sound_tick_count;               // u32
constexpr u32 kEffectChannelCount = game_globals::sound_effect_channel_count;  // s32
constexpr u32 kEffectVoiceCount = game_globals::sound_effect_voice_count;      // s32
constexpr u32 kVolumes = game_globals::sound_volumes;                          // SoundVolumes
constexpr u32 kReverbSettings = game_globals::sound_reverb_settings;           // SoundReverb
constexpr u32 kReverbDepth = game_globals::sound_reverb_depth;                 // SpuVolume
constexpr u32 kReverbWorkAddress =
    game_globals::sound_reverb_work_address;  // u32; -1 before the first reservation
constexpr u32 kReverbClearBuffer =
    game_globals::sound_reverb_clear_buffer;  // s32: the zero buffer, or 0
constexpr u32 kReverbClearAddress =
    game_globals::sound_reverb_clear_address;  // s32: the next part to clear
constexpr u32 kReverbClearBytesLeft = game_globals::sound_reverb_clear_bytes_left;  // s32
constexpr u32 kReverbWorkAreaSizes =
    game_globals::sound_reverb_work_area_sizes;     // s32[10] by type, boot data
constexpr u32 kCdMix = game_globals::sound_cd_mix;  // u8[4]: L to L, L to R, R to R, R to L
constexpr u32 kChannelsPerEffect =
    game_globals::sound_channels_per_effect;                             // s32; the host reads it
constexpr u32 kErrorEffectBank = game_globals::sound_error_effect_bank;  // boot data
constexpr u32 kErrorWaveBank = game_globals::sound_error_wave_bank;      // boot data
constexpr u32 kModulatorWaves =
    game_globals::sound_modulator_waves;  // u32[16]: wave routine by shape, boot data
constexpr u32 kUnreadTickTimeTotal =
    game_globals::sound_unread_tick_time_total;  // s32, root-counter-2 counts
constexpr u32 kUnreadTimedTickCount = game_globals::sound_unread_timed_tick_count;  // s32

// The sequence tables of the boot executable.
constexpr u32 kOpcodeHandlers =
    game_globals::sound_opcode_handlers;  // u32[128]: routine of command 0x80 + i
constexpr u32 kOpcodeLengths =
    game_globals::sound_opcode_lengths;  // u8[128]: bytes of command 0x80 + i
constexpr u32 kNoteDurations =
    game_globals::sound_note_durations;  // u8[228]: 0 = the length follows
constexpr u32 kNoteSemitones = game_globals::sound_note_semitones;  // u8[228]
constexpr u32 kSemitoneOctaveRows =
    game_globals::sound_semitone_octave_rows;                 // u8[120]: octave << 4 | semitone
constexpr u32 kPitchTable = game_globals::sound_pitch_table;  // s16[3072]: 12 x 256 at octave 6

// The memory pool.
constexpr u32 kMemoryPool = game_globals::sound_memory_pool;           // u8[25344]
constexpr u32 kMemoryPoolHead = game_globals::sound_memory_pool_head;  // address of the head block
constexpr u32 kMemoryPoolEnd =
    game_globals::sound_memory_pool_end;  // u32: first address past the pool
constexpr u32 kUnreadMemoryPoolSize =
    game_globals::sound_unread_memory_pool_size;  // s32, written only
constexpr u32 kPoolHeadBlock =
    game_globals::sound_pool_head_block;  // the first 16-byte boundary of the pool
constexpr u32 kPoolLimit = game_globals::sound_pool_limit;
constexpr u32 kPoolWindow = kPoolLimit - kPoolHeadBlock;  // 25,328 bytes

// The sound memory map and the console library's own allocation table.
constexpr u32 kSpuMemoryMap = game_globals::sound_spu_memory_map;  // SpuMemBlock[12]
constexpr u32 kSpuMemoryMapEntries = 12;
constexpr u32 kSpuMallocTable =
    game_globals::sound_spu_malloc_table;  // u8[40]: five (address, size) records
constexpr u32 kSoundMemorySize = 0x80000;
constexpr u32 kPermanentBlockSize = 0x1010;
constexpr u32 kReserveAddress = 0x10000;  // freed by the first error signal
constexpr u32 kReserveSize = 0x2000;

// The transfer queue.
constexpr u32 kTransferRingWriteIndex =
    game_globals::sound_transfer_ring_write_index;  // u16: the entry written last
constexpr u32 kTransferRingReadIndex =
    game_globals::sound_transfer_ring_read_index;  // u16: the entry started last
constexpr u32 kTransferRingEntries = 8;
constexpr u32 kTransferRingSize = 160;
constexpr u32 kSpuIrqHook = game_globals::sound_spu_irq_hook;  // console code address, or 0
constexpr u32 kUnreadSpuIrqCount = game_globals::sound_unread_spu_irq_count;  // s32, written only
constexpr u32 kWaveBankStreamAddress =
    game_globals::sound_wave_bank_stream_address;  // s32: where the next part goes
constexpr u32 kWaveBankStreamBytesLeft = game_globals::sound_wave_bank_stream_bytes_left;  // s32
constexpr u16 kInHandler = 0x0004;     // inside the transfer completion or the sound interrupt
constexpr u16 kTransferBusy = 0x0010;  // a transfer is in flight
constexpr u32 kSyncWait = 0x10;        // `sound_sync_transfer`: wait instead of asking

// Console code addresses the start-up installs.
constexpr u32 kRunTick = 0x8003C020;
constexpr u32 kCompleteTransfer = 0x8003BB64;
constexpr u32 kDispatchSpuIrq = 0x8003BFA0;
constexpr u32 kClearReverbWorkPart = 0x80038B4C;

constexpr u16 kStartedFlags = 0xB801;
constexpr u16 kStarted = 0x8000;
constexpr u16 kPaused = 0x0040;
constexpr u16 kErrorSignalled = 0x0008;  // the first error signal silences the later ones
constexpr u16 kReverbClearing = 0x0020;
constexpr u16 kErrorsSilenced = 0x0080;  // also lets banks of a listed id be added
constexpr u16 kStereo = 0x0100;
constexpr u16 kOutputModeBits = 0x0700;
constexpr u16 kEffectsEnabled = 0x0800;
constexpr u16 kCdMixFollowsMode = 0x4000;
constexpr u16 kWideRight = 0x0200;  // the wide mode that inverts the master's right side
constexpr u16 kWideLeft = 0x0400;
constexpr u32 kVoices = 24;
constexpr u32 kEffectChannelsAtStart = 16;
constexpr u32 kEffectVoicesAtStart = 8;
constexpr u32 kFirstEffectVoice = 8;
constexpr s32 kRandomSeed = 0x12345678;

constexpr s32 kErrorNotSeds = 1;
constexpr s32 kErrorChecksum = 2;
constexpr s32 kErrorVersion = 4;
constexpr s32 kErrorNoSequence = 5;
constexpr s32 kErrorBankChanged = 11;
constexpr s32 kErrorSequenceNotListed = 15;
constexpr s32 kErrorWaveBankNotListed = 17;
constexpr s32 kErrorBankNotListed = 16;
constexpr s32 kErrorBankIdListed = 21;
constexpr s32 kErrorWaveBankIdListed = 22;
constexpr s32 kErrorNoPoolMemory = 30;
constexpr s32 kErrorNoSoundMemory = 31;
constexpr s32 kErrorNoReverbWorkArea = 32;
constexpr s32 kErrorWaveBankNotMapped = 36;
constexpr s32 kErrorForeignTransferCallback = 38;
constexpr s32 kErrorAlreadyStarted = 40;
constexpr s32 kErrorNotRunning = 41;
}  // namespace sound_driver

// A signed 16.16 number: slides step `value`, readers use `part.whole`.
struct FixedParts {
  u16 fraction;
  s16 whole;
};
union Fixed {
  s32 value;
  FixedParts part;
};

struct SoundSlide {
  Fixed value;
  s32 step;
  s16 frames;  // ticks left; 0 = not sliding
  s16 target;
};

struct SoundEnvelope {
  u8 attack_mode;
  u8 sustain_mode;
  u8 release_mode;
  u8 attack_rate;
  u8 decay_rate;
  u8 sustain_rate;
  u8 release_rate;
  u8 sustain_level;
};

// One level of a channel's repeat stack.
struct SoundLoop {
  u8 count;
  u8 unk1;
  u8 transpose;
  u8 exit_transpose;
  u32 start;
  u32 end;
};

// The voice state a channel writes to the voice it owns.
struct SoundChannel {
  u16 voice;
  u16 mode;  // 0x0010 pitch modulation, 0x0020 noise, 0x0040 reverb
  s16 priority;
  u16 flags;  // register update requests
  s16 volume_left;
  s16 volume_right;
  u16 unkC;
  u16 unkE;
  u8 unk10[4];
  u16 pitch;
  u8 unk16[6];
  u32 sample_start;
  u32 sample_loop;
  SoundEnvelope envelope;
};

struct SoundModulator {
  u32 wave;  // console code address of the wave routine
  s32 phase;
  s32 slope;
  s32 step;
  u16 count;
  u16 rate;
  u16 delay_count;
  s16 delay;
  s16 period_count;
  s16 period;
  u8 target;
  u8 shape;
  u16 flags;
};

struct SoundEffectIdParts {
  u16 effect;
  s16 bank;
};
union SoundEffectId {
  s32 full;
  SoundEffectIdParts part;
};

struct SoundSeqChannel {
  u16 flags;
  u16 flags2;
  u16 flags3;
  u8 voice_bit;
  u8 priority;
  SoundEffectId id;
  u32 stamp;
  u32 start;
  u32 position;
  u32 loop;
  s32 unk1C;
  u16 unk20;
  u8 unk22;
  u8 unk23;
  u8 unk24;
  u8 unk25;
  u8 instrument;
  u8 voice;  // 0xFF = none
  u8 unk28;
  u8 unk29[3];
  u32 instruments;  // SoundSequence*
  SoundChannel state;
  s16 unk5C;
  u16 unk5E;
  u8 duration_adjust;
  u8 unk61;
  u16 gate_fraction;
  u8 previous_note;
  u8 current_note;
  s16 transpose;
  Fixed note;
  s16 unk6C;
  s16 detune;
  u16 unk70;
  u16 loop_depth;
  s16 pan;
  s16 volume;
  Fixed level;
  s32 unk7C;
  s16 unk80;
  s16 unk82;
  s32 unk84;
  s32 unk88;
  s16 volume_step;
  s16 volume_target;
  s16 pan_step;
  s16 pan_target;
  u16 unk94;
  u16 unk96;
  u16 pan_frames;
  u16 volume_frames;
  SoundLoop loops[4];
  u16 modulator_index;
  u16 modulators;
  s16 pitch_mod;
  s16 level_mod;
  s16 pan_mod;
  u8 unkD6[2];
  SoundModulator modulator[4];
};

// The sequence record's head; its channel records follow it, then the drum table if any.
struct SoundSeq {
  u32 next;
  u32 snapshot;
  u32 header;  // SoundSeqHeader*, not owned
  u32 table;   // the drum table, or 0
  u16 flags;
  u16 unk12;
  u8 channels;
  u8 unk15;
  s16 unk16;
  u16 unk18;
  u8 unk1A;
  u8 unk1B;
  u16 noise_clock;
  u16 unk1E;
  s32 unk20;
  u32 unk24;
  u32 ticks;
  u32 unk2C;
  u16 unk30;
  u16 unk32;
  u16 unk34;
  u16 unk36;
  u16 unk38;
  u16 unk3A;
  s16 unk3C;
  s16 unk3E;
  u8 unk40;
  u8 reverb_type;
  u8 reverb_delay;
  u8 reverb_feedback;
  s16 reverb_depth;
  u8 unk46[2];
  u32 voices;
  u32 muted;
  s32 unk50;
  s32 tick_step;
  Fixed rate;
  s32 rate_step;
  u16 rate_frames;
  u16 rate_target;
  Fixed tempo;
  s32 tempo_step;
  s16 tempo_frames;
  s16 tempo_target;
  Fixed fade;
  s32 fade_step;
  s16 fade_frames;
  s16 fade_target;
  Fixed pitch;
  s32 pitch_step;
  s16 pitch_frames;
  s16 pitch_target;
  Fixed pan;
  s32 pan_step;
  s16 pan_frames;
  s16 pan_target;
};

// The music data as loaded from the disc; per-channel u16 offsets of command bytes follow.
struct SoundSeqHeader {
  u8 unread0[16];
  u16 sequence;
  u8 unread12[2];
  u8 channels;
  u8 drum_entries;
  s16 wave_bank;
  s16 unk18;
  u8 reverb_type;
  u8 reverb_depth;
  u8 reverb_delay;
  u8 reverb_feedback;
  u8 unread1E[2];
  u16 drum_offset;
};

// One drum entry of the music data: a key index below 96, then the table entry's bytes.
struct SoundDrumEntry {
  u8 key_index;
  u8 instrument;
  u8 key;
  u8 unread;
  u8 pan;
};

// One entry of a sequence's drum table.
struct SoundDrum {
  u8 instrument;
  u8 key;
  u8 unread;
  u8 pan;
};

struct SoundMemoryBlock {
  u16 kind;  // 0x8000 the head block, 2 a block handed out
  u16 reserved2;
  u32 reserved4;
  u32 end;   // data address plus the requested size
  u32 next;  // the next block by address, or 0
};

struct SpuMemBlock {
  u8 flags;  // 0 free, 0x80 taken, 0x81 the permanent first block
  u8 unk1;
  s16 next;  // index of the next taken block; 0 ends the chain
  u32 address;
  u32 size;
  u32 unkC;
};

// One entry of the transfer ring.
struct SoundTransfer {
  u16 kind;  // 1: an upload from game memory into sound memory, the only kind queued
  u16 unk2;
  u32 source;      // game memory
  u32 target;      // sound memory, 8-byte aligned
  u32 count;       // bytes
  u32 completion;  // console code address of a routine run once it is done, or 0
};

// A wave bank's header as the file holds it and as the driver keeps its copy; its instrument
// table follows, up to `header_size`.
struct SoundSequence {
  u8 unk0[16];
  s32 header_size;
  s32 size;    // bytes of sample data
  s32 offset;  // of the sample data from the start of the file
  u8 unk1C[2];
  u16 volume;
  u16 key;  // the bank's id
  u8 unk22[6];
  s32 address;  // in sound memory: fixed (0 = placed by the driver), or where it was placed
  u32 next;     // the next listed copy
};

struct SoundInstrument {
  u32 start;  // 8-byte units from the bank's address
  u16 loop;   // 8-byte units after `start`
  s16 note;
  u32 envelope;
  u16 modes;
  u8 unkE[2];
};

// One voice's registers in the sound processor's register block.
struct SpuVoice {
  s16 volume_left;
  s16 volume_right;
  u16 pitch;
  u16 address;
  u16 adsr1;
  u16 adsr2;
  u16 adsr_volume;
  u16 repeat;
};

struct SoundVolumes {
  SpuCommonAttr attr;
  s16 master;
  s16 cd;
  s16 unk2C;  // the reverb depth as last given
  s16 cd_request;
  SoundSlide master_slide;
  SoundSlide cd_slide;
};

struct SoundReverb {
  u8 unk0;
  u8 type;  // 255 before the first reverb call
  u8 delay;
  u8 feedback;
};

// An effect bank's header as the file holds it; the driver writes only `next`. The effects'
// channel offsets follow it, two u16 per effect.
struct SoundBank {
  u32 magic;  // "seds"
  u32 unk4;
  u32 checked_size;  // bytes from the start that the word sum covers
  u16 version;       // 0x0101
  u16 unkE;
  u16 flags;  // bit 0: the bank's effects may not switch reverb on
  u16 unk12;
  u16 id;
  u16 unk16;    // the id of the wave bank whose instruments the effects use
  u16 volumes;  // offset of the volume table, a byte per effect
  u16 unk1A;
  u32 next;  // the next listed bank, 0 in the file
};

namespace sound_driver {
constexpr u32 kSeqHeadSize = 148;
constexpr u32 kSeqChannelSize = 344;
constexpr u32 kDrumTableEntries = 96;
constexpr u32 kDrumTableSize = kDrumTableEntries * 4;
constexpr u32 seq_size(u32 channels, bool drums) {
  return kSeqHeadSize + kSeqChannelSize * channels + (drums ? kDrumTableSize : 0);
}
}  // namespace sound_driver

#define QEL_SOUND_AT(record, member, offset) \
  static_assert(__builtin_offsetof(record, member) == (offset), #record "." #member)

static_assert(sizeof(Fixed) == 4);
QEL_SOUND_AT(FixedParts, whole, 2);
static_assert(sizeof(SoundSlide) == 12);
QEL_SOUND_AT(SoundSlide, step, 4);
QEL_SOUND_AT(SoundSlide, frames, 8);
QEL_SOUND_AT(SoundSlide, target, 10);
static_assert(sizeof(SoundEnvelope) == 8);
QEL_SOUND_AT(SoundEnvelope, sustain_level, 7);
static_assert(sizeof(SoundLoop) == 12);
QEL_SOUND_AT(SoundLoop, exit_transpose, 3);
QEL_SOUND_AT(SoundLoop, start, 4);
QEL_SOUND_AT(SoundLoop, end, 8);

static_assert(sizeof(SoundChannel) == 44);
QEL_SOUND_AT(SoundChannel, mode, 2);
QEL_SOUND_AT(SoundChannel, priority, 4);
QEL_SOUND_AT(SoundChannel, flags, 6);
QEL_SOUND_AT(SoundChannel, volume_left, 8);
QEL_SOUND_AT(SoundChannel, volume_right, 10);
QEL_SOUND_AT(SoundChannel, unkC, 12);
QEL_SOUND_AT(SoundChannel, unkE, 14);
QEL_SOUND_AT(SoundChannel, unk10, 16);
QEL_SOUND_AT(SoundChannel, pitch, 20);
QEL_SOUND_AT(SoundChannel, unk16, 22);
QEL_SOUND_AT(SoundChannel, sample_start, 28);
QEL_SOUND_AT(SoundChannel, sample_loop, 32);
QEL_SOUND_AT(SoundChannel, envelope, 36);

static_assert(sizeof(SoundModulator) == 32);
QEL_SOUND_AT(SoundModulator, count, 16);
QEL_SOUND_AT(SoundModulator, delay, 22);
QEL_SOUND_AT(SoundModulator, period, 26);
QEL_SOUND_AT(SoundModulator, target, 28);
QEL_SOUND_AT(SoundModulator, flags, 30);
static_assert(sizeof(SoundEffectId) == 4);
QEL_SOUND_AT(SoundEffectIdParts, bank, 2);

static_assert(sizeof(SoundSeqChannel) == sound_driver::kSeqChannelSize);
QEL_SOUND_AT(SoundSeqChannel, flags2, 2);
QEL_SOUND_AT(SoundSeqChannel, flags3, 4);
QEL_SOUND_AT(SoundSeqChannel, voice_bit, 6);
QEL_SOUND_AT(SoundSeqChannel, priority, 7);
QEL_SOUND_AT(SoundSeqChannel, id, 8);
QEL_SOUND_AT(SoundSeqChannel, stamp, 12);
QEL_SOUND_AT(SoundSeqChannel, start, 16);
QEL_SOUND_AT(SoundSeqChannel, position, 20);
QEL_SOUND_AT(SoundSeqChannel, loop, 24);
QEL_SOUND_AT(SoundSeqChannel, unk1C, 28);
QEL_SOUND_AT(SoundSeqChannel, unk20, 32);
QEL_SOUND_AT(SoundSeqChannel, unk22, 34);
QEL_SOUND_AT(SoundSeqChannel, unk23, 35);
QEL_SOUND_AT(SoundSeqChannel, unk24, 36);
QEL_SOUND_AT(SoundSeqChannel, unk25, 37);
QEL_SOUND_AT(SoundSeqChannel, instrument, 38);
QEL_SOUND_AT(SoundSeqChannel, voice, 39);
QEL_SOUND_AT(SoundSeqChannel, unk28, 40);
QEL_SOUND_AT(SoundSeqChannel, unk29, 41);
QEL_SOUND_AT(SoundSeqChannel, instruments, 44);
QEL_SOUND_AT(SoundSeqChannel, state, 48);
QEL_SOUND_AT(SoundSeqChannel, unk5C, 92);
QEL_SOUND_AT(SoundSeqChannel, unk5E, 94);
QEL_SOUND_AT(SoundSeqChannel, duration_adjust, 96);
QEL_SOUND_AT(SoundSeqChannel, unk61, 97);
QEL_SOUND_AT(SoundSeqChannel, gate_fraction, 98);
QEL_SOUND_AT(SoundSeqChannel, previous_note, 100);
QEL_SOUND_AT(SoundSeqChannel, current_note, 101);
QEL_SOUND_AT(SoundSeqChannel, transpose, 102);
QEL_SOUND_AT(SoundSeqChannel, note, 104);
QEL_SOUND_AT(SoundSeqChannel, unk6C, 108);
QEL_SOUND_AT(SoundSeqChannel, detune, 110);
QEL_SOUND_AT(SoundSeqChannel, unk70, 112);
QEL_SOUND_AT(SoundSeqChannel, loop_depth, 114);
QEL_SOUND_AT(SoundSeqChannel, pan, 116);
QEL_SOUND_AT(SoundSeqChannel, volume, 118);
QEL_SOUND_AT(SoundSeqChannel, level, 120);
QEL_SOUND_AT(SoundSeqChannel, unk7C, 124);
QEL_SOUND_AT(SoundSeqChannel, unk80, 128);
QEL_SOUND_AT(SoundSeqChannel, unk82, 130);
QEL_SOUND_AT(SoundSeqChannel, unk84, 132);
QEL_SOUND_AT(SoundSeqChannel, unk88, 136);
QEL_SOUND_AT(SoundSeqChannel, volume_step, 140);
QEL_SOUND_AT(SoundSeqChannel, volume_target, 142);
QEL_SOUND_AT(SoundSeqChannel, pan_step, 144);
QEL_SOUND_AT(SoundSeqChannel, pan_target, 146);
QEL_SOUND_AT(SoundSeqChannel, unk94, 148);
QEL_SOUND_AT(SoundSeqChannel, unk96, 150);
QEL_SOUND_AT(SoundSeqChannel, pan_frames, 152);
QEL_SOUND_AT(SoundSeqChannel, volume_frames, 154);
QEL_SOUND_AT(SoundSeqChannel, loops, 156);
QEL_SOUND_AT(SoundSeqChannel, modulator_index, 204);
QEL_SOUND_AT(SoundSeqChannel, modulators, 206);
QEL_SOUND_AT(SoundSeqChannel, pitch_mod, 208);
QEL_SOUND_AT(SoundSeqChannel, level_mod, 210);
QEL_SOUND_AT(SoundSeqChannel, pan_mod, 212);
QEL_SOUND_AT(SoundSeqChannel, unkD6, 214);
QEL_SOUND_AT(SoundSeqChannel, modulator, 216);

static_assert(sizeof(SoundSeq) == sound_driver::kSeqHeadSize);
QEL_SOUND_AT(SoundSeq, snapshot, 4);
QEL_SOUND_AT(SoundSeq, header, 8);
QEL_SOUND_AT(SoundSeq, table, 12);
QEL_SOUND_AT(SoundSeq, flags, 16);
QEL_SOUND_AT(SoundSeq, unk12, 18);
QEL_SOUND_AT(SoundSeq, channels, 20);
QEL_SOUND_AT(SoundSeq, unk15, 21);
QEL_SOUND_AT(SoundSeq, unk16, 22);
QEL_SOUND_AT(SoundSeq, unk18, 24);
QEL_SOUND_AT(SoundSeq, unk1A, 26);
QEL_SOUND_AT(SoundSeq, unk1B, 27);
QEL_SOUND_AT(SoundSeq, noise_clock, 28);
QEL_SOUND_AT(SoundSeq, unk1E, 30);
QEL_SOUND_AT(SoundSeq, unk20, 32);
QEL_SOUND_AT(SoundSeq, unk24, 36);
QEL_SOUND_AT(SoundSeq, ticks, 40);
QEL_SOUND_AT(SoundSeq, unk2C, 44);
QEL_SOUND_AT(SoundSeq, unk30, 48);
QEL_SOUND_AT(SoundSeq, unk32, 50);
QEL_SOUND_AT(SoundSeq, unk34, 52);
QEL_SOUND_AT(SoundSeq, unk36, 54);
QEL_SOUND_AT(SoundSeq, unk38, 56);
QEL_SOUND_AT(SoundSeq, unk3A, 58);
QEL_SOUND_AT(SoundSeq, unk3C, 60);
QEL_SOUND_AT(SoundSeq, unk3E, 62);
QEL_SOUND_AT(SoundSeq, unk40, 64);
QEL_SOUND_AT(SoundSeq, reverb_type, 65);
QEL_SOUND_AT(SoundSeq, reverb_delay, 66);
QEL_SOUND_AT(SoundSeq, reverb_feedback, 67);
QEL_SOUND_AT(SoundSeq, reverb_depth, 68);
QEL_SOUND_AT(SoundSeq, unk46, 70);
QEL_SOUND_AT(SoundSeq, voices, 72);
QEL_SOUND_AT(SoundSeq, muted, 76);
QEL_SOUND_AT(SoundSeq, unk50, 80);
QEL_SOUND_AT(SoundSeq, tick_step, 84);
QEL_SOUND_AT(SoundSeq, rate, 88);
QEL_SOUND_AT(SoundSeq, rate_step, 92);
QEL_SOUND_AT(SoundSeq, rate_frames, 96);
QEL_SOUND_AT(SoundSeq, rate_target, 98);
QEL_SOUND_AT(SoundSeq, tempo, 100);
QEL_SOUND_AT(SoundSeq, tempo_step, 104);
QEL_SOUND_AT(SoundSeq, tempo_frames, 108);
QEL_SOUND_AT(SoundSeq, tempo_target, 110);
QEL_SOUND_AT(SoundSeq, fade, 112);
QEL_SOUND_AT(SoundSeq, fade_step, 116);
QEL_SOUND_AT(SoundSeq, fade_frames, 120);
QEL_SOUND_AT(SoundSeq, fade_target, 122);
QEL_SOUND_AT(SoundSeq, pitch, 124);
QEL_SOUND_AT(SoundSeq, pitch_step, 128);
QEL_SOUND_AT(SoundSeq, pitch_frames, 132);
QEL_SOUND_AT(SoundSeq, pitch_target, 134);
QEL_SOUND_AT(SoundSeq, pan, 136);
QEL_SOUND_AT(SoundSeq, pan_step, 140);
QEL_SOUND_AT(SoundSeq, pan_frames, 144);
QEL_SOUND_AT(SoundSeq, pan_target, 146);
static_assert(sound_driver::seq_size(16, false) == 5652);
static_assert(sound_driver::seq_size(16, true) == 6036);

static_assert(sizeof(SoundSeqHeader) == 34);
QEL_SOUND_AT(SoundSeqHeader, sequence, 16);
QEL_SOUND_AT(SoundSeqHeader, channels, 20);
QEL_SOUND_AT(SoundSeqHeader, drum_entries, 21);
QEL_SOUND_AT(SoundSeqHeader, wave_bank, 22);
QEL_SOUND_AT(SoundSeqHeader, unk18, 24);
QEL_SOUND_AT(SoundSeqHeader, reverb_type, 26);
QEL_SOUND_AT(SoundSeqHeader, reverb_depth, 27);
QEL_SOUND_AT(SoundSeqHeader, reverb_delay, 28);
QEL_SOUND_AT(SoundSeqHeader, reverb_feedback, 29);
QEL_SOUND_AT(SoundSeqHeader, drum_offset, 32);
static_assert(sizeof(SoundDrumEntry) == 5);
static_assert(sizeof(SoundDrum) == 4);
QEL_SOUND_AT(SoundDrum, pan, 3);

static_assert(sizeof(SoundMemoryBlock) == 16);
QEL_SOUND_AT(SoundMemoryBlock, end, 8);
QEL_SOUND_AT(SoundMemoryBlock, next, 12);
static_assert(sizeof(SpuMemBlock) == 16);
QEL_SOUND_AT(SpuMemBlock, next, 2);
QEL_SOUND_AT(SpuMemBlock, address, 4);
QEL_SOUND_AT(SpuMemBlock, size, 8);
static_assert(sizeof(SoundTransfer) * sound_driver::kTransferRingEntries ==
              sound_driver::kTransferRingSize);
QEL_SOUND_AT(SoundTransfer, source, 4);
QEL_SOUND_AT(SoundTransfer, target, 8);
QEL_SOUND_AT(SoundTransfer, count, 12);
QEL_SOUND_AT(SoundTransfer, completion, 16);
static_assert(sizeof(SoundSequence) == 48);
QEL_SOUND_AT(SoundSequence, header_size, 16);
QEL_SOUND_AT(SoundSequence, size, 20);
QEL_SOUND_AT(SoundSequence, offset, 24);
QEL_SOUND_AT(SoundSequence, volume, 30);
QEL_SOUND_AT(SoundSequence, key, 32);
QEL_SOUND_AT(SoundSequence, address, 40);
QEL_SOUND_AT(SoundSequence, next, 44);
static_assert(sizeof(SoundInstrument) == 16);
QEL_SOUND_AT(SoundInstrument, loop, 4);
QEL_SOUND_AT(SoundInstrument, note, 6);
QEL_SOUND_AT(SoundInstrument, envelope, 8);
QEL_SOUND_AT(SoundInstrument, modes, 12);
static_assert(sizeof(SpuVoice) == 16);
QEL_SOUND_AT(SpuVoice, adsr1, 8);
QEL_SOUND_AT(SpuVoice, adsr2, 10);
static_assert(sizeof(SoundVolumes) == 72);
QEL_SOUND_AT(SoundVolumes, master, 40);
QEL_SOUND_AT(SoundVolumes, cd, 42);
QEL_SOUND_AT(SoundVolumes, unk2C, 44);
QEL_SOUND_AT(SoundVolumes, cd_request, 46);
QEL_SOUND_AT(SoundVolumes, master_slide, 48);
QEL_SOUND_AT(SoundVolumes, cd_slide, 60);
static_assert(sizeof(SoundReverb) == 4);
static_assert(sizeof(SoundBank) == 32);
QEL_SOUND_AT(SoundBank, checked_size, 8);
QEL_SOUND_AT(SoundBank, version, 12);
QEL_SOUND_AT(SoundBank, flags, 16);
QEL_SOUND_AT(SoundBank, id, 20);
QEL_SOUND_AT(SoundBank, unk16, 22);
QEL_SOUND_AT(SoundBank, volumes, 24);
QEL_SOUND_AT(SoundBank, next, 28);

#undef QEL_SOUND_AT

extern "C" {
// The memory pool.
void sound_init_memory_pool();
u32 sound_alloc_memory_low(u32 size);
u32 sound_alloc_memory_high(u32 size);
void sound_free_memory(u32 data);
void sound_clear_memory(u32 address, u32 n);
void sound_copy_memory(u32 destination, u32 source, u32 n);
// The sound memory map.
void sound_init_spu_memory_map();
u32 sound_alloc_spu_memory_at(u32 size, u32 address);
u32 sound_alloc_wave_bank_spu_memory(u32 bank);
u32 sound_free_spu_memory(u32 address);
u32 sound_find_free_spu_block();  // 0 when every entry is taken
// Voice ownership and key control.
void sound_claim_voice(u32 state, u32 voice);
void sound_key_on_voice(u32 state, u32 voice);
void sound_release_voice(u32 state, u32 voice);
void sound_request_key_off(u32 state, u32 voice);
void sound_write_voice_release(u32 voice);
void sound_silence_voices();
void sound_restore_voices();
void sound_apply_volumes();
void sound_set_stereo_volume(s32 value, u32 pair, s32 side);
// The transfer queue.
void sound_queue_transfer(u32 target, u32 source, u32 count, u32 completion);
void sound_start_next_transfer();
void sound_complete_transfer();
u32 sound_sync_transfer(u32 mode);  // the kind in flight, or 0
u32 sound_is_transfer_ring_full();
void sound_transfer_wave_bank_part(u32 source, u32 limit);
void sound_dispatch_spu_irq();
void qel_spu_transfer_done();
// Wave banks.
u32 sound_load_wave_bank(u32 file);
u32 sound_find_wave_bank(s32 id);
void sound_release_wave_bank(u32 copy);
// Sequence playback control.
u32 sound_get_seq_size(s32 channels);
u32 sound_create_seq(u32 data);  // the new sequence, or 0
void sound_read_seq_header(u32 seq);
void sound_reset_seq_playback(u32 seq);
void sound_free_seq_snapshots(u32 seq);
void sound_start_seq_channels(u32 seq);
void sound_link_seq(u32 seq);
void sound_play_seq(u32 seq, s32 level);
void sound_stop_seq(u32 seq);
void sound_release_seq_voices(u32 seq);
void sound_stop_all_seqs();
void sound_restart_seq(u32 seq);
void sound_release_seq(u32 seq);
void sound_set_seq_fade(u32 seq, s32 level, s32 ticks);
void sound_set_seq_tempo(u32 seq, s32 tempo, s32 ticks);
void sound_request_seq_channel_updates(u32 mask, u32 seq);
void sound_request_seq_key_on(u32 seq);
void sound_request_seq_voice_updates(u32 seq);
// The battle's music start: a sequence from the mode's music buffer, played at level & 0xFF.
u32 qel_adapt_sound_create_and_play_seq(u32 level, u32,
                                        u32) __asm__("qel.adapt.sound_create_and_play_seq");
// Modulators and slides. The wave routines and the switch-off are declared with the
// dispatch map's routines (dispatch/routines.h).
void sound_step_slide(u32 slide);
void sound_restart_modulator(u32 modulator);
s32 sound_compute_modulator_step(s32 amount, s32 count, s32 shape);
s32 sound_generate_random();  // 0 to 0x7FFF
// The tick's modulator pass over one sequence's running channels: this tick's pitch, level and
// pan offsets, and the channels' requests for them.
void sound_run_seq_modulators(u32 seq);
// The driver tick (the tick event's handler, result unused) and its voice output stages: a
// sequence's channels into their voice states, then the states into the register block.
u32 sound_run_tick();
void sound_output_seq_channels(u32 seq);
void sound_flush_voice_registers();
void sound_flush_key_on();
void sound_flush_key_off();
// An instrument of the channel's wave bank into its voice state. The sequence commands are
// declared with the dispatch map's routines (dispatch/routines.h).
void sound_select_instrument(u8 instrument, u32 channel);
// Output mode, reverb and CD audio.
s32 sound_get_output_mode();
void sound_set_output_mode(s32 mode);
void sound_set_reverb(s32 type, s32 depth, s32 delay, s32 feedback);
void sound_set_cd_mix_volume(s32 volume);
void sound_set_cd_volume(s32 level, s32 ticks);
// Sound effects: volumes and pans as signed bytes, times 256; caller channel numbers n address
// the pair at (n & 0xFE) ^ 8.
void sound_play_effect(s32 effect);
void sound_play_effect_volume_pan(s32 effect, s32 volume, s32 pan);
void sound_play_effect_on_channel(s32 effect, s32 channel);
void sound_play_effect_on_channel_volume_pan(s32 effect, s32 channel, s32 volume, s32 pan);
void qel_adapt_sound_play_effect_on_channel_volume_pan_void_i32i32i32i32(
    u32 effect, u32 channel, u32 volume,
    u32 pan) __asm__("qel.adapt.sound_play_effect_on_channel_volume_pan.void_i32i32i32i32");
void sound_play_effect_on_channels_12_13(s32 effect);
void sound_play_effect_on_last_channels(s32 effect);
void sound_start_effect(u32 channel_word, s32 effect, s32 volume, s32 pan);
s32 sound_find_effect_channels(s32 effect);
void sound_stop_effect(s32 effect);
void sound_stop_effect_on_channel(s32 channel);
void sound_stop_bank_effects(u32 bank);
void sound_stop_all_effects();
void sound_set_effect_volume(s32 effect, s32 volume);
void sound_set_effect_volume_on_channel(s32 channel, s32 volume);
void sound_set_effect_pan_on_channel(s32 channel, s32 pan);
void sound_slide_effect_volume(s32 effect, s32 target, s32 ticks);
u32 sound_get_active_effect_mask(s32 effect);
// Effect banks and the error signal.
u32 sound_check_file(u32 bank);  // 0 sound, 1 not "seds", 2 checksum, 4 version
void sound_add_effect_bank(u32 bank);
u32 sound_find_effect_bank(u32 header);
void sound_remove_effect_bank(u32 bank);
void sound_report_error(s32 code);
}
