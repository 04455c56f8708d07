#pragma once

// What the command layer's tap summary reads of a binaural tap journal: the frames recorded,
// whether it was cut short, the samples already pending in the renderer's block when it
// started, and for each block of 128 frames the (route, voice mask) pairs by ascending route.
// The sound device hands it over in this form, so that the runtime's ports need no renderer.

#include <cstdint>
#include <utility>
#include <vector>

namespace qel_core::binaural {

struct TapJournal {
  std::uint64_t frames = 0;
  bool truncated = false;
  std::uint32_t lead = 0;
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> block_routes;
  bool operator==(const TapJournal&) const = default;
};

}  // namespace qel_core::binaural
