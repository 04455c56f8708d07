#include "qel_testkit/sound/driver_tables.h"

#include <cmath>

#include "little_endian.h"
#include "qel_testkit/sound/effect_bank.h"

namespace qel_testkit::sound {
namespace {

constexpr std::uint32_t kNoOp = 0x8003CD00;
constexpr std::uint32_t kUnity = 0x1000;
constexpr std::uint32_t kReferenceOctave = 6;

constexpr std::array<Command, 98> kAssigned = {{
    {0x8003CD08, 2},  // 0x80 rest
    {0x8003CD30, 2},  // 0x81 tie
    {0x8003D2D0, 2},  // 0x82 duration_adjust
    {0x8003D208, 2},  // 0x83 gate
    {0x8003CE04, 1},  // 0x84 loop_point
    {0x8003CD54, 2},  // 0x85 loop_point_if
    {0x8003CE18, 2},  // 0x86 octave
    {0x8003CE38, 1},  // 0x87 octave_up
    {0x8003CE50, 1},  // 0x88 octave_down
    {0x8003CE68, 3},  // 0x89 time_signature
    {0x8003CE9C, 3},  // 0x8A position
    {0x8003CEC0, 2},  // 0x8B set_1a
    {0x8003CED4, 2},  // 0x8C add_1a
    {0x8003CEF0, 2},  // 0x8D repeat
    {0x8003CD7C, 4},  // 0x8E skip3
    {0x8003D070, 4},  // 0x8F goto_effect
    {0x8003CD8C, 1},  // 0x90 end
    {0x8003CFF0, 4},  // 0x91 play_effect
    {0x8003D034, 3},  // 0x92 stop_effect
    {0x8003D0E8, 2},  // 0x93 rate
    {0x8003D110, 2},  // 0x94 rate_add
    {0x8003D13C, 3},  // 0x95 rate_slide
    {0x8003D17C, 2},  // 0x96 fade_level
    {0x8003D1BC, 3},  // 0x97 fade_slide
    {0x8003E4BC, 2},  // 0x98 tempo
    {0x8003CF38, 1},  // 0x99 repeat_end
    {0x8003CFA4, 1},  // 0x9A repeat_break
    {0x8003D21C, 2},  // 0x9B voice
    {0x8003D298, 2},  // 0x9C instrument
    {0x8003D300, 1},  // 0x9D drum_on
    {0x8003D328, 1},  // 0x9E drum_off
    {0x8003D340, 1},  // 0x9F legato_on
    {0x8003D358, 1},  // 0xA0 legato_off
    {0x8003D370, 1},  // 0xA1 pitch_mod_on
    {0x8003D3A4, 1},  // 0xA2 pitch_mod_off
    {0x8003D3D8, 2},  // 0xA3 noise_clock
    {0x8003D438, 2},  // 0xA4 noise_clock_add
    {0x8003D4A4, 1},  // 0xA5 noise_on
    {0x8003D4C4, 1},  // 0xA6 noise_off
    {0x8003D4E4, 4},  // 0xA7 reverb_settings
    {0x8003D53C, 1},  // 0xA8 reverb_on
    {0x8003D59C, 1},  // 0xA9 reverb_off
    {0x8003D5D4, 1},  // 0xAA instrument_reload
    {0x8003D60C, 4},  // 0xAB envelope_modes
    {0x8003D640, 2},  // 0xAC attack_rate
    {0x8003D65C, 2},  // 0xAD decay_rate
    {0x8003D678, 2},  // 0xAE sustain_rate
    {0x8003D694, 2},  // 0xAF release_rate
    {0x8003E54C, 1},  // 0xB0 stop_when_silent
    {0x8003CD4C, 1},  // 0xB1 no_op_1
    {0x8003D6B4, 2},  // 0xB2 sustain_level
    {0x8003D6D0, 3},  // 0xB3 decay_sustain
    {0x8003D6F8, 2},  // 0xB4 attack_mode
    {0x8003D714, 2},  // 0xB5 sustain_mode
    {0x8003D730, 2},  // 0xB6 release_mode
    {0x8003D74C, 2},  // 0xB7 detune
    {0x8003D770, 2},  // 0xB8 detune_add
    {0x8003D79C, 2},  // 0xB9 detune_add_fine
    {0x8003D7C8, 3},  // 0xBA detune_add_word
    {0x8003D7FC, 3},  // 0xBB pitch_slide
    {0x8003D854, 1},  // 0xBC pitch_slide_hold
    {0x8003D86C, 1},  // 0xBD pitch_slide_off
    {0x8003D884, 2},  // 0xBE portamento
    {0x8003D8B8, 4},  // 0xBF vibrato
    {0x8003D9A4, 4},  // 0xC0 vibrato_wave
    {0x8003DAB0, 2},  // 0xC1 vibrato_period
    {0x8003DAEC, 1},  // 0xC2 vibrato_on
    {0x8003DB0C, 1},  // 0xC3 vibrato_off
    {0x8003DB2C, 2},  // 0xC4 level
    {0x8003DB58, 2},  // 0xC5 level_add
    {0x8003DB98, 3},  // 0xC6 level_slide
    {0x8003DBE4, 4},  // 0xC7 level_sweep
    {0x8003DC50, 4},  // 0xC8 tremolo
    {0x8003DD24, 4},  // 0xC9 tremolo_wave
    {0x8003DE18, 2},  // 0xCA tremolo_period
    {0x8003DE54, 1},  // 0xCB tremolo_on
    {0x8003DE74, 1},  // 0xCC tremolo_off
    {0x8003DE94, 2},  // 0xCD pan
    {0x8003DEB4, 2},  // 0xCE pan_add
    {0x8003DEE4, 3},  // 0xCF pan_slide
    {0x8003DF3C, 2},  // 0xD0 autopan_period
    {0x8003DF78, 4},  // 0xD1 autopan
    {0x8003E04C, 4},  // 0xD2 autopan_wave
    {0x8003E140, 1},  // 0xD3 autopan_on
    {0x8003E160, 1},  // 0xD4 autopan_off
    {0x8003E180, 4},  // 0xD5 modulator_select
    {0x8003E1F8, 4},  // 0xD6 modulator_depth
    {0x8003E308, 3},  // 0xD7 modulator_timing
    {0x8003E358, 1},  // 0xD8 no_op_2
    {0x8003E360, 2},  // 0xD9 modulator_on
    {0x8003E40C, 2},  // 0xDA modulator_off
    {0x8003E44C, 3},  // 0xDB wave_bank_instrument
    {0x8003E4F0, 2},  // 0xDC wave_bank
    {0x8003D5BC, 4},  // 0xDD skip3_second
    {0x8003CD84, 1},  // 0xDE no_op_3
    {0x8003D5C4, 1},  // 0xDF no_op_4
    {0x8003D5CC, 1},  // 0xE0 no_op_5
    {0x8003CD00, 1},  // 0xE1 no_op_6
}};

}  // namespace

std::array<Command, kCommands> commands() {
  std::array<Command, kCommands> out{};
  for (std::uint32_t i = 0; i < kCommands; ++i) {
    out[i] = i < kAssigned.size() ? kAssigned[i] : Command{kNoOp, 1};
  }
  return out;
}

std::uint8_t length_code(std::uint8_t ticks) {
  for (std::uint32_t code = 1; code < kNoteLengths; ++code) {
    if (kNoteLengthTicks[code] == ticks) return static_cast<std::uint8_t>(code);
  }
  return 0;
}

Bytes note(std::uint8_t semitone, std::uint8_t ticks, std::uint8_t volume) {
  const std::uint8_t code = length_code(ticks);
  Bytes out = {volume, note_index(semitone, code)};
  if (code == 0) out.push_back(ticks);
  return out;
}

std::int16_t octave6_pitch(std::uint32_t step) {
  return static_cast<std::int16_t>(std::lround(kUnity * std::exp2(step / (12.0 * 256.0))));
}

double semitone_rate(std::uint32_t number) {
  const std::uint32_t octave = number / 12;
  const double base = octave6_pitch((number % 12) * 256) / static_cast<double>(kUnity);
  return std::ldexp(base, static_cast<int>(octave) - static_cast<int>(kReferenceOctave));
}

std::map<std::uint32_t, Bytes> driver_tables() {
  std::map<std::uint32_t, Bytes> out;
  const auto table = commands();
  Bytes handlers(4 * kCommands);
  Bytes lengths(kCommands);
  for (std::uint32_t i = 0; i < kCommands; ++i) {
    put32(handlers, 4 * i, table[i].handler);
    lengths[i] = table[i].length;
  }
  Bytes semitones(kNoteIndexes);
  Bytes durations(kNoteIndexes);
  for (std::uint32_t i = 0; i < kNoteIndexes; ++i) {
    semitones[i] = static_cast<std::uint8_t>(i / kNoteLengths);
    durations[i] = kNoteLengthTicks[i % kNoteLengths];
  }
  Bytes rows(kSemitoneRows);
  for (std::uint32_t k = 0; k < kSemitoneRows; ++k) {
    rows[k] = static_cast<std::uint8_t>((k / 12) << 4 | (k % 12));
  }
  Bytes pitches(2 * kPitchSteps);
  for (std::uint32_t s = 0; s < kPitchSteps; ++s) {
    put16(pitches, 2 * s, static_cast<std::uint16_t>(octave6_pitch(s)));
  }
  out[kOpcodeHandlersAddress] = std::move(handlers);
  out[kOpcodeLengthsAddress] = std::move(lengths);
  out[kNoteDurationsAddress] = std::move(durations);
  out[kNoteSemitonesAddress] = std::move(semitones);
  out[kSemitoneOctaveRowsAddress] = std::move(rows);
  out[kPitchTableAddress] = std::move(pitches);
  out[kReverbWorkAreaSizesAddress] = reverb_work_area_size_bytes(reverb_work_area_sizes());
  out[kReverbWorkAreaStartsAddress] = reverb_work_area_start_bytes(reverb_work_area_sizes());
  for (const std::uint32_t pointer : {kLibraryWindowPointerAddress, kDriverWindowPointerAddress}) {
    Bytes word(4);
    put32(word, 0, kRegisterWindow);
    out[pointer] = std::move(word);
  }
  return out;
}

}  // namespace qel_testkit::sound
