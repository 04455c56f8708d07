#pragma once

// The public MPEG-1 codes the console's movie format uses: the DCT coefficient code (run and
// level pairs, each followed by a sign bit; end of block "10"; escape "000001" followed by the
// 16-bit run-level code) and the DC size codes of luminance and chrominance.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qel_testkit::movie::codes {

struct Coefficient {
  std::string_view bits;  // without the sign bit
  std::uint32_t run;
  std::uint32_t level;
};

inline constexpr std::string_view kEndOfBlock = "10";
inline constexpr std::string_view kEscape = "000001";

// Every coefficient code, run 0 level 1 as the code of coefficients after the first.
std::span<const Coefficient> coefficients();
// The code of (run, level), if the table has one.
std::optional<std::string_view> coefficient(std::uint32_t run, std::uint32_t level);

// DC size codes, by size 0 to 8.
std::string_view dc_luma(std::uint32_t size);
std::string_view dc_chroma(std::uint32_t size);

}  // namespace qel_testkit::movie::codes
