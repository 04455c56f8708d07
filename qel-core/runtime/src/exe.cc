// A "PS-X EXE" header read and checked against the file's size.
#include "qel_core/runtime/exe.h"

#include <cstdio>
#include <string_view>

namespace qel_core::exe {

namespace {

// Reads a little-endian word without a bounds check; the caller must ensure four bytes exist at
// the offset.
std::uint32_t word_at(std::span<const std::uint8_t> file, std::size_t offset) {
  return std::uint32_t{file[offset]} | std::uint32_t{file[offset + 1]} << 8 |
         std::uint32_t{file[offset + 2]} << 16 | std::uint32_t{file[offset + 3]} << 24;
}

}  // namespace

std::expected<ExeHeader, std::string> parse(std::span<const std::uint8_t> file) {
  constexpr std::string_view kMagic = "PS-X EXE";
  // The size test comes first, since the magic comparison and the header reads below rely on it.
  if (file.size() < kHeaderSize ||
      std::string_view(reinterpret_cast<const char*>(file.data()), kMagic.size()) != kMagic) {
    return std::unexpected("not a PS-X EXE");
  }
  const ExeHeader header{word_at(file, 0x10), word_at(file, 0x14), word_at(file, 0x18),
                         word_at(file, 0x1C)};
  // The subtraction cannot wrap after the size test above. Bytes beyond the text are accepted.
  if (file.size() - kHeaderSize < header.text_size) {
    char message[64];
    std::snprintf(message, sizeof message, "text size %#x exceeds the file", header.text_size);
    return std::unexpected(message);
  }
  return header;
}

// Returns a view into the file, not a copy, so the file's bytes must outlive it. The header must
// come from parse on the same file, as the range is not checked again.
std::span<const std::uint8_t> text(std::span<const std::uint8_t> file, const ExeHeader& header) {
  return file.subspan(kHeaderSize, header.text_size);
}

}  // namespace qel_core::exe
