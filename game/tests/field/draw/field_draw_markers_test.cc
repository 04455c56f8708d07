// The picture overlay and pointer, the markers projected through a matrix, the matrix helpers,
// the clamped texture coordinates and the status panel's piece coordinates.
#include "field/global_addresses.h"
#include "field_draw_fixture.h"
#include "gte/gte.h"

namespace field_draw_test {
namespace field_draw_markers_test {
namespace {

constexpr u32 kPicturePieces = game_globals::field_picture_pieces;
constexpr u32 kPictureMarks = game_globals::field_picture_marker_sprites;
constexpr u32 kOriginX = game_globals::field_picture_marker_origin_x,
              kOriginY = game_globals::field_picture_marker_origin_y;
constexpr u32 kScaleX = game_globals::field_picture_marker_scale_x,
              kScaleZ = game_globals::field_picture_marker_scale_z;
constexpr u32 kXDivisor = game_globals::field_pointer_x_divisor,
              kYDivisor = game_globals::field_pointer_y_divisor;
constexpr u32 kPointerX = game_globals::field_pointer_x, kPointerY = game_globals::field_pointer_y;
constexpr u32 kLeft = game_globals::field_pointer_left, kTop = game_globals::field_pointer_top,
              kRight = game_globals::field_pointer_right,
              kBottom = game_globals::field_pointer_bottom;
constexpr u32 kPanelQuads = game_globals::field_status_panel_quads;
constexpr u32 kPanelPieces = game_globals::field_status_panel_pieces;
constexpr u32 kPanelFrames = game_globals::field_status_panel_texture_frames;
constexpr u32 kGteControl = gte::kControl;
// The scratch records are spaced so that none reaches the next: the picture's last quad ends at
// byte 440, short of the marks at 0x300, and the marks' second sprite ends 424 bytes into a room
// of 512.
constexpr u32 kPieces = kScratch;          // ScreenPieces
constexpr u32 kMarks = kScratch + 0x300;   // PictureMarks
constexpr u32 kMarker = kScratch + 0x500;  // FieldMarker
constexpr u32 kMatrix = kScratch + 0x600;
constexpr u32 kOtherMatrix = kScratch + 0x640;
constexpr u32 kOt = kScratch + 0x700;

class Markers : public FieldDrawTest {
 protected:
  // The nine 16-bit elements fill bytes 0 to 17 and the translation starts at byte 20, so bytes 18
  // and 19 keep whatever was there. An element of 4096 stands for 1.0.
  void set_matrix(u32 at, std::array<s16, 9> m, std::array<s32, 3> t) {
    for (u32 k = 0; k < 9; ++k) set_half(at + 2 * k, static_cast<u16>(m[k]));
    for (u32 k = 0; k < 3; ++k) set(at + 20 + 4 * k, u(t[k]));
  }
  std::vector<u32> words(u32 at, u32 n) const {
    std::vector<u32> out;
    for (u32 k = 0; k < n; ++k) out.push_back(word(at + 4 * k));
    return out;
  }
  // Both coordinates are 16.16 fixed point, one whole unit being 1 << 16; the word between them is
  // left as it was.
  void set_actor_at(s32 x, s32 z) {
    set(field.actor(0) + L::kActorPosition, u(x));
    set(field.actor(0) + L::kActorPosition + 8, u(z));
    set(L::kWorkControlled, 0);
  }
  void set_corner(u32 k, s16 x, s16 y, s16 z) {
    set_half(kMarker + 8 * k, static_cast<u16>(x));
    set_half(kMarker + 8 * k + 2, static_cast<u16>(y));
    set_half(kMarker + 8 * k + 4, static_cast<u16>(z));
  }
  // A view drawing the world unturned 512 units ahead onto a plane 512 away: (x, y) lands on
  // (160 + x, 112 + y).
  void view_ahead() {
    // The translation of 512 equals the plane distance, so the perspective ratio at z 0 is 1 and
    // expected positions need no division. A corner with another z would no longer land at (160 +
    // x, 112 + y).
    call(kSetGeometry, {512});
    set_matrix(kMatrix, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 512});
  }
  // Texture coordinates sit four bytes after each vertex position, one vertex every 8 bytes.
  std::vector<u8> uvs(u32 q) const {
    return {byte(q + 12), byte(q + 13), byte(q + 20), byte(q + 21),
            byte(q + 28), byte(q + 29), byte(q + 36), byte(q + 37)};
  }
};

TEST_F(Markers, PictureDrawLinksEveryPrimitiveAtItsBrightnessWithTheMarkerOnTop) {
  set(kPicturePieces, kPieces);
  set(kPictureMarks, kMarks);
  set_actor_at(0, 0);
  set(kOriginX, 100);
  set(kOriginY, 50);
  call(kSwapAndClear);
  const u32 b = buffer();
  // Two swaps a pass come back to buffer b with its table emptied. With one swap the draw would go
  // to the other buffer's records while the checks read those of b.
  for (const u32 v : {0u, 96u}) {
    call(kSwapAndClear);
    call(kSwapAndClear);
    call(kPictureDraw, {v});
    std::vector<u32> expected;
    // A primitive is linked at the front of its entry, so the last one linked is drawn first. The
    // pieces come out as 2, 1, 0, each with its draw mode ahead of its quad, and the marker's pair
    // ends the chain.
    for (u32 k = 3; k-- > 0;) {
      expected.push_back(kPieces + 24 * k + 12 * b);
      expected.push_back(kPieces + 200 + 80 * k + 40 * b);
    }
    expected.push_back(kMarks + 12 * b);
    expected.push_back(kMarks + 384 + 20 * b);
    // No linked address can equal a next entry of 0, so the walk runs on to the end of the list.
    EXPECT_EQ(chain(overlay_entry(b, 0), 0), expected);
    for (u32 k = 0; k < 3; ++k) EXPECT_EQ(byte(kPieces + 200 + 80 * k + 40 * b + 5), v);
    const u32 sprite = kMarks + 384 + 20 * b;
    EXPECT_EQ((std::vector<u8>{byte(sprite + 4), byte(sprite + 5), byte(sprite + 6)}),
              (std::vector<u8>{u8(v), u8(v), u8(v)}));
    // With the actor at (0, 0) the scales have no effect, which leaves the sprite's fixed offset
    // from the origin: 100 - 4 and 50 - 12.
    EXPECT_EQ(shalf(sprite + 8), 96);
    EXPECT_EQ(shalf(sprite + 10), 38);
  }
}

TEST_F(Markers, MarkerPositionScalesTheActorsWholeUnitsAndRoundsNegatedProductsDown) {
  set(kPicturePieces, kPieces);
  set(kPictureMarks, kMarks);
  set(kOriginX, 100);
  set(kOriginY, 50);
  set(kScaleX, 0x20000);
  set(kScaleZ, 0x18000);
  set_actor_at(3 << 16, 1 << 16);  // x 6 pixels right, z 1.5 pixels up: y 50 - 2 - 12
  call(kSwapAndClear);
  call(kPictureDraw, {128});
  const u32 sprite = kMarks + 384 + 20 * buffer();
  EXPECT_EQ(shalf(sprite + 8), 100 + 6 - 4);
  // The product is negated before its fraction is dropped: -1.5 goes down to -2 and y is 36.
  // Dropping the fraction first would give -1 and 37.
  EXPECT_EQ(shalf(sprite + 10), 50 - 2 - 12);
}

TEST_F(Markers, PointerBoundsAndPositionsAreInDivisorUnits) {
  // The divisors must be in place before the calls, because the stored values are already
  // multiplied by them.
  set_half(kXDivisor, 3);
  set_half(kYDivisor, 4);
  set(kLeft, 77);
  // The arguments are right, top and bottom. Left is not passed and becomes 0, which the 77 stored
  // beforehand makes visible. Right is 300 * 3 = 900 and bottom 220 * 4 = 880.
  call(kPointerSetBounds, {300, 10, 220});
  EXPECT_EQ(words(kLeft, 1), std::vector<u32>{0});
  EXPECT_EQ(sword(kRight), 900);
  EXPECT_EQ(sword(kTop), 40);
  EXPECT_EQ(sword(kBottom), 880);
  // The first argument picks the pointer and the second is its x: 250 * 3 = 750 in the second
  // word. No y is passed; the stored 400 is 100 units of 4. The first pointer's x stays 0.
  call(kPointerSetPosition, {1, 250});
  EXPECT_EQ(sword(kPointerX + 4), 750);
  EXPECT_EQ(sword(kPointerY + 4), 400);
  EXPECT_EQ(sword(kPointerX), 0);
}

TEST_F(Markers, StandingMarkerIsA16By10RectangleOnTheTruncatedMidpoint) {
  view_ahead();
  set_corner(0, -40, -40, 0);
  set_corner(1, -30, -40, 0);
  // The midpoint of -5 and 2 is -1.5, truncated toward zero to -1, so the rectangle spans -1 - 8 =
  // -9 to -1 + 8 = 7. Rounding down would shift it to -10 and 6. Its bottom edge lies on the
  // projected y of 100.
  set_corner(2, -165, -12, 0);  // projects to (-5, 100)
  set_corner(3, -158, -12, 0);  // projects to (2, 100)
  set(kOt, kTerminator);
  set(kOt + 4, kOt & kLinkMask);
  call(kMarkerStanding, {kOt, kMarker, kMatrix, 1});
  // The four corners take 32 bytes and a 40-byte quad for each buffer follows; this is the quad of
  // buffer 1.
  const u32 quad = kMarker + 32 + 40;
  EXPECT_EQ(positions(quad), (std::vector<s16>{-9, 90, 7, 90, -9, 100, 7, 100}));
  EXPECT_EQ(word(kOt + 4) & kLinkMask, quad & kLinkMask);
}

TEST_F(Markers, ProjectAndLinkProjectsIntoTheBuffersQuadAndLeavesTheCallersMatrices) {
  view_ahead();
  set_matrix(kOtherMatrix, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, -20, 30});
  call(kLoadRotation, {kOtherMatrix});
  // The first eight control registers hold the rotation and the translation. They are read after
  // the caller's matrix is loaded, so a projection that left its own matrix behind would show.
  const auto before = words(kGteControl, 8);
  for (u32 k = 0; k < 4; ++k) set_corner(k, s16(10 * k), s16(-5 * k), 0);
  set(kOt, kTerminator);
  set(kOt + 4, kOt & kLinkMask);
  call(kMarkerProjectAndLink, {kOt, kMarker, kMatrix, 0});
  EXPECT_EQ(positions(kMarker + 32), (std::vector<s16>{160, 112, 170, 107, 180, 102, 190, 97}));
  EXPECT_EQ(word(kOt + 4) & kLinkMask, (kMarker + 32) & kLinkMask);
  // The quad must carry on to what the entry pointed at before, or the rest of the table would
  // drop out of the drawing.
  EXPECT_EQ(word(kMarker + 32) & kLinkMask, kOt & kLinkMask);
  EXPECT_EQ(words(kGteControl, 8), before);
}

TEST_F(Markers, ClampedSetterStoresEachCoordinateWithin0To255) {
  const u32 q = kScratch + 0x800;
  // Keeping only the low byte would turn -3 into 253, 300 into 44 and 256 into 0; clamping gives
  // 0, 255 and 255.
  call(kSetQuadUvs, {q, u(-3), 0, 300, 1, 255, 256, u(-32768), 128});
  EXPECT_EQ(uvs(q), (std::vector<u8>{0, 0, 255, 1, 255, 255, 0, 128}));
}

TEST_F(Markers, PanelPieceTakesItsFramesRowsAndClampsAtTheEdges) {
  struct Case {
    u16 u, v, w, h;
    s32 du, dv;
    std::vector<u8>
        uvs;  // vertex 0 to 3: (left, bottom), (right, bottom), (left, top), (right, top)
  };
  // The rows are shifted up by one: top is v - 1 + dv and bottom v + h - 1 + dv, so the first case
  // gives 19 and 27. In the last, left 30 - 40 and right 34 - 40 are both negative and become 0.
  const std::vector<Case> cases = {
      {10, 20, 16, 8, 0, 0, {10, 27, 26, 27, 10, 19, 26, 19}},
      {0, 0, 8, 8, 0, 0, {0, 7, 8, 7, 0, 0, 8, 0}},                // top -1 clamps to 0
      {250, 4, 10, 4, 0, 1, {250, 8, 255, 8, 250, 4, 255, 4}},     // right 260 clamps to 255
      {30, 30, 4, 4, -40, 0x10002, {0, 35, 0, 35, 0, 31, 0, 31}},  // dv taken as 16 bits
  };
  const u32 quads = kScratch + 0x900;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.u << "," << c.v);
    // Each swap changes the buffer, so successive cases go through both quad pointers.
    call(kSwapAndClear);
    set(kPanelQuads + 4 * buffer(), quads);
    // Piece and frame numbers differ so that using one in place of the other picks the wrong
    // record.
    set_half(kPanelPieces + 8 * 5 + 4, 7);  // piece 5 shows frame 7
    set_half(kPanelFrames + 8 * 7, c.u);
    set_half(kPanelFrames + 8 * 7 + 2, c.v);
    set_half(kPanelFrames + 8 * 7 + 4, c.w);
    set_half(kPanelFrames + 8 * 7 + 6, c.h);
    call(kPanelPieceUv, {5, u(c.du), u(c.dv)});
    EXPECT_EQ(uvs(quads + 40 * 5), c.uvs);
  }
}

TEST_F(Markers, MatrixHelpers) {
  const std::array<s16, 9> m = {1, -2, 3, -4, 5, -6, 7, -8, 9};
  set_matrix(kMatrix, m, {100, -200, 300});
  const auto whole = words(kMatrix, 8);
  // Source and destination are the same matrix here, which the copy must leave unchanged.
  call(kMatrixCopy, {kMatrix, kMatrix});
  EXPECT_EQ(words(kMatrix, 8), whole);
  set_matrix(kOtherMatrix, {}, {7, 8, 9});
  call(kMatrixCopyRotation, {kOtherMatrix, kMatrix});
  // Four words cover eight elements. The ninth is checked by the eight-word comparison after the
  // translation copy.
  EXPECT_EQ(words(kOtherMatrix, 4), words(kMatrix, 4));
  EXPECT_EQ(words(kOtherMatrix + 20, 3), (std::vector<u32>{7, 8, 9}));
  call(kMatrixCopyTranslation, {kOtherMatrix, kMatrix});
  EXPECT_EQ(words(kOtherMatrix, 8), whole);
  call(kMatrixClearTranslation, {kOtherMatrix});
  EXPECT_EQ(words(kOtherMatrix + 20, 3), (std::vector<u32>{0, 0, 0}));
  EXPECT_EQ(words(kOtherMatrix, 4), words(kMatrix, 4));
  call(kMatrixSetIdentity, {kMatrix});
  for (u32 i = 0; i < 3; ++i) {
    for (u32 j = 0; j < 3; ++j) EXPECT_EQ(shalf(kMatrix + 6 * i + 2 * j), i == j ? 4096 : 0);
  }
  EXPECT_EQ(words(kMatrix + 20, 3), (std::vector<u32>{0, 0, 0}));
  set_matrix(kMatrix, m, {5, 6, 7});
  // The five values go to the first row and to the first element of the other two rows. The
  // remaining four elements, nonzero beforehand, must become 0, and the translation must survive.
  call(kMatrixSetRotation, {kMatrix, 504, u(-4033), u(-504), 2048, 2048});
  std::vector<s16> got;
  for (u32 k = 0; k < 9; ++k) got.push_back(shalf(kMatrix + 2 * k));
  EXPECT_EQ(got, (std::vector<s16>{504, -4033, -504, 2048, 0, 0, 2048, 0, 0}));
  EXPECT_EQ(words(kMatrix + 20, 3), (std::vector<u32>{5, 6, 7}));
}

}  // namespace
}  // namespace field_draw_markers_test
}  // namespace field_draw_test
