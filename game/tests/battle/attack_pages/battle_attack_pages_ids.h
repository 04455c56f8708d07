// Shared by the attack pages' test module and its hosts: entry numbers, the argument cell, the
// blocks the tests fill, the doubles' cells and the call log with its tags.
#pragma once

namespace battle_attack_pages_test {

constexpr unsigned kArgs = 0x80180000;  // eight words

constexpr unsigned kTurnStateBlock = 0x80181000;  // 760 bytes
constexpr unsigned kUiBlock = 0x80182000;         // 268 bytes
constexpr unsigned kHudLists = 0x80184000;        // 23,972 bytes
constexpr unsigned kGraphicsBlock = 0x801C0000;   // 41,524 bytes
constexpr unsigned kListPageBlock = 0x801D0000;   // 1648 bytes
constexpr unsigned kTables = 0x80190000;          // patterns and finishing-move lists

// The doubles' cells.
constexpr unsigned kFramesRun = 0x801A0000;
constexpr unsigned kFrameLimit = 0x801A0004;
constexpr unsigned kFinishAfter = 0x801A0008;      // waits before the action is marked finished
constexpr unsigned kStepStops = 0x801A000C;        // the attack step's answer
constexpr unsigned kRecorderAnswer = 0x801A0010;   // the gear recorder's answer
constexpr unsigned kRecorderCommand = 0x801A0014;  // non-zero: the stepCommand it leaves
constexpr unsigned kDirectionAnswer = 0x801A0018;  // the slot the direction search finds
constexpr unsigned kChoiceAnswer = 0x801A001C;     // the target choice's answer
constexpr unsigned kChoiceSlot = 0x801A0020;       // the slot it confirms
constexpr unsigned kCommitTargets = 0x801A0024;    // the targets the commit leaves
constexpr unsigned kCommitDamage = 0x801A0028;     // the damage it leaves on its targets
constexpr unsigned kKeys = 0x801A0100;             // key codes, one a frame, then 8
constexpr unsigned kKeyCount = 0x801A00FC;
constexpr unsigned kKeysUsed = 0x801A00F8;
constexpr unsigned kStrikeOut = 0x801A002C;  // non-zero: a strike knocks the target out

// The call log: a count, then for each call its tag and five argument words.
constexpr unsigned kLog = 0x801B0000;
constexpr unsigned kLogWords = 6;
constexpr unsigned kLogCapacity = 4096;

enum Tag : unsigned {
  kTagFrameTarget = 1,  // slot
  kTagConfirmTarget,    // slot
  kTagApGlyphs,         // AP left
  kTagPageEnter,        // slot, event cursor
  kTagBuildPage,        // slot, codes and costs 0 to 3, then 3 to 6, packed
  kTagHideWindows,      // flag
  kTagShowArrows,
  kTagHideArrows,
  kTagAmmoHide,     // slot, close
  kTagCursorGlyph,  // x, y
  kTagCancelTurn,
  kTagCloseQueue,   // slot, event cursor
  kTagDirection,    // current, direction
  kTagSystemSound,  // effect
  kTagMenuSound,    // effect, sounds enabled
  kTagRoute,        // slot, target
  kTagTextImage,    // width, address
  kTagFree,         // address
  kTagWaitFrame,
  kTagGlyph,         // glyph, x, y
  kTagAddName,       // slot, row, column, entry, image slot address
  kTagAttackStep,    // slot, paid, stepCommand
  kTagRecord,        // button, member
  kTagFuelGlyphs,    // slot, fuel
  kTagChooseTarget,  // flags, actor, mode
  kTagCameraMove,    // mask
  kTagHighlight,     // mask
  kTagCommit,        // slot, targets, command, stepCommand, event cursor
  kTagJoin,          // mover, target
  kTagWindowOpen,    // index, x, y, width, height
};

enum Entry : unsigned {
  kPartyPass = 1,  // member
  kGearPass,       // member
  kComboPage,      // member
  kComboCommit,    // member, pool → result
};

}  // namespace battle_attack_pages_test
