// Doubles for the routines not built yet that the game program reaches from its boot to its
// first mode: the sound driver's start-up calls not built yet, the resident files'
// unpacking, the sprites' pending list, and the movie mode's main routine, which marks its
// arrival and then waits frame after frame.
#include "dispatch/routines.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "tests/mode_program_ids.h"

namespace {

constexpr u32 kResidentBlockBytes = 64;

}  // namespace

extern "C" {

u32 heap_alloc(u32 size, s32 policy);
s32 VSync(s32 mode);

void sound_report_error(s32) {}
void sound_set_output_mode(s32) {}
s32 sound_get_output_mode() { return 0; }
void sound_set_cd_volume(s32, s32) {}
void sound_set_cd_mix_volume(s32) {}
void sound_set_reverb(s32, s32, s32, s32) {}

// The resident files of the synthetic disc are not packed: each becomes a zeroed block.
u32 text_unpack_lzss_alloc(u32, s32 policy) {
  const u32 block = heap_alloc(kResidentBlockBytes, policy);
  for (u32 i = 0; block != 0 && i < kResidentBlockBytes; i++) folded<u8>(block + i) = 0;
  return block;
}
void text_relocate_offset_table(u32) {}
void sprite_clear_pending_list() {}

void movie_mode_main() {
  at<u32>(mode_program_test::kMovieEntered) += 1;
  for (;;) VSync(0);
}

}  // extern "C"
