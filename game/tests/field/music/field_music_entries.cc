// The field music test module's entry: one case per routine under test, its arguments from the
// argument block.
#include "field_music_entries.h"

#include "dispatch/dispatchers.h"
#include "field/script/script.h"
#include "field/view/audio.h"
#include "system/geometry.h"

using namespace field_music_test;

namespace {

// Turns an entry number into one call of a game routine and hands its result back to the host.
// Arguments come from the argument block in memory, not from the exported function's own
// parameters, so the host must write them before the call. qel_test takes the script, music and
// geometry entries itself and passes every other number to emitter_routine. Entries without an
// answer return 0.
u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }
u32 u(s32 v) { return static_cast<u32>(v); }

u32 emitter_routine(u32 entry) {
  switch (entry) {
    case kPlayEffect:
      field_sound_play_effect(sarg(0), sarg(1));
      return 0;
    case kPlayEffectVolumePan:
      field_sound_play_effect_volume_pan(sarg(0), sarg(1), sarg(2), sarg(3));
      return 0;
    case kEmitterVolume:
      // The routine takes the output address between distance and base, so the volume is read back
      // from the result cell.
      field_sound_compute_emitter_volume(sarg(0), kResults, sarg(1));
      return at<u32>(kResults);
    case kScreenXy:
      field_sound_get_descriptor_screen_xy(sarg(0), kResults, kResults + 4);
      return 0;
    case kFindSlot:
      // A signed -1 travels as 0xFFFFFFFF, and the tests cast it back.
      return u(field_sound_find_emitter_slot(sarg(0), sarg(1)));
    case kStartEmitter:
      field_sound_start_emitter(sarg(0), sarg(1), sarg(2), sarg(3));
      return 0;
    case kUpdateEmitter:
      field_sound_update_emitter_voices(sarg(0), sarg(1), sarg(2));
      return 0;
    case kStopEmitter:
      field_sound_stop_emitter(sarg(0));
      return 0;
    case kClearEmitters:
      field_sound_clear_emitters_stop_voices();
      return 0;
    case kSoundStage:
      field_run_sound_stage();
      return 0;
  }
  // Reached only by a number that neither switch knows.
  return 0xFFFFFFFF;
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kInitDigests:
      // The fixture runs this entry first in its SetUp, ahead of any script step.
      qel_dispatch_digests_init();
      return 0;
    case kStep:
      // The handler table holds 4-byte addresses indexed by opcode byte, so opcode 3 is read at
      // offset 12.
      qel_icall_void__aa9e61f5(at<u32>(field::kPrimaryHandlers +
                                       4 * field_script::code_byte(field_script::current().pc)));
      return 0;
    case kChangeTrack:
      field_music_change_track(sarg(0));
      return 0;
    case kGatherChunk:
      field_music_gather_wave_chunk(arg(0));
      return 0;
    case kStepStream:
      return u(field_music_step_stream());
    case kIsBusy:
      return u(field_music_is_stream_or_disc_busy());
    case kWaitIdle:
      field_music_wait_stream_and_disc_idle();
      return 0;
    case kReadShared:
      field_music_read_shared_wave_bank();
      return 0;
    case kOpenShared:
      return u(field_music_open_shared_wave_bank());
    case kReleaseCached:
      field_music_release_cached_seq();
      return 0;
    case kSetGeometry:
      // This offset is the screen centre the tests rely on: an origin on the view axis lands at
      // (160, 112).
      SetGeomOffset(160, 112);
      SetGeomScreen(sarg(0));
      return 0;
  }
  return emitter_routine(entry);
}
