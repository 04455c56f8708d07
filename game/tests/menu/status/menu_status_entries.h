// The menu status test module's entries (after the frame and widget entries it builds on);
// shared by the module and the host-side tests.
#pragma once

namespace menu_status_test {

enum Entry : unsigned {
  kPageBuild = 500,   // slot, kind
  kLayoutTabs,        // show, active
  kBenchPage,         // slot, kind: the page's areas alone, without the frames and the panel
  kDeathblowRows,     // requirement table, character, out: u32 progress and u32 named a row
  kPercentCodes,      // percent: the three codes, the hundreds' in the low byte
  kDeathblowList,     // slot
  kSoundMode,         //
  kDeathblowBuild,    // slot: the rows of the block at deathblow_block
  kStatusSetUp,       // the flow at kFlow; 0 when the command ends at once
  kStatusPass,        // the flow at kFlow; 0 once the player leaves
  kGearSetUp,         // the same for the gear command
  kGearPass,          //
  kGearRun,           //
  kStatusRun,         //
  kDataSet,           // set
  kReserveTop,        // size: a block from the heap's top
  kAllocFieldBlocks,  // allocate
  kDeathblowOpen,     //
  kDeathblowPass,     // the flow at kFlow; 0 once the list has closed
};

// The status and gear commands' state between passes (CommandFlow).
constexpr unsigned kFlow = 0x80042200;

// The sound driver's output mode as the doubles keep it, and the sets they were asked for.
constexpr unsigned kOutputMode = 0x80048A00;  // s32
constexpr unsigned kModeSets = 0x80048A04;    // count
constexpr unsigned kLastModeSet = 0x80048A08;

}  // namespace menu_status_test
