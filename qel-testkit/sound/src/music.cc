/*
 * Builds music files as byte images, and the modulator tables that go with them. write_music
 * reserves the head and one offset per channel first, then appends drum entries and commands,
 * filling in each offset as its data gets a place. The returned MusicFile repeats those offsets so
 * that callers need not parse the bytes.
 */
#include "qel_testkit/sound/music.h"

#include "little_endian.h"

namespace qel_testkit::sound {
namespace {

constexpr std::uint32_t kSwitchOffCodeBytes = 20;

}  // namespace

MusicFile write_music(const Music& music) {
  MusicFile file;
  const auto channels = static_cast<std::uint32_t>(music.channels.size());
  const auto drums = static_cast<std::uint32_t>(music.drums.size());
  Bytes& out = file.bytes;
  out.assign(kMusicHeadSize + 2 * channels, 0);
  put16(out, 16, music.sequence);
  out[20] = static_cast<std::uint8_t>(channels);
  out[21] = static_cast<std::uint8_t>(drums);
  put16(out, 22, static_cast<std::uint16_t>(music.wave_bank));
  put16(out, 24, static_cast<std::uint16_t>(music.unk18));
  out[26] = music.reverb_type;
  out[27] = music.reverb_depth;
  out[28] = music.reverb_delay;
  out[29] = music.reverb_feedback;
  if (drums != 0) {
    file.drum_offset = static_cast<std::uint32_t>(out.size());
    put16(out, 32, file.drum_offset);
    for (const DrumEntry& d : music.drums) {
      out.insert(out.end(), {d.key_index, d.instrument, d.key, d.unread, d.pan});
    }
  }
  for (std::uint32_t k = 0; k < channels; ++k) {
    const Bytes& commands = music.channels[k];
    // Offset 0 marks a channel without commands. With 3 channels and 2 drums, the drums start at
    // 34 + 2 * 3 = 40 and the first commands at 40 + 2 * 5 = 50.
    const std::uint32_t offset = commands.empty() ? 0 : static_cast<std::uint32_t>(out.size());
    file.offsets.push_back(offset);
    put16(out, kMusicHeadSize + 2 * k, offset);
    out.insert(out.end(), commands.begin(), commands.end());
  }
  return file;
}

std::array<std::uint32_t, kModulatorShapes> modulator_waves() {
  using namespace wave;
  // The position is the shape number: 1 to 7 have waves of their own, while 0 and 8 to 15 switch
  // off.
  return {kSwitchOff, kPulse,        kSawtooth,  kTriangle,  kRamp,      kSquare,
          kRandom,    kSignedRandom, kSwitchOff, kSwitchOff, kSwitchOff, kSwitchOff,
          kSwitchOff, kSwitchOff,    kSwitchOff, kSwitchOff};
}

Bytes modulator_wave_bytes() {
  Bytes out(4 * kModulatorShapes);
  const auto table = modulator_waves();
  for (std::uint32_t s = 0; s < kModulatorShapes; ++s) put32(out, 4 * s, table[s]);
  return out;
}

Bytes switch_off_code() {
  Bytes code(kSwitchOffCodeBytes);
  for (std::uint32_t i = 0; i < kSwitchOffCodeBytes; ++i) {
    // Since 37 is odd, the 20 bytes all differ, starting 0x5A, 0x7F.
    code[i] = static_cast<std::uint8_t>(0x5A ^ (i * 37));
  }
  return code;
}

}  // namespace qel_testkit::sound
