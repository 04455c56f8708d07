// The item shop screen test module's entries (after the item shop widget entries, which it
// answers too) and the places its doubles use; shared by the module and the host-side tests.
#pragma once

#include "tests/item_shop/widgets/item_shop_widgets_entries.h"

namespace item_shop_screen_test {

enum Entry : unsigned {
  kRunFrame = 400,
  kHighlightPlace,  // index
  kMarkersOpen,
  kMarkersClose,
  kNoticeOpen,  // first label
  kNoticeClose,
  kHideDetails,       // close_panels, close_side_panel
  kGoldNumbers,       // gold, total, new gold
  kNoticeTotal,       // value
  kFindCount,         // ids, counts, length, id
  kFindHolders,       // id, kind
  kSellList,          // capacity, ids, counts, category, uniform, categories, member
  kAskYesNo,          // label
  kAskByAdapter,      // label, two words the adapter drops
  kSetUpDrawBuffers,  // both draw buffers' environments at the screen's place in video memory
};

// The pad script: a count and the next action, then one action code per frame.
constexpr unsigned kScript = 0x80043800;
constexpr unsigned kScriptActions = kScript + 8;
constexpr unsigned kScriptCapacity = 504;
// The doubles' log: a count, then (tag, value) pairs.
constexpr unsigned kLog = 0x80047100;
constexpr unsigned kLogCapacity = 400;
enum Tag : unsigned {
  kTagFrame = 1,  // the action the frame read
  kTagSound,      // the sound played
  kTagZoomIn,
  kTagVsync,
  kTagMarks,  // while the markers are drawn: marker 2's shown byte | marker 3's << 1
};
// The word `mode_disc_mode_pointer` points to (-1: no debug stop), and the name texts: the
// name of id n is the byte at kNames + n.
constexpr unsigned kDiscModeWord = 0x80043DF0;
constexpr unsigned kNames = 0x80043E00;
// Frames a run may take before the module stops it (0: no limit), and the frames counted.
constexpr unsigned kFrameLimitWord = 0x80043DF4;
constexpr unsigned kFramesRun = 0x80043DF8;
constexpr unsigned kFrameLimit = 2000;

}  // namespace item_shop_screen_test
