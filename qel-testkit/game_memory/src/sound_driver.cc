/*
 * Builds the sound driver's sequence records, the list that links them, its effect channels and
 * voice owners, and places sequence data and instrument tables made by the sound kit. A record is
 * written first and linked afterwards: put_sequence clears the link word that
 * put_playing_sequences fills in. The caller chooses the addresses and can space records with
 * sequence_size.
 */
#include "qel_testkit/game_memory/sound_driver.h"

#include "qel_testkit/sound/wave_bank.h"

namespace qel_testkit::game_memory::sound_driver {

namespace {

constexpr std::uint32_t kNext = 0;
constexpr std::uint32_t kHeader = 8;
constexpr std::uint32_t kChannelCount = 20;
// Counted from a channel's start, unlike kHeader, which has the same value but counts from the
// record's start.
constexpr std::uint32_t kEffect = 8;
constexpr std::uint32_t kStamp = 12;
constexpr std::uint32_t kInstruments = 44;

}  // namespace

// Follows the channels actually present, not the channel_count override, because put_sequence
// writes them all.
std::uint32_t sequence_size(const SequenceRecord& record) {
  return kSequenceChannels + kChannelSize * static_cast<std::uint32_t>(record.channels.size());
}

void put_sequence(ModuleMemory& memory, std::uint32_t at, const SequenceRecord& record) {
  memory.put_u32(at + kNext, 0);
  memory.put_u32(at + kHeader, record.header);
  // An explicit channel_count can make the stored count differ from the channels written. Without
  // one, the size is cut to a byte, so more than 255 channels wouldn't be counted right.
  memory.put_u8(at + kChannelCount,
                record.channel_count.value_or(static_cast<std::uint8_t>(record.channels.size())));
  for (std::uint32_t i = 0; i < record.channels.size(); ++i) {
    const std::uint32_t channel = at + kSequenceChannels + kChannelSize * i;
    memory.put_u32(channel + kEffect, record.channels[i].effect);
    memory.put_u32(channel + kStamp, record.channels[i].stamp);
    memory.put_u32(channel + kInstruments, record.channels[i].instruments);
  }
}

// Links the records in the given order, ending with 0: for {A, B} the head is A, A's next is B and
// B's next is 0. An empty list sets the head to 0. An address given twice would have its first
// link overwritten.
void put_playing_sequences(ModuleMemory& memory, std::span<const std::uint32_t> records) {
  memory.put_u32(kPlayingSequences, records.empty() ? 0 : records.front());
  for (std::size_t i = 0; i < records.size(); ++i) {
    memory.put_u32(records[i] + kNext, i + 1 < records.size() ? records[i + 1] : 0);
  }
}

void put_effect_channels(ModuleMemory& memory, std::uint32_t at, const SequenceRecord& record,
                         std::int32_t count) {
  put_sequence(memory, at, record);
  memory.put_u32(kEffectChannels, at);
  memory.put_u32(kEffectChannelCount, static_cast<std::uint32_t>(count));
}

void put_channels_per_effect(ModuleMemory& memory, std::int32_t count) {
  memory.put_u32(kChannelsPerEffect, static_cast<std::uint32_t>(count));
}

void put_voice_owner(ModuleMemory& memory, std::uint32_t voice, std::uint32_t owner) {
  memory.put_u32(kVoiceOwners + 4 * voice, owner);
}

sound::MusicFile put_sequence_data(ModuleMemory& memory, std::uint32_t at,
                                   const sound::Music& music) {
  sound::MusicFile file = sound::write_music(music);
  memory.put(at, file.bytes);
  return file;
}

void put_instrument_table(ModuleMemory& memory, std::uint32_t at,
                          std::span<const std::int16_t> notes) {
  sound::WaveBank bank;
  for (const std::int16_t note : notes) bank.instruments.push_back({.note = note});
  const sound::WaveBankFile file = sound::write_wave_bank(bank);
  // The bank is built whole, but just its first header_size bytes are placed.
  memory.put(at, std::span(file.bytes).first(file.header_size));
}

}  // namespace qel_testkit::game_memory::sound_driver
