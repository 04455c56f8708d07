// Shared by the battle menus' test module and its host: the entries, the argument cells, the
// blocks the tests fill, the doubles' cells and the call log with its tags.
#pragma once

namespace battle_menus_test {

constexpr unsigned kArgs = 0x80180000;    // up to four argument words
constexpr unsigned kResult = 0x80180010;  // the run's result

constexpr unsigned kTurnStateBlock = 0x80181000;  // 760 bytes
constexpr unsigned kUiBlock = 0x80182000;         // 268 bytes
constexpr unsigned kGraphicsBlock = 0x80184000;   // 41,652 bytes
constexpr unsigned kListPageBlock = 0x80190000;   // 1,648 bytes
constexpr unsigned kArrowsBlock = 0x80191000;     // 236 bytes
constexpr unsigned kTextTable = 0x80192000;       // the art descriptions' table
constexpr unsigned kItemTextTable = 0x80193000;
constexpr unsigned kLists = 0x80194000;      // the combo page's names, costs at +16
constexpr unsigned kImageBase = 0x801C0000;  // text images, 0x800 apart
constexpr unsigned kImageSlots = 64;
constexpr unsigned kDigitImageBase = 0x801E0000;  // past the text images; digit d at + 0x100 × d
constexpr unsigned kTextPool = 0x80196000;        // the video memory suite's texts, 32 bytes each
constexpr unsigned kTextSlots = 64;          // art names 0-15, messages 16-37, items 38-47, weapons
                                             // 48-55, the combos' names 56-63
constexpr unsigned kFontBlock = 0x80198000;  // its font, up to 32 KiB
constexpr unsigned kStaging = 0x80100000;    // its own images, up to 256 KiB

// The doubles' cells.
constexpr unsigned kFramesRun = 0x801A0000;
constexpr unsigned kFrameLimit = 0x801A0004;
constexpr unsigned kChoiceAnswer = 0x801A0008;  // the target choice's answers, one byte a call
constexpr unsigned kChoicesMade = 0x801A000C;
constexpr unsigned kKeyCount = 0x801A0010;
constexpr unsigned kKeysUsed = 0x801A0014;
constexpr unsigned kImagesMade = 0x801A0018;
constexpr unsigned kImagesFreed = 0x801A001C;
constexpr unsigned kCandidates = 0x801A0020;  // u8[12] the ordering leaves, then the count
constexpr unsigned kCandidateCount = 0x801A002C;
constexpr unsigned kDirectionAnswers = 0x801A0030;  // u8[4]: the search's slot per direction
constexpr unsigned kRoute = 0x801A0034;             // what the approach route returns
constexpr unsigned kKeys = 0x801A0100;              // key codes, one a frame, then 5
constexpr unsigned kAlternateBuffers = 0x801A0038;  // non-zero: each frame flips the buffer
constexpr unsigned kYieldFrame = 0xF7A3E;           // the frame double's yield, after each frame

// The call log: a count, then for each call its tag and four argument words.
constexpr unsigned kLog = 0x801B0000;
constexpr unsigned kLogWords = 5;
constexpr unsigned kLogCapacity = 4096;

enum Tag : unsigned {
  kTagFrame = 1,     // scroll, key given, request, shown flags (world's shown_flags)
  kTagMenuSound,     // effect
  kTagUpload,        // x | y << 16, w | h << 16, image
  kTagRender,        // text, image, width, plane
  kTagQuad,          // quad, x | y << 16, u | v << 16, w | h << 16
  kTagTextRow,       // quad, x | y << 16, u | v << 16, width
  kTagGlyph,         // cell, destination, x, y
  kTagCursor,        // x, y
  kTagFrameBracket,  // top, bottom, first middle, count
  kTagChoose,        // flags, actor, mode, EP then
  kTagCamera,        // mask
  kTagHighlight,     // mask
  kTagFree,          // address
  kTagWindowOpen,    // index, x | y << 16, w | h << 16, grow | wait << 8
  kTagWindowClose,   // index
  kTagAllocPage,
  kTagReleasePage,
  kTagArrows,  // 1 shown, 0 hidden
  kTagNameStrip,
  kTagOrder,     // slot
  kTagRoute,     // slot, target
  kTagOpenTurn,  // ranged, slot, target, next | sounds enabled << 8
  kTagReleaseBlocks,
};

enum Entry : unsigned {
  kRunArtMenu = 1,  // slot
  kRunItemMenu,     // slot
  kItemHide,        // flag
  kInitTarget,      // slot
  kFrameTarget,     // slot
  kConfirmTarget,   // slot
  kEnterPage,       // slot
  kApGlyphs,
  kAmmoHide,     // slot, release
  kAmmoRelease,  // slot
  kComboBuild,   // slot (lists at kLists)
  kComboHide,    // close
  kUploadImage,  // rect, image: the upload that waits
  kRenderLine,   // text, image, width, plane: the text renderer
};

}  // namespace battle_menus_test
