#pragma once

// The field's music as this kit makes it: a synthetic `field_music_wave_table` (which wave bank
// each of the 73 tracks streams and how it uses the shared wave bank), and the stream
// callback's code address made to reach `field_music_gather_wave_chunk` through the
// dispatchers, as the real overlay's code does.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_core/memory/memory.h"

namespace qel_testkit::field {

struct MusicTrack {
  std::uint8_t wave_bank;   // 255: none of its own
  std::uint8_t shared_use;  // 1 releases the shared bank, 0 plays with it, else leaves it
  bool operator==(const MusicTrack&) const = default;
};

class FieldMusic {
 public:
  static constexpr std::uint32_t kWaveTable = game_globals::field_music_wave_table;  // u8[2 x 73]
  static constexpr std::uint32_t kTracks = 73;
  static constexpr std::uint32_t kWaveBanks = 19;
  static constexpr std::uint32_t kGatherWaveChunk = 0x800859DC;
  static constexpr std::uint8_t kNoWaveBank = 255;

  // Track t streams wave bank t for t below 19 and none after; t mod 3 is 0 for a track that
  // releases the shared bank, 1 for one that plays with it, 2 for one that leaves it alone.
  static MusicTrack track(std::uint32_t t);
  static std::vector<std::uint8_t> wave_table();

  // The callback's row of this build's dispatch map.
  static std::expected<FieldMusic, std::string> load();

  // Writes the wave table, the callback's made-up code and its digest.
  std::expected<void, std::string> install(qel_core::memory::GameMemory& memory) const;

 private:
  std::vector<std::uint8_t> code_;
  std::uint32_t digest_entry_ = 0;
  std::uint64_t digest_ = 0;
};

}  // namespace qel_testkit::field
