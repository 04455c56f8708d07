#pragma once

// The "PS-X EXE" header the host reads, and the text after it.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace qel_core::exe {

inline constexpr std::size_t kHeaderSize = 0x800;

// The fields of a "PS-X EXE" header that the host reads.
struct ExeHeader {
  std::uint32_t program_counter = 0;
  std::uint32_t global_pointer = 0;
  std::uint32_t load_address = 0;
  std::uint32_t text_size = 0;
  bool operator==(const ExeHeader&) const = default;
};

std::expected<ExeHeader, std::string> parse(std::span<const std::uint8_t> file);
// The text after the header; `header` must come from `parse` of the same bytes.
std::span<const std::uint8_t> text(std::span<const std::uint8_t> file, const ExeHeader& header);

}  // namespace qel_core::exe
