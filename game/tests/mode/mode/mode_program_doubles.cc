// Doubles for the routines not built yet that the game program reaches from its boot to its
// first mode: the movie mode's main routine, which looks up an item's name, marks its arrival
// and then waits frame after frame until it leaves for the mode the host asks for; and the world
// map's sky routine, entered where the movie's main routine is.
#include "dispatch/routines.h"
#include "mode/mode.h"
#include "mode_program_ids.h"
#include "runtime/imports.h"
#include "runtime/memory.h"

extern "C" {

s32 VSync(s32 mode);
u32 text_get_item_name(u32 n);

// Looks up the probed item's name in the system text boot left, then waits frame after frame
// until the host asks for the next mode.
void movie_mode_main() {
  at<u32>(mode_program_test::kItemName) = text_get_item_name(mode_program_test::kProbedItem);
  at<u32>(mode_program_test::kMovieEntered) += 1;
  for (;;) {
    if (const u32 next = at<u32>(mode_program_test::kMovieNextMode)) {
      mode_select_next_mode(static_cast<s32>(next));
      mode_dispatch(0);
    }
    VSync(0);
  }
}

// Reached as a mode's entry at the address it shares with the movie mode's main routine.
void worldmap_sky_draw() {
  at<u32>(mode_program_test::kSkyEntered) += 1;
  for (;;) VSync(0);
}
// The sky's set-up, which the open map's start calls; never reached from this boot.
void worldmap_sky_init() {}

}  // extern "C"
