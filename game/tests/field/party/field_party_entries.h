// The field party test module's entries and the cells its doubles use; shared by the module and
// the host-side tests. Every entry takes its arguments from the argument block.
#pragma once

namespace field_party_test {

enum Entry : unsigned {
  kInitDigests = 1,
  kHeapInit,
  kStep,  // one step of the interpreter: the handler of the opcode at the current pc
  kAllocBlocks,
  kFreeBlocks,
  kFindFreeSlot,        // character; the slot found goes to kFoundSlot
  kRemoveSlotMember,    // slot
  kCloseUpSlot,         // slot
  kRecordSlotMap,       // slot
  kRecordSlotPosition,  // slot
  kStorePartyMembers,
  kRecordHistory,  // actor
  kPlaceAtControlled,
  kFollowerStage,
  kResolveCharacter,     // value
  kFindCharacterSlot,    // character
  kInventoryCountArray,  // number
  kInventoryIdArray,     // number
  kInventoryFindSlot,    // number
  kBoardGear,            // slot
  kLeaveGear,            // slot
  kBoardOrLeaveGears,    // toggle
  kWalkMemberToward,     // slot, x, z, direction
};

constexpr unsigned kArguments = 0x80042000;  // u32[8]
constexpr unsigned kFoundSlot = 0x80042040;  // s32
// What the doubles were called with: a count, then per call a tag and seven arguments.
constexpr unsigned kCalls = 0x80038000;
constexpr unsigned kCallWords = 8;
constexpr unsigned kCallCapacity = 400;
enum CallTag : unsigned {
  kCallCreateSprite = 1,  // actor, palette bank, data, kind, options, source, flag
  kCallReset,             // actor
  kCallPlaceOnFloor,      // x, z (the running actor)
  kCallSyncPosition,      // the running actor
  kCallShowFirstSprite,   // the running actor
  kCallPlanarVelocity,    // sprite, heading, descriptor
  kCallStartAnimation,    // sprite, animation, descriptor
  kCallUpdatePosition,    // actor, ground, actor record
  kCallWaitDiscIdle,
  kCallSyncPartyFiles,
  kCallUnpackPartyFiles,
  kCallSelectDirectory,  // group, sub
  kCallFileSize,         // file
  kCallReadFile,         // file, destination, next, mode
  kCallSyncReads,        // mode
  kCallDrawSync,
  kCallUnpack,       // source, destination
  kCallStopEffects,  // owner, mode
};
// What the doubles answer: the aligned file size, the pending read count, and the music's
// stream-or-disc busy test.
constexpr unsigned kFileSize = 0x80041F00;
constexpr unsigned kPendingReads = 0x80041F04;
constexpr unsigned kMusicBusy = 0x80041F08;
// The pc the actor reset double leaves, so that a kept pc shows.
constexpr unsigned short kResetPc = 0x0BAD;
// What the debug console's output routine received: a count, then the characters.
constexpr unsigned kConsoleCount = 0x80041000;
constexpr unsigned kConsoleText = 0x80041004;
constexpr unsigned kConsoleCapacity = 0xE00;

}  // namespace field_party_test
