// What the scene hooks test module and its host share: the entries and the argument words.
#pragma once

namespace scene_hooks_test {

// The entry's arguments, one word each.
constexpr unsigned kArgs = 0x80000E00;
// Where tests stage records: console RAM below the areas the tests read.
constexpr unsigned kStaging = 0x80010000;

enum Entry : unsigned {
  kSave = 1,          // ranges, address, bytes
  kRestore,           // ranges, from
  kPoll,
  kSpin,
  kFaceVisible,       // projection count, vertex count, x limit, y limit
  kPointsVisible,     // projection count
  kSquareVisible,     // x, y, z, half size, picture height, extra x, extra y
  kWriteReveal,       // link, vertex count, projection count, words address, word count
  kCaptureTransform,  // out
  kPresentCamera,     // matrix, focus x, y, z, mode
  kRecordPlacement,   // owner, first, second
};

}  // namespace scene_hooks_test
