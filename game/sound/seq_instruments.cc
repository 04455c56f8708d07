// Sequence commands of instruments: the choice of instrument and wave bank, and
// `sound_select_instrument`, which loads an instrument of the channel's wave bank into its
// voice state (also for drum notes and effect starts).
#include "dispatch/routines.h"
#include "runtime/memory.h"
#include "sound/seq_access.h"
#include "sound/sound.h"

namespace {

using namespace sound_driver;
using namespace sound_seq;

void load_envelope(SoundSeqChannel& c, const SoundInstrument& i) {
  SoundEnvelope& e = c.state.envelope;
  e.attack_mode = static_cast<u8>(i.modes & 0x7);
  e.sustain_mode = static_cast<u8>((i.modes >> 4) & 0x7);
  e.release_mode = static_cast<u8>((i.modes >> 8) & 0x7);
  e.attack_rate = static_cast<u8>(i.envelope & 0x7F);
  e.decay_rate = static_cast<u8>((i.envelope >> 8) & 0xF);
  e.sustain_level = static_cast<u8>((i.envelope >> 12) & 0xF);
  e.sustain_rate = static_cast<u8>((i.envelope >> 16) & 0x7F);
  e.release_rate = static_cast<u8>((i.envelope >> 24) & 0x1F);
  c.unk28 = e.release_rate;
}

// The listed bank of that id, or the first listed one.
void choose_wave_bank(SoundSeqChannel& c, u8 id) {
  c.unk25 = id;
  const u32 bank = sound_find_wave_bank(id);
  c.instruments = bank != 0 ? bank : at<u32>(kWaveBankList);
}

}  // namespace

extern "C" {

// A number past the bank's table, or no bank, changes only `instrument`.
void sound_select_instrument(u8 instrument, u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  c.instrument = instrument;
  if (c.instruments == 0) return;
  const u32 record = instrument_record(c.instruments, instrument);
  if (record == 0) return;
  const SoundInstrument& i = folded<SoundInstrument>(record);
  c.state.sample_start =
      static_cast<u32>(folded<SoundSequence>(c.instruments).address) + i.start * 8;
  c.state.sample_loop = (i.start + i.loop) * 8;
  load_envelope(c, i);
  c.unk6C = i.note;
  c.flags |= kRewriteVoice;
}

u32 sound_seq_instrument(u32 position, u32, u32 channel) {
  sound_select_instrument(operand(position), channel);
  return position + 1;
}

u32 sound_seq_instrument_reload(u32 position, u32, u32 channel) {
  sound_select_instrument(channel_at(channel).instrument, channel);
  return position;
}

u32 sound_seq_wave_bank(u32 position, u32, u32 channel) {
  choose_wave_bank(channel_at(channel), operand(position));
  return position + 1;
}

u32 sound_seq_wave_bank_instrument(u32 position, u32, u32 channel) {
  choose_wave_bank(channel_at(channel), operand(position));
  sound_select_instrument(operand(position, 1), channel);
  return position + 2;
}

}  // extern "C"
