// RGBA8 pictures written as PNG files through libpng, with fast compression.
#include <png.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "qel_formats/png.h"

namespace qel_formats {
namespace {

constexpr std::size_t kWriteBuffer = 8192;
// Fast compression: a screenshot is written once and read by tools; size matters less.
constexpr int kCompressionLevel = 1;

// Owned by write_png, outside the function that is jumped back into, so the text is still there
// after the jump.
struct Encoding {
  std::array<char, 256> message{};
};

// libpng requires that an error handler does not return. The text is kept first, cut to 255
// characters if longer, then control jumps back to the setjmp in encode().
[[noreturn]] void on_error(png_structp png, png_const_charp text) {
  auto* encoding = static_cast<Encoding*>(png_get_error_ptr(png));
  std::snprintf(encoding->message.data(), encoding->message.size(), "%s", text);
  png_longjmp(png, 1);
}

// Given so that libpng does not print warnings to stderr by its default handler.
void on_warning(png_structp, png_const_charp) {}

// The encoder reports failures by a long jump, so nothing with a destructor lives here.
bool encode(std::FILE* file, std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels,
            Encoding& encoding) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoding, on_error, on_warning);
  if (png == nullptr) {
    std::snprintf(encoding.message.data(), encoding.message.size(), "PNG encoder unavailable");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 when first passed; an error in any later libpng call returns here with 1 and
  // takes the cleanup branch. Without an info struct the jump point is not set, and the message is
  // filled in by hand.
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    if (info == nullptr)
      std::snprintf(encoding.message.data(), encoding.message.size(), "out of memory");
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, kCompressionLevel);
  // Fixes one filter, the difference from the pixel to the left, instead of having libpng try
  // several for each row.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Held as size_t so that the offset stride * row is not computed in 32 bits.
  const std::size_t stride = std::size_t{width} * 4;
  for (std::uint32_t row = 0; row < height; ++row) {
    png_write_row(png, pixels + stride * row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

struct Closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::expected<void, std::string> write_png(const std::filesystem::path& path, std::uint32_t width,
                                           std::uint32_t height,
                                           std::span<const std::uint8_t> pixels) {
  static constexpr std::uint8_t kBlack[4] = {0, 0, 0, 255};
  // kBlack is static, so the span still points at live bytes after this block.
  if (width == 0 || height == 0) {
    width = height = 1;
    pixels = kBlack;
  }
  // Multiplied in 64 bits: 65536 x 65536 x 4 would wrap to 0 in 32 and match an empty span.
  // Refused before the file is opened, so an existing one is left untouched.
  if (pixels.size() != std::uint64_t{width} * height * 4) {
    return std::unexpected("picture of " + std::to_string(width) + "x" + std::to_string(height) +
                           " needs " + std::to_string(std::uint64_t{width} * height * 4) +
                           " bytes, not " + std::to_string(pixels.size()));
  }
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "wb"));
  if (!file) return std::unexpected(path.string() + ": " + std::strerror(errno));
  std::setvbuf(file.get(), nullptr, _IOFBF, kWriteBuffer);
  Encoding encoding;
  if (!encode(file.get(), width, height, pixels.data(), encoding)) {
    return std::unexpected(path.string() + ": " + encoding.message.data());
  }
  // Pushes out what stdio still buffers, so that a full disk is reported instead of lost.
  if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
    return std::unexpected(path.string() + ": " + std::strerror(errno));
  }
  // Released from the pointer first, so Closer does not close it a second time, and closed here
  // because Closer would drop the result.
  if (std::fclose(file.release()) != 0) {
    return std::unexpected(path.string() + ": " + std::strerror(errno));
  }
  return {};
}

}  // namespace qel_formats
