// Command 0xBC: every one of its 64 sub-codes from a table of objects the test places (partner,
// parent and acting sprite with group entries, the battle event's targets, the camera, the
// screen offset, the battle slots), each placing the sprite and, with bit 6, only aiming it;
// the view-space carry of sprites drawn without the view; and the attachment to a parent's
// group point with bit 7 clear.
#include "sprite_commands_fixture.h"

namespace sprite_commands_test {
namespace sprite_points_test {
namespace {

struct Point {
  s32 x, y, z;
  bool operator==(const Point&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Point& p) {
  return out << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

constexpr u32 kOperands = 0x80037800;
constexpr u32 kSlots = 0x800C3EB4;

class PointCommand : public SpriteCommandsTest {
 protected:
  void SetUp() override {
    SpriteCommandsTest::SetUp();
    call(kGpuStart, {160, 120, 256});
    self = parts(0, 10, 20, 30);
    partner = parts(1, 100, 200, 300);
    parent = parts(2, -50, -60, -70);
    acting = parts(3, 1000, 2000, 3000);
    set_half(partner + off::kScale, 8192);
    set_bits(partner + off::kMotion, kMirror, true);
    set_half(partner + off::kHeight, 40);
    set_half(partner + off::kExtentDepth, 10);
    set_half(acting + off::kHeight, 100);
    set_half(acting + off::kExtentDepth, 50);
    for (u32 n = 0; n < 8; ++n) {
      entry_offsets(partner, n, static_cast<s8>(n), static_cast<s8>(-n));
      entry_offsets(parent, n, static_cast<s8>(3 * n), static_cast<s8>(n));
      entry_offsets(acting, n, static_cast<s8>(-n), static_cast<s8>(2 * n));
    }
    set(self + off::kPartner, partner);
    set(self + off::kParent, parent);
    set(kActingSprite, acting);
    const u32 targets[] = {parts(4, 6, 9, 12), parts(5, 9, 9, 9), parts(6, 12, 0, 3), 0};
    for (u32 i = 0; i < 4; ++i) set(kEventTargets + 4 * i, targets[i]);
    const s32 eye[] = {0x78000, 8 << 16, 9 << 16}, look_at[] = {-0x18000, 2 << 16, 3 << 16};
    for (u32 i = 0; i < 3; ++i) set(kCameraEye + 4 * i, u(eye[i]));
    for (u32 i = 0; i < 3; ++i) set(kCameraLookAt + 4 * i, u(look_at[i]));
    // Battle slot 2 * 4 + 1 = 9.
    set(self + off::kMotion, (word(self + off::kMotion) & ~3u) | 2);
    set(self + off::kFrameBits, (word(self + off::kFrameBits) & ~(3u << 30)) | 1u << 30);
    set_half(kSlots + 28 * 9 + 10, 77);
    set_half(kSlots + 28 * 9 + 12, static_cast<u16>(-88));
  }

  u32 parts(u32 slot, s32 x, s32 y, s32 z) {
    const u32 s = sprite_of_kind(0, image_record(slot, 1));
    call(kAllocEntries, {s});
    set_position(s, x, y, z);
    set_half(s + off::kScale, 4096);
    return s;
  }
  void entry_offsets(u32 s, u32 n, s8 dx, s8 dy) {
    const u32 e = word(renderer(s) + off::kEntries) + 8 * n;
    set_byte(e, static_cast<u8>(dx));
    set_byte(e + 1, static_cast<u8>(dy));
  }
  // The sprite back at (10.25, 20.5, 30.75), its target cleared.
  void reset_self() {
    set(self + off::kX, u(10 * 65536 + 0x4000));
    set(self + off::kY, u(20 * 65536 + 0x8000));
    set(self + off::kZ, u(30 * 65536 + 0xC000));
    for (u32 o : {off::kTargetX, off::kTargetY, off::kTargetZ}) set_half(self + o, 0x5555);
  }
  Point place(u32 code) {
    reset_self();
    set_byte(kOperands, static_cast<u8>(code));
    generic(self, 0xBC, kOperands);
    EXPECT_EQ(shalf(self + off::kTargetX), 0x5555) << "placing leaves the target";
    EXPECT_EQ(word(self + off::kX) & 0xFFFF, 0u) << "placing clears the fractions";
    EXPECT_EQ(word(self + off::kY) & 0xFFFF, 0u);
    EXPECT_EQ(word(self + off::kZ) & 0xFFFF, 0u);
    return {sword(self + off::kX) >> 16, sword(self + off::kY) >> 16, sword(self + off::kZ) >> 16};
  }
  Point aim(u32 code) {
    reset_self();
    set_byte(kOperands, static_cast<u8>(code));
    generic(self, 0xBC, kOperands);
    EXPECT_EQ(word(self + off::kX), u(10 * 65536 + 0x4000)) << "aiming leaves the place";
    return {shalf(self + off::kTargetX), shalf(self + off::kTargetY), shalf(self + off::kTargetZ)};
  }
  u32 link_of(u32 s) const { return word(s - off::kSprite + off::kLink); }

  u32 self = 0, partner = 0, parent = 0, acting = 0;
};

// The table: sub-code, the point it gives with the objects above.
const std::vector<std::pair<u32, Point>> kSubCodes = {
    {0, {100, 200, 300}},     // the partner
    {1, {1000, 2000, 3000}},  // the acting sprite
    {2, {9, 6, 8}},           // the event targets' centroid
    {3, {505, 1010, 1515}},   // halfway to the acting sprite, on 16.16 sums
    {4, {9, 9, 13}},          // the targets and the sprite
    {5, {-1, -1, -1}},        // the centroid of no sprite
    {6, {7, 8, 9}},           // the camera's eye
    {7, {-2, 2, 3}},          // and where it looks
    {8, {96, 196, 300}},      // the mirrored partner's group points 2, 1 and 3 at scale 2
    {9, {98, 198, 300}},      {10, {94, 194, 300}},
    {11, {-47, -59, -70}},  // the parent's group points 1 to 7
    {12, {-44, -58, -70}},    {13, {-41, -57, -70}},
    {14, {-38, -56, -70}},    {15, {-35, -55, -70}},
    {16, {-32, -54, -70}},    {17, {-29, -53, -70}},
    {18, {100, 160, 300}},  // the partner raised by its height and extent
    {19, {100, 175, 300}},    {20, {100, 190, 300}},
    {21, {100, 195, 300}},    {22, {-50, -60, -70}},  // the parent
    {23, {0, -16, 30}},       // the screen's far corner at the sprite's depth
    {24, {10, 20, 30}},       // the sprite itself
    {25, {999, 2002, 3000}},  // the acting sprite's group points 1 to 7
    {26, {998, 2004, 3000}},  {27, {997, 2006, 3000}},
    {28, {996, 2008, 3000}},  {29, {995, 2010, 3000}},
    {30, {994, 2012, 3000}},  {31, {993, 2014, 3000}},
    {32, {1000, 1900, 3000}},  // the acting sprite raised
    {33, {1000, 1925, 3000}}, {34, {1000, 1950, 3000}},
    {35, {1000, 1975, 3000}}, {36, {10, 20, 30}},  // the sprite, its task flagged
    {37, {10, 20, 30}},                            // the sprite, its task's flag cleared
    {38, {77, 0, -88}},                            // its own battle slot
};

TEST_F(PointCommand, EverySubCodeGivesItsPointToPlaceOrToAim) {
  for (u32 c = 0; c < 64; ++c) {
    SCOPED_TRACE(c);
    Point expected = {0, 0, 0};  // 39 to 63 find nothing
    for (const auto& [code, p] : kSubCodes) {
      if (code == c) expected = p;
    }
    EXPECT_EQ(place(0x80 | c), expected);
    EXPECT_EQ(aim(0xC0 | c), expected);
  }
}

TEST_F(PointCommand, SubCodes36And37FlagTheSpritesTask) {
  place(0x80 | 36);
  EXPECT_NE(link_of(self) & 1u << 30, 0u);
  place(0x80 | 37);
  EXPECT_EQ(link_of(self) & 1u << 30, 0u);
  aim(0xC0 | 36);
  EXPECT_NE(link_of(self) & 1u << 30, 0u);
}

TEST_F(PointCommand, ObjectsWithoutGroupPointsOrTargetsGiveTheirEdgeCases) {
  set(kEventTargets, 0);
  EXPECT_EQ(place(0x82), (Point{-1, -1, -1})) << "an empty target list";
  EXPECT_EQ(place(0x84), (Point{10, 20, 30})) << "the sprite alone";
  set_bits(partner + off::kRender, 3, false);
  set_bits(partner + off::kRender, 2, true);  // a model sprite has no group points
  EXPECT_EQ(place(0x88), (Point{0, 0, 0}));
  set(renderer(parent) + off::kEntries, 0);
  EXPECT_EQ(place(0x8B), (Point{-50, -60, -70})) << "a parent without group entries";
  set(self + off::kParent, 0);
  EXPECT_EQ(place(0x8B), (Point{0, 0, 0})) << "no parent";
  EXPECT_EQ(place(0x91), (Point{0, 0, 0}));
}

TEST_F(PointCommand, ASpriteDrawnWithoutTheViewTakesItsPointInViewSpace) {
  // The view turns a quarter about y, doubles z and moves by (1000, 0x10007, -5).
  for (u32 i = 0; i < 9; ++i) set_half(kViewMatrix + 2 * i, 0);
  set_half(kViewMatrix + 2 * 2, 4096);                     // x' = z
  set_half(kViewMatrix + 2 * 4, 4096);                     // y' = y
  set_half(kViewMatrix + 2 * 6, static_cast<u16>(-8192));  // z' = -2x
  set(kViewMatrix + 20, 1000);
  set(kViewMatrix + 24, 0x10007);
  set(kViewMatrix + 28, u(-5));
  set_bits(self + off::kRender, kNoView, true);
  EXPECT_EQ(place(0x98), (Point{1030, 27, -25}));
  EXPECT_EQ(aim(0xD8), (Point{1030, 27, -25}));
  EXPECT_EQ(place(0x80 | 50), (Point{1000, 7, -5})) << "no point, then the view";
  set_position(acting, 20000, -20000, 0);
  EXPECT_EQ(place(0x81), (Point{1000, -19993, 32763})) << "-40000 limited, then a 16-bit wrap";
}

TEST_F(PointCommand, BitSevenClearAttachesToTheParentsGroupPoint) {
  const u32 p = parent;
  set(p + off::kX, u(-50 * 65536 + 0x1234));
  set(p + off::kY, u(-60 * 65536 + 0x5678));
  set_half(p + off::kScale, 8192);
  set_bits(p + off::kRender, 1u << 3, true);  // the parent drawn flipped
  set_byte(kOperands, 2);
  reset_self();
  generic(self, 0xBC, kOperands);
  EXPECT_EQ(sword(self + off::kX), -50 * 65536 + 0x1234 - 12 * 65536) << "6 x 2, flipped";
  EXPECT_EQ(sword(self + off::kY), -60 * 65536 + 0x5678 + 4 * 65536);
  EXPECT_EQ(sword(self + off::kZ), -70 * 65536);
  set(renderer(p) + off::kEntries, 0);
  reset_self();
  generic(self, 0xBC, kOperands);
  EXPECT_EQ(sword(self + off::kX), -50 * 65536 + 0x1234) << "no group entries: the parent's place";
  EXPECT_EQ(sword(self + off::kY), -60 * 65536 + 0x5678);
  set_bits(p + off::kRender, 3, false);  // a parent of no render kind
  reset_self();
  generic(self, 0xBC, kOperands);
  EXPECT_EQ(sword(self + off::kX), 10 * 65536 + 0x4000) << "nothing to attach to";
  set(self + off::kParent, 0);
  generic(self, 0xBC, kOperands);
  EXPECT_EQ(sword(self + off::kX), 10 * 65536 + 0x4000);
}

}  // namespace
}  // namespace sprite_points_test
}  // namespace sprite_commands_test
