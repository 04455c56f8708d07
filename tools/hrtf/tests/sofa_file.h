#pragma once

// Small SOFA files (SimpleFreeFieldHRIR, netCDF-4 over HDF5) for the converter's tests, written
// in the form libmysofa reads: HDF5 1.8 objects, links tracked in creation order, netCDF
// dimension scales.

#include <array>
#include <string>
#include <vector>

namespace qel_hrtf::testing {

struct SofaFile {
  double rate = 44100;
  unsigned ears = 2;
  unsigned taps = 160;
  // Azimuth (degrees, counter-clockwise), elevation (degrees), distance (metres) per measurement.
  std::vector<std::array<double, 3>> sources;
  // ears × 3 values; empty for ear 0 at +y and the others at −y.
  std::vector<double> receivers;
  // sources × ears × taps values.
  std::vector<double> responses;
  double delay = 0;
};

// False when HDF5 refused to write it.
bool write(const std::string& path, const SofaFile& file);

}  // namespace qel_hrtf::testing
