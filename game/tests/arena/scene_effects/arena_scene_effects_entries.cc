// The arena scene effects test module's entry: the effects' routines one by one, the shape and
// rule tables' routines through the dispatchers as the arena reaches them, and a frame of them.
#include "arena/effects.h"
#include "arena_scene_effects_ids.h"
#include "dispatch/dispatchers.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace arena_scene_effects_test;

namespace {
// Arguments come from guest memory at kArgs, not from the exported function's own parameters. The
// host must write each word a case reads before the call, since a word left unwritten still holds
// the previous call's value.
u32 arg(u32 k) { return at<u32>(kArgs + 4 * k); }
s32 sarg(u32 k) { return static_cast<s32>(arg(k)); }
// One matrix address supplies both the rotation and the translation. They stay in the GTE
// registers until the next load, so the cases that project points through a caller's matrix load
// it just before calling the routine.
void load(u32 m) {
  qel_gte_SetRotMatrix(m);
  qel_gte_SetTransMatrix(m);
}
}  // namespace

// One export serves the whole suite: entry picks the routine and the other three parameters are
// ignored. Routines without a result answer 0, so a 0 says nothing about whether they did any
// work.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      return heap_alloc(arg(0), sarg(1));
    case kSetScreen:
      // InitGeom puts the projection registers at their defaults, so it has to run before the
      // offset and the distance are set or it would overwrite them.
      InitGeom();
      SetGeomOffset(sarg(0), sarg(1));
      SetGeomScreen(sarg(2));
      return 0;
    case kSeed: {
      // Read before the store, so a caller can put the old sequence back later.
      const u32 old = at<u32>(clib::kRandSeed);
      at<u32>(clib::kRandSeed) = arg(0);
      return old;
    }
    case kRand:
      return static_cast<u32>(libc_rand());
    case kAdvance:
      arena_effect_advance_frame();
      return 0;
    case kClearSparkles:
      arena_effect_clear_sparkles();
      return 0;
    case kSpawnSparkle:
      arena_effect_spawn_sparkle(arg(0), sarg(1));
      return 0;
    case kStartLine:
      arena_effect_start_line_sparkle(sarg(0), arg(1), arg(2), sarg(3));
      return 0;
    case kStartTrail:
      arena_effect_start_trail_sparkle(sarg(0), arg(1), sarg(2), sarg(3));
      return 0;
    case kPackKey:
      return arena_effect_pack_trail_key(arg(0), arg(1), arg(2), arg(3));
    case kQueueLine:
      arena_effect_queue_line(arg(0), arg(1), arg(2));
      return 0;
    case kBolt:
      arena_effect_queue_bolt_by_type(arg(0), arg(1), sarg(2));
      return 0;
    case kDrawLines:
      load(arg(1));
      arena_effect_draw_lines(arg(0));
      return 0;
    case kSetSparkle2Color:
      arena_effect_set_sparkle2_color(arg(0));
      return 0;
    case kCreateEmitter:
      // The shape is cut to its low 16 bits and read as signed, so 0xFFFF arrives as -1.
      return arena_spark_create_emitter(static_cast<s16>(arg(0)));
    case kAllocPool:
      arena_spark_alloc_pool(arg(0), static_cast<s16>(arg(1)));
      return 0;
    case kStopSparks:
      arena_spark_stop_all(arg(0));
      return 0;
    case kSetup:
      // The routine is taken from the emitter's own setup field and called with the spark first
      // and the emitter second, the reverse of the argument words.
      qel_icall_void_i32i32_c1e15438(folded<arena::Emitter>(arg(0)).setup, arg(1), arg(0));
      return 0;
    case kReset:
      // The reset routine gets the spark alone; the emitter in arg 0 serves here to find the
      // routine.
      qel_icall_void_i32_6a4c9609(folded<arena::Emitter>(arg(0)).reset, arg(1));
      return 0;
    case kDraw:
      load(arg(3));
      qel_icall_void_i32i32_c1e15438(folded<arena::Emitter>(arg(0)).draw, arg(1), arg(2));
      return 0;
    case kPlace:
      load(arg(3));
      // The rule table holds one 4-byte word per rule, so rule 2 is read at kSparkPlacementRules +
      // 8. Arg 0 must be the index of a row that has been laid.
      qel_icall_void_i32i32_c1e15438(at<u32>(arena::kSparkPlacementRules + 4 * arg(0)), arg(1),
                                     arg(2));
      return 0;
    case kBounce:
      // Here the spark is arg 0 and the emitter arg 1, the other way round from setup, reset and
      // draw.
      qel_icall_void_i32_6a4c9609(folded<arena::Emitter>(arg(1)).update, arg(0));
      return 0;
    case kEmitHitSparks:
      arena_effect_emit_hit_sparks(arg(0), arg(1));
      return 0;
    case kSpawnGround:
      arena_effect_spawn_ground_particles(arg(0));
      return 0;
    case kClearGround:
      arena_effect_clear_ground_effects();
      return 0;
    case kDrawEffects:
      arena_view_draw_effects(arg(0));
      return 0;
    case kGlowStep:
      arena_glow_step();
      return 0;
    case kGlowDraw:
      arena_glow_draw(arg(0), sarg(1), sarg(2));
      return 0;
    case kGlowShade:
      arena_glow_draw_shade_tile(arg(0), sarg(1), sarg(2));
      return 0;
    case kGlowFree:
      arena_glow_free_buffers();
      return 0;
    case kSoundReset:
      arena_sound_reset();
      return 0;
    case kSoundAge:
      arena_sound_age_voices();
      return 0;
    case kStartVoice:
      arena_sound_start_voice(sarg(0), sarg(1), arg(2), sarg(3));
      return 0;
    case kPlayEffect:
      arena_sound_play_effect(sarg(0));
      return 0;
    case kPlayActorEffect:
      arena_sound_play_actor_effect(arg(0), sarg(1), arg(2));
      return 0;
    case kPlayCommand:
      arena_sound_play_command_sound(arg(0), sarg(1), arg(2), sarg(3));
      return 0;
    case kStopCommand:
      arena_sound_stop_command_sound(arg(0), sarg(1));
      return 0;
    case kStopTag:
      arena_sound_stop_tag(sarg(0));
      return 0;
    case kSoundUpdate:
      arena_view_update_sound_voices(arg(0));
      return 0;
    case kBenchFrame:
      // As the view runs them: the effects phase, then the lines and the hit sparks.
      arena_effect_advance_frame();
      arena_view_draw_effects(arg(0));
      // Loaded after arena_view_draw_effects, so the lines and hit sparks start from this view
      // whatever matrices that call left behind. Arg 0 is the view and arg 1 the ordering table,
      // the reverse of kDrawLines.
      load(arg(0));
      arena_effect_draw_lines(arg(1));
      arena_effect_emit_hit_sparks(arg(1), arg(0));
      return 0;
  }
  // An entry the switch does not know answers all ones, which sets it apart from the 0 of a
  // routine without a result.
  return 0xFFFFFFFF;
}
