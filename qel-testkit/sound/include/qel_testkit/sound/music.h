#pragma once

// Music data as the game hands it to its sound driver: the sequence header, the per-channel
// offsets of the command bytes, the drum entries and the channels' command bytes; and the
// driver's boot-executable table of modulator wave routines.

#include <array>
#include <cstdint>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_testkit/sound/adpcm.h"

namespace qel_testkit::sound {

inline constexpr std::uint32_t kMusicHeadSize = 34;  // the channel offsets follow
inline constexpr std::uint32_t kDrumEntrySize = 5;

// One drum entry: a key index (below 96 for the table to hold it) and the table entry's bytes.
struct DrumEntry {
  std::uint8_t key_index = 0;
  std::uint8_t instrument = 0;
  std::uint8_t key = 0;
  std::uint8_t unread = 0;
  std::uint8_t pan = 0;
};

struct Music {
  std::uint16_t sequence = 0;
  std::int16_t wave_bank = 0;
  std::int16_t unk18 = 0;
  std::uint8_t reverb_type = 0;
  std::uint8_t reverb_depth = 0;
  std::uint8_t reverb_delay = 0;
  std::uint8_t reverb_feedback = 0;
  std::vector<DrumEntry> drums;
  // Each channel's command bytes; an empty one has no data (offset 0).
  std::vector<Bytes> channels;
};

struct MusicFile {
  Bytes bytes;
  std::uint32_t drum_offset = 0;       // 0 without drum entries
  std::vector<std::uint32_t> offsets;  // each channel's command bytes, 0 for none
};

// The header, the offsets, the drum entries, then the channels' bytes in channel order.
MusicFile write_music(const Music& music);

// Where the boot executable keeps the table of wave routines by modulator shape.
inline constexpr std::uint32_t kModulatorWavesAddress = game_globals::sound_modulator_waves;
inline constexpr std::uint32_t kModulatorShapes = 16;

// The console code addresses of the wave routines.
namespace wave {
inline constexpr std::uint32_t kSwitchOff = 0x8003F190;
inline constexpr std::uint32_t kPulse = 0x8003F1A4;
inline constexpr std::uint32_t kSquare = 0x8003F1EC;
inline constexpr std::uint32_t kSawtooth = 0x8003F240;
inline constexpr std::uint32_t kTriangle = 0x8003F2A0;
inline constexpr std::uint32_t kRamp = 0x8003F308;
inline constexpr std::uint32_t kRandom = 0x8003F354;
inline constexpr std::uint32_t kSignedRandom = 0x8003F3C0;
}  // namespace wave

// A synthetic wave table: shape 0 switches off, 1 pulse, 2 sawtooth and 3 triangle (as the
// vibrato, tremolo and auto-pan commands store them), 4 ramp (the shape whose step the driver
// derives from count - 1), 5 square, 6 random, 7 signed random; shapes 8 to 15 switch off.
std::array<std::uint32_t, kModulatorShapes> modulator_waves();
// The table as the executable's bytes hold it.
Bytes modulator_wave_bytes();

// Synthetic code bytes for the switch-off routine's checked address (20 bytes, the length its
// dispatch row checks); the real program's are unknown.
Bytes switch_off_code();

}  // namespace qel_testkit::sound
