// A subtitle line's timing and its text's picture.
#include "qel_core/text/subtitles/line.h"

namespace qel_core::subtitles {

std::string Line::name() const {
  return std::to_string(disc) + "." + std::to_string(file) + "." + std::to_string(n);
}

}  // namespace qel_core::subtitles
