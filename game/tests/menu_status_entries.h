// The menu status test module's entries (after the frame and widget entries it builds on);
// shared by the module and the host-side tests.
#pragma once

namespace menu_status_test {

enum Entry : unsigned {
  kPageBuild = 500,  // slot, kind
  kLayoutTabs,       // show, active
  kBenchPage,        // slot, kind: the page's areas alone, without the frames and the panel
};

}  // namespace menu_status_test
