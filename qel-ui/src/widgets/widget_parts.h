#pragma once

// Small rules the panel's widgets share.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "qel_toolkit/model.h"
#include "qel_toolkit/property.h"

namespace qel_ui::widgets {

// The number of options, 0 when no list is set; tracked.
inline int option_count(const qel_toolkit::Property<qel_toolkit::ModelPtr<std::string>>& options) {
  auto list = options.get();
  if (!list) return 0;
  return static_cast<int>(std::min<std::size_t>(list->size(), std::numeric_limits<int>::max()));
}

// index + by, held within the int range instead of overflowing.
inline int saturated_step(int index, int by) {
  std::int64_t next = std::int64_t{index} + by;
  return static_cast<int>(std::clamp<std::int64_t>(next, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

}  // namespace qel_ui::widgets
