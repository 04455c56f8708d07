// The scene records the game program writes into the projection ring in drawing order: the
// camera with the battle stage or the world map's extras, view points, model placements, sprite
// anchors and the backdrop depth.
#include <algorithm>
#include <utility>

#include "qel_gpu/trace.h"

namespace qel_gpu::trace {
namespace {

// Kinds 5 and 10 have no name here; act_on passes over them and over any other kind not listed.
enum Kind : std::uint8_t {
  kModelVertex = 1,
  kSpritePartVertex = 2,
  kSpriteAnchor = 3,
  kBackdropDepth = 4,
  kCameraPart = 6,
  kViewPoint = 7,
  kCameraCommit = 8,
  kStagePart = 9,
  kPlacementPart = 11,
};

// Stage keys of kind-9 entries; 0 to 10 are the combatants.
constexpr std::uint32_t kCombatants = 11;
// Keys 16 and 17 fill the pending Stage. Keys 18 and 19 go to value18 and point19, which
// commit_camera hands on only in mode 2.
constexpr std::uint32_t kPointA = 16;
constexpr std::uint32_t kPointB = 17;
constexpr std::uint32_t kValue18 = 18;
constexpr std::uint32_t kPoint19 = 19;

std::array<float, 3> view_of(const Projection& p) {
  return {static_cast<float>(p.view[0]), static_cast<float>(p.view[1]),
          static_cast<float>(p.view[2])};
}

// The nine floats lie column after column, so column 2 fills elements 6 to 8. The column must be
// below 3; both callers check that first.
void set_column(std::array<float, 9>& columns, std::size_t column, const std::array<float, 3>& v) {
  std::copy(v.begin(), v.end(), columns.begin() + static_cast<std::ptrdiff_t>(3 * column));
}

}  // namespace

// Returns the number of the placement a model or sprite part vertex belongs to, and 0 for all
// other kinds. The words word8 and word12 matter only to a placement's closing entry.
std::uint32_t Recorder::act_on(const Projection& p, std::uint32_t number, std::uint32_t word8,
                               std::uint32_t word12) {
  switch (p.kind) {
    case kModelVertex:
    case kSpritePartVertex:
      return placement_of(p.owner);
    case kSpriteAnchor:
      anchors[p.owner] = number;
      break;
    case kBackdropDepth:
      backdrop_depth = p.sz;
      break;
    case kCameraPart:
      // Owners 0 to 2 are the rotation's columns and 3 the translation; higher owners change
      // nothing.
      if (p.owner < 3) {
        set_column(camera_columns, p.owner, view_of(p));
      } else if (p.owner == 3) {
        camera_translation = view_of(p);
      }
      break;
    case kViewPoint:
      ops.emplace_back(ViewPoint{view_of(p), camera_columns, p.owner});
      break;
    case kCameraCommit:
      commit_camera(p);
      break;
    case kStagePart:
      stage_entry(p);
      break;
    case kPlacementPart:
      place(p, word8, word12);
      break;
    default:
      break;
  }
  return 0;
}

// Owner 0 and an owner not yet placed both give 0. The last answer is kept because runs of
// vertices share an owner, and place() renews it so that a second placement of the same owner is
// not hidden by the old number.
std::uint32_t Recorder::placement_of(std::uint32_t owner) {
  if (owner == 0) {
    return 0;
  }
  if (last_placement && last_placement->first == owner) {
    return last_placement->second;
  }
  const auto found = placements.find(owner);
  if (found == placements.end()) {
    return 0;
  }
  last_placement = *found;
  return found->second;
}

// The pending values are taken out before the mode is looked at, so every commit empties them,
// even one with an unknown mode that adds no camera. Nothing set for one camera can then reach the
// next.
void Recorder::commit_camera(const Projection& p) {
  const std::optional<float> taken18 = std::exchange(value18, std::nullopt);
  std::optional<Stage> taken_stage = std::exchange(stage, std::nullopt);
  const std::optional<std::array<float, 3>> taken19 = std::exchange(point19, std::nullopt);
  Camera camera;
  // The low byte picks the mode and the next byte goes to around: owner 0x0502 gives mode 1 with
  // around 5.
  switch (p.owner & 0xFF) {
    case 1:  // field
      camera.mode = 0;
      break;
    case 2:  // battle
      camera.mode = 1;
      camera.stage = std::move(taken_stage);
      break;
    case 3:  // world map
      camera.mode = 2;
      camera.value18 = taken18.value_or(0.0f);
      camera.point19 = taken19.value_or(std::array<float, 3>{});
      break;
    default:
      return;
  }
  // Rotation and translation are not cleared by a commit, so a camera without new parts repeats
  // the last ones.
  camera.rotation = camera_columns;
  camera.translation = camera_translation;
  camera.focus = view_of(p);
  camera.focus_depth = static_cast<float>(p.sz);
  camera.around = static_cast<std::uint8_t>(p.owner >> 8);
  ops.emplace_back(std::move(camera));
}

void Recorder::stage_entry(const Projection& p) {
  if (p.owner == kValue18) {
    value18 = static_cast<float>(p.view[1]);
    return;
  }
  if (p.owner == kPoint19) {
    point19 = view_of(p);
    return;
  }
  Stage& s = stage ? *stage : stage.emplace();
  if (p.owner == kPointA) {
    s.point_a = view_of(p);
    s.flag_a = p.sz != 0;
  } else if (p.owner == kPointB) {
    s.point_b = view_of(p);
  } else if (p.owner < kCombatants) {
    s.combatants[p.owner] = Combatant{static_cast<float>(p.sz), view_of(p)};
  }
}

// For these entries sz is the part number: 0 to 2 store a column, 3 brings the translation and
// completes the placement with the columns stored so far.
void Recorder::place(const Projection& p, std::uint32_t word8, std::uint32_t word12) {
  if (p.sz < 3) {
    set_column(placement_columns, p.sz, view_of(p));
    return;
  }
  if (p.sz != 3) {
    return;
  }
  placement_counter += 1;
  // After the counter wraps, 0 is skipped because placement_of returns it for no placement.
  if (placement_counter == 0) {
    placement_counter = 1;
  }
  placements[p.owner] = placement_counter;
  last_placement = std::pair{p.owner, placement_counter};
  ops.emplace_back(
      Placement{placement_counter, p.owner, word8, word12, placement_columns, view_of(p)});
}

}  // namespace qel_gpu::trace
