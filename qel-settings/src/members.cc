// The settings' small records and choices, and the picture's place in the window.
#include "qel_settings/members.h"

#include <algorithm>
#include <cmath>

namespace qel_settings {

Placement place(Scale scale, Size picture, Size window) {
  if (picture.width == 0 || picture.height == 0 || window.width == 0 || window.height == 0) {
    return {};
  }
  const double w = window.width;
  const double h = window.height;
  if (scale == Scale::Stretch) return {w, h, 0, 0};
  double factor = std::min(w / picture.width, h / picture.height);
  if (scale == Scale::Integer) factor = std::max(1.0, std::floor(factor));
  const double width = picture.width * factor;
  const double height = picture.height * factor;
  return {width, height, std::llround((w - width) / 2), std::llround((h - height) / 2)};
}

}  // namespace qel_settings
