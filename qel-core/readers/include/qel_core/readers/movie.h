#pragma once

// The running movie as the game's own globals describe it: which player shows it, the frame on
// screen and whether a button press now would end it. Nothing is kept; every call reads afresh.

#include <cstdint>
#include <optional>

#include "qel_core/json/json.h"
#include "qel_core/memory/memory.h"

namespace qel_core::movie {

enum class Kind : std::uint8_t { Field, Window, Mode };

struct Movie {
  Kind kind = Kind::Mode;
  std::int32_t frame = 0;
  bool ends_on_press = false;
  bool operator==(const Movie&) const = default;
};

inline constexpr std::uint32_t kMovieMode = 6;
inline constexpr std::uint32_t kKernelMenuMode = 0;
inline constexpr std::uint32_t kFieldMode = 1;

// The movie of the current mode (none when no mode is known yet): the movie mode's player or a
// field's movie; none in every other mode, while no player runs, or when a read fails.
std::optional<Movie> movie(memory::GameMemory& memory, std::optional<std::uint32_t> mode);

// {"ends_on_press", "frame", "kind"} with kind "field", "window" or "mode"; null for no movie.
json::Value to_json(const std::optional<Movie>& movie);

}  // namespace qel_core::movie
