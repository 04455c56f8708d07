#pragma once

// SVG path data: M, L, H, V, C, S, Q, T, A and Z with their relative forms, turned into moves,
// lines, cubic curves and closes in absolute coordinates (arcs and quadratics become cubics).

#include <optional>
#include <string_view>
#include <vector>

#include "qel_toolkit/types.h"

namespace qel_toolkit {

enum class PathVerb { Move, Line, Cubic, Close };

struct PathCommand {
  PathVerb verb = PathVerb::Move;
  Point points[3];  // Move and Line use the first; Cubic: two controls and the end
};

struct PathData {
  std::vector<PathCommand> commands;
  std::optional<Error> error;  // what stopped the parse; the commands before it still draw
};

// Longer data is refused whole; a path of more commands is cut there.
inline constexpr std::size_t kMaxPathText = 1 << 20;
inline constexpr std::size_t kMaxPathCommands = 1 << 16;

PathData parse_path(std::string_view text);

}  // namespace qel_toolkit
