// What the scene hooks test module and its host share: the entries and the argument words.
#pragma once

namespace scene_hooks_test {

// The entry's arguments, one word each.
constexpr unsigned kArgs = 0x80000E00;
// Where tests stage records: console RAM below the areas the tests read.
constexpr unsigned kStaging = 0x80010000;

// Steer the part drawers' double: 1 adds a newer link with a changed word after each quad,
// 2 changes the packet's first vertex word after linking it.
constexpr unsigned kDrawerLinks = 0x80000E40;
// The drawer last called: 0 whole, 1 cut below, 2 cut above; and its cut.
constexpr unsigned kDrawnWith = 0x80000E44;
constexpr unsigned kDrawnCut = 0x80000E48;

// The facing the last sprite_set_facing double was given, and the frame sprite_build_frame was.
constexpr unsigned kFacingGiven = 0x80000E4C;
constexpr unsigned kFrameBuilt = 0x80000E50;

enum Entry : unsigned {
  kSave = 1,  // ranges, address, bytes
  kRestore,   // ranges, from
  kPoll,
  kSpin,
  kFaceVisible,         // projection count, vertex count, x limit, y limit
  kPointsVisible,       // projection count
  kSquareVisible,       // x, y, z, half size, picture height, extra x, extra y
  kWriteReveal,         // link, vertex count, projection count, words address, word count
  kCaptureTransform,    // out
  kPresentCamera,       // matrix, focus x, y, z, mode
  kRecordPlacement,     // owner, first, second
  kAlternativeBegin,    // sprite, copy entries
  kAlternativeEnd,      // sprite, first, end, mode, cut, kind
  kLink9Words,          // ordering-table entry, packet
  kPresentSpriteParts,  // sprite, ordering-table entry, mode, cut
  kViewedAngle,         // sprite, out
  kFacingTable,         // file, group, facing
  kFullSizeFrame,       // file, full-size file, frame, motion group: the frame, or all ones
  kFaceVisibleRun,      // as kFaceVisible, then a repeat count: how many faces showed
};

}  // namespace scene_hooks_test
