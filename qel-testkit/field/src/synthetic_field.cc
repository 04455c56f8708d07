/*
 * Builds a small field in game memory: a walk mesh, a descriptor table, actor records, a camera
 * and some work globals. Callers add grids and drawables first, and place then lays everything out
 * from one address, the mesh first, then the descriptors, then the actors. The globals for the
 * drawable count and the descriptor table are set after the records they refer to. An error in the
 * mesh is held by the mesh and comes out at place, and a failed write stops there with the earlier
 * writes left in memory.
 */
#include "qel_testkit/field/synthetic_field.h"

#include <algorithm>
#include <cstddef>

#include "qel_testkit/field/layout.h"

namespace qel_testkit::field {

namespace {

using qel_core::memory::GameMemory;

// Rounds up to a multiple of four, so 0x1001 becomes 0x1004 and 0x1004 stays.
std::uint32_t aligned(std::uint32_t a) { return (a + 3) & ~3u; }

std::expected<void, std::string> put_u32(GameMemory& memory, std::uint32_t at, std::uint32_t v) {
  if (auto done = memory.write_u32(at, v); !done) return std::unexpected(done.error().message());
  return {};
}

std::expected<void, std::string> put_u16(GameMemory& memory, std::uint32_t at, std::uint16_t v) {
  if (auto done = memory.write_u16(at, v); !done) return std::unexpected(done.error().message());
  return {};
}

ActorRecord actor_of(const DrawableSpec& d) {
  // Starts from a default record and not from after_reset, so the reset values for fields the spec
  // does not name are not applied here.
  ActorRecord a;
  a.flags = d.flags;
  a.layer_flags = d.layer_flags;
  std::copy(d.triangles.begin(), d.triangles.end(), a.triangle);
  a.layer = d.layer;
  a.height = d.height;
  a.contact_radius = d.radius;
  a.place(d.x, d.y, d.z);
  a.heading = d.heading;
  a.heading_goal = d.heading_goal;
  return a;
}

std::expected<void, std::string> place_camera(GameMemory& memory, const CameraSpec& camera) {
  // Three members of the view record are written at their own offsets, which leaves the rest of
  // the record in memory untouched.
  if (auto done = write_record(memory, layout::kView + offsetof(ViewRecord, scaled_world),
                               camera.scaled_world);
      !done) {
    return done;
  }
  if (auto done = put_u32(memory, layout::kView + offsetof(ViewRecord, projection),
                          static_cast<std::uint32_t>(camera.projection));
      !done) {
    return done;
  }
  return put_u16(memory, layout::kView + offsetof(ViewRecord, angle),
                 static_cast<std::uint16_t>(camera.angle));
}

std::expected<void, std::string> place_work(GameMemory& memory, const WorkSpec& w) {
  const std::pair<std::uint32_t, std::uint32_t> words[] = {
      {layout::kWorkControlled, static_cast<std::uint32_t>(w.controlled)},
      {layout::kWorkRandomWindow, static_cast<std::uint32_t>(w.random_window)},
      {layout::kWorkRandomWindow + 4, static_cast<std::uint32_t>(w.random_period)},
      {layout::kWorkRandomWindow + 8, static_cast<std::uint32_t>(w.random_count)},
      {layout::kModeFieldMapId, static_cast<std::uint32_t>(w.map)},
  };
  for (const auto& [at, v] : words) {
    if (auto done = put_u32(memory, at, v); !done) return done;
  }
  for (std::uint32_t k = 0; k < w.random_steps.size(); ++k) {
    if (auto done = put_u16(memory, layout::kWorkRandomSteps + 2 * k, w.random_steps[k]); !done)
      return done;
  }
  if (auto done = put_u16(memory, layout::kWorkOpenWindows, w.open_windows); !done) return done;
  if (auto done = put_u16(memory, layout::kWorkHalfTurn, w.half_turn); !done) return done;
  if (auto done = memory.write_u8(layout::kWorkPartyProcessingMode, w.party_processing_mode);
      !done) {
    return std::unexpected(done.error().message());
  }
  return {};
}

}  // namespace

std::uint8_t SyntheticField::attribute_index(std::uint32_t word) {
  // Equal words share one table entry. This matters because the mesh table adds an entry on every
  // call and holds no more than 256.
  const auto known = attribute_indices_.find(word);
  if (known != attribute_indices_.end()) return known->second;
  return attribute_indices_[word] = mesh_.attribute(word);
}

std::uint16_t SyntheticField::grid(std::uint32_t layer, const CellGrid& g) {
  // The mesh asks for grid corners, not cells, so column runs up to g.columns and row up to
  // g.rows, both included. A height function, if given, takes the place of the flat y.
  const std::uint16_t first =
      mesh_.grid(layer, g.columns, g.rows, [&](std::uint32_t column, std::uint32_t row) {
        return MeshVertex{static_cast<std::int16_t>(g.x0 + g.cell * static_cast<int>(column)),
                          g.height ? g.height(column, row) : g.y,
                          static_cast<std::int16_t>(g.z0 + g.cell * static_cast<int>(row))};
      });
  // For a layer that does not exist the mesh has already recorded an error and added nothing, so
  // there are no triangles to mark below.
  if (layer >= mesh_.layer_count()) return first;
  // Cells are numbered row by row, in the order the mesh adds their triangles, two to a cell. With
  // three columns, cell 4 is column 1 of row 1 and owns triangles first + 8 and first + 9.
  for (std::uint32_t cell = 0; cell < g.columns * g.rows; ++cell) {
    const auto named = g.attributes.find(cell);
    std::uint32_t word = named == g.attributes.end() ? 0 : named->second;
    // The hole bits are added to the cell's own word, so a cell may have both a named attribute
    // and a hole. Cells not named start from word 0.
    if (std::ranges::find(g.holes, cell) != g.holes.end()) word |= kHoleWord;
    const std::uint8_t index = attribute_index(word);
    for (std::uint32_t half = 0; half < 2; ++half) {
      MeshTriangle& t = mesh_.at(layer, first + 2 * cell + half);
      t.attribute = index;
      t.clearance = g.thickness;
    }
  }
  return first;
}

std::uint32_t SyntheticField::drawable(const DrawableSpec& drawable) {
  drawables_.push_back(drawable);
  // The returned index is also the drawable's position in the descriptor table and in
  // PlacedField::actors.
  return static_cast<std::uint32_t>(drawables_.size() - 1);
}

std::expected<PlacedField, std::string> SyntheticField::place(GameMemory& memory,
                                                              std::uint32_t address) {
  PlacedField placed;
  auto mesh = mesh_.place(memory, address);
  if (!mesh) return std::unexpected(mesh.error());
  placed.mesh = *mesh;
  placed.descriptors = aligned(mesh->end);
  // The table has room for all the drawables, with or without an actor, and the actor records
  // follow it without gaps. If the middle one of three has no actor, the third one's record comes
  // directly after the first one's.
  std::uint32_t next = placed.descriptors + layout::kDescriptorSize * drawables_.size();
  for (std::uint32_t i = 0; i < drawables_.size(); ++i) {
    const DrawableSpec& d = drawables_[i];
    DescriptorRecord descriptor;
    // The matrix takes whole units, while the actor's position for the same point is shifted up by
    // 16 bits in ActorRecord::place.
    descriptor.matrix.t[0] = d.x;
    descriptor.matrix.t[1] = d.y;
    descriptor.matrix.t[2] = d.z;
    if (d.has_actor) {
      descriptor.actor = next;
      if (auto done = write_record(memory, next, actor_of(d)); !done)
        return std::unexpected(done.error());
      next += layout::kActorSize;
    }
    // Recorded for drawables without an actor too, so that actors[i] keeps matching drawable i.
    placed.actors.push_back(descriptor.actor);
    if (auto done =
            write_record(memory, placed.descriptors + layout::kDescriptorSize * i, descriptor);
        !done) {
      return std::unexpected(done.error());
    }
  }
  placed.end = next;
  if (auto done =
          put_u32(memory, layout::kViewComponents, static_cast<std::uint32_t>(drawables_.size()));
      !done) {
    return std::unexpected(done.error());
  }
  if (auto done = put_u32(memory, layout::kViewDescriptors, placed.descriptors); !done)
    return std::unexpected(done.error());
  if (auto done = place_camera(memory, camera); !done) return std::unexpected(done.error());
  if (auto done = place_work(memory, work); !done) return std::unexpected(done.error());
  return placed;
}

}  // namespace qel_testkit::field
