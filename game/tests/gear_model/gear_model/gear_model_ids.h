// What the gear model test module and its host share: the entries, the argument words, the
// doubles' log and the words the host sets for them (in a host area, so they never show in
// console RAM).
#pragma once

namespace gear_model_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[12]

// The doubles' log: a count, then records of 12 words: the tag and up to 11 arguments.
constexpr unsigned kCalls = 0x70E00000;
constexpr unsigned kCallWords = 12;
constexpr unsigned kCallCapacity = 4096;
enum CallTag : unsigned {
  kCallAddBank = 1,       // bank
  kCallRemoveBank,        // bank
  kCallHierarchy,         // table, list, packet mode, override, page x, page y, palette y, block
  kCallSurface,           // surface, mesh, then the first nine values
  kCallSurfaceBytes,      // surface, then values 10 to 18
  kCallFreeSurface,       // surface
  kCallStopImageAnim,     // anim
  kCallReleaseTransient,  // pool, block
  kCallReleaseKind,       // pool, object, kind
  kCallCommand,           // opcode, pc, current actor, given actor, status, ticks, depth
  // The script commands' module.
  kCallReleasePart,     // pool, block, record, mask
  kCallStopAnimation,   // object
  kCallStartAnimation,  // object, animation, loop
  kCallApplyFrame,      // block, animation
  kCallStartTracks,     // pool, block, animation, mode, tag
  kCallTweenToFrame,    // pool, block, animation, duration, kind, repeat, tag
  kCallPose,            // block, scale
  kCallPoseScaled,      // block, scale
  kCallTurn,            // pool, record, ticks, x, y, z
  kCallHomingTurn,      // pool, record, mode, p1, p2, duration, x, y, z
  kCallDotCrossNormal,  // vector x, y, z, axis a x, y, z, axis b x, y, z, scale
  kCallSlideVolume,     // effect id, target, ticks
  // The frame's module.
  kCallStepTweens,          // pool, block, tag, scale, status returned
  kCallStepImageAnim,       // anim, steps
  kCallStartImageAnim,      // anim, target, mode, control, colours, x1, y1, z1, x2, y2, z2
  kCallStartImageAnimRect,  // anim, x, y, width, height, speed, divisor, base, curve
  kCallStopColorFade,       // record
  kCallDrawSpritePool,      // pool, view, ticks, ordering table, buffer
  kCallAllocSprite,         // pool, blend, record returned
};
// Words the host sets: the disc's pending reads, and the listed effect banks (a count, then
// their addresses) that the sound doubles keep.
constexpr unsigned kPendingReads = 0x70E80000;
constexpr unsigned kListedBanks = 0x70E80010;
constexpr unsigned kBankCapacity = 16;
// The frame's module: the tween stepper's results, one per call in turn (eight, then again).
constexpr unsigned kTweenStatuses = 0x70E80100;
constexpr unsigned kTweenStatusCount = 8;

enum Entry : unsigned {
  kHeapInit = 1,
  kHeapAlloc,  // size, policy
  kHeapFree,   // block
  kHeapCoalesce,
  kInit,    // tweens
  kCreate,  // slot, script, model, vram x, vram y, clut y, position
  kFree,    // slot
  kShutDown,
  kAnimation,            // actor, reference, flag address
  kNodeMatrix,           // out, slot, node
  kResolve,              // actor, reference, mask address
  kNodeTransform,        // actor, node, flags, x, y, z
  kShowNode,             // actor, node, flags
  kTransferSubtree,      // pool, node, from, to
  kSelectAndCall,        // slot, mask, entry
  kCallEntry,            // target, owner, pool, entry
  kRun,                  // actor, pool, status, ticks
  kRunRepeated,          // actor, pool, status, ticks, runs
  kRunSlots,             // pool, status, ticks: one run of every actor, slot by slot
  kSetInstantKeyframes,  // value
  kSquareRoot,           // value: SquareRoot0, for the expected values of the commands using it
  kRatan2,               // y, x
  kStepAndDraw,          // view, lights, ordering table, buffer, extra half-frames
  kClearOt,              // ordering table, entries: ClearOTagR
  kDrawOt,               // ordering table's last entry: DrawOTag
  kStepCloth,            // actor, view, ordering table, buffer: its surfaces alone
};

}  // namespace gear_model_test
