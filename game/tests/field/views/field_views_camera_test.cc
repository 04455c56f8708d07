// The camera hand-over to the host: the widened view's camera-target record (kind 4), the
// camera markers, and the first-person record of the controlled actor (kind 7), only while the
// host asks for records.
#include "field_views_fixture.h"

namespace field_views_test {
namespace {

// Both kinds come out on every recorded call of the stage here: four column records, then one
// focus record.
constexpr u32 kKindColumn = 6, kKindFocus = 8;

class HostCamera : public FieldViewsTest {
 protected:
  // A view turned a quarter about y and moved back, its target at (tx, ty, tz).
  void set_camera(s32 tx, s32 ty, s32 tz, s32 depth) {
    // Rows 0 and 2 make view x = 30 - z and view depth = x + depth, 4096 being 1.0 in the matrix.
    // A target at x = 5 with depth 600 therefore lies at 605.
    edit_view([&](kit::ViewRecord& v) {
      v.scaled_world = Matrix{};
      v.scaled_world.m[0][0] = 0, v.scaled_world.m[0][2] = -4096;
      v.scaled_world.m[2][0] = 4096, v.scaled_world.m[2][2] = 0;
      v.scaled_world.t[0] = 30, v.scaled_world.t[1] = -20, v.scaled_world.t[2] = depth;
      // The target is 16.16 fixed point. The fraction 0x1234 on x shows that a record takes only
      // the integer part: 5 << 16 | 0x1234 must read back as 5.
      v.target = {tx << 16 | 0x1234, ty << 16, tz << 16, 0};
    });
  }
  // A record's second word packs the kind in its upper half and the slot in its lower half.
  u32 kind(u32 n) const { return word(record_at(n) + 4) >> 16; }
  u32 slot(u32 n) const { return word(record_at(n) + 4) & 0xFFFF; }
  std::vector<u32> kinds() const {
    std::vector<u32> out;
    for (u32 n = 0; n < word(kRecordCount); ++n) out.push_back(kind(n));
    return out;
  }
};

TEST_F(HostCamera, RecordsOffWriteNothingAndLeaveTheCameraHookUncalled) {
  widen(16, 0, 1);
  add_actor(0, translation(10, 0, 10));
  set(kWorkControlled, 0);
  set_camera(5, 0, 7, 600);
  // The second pair leaves recording on but has a reveal running, which must silence the stage
  // just as recording off does.
  for (const auto& [recording, revealing] : {std::pair{0u, 0u}, std::pair{1u, 1u}}) {
    set(kRecording, recording);
    set(kRevealing, revealing);
    call(kHostCamera);
    EXPECT_EQ(word(kRecordCount), 0u) << recording << " " << revealing;
  }
}

TEST_F(HostCamera, TheConsolePictureGetsOnlyTheCameraMarkers) {
  set_camera(5, 0, 7, 600);
  call(kHostCamera);
  EXPECT_EQ(kinds(),
            (std::vector<u32>{kKindColumn, kKindColumn, kKindColumn, kKindColumn, kKindFocus}));
  EXPECT_EQ(word(record_at(4) + 24) & 0xFF, 1u) << "the field camera's mode";
  EXPECT_EQ(sword(record_at(4) + 28), 5) << "the target's integer part";
  EXPECT_EQ(sword(record_at(4) + 36), 7);
}

TEST_F(HostCamera, TheWidenedViewGetsTheTargetsDepthClampedInItsSlot) {
  // The target at x = 5 lies at depth t + 5 under the turned view.
  const struct {
    s32 depth;
    // The slot is 16 bits wide, so depth + 5 is held to 0..65535: -300 gives -295 and so 0, while
    // 100000 gives 100005 and so 65535. The cases -5 and 65530 land exactly on the two limits.
    u32 slot;
  } cases[] = {{600, 605}, {-5, 0}, {-300, 0}, {65530, 65535}, {100000, 65535}, {65530 - 5, 65530}};
  widen(32 | 8u << 16, 0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    set(kRecordCount, 0);
    set_camera(5, 3, 7, c.depth);
    call(kHostCamera);
    ASSERT_EQ(kinds(), (std::vector<u32>{4, kKindColumn, kKindColumn, kKindColumn, kKindColumn,
                                         kKindFocus}));
    EXPECT_EQ(slot(0), c.slot);
    // The full depth stays in its own word, so -300 reads -295 here although the slot is 0.
    EXPECT_EQ(sword(record_at(0) + 36), c.depth + 5) << "unclamped";
    EXPECT_EQ(word(record_at(0) + 16), u(kOffsetX) | u(kOffsetY) << 16);
    EXPECT_EQ(word(record_at(0) + 20), u(kPlane));
    for (const u32 zero : {0u, 8u, 12u, 24u, 28u, 32u})
      EXPECT_EQ(word(record_at(0) + zero), 0u) << zero;
  }
}

TEST_F(HostCamera, TheFirstPersonRecordPlacesTheControlledActorInViewSpace) {
  // A position far enough out that the products overflow 32 bits before the shift.
  const s32 px = 0x00300000, py = -0x00120000, pz = 0x00280000;
  // Actor 0 stands elsewhere, so a record built from the wrong actor would fail the position and
  // sprite checks.
  add_actor(0, translation(1, 2, 3));
  add_actor(1, translation(px, py, pz));
  // Zero margins keep the kind 4 record out, so the first-person record comes sixth, at index 5.
  widen(0, 0, 1);
  set(kWorkControlled, 1);
  set_camera(0, 0, 0, 500);
  call(kHostCamera);
  ASSERT_EQ(kinds(),
            (std::vector<u32>{kKindColumn, kKindColumn, kKindColumn, kKindColumn, kKindFocus, 7}));
  const Matrix w = view().scaled_world;
  // The products are summed in 64 bits and shifted before the translation is added. Row 2 gives
  // 0x300000 + 500 = 3146228.
  const auto row = [&](u32 r) {
    return static_cast<s32>(
        w.t[r] + ((s64{w.m[r][0]} * px + s64{w.m[r][1]} * py + s64{w.m[r][2]} * pz) >> 12));
  };
  const u32 r = record_at(5);
  EXPECT_EQ(sword(r + 28), row(0));
  EXPECT_EQ(sword(r + 32), row(1));
  EXPECT_EQ(sword(r + 36), row(2));
  EXPECT_EQ(slot(5), 65535u);
  EXPECT_EQ(word(r + 24), sprite_at(1)) << "the controlled actor's sprite";
}

TEST_F(HostCamera, NoControlledActorWritesNoFirstPersonRecord) {
  add_actor(0, translation(1, 2, 3));
  add_actor(1, translation(4, 5, 6));
  widen(0, 0, 1);
  set_camera(0, 0, 0, 500);
  // Only actors 0 and 1 exist, so -1, 2 and 3 name nobody. The final 1 proves that the same scene
  // does yield the sixth record.
  for (const s32 controlled : {-1, 2, 3, 1}) {
    SCOPED_TRACE(controlled);
    set(kRecordCount, 0);
    set(kWorkControlled, u(controlled));
    call(kHostCamera);
    EXPECT_EQ(word(kRecordCount), controlled == 1 ? 6u : 5u);
  }
}

}  // namespace
}  // namespace field_views_test
