// The models test module's entry: one case per routine under test, its arguments from the
// argument words.
#include "dispatch/dispatchers.h"
#include "gte/gte.h"
#include "models/models.h"
#include "models_ids.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace models_test;

namespace {

// Runs one routine under test per call: qel_test picks one of four switch functions by the range
// the entry id falls in, and that switch reads its arguments and makes the call. Arguments come
// from the words at kArgs, which the caller must fill first. Cases without a result return 0, and
// an id that no case matches gives 0xFFFFFFFF. What one entry leaves in globals, the heap or the
// coprocessor stays for the next, so tests build up state over several calls.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
// The same word read as signed: 0xFFFFFFFF gives -1 here.
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

u32 relocation(u32 entry) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      return heap_alloc(arg(0), heap::kFirstFit);
    case kHeapBlockSize:
      return static_cast<u32>(heap_get_block_size(arg(0)));
    case kRelocateGroup:
      return static_cast<u32>(model_relocate_group(arg(0)));
    case kRelocateSpriteModel:
      model_relocate_sprite_model(arg(0));
      return 0;
    case kUnrelocateGroup:
      model_unrelocate_group(arg(0));
      return 0;
    case kTrimGroup:
      model_trim_group(arg(0));
      return 0;
    case kFreeOwnedBlock:
      model_free_owned_block(arg(0));
      return 0;
  }
  // Reached only by an id without a case above; a routine whose signed result is -1 returns the
  // same word.
  return 0xFFFFFFFF;
}

u32 packets(u32 entry) {
  switch (entry) {
    case kAllocPacketBuffers:
      model_alloc_packet_buffers(arg(0), arg(1), arg(2));
      return 0;
    case kBuildPackets:
      model_build_packets(arg(0), arg(1), sarg(2));
      return 0;
    case kSetTpageOverride:
      model_set_tpage_override(sarg(0), sarg(1));
      return 0;
    case kSetClutOverride:
      model_set_clut_override(sarg(0), sarg(1));
      return 0;
    case kApplyOverrideCommand:
      return static_cast<u32>(model_apply_override_command(arg(0)));
    case kPrepare:
      // The first word is the address of the prepare routine to run, such as a kind's prepare, and
      // its result goes back unchanged.
      return model_build_packets_dispatch(arg(0), arg(1), arg(2), arg(3));
    case kComputeFaceNormal:
      model_compute_face_normal(arg(0), arg(1), arg(2), arg(3));
      return 0;
    case kLargestComponent:
      return static_cast<u32>(model_get_largest_component(sarg(0), sarg(1), sarg(2)));
  }
  return 0xFFFFFFFF;
}

u32 drawing(u32 entry) {
  switch (entry) {
    case kDrawSpriteModel:
      model_draw_sprite_model(arg(0), arg(1), arg(2), sarg(3));
      return 0;
    case kOriginalDraw:
      return static_cast<u32>(
          qel_original_model_draw_sprite_model(arg(0), arg(1), arg(2), sarg(3)));
    case kAnyVertexOnScreen:
      // The check takes no arguments, so the three vertices must already be in the coprocessor's
      // vector registers when it runs.
      qel_gte_ldv0(arg(0));
      qel_gte_ldv1(arg(1));
      qel_gte_ldv2(arg(2));
      return static_cast<u32>(model_is_any_vertex_on_screen());
    case kSetScreenBounds:
      model_set_screen_bounds(sarg(0), sarg(1));
      return 0;
    case kDraw:
      qel_original_model_draw_sprite_model_dispatch(arg(0), arg(1), arg(2));
      return 0;
    case kDrawBegin:
      qel_draw_begin(arg(0), arg(1), sarg(2), arg(3));
      return 0;
    case kLink:
      qel_link(arg(0), arg(1), arg(2), arg(3));
      return 0;
    case kStoreXy3:
      qel_store_xy3(arg(0), arg(1), arg(2), arg(3), arg(4));
      return 0;
    case kInitGeom:
      InitGeom();
      return 0;
    case kLoadTransform:
      // Both loads read the same matrix; with just one, the other half of the view would remain
      // from an earlier call.
      qel_gte_SetRotMatrix(arg(0));
      qel_gte_SetTransMatrix(arg(0));
      return 0;
    case kSetGeomOffset:
      SetGeomOffset(sarg(0), sarg(1));
      return 0;
    case kSetGeomScreen:
      SetGeomScreen(sarg(0));
      return 0;
    case kLoadLights:
      SetLightMatrix(arg(0));
      SetColorMatrix(arg(1));
      qel_gte_SetBackColor(sarg(2), sarg(3), sarg(4));
      return 0;
  }
  return 0xFFFFFFFF;
}

u32 lighting_images_and_morphs(u32 entry) {
  switch (entry) {
    case kSetColor:
      model_set_color(sarg(0), sarg(1), sarg(2));
      return 0;
    case kSetLight:
      model_set_light(sarg(0), arg(1));
      return 0;
    case kLoadLightMatrix:
      model_load_light_matrix(arg(0));
      return 0;
    case kSetEnvmapMapping:
      model_set_envmap_mapping(sarg(0), sarg(1));
      return 0;
    case kLoadTimList:
      model_load_tim_list(arg(0));
      return 0;
    case kLoadImageList:
      // Words are cut to the parameters' 16 bits: 0xFFFF becomes -1 where the cast is s16 but
      // stays 65535 where it is u16.
      model_load_image_list(arg(0), static_cast<s16>(arg(1)), arg(2), arg(3),
                            static_cast<s16>(arg(4)), static_cast<u16>(arg(5)),
                            static_cast<u16>(arg(6)));
      return 0;
    case kStartMorph:
      return model_start_morph(arg(0), sarg(1));
    case kMorphUpdate:
      return qel_icall_i32_i32_cffbfe1d(arg(0), arg(1));
  }
  return 0xFFFFFFFF;
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  // Each bound is the last id of its group, so the numeric order of the ids matters: an id added
  // just after kFreeOwnedBlock goes to packets and, without a case there, returns 0xFFFFFFFF.
  if (entry <= kFreeOwnedBlock) return relocation(entry);
  if (entry <= kLargestComponent) return packets(entry);
  if (entry <= kLoadLights) return drawing(entry);
  return lighting_images_and_morphs(entry);
}
