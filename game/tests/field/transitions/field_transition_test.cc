// The screen transitions: each kind's preparation, fades, frames and end in order, the shades
// of the pieces, the hold that a script ends, the darkening grid's cells and its radius, and
// the counts and kinds that do nothing but the preparation and the end.
#include "field/global_addresses.h"
#include "field_transitions_fixture.h"

namespace field_transitions_test {
namespace field_transition_test {
namespace {

constexpr u32 kTransitionKind = game_globals::field_transition_kind;
constexpr u32 kTransitionFrames = game_globals::field_transition_frames;
constexpr u32 kFadedOut = game_globals::field_faded_out;
constexpr u32 kScreenGrid = game_globals::field_screen_grid;
constexpr u32 kGridRadius = game_globals::field_screen_grid_fade_radius;
constexpr u32 kTextureWindowModes = game_globals::field_texture_window_modes;
constexpr u32 kOverlayOt = 32980;
constexpr u32 kGridBytes = 31360;
constexpr u32 kCellsBytes = 14560;

using Tags = std::vector<u32>;
Tags operator+(Tags a, const Tags& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Tags times(u32 n, const Tags& t) {
  Tags out;
  for (u32 k = 0; k < n; ++k) out = out + t;
  return out;
}

const Tags kStart = {kCallConsoleClose, kCallResetPortraits, kCallColumnSave};
const Tags kCopy = {kCallScreenCopy, kCallSync, kCallSwapAndClear, kCallSyncDrawAndVsync};
const Tags kSettle = {kCallSyncDrawAndVsync};
const Tags kEnd = {kCallColumnRestore, kCallLoadTextPalette};
const Tags kPiecesFrame = {kCallPreFrame, kCallPiecesDraw, kCallRunFrame, kCallPostFrame};
const Tags kShadedFrame = kPiecesFrame + Tags{kCallPiecesShade};
const Tags kHoldStart = {kCallPiecesInit, kCallStpBits, kCallStpBits, kCallStpBits,
                         kCallStpBits,    kCallStpBits, kCallFadeOut, kCallPiecesShade};
const Tags kGridStart = {kCallPiecesShow, kCallHeapAlloc, kCallFadeIn};
const Tags kGridEnd = {kCallSync, kCallHeapFree};

class FieldTransitionTest : public FieldTransitionsTest {
 protected:
  void run(s32 kind, s32 frames) {
    set(kTransitionKind, u(kind));
    set(kTransitionFrames, u(frames));
    clear_calls();
    call(kTransition);
  }
  // A script in the field's frame `frame` sets the kind to `kind`.
  void change_kind_at(u32 frame, s32 kind) {
    set(kKindChangeFrame, frame);
    set(kKindChangeValue, u(kind));
  }
  std::vector<u32> args(u32 tag, u32 index = 0) const {
    std::vector<u32> out;
    for (const Call& c : calls({tag})) out.push_back(c.args[index]);
    return out;
  }
};

TEST_F(FieldTransitionTest, TheBrokenPictureFadesAwayOverTheFieldsFramesKindOneCopyingItFirst) {
  const Tags fade = Tags{kCallPiecesShow, kCallFadeIn} + times(4, kShadedFrame);
  run(1, 4);
  EXPECT_EQ(tags(), kStart + kCopy + kSettle + fade + kEnd);
  EXPECT_EQ(calls({kCallScreenCopy}), std::vector{logged(kCallScreenCopy, {704})});
  EXPECT_EQ(args(kCallPiecesShade), (std::vector<u32>{0x80, 0x60, 0x40, 0x20}));
  EXPECT_EQ(calls({kCallPiecesShow}), std::vector{logged(kCallPiecesShow, {1, 1})});
  EXPECT_EQ(args(kCallFadeIn), std::vector<u32>{4});
  EXPECT_EQ(shalf(kFadedOut), 1);
  EXPECT_EQ(sword(kTransitionKind), 0);
  // Kind 2 shows the picture already at x 704, y 256.
  run(2, 3);
  EXPECT_EQ(tags(), (kStart + kSettle + Tags{kCallPiecesShow, kCallFadeIn} +
                     times(3, kShadedFrame) + kEnd));
  EXPECT_EQ(args(kCallPiecesShade), (std::vector<u32>{0x80, 0x55, 0x2A}));
  EXPECT_EQ(sword(kTransitionKind), 0);
}

TEST_F(FieldTransitionTest, CountsBelowOneStartTheFadeButRunNoFrames) {
  struct Case {
    s32 kind;
    s32 frames;
    Tags between;
  };
  const Case cases[] = {
      {1, 0, kCopy + kSettle + Tags{kCallPiecesShow, kCallFadeIn}},
      {2, -3, kSettle + Tags{kCallPiecesShow, kCallFadeIn}},
      {4, 0, kCopy + kSettle + kGridStart + kGridEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    run(c.kind, c.frames);
    EXPECT_EQ(tags(), kStart + c.between + kEnd);
    EXPECT_EQ(args(kCallFadeIn), std::vector<u32>{u(c.frames)});
    EXPECT_EQ(sword(kTransitionKind), 0);
  }
  // The hold with no frames goes straight to its test: its first frame is a hold frame.
  change_kind_at(2, 0);
  run(3, 0);
  EXPECT_EQ(tags(), kStart + kSettle + kHoldStart + times(2, kPiecesFrame) + kEnd);
  EXPECT_EQ(args(kCallFadeOut), std::vector<u32>{0});
}

TEST_F(FieldTransitionTest, OtherKindsDoOnlyThePreparationAndTheEnd) {
  for (const s32 kind : {5, -1, 0x100}) {
    SCOPED_TRACE(kind);
    run(kind, 8);
    EXPECT_EQ(tags(), kStart + kSettle + kEnd);
    EXPECT_EQ(sword(kTransitionKind), 0);
  }
}

// The hold's pieces come in over its frames, then hold until a script changes the kind; kind 0
// ends without a fade, kind 4 darkens the held picture without copying it again.
TEST_F(FieldTransitionTest, TheHoldLastsUntilAScriptChangesTheKind) {
  change_kind_at(5, 0);
  run(3, 2);
  EXPECT_EQ(tags(),
            kStart + kSettle + kHoldStart + times(2, kShadedFrame) + times(3, kPiecesFrame) + kEnd);
  EXPECT_EQ(args(kCallStpBits), (std::vector<u32>{704, 768, 832, 896, 960}));
  EXPECT_EQ(calls({kCallPiecesInit}), std::vector{logged(kCallPiecesInit, {1, 1})});
  EXPECT_EQ(args(kCallPiecesShade), (std::vector<u32>{0, 0, 0x40}));
  EXPECT_EQ(sword(kTransitionKind), 0);

  set(kFrameCount, 0);
  change_kind_at(3, 4);
  run(3, 1);
  const Tags grid_frame = {kCallPreFrame,   kCallGridCorner, kCallGridCorner, kCallGridCorner,
                           kCallGridCorner, kCallRunFrame,   kCallPostFrame};
  EXPECT_EQ(tags(), kStart + kSettle + kHoldStart + kShadedFrame + times(2, kPiecesFrame) +
                        kGridStart + grid_frame + kGridEnd + kEnd);
  EXPECT_EQ(calls({kCallScreenCopy}), std::vector<Call>{});
}

TEST_F(FieldTransitionTest, TheHoldEndedByKindOneFadesAway) {
  change_kind_at(2, 1);
  run(3, 1);
  const Tags fade = {kCallPiecesShow, kCallFadeIn};
  EXPECT_EQ(tags(), kStart + kSettle + kHoldStart + kShadedFrame + kPiecesFrame + fade +
                        kShadedFrame + kEnd);
}

TEST_F(FieldTransitionTest, TheGridDarkensFromItsCornersOverTwentyFrames) {
  set(kDrawBufferIndex, 1);
  run(4, 20);
  EXPECT_EQ(sword(kGridRadius), 120);
  EXPECT_EQ(word(kGridCornerCalls), 20u * 280 * 4);
  const u32 grid = word(kScreenGrid);
  EXPECT_EQ(calls({kCallHeapAlloc}), std::vector{logged(kCallHeapAlloc, {kGridBytes, 1, grid})});
  EXPECT_EQ(calls({kCallHeapFree}), std::vector{logged(kCallHeapFree, {grid})});
  // Buffer 1's first cell, its four corners with their brightness cells, per frame.
  std::vector<Call> expected;
  for (u32 f = 0; f < 20; ++f) {
    for (u32 c = 0; c < 4; ++c) {
      expected.push_back(
          logged(kCallGridCorner, {grid + kCellsBytes, c, 6 * f, grid + 29120 + 560 * c}));
    }
  }
  EXPECT_EQ(calls({kCallGridCorner}), expected);
  for (u32 k = 0; k < 4 * 280; ++k) EXPECT_EQ(half(grid + 29120 + 2 * k), 128) << k;
  // The head of the overlay table: the draw mode, then the cells last to first.
  u32 p = word(kDrawBlocks + kOverlayOt) & 0xFFFFFF;
  EXPECT_EQ(p, (kTextureWindowModes + 48 + 192) & 0xFFFFFF);
  for (s32 cell = 279; cell >= 0; --cell) {
    p = word(0x80000000u | p) & 0xFFFFFF;
    ASSERT_EQ(p, (grid + kCellsBytes + 52 * static_cast<u32>(cell)) & 0xFFFFFF) << cell;
  }
}

// Cell (r, c) at x 16c, y 16r, textured from the saved picture's column that holds it.
TEST_F(FieldTransitionTest, TheGridsCellsInBothBuffers) {
  run(4, 0);
  const u32 grid = word(kScreenGrid);
  struct Case {
    u32 r, c;
    u8 u;
    u16 tpage;
  };
  const Case cases[] = {{0, 0, 0, 0x13B}, {13, 19, 48, 0x13F}, {7, 5, 16, 0x13C}};
  for (const Case& c : cases) {
    for (u32 buffer = 0; buffer < 2; ++buffer) {
      SCOPED_TRACE(testing::Message() << c.r << "," << c.c << " buffer " << buffer);
      const u32 cell = grid + kCellsBytes * buffer + 1040 * c.r + 52 * c.c;
      const s16 x = static_cast<s16>(16 * c.c), y = static_cast<s16>(16 * c.r);
      EXPECT_EQ(byte(cell + 3), 12);
      EXPECT_EQ(byte(cell + 7), 0x3E);  // Gouraud textured quad, semi-transparent
      const s16 xs[] = {x, static_cast<s16>(x + 16), x, static_cast<s16>(x + 16)};
      const s16 ys[] = {y, y, static_cast<s16>(y + 16), static_cast<s16>(y + 16)};
      const u8 us[] = {c.u, static_cast<u8>(c.u + 16), c.u, static_cast<u8>(c.u + 16)};
      const u8 vs[] = {static_cast<u8>(y), static_cast<u8>(y), static_cast<u8>(y + 16),
                       static_cast<u8>(y + 16)};
      for (u32 v = 0; v < 4; ++v) {
        const u32 vertex = cell + 4 + 12 * v;
        EXPECT_EQ(byte(vertex), 128);
        EXPECT_EQ(byte(vertex + 1), 128);
        EXPECT_EQ(byte(vertex + 2), 128);
        EXPECT_EQ(shalf(vertex + 4), xs[v]) << v;
        EXPECT_EQ(shalf(vertex + 6), ys[v]) << v;
        EXPECT_EQ(byte(vertex + 8), us[v]) << v;
        EXPECT_EQ(byte(vertex + 9), vs[v]) << v;
      }
      EXPECT_EQ(half(cell + 26), c.tpage);
    }
  }
}

}  // namespace
}  // namespace field_transition_test
}  // namespace field_transitions_test
