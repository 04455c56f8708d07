// The pitch of a captured stretch from its rising zero crossings: from the first to the last
// crossing in samples [begin, end), each placed between its two samples.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace crossing_pitch {

inline double frequency(const std::vector<int>& x, std::size_t begin, std::size_t end,
                        double sample_rate) {
  end = std::min(x.size(), end);
  double first = -1;
  double last = -1;
  std::uint32_t crossings = 0;
  for (std::size_t i = begin + 1; i < end; ++i) {
    if (x[i - 1] < 0 && x[i] >= 0) {
      const double t =
          static_cast<double>(i - 1) + static_cast<double>(-x[i - 1]) / (x[i] - x[i - 1]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return crossings < 2 ? 0 : (crossings - 1) * sample_rate / (last - first);
}

}  // namespace crossing_pitch
