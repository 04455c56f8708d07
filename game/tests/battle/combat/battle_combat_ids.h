// Shared by the battle combat test module and its hosts: entry numbers, the argument cell and
// the scratch cells of the element adjustment.
#pragma once

namespace battle_combat_test {

constexpr unsigned kArgs = 0x80180000;     // eight words
constexpr unsigned kScratch = 0x80180040;  // attack u16, defence u16 at +2, hit kind u8 at +4
constexpr unsigned kTurnStateBlock = 0x80181000;  // 760 bytes
constexpr unsigned kPatternBlock = 0x80182000;    // 13 patterns of 8 bytes

enum Entry : unsigned {
  kAttackValue = 1,
  kDefenseValue,
  kAdjustForElements,  // on the scratch cells
  kStatusRoll,         // chance, kind, bits
  kGearStatusRoll,     // source
  kSetDuration,        // slot, kind, bits, duration
  kShowMessage,        // kind, bits
  kFormula,            // k: through the formula table's entry k and its dispatch row
  kMatchPattern,
  kEnableDeathblows,  // slot
  kSealDeathblows,    // slot, only for a flagged command
  kRecordGearStep,    // button, member
  kAddName,           // slot, row, column, entry, image slot, indent
  kResolveAction,
  kEtherCheck,
  kGearFormula,  // k: through the gear formula table's entry k and its dispatch row
  kExecuteList,  // slot: the battle action list's entries
};

// The chain rows' blocks and the doubles' log: a count, then a tag and six words per call.
constexpr unsigned kHudLists = 0x80190000;     // 23,972 bytes
constexpr unsigned kUiBlock = 0x801A0000;      // 268 bytes
constexpr unsigned kImageBlocks = 0x801A1000;  // the text images the double hands out, 0x400 apart
constexpr unsigned kLog = 0x801B0000;
constexpr unsigned kLogWords = 7;
constexpr unsigned kLogCapacity = 2048;

enum Tag : unsigned {
  kTagAllocImage = 1,  // width, the block
  kTagFreeImage,       // block
  kTagGlyph,           // cell, destination - lists, x, y
  kTagInitQuads,       // quads - lists, plane, page
  kTagPlaceRow,        // quad - lists, x, y, u, v, width
  kTagResource,        // table, entry (the gear texts)
  kTagSystemResource,  // table, entry (the characters' texts)
  kTagRender,          // text, image, width, plane
  kTagLoadImage,       // x, y, width, height, data
  kTagUploadDigit,     // x, y, width, height, image
  kTagWaitFrame,
};
constexpr unsigned kRenderedWidth = 21;  // what the renderer double answers

}  // namespace battle_combat_test
