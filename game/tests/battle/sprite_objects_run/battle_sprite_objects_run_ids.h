// Shared by the battle sprite commands run's module and its host: the entries beyond the battle
// objects run module's.
#pragma once

namespace battle_sprite_objects_run_test {

enum Entry : unsigned {
  // slot, script: a battle sprite task for the slot running the script, the acting sprite and
  // the slot's sprite; -> the sprite
  kStartSprite = 400,
};

}  // namespace battle_sprite_objects_run_test
