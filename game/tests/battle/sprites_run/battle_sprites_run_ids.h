// Shared by the battle sprites run's module and its host: its commands beyond the set-up
// module's, and the tag its object-script double logs under.
#pragma once

namespace battle_sprites_run_test {

enum Entry : unsigned {
  kStartRun = 201,   // the geometry's screen and the frame as the battle mode sets them
  kRunBattleFrames,  // count: real battle frames
};

constexpr unsigned kTagObjectScript = 0x41;  // slot, mask, script

}  // namespace battle_sprites_run_test
