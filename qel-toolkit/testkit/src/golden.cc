/*
 * Draws elements into frames and judges frames against golden PNG files. match_golden() loads the
 * golden with read_png(), counts the mismatches with compare(), and past the tolerance writes the
 * frame and a difference_image() through write_png(). Frames hold bytes in the order red, green,
 * blue, alpha, while Cairo and the decoded images hold 32-bit words with alpha on top, so reading
 * and writing convert in opposite directions.
 */
#include "qel_toolkit_testkit/golden.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "qel_toolkit/image.h"

namespace qel_toolkit_testkit {

std::expected<Frame, Error> render(const qel_toolkit::ElementPtr& element, float width,
                                   float height, float scale) {
  qel_toolkit::Window window;
  // The casts drop the fraction: 101 logical pixels at scale 1.5 are 151.5, which makes a frame
  // 151 pixels wide.
  window.resize(static_cast<std::uint32_t>(width * scale),
                static_cast<std::uint32_t>(height * scale), scale);
  window.root().add(element);
  auto drawn = window.render();
  // The caller's element is taken out of the window before the error check, so this happens on
  // both ways out.
  window.root().clear();
  if (!drawn) return std::unexpected(drawn.error());
  return window.frame();
}

std::expected<void, Error> write_png(const Frame& frame, const std::filesystem::path& path) {
  int width = static_cast<int>(frame.width), height = static_cast<int>(frame.height);
  // The loops below index the pixels by width and height alone, so the byte count must match
  // exactly: a 2 x 3 frame needs 24 bytes. Widening the first factor keeps the product from
  // overflowing an int.
  if (std::size_t(width) * height * 4 != frame.rgba.size() || width == 0 || height == 0) {
    return std::unexpected(Error{"frame pixels do not match its size"});
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    // Rows are found by the stride, which Cairo may make larger than width * 4.
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &frame.rgba[(std::size_t(y) * width + x) * 4];
      // The bytes 10, 20, 30, FF (hex) become the word 0xFF102030.
      row[x] =
          std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
  }
  // Cairo has to be told that the pixels were written behind its back before it uses the surface
  // again.
  cairo_surface_mark_dirty(surface);
  cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    return std::unexpected(
        Error{"could not write " + path.string() + ": " + cairo_status_to_string(status)});
  }
  return {};
}

std::expected<Frame, Error> read_png(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected(Error{"could not read " + path.string()});
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
  auto image = qel_toolkit::Image::decode_png(bytes, 8192);
  if (!image) return std::unexpected(image.error());
  Frame frame{(*image)->width(), (*image)->height(), {}};
  frame.rgba.reserve((*image)->pixels().size() * 4);
  for (std::uint32_t p : (*image)->pixels()) {
    // Undoes the packing of write_png(): 0xFF102030 gives 10, 20, 30, FF (hex), each cast keeping
    // the low eight bits.
    frame.rgba.push_back(static_cast<std::uint8_t>(p >> 16));
    frame.rgba.push_back(static_cast<std::uint8_t>(p >> 8));
    frame.rgba.push_back(static_cast<std::uint8_t>(p));
    frame.rgba.push_back(static_cast<std::uint8_t>(p >> 24));
  }
  return frame;
}

Difference compare(const Frame& actual, const Frame& expected, int channel_tolerance) {
  Difference result;
  if (actual.width != expected.width || actual.height != expected.height) {
    // Taking the larger pixel count makes the share in match_golden() at least 1: a 10 x 10 frame
    // against a 20 x 20 golden gives 400 / 100 = 4.
    result.differing = std::max<std::uint64_t>(std::uint64_t(actual.width) * actual.height,
                                               std::uint64_t(expected.width) * expected.height);
    result.largest = 255;
    result.mean = 255;
    return result;
  }
  double total = 0;
  for (std::size_t i = 0; i < actual.rgba.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 4; ++c) {
      int d = std::abs(int(actual.rgba[i + c]) - int(expected.rgba[i + c]));
      worst = std::max(worst, d);
      total += d;
    }
    result.largest = std::max(result.largest, worst);
    // A pixel counts once however many of its channels are off, and only past the tolerance: at 2,
    // a difference of 2 matches and 3 does not.
    if (worst > channel_tolerance) ++result.differing;
  }
  // An empty frame keeps a mean of 0 instead of dividing by zero.
  if (!actual.rgba.empty()) result.mean = total / double(actual.rgba.size());
  return result;
}

namespace {

Frame difference_image(const Frame& actual, const Frame& expected) {
  Frame diff{actual.width, actual.height, std::vector<std::uint8_t>(actual.rgba.size(), 0)};
  bool same_size = actual.width == expected.width && actual.height == expected.height;
  for (std::size_t i = 0; i < diff.rgba.size(); i += 4) {
    for (int c = 0; c < 3; ++c) {
      // The alpha difference is added to each colour so that a pixel differing only in alpha still
      // shows. Red off by 3 and alpha off by 2 give (3 + 2) * 4 = 20; frames of unequal size give
      // plain white, and their pixels are never indexed together.
      int d = same_size ? std::abs(int(actual.rgba[i + c]) - int(expected.rgba[i + c])) +
                              std::abs(int(actual.rgba[i + 3]) - int(expected.rgba[i + 3]))
                        : 255;
      diff.rgba[i + c] = static_cast<std::uint8_t>(std::min(d * 4, 255));
    }
    diff.rgba[i + 3] = 255;
  }
  return diff;
}

}  // namespace

std::expected<void, Error> match_golden(const Frame& frame, const std::filesystem::path& golden,
                                        const std::filesystem::path& output, Tolerance tolerance) {
  if (std::getenv("QEL_UPDATE_GOLDEN") != nullptr) return write_png(frame, golden);
  std::error_code ignored;
  std::filesystem::create_directories(output, ignored);
  std::string name = golden.stem().string();
  auto actual_path = output / (name + ".actual.png");
  auto expected = read_png(golden);
  if (!expected) {
    (void)write_png(frame, actual_path);
    return std::unexpected(Error{"golden image " + golden.string() + ": " +
                                 expected.error().message + "; the actual picture is in " +
                                 actual_path.string()});
  }
  Difference difference = compare(frame, *expected, tolerance.channel);
  double pixels = std::max<double>(1, double(frame.width) * frame.height);
  // The share is of the actual frame's pixels: at 0.001 a 200 x 100 frame passes with 20 differing
  // pixels and fails with 21.
  if (double(difference.differing) / pixels <= tolerance.differing) return {};
  auto diff_path = output / (name + ".diff.png");
  (void)write_png(frame, actual_path);
  (void)write_png(difference_image(frame, *expected), diff_path);
  return std::unexpected(
      Error{golden.filename().string() + ": " + std::to_string(difference.differing) +
            " pixels differ by more than " + std::to_string(tolerance.channel) + " (largest " +
            std::to_string(difference.largest) + ", mean " + std::to_string(difference.mean) +
            "); see " + actual_path.string() + " and " + diff_path.string()});
}

}  // namespace qel_toolkit_testkit
