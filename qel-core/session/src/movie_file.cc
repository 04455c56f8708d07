// A movie file's length as the drive reads it from the disc in it.
#include "qel_core/session/movie_file.h"

namespace qel_core::movie {

std::expected<std::uint16_t, std::string> last_frame(runtime::CdPort* cd, std::uint32_t movie,
                                                     std::uint32_t group) {
  using qel_disc::source::Error;
  if (!cd) return kDefaultLastFrame;
  const auto last = cd->movie_last_frame(group, movie);
  if (!last) {
    if (last.error().kind == Error::Kind::kNotReady) {
      return std::unexpected(std::string("The disc is still being read; try again."));
    }
    return std::unexpected("The movie's length could not be read: " + last.error().message());
  }
  return last->value_or(kDefaultLastFrame);
}

}  // namespace qel_core::movie
