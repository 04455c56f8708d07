// Shared by the gear command menu's test module and its host: the entry, the argument cell,
// the blocks the tests fill, the doubles' cells and the call log with its tags.
#pragma once

namespace battle_gear_menu_test {

constexpr unsigned kArgs = 0x80180000;

constexpr unsigned kTurnStateBlock = 0x80181000;  // 760 bytes
constexpr unsigned kUiBlock = 0x80182000;         // 268 bytes
constexpr unsigned kGraphicsBlock = 0x80184000;   // 41,524 bytes
constexpr unsigned kListPageBlock = 0x80190000;   // 1648 bytes
constexpr unsigned kFileBlock = 0x80191000;
constexpr unsigned kImageBase = 0x801C0000;       // text images, 0x1000 apart
constexpr unsigned kDigitImageBase = 0x801D0000;  // digit d's image at + 0x100 × d

// The doubles' cells.
constexpr unsigned kFramesRun = 0x801A0000;
constexpr unsigned kFrameLimit = 0x801A0004;
constexpr unsigned kChoiceAnswer = 0x801A0008;
constexpr unsigned kKeyCount = 0x801A000C;
constexpr unsigned kKeysUsed = 0x801A0010;
constexpr unsigned kImagesMade = 0x801A0014;
constexpr unsigned kKeys = 0x801A0100;  // key codes, one a frame, then 5

// The call log: a count, then for each call its tag and four argument words.
constexpr unsigned kLog = 0x801B0000;
constexpr unsigned kLogWords = 5;
constexpr unsigned kLogCapacity = 2048;

enum Tag : unsigned {
  kTagWaitFrame = 1,
  kTagMenuSound,    // effect
  kTagCdRead,       // file, destination
  kTagUpload,       // x | y << 16, w | h << 16, image
  kTagRender,       // text, image, width, plane
  kTagQuad,         // quad, x | y << 16, u | v << 16, w | h << 16
  kTagTextRow,      // quad, x | y << 16, u | v << 16, width
  kTagCursor,       // x, y
  kTagHideWindows,  // flag
  kTagChoose,       // flags, actor, mode
  kTagArt,          // slot, fuel, chosen art
  kTagCamera,       // mask
  kTagHighlight,    // mask
  kTagFree,         // address
  kTagWindowOpen,   // index
  kTagWindowClose,  // index
  kTagReleasePage,
  kTagArrows,  // 1 shown, 0 hidden
};

constexpr unsigned kRunMenu = 1;  // member

}  // namespace battle_gear_menu_test
