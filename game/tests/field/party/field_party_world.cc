// The field party test module's doubles: the actors' sprite, reset, placement, velocity,
// animation and motion routines, the field effects' stop, the mode kernel's party file services,
// the CD file calls, the graphics sync, the unpacker and the music's busy test, each logging its
// arguments or answering from a cell; the character's gear from the game data; and the debug
// console's output routine.
#include "dialogue/dialogue.h"
#include "field/actors/actors.h"
#include "field/map_load.h"
#include "field/view/audio.h"
#include "field/view/effects.h"
#include "field_party_entries.h"
#include "mode/mode.h"
#include "runtime/adapters.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "tests/shared/module/console_capture.h"

using namespace field_party_test;

namespace {

// The log is a count word followed by entries of kCallWords words: the tag, then the arguments,
// with 0 for those not passed. Past kCallCapacity nothing more is stored but the count goes on, so
// an overflow stays visible and the memory behind the log is untouched.
void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0, u32 f = 0,
              u32 g = 0) {
  const u32 n = at<u32>(kCalls);
  if (n < kCallCapacity) {
    const u32 entry = kCalls + 4 + 4 * kCallWords * n;
    const u32 words[kCallWords] = {tag, a, b, c, d, e, f, g};
    for (u32 k = 0; k < kCallWords; ++k) at<u32>(entry + 4 * k) = words[k];
  }
  at<u32>(kCalls) = n + 1;
}

u32 u(s32 v) { return static_cast<u32>(v); }

}  // namespace

extern "C" {

void field_actor_create_sprite(s32 index, s32 slot, u32 resource, s32 kind, s32 bank, s32 source,
                               s32 deferred) {
  log_call(kCallCreateSprite, u(index), u(slot), resource, u(kind), u(bank), u(source),
           u(deferred));
}

void field_actor_reset(s32 index) {
  log_call(kCallReset, u(index));
  // The reset overwrites the actor's pc, so a caller that wants its own pc must store it after
  // this call.
  field_script::actor(index).pc = kResetPc;
}

void field_event_place_actor_on_floor(s32 x, s32 z) {
  // The routine gets no actor argument and works on the current one, so that index is logged after
  // the coordinates.
  log_call(kCallPlaceOnFloor, u(x), u(z), u(field_script::current_index()));
}

void field_event_sync_actor_position() {
  log_call(kCallSyncPosition, u(field_script::current_index()));
}

void field_event_show_first_sprite() {
  log_call(kCallShowFirstSprite, u(field_script::current_index()));
  // This double stands in for a script command, so it must step past the one-byte opcode itself;
  // otherwise the pc would stay on the same command.
  field_script::advance(1);
}

void field_actor_set_planar_velocity(u32 sprite, s32 angle, u32 descriptor) {
  log_call(kCallPlanarVelocity, sprite, u(angle), descriptor);
}

void field_effect_stop_by_owner(s32 owner, s32 mode) {
  log_call(kCallStopEffects, u(owner), u(mode));
}

void field_actor_start_animation(u32 sprite, s32 animation, u32 descriptor) {
  // The actor's current_animation is left alone here, so a change that a test finds in it was
  // stored by the calling code.
  log_call(kCallStartAnimation, sprite, u(animation), descriptor);
}

void qel_adapt_field_actor_update_position(u32 a1, u32 a2, u32 a3) {
  log_call(kCallUpdatePosition, a1, a2, a3);
}

u8 mode_get_character_gear_id(u32 character) {
  // Reads the record through the game's own data pointer, so a gear number set by a test or a
  // command is seen at once. There is no range check: the caller must pass a valid character.
  return folded<GameData>(at<u32>(mode::kGameCurrentData)).characters[character].gearId;
}

void mode_wait_for_disc_idle() { log_call(kCallWaitDiscIdle); }
void mode_sync_party_files() { log_call(kCallSyncPartyFiles); }
void mode_unpack_party_files() { log_call(kCallUnpackPartyFiles); }

void cd_select_directory(u32 group, u32 sub) { log_call(kCallSelectDirectory, group, sub); }

s32 cd_get_aligned_file_size(s32 file) {
  log_call(kCallFileSize, u(file));
  return at<s32>(kFileSize);
}

void cd_read_file(s32 file, u32 destination, s32 next, s32 mode) {
  log_call(kCallReadFile, u(file), destination, u(next), u(mode));
}

s32 cd_sync_reads(s32 mode) {
  log_call(kCallSyncReads, u(mode));
  return 0;
}

// Unlike the CD calls above, this one is not logged, so repeated polling does not fill the log.
s32 cd_get_pending_read_count() { return at<s32>(kPendingReads); }

s32 _sync() {
  log_call(kCallDrawSync);
  return 0;
}

void text_unpack_lzss(u32 source, u32 destination) { log_call(kCallUnpack, source, destination); }

s32 field_music_is_stream_or_disc_busy() { return at<s32>(kMusicBusy); }

void console_output_char(s32 code) {
  capture_console_char(kConsoleCount, kConsoleText, kConsoleCapacity, code);
}

void console_set_external_block(u32) {}

}  // extern "C"
