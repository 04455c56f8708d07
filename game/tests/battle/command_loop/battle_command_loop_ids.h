// Shared by the command loop's test module and its host: the entry, the argument cell, the
// blocks the tests fill, the doubles' cells and the call log with its tags.
#pragma once

namespace battle_command_loop_test {

constexpr unsigned kArgs = 0x80180000;

constexpr unsigned kTurnStateBlock = 0x80181000;  // 760 bytes
constexpr unsigned kUiBlock = 0x80182000;         // 268 bytes
constexpr unsigned kGraphicsBlock = 0x80184000;   // 33,628 bytes
constexpr unsigned kPanelData = 0x80190000;       // pages and glyph sets

// The doubles' cells.
constexpr unsigned kFramesRun = 0x801A0000;
constexpr unsigned kFrameLimit = 0x801A0004;
constexpr unsigned kMenuAnswer = 0x801A0008;    // the item and art menus' answer
constexpr unsigned kEscapeAnswer = 0x801A000C;  // the escape's answer
constexpr unsigned kGlyphQuads = 0x801A0010;    // quads each glyph places
constexpr unsigned kKeyCount = 0x801A0014;
constexpr unsigned kKeysUsed = 0x801A0018;
constexpr unsigned kKeys = 0x801A0100;  // key codes, one a frame, then 255

// The call log: a count, then for each call its tag and four argument words.
constexpr unsigned kLog = 0x801B0000;
constexpr unsigned kLogWords = 5;
constexpr unsigned kLogCapacity = 2048;

enum Tag : unsigned {
  kTagWaitFrame = 1,
  kTagMenuSound,   // effect, sounds enabled
  kTagEndDefend,   // slot
  kTagCamera,      // mask
  kTagHighlight,   // mask
  kTagGlyph,       // glyph, destination, x, y
  kTagPageEnter,   // slot, sounds enabled
  kTagInitTarget,  // slot
  kTagArrows,      // menu state
  kTagItemMenu,    // slot
  kTagItem,        // slot
  kTagArtMenu,     // slot
  kTagArt,         // slot
  kTagLoadModule,  // slot
  kTagDefend,      // slot
  kTagEscape,
  kTagBoard,      // slot
  kTagComboPage,  // slot
  kTagGearMenu,   // slot
  kTagPartyPage,  // slot, menu state
  kTagGearPage,   // slot, menu state
};

constexpr unsigned kRunLoop = 1;  // member

}  // namespace battle_command_loop_test
