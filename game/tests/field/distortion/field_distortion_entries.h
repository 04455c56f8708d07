// The field distortion test module's entries and the cells its doubles use; shared by the
// module and the host-side tests. Every entry takes its arguments from the argument block.
#pragma once

namespace field_distortion_test {

enum Entry : unsigned {
  kInitDigests = 1,
  kHeapInit,
  kStartField,  // the draw blocks as the field starts them, block 1 current, the texture windows
  kStep,        // one step of the interpreter: the handler of the opcode at the current pc
  kDistortionStart,  // from_command
  kSetTargets,       // six targets, frames
  kDistortionStop,
  kDistortionStage,
  kStatusPanelStage,
  kCompassQuad,  // marker, column, row, style
  kSwitchBlock,  // the other block current, its tables cleared
  kDrawFrame,    // the current block's picture: its scene table drawn, as the frame end hands it
  kLoadImage,    // rect, data: uploaded and waited for
  kSync,
};

constexpr unsigned kArguments = 0x80042000;  // u32[8]
// What the doubles were called with: a count, then per call a tag and six arguments.
constexpr unsigned kCalls = 0x80040000;
constexpr unsigned kCallCapacity = 100;
constexpr unsigned kCallWords = 7;
enum CallTag : unsigned {
  kCallSelectDirectory = 1,
  kCallAlignedSize,
  kCallReadFile,
  kCallSyncReads,
  kCallRefreshBounds,
};
// The file the read double copies (its size first, then its bytes).
constexpr unsigned kFile = 0x80180000;
// What the debug console's output routine received: a count, then the characters.
constexpr unsigned kConsoleCount = 0x80041000;
constexpr unsigned kConsoleText = 0x80041004;
constexpr unsigned kConsoleCapacity = 0x700;

}  // namespace field_distortion_test
