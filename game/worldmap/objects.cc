// The area's placed objects: the placement list turned into object records with their model
// packets built in both display buffers, drawn each frame at half scale relative to the camera
// (following their parents and the world's wrap-around), and the widened view's pass that
// reveals the objects whose origin falls just off the picture.
#include "gte/gte.h"
#include "hooks/reveals.h"
#include "hooks/scene.h"
#include "models/models.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/system.h"
#include "worldmap/saved_gte.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr u32 kPlacementBytes = 16;
constexpr u32 kMeshTableHeader = 4;
constexpr s32 kHiddenObject = 4;  // hidden when the list has five or more
constexpr s32 kDepthLimit = 3455;
constexpr s16 kHalfScale = 2048;
constexpr u32 kProjectionError = 0x80000000;
constexpr s32 kPictureHeight = 216;
constexpr u32 kMarkerType = 9;  // vertex 0 of a point record
constexpr u32 kCameraGroundKind = 19;
constexpr u32 kCameraHeightKind = 18;
constexpr u32 kHeightWideView = 0x02;
constexpr s32 kBlockTableLast = 255;
constexpr s32 kDrawModeEntries = 10;

struct Placement {
  s16 model_index, draw_mode_index, x, y, z;
  SVECTOR rotation;  // three angles; the fourth halfword is the next entry's
};

s16& object_count() { return at<s16>(worldmap_object_count); }
u32 object_address(s32 i) {
  return cell(worldmap_objects) + sizeof(SceneObject) * static_cast<u32>(i);
}
SceneObject& object(s32 i) { return folded<SceneObject>(object_address(i)); }
const SpriteModel& model_of(const SceneObject& o) { return folded<SpriteModel>(o.model); }
u32 mesh_entry(s32 model_index) {
  return cell(worldmap_object_meshes) + 4 * static_cast<u32>(model_index);
}

// The heights of a cell's four corners as raw steps, its split bit.
s32 corner(u32 c) { return static_cast<s8>(folded<u32>(c) & 0xFF); }

// The placement's model and draw mode lie in their tables: an entry that does not is disc data
// gone wrong, and its object is built without a model (never drawn, probed or freed).
bool in_tables(const Placement& p, s32 models) {
  return p.model_index >= 0 && p.model_index < models && p.draw_mode_index >= 0 &&
         p.draw_mode_index < kDrawModeEntries;
}
bool drawable(const SceneObject& o) {
  return o.hidden == 0 && o.model != 0 && o.draw_mode_index >= 0 &&
         o.draw_mode_index < kDrawModeEntries;
}
s16 draw_mode(const SceneObject& o) {
  return at<s16>(worldmap_object_draw_modes + 2 * static_cast<u32>(o.draw_mode_index));
}

bool records_on() { return at<u32>(scene::kRecordingFlag) != 0 && !scene::capturing(); }

// The object's placement in the world, its parents applied nearest first, then offset from the
// camera the short way round and halved, composed with the camera and loaded. Each parent's
// translation is refreshed from its position before use. A chain longer than the object count
// has a cycle, which the links never make; it is cut there rather than followed for ever.
void load_object_view(const SceneObject& o, s32 cx, s32 cz) {
  MATRIX m = o.matrix;
  m.t[0] = o.x;
  m.t[1] = o.y;
  m.t[2] = -o.z;
  s32 steps = object_count();
  for (u32 p = o.parent; p != 0 && steps > 0; steps--) {
    qel_loop_poll();
    SceneObject& parent = folded<SceneObject>(p);
    parent.matrix.t[0] = parent.x;
    parent.matrix.t[1] = parent.y;
    parent.matrix.t[2] = -parent.z;
    MATRIX out{};
    CompMatrix(address_of(&parent.matrix), address_of(&m), address_of(&out));
    m = out;
    p = parent.parent;
  }
  VECTOR d{m.t[0] - cx, 0, -cz - m.t[2], 0};
  worldmap_wrap_world_offset(address_of(&d));
  m.t[0] = d.vx;
  m.t[2] = -d.vz;
  VECTOR half{kHalfScale, kHalfScale, kHalfScale, 0};
  ScaleMatrix(address_of(&m), address_of(&half));
  MATRIX w{};
  CompMatrix(worldmap_camera_matrix, address_of(&m), address_of(&w));
  set_rotation(address_of(&w));
  qel_gte_SetTransMatrix(address_of(&w));
}

// The origin's screen depth (not the ordering-table index) and the coprocessor's flags.
struct Projected {
  s32 depth;
  u32 flag;
};
Projected project_origin() {
  SVECTOR zero{};
  s32 sxy = 0, p = 0, flag = 0;
  RotTransPers(address_of(&zero), address_of(&sxy), address_of(&p), address_of(&flag));
  return {gte::data(gte::SZ3), static_cast<u32>(flag)};
}

s32 largest_extent(const SpriteModel& m) {
  const s32 x = m.box_max.vx - m.box_min.vx, y = m.box_max.vy - m.box_min.vy,
            z = m.box_max.vz - m.box_min.vz;
  const s32 xy = x > y ? x : y;
  return xy > z ? xy : z;
}

void camera_records(s32 cx, s32 cz) {
  const Camera& camera = at<Camera>(worldmap_camera);
  scene::write_marker(0, kMarkerType, kCameraGroundKind, cx, 0, -cz);
  const WideViewSettings& w = scene::wide_view();
  const s32 x = camera.target.vx, z = camera.target.vz;
  if (w.reach != 0 && (w.around & kHeightWideView) != 0 && x >= 0 && z >= 0) {
    const s32 b = (x >> 23) + blocks_x() * (z >> 23);
    if (b <= kBlockTableLast && in_block_table(b) && block_buffer(b) != 0) {
      scene::write_marker(0, kMarkerType, kCameraHeightKind, 0,
                          worldmap_objects_ground_height(x, z), 0);
    }
  }
  qel_present_camera(worldmap_camera_matrix, 0, camera.target.vy >> 12, 0, 3);
}

void reveal_pass(s32 cx, s32 cz, u32 ot) {
  const WideViewSettings& w = scene::wide_view();
  if (w.reach == 0 || scene::capturing() || (w.pull_back == 0 && w.around == 0)) return;
  SavedGte saved;
  save_gte(saved);
  const u32 buffer = static_cast<u32>(word(worldmap_display_buffer_index)) & 1;
  for (s32 i = 0; i < object_count(); i++) {
    qel_loop_poll();
    const SceneObject& o = object(i);
    if (!drawable(o)) continue;
    load_object_view(o, cx, cz);
    if ((project_origin().flag & kProjectionError) == 0) continue;
    const ProjectionEntry& newest = scene::projection(scene::projection_count() - 1);
    if (newest.view_z > kDepthLimit) continue;
    if (qel_present_square_visible(newest.view_x, newest.view_y, newest.view_z,
                                   largest_extent(model_of(o)), kPictureHeight, 0, 0) == 0) {
      continue;
    }
    SavedGte state;
    save_gte(state);
    qel_reveal_model(o.model, o.packets[buffer], ot, static_cast<u32>(draw_mode(o)),
                     address_of(&state.registers[0]));
  }
  restore_gte(saved);
}

}  // namespace

extern "C" {

void worldmap_objects_build() {
  at<s16>(worldmap_object_model_count) =
      static_cast<s16>(model_relocate_group(cell(worldmap_object_models)));
  const s32 models = at<s16>(worldmap_object_model_count);
  const u32 table = cell(worldmap_object_meshes);
  cell(worldmap_object_meshes) = table + kMeshTableHeader;
  for (s32 m = 0; m < models; m++) {
    qel_loop_poll();
    cell(mesh_entry(m)) += table;
  }
  // Each mesh record's vertex offset becomes an address here, once per model, however many
  // objects share it.
  for (s32 m = 0; m < models; m++) {
    qel_loop_poll();
    const u32 mesh = cell(mesh_entry(m));
    folded<u32>(mesh + 4) += mesh;
  }
  const u32 list = cell(worldmap_object_placement_list);
  // A negative count places nothing.
  const s16 count = folded<s16>(list) < 0 ? 0 : folded<s16>(list);
  object_count() = count;
  cell(worldmap_objects) = heap_alloc(sizeof(SceneObject) * static_cast<u32>(count), 0);
  SetColorMatrix(worldmap_light_color_matrix);
  SetLightMatrix(worldmap_light_direction_matrix);
  for (s32 i = 0; i < count; i++) {
    qel_loop_poll();
    const Placement& p = folded<Placement>(list + 2 + kPlacementBytes * static_cast<u32>(i));
    SceneObject& o = object(i);
    o.hidden = 0;
    o.model_index = p.model_index;
    o.draw_mode_index = p.draw_mode_index;
    o.x = p.x;
    o.y = p.y;
    o.z = -p.z;
    o.rotation = {p.rotation.vx, p.rotation.vy, p.rotation.vz, 0};
    RotMatrixYXZ(address_of(&o.rotation), address_of(&o.matrix));
    o.parent = 0;
    if (!in_tables(p, models)) {
      o.hidden = 1;
      o.model = 0;
      o.mesh = 0;
      o.packets[0] = o.packets[1] = 0;
      continue;
    }
    o.model = cell(worldmap_object_models) + __builtin_offsetof(ModelGroup, models) +
              sizeof(SpriteModel) * static_cast<u32>(p.model_index);
    model_alloc_packet_buffers(o.model, address_of(&o.packets[0]), address_of(&o.packets[1]));
    model_build_packets(o.model, o.packets[0], 1);
    libc_memcpy(o.packets[1], o.packets[0], model_of(o).packet_size);
    o.mesh = cell(mesh_entry(p.model_index));
  }
  at<s32>(models::kOtDepthShift) = 2;
  at<s32>(worldmap_walker_face) = -1;
  at<s32>(worldmap_walker_object) = -1;
  if (count > kHiddenObject) object(kHiddenObject).hidden = 1;
}

void worldmap_objects_draw() {
  at<s32>(models::kBoxTestMode) = 3;
  at<s32>(models::kSubmittedPrimitiveCount) = 0;
  at<s32>(models::kDrawnPrimitiveCount) = 0;
  const Camera& camera = at<Camera>(worldmap_camera);
  const s32 cx = camera.target.vx >> 12, cz = camera.target.vz >> 12;
  const u32 buffer = static_cast<u32>(word(worldmap_display_buffer_index)) & 1;
  const u32 ot =
      folded<DisplayBuffer>(worldmap_display_buffers + sizeof(DisplayBuffer) * buffer).ot;
  for (s32 i = 0; i < object_count(); i++) {
    qel_loop_poll();
    const SceneObject& o = object(i);
    if (!drawable(o)) continue;
    load_object_view(o, cx, cz);
    const Projected p = project_origin();
    if ((p.flag & kProjectionError) != 0 || p.depth > kDepthLimit) continue;
    model_draw_sprite_model(o.model, o.packets[buffer], ot, draw_mode(o));
  }
  if (records_on()) camera_records(cx, cz);
  reveal_pass(cx, cz, ot);
}

void worldmap_objects_free() {
  for (s32 i = 0; i < object_count(); i++) {
    qel_loop_poll();
    if (object(i).model == 0) continue;
    heap_free(object(i).packets[0]);
    model_free_owned_block(object(i).model);
  }
  heap_free(cell(worldmap_objects));
}

// Both must be objects of the array: a child past it would be written into the heap beyond,
// and a parent past it would give the child memory that holds no object to follow.
void worldmap_objects_link(s32 parent, s32 child) {
  SceneObject* c = object_or_null(child);
  if (c == nullptr || object_or_null(parent) == nullptr) return;
  c->parent = object_address(parent);
}

s32 worldmap_objects_ground_height(s32 x, s32 z) {
  const u32 c = worldmap_terrain_get_cell(x, z);
  const s32 h00 = corner(c), h10 = corner(c + 4), h01 = corner(c + kCellRowBytes),
            h11 = corner(c + kCellRowBytes + 4);
  const s32 fx = (x >> 3) & 0xFFFF, fz = (z >> 3) & 0xFFFF;
  s32 v;
  if (((folded<u32>(c) >> 15) & 1) != 0) {
    v = fx < fz ? h00 * 65536 + (h01 - h00) * fz + (h11 - h01) * fx
                : h00 * 65536 + (h10 - h00) * fx + (h11 - h10) * fz;
  } else {
    v = fx + fz < 65536 ? h00 * 65536 + (h01 - h00) * fz + (h10 - h00) * fx
                        : (h01 + h10 - h11) * 65536 + (h11 - h01) * fx + (h11 - h10) * fz;
  }
  return v / 8192;
}

}  // extern "C"
