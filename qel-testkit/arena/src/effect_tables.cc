/*
 * Supplies the addresses, frame positions, textures, palettes and sound pairs of the arena's
 * effects, with pixels and code bytes worked out by formula instead of stored. The frame
 * positions, the bank's image sizes and the drawn discs describe the same sheets, so a change to
 * one layout has to be made in the others too. An image's index in the bank also selects its
 * pixels and its palette.
 */
#include "qel_testkit/arena/effect_tables.h"

#include <string>

namespace qel_testkit::arena::effects {
namespace {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

// The dispatch map's arena rows.
constexpr u32 kInitDot = 0x8008CEDC, kDrawDot = 0x8008CF30;
constexpr u32 kInitLine2 = 0x8008CC54, kResetLine2 = 0x8008CC2C, kDrawLine2 = 0x8008CCB0;
constexpr u32 kInitLine3 = 0x8008CA00, kResetLine3 = 0x8008C9B8, kDrawLine3 = 0x8008CA84;
constexpr u32 kInitLine4 = 0x8008C828, kResetLine4 = 0x8008C7C0, kDrawLine4 = 0x8008C8B4;
constexpr u32 kInitTile = 0x8008CD5C, kDrawTile = 0x8008CE0C;
constexpr u32 kEmptyReset = 0x8008CED4;  // a bare return
constexpr u32 kPlaceAtOrigin = 0x8008CF9C, kPlaceInRotatedBox = 0x8008CFC4,
              kPlaceInBox = 0x8008D0A4, kPlaceInRotatedRect = 0x8008D14C,
              kPlaceInRotatedEllipse = 0x8008D208, kPlaceOnRotatedRing = 0x8008D304;
constexpr u32 kBounce = 0x8008D980;

}  // namespace

// Five rows of four words: init, reset, draw and a number. The dot and the tile share the bare
// return as their reset, and kInitLine4's row comes before kInitLine3's.
std::array<u32, 20> spark_shapes() {
  return {kInitDot,   kEmptyReset, kDrawDot,    40,          kInitLine2, kResetLine2, kDrawLine2,
          56,         kInitLine4,  kResetLine4, kDrawLine4,  96,         kInitLine3,  kResetLine3,
          kDrawLine3, 80,          kInitTile,   kEmptyReset, kDrawTile,  48};
}

std::array<u32, 6> placement_rules() {
  return {kPlaceAtOrigin,         kPlaceInBox,        kPlaceInRotatedBox, kPlaceInRotatedRect,
          kPlaceInRotatedEllipse, kPlaceOnRotatedRing};
}

u32 update_callback() { return kBounce; }

std::vector<CodeRow> code_rows() {
  // The rotated rectangle shares the rotated box's code, and the place-at-origin row is checked
  // under a group of its own.
  return {{kInitDot, "0x8008CEDC", 32},
          {kDrawDot, "0x8008CF30", 32},
          {kInitLine2, "0x8008CC54", 32},
          {kResetLine2, "0x8008CC2C", 32},
          {kDrawLine2, "0x8008CCB0", 32},
          {kInitLine3, "0x8008CA00", 32},
          {kResetLine3, "0x8008C9B8", 32},
          {kDrawLine3, "0x8008CA84", 32},
          {kInitLine4, "0x8008C828", 32},
          {kResetLine4, "0x8008C7C0", 32},
          {kDrawLine4, "0x8008C8B4", 32},
          {kInitTile, "0x8008CD5C", 32},
          {kDrawTile, "0x8008CE0C", 32},
          {kEmptyReset, "empty", 8},
          {kPlaceAtOrigin, "0x8008CF9C.0", 32},
          {kPlaceInRotatedBox, "0x8008CFC4", 32},
          {kPlaceInBox, "0x8008D0A4", 32},
          {kPlaceInRotatedRect, "0x8008CFC4", 32},
          {kPlaceInRotatedEllipse, "0x8008D208", 32},
          {kPlaceOnRotatedRing, "0x8008D304", 32},
          {kBounce, "0x8008D980", 32}};
}

// Fills the row from a 32-bit FNV-1a hash of the group name; the address plays no part. Rows of
// one group and length therefore get equal bytes, as the rotated box and the rotated rectangle do.
std::vector<u8> code_bytes(const CodeRow& row) {
  std::vector<u8> b(row.bytes);
  u32 h = 2166136261u;
  for (const char c : std::string(row.group)) h = (h ^ static_cast<u8>(c)) * 16777619u;
  for (u32 k = 0; k < row.bytes; ++k) b[k] = static_cast<u8>(h >> (k % 4 * 8) ^ k * 29);
  return b;
}

FrameTable sparkle_frames(u32 kind) {
  FrameTable t;
  switch (kind) {
    case 0:  // 12 frames of 38 x 38, six to a row in the page at (960, 256), 40 texels apart
      for (u32 f = 0; f < 12; ++f) {
        t.u.push_back(static_cast<u8>(40 * (f % 6)));
        t.v.push_back(static_cast<u8>(38 * (f / 6)));
      }
      break;
    case 1:  // 16 frames of 31 x 31, eight to a row from the sheet's top
      for (u32 f = 0; f < 16; ++f) {
        t.u.push_back(static_cast<u8>(32 * (f % 8)));
        t.v.push_back(static_cast<u8>(32 * (f / 8)));
      }
      break;
    case 2:  // 12 frames of 15 x 15 below kind 1's; the u table has 16 entries, kind 4 reads them
             // all
    case 4:  // kind 2's u table, with 16 rows of v below kind 2's frames
      // Entries 12 to 15 wrap to u 0, 16, 32 and 48. Kind 2 has v for 12 frames and so nothing to
      // pair with them, while kind 4 uses them for its second row at v 96.
      for (u32 f = 0; f < 16; ++f) t.u.push_back(static_cast<u8>(16 * (f % 12)));
      for (u32 f = 0; f < (kind == 2 ? 12u : 16u); ++f)
        t.v.push_back(static_cast<u8>(kind == 2 ? 64 : 80 + 16 * (f / 12)));
      break;
    default:
      break;
  }
  return t;
}

// Widths count 16-bit units of four texels, so a frame's 10 spans the 40 texels that
// sparkle_frames steps by. Frame 7 comes out as {970, 294, 10, 38, 1008, 401}.
std::vector<BankImage> texture_bank() {
  std::vector<BankImage> b;
  for (int f = 0; f < 12; ++f)
    b.push_back({960 + 10 * (f % 6), 256 + 38 * (f / 6), 10, 38, 960 + 16 * (f % 4), 400 + f / 4});
  b.push_back({896, 256, 64, 112, 896, 404});  // kinds 1, 2 and 4
  b.push_back({832, 256, 4, 1, 832, 405});     // the trail texture: one row of texels 0 to 15
  return b;
}

std::vector<u8> bank_pixels(u32 image) {
  const auto bank = texture_bank();
  if (image >= bank.size()) return {};
  const BankImage& m = bank[image];
  const u32 texels = static_cast<u32>(4 * m.w), rows = static_cast<u32>(m.h);
  std::vector<u8> px(texels * rows / 2);
  // Two texels share a byte, the even x in the low half; writing one keeps its neighbour.
  const auto put = [&](u32 x, u32 y, u32 v) {
    u8& b = px[(y * texels + x) / 2];
    b = static_cast<u8>(x % 2 ? (b & 0x0F) | v << 4 : (b & 0xF0) | v);
  };
  const auto disc = [&](u32 x0, u32 y0, u32 size) {
    const int c = static_cast<int>(size) / 2;
    for (u32 y = 0; y < size; ++y)
      for (u32 x = 0; x < size; ++x) {
        const int dx = static_cast<int>(x) - c, dy = static_cast<int>(y) - c;
        // The value falls from 15 at the centre with the squared distance. Integer division leaves
        // at least 1 inside the radius, so 0 marks the outside: for size 15, c is 7 and a squared
        // distance of 48 gives 15 - 720 / 49 = 1.
        const int d2 = dx * dx + dy * dy, r2 = c * c;
        put(x0 + x, y0 + y, d2 >= r2 ? 0u : static_cast<u32>(15 - 15 * d2 / r2));
      }
  };
  if (image < 12) {
    disc(0, 0, 38);
  } else if (image == 12) {
    for (u32 f = 0; f < 16; ++f) disc(32 * (f % 8), 32 * (f / 8), 31);
    for (u32 f = 0; f < 24; ++f) disc(16 * (f % 12), 64 + 16 * (f / 12), 15);
    for (u32 f = 0; f < 12; ++f) disc(16 * f, 96, 15);
  } else {
    for (u32 x = 0; x < 16; ++x) put(x, 0, x);
  }
  return px;
}

// Entry 0 stays 0, the value bank_pixels gives outside a disc. The first twelve images halve blue
// and the rest halve red, so entry 15 is 0x3FDE or 0x7BCF.
std::array<u16, 16> bank_palette(u32 image) {
  std::array<u16, 16> p{};
  for (u32 i = 1; i < 16; ++i) {
    const u32 v = 2 * i;  // 5-bit channels
    const u32 r = image < 12 ? v : v / 2, g = v, b = image < 12 ? v / 2 : v;
    p[i] = static_cast<u16>(r | g << 5 | b << 10);
  }
  return p;
}

std::array<u16, 256> glow_palette() {
  std::array<u16, 256> p{};
  for (u32 i = 0; i < 256; ++i) {
    // Red climbs first, then green, then blue, and a finished channel is held at 31. Entry 150 has
    // r 31, g 18 and b 0, which packs to 0x025F.
    const u32 r = i < 96 ? i / 3 : 31, g = i < 96 ? 0 : (i < 192 ? (i - 96) / 3 : 31),
              b = i < 192 ? 0 : (i - 192) / 2;
    p[i] = static_cast<u16>(r | g << 5 | b << 10);
  }
  return p;
}

// Every effect id is one of the bank's 64 (arena_disc.h).
std::array<u8, 128> command_effect_pairs() {
  std::array<u8, 128> p{};
  for (u32 k = 0; k < 64; ++k) {
    // The remainder is taken before the addition, so the first id lies in 10 to 63 and the second
    // in 1 to 57, with 0 instead at multiples of 5 and of 3. Pair 7 is {17, 50} and pair 12 is
    // {22, 0}.
    p[2 * k] = static_cast<u8>(k % 5 == 0 ? 0 : 10 + k % 54);
    p[2 * k + 1] = static_cast<u8>(k % 3 == 0 ? 0 : 1 + 7 * k % 63);
  }
  return p;
}

// A landed strike (command 12) sounds both effects of its pair.
std::array<u8, 16> default_command_sounds() {
  return {255, 1, 2, 3, 4, 5, 6, 255, 9, 10, 12, 15, 31, 45, 63, 255};
}

}  // namespace qel_testkit::arena::effects
