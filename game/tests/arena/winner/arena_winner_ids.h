// What the arena winner test module and its host share: the entries above the bout benchmark
// module's (the rounds suite's entries, its kit view and its frame), and the text the menu
// overlay's double linked last.
#pragma once

namespace arena_winner_test {

// The menu overlay's double: the count of text quads it linked, and the table it linked them to.
constexpr unsigned kLinkedText = 0x80043800;
// The log of the task's yields, the captions hidden and the states set: a count, then tags.
constexpr unsigned kCalls = 0x80043810;
constexpr unsigned kCallLimit = 64;
// Where the suite keeps the kit's font (a 4-bit page clear of the stage's wall and the fighters').
constexpr unsigned kFontPageX = 832;

enum Called : unsigned {
  kYield = 0xC0,
  kHideCaptions,
};

enum Entry : unsigned {
  // The text quad arrays (as the mode task's set-up makes them); the kit's level names.
  kTextSetUp = 300,
  kSetState,  // state: arena_mode_set_state
  // The mode's frame of a state drawn as the mode task draws one: the buffer's order table
  // cleared, the mode state taken from the next one, then the state's frame through the rig.
  kModeFrame,   // buffer
  kOpenWinner,  // actor
  kCloseWinner,
  kSetResolution,      // width
  kGroundUnderCamera,  // the floor's y under the camera
};

}  // namespace arena_winner_test
