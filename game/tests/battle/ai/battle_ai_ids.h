// Shared by the enemy AI test module and its hosts: entry numbers, the argument cell, the
// blocks the tests fill and the call log with its tags.
#pragma once

namespace battle_ai_test {

constexpr unsigned kArgs = 0x80180000;            // eight words
constexpr unsigned kPcCell = 0x80180040;          // the position cell the entries pass
constexpr unsigned kScript = 0x80181000;          // scripts the tests write, 4 KiB
constexpr unsigned kTurnStateBlock = 0x80183000;  // 760 bytes
constexpr unsigned kUiBlock = 0x80184000;         // 268 bytes
constexpr unsigned kFormationBlock = 0x80185000;  // the formation data with its reach table
constexpr unsigned kEventState = 0x80186000;      // the event script's state record
constexpr unsigned kNameText = 0x80187000;        // what the text double hands out
constexpr unsigned kNameWidth = 0x801A0000;       // the width the text double renders

// The call log: a count, then for each call its tag and five argument words.
constexpr unsigned kLog = 0x801B0000;
constexpr unsigned kLogWords = 6;
constexpr unsigned kLogCapacity = 1024;

enum Tag : unsigned {
  kTagText = 1,     // table, entry
  kTagRender,       // text, image, columns, plane
  kTagUpload,       // rect, image
  kTagPlay,         // slot, actorSlot, actionFinished, first eight list bytes as two words
  kTagEventScript,  // actorSlot
};

enum Entry : unsigned {
  kRunAction = 1,  // enemy, index → index
  kEvaluate,       // enemy → result
  kSkip,
  kTell,       // actor, target
  kRunRules,   // enemy, index → index
  kEnemyTurn,  // slot
  kReactionPass,
  kRunMany,      // enemy, count: the rule loop over the script `count` times
  kRunReaction,  // enemy → 1 when an action of opcode 98 was met
};

}  // namespace battle_ai_test
