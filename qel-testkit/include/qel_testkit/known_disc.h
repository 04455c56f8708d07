#pragma once

// What a known-disc table needs to accept a synthetic disc: its boot executable's SHA-256, and
// its first track's SHA-1 and length.

#include <cstdint>
#include <span>
#include <string>

#include "qel_disc/identify.h"

namespace qel_testkit {

inline std::string sha1_hex(std::span<const std::uint8_t> bytes) {
  qel_disc::identify::Sha1State sha1;
  sha1.update(bytes);
  return qel_disc::identify::hex(sha1.digest_of_copy());
}

inline qel_disc::identify::KnownTable::Disc known_disc(std::span<const std::uint8_t> executable,
                                                       std::span<const std::uint8_t> track) {
  return {.executable_sha256 = qel_disc::identify::hex(qel_disc::identify::sha256(executable)),
          .track_sha1 = sha1_hex(track),
          .track_sectors = static_cast<std::uint32_t>(track.size() / 2352)};
}

}  // namespace qel_testkit
