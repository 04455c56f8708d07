// What the menu test module and its host share. The module stands on the mode suite's world
// (its staged "disc", console recording and dispatchers), so its first entries and marks are
// the mode suite's.
#pragma once

#include "tests/mode/mode/mode_ids.h"

namespace menu_test {

// Marks of the menu's own doubles, after the mode suite's.
enum Id : unsigned {
  kNextModeSelected = 16,  // the mode
  kScreenRan,              // the screen whose main ran
};

// Cells the doubles steer by or write (console RAM the code under test leaves alone).
constexpr unsigned kProbeSize = 0x80001800;       // a screen main allocates this much, when not 0,
constexpr unsigned kProbePolicy = 0x80001804;     // with this placement,
constexpr unsigned kProbeBlock = 0x80001808;      // leaves the block's address here and frees it
constexpr unsigned kScreenSawState = 0x8000180C;  // the MenuState a screen main found
constexpr unsigned kEffectCount = 0x80001810;     // effects played on the last channels,
constexpr unsigned kEffects = 0x80001814;         // their words
constexpr unsigned kEffectCapacity = 16;
constexpr unsigned kSelection = 0x80001900;  // a DebugSelection the frame entry steps

enum Entry : unsigned {
  kHeapInit = mode_test::kHeapInit,
  kHeapAlloc = mode_test::kHeapAlloc,
  kRunMenu = 32,
  kOpenConsole,
  kSelectionFrame,
  kInitBuffer,
  kPlaySound,
  kStartZoomIn,
  kTestBit,
  kTestBitMsbFirst,
  kTestBit32,
};

}  // namespace menu_test
