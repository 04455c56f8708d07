// Word-aligned room in a test module's staging memory for the records and texts a test places.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

class StagingArea {
 public:
  StagingArea(std::uint32_t start, std::uint32_t end) : next_(start), end_(end) {}

  // The address of the next `size` bytes.
  std::uint32_t take(std::size_t size) {
    const std::uint32_t at = next_;
    EXPECT_LE(at + size, end_);
    next_ = (at + static_cast<std::uint32_t>(size) + 3) & ~3u;
    return at;
  }

 private:
  std::uint32_t next_;
  std::uint32_t end_;
};
