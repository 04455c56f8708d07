// The renderer's journal read back: the routes the presenter asked for, block by block.
#include <map>

#include "qel_binaural/render.h"

namespace qel_binaural::render {

// The routes the presenter asked for, replayed over the frames: whether a source with the id
// existed, was placed or had a direction does not matter here.
std::vector<std::vector<SourceVoices>> Journal::block_routes() const {
  std::array<std::optional<std::uint32_t>, kVoices> routes{};
  if (start) routes = start->requested();
  std::vector<std::vector<SourceVoices>> blocks;
  blocks.reserve((frames.size() + kBlock - 1) / kBlock);
  std::map<std::uint32_t, std::uint32_t> masks;
  std::size_t next_change = 0;
  const auto close_block = [&] {
    std::vector<SourceVoices>& list = blocks.emplace_back();
    for (const auto& [id, mask] : masks) list.push_back({id, mask});
    masks.clear();
  };
  for (std::size_t f = 0; f < frames.size(); f++) {
    for (; next_change < changes.size() && changes[next_change].frame <= f; next_change++) {
      const Change& c = changes[next_change].change;
      if (const auto* route = std::get_if<change::Route>(&c)) {
        if (route->voice < kVoices) routes[route->voice] = route->source;
      } else if (std::holds_alternative<change::Reset>(c)) {
        routes = {};
      }
    }
    if (f % kBlock == 0 && f > 0) close_block();
    const TapFrame& frame = frames[f];
    if (frame.muted) continue;
    for (std::size_t v = 0; v < kVoices; v++) {
      if (routes[v] && frame.voices[v] != 0) masks[*routes[v]] |= 1u << v;
    }
  }
  if (!frames.empty()) close_block();
  return blocks;
}

}  // namespace qel_binaural::render
