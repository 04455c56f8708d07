#pragma once

// The arena overlay's effect tables as the kit's synthetic overlay has them: the spark shape,
// placement and update tables (console code addresses of the dispatch map's arena rows, in the
// indices the mode task uses), the code rows those addresses must carry, the sparkle kinds'
// texture-coordinate tables and the effect texture bank they index, the trail widths, the glow
// palette and the command sound tables.

#include <array>
#include <cstdint>
#include <vector>

namespace qel_testkit::arena::effects {

// Shape indices: the mode task's hit sparks use the 3-point line, which draws points relative
// to the view origin as the hit-spark driver's matrix wants.
enum Shape : std::uint32_t { kDot = 0, kLine2, kLine4, kLine3, kTile, kShapeCount };
inline constexpr std::uint32_t kHitSparkShape = kLine3;
// Placement rule indices; the first is the one an emitter starts with.
enum Rule : std::uint32_t {
  kAtOrigin = 0,
  kInBox,
  kInRotatedBox,
  kInRotatedRect,
  kInRotatedEllipse,
  kOnRotatedRing,
  kRuleCount
};

// The shape table's 5 records of 4 words (setup, reset, draw, bytes a spark).
std::array<std::uint32_t, 20> spark_shapes();
std::array<std::uint32_t, 6> placement_rules();
std::uint32_t update_callback();

// A code address the tables name, with the same-code group the dispatch map checks it by and
// the number of bytes checked.
struct CodeRow {
  std::uint32_t address;
  const char* group;
  std::uint32_t bytes;
};
std::vector<CodeRow> code_rows();
// The code bytes the kit's overlay holds for a group: the same for every row of one group.
std::vector<std::uint8_t> code_bytes(const CodeRow& row);

// The sparkle kinds' frame tables: u then v of each frame, for kinds 1, 2 and 4 (the overlay's)
// and kind 0's as the load fills them from its frame images.
struct FrameTable {
  std::vector<std::uint8_t> u, v;
};
FrameTable sparkle_frames(std::uint32_t kind);

// Where the bank's images lie in video memory (x in 16-bit units).
struct BankImage {
  std::int32_t x, y, w, h;      // the 4-bit pixels: w halfwords (4 texels each), h rows
  std::int32_t clut_x, clut_y;  // its 16-entry palette
};
// The kinds' images: kind 0's 12 frames, then one sheet for kinds 1, 2 and 4, then the trail.
std::vector<BankImage> texture_bank();
// The 4-bit pixels of an image of the bank (a disc of light fading outward in each frame), and
// its palette.
std::vector<std::uint8_t> bank_pixels(std::uint32_t image);
std::array<std::uint16_t, 16> bank_palette(std::uint32_t image);

inline constexpr std::array<std::int16_t, 3> kTrailSizes = {6, 12, 24};

// The glow palette: 256 colours from black through red and orange to white (bit 15 clear).
std::array<std::uint16_t, 256> glow_palette();

// 64 pairs of effect ids, and the per-model command tables (16 pair indices, 255 for none).
std::array<std::uint8_t, 128> command_effect_pairs();
std::array<std::uint8_t, 16> default_command_sounds();

}  // namespace qel_testkit::arena::effects
