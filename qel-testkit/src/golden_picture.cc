/*
 * Compares a rendered picture with a stored PNG and reports the mismatch as text. A failed match
 * also tries to save the actual picture, so that both can be looked at side by side.
 */
#include "qel_testkit/golden_picture.h"

#include <algorithm>
#include <cstdlib>

#include "qel_formats/png.h"

namespace qel_testkit::golden {

std::expected<Picture, std::string> read_png(const std::filesystem::path& path) {
  auto read = qel_formats::read_png(path, kLargestSide);
  if (!read) return std::unexpected(read.error());
  return Picture{read->width, read->height, std::move(read->rgba)};
}

// Counts pixels whose red, green or blue differ; alpha is ignored. Pictures of different size
// count as wholly different, by the larger area: 4x4 against 2x10 gives 20.
std::uint64_t differing_pixels(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) {
    return std::max<std::uint64_t>(std::uint64_t{a.width} * a.height,
                                   std::uint64_t{b.width} * b.height);
  }
  std::uint64_t n = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
    if (a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] ||
        a.rgba[i + 2] != b.rgba[i + 2]) {
      ++n;
    }
  }
  return n;
}

std::expected<void, std::string> match(const Picture& picture, const std::filesystem::path& golden,
                                       const std::filesystem::path& output) {
  // Being set is enough, even to 0 or nothing: the golden file is then overwritten and no
  // comparison takes place.
  if (std::getenv("QEL_UPDATE_GOLDEN") != nullptr) {
    return qel_formats::write_png(golden, picture.width, picture.height, picture.rgba);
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
  // For title.png this is title.actual.png. If it cannot be written, the mismatch is still
  // returned, just without the path.
  const auto actual = output / (golden.stem().string() + ".actual.png");
  if (auto written = qel_formats::write_png(actual, picture.width, picture.height, picture.rgba);
      written) {
    why += "; the picture is " + actual.string();
  }
  return std::unexpected(why);
}

}  // namespace qel_testkit::golden
