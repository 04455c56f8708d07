// PNG pictures read into RGBA8: the signature and the header's size checked against the caller's
// limit before libpng decodes anything.
#include <png.h>

#include <cstring>
#include <fstream>
#include <system_error>

#include "qel_formats/png.h"

namespace qel_formats {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Each byte is widened before its shift, so a first byte of 0x80 or more does not run into the
// sign bit of an int. Bytes 00 00 03 20 give 800.
std::uint32_t big_endian(const std::uint8_t* bytes) {
  return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
         std::uint32_t(bytes[2]) << 8 | bytes[3];
}

}  // namespace

std::expected<Picture, std::string> decode_png(std::span<const std::uint8_t> bytes,
                                               std::uint32_t largest_side) {
  // The 24 bytes are the signature (8), the first chunk's length (4), its type at 12, the width at
  // 16 and the height at 20. The size is tested first so that no comparison reads past the end.
  if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
      std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
    return std::unexpected(std::string("not a PNG image"));
  }
  const std::uint32_t width = big_endian(bytes.data() + 16);
  const std::uint32_t height = big_endian(bytes.data() + 20);
  if (width == 0 || height == 0 || width > largest_side || height > largest_side) {
    return std::unexpected("PNG image of " + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels is outside 1 to " +
                           std::to_string(largest_side) + " a side");
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    return std::unexpected(std::string("PNG image could not be read: ") + image.message);
  }
  // The pixel buffer is sized from the numbers read by hand while libpng fills it by its own, so
  // the two must agree before decoding.
  if (image.width != width || image.height != height) {
    png_image_free(&image);
    return std::unexpected(std::string("PNG image header is inconsistent"));
  }
  // libpng converts whatever the file holds to four bytes a pixel; the row stride of 0 below means
  // rows packed without gaps.
  image.format = PNG_FORMAT_RGBA;
  Picture picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    return std::unexpected("PNG image could not be decoded: " + message);
  }
  return picture;
}

std::expected<Picture, std::string> read_png(const std::filesystem::path& path,
                                             std::uint32_t largest_side) {
  const std::string name = path.string();
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return std::unexpected(name + ": " + error.message());
  // Checked before the allocation below, which takes the file's whole size.
  if (size > kLargestFile) return std::unexpected(name + ": larger than any picture read here");
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(size);
  // Also fails when the file could not be opened. An empty file passes here and is refused by
  // decode_png as not a PNG.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    return std::unexpected(name + ": could not be read");
  }
  auto picture = decode_png(bytes, largest_side);
  if (!picture) return std::unexpected(name + ": " + picture.error());
  return picture;
}

}  // namespace qel_formats
