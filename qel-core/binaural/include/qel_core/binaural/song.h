#pragma once

// A playing song as the presenter analyses it from the sound driver's sequence data: a note
// profile per part, arranged on the music stage, and a fingerprint that tells when the sequence
// record's address holds another song.

#include <cstdint>
#include <vector>

#include "qel_binaural/music.h"
#include "qel_core/memory/function_ref.h"
#include "qel_core/memory/memory.h"

namespace qel_core::binaural {

struct Song {
  std::vector<qel_binaural::music::Placement> arrangement;  // one per part, in part order
  std::uint64_t fingerprint = 0;  // FNV-1a 64 of the header address and the parts' starts
  std::uint32_t header = 0;       // the sequence data's address when the song was read
  bool operator==(const Song&) const = default;
};

// At most this many parts of a song are read.
inline constexpr std::uint32_t kSongParts = 32;
// A part is scanned over at most this many bytes.
inline constexpr std::uint32_t kPartWindow = 0x8000;

// The note statistics of the part whose sequence bytes start at `address`; `base_note` gives an
// instrument's base note in semitones. The scan ends at the part's end command, the first
// unknown command, the first malformed note, the 32 KiB window or the end of game memory.
qel_binaural::music::PartProfile profile_part(memory::GameMemory& memory, std::uint32_t address,
                                              FunctionRef<double(std::uint8_t)> base_note);

}  // namespace qel_core::binaural
