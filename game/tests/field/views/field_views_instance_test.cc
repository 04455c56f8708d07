// The widened-view test of a model instance: the game's test alone while the widened view is off
// or a reveal runs; otherwise an instance the game culls is kept by the widened margins or the
// pulled-back square and drawn for the host through the model replay, with the register file of
// before the test, and the margins, cull matrix and registers end as the game's test left them.
#include "field_views_fixture.h"

namespace field_views_test {
namespace field_views_instance_test {
namespace {

constexpr u32 kVisible = 0, kOffScreen = 1, kDrawnAlready = 2;
constexpr u32 kGameOffScreen = 0xFFFFFFFF;
constexpr u32 kMesh = 0x80031000, kPackets0 = 0x80032000, kPackets1 = 0x80033000;
constexpr s16 kMode = 3;
constexpr s16 kRadius = 16;

class InstanceTest : public FieldViewsTest {
 protected:
  void SetUp() override {
    FieldViewsTest::SetUp();
    set(kCullMarginX, 16);
    set(kCullMarginY, 8);
    put(kMatrices, translation(0, 0, kPlane));
  }
  // Instance 0 of descriptor 0 centred at x on the plane: its left edge projects to 160 + x - 16.
  void place(s16 x, u16 descriptor_flags = 0) {
    kit::DescriptorRecord d;
    d.instance = instance_at(0);
    d.flags = descriptor_flags;
    put(descriptor_at(0), d);
    std::memset(memory + instance_at(0), 0, 36);
    set(instance_at(0) + 4, kMesh);
    set(instance_at(0) + 8, kPackets0);
    set(instance_at(0) + 12, kPackets1);
    std::memcpy(memory + instance_at(0) + 18, &kMode, 2);
    std::memcpy(memory + instance_at(0) + 24, &x, 2);
    std::memcpy(memory + instance_at(0) + 32, &kRadius, 2);
    set(kViewDescriptorCount, 1);
  }
  u32 outcome() { return call(kInstanceTest, {instance_at(0), kMatrices}); }
  u32 game_outcome() { return call(kGameInstanceTest, {instance_at(0), kMatrices}); }

  // What the game's own test leaves: the registers, the cull matrix and the margins.
  std::vector<u8> test_state() const {
    std::vector<u8> out = bytes(kGteData, 256);
    for (const auto& [address, n] : {std::pair{kCullMatrix, 32u}, std::pair{kCullMarginX, 8u}}) {
      const auto b = bytes(address, n);
      out.insert(out.end(), b.begin(), b.end());
    }
    return out;
  }
  std::vector<Call> reveals() const { return calls({kCallRevealModel}); }
  // The registers with the draw matrix loaded, as the test starts from them.
  std::array<u32, 64> loaded() {
    call(kLoadMatrix, {kMatrices});
    return gte_registers();
  }
  void set_registers(const std::array<u32, 64>& r) {
    for (u32 k = 0; k < 64; ++k) set(kGteData + 4 * k, r[k]);
  }
};

TEST_F(InstanceTest, WithTheWidenedViewOffOrDuringARevealTheGamesTestDecides) {
  for (const auto& [margins, revealing] : {std::pair{0u, 0u}, std::pair{64u, 1u}}) {
    for (const s16 x : {s16{0}, s16{232}, s16{-400}}) {
      SCOPED_TRACE(x);
      widen(margins, 0, 0);
      set(kRevealing, revealing);
      place(x);
      const std::array<u32, 64> start = loaded();
      const u32 game = game_outcome();
      const std::vector<u8> left = test_state();
      set_registers(start);
      EXPECT_EQ(outcome(), game == kGameOffScreen ? kOffScreen : kVisible);
      EXPECT_EQ(test_state(), left);
    }
  }
  EXPECT_TRUE(reveals().empty());
}

TEST_F(InstanceTest, AnInstanceInsideThePictureIsNeverRevealed) {
  widen(64, 0, 1);
  place(100);
  EXPECT_EQ(outcome(), kVisible);
  EXPECT_TRUE(reveals().empty());
}

TEST_F(InstanceTest, TheWidenedMarginsKeepWhatTheyReachAndRevealIt) {
  // The left edge 40 pixels right of the picture enlarged by the game's margin.
  const struct {
    u32 margins;
    u32 want;
  } cases[] = {{32, kOffScreen}, {64, kDrawnAlready}, {64 | 4u << 16, kDrawnAlready}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.margins);
    clear_calls();
    widen(c.margins, 0, 0);
    place(232);
    const std::array<u32, 64> start = loaded();
    ASSERT_EQ(game_outcome(), kGameOffScreen);
    const std::vector<u8> left = test_state();
    set_registers(start);
    EXPECT_EQ(outcome(), c.want);
    EXPECT_EQ(test_state(), left) << "as the game's test left them";
    EXPECT_EQ(word(kCullMarginX), 16u);
    EXPECT_EQ(word(kCullMarginY), 8u);
    EXPECT_EQ(reveals().size(), c.want == kDrawnAlready ? 1u : 0u);
  }
}

TEST_F(InstanceTest, TheRevealDrawsFromTheInstanceWithTheRegistersOfBeforeTheTest) {
  widen(64, 0, 0);
  set(kDrawBufferIndex, 1);
  for (const u16 flags : {u16{0}, u16{0x8000}}) {
    SCOPED_TRACE(flags);
    clear_calls();
    place(232, flags);
    const std::array<u32, 64> before = loaded();
    ASSERT_EQ(outcome(), kDrawnAlready);
    const auto r = reveals();
    ASSERT_EQ(r.size(), 1u);
    const u32 table = kDrawBlocks + (flags ? kBlockOt2 : kBlockOt);
    EXPECT_EQ(r[0], kLog.logged(kCallRevealModel, {kMesh, kPackets1, table, u32{kMode}, 0}));
    std::array<u32, 64> saved;
    for (u32 k = 0; k < 64; ++k) saved[k] = word(kRevealRegisters + 4 * k);
    EXPECT_EQ(saved, before);
    EXPECT_NE(gte_registers(), before) << "the game's test has run since";
  }
}

TEST_F(InstanceTest, ThePulledBackSquareDecidesWithItsDepthOffset) {
  // An instance far right: no margin reaches it, a deep enough pull-back brings it in.
  const struct {
    u32 depth_offset;
    u32 want;
  } cases[] = {{0, kOffScreen}, {256, kOffScreen}, {4096, kDrawnAlready}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth_offset);
    clear_calls();
    widen(8, c.depth_offset, 0);
    place(1000);
    const std::array<u32, 64> start = loaded();
    ASSERT_EQ(game_outcome(), kGameOffScreen);
    const std::vector<u8> left = test_state();
    set_registers(start);
    EXPECT_EQ(outcome(), c.want);
    EXPECT_EQ(test_state(), left);
  }
}

TEST_F(InstanceTest, TheFirstPersonViewKeepsEveryInstanceTheGameCulls) {
  widen(8, 0, 1);
  for (const s16 x : {s16{1000}, s16{-3000}, s16{232}}) {
    SCOPED_TRACE(x);
    clear_calls();
    place(x);
    EXPECT_EQ(outcome(), kDrawnAlready);
    EXPECT_EQ(reveals().size(), 1u);
  }
}

}  // namespace
}  // namespace field_views_instance_test
}  // namespace field_views_test
