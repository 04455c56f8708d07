// The field view test module's entries and the cells its doubles use; shared by the module and
// the host-side tests. Every entry takes its arguments from the argument block.
#pragma once

namespace field_view_test {

enum Entry : unsigned {
  kInitDigests = 1,
  kHeapInit,
  kRunInstructions,  // limit
  kStep,             // one step of the interpreter: the handler of the opcode at the current pc
  kCameraStep,
  kBlendElevation,   // target, frames
  kBlendProjection,  // target, frames
  kBuildLookat,      // out, eye, target
  kGetOctant,
  kRotatePoint,    // point, centre, angle
  kTurnOneOctant,  // direction, frames
  kTurnToOctant,   // octant, frames
  kScreenPoint,    // index, x out, y out
  kRebuildMatrix,  // index
  kSetGeometry,    // projection plane: the field's screen offset and the plane
};

constexpr unsigned kArguments = 0x80042000;  // u32[8]
// What the sprite doubles were called with: a count, then per call a tag and two arguments.
constexpr unsigned kCalls = 0x80040000;
constexpr unsigned kCallCapacity = 200;
enum CallTag : unsigned { kCallSetFacing = 1, kCallSetDirection };
// What the debug console's output routine received: a count, then the characters.
constexpr unsigned kConsoleCount = 0x80041000;
constexpr unsigned kConsoleText = 0x80041004;
constexpr unsigned kConsoleCapacity = 0xF00;

}  // namespace field_view_test
