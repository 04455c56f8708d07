// The battle camera test module's entries: one routine of the camera, its channels and sprites,
// the fades or the quake per entry, and a frame as the battle runs one, with the argument words
// at kArgs.
#include "battle/battle.h"
#include "battle/objects/objects.h"
#include "battle/scene/scene.h"
#include "battle_camera_ids.h"
#include "runtime/memory.h"
#include "system/geometry.h"
#include "system/system.h"
#include "system/task.h"

using namespace battle_camera_test;

namespace {
// Word i of the block the host fills before a call, so arg(2) reads 0x80000E08. The block holds
// twelve words, and index 10, in kStartChannel, is the highest used.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }
}  // namespace

// The three parameters after entry are ignored because arguments come through kArgs, in the order
// noted beside each id in the Entry enum. The two allocating entries pass on their routine's
// result; the other known ones return 0.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      return heap_alloc(arg(0), heap::kFirstFit);
    case kInitGeom:
      InitGeom();
      return 0;
    case kSetGeomScreen:
      SetGeomScreen(sarg(0));
      return 0;
    case kSetGeomOffset:
      SetGeomOffset(sarg(0), sarg(1));
      return 0;
    case kSetMode:
      battle_camera_set_mode(sarg(0));
      return 0;
    case kStep:
      battle_camera_step();
      return 0;
    case kLookAt:
      battle_camera_look_at(arg(0), arg(1), arg(2));
      return 0;
    case kFrameSlots:
      battle_camera_frame_slots(sarg(0));
      return 0;
    case kStartMove:
      battle_camera_start_move(sarg(0));
      return 0;
    case kSetFramingPitch:
      battle_camera_set_framing_pitch();
      return 0;
    case kCreatePool:
      battle_create_effect_pool(arg(0), sarg(1));
      return 0;
    case kStartChannel:
      // The casts keep just the low 8 or 16 bits of a word, so a host that wants -10 can pass
      // 0xFFFFFFF6 and the routine gets 0xFFF6.
      battle_start_camera_channel(arg(0), sarg(1), static_cast<u8>(arg(2)), static_cast<u8>(arg(3)),
                                  static_cast<u16>(arg(4)), static_cast<u16>(arg(5)),
                                  static_cast<u16>(arg(6)), static_cast<u16>(arg(7)),
                                  static_cast<u16>(arg(8)), static_cast<u16>(arg(9)),
                                  static_cast<u16>(arg(10)));
      return 0;
    case kClearChannels:
      battle_clear_camera_channels();
      return 0;
    case kReleaseChannels:
      battle_release_camera_channels(arg(0));
      return 0;
    case kRegisterSprite:
      battle_camera_register_sprite(arg(0));
      return 0;
    case kSetResumeMode:
      battle_camera_set_resume_mode(sarg(0));
      return 0;
    case kRunMainList:
      task_run_main_list();
      return 0;
    case kRunDrawList:
      task_run_draw_list();
      return 0;
    case kFadeStart:
      battle_screen_fade_start(sarg(0), static_cast<u8>(arg(1)), static_cast<u8>(arg(2)),
                               static_cast<u8>(arg(3)), static_cast<u8>(arg(4)));
      return 0;
    case kQuakeStart:
      battle_quake_start(arg(0), sarg(1));
      return 0;
    case kFadeUpdate:
      battle_screen_fade_update(arg(0));
      return 0;
    case kFadeDraw:
      battle_screen_fade_draw(arg(0));
      return 0;
    case kQuakeUpdate:
      battle_quake_update(arg(0));
      return 0;
    case kNothing:
      return 0;
    case kAllocEffectSprite:
      return battle_alloc_effect_sprite(arg(0), arg(1));
    case kFrame: {
      // As the battle frame places its camera, moved by the quake, then draws the effect
      // sprites and runs the task lists.
      battle_camera_step();
      battle_camera_look_at(battle::kCameraMatrix, battle::kCameraViewEye,
                            battle::kCameraViewTarget);
      // The quake offset is added in place after the look-at has written the matrix; added earlier
      // it would be overwritten. As the translation is computed afresh each frame, offsets do not
      // pile up.
      MATRIX& view = at<MATRIX>(battle::kCameraMatrix);
      const SVECTOR& quake = at<SVECTOR>(battle::kQuakeViewOffset);
      view.t[0] += quake.vx;
      view.t[1] += quake.vy;
      view.t[2] += quake.vz;
      battle_draw_sprite_pool(arg(0), battle::kCameraMatrix, 1, arg(1), arg(2));
      // The draw list goes before the main list, so what a main task changes now reaches the draw
      // tasks at the next frame.
      task_run_draw_list();
      task_run_main_list();
      return 0;
    }
    case kLinkSpriteTask:
      // One task block carries both nodes, the main node at its start and the draw node
      // kDrawNodeOffset bytes in. The block must be filled in before this call.
      task_link_main_node(0, arg(0));
      task_link_draw_node(arg(0), arg(0) + task::kDrawNodeOffset);
      return 0;
  }
  // An id with no case gives all ones, distinct from the 0 of a finished call.
  return 0xFFFFFFFF;
}
