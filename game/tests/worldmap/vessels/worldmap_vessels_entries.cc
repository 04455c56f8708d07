// The world-map vessels test module's entry: one case per routine under test, its arguments
// from the argument words.
#include "runtime/memory.h"
#include "worldmap/worldmap.h"
#include "worldmap_vessels_ids.h"

using namespace worldmap_vessels_test;

namespace {
// Reads argument word i. The host's call() writes just the words it is given, so a word past the
// passed list still holds whatever an earlier call left there.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kPairStart:
      return arg(0) == 0 ? worldmap_area_rolling_pair_start(arg(1))
                         : worldmap_spinning_pair_start(arg(1));
    case kRollingRebuild:
      return worldmap_area_rolling_pair_rebuild();
    case kMakeTranslucent:
      worldmap_rolling_pair_make_translucent(arg(0), arg(1), static_cast<s32>(arg(2)));
      return 0;
    case kPairUpdate:
      // Kinds 0 and 1 are matched by value; any other kind falls through to the fixed spinning
      // pair.
      return arg(0) == 0   ? worldmap_area_rolling_pair_update(arg(1))
             : arg(0) == 1 ? worldmap_area_spinning_pair_update(arg(1))
                           : worldmap_spinning_pair_update(arg(1));
    case kAirshipLink:
      return worldmap_airship_link_objects();
    case kAirshipStart:
      return worldmap_airship_start(arg(0));
    case kAirshipUpdate:
      return worldmap_airship_update(arg(0));
    case kFerryLink:
      return worldmap_ferry_link_objects();
    case kFerryStart:
      return worldmap_ferry_start(arg(0));
    case kFerryUpdate:
      return worldmap_ferry_update(arg(0));
    // Adds the three results into one word, so a frame in which each update returns 1 gives 3.
    case kFrame:
      return worldmap_ferry_update(arg(0)) + worldmap_airship_update(arg(1)) +
             worldmap_area_rolling_pair_update(arg(2));
  }
  // Entry numbers start at 1, so the benchmark's empty call with entry 0 ends here.
  return 0xFFFFFFFF;
}
