// The arena view test module's entry: the heap, the screen, the fighters, the rig and its layer,
// the frame's drawing (public and body), the stage phase, the ground routines and the mesh
// routines one by one, with the coprocessor loads they expect.
#include "arena/actor.h"
#include "arena/effects.h"
#include "arena/scene.h"
#include "arena/stage.h"
#include "arena_view_ids.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace arena_view_test;

namespace {
// Reads argument k from the words the host wrote at kArgs. The export's own last three parameters
// are ignored.
u32 arg(u32 k) { return at<u32>(kArgs + 4 * k); }
s32 sarg(u32 k) { return static_cast<s32>(arg(k)); }
constexpr u32 kNclip = 0x1400006;
}  // namespace

// Runs one routine per call and returns its result, or 0 where there is none. An unknown entry
// gives 0xFFFFFFFF. Coprocessor registers and module memory carry over from call to call, so some
// entries depend on an earlier one.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      return heap_alloc(arg(0), sarg(1));
    case kSetScreen:
      // InitGeom resets the geometry state, so the offset and screen distance have to follow it.
      InitGeom();
      SetGeomOffset(sarg(0), sarg(1));
      SetGeomScreen(sarg(2));
      return 0;
    case kInitFighter:
      arena_actor_init_from_model_file(arg(0), arg(1), arg(2));
      return 0;
    case kPlace:
      arena_actor_place_model(arg(0));
      return 0;
    case kAllocLayer:
      return arena_display_alloc_layer(sarg(0));
    case kAllocRig:
      return arena_node_alloc_light_rig(arg(0));
    case kDrawArena:
      arena_view_draw_arena(arg(0));
      return 0;
    case kDrawBody:
      // Calls the body directly, where kDrawArena goes through the public name. The suite's
      // frame() uses this one by default, while kBenchFrame times the public one.
      qel_original_arena_view_draw_arena(arg(0));
      return 0;
    case kStartLayer:
      arena_display_start_layer(arg(0));
      return 0;
    case kAimRig:
      arena_node_aim_rig_camera(arg(0));
      return 0;
    case kDrawStage:
      arena_view_draw_stage(arg(0));
      return 0;
    case kLoadView:
      // Leaves the matrix in the coprocessor, where a later kProject3 uses it.
      qel_gte_SetRotMatrix(arg(0));
      qel_gte_SetTransMatrix(arg(0));
      return 0;
    case kProject3:
      // The order matters: rtpt projects the three loaded vertices and nclip then works on the
      // screen points it left. MAC0 comes back as raw bits, so the host has to read it as signed;
      // above zero means the triangle faces the viewer.
      qel_gte_ldv3(arg(0), arg(1), arg(2));
      qel_gte_rtpt();
      qel_gte_execute(kNclip);
      return static_cast<u32>(gte::data(gte::MAC0));
    case kGroundPacket:
      qel_ground_packet(arg(0), arg(1), static_cast<u16>(arg(2)), arg(3), arg(4), arg(5), arg(6));
      return 0;
    case kGroundSliver:
      qel_ground_sliver(arg(0), arg(1), static_cast<u16>(arg(2)), arg(3), arg(4), arg(5), arg(6));
      return 0;
    case kLoadRgbc:
      // Passes the address of the argument area itself, so the colour is the first argument word
      // and not a pointer to one.
      qel_gte_ldrgb(kArgs);
      return 0;
    case kFaceVectors:
      qel_mesh_face_vectors(arg(0), arg(1), arg(2), sarg(3));
      // Data registers 0 to 5 hold the three input vectors, x and y packed in one word and z in
      // the next. They are copied out so the host can read them from memory.
      for (u32 k = 0; k < 6; k++) at<s32>(kVectorsOut + 4 * k) = gte::data(gte::VXY0 + k);
      return 0;
    case kMeshLink:
      qel_mesh_link(arg(0), arg(1), arg(2), arg(3), sarg(4));
      return 0;
    case kScaleVector:
      qel_scale_vector(arg(0), arg(1), sarg(2));
      return 0;
    case kModelNode: {
      // Allocates a model, attaches it to the node in argument 0, then initialises it from
      // argument 1. The model's address is returned, as the host has no other way to learn it from
      // this call.
      const u32 md = arena_node_alloc_model();
      arena_node_set_model(arg(0), md);
      arena_node_init_model(md, arg(1));
      return md;
    }
    case kNodeAlloc:
      return arena_node_alloc();
    case kAddChild:
      arena_node_add_child(arg(0), arg(1));
      return 0;
    case kCopyInstances:
      return arena_node_copy_subtree_as_instances(arg(0), arg(1));
    case kDrawTree:
      arena_node_draw_tree(arg(0));
      return 0;
    case kDrawInstances:
      arena_node_draw_instances(arg(0));
      return 0;
    case kClearOt:
      ClearOTagR(arg(0), sarg(1));
      return 0;
    case kSetFarColor:
      SetFarColor(sarg(0), sarg(1), sarg(2));
      return 0;
    case kBenchFrame:
      // Draws argument 1 frames, taking the display buffers in turn from buffer 0: three frames
      // use 0, 1, 0. A count of 1 therefore always draws into buffer 0.
      for (u32 k = 0; k < arg(1); k++) {
        at<u8>(arena::kBufferIndex) = static_cast<u8>(k & 1);
        at<u32>(arena::kOrderTable) = arena::display_buffer(k & 1) + 112;
        // A table of one entry holds just the end mark, so each frame begins with an empty list at
        // its root word.
        ClearOTagR(arena::display_buffer(k & 1) + 112, 1);
        arena_view_draw_arena(arg(0));
      }
      return 0;
    case kRelocateGroup:
      return static_cast<u32>(model_relocate_group(arg(0)));
    case kSpawnEffects: {
      using namespace arena;
      // Each call allocates new tables and frees none, so run this once per module.
      at<u32>(kGroundParticles) = heap_alloc(kGroundParticleCount * sizeof(SceneCell10), 0);
      for (u32 b = 0; b < 2; b++) {
        const u32 tiles = heap_alloc(kGroundParticleCount * sizeof(Tile1), 0);
        at<u32>(kGroundParticleTiles + 4 * b) = tiles;
        for (u32 k = 0; k < kGroundParticleCount; k++) {
          // A tile is 12 bytes: this tag, whose top byte says two words follow, then the colour
          // with its command byte, then the position, which is not filled in here.
          folded<u32>(tiles + 12 * k) = 2u << 24;
          folded<u32>(tiles + 12 * k + 4) = 0x688050F0;
        }
      }
      // Clears every slot before the spawns below, so nothing left in the heap block can pass for
      // a particle.
      for (u32 k = 0; k < kGroundParticleCount * sizeof(SceneCell10); k += 2) {
        folded<u16>(at<u32>(kGroundParticles) + k) = 0;
      }
      for (u32 k = 0; k < kLineCount; k++) {
        SceneLine& l = at<SceneLine>(kEffectLines + k * sizeof(SceneLine));
        // Three words follow the tag: colour with the line command 0x40, then the two end points.
        l.tag = 3u << 24;
        l.code = 0x40;
      }
      arena_effect_spawn_ground_particles(kFirstActor);
      arena_effect_spawn_ground_particles(kSecondActor);
      at<s32>(kQueuedLineCount) = 0;
      // Forty lines, each 20 units further along x: the first runs from 16000 to 16300, the last
      // from 16780 to 17080.
      for (s32 k = 0; k < 40; k++) {
        const VECTOR from = {16000 + 20 * k, -600, 16256, 0}, to = {16300 + 20 * k, -200, 16100, 0};
        const u32 colour = 0x00FFC080;
        arena_effect_queue_line(address_of(&from), address_of(&to), address_of(&colour));
      }
      // The lines were only queued so far, and the latched count is read after this step. The
      // frame benchmark checks that it is 40.
      arena_effect_advance_frame();
      return static_cast<u32>(at<s32>(kLatchedLineCount));
    }
    case kBenchGround:
      // Every pass draws with the same view matrix, and the order table is not cleared in between.
      for (u32 k = 0; k < arg(1); k++) arena_view_draw_stage(arg(0));
      return 0;
  }
  return 0xFFFFFFFF;
}
