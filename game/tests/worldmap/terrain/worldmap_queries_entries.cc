// The world-map terrain test module's entries for the terrain queries, the move probe, the mesh
// faces, the actor slots, the ground steps and the heading functions; a batch runs every query
// of a list of points at once, and the probe's scratchpad starts each time at the sentinels.
#include "sprite/sprite.h"
#include "worldmap/worldmap.h"
#include "worldmap_queries_ids.h"

using namespace worldmap_queries_test;

namespace {

using namespace worldmap;

// An entry takes three words, so arguments beyond those are read from this array; the caller must
// write them before the call.
u32 probe_arg(u32 i) { return at<u32>(kProbeArgs + 4 * i); }

// Marks the places the probe may write, so that a value left as it was can be told from a result.
// For the target and the first and second points only y is marked; their x and z keep what an
// earlier probe left.
void set_sentinels(QueryOutput& out) {
  for (s32& w : out.slide) w = static_cast<s32>(kSlideSentinel);
  at<VECTOR>(kProbeTarget).vy = static_cast<s32>(kTargetYSentinel);
  at<VECTOR>(kProbeBlockingPoint) = {static_cast<s32>(kBlockingSentinel),
                                     static_cast<s32>(kBlockingSentinel),
                                     static_cast<s32>(kBlockingSentinel), 0};
  at<VECTOR>(kProbeFirstPoint).vy = static_cast<s32>(kFirstYSentinel);
  at<VECTOR>(kProbeSecondPoint).vy = static_cast<s32>(kSecondYSentinel);
}

void copy3(s32 (&out)[3], const VECTOR& v) {
  out[0] = v.vx;
  out[1] = v.vy;
  out[2] = v.vz;
}

// Runs the plain lookups first and sets the sentinels just before the probe, so what is copied out
// afterwards comes from the probe alone. The copies must be made here, because the next query of a
// batch marks the same scratchpad points again.
void query(const QueryInput& in, QueryOutput& out) {
  const u32 position = address_of(in.position);
  const s32 x = in.position[0], z = in.position[2];
  out.cell = worldmap_terrain_get_cell(x, z);
  out.attribute = worldmap_terrain_get_attribute(position);
  out.layer = worldmap_terrain_get_layer(position);
  out.height = worldmap_terrain_get_height(x, z);
  worldmap_terrain_get_normal(address_of(out.normal), x, z);
  out.wave = worldmap_terrain_get_wave_height(x, z);
  set_sentinels(out);
  out.probe =
      worldmap_terrain_probe_slide(position, address_of(in.direction), address_of(out.slide),
                                   in.step, static_cast<s16>(in.mode));
  copy3(out.target, at<VECTOR>(kProbeTarget));
  copy3(out.blocking, at<VECTOR>(kProbeBlockingPoint));
}

void query_batch(u32 count, u32 inputs, u32 outputs) {
  // A count above the batch size is cut to it without notice, and outputs past the last query stay
  // as they were.
  for (u32 k = 0; k < count && k < kBatch; k++) {
    query(at<QueryInput>(inputs + sizeof(QueryInput) * k),
          at<QueryOutput>(outputs + sizeof(QueryOutput) * k));
  }
}

// Unlike the batch, the count may exceed the number of inputs: the index wraps, so input 0 follows
// the last one. No sentinels are set and nothing is copied, which leaves little but the two
// terrain calls in the measured time, and the sum uses every result.
s32 bench_probe(u32 count, u32 inputs) {
  s32 sum = 0;
  for (u32 k = 0; k < count; k++) {
    QueryInput& in = at<QueryInput>(inputs + sizeof(QueryInput) * (k % kBatch));
    sum += worldmap_terrain_get_height(in.position[0], in.position[2]);
    VECTOR slide{};
    sum += worldmap_terrain_probe_slide(address_of(in.position), address_of(in.direction),
                                        address_of(&slide), in.step, static_cast<s16>(in.mode));
  }
  return sum;
}

}  // namespace

// Every argument and result crosses as a 32-bit word. Entries without a result return 0, so a
// caller sees their effect only in the module's memory.
u32 worldmap_queries_entry(u32 entry, u32 a, u32 b, u32 c) {
  // The signed views keep the same bits, so a caller passes -1 as 0xFFFFFFFF.
  const s32 sa = static_cast<s32>(a), sb = static_cast<s32>(b), sc = static_cast<s32>(c);
  switch (entry) {
    case kGetCell:
      return worldmap_terrain_get_cell(sa, sb);
    case kGetAttribute:
      return static_cast<u32>(static_cast<s32>(worldmap_terrain_get_attribute(a)));
    case kGetLayer:
      return static_cast<u32>(worldmap_terrain_get_layer(a));
    case kCanEnter:
      return static_cast<u32>(static_cast<s32>(worldmap_terrain_can_mode_enter_layer(sa, sb)));
    case kGetHeight:
      return static_cast<u32>(worldmap_terrain_get_height(sa, sb));
    case kGetNormal:
      // The output address comes first and the coordinates after it, whereas the height lookup
      // takes x and z alone.
      worldmap_terrain_get_normal(a, sb, sc);
      return 0;
    case kGetWaveHeight:
      return static_cast<u32>(worldmap_terrain_get_wave_height(sa, sb));
    case kSetHeightOnPlane:
      worldmap_set_height_on_plane(a, b, c);
      return 0;
    case kProbeSlide:
      // The step and the mode come from argument words 0 and 1, the mode cut to its low 16 bits.
      // This entry sets no sentinels; a caller that wants them must write them itself.
      return static_cast<u32>(worldmap_terrain_probe_slide(a, b, c, static_cast<s32>(probe_arg(0)),
                                                           static_cast<s16>(probe_arg(1))));
    case kStepNegX:
      return static_cast<u32>(worldmap_terrain_step_boundary_neg_x(a, b, sc));
    case kStepPlusX:
      return static_cast<u32>(worldmap_terrain_step_boundary_plus_x(a, b, sc));
    case kStepNegZ:
      return static_cast<u32>(worldmap_terrain_step_boundary_neg_z(a, b, sc));
    case kStepPlusZ:
      return static_cast<u32>(worldmap_terrain_step_boundary_plus_z(a, b, sc));
    case kMeshCrossed:
      return static_cast<u32>(worldmap_mesh_is_face_plane_crossed(sa, sb));
    case kMeshProject:
      worldmap_mesh_project_onto_face(sa, sb);
      return 0;
    case kQueryBatch:
      query_batch(a, b, c);
      return 0;
    case kAllocSlots:
      worldmap_actor_alloc_slots();
      // The global is read after the allocation, so the caller gets the new table's address.
      return cell(worldmap_actor_slots);
    case kFreeSlots:
      worldmap_actor_free_slots();
      return 0;
    case kSpawn:
      worldmap_actor_spawn(a, b);
      return 0;
    case kSetKind:
      worldmap_actor_set_kind(a, sb);
      return 0;
    case kRequest:
      return static_cast<u32>(worldmap_actor_request(sa, sb));
    case kRunAll:
      // Runs a whole number of passes in one call, so a benchmark spreads the cost of entering the
      // module over them; a count of 0 runs none.
      for (u32 k = 0; k < a; k++) worldmap_actor_run_all();
      return 0;
    case kCreateSprite:
      return sprite_create(a, 0, 480, 512, 0);
    case kStepToTarget:
      return static_cast<u32>(worldmap_actor_step_to_target(a));
    case kEmitOnLayer3:
      worldmap_actor_emit_on_layer3(sa, b);
      return 0;
    case kHeadingTo:
      worldmap_get_heading_to(a, b, c, probe_arg(0));
      return 0;
    case kGroundDistance:
      return static_cast<u32>(worldmap_get_ground_distance(a, b));
    case kOrient:
      worldmap_orient_to_direction(a, b, c);
      return 0;
    case kMatrixAngles:
      worldmap_get_matrix_angles(a, b);
      return 0;
    case kBenchProbe:
      return static_cast<u32>(bench_probe(a, b));
    case kFollowStart:
      return worldmap_camera_follow_start(a);
    case kFollowUpdate:
      return worldmap_camera_follow_update(a);
    case kOrbitStart:
      return worldmap_camera_orbit_start(a);
    case kOrbitUpdate:
      return worldmap_camera_orbit_update(a);
    case kPickPitch:
      return static_cast<u32>(worldmap_camera_pick_pitch(sa, b, c));
    case kPlaceOrbit:
      worldmap_camera_place_orbit(sa, b);
      return 0;
    case kBuildFromAngles:
      // The two build entries take no arguments, so whatever they work from must already be in the
      // module's memory.
      worldmap_camera_build_from_angles();
      return 0;
    case kBuildLookAt:
      worldmap_camera_build_look_at();
      return 0;
    case kEaseAngle:
      worldmap_camera_ease_angle(a);
      return 0;
    case kEaseDistance:
      worldmap_camera_ease_distance(a);
      return 0;
    case kEasePosition:
      worldmap_camera_ease_position(a);
      return 0;
    case kViewCenterStart:
      return worldmap_view_center_start(a);
    case kViewCenterUpdate:
      return worldmap_view_center_update(a);
    case kAllocPackets:
      worldmap_terrain_alloc_packets();
      return 0;
    case kCullNormals:
      worldmap_terrain_compute_cull_normals();
      return 0;
    case kClassifyQuad:
      // The fourth argument is argument word 0, the same word the heading, the probe's step and
      // the quarter drawing use, so it must be written anew before each of these.
      return static_cast<u32>(worldmap_terrain_classify_quad(a, b, c, probe_arg(0)));
    case kClassifyBlocks:
      worldmap_terrain_classify_blocks();
      return 0;
    case kDrawTerrain:
      worldmap_terrain_draw(a, b);
      return 0;
    case kBenchTerrain:
      for (u32 f = 0; f < a; f++) {
        // Cleared every frame, so after 20 frames the count is the last frame's, not the sum of
        // all.
        at<u32>(kTriangleCount) = 0;
        // The blocks are classified again before each drawing, so a measured frame holds both
        // steps.
        worldmap_terrain_classify_blocks();
        worldmap_terrain_draw(b, c);
      }
      // This is the packet count as the last frame left it; with no frames it is whatever was
      // there before the call.
      return cell(worldmap_terrain_packet_count);
    case kDrawQuarter:
      worldmap_terrain_build_and_draw_quarter(a, b, c, probe_arg(0));
      return 0;
  }
  // An unknown entry gives all ones, which a signed result of -1 would also give.
  return 0xFFFFFFFF;
}
