// Shared by the command executors' test module and its hosts: entry numbers, the argument cell,
// the blocks the tests fill, the doubles' cells and the call log with its tags.
#pragma once

namespace battle_commands_test {

constexpr unsigned kArgs = 0x80180000;  // eight words

constexpr unsigned kTurnStateBlock = 0x80181000;  // 760 bytes
constexpr unsigned kUiBlock = 0x80182000;         // 268 bytes
constexpr unsigned kScript = 0x80183000;          // reaction rules the tests write

// The doubles' cells.
constexpr unsigned kFramesRun = 0x801A0000;
constexpr unsigned kFinishAfter = 0x801A0004;    // waits before the action is marked finished
constexpr unsigned kShownCommand = 0x801A0008;   // what the commit leaves in shownCommand
constexpr unsigned kCommitTargets = 0x801A000C;  // non-zero: the targets the commit leaves
constexpr unsigned kMayPutOut = 0x801A0010;      // battle_can_put_member_out_of_action's answer
constexpr unsigned kFrameLimit = 0x801A0014;
constexpr unsigned kListCommits = 0x801A0018;  // non-zero: the action list commits its own action

// The call log: a count, then for each call its tag and five argument words.
constexpr unsigned kLog = 0x801B0000;
constexpr unsigned kLogWords = 6;
constexpr unsigned kLogCapacity = 4096;

enum Tag : unsigned {
  kTagJoin = 1,       // mover, target
  kTagJoinEmpty,      // mover, target
  kTagCommit,         // slot, targets, animation, event cursor
  kTagTell,           // actor, target
  kTagEvaluate,       // enemy, opcode
  kTagSkip,           // opcode
  kTagRunAction,      // enemy, opcode, index
  kTagListExecute,    // slot
  kTagReactingEvent,  // mask, actor
  kTagHighlight,      // mask
  kTagCameraMove,     // mask
  kTagMenuOpen,       // event driven, slot, target, next
  kTagCloseQueue,     // slot, event cursor
  kTagWaitFrame,
  kTagDuration,  // slot, kind, bits, duration
  kTagMessage,   // kind, bits
  kTagSeal,      // slot, only flagged
  kTagLeaveGroup,
};

enum Entry : unsigned {
  kAttackStep = 1,  // slot, paid → result
  kArt,             // slot
  kItem,            // slot
};

}  // namespace battle_commands_test
