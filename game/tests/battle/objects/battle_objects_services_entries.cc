// The battle objects test module's entries of the object services: the ground queries, object
// animations, part placement, image animations, effect sprites, colour fades and light.
#include "battle/battle.h"
#include "battle/objects/objects.h"
#include "battle/scene/scene.h"
#include "battle_objects_ids.h"
#include "dispatch/dispatchers.h"
#include "runtime/memory.h"
#include "system/gpu.h"

using namespace battle_objects_test;

namespace {

// Gives the tests one numbered way into the battle object services. Each call reads its arguments
// as 32-bit words from kArgs, which must be filled beforehand, and battle_objects_services hands
// the entry number to one of three switches by range. Those switches call the real service and
// pass its result back as raw bits, or 0 when the service returns nothing. An entry without a case
// in its switch gives 0xFFFFFFFF.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
// The same word read as signed, so 0xFFFFFFFF arrives as -1.
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }
// Keeps the bit pattern of a signed result: -1 goes out as 0xFFFFFFFF, the same value an unhandled
// entry gives.
u32 w(s32 v) { return static_cast<u32>(v); }

u32 ground(u32 entry) {
  switch (entry) {
    case kInTriangle:
      return w(battle_is_point_in_triangle(arg(0), arg(1), arg(2), arg(3)));
    case kFindTriangle:
      return w(battle_find_scene_triangle(arg(0)));
    case kFindTriangleNear:
      return w(battle_find_scene_triangle_near(arg(0), sarg(1), sarg(2)));
    case kPlaneHeight:
      battle_compute_plane_height(arg(0), arg(1), arg(2), arg(3), arg(4));
      return 0;
    case kPutPointOnTriangle:
      battle_put_point_on_scene_triangle(arg(0), sarg(1), arg(2));
      return 0;
    case kPutObjectOnGround:
      battle_put_object_on_ground(arg(0));
      return 0;
    case kDistanceToPosition:
      return w(battle_get_distance_to_position(arg(0)));
    case kGroundDistance:
      return w(battle_get_ground_distance(sarg(0), sarg(1)));
    case kSpriteDirection:
      return w(battle_get_sprite_direction(arg(0), arg(1)));
    case kTargetDirection:
      return w(battle_get_target_direction(arg(0)));
    case kKeepAway:
      battle_keep_object_away_from_point(sarg(0), sarg(1), sarg(2), sarg(3));
      return 0;
  }
  return 0xFFFFFFFF;
}

u32 animations_and_placement(u32 entry) {
  switch (entry) {
    case kGetAnimation:
      return battle_get_object_animation(arg(0), arg(1), arg(2));
    case kStartAnimation:
      battle_start_object_animation(arg(0), arg(1), arg(2));
      return 0;
    case kStopAnimation:
      battle_stop_object_animation(arg(0));
      return 0;
    case kApplyFrame:
      battle_apply_animation_frame(arg(0), arg(1));
      return 0;
    case kStartTracks:
      battle_start_animation_tracks(arg(0), arg(1), arg(2), arg(3), arg(4));
      return 0;
    case kTweenToFrame:
      battle_tween_to_animation_frame(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6));
      return 0;
    case kSetPartTransform:
      battle_set_part_transform(arg(0), arg(1), arg(2), sarg(3), sarg(4), sarg(5));
      return 0;
    case kShowPart:
      battle_show_part(arg(0), arg(1), arg(2));
      return 0;
    case kDetachPart:
      battle_detach_part_to_copy(arg(0), arg(1), arg(2), arg(3));
      return 0;
    case kPlaceAtTarget:
      battle_place_object_at_target(arg(0));
      return 0;
  }
  return 0xFFFFFFFF;
}

u32 images_sprites_and_light(u32 entry) {
  switch (entry) {
    case kStartImageAnim:
      // Nineteen words: 0 to 4 and 18 go through unsigned, 5 to 17 signed. The positions must
      // match the order in which the test writes them.
      battle_start_image_anim(arg(0), arg(1), arg(2), arg(3), arg(4), sarg(5), sarg(6), sarg(7),
                              sarg(8), sarg(9), sarg(10), sarg(11), sarg(12), sarg(13), sarg(14),
                              sarg(15), sarg(16), sarg(17), arg(18));
      return 0;
    case kStepImageAnim:
      battle_step_image_anim(arg(0), sarg(1));
      return 0;
    case kStopImageAnim:
      battle_stop_image_anim(arg(0));
      return 0;
    case kCallCurve:
      return battle_step_image_anim_dispatch(arg(0), arg(1), arg(2), arg(3));
    case kGetFrameCurve:
      return battle_get_frame_curve(sarg(0));
    case kLoadImage:
      LoadImage(arg(0), arg(1));
      // The PlayStation library's LoadImage can return before the transfer has ended, so the sync
      // comes before control goes back to the test.
      _sync();
      return 0;
    case kStoreImage:
      StoreImage(arg(0), arg(1));
      // The caller reads the stored pixels after this entry returns, so the transfer has to be
      // over by then.
      _sync();
      return 0;
    case kAllocEffectSprite:
      return battle_alloc_effect_sprite(arg(0), arg(1));
    case kDrawSpritePool:
      battle_draw_sprite_pool(arg(0), arg(1), sarg(2), arg(3), arg(4));
      return 0;
    case kFreeSpritePool:
      battle_free_sprite_pool(arg(0));
      return 0;
    case kFindEffectSprites:
      return battle_find_or_destroy_effect_sprites(arg(0), arg(1), arg(2));
    case kAllocColorFades:
      battle_alloc_object_color_fades(arg(0));
      return 0;
    case kStopColorFade:
      battle_stop_color_fade(arg(0));
      return 0;
    case kApplyLight:
      battle_apply_light_to_color(arg(0), arg(1), arg(2));
      return 0;
    // Words 0 and 1 are a list of object addresses and its length; words 2, 3 and 4 are the
    // points, their last triangles and the point count.
    case kGroundFrame: {
      // A frame's ground work: the objects put on it, and points searched near their last
      // triangle (the full scan when that fails) and put on the triangle found.
      for (u32 k = 0; k < arg(1); k++) battle_put_object_on_ground(at<u32>(arg(0) + 4 * k));
      // One scratch normal serves every point; it is overwritten each time and not handed back.
      VECTOR normal;
      for (u32 k = 0; k < arg(4); k++) {
        const u32 point = arg(2) + 8 * k;
        // Points are 8 bytes apart and triangle indices 4. Being a reference, last writes the
        // index found back to the caller's array, where the next frame's search starts.
        s32& last = at<s32>(arg(3) + 4 * k);
        last = battle_find_scene_triangle_near(point, last, battle_scene::kObjectSearchDepth);
        if (last < 0) last = battle_find_scene_triangle(point);
        battle_put_point_on_scene_triangle(point, last, address_of(&normal));
      }
      return 0;
    }
  }
  return 0xFFFFFFFF;
}

}  // namespace

// The ids must stay grouped: those below kGetAnimation are ground queries, those from there up to
// kStartImageAnim are animations and placement, and the rest go to the last switch. An id numbered
// outside its group's range reaches the wrong switch and gives 0xFFFFFFFF.
u32 battle_objects_services(u32 entry) {
  if (entry < kGetAnimation) return ground(entry);
  if (entry < kStartImageAnim) return animations_and_placement(entry);
  return images_sprites_and_light(entry);
}
