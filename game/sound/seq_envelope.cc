// Sequence commands of the envelope: each stores its operands in the voice state's envelope and
// asks for the rewrite of that part of the voice's ADSR registers.
#include "dispatch/routines.h"
#include "sound/seq_access.h"

namespace {

using namespace sound_seq;

// The voice state lies inside the channel record, so the channel address alone reaches it, and
// writes through the reference change the record in place.
SoundChannel& state(u32 channel) { return channel_at(channel).state; }
// Requests are ORed in, so several envelope commands in a row add up instead of replacing each
// other's bits.
void ask(u32 channel, u16 bits) { state(channel).flags |= bits; }

}  // namespace

extern "C" {

// Like each command here, it returns the position just past its operands, which is where reading
// goes on. The byte is stored unmasked, whereas an instrument load keeps only the low three bits
// of a mode.
u32 sound_seq_attack_mode(u32 position, u32, u32 channel) {
  state(channel).envelope.attack_mode = operand(position);
  ask(channel, kUpdateAttack);
  return position + 1;
}

u32 sound_seq_attack_rate(u32 position, u32, u32 channel) {
  state(channel).envelope.attack_rate = operand(position);
  ask(channel, kUpdateAttack);
  return position + 1;
}

u32 sound_seq_decay_rate(u32 position, u32, u32 channel) {
  state(channel).envelope.decay_rate = operand(position);
  ask(channel, kUpdateDecay);
  return position + 1;
}

u32 sound_seq_sustain_mode(u32 position, u32, u32 channel) {
  state(channel).envelope.sustain_mode = operand(position);
  ask(channel, kUpdateSustain);
  return position + 1;
}

// Rate and mode of the sustain share one request bit, so a change of either asks for both to be
// rewritten from the envelope.
u32 sound_seq_sustain_rate(u32 position, u32, u32 channel) {
  state(channel).envelope.sustain_rate = operand(position);
  ask(channel, kUpdateSustain);
  return position + 1;
}

u32 sound_seq_sustain_level(u32 position, u32, u32 channel) {
  state(channel).envelope.sustain_level = operand(position);
  ask(channel, kUpdateSustainLevel);
  return position + 1;
}

u32 sound_seq_release_mode(u32 position, u32, u32 channel) {
  state(channel).envelope.release_mode = operand(position);
  ask(channel, kUpdateRelease);
  return position + 1;
}

// The channel keeps the rate too, so that later notes restore it after a fast release.
u32 sound_seq_release_rate(u32 position, u32, u32 channel) {
  const u8 rate = operand(position);
  state(channel).envelope.release_rate = rate;
  // Loading an instrument writes the same pair of fields, so both ways of setting the release rate
  // leave them equal.
  channel_at(channel).unk28 = rate;
  ask(channel, kUpdateRelease);
  return position + 1;
}

u32 sound_seq_decay_sustain(u32 position, u32, u32 channel) {
  SoundEnvelope& e = state(channel).envelope;
  e.decay_rate = operand(position);
  e.sustain_level = operand(position, 1);
  // The two fields have separate request bits, and both must be raised here or one of the new
  // values would go unrequested.
  ask(channel, kUpdateDecay | kUpdateSustainLevel);
  return position + 2;
}

u32 sound_seq_envelope_modes(u32 position, u32, u32 channel) {
  SoundEnvelope& e = state(channel).envelope;
  // Operand order is attack, sustain, release. Rates are left alone, so the new modes combine with
  // whatever rates the envelope already holds.
  e.attack_mode = operand(position);
  e.sustain_mode = operand(position, 1);
  e.release_mode = operand(position, 2);
  // The sustain level is requested as well, although its field does not change here; the value
  // already stored is the one to be written.
  ask(channel, kUpdateAttack | kUpdateSustain | kUpdateRelease | kUpdateSustainLevel);
  return position + 3;
}

}  // extern "C"
