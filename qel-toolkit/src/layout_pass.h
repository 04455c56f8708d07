#pragma once

// The cache of layout queries while one layout pass runs.

#include <cstdint>

namespace qel_toolkit {

// While one lives, layout queries are cached per element: what an element asks for is asked
// many times in one pass (by its box, by the box's box), and nothing changes meanwhile.
class LayoutPass {
 public:
  LayoutPass();
  ~LayoutPass();
  LayoutPass(const LayoutPass&) = delete;
  LayoutPass& operator=(const LayoutPass&) = delete;

 private:
  std::uint64_t previous_;
};

}  // namespace qel_toolkit
