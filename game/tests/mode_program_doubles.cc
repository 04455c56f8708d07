// Doubles for the routines not built yet that the game program reaches from its boot to its
// first mode: the movie mode's main routine, which looks up an item's name, marks its arrival
// and then waits frame after frame.
#include "dispatch/routines.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "tests/mode_program_ids.h"

extern "C" {

s32 VSync(s32 mode);
u32 text_get_item_name(u32 n);

// Looks up the probed item's name in the system text boot left, then waits.
void movie_mode_main() {
  at<u32>(mode_program_test::kItemName) = text_get_item_name(mode_program_test::kProbedItem);
  at<u32>(mode_program_test::kMovieEntered) += 1;
  for (;;) VSync(0);
}

}  // extern "C"
