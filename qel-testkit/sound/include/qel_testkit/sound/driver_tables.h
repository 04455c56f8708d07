#pragma once

// Synthetic stand-ins for the sound driver's tables in the game's boot executable: the command
// handler table and command lengths, the note semitones and durations, the semitone-to-octave
// rows and an equal-tempered pitch table. The retail tables are not known here; these keep the
// bytes the driver's look-ahead fixes (0x80 rest, 0x81 tie, 0x90 end, 0x99 repeat end, 0x9A
// repeat break, and 0x8E the three-byte skip) and place the other commands as this kit chooses.

#include <array>
#include <cstdint>
#include <map>

#include "qel_core/game_globals.h"
#include "qel_testkit/sound/adpcm.h"

namespace qel_testkit::sound {

inline constexpr std::uint32_t kOpcodeHandlersAddress = game_globals::sound_opcode_handlers;
inline constexpr std::uint32_t kOpcodeLengthsAddress = game_globals::sound_opcode_lengths;
inline constexpr std::uint32_t kNoteDurationsAddress = game_globals::sound_note_durations;
inline constexpr std::uint32_t kNoteSemitonesAddress = game_globals::sound_note_semitones;
inline constexpr std::uint32_t kSemitoneOctaveRowsAddress =
    game_globals::sound_semitone_octave_rows;
inline constexpr std::uint32_t kPitchTableAddress = game_globals::sound_pitch_table;
inline constexpr std::uint32_t kCommands = 128;
inline constexpr std::uint32_t kNoteIndexes = 228;
inline constexpr std::uint32_t kSemitoneRows = 120;
inline constexpr std::uint32_t kPitchSteps = 12 * 256;

// The executable's two pointers to the sound processor's register block, the sound library's and
// the driver's; without them their register writes land in low console RAM.
inline constexpr std::uint32_t kLibraryWindowPointerAddress = game_globals::system_window_pointer;
inline constexpr std::uint32_t kDriverWindowPointerAddress = game_globals::sound_registers;
inline constexpr std::uint32_t kRegisterWindow = 0x1F801C00;

// The command bytes of this kit's handler table; bytes 0xE2 to 0xFF do nothing.
namespace op {
inline constexpr std::uint8_t kRest = 0x80;
inline constexpr std::uint8_t kTie = 0x81;
inline constexpr std::uint8_t kDurationAdjust = 0x82;
inline constexpr std::uint8_t kGate = 0x83;
inline constexpr std::uint8_t kLoopPoint = 0x84;
inline constexpr std::uint8_t kLoopPointIf = 0x85;
inline constexpr std::uint8_t kOctave = 0x86;
inline constexpr std::uint8_t kOctaveUp = 0x87;
inline constexpr std::uint8_t kOctaveDown = 0x88;
inline constexpr std::uint8_t kTimeSignature = 0x89;
inline constexpr std::uint8_t kPosition = 0x8A;
inline constexpr std::uint8_t kSet1a = 0x8B;
inline constexpr std::uint8_t kAdd1a = 0x8C;
inline constexpr std::uint8_t kRepeat = 0x8D;
inline constexpr std::uint8_t kSkip3 = 0x8E;
inline constexpr std::uint8_t kGotoEffect = 0x8F;
inline constexpr std::uint8_t kEnd = 0x90;
inline constexpr std::uint8_t kPlayEffect = 0x91;
inline constexpr std::uint8_t kStopEffect = 0x92;
inline constexpr std::uint8_t kRate = 0x93;
inline constexpr std::uint8_t kRateAdd = 0x94;
inline constexpr std::uint8_t kRateSlide = 0x95;
inline constexpr std::uint8_t kFadeLevel = 0x96;
inline constexpr std::uint8_t kFadeSlide = 0x97;
inline constexpr std::uint8_t kTempo = 0x98;
inline constexpr std::uint8_t kRepeatEnd = 0x99;
inline constexpr std::uint8_t kRepeatBreak = 0x9A;
inline constexpr std::uint8_t kVoice = 0x9B;
inline constexpr std::uint8_t kInstrument = 0x9C;
inline constexpr std::uint8_t kDrumOn = 0x9D;
inline constexpr std::uint8_t kDrumOff = 0x9E;
inline constexpr std::uint8_t kLegatoOn = 0x9F;
inline constexpr std::uint8_t kLegatoOff = 0xA0;
inline constexpr std::uint8_t kPitchModOn = 0xA1;
inline constexpr std::uint8_t kPitchModOff = 0xA2;
inline constexpr std::uint8_t kNoiseClock = 0xA3;
inline constexpr std::uint8_t kNoiseClockAdd = 0xA4;
inline constexpr std::uint8_t kNoiseOn = 0xA5;
inline constexpr std::uint8_t kNoiseOff = 0xA6;
inline constexpr std::uint8_t kReverbSettings = 0xA7;
inline constexpr std::uint8_t kReverbOn = 0xA8;
inline constexpr std::uint8_t kReverbOff = 0xA9;
inline constexpr std::uint8_t kInstrumentReload = 0xAA;
inline constexpr std::uint8_t kEnvelopeModes = 0xAB;
inline constexpr std::uint8_t kAttackRate = 0xAC;
inline constexpr std::uint8_t kDecayRate = 0xAD;
inline constexpr std::uint8_t kSustainRate = 0xAE;
inline constexpr std::uint8_t kReleaseRate = 0xAF;
inline constexpr std::uint8_t kStopWhenSilent = 0xB0;
inline constexpr std::uint8_t kNoOp1 = 0xB1;
inline constexpr std::uint8_t kSustainLevel = 0xB2;
inline constexpr std::uint8_t kDecaySustain = 0xB3;
inline constexpr std::uint8_t kAttackMode = 0xB4;
inline constexpr std::uint8_t kSustainMode = 0xB5;
inline constexpr std::uint8_t kReleaseMode = 0xB6;
inline constexpr std::uint8_t kDetune = 0xB7;
inline constexpr std::uint8_t kDetuneAdd = 0xB8;
inline constexpr std::uint8_t kDetuneAddFine = 0xB9;
inline constexpr std::uint8_t kDetuneAddWord = 0xBA;
inline constexpr std::uint8_t kPitchSlide = 0xBB;
inline constexpr std::uint8_t kPitchSlideHold = 0xBC;
inline constexpr std::uint8_t kPitchSlideOff = 0xBD;
inline constexpr std::uint8_t kPortamento = 0xBE;
inline constexpr std::uint8_t kVibrato = 0xBF;
inline constexpr std::uint8_t kVibratoWave = 0xC0;
inline constexpr std::uint8_t kVibratoPeriod = 0xC1;
inline constexpr std::uint8_t kVibratoOn = 0xC2;
inline constexpr std::uint8_t kVibratoOff = 0xC3;
inline constexpr std::uint8_t kLevel = 0xC4;
inline constexpr std::uint8_t kLevelAdd = 0xC5;
inline constexpr std::uint8_t kLevelSlide = 0xC6;
inline constexpr std::uint8_t kLevelSweep = 0xC7;
inline constexpr std::uint8_t kTremolo = 0xC8;
inline constexpr std::uint8_t kTremoloWave = 0xC9;
inline constexpr std::uint8_t kTremoloPeriod = 0xCA;
inline constexpr std::uint8_t kTremoloOn = 0xCB;
inline constexpr std::uint8_t kTremoloOff = 0xCC;
inline constexpr std::uint8_t kPan = 0xCD;
inline constexpr std::uint8_t kPanAdd = 0xCE;
inline constexpr std::uint8_t kPanSlide = 0xCF;
inline constexpr std::uint8_t kAutopanPeriod = 0xD0;
inline constexpr std::uint8_t kAutopan = 0xD1;
inline constexpr std::uint8_t kAutopanWave = 0xD2;
inline constexpr std::uint8_t kAutopanOn = 0xD3;
inline constexpr std::uint8_t kAutopanOff = 0xD4;
inline constexpr std::uint8_t kModulatorSelect = 0xD5;
inline constexpr std::uint8_t kModulatorDepth = 0xD6;
inline constexpr std::uint8_t kModulatorTiming = 0xD7;
inline constexpr std::uint8_t kNoOp2 = 0xD8;
inline constexpr std::uint8_t kModulatorOn = 0xD9;
inline constexpr std::uint8_t kModulatorOff = 0xDA;
inline constexpr std::uint8_t kWaveBankInstrument = 0xDB;
inline constexpr std::uint8_t kWaveBank = 0xDC;
inline constexpr std::uint8_t kSkip3Second = 0xDD;
inline constexpr std::uint8_t kNoOp3 = 0xDE;
inline constexpr std::uint8_t kNoOp4 = 0xDF;
inline constexpr std::uint8_t kNoOp5 = 0xE0;
inline constexpr std::uint8_t kNoOp6 = 0xE1;
}  // namespace op

struct Command {
  std::uint32_t handler;  // console code address
  std::uint8_t length;    // bytes, the command byte included
};
// Entry b - 0x80 for command byte b.
std::array<Command, kCommands> commands();

// A note's second byte: 12 semitones by 19 lengths. Length code 0 has its length in a third
// byte; the others are the lengths below, in sequence ticks (48 to a quarter note).
inline constexpr std::uint32_t kNoteLengths = 19;
inline constexpr std::array<std::uint8_t, kNoteLengths> kNoteLengthTicks = {
    0, 192, 144, 96, 72, 64, 48, 36, 32, 24, 18, 16, 12, 9, 8, 6, 4, 3, 2};
constexpr std::uint8_t note_index(std::uint32_t semitone, std::uint32_t length_code) {
  return static_cast<std::uint8_t>(semitone * kNoteLengths + length_code);
}
// The length code of a length in ticks, or 0 (a third byte) when none has it.
std::uint8_t length_code(std::uint8_t ticks);

// A note event of these tables: volume byte, note index, and a third byte when no length code
// has the length.
Bytes note(std::uint8_t semitone, std::uint8_t ticks, std::uint8_t volume = 0x7F);
// Command bytes one after the other.
inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The pitch register value at octave 6 for 1/256 semitone steps: 0x1000 (the sample's own rate)
// at semitone 0, equal-tempered above it.
std::int16_t octave6_pitch(std::uint32_t step);
// The sample-rate factor of a semitone number (octave × 12 + semitone) as the tables give it:
// 1.0 at number 72.
double semitone_rate(std::uint32_t number);

// Every table as the executable's bytes hold it, by console address, with the reverb
// work-area sizes of effect_bank.h, the sound library's starts to match them and both register
// window pointers.
std::map<std::uint32_t, Bytes> driver_tables();

}  // namespace qel_testkit::sound
