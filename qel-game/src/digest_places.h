#pragma once

// Where the overlays the map checks come from, shared by the derivation and the cache key: the
// executable's mode table and overlay file numbers, and the effect modules' directory.

#include <cstdint>
#include <optional>

#include "qel_game/digests.h"

namespace qel_game::digests::detail {

inline constexpr std::uint32_t kOverlayDirectory = 1;  // (0, 1)
inline constexpr std::uint32_t kRamEnd = 0x80200000;
// A file every mode may read: no mode table entry decides, only whether its directory is there.
inline constexpr std::uint32_t kAnyMode = 0xFFFFFFFF;
// Module n (1 to 63, six bits of a sprite resource) is file n + 2 of its directory.
inline constexpr std::uint32_t kFirstModuleFile = 3;
inline constexpr std::uint32_t kLastModuleFile = 65;

std::optional<std::uint32_t> word_at(const Executable& executable, std::uint32_t address);
// Whether the mode table marks the mode's overlay loaded, so that the mode reads its files.
bool mode_loaded(const Executable& executable, std::uint32_t mode);
// The file in (0, 1) that `mode_overlay_files` names for the mode, as a signed number.
std::optional<std::int32_t> mode_overlay_file(const Executable& executable, std::uint32_t mode);
// Whether the game reads a file place's (or the effect modules') files on this disc: its mode's
// overlay is loaded, or, for a file every mode may read, its directory is on the disc.
bool reads_files_of(const Place& place, const Executable& executable, const FindFile& find);

}  // namespace qel_game::digests::detail
