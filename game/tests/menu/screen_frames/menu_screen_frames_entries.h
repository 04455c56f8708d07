// The screen frames test module's entries (after the widget entries it builds on; the menu frame
// suite's pad queue and display set-up keep their numbers) and the places its tests fill; shared
// by the module and the host-side tests.
#pragma once

#include "tests/menu/frame/menu_frame_entries.h"

namespace menu_screen_frames_test {

enum Entry : unsigned {
  kTestBit = 900,      // mask, index
  kAllocStatusPanels,  // allocate
  kStatusPanelBuild,   // panel, member, row, x table, y table, row step
  kDrawStatusPanel,    // panel
  kMemberChangeFrame,
  kNameEntryFrame,
  kPanelOpen,         // slot, x, y, width, height, keep_matrix
  kMarkerPlace,       // kind, index, marker
  kLabelRenderPairs,  // labels, ids
  kNameImageRender,   // name, image
  kBenchFrame,        // a member change frame with nothing queued
};

}  // namespace menu_screen_frames_test
