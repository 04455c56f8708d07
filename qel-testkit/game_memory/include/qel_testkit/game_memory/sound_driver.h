#pragma once

// The game's sound driver records as the binaural presenter reads them, laid out by tests at
// their console addresses: the voices' owning channel states, the effect channel record and its
// count, the playing-sequence list, sequence records with their 344-byte channels, the sequence
// data and the instrument tables that give each instrument's base note.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/sound/music.h"

namespace qel_testkit::game_memory::sound_driver {

inline constexpr std::uint32_t kVoiceOwners =
    game_globals::sound_voice_owners;  // SoundChannel*[24]
inline constexpr std::uint32_t kEffectChannels = game_globals::sound_effect_channels;  // SoundSeq*
inline constexpr std::uint32_t kEffectChannelCount =
    game_globals::sound_effect_channel_count;  // s32
inline constexpr std::uint32_t kPlayingSequences =
    game_globals::sound_playing_seq_list;  // SoundSeq*
inline constexpr std::uint32_t kChannelsPerEffect = game_globals::sound_channels_per_effect;  // s32

// SoundSeq: next at +0, sequence data at +8, channel count (u8) at +20, channels from +148.
inline constexpr std::uint32_t kSequenceChannels = 148;
inline constexpr std::uint32_t kChannelSize = 344;

struct SequenceChannel {
  std::uint32_t effect = 0;       // +8 of the channel
  std::uint32_t stamp = 0;        // +12
  std::uint32_t instruments = 0;  // +44: the wave bank whose instrument table it plays
};

struct SequenceRecord {
  std::uint32_t header = 0;  // the sequence data
  std::vector<SequenceChannel> channels;
  // The channel count byte; none for the number of channels.
  std::optional<std::uint8_t> channel_count;
};

// The record's size in bytes with its channels.
std::uint32_t sequence_size(const SequenceRecord& record);
// The channel state of channel `channel` of the record at `record`: what the voice owners hold.
constexpr std::uint32_t channel_state(std::uint32_t record, std::uint32_t channel) {
  return record + kSequenceChannels + 48 + kChannelSize * channel;
}

// Writes the record at `at` with its next link 0.
void put_sequence(ModuleMemory& memory, std::uint32_t at, const SequenceRecord& record);
// Links the records in order as the playing sequences, the last one's link 0.
void put_playing_sequences(ModuleMemory& memory, std::span<const std::uint32_t> records);
// Writes the effect channel record at `at` and points the driver at it with `count` channels.
void put_effect_channels(ModuleMemory& memory, std::uint32_t at, const SequenceRecord& record,
                         std::int32_t count);
void put_channels_per_effect(ModuleMemory& memory, std::int32_t count);
void put_voice_owner(ModuleMemory& memory, std::uint32_t voice, std::uint32_t owner);

// Writes the music data (header, part offsets, parts) at `at`; gives its layout.
sound::MusicFile put_sequence_data(ModuleMemory& memory, std::uint32_t at,
                                   const sound::Music& music);
// Writes a wave bank's head and instrument table at `at`, one instrument per base note
// (1/256 semitone), without samples.
void put_instrument_table(ModuleMemory& memory, std::uint32_t at,
                          std::span<const std::int16_t> notes);

}  // namespace qel_testkit::game_memory::sound_driver
