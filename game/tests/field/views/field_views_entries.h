// The field views test module's entries, the cells its doubles answer from and the tags of the
// calls they log; shared by the module and the host-side tests.
#pragma once

namespace field_views_test {

enum Entry : unsigned {
  kInitDigests = 1,
  kSetGeometry,  // projection distance, screen offset x, y
  kHostCamera,
  kInstanceTest,      // instance, draw matrix: the widened-view test's outcome
  kGameInstanceTest,  // instance, draw matrix: the game's own test
  kActorSprites,      // the game's own actor sprite pass
  kActorView,
  kWideRedraw,
  kLoadMatrix,  // matrix: as the geometry unit's rotation and translation
};

constexpr unsigned kArguments = 0x80042000;  // u32[8]

// Every double's call: a count, then per call a tag and seven arguments.
constexpr unsigned kCalls = 0x80030000;
constexpr unsigned kCallWords = 8;
constexpr unsigned kCallCapacity = 200;

#define FIELD_VIEWS_CALLS(X) \
  X(SpriteDraw) X(SpriteDrawCutAbove) X(SpriteDrawCutBelow) X(SetPartColor) X(RevealModel) X(Save)

enum CallTag : unsigned {
  kCallNone = 0,
#define FIELD_VIEWS_TAG(name) kCall##name,
  FIELD_VIEWS_CALLS(FIELD_VIEWS_TAG)
#undef FIELD_VIEWS_TAG
};

// Cells the doubles answer from or write, beside the log; the tests' memory comparisons leave
// out the log and the cells.
constexpr unsigned kOctant = 0x80039000;           // field_camera_get_octant
constexpr unsigned kSaveFailsAt = 0x80039004;      // the save call (from 1) refused; 0 none
constexpr unsigned kSaveCalls = 0x80039008;        // saves asked for so far
constexpr unsigned kRevealRegisters = 0x80039100;  // u32[64]: the last reveal's register file
constexpr unsigned kTestCellsEnd = 0x8003A000;

// The sprite drawer double's quad: its corners, from the feet up, and its texture words.
constexpr int kQuadHalfWidth = 8;
constexpr int kQuadHeight = 16;
constexpr unsigned kQuadCommand = 0x2C808080;
constexpr unsigned kTriangleCommand = 0x20404040;

}  // namespace field_views_test
