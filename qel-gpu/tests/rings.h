#pragma once

// The game program's three rings as tests write them: projection records, vertex links and
// revealed faces, each entry in its ring layout, handed to the trace in one projections call.

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "qel_gpu/gpu.h"

namespace qel_gpu::rings {

using Bytes = std::vector<std::uint8_t>;

inline void put(Bytes& out, std::size_t at, std::uint32_t value) {
  std::memcpy(out.data() + at, &value, 4);
}

// One projection record; the screen position in 16.16 follows the SXY word unless given.
struct Record {
  std::uint32_t sxy = 0;
  std::uint16_t sz = 0;
  std::uint8_t kind = 0;
  std::uint32_t owner = 0;
  std::array<std::int32_t, 3> view{};
  std::uint32_t word8 = 0;
  std::uint32_t word12 = 0;
  std::uint32_t offset = 0;
  std::uint16_t h = 256;
};

class Rings {
 public:
  // Appends a record; returns its projection number.
  std::uint32_t project(const Record& r) {
    const std::size_t at = projections_.size();
    projections_.resize(at + 40);
    put(projections_, at, r.sxy);
    put(projections_, at + 4, r.sz | std::uint32_t{r.kind} << 16);
    const std::uint32_t x = r.word8 != 0 ? r.word8 : (r.sxy & 0xFFFF) << 16;
    const std::uint32_t y = r.word12 != 0 ? r.word12 : r.sxy & 0xFFFF0000;
    put(projections_, at + 8, x);
    put(projections_, at + 12, y);
    put(projections_, at + 16, r.offset);
    put(projections_, at + 20, r.h);
    put(projections_, at + 24, r.owner);
    for (std::size_t i = 0; i < 3; ++i) {
      put(projections_, at + 28 + 4 * i, static_cast<std::uint32_t>(r.view[i]));
    }
    return next_++;
  }
  // A plain projected vertex.
  std::uint32_t vertex(std::uint32_t sxy, std::uint16_t sz, std::uint8_t kind = 0,
                       std::uint32_t owner = 0) {
    return project({sxy, sz, kind, owner, {1, 2, static_cast<std::int32_t>(sz)}});
  }
  void link(std::uint32_t address, std::uint32_t word, std::uint32_t number_plus_one) {
    const std::size_t at = links_.size();
    links_.resize(at + 16);
    put(links_, at, address & 0xFFFFFF);
    put(links_, at + 4, word);
    put(links_, at + 8, next_);
    put(links_, at + 12, number_plus_one);
  }
  // A face for an ordering-table position, its word count as given unless `count` says
  // otherwise; `before` 0 takes the latest `vertices` projections.
  void reveal(std::uint32_t position, std::span<const std::uint32_t> words, std::uint32_t vertices,
              std::uint32_t before = 0, std::optional<std::uint32_t> count = std::nullopt) {
    const std::size_t at = reveals_.size();
    reveals_.resize(at + 64);
    put(reveals_, at, position & 0xFFFFFF);
    put(reveals_, at + 4, count.value_or(static_cast<std::uint32_t>(words.size())) | vertices << 8);
    put(reveals_, at + 8, next_);
    put(reveals_, at + 12, before);
    for (std::size_t k = 0; k < words.size() && k < 12; ++k) {
      put(reveals_, at + 16 + 4 * k, words[k]);
    }
  }
  // The entries written since the last hand-over, as the device passes them on.
  trace::RingRuns projection_entries() const { return {projections_, {}}; }
  trace::RingRuns link_entries() const { return {links_, {}}; }
  trace::RingRuns reveal_entries() const { return {reveals_, {}}; }
  std::uint32_t first() const { return first_; }

  // Hands everything written since the last call to the trace, numbered from `first`.
  void hand_over(Gpu& gpu) {
    gpu.trace_projection_iter(first_, projection_entries(), link_entries(), reveal_entries());
    first_ = next_;
    projections_.clear();
    links_.clear();
    reveals_.clear();
  }
  std::uint32_t next() const { return next_; }
  // Numbers projections from here on, as a game that restarted its count would.
  void renumber(std::uint32_t next) { first_ = next_ = next; }

 private:
  Bytes projections_, links_, reveals_;
  std::uint32_t first_ = 0;
  std::uint32_t next_ = 0;
};

}  // namespace qel_gpu::rings
