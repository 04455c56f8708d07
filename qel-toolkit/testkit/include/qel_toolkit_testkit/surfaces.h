#pragma once

// Two Cairo pictures holding the same random drawing, for checking that a drawing made a fast
// way gives, byte for byte, the pixels Cairo's own gives.

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <random>

namespace qel_toolkit_testkit {

// A random premultiplied 0xAARRGGBB pixel, opaque one time in three.
std::uint32_t random_premultiplied(std::mt19937& random);

// `plain` takes Cairo's drawing, `ours` the drawing under test; both ARGB32, marked drawn on.
struct SurfacePair {
  SurfacePair(int width, int height, std::mt19937& random);
  ~SurfacePair();
  SurfacePair(const SurfacePair&) = delete;
  SurfacePair& operator=(const SurfacePair&) = delete;

  // How many bytes of the two pictures differ.
  std::size_t differing() const;

  cairo_surface_t* plain;
  cairo_surface_t* ours;
};

}  // namespace qel_toolkit_testkit
