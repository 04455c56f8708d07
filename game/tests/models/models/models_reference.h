// A host model of the depth-ordered draw loops' rules, projecting with the host reference of
// the geometry coprocessor: which faces of a model the ordering table holds, at which indices
// and in which order, with which screen words.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "qel_testkit/models/model_builder.h"

namespace models_test {

struct ReferenceView {
  std::array<std::uint32_t, 32> control{};  // the coprocessor's control registers
  std::uint32_t x_limit = 0, y_limit = 0, depth_shift = 0;
};

struct ReferenceFrame {
  std::map<std::uint32_t, std::vector<std::uint32_t>>
      chains;                                              // entry index: packets, first sent first
  std::map<std::uint32_t, std::vector<std::uint32_t>> xy;  // packet: its screen words
  std::uint32_t drawn = 0;
};

// The frame of `model` drawn with draw variant 0 (average), 1 (nearest) or 2 (farthest), its
// packets laid out from `packets` in group order.
ReferenceFrame reference_frame(const qel_testkit::models::Model& model, std::uint32_t packets,
                               const ReferenceView& view, std::uint32_t variant);

}  // namespace models_test
