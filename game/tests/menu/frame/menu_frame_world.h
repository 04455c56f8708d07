// The menu frame test module's pad queueing, shared by its doubles and its entries.
#pragma once

#include "runtime/types.h"

namespace menu_frame_test {
// One pad state into the queue as the vertical blank queues it (the overflow flagged when full).
void queue_pad_state(u16 pressed, u16 repeated);
// The menu mode's two display buffers: buffer 0 draws the top half and shows the bottom one,
// buffer 1 the other way round; the first frame swaps to buffer 0.
void set_up_display();
}  // namespace menu_frame_test
