#include "qel_testkit/golden_picture.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "qel_headless/png.h"

namespace qel_testkit::golden {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::expected<Picture, std::string> read_png(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::unexpected("cannot read " + path.string());
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return std::unexpected(std::string("no PNG reader"));
  png_infop info = png_create_info_struct(png);
  Picture picture;
  std::vector<png_bytep> rows;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::unexpected(path.string() + " is not a PNG this reader takes");
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::unexpected(path.string() + " is larger than any picture of the console");
  }
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != 4 * width) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::unexpected(path.string() + " does not read as 8-bit red, green, blue and alpha");
  }
  picture.width = width;
  picture.height = height;
  picture.rgba.resize(std::size_t{4} * width * height);
  for (png_uint_32 y = 0; y < height; ++y) rows.push_back(picture.rgba.data() + 4 * width * y);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return picture;
}

std::uint64_t differing_pixels(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) {
    return std::max<std::uint64_t>(std::uint64_t{a.width} * a.height,
                                   std::uint64_t{b.width} * b.height);
  }
  std::uint64_t n = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
    if (a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2]) {
      ++n;
    }
  }
  return n;
}

std::expected<void, std::string> match(const Picture& picture, const std::filesystem::path& golden,
                                       const std::filesystem::path& output) {
  if (std::getenv("QEL_UPDATE_GOLDEN") != nullptr) {
    return qel_headless::write_png(golden, picture.width, picture.height, picture.rgba);
  }
  auto expected = read_png(golden);
  std::string why;
  if (!expected) {
    why = expected.error();
  } else if (const std::uint64_t n = differing_pixels(picture, *expected); n != 0) {
    why = std::to_string(n) + " pixels differ from " + golden.string() + " (" +
          std::to_string(picture.width) + "x" + std::to_string(picture.height) + " against " +
          std::to_string(expected->width) + "x" + std::to_string(expected->height) + ")";
  } else {
    return {};
  }
  const auto actual = output / (golden.stem().string() + ".actual.png");
  if (auto written = qel_headless::write_png(actual, picture.width, picture.height, picture.rgba);
      written) {
    why += "; the picture is " + actual.string();
  }
  return std::unexpected(why);
}

}  // namespace qel_testkit::golden
