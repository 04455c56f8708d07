// The fighter's model in the scene graph: the root placed at the fighter, the parts' visibility
// after an animation start, and the three flag bits carried in the recorded pose.
#include <utility>

#include "arena/global_addresses.h"
#include "arena_nodes_fixture.h"

namespace arena_nodes_test {
namespace arena_fighter_model_test {
namespace {

// Actor fields (the record lies at arena_first_actor).
constexpr u32 kActor = game_globals::arena_first_actor;
constexpr u32 kPos = 0x00, kAngle = 0x54, kNode = 0x5C, kFlags = 0xD0, kVisible = 0x904,
              kVisibleCount = 0x908, kModelId = 0x909, kPose = 0x15CC;
constexpr u32 kRoot = 0x80050000, kSkeleton = kRoot + 0x100, kParts = kRoot + 0x200;
constexpr u32 kPartNodes = 0x80051000, kModels = 0x80054000, kHiddenList = 0x80055000;
constexpr u32 kPartCount = 15, kPlainPart = 3;

class FighterModel : public ArenaNodes {
 protected:
  void SetUp() override {
    ArenaNodes::SetUp();
    set(kActor + kNode, kRoot);
    set(kRoot + node::kType, 2);
    set(kRoot + node::kData, kSkeleton);
    set(kSkeleton, kPartCount);
    set(kSkeleton + 4, kParts);
    for (u32 k = 0; k < kPartCount; k++) {
      const u32 n = kPartNodes + node::kSize * k;
      set(kParts + 4 * k, n);
      set(n + node::kType, k == kPlainPart ? 0 : 1);
      set(n + node::kData, kModels + 32 * k);
      set(kModels + 32 * k, 0x3);  // hidden, packets built
    }
  }
  bool hidden(u32 part) { return word(kModels + 32 * part) & 1; }
};

TEST_F(FighterModel, TheRootTakesThePositionAndTheFacingsLowHalf) {
  set(kActor + kPos, 1000);
  set(kActor + kPos + 4, static_cast<u32>(-2000));
  set(kActor + kPos + 8, 70000);
  set(kActor + kAngle, 0x12345);
  set_half(kRoot + node::kAngles, 11);
  set_half(kRoot + node::kAngles + 4, 33);
  run(kPlaceModel, kActor);
  EXPECT_EQ(word(kRoot + node::kPosition), 1000u);
  EXPECT_EQ(word(kRoot + node::kPosition + 4), static_cast<u32>(-2000));
  EXPECT_EQ(word(kRoot + node::kPosition + 8), 70000u);
  EXPECT_EQ(half(kRoot + node::kAngles + 2), 0x2345);
  EXPECT_EQ(half(kRoot + node::kAngles), 11);
  EXPECT_EQ(half(kRoot + node::kAngles + 4), 33);
}

TEST_F(FighterModel, EveryModelPartIsShownThenTheListedOnesHidden) {
  for (const auto& [model, always] : {std::pair<u32, bool>{0, false}, {13, true}}) {
    set_bytes(kHiddenList, {5, 7});
    set(kActor + kVisible, kHiddenList);
    module.memory().base()[kActor + kVisibleCount] = 2;
    module.memory().base()[kActor + kModelId] = static_cast<std::uint8_t>(model);
    run(kPartVisibility, kActor);
    for (u32 k = 0; k < kPartCount; k++) {
      if (k == kPlainPart) continue;
      const bool listed = k == 5 || k == 7 || (always && k == 13);
      EXPECT_EQ(hidden(k), listed) << "model " << model << " part " << k;
      EXPECT_EQ(word(kModels + 32 * k) & 2, 2u) << "other bits kept";
    }
    EXPECT_EQ(word(kModels + 32 * kPlainPart), 3u) << "a plain part is not touched";
  }
}

TEST_F(FighterModel, ThePoseCarriesGuardDashAndSkidBits) {
  constexpr u32 kPoseRecord = 0x80056000;
  set(kActor + kPose, kPoseRecord);
  struct Case {
    u32 flags;       // Actor flags
    u32 pose_flags;  // the Pose's u16 at 6 (in a word with the u16 at 4)
    u32 pose_a;      // the Pose's u16 at 10 (in a word with the u16 at 8)
  };
  const u32 bits = 1u << 2 | 1u << 15 | 1u << 19;
  for (const Case& c : {Case{bits, 0, 0}, Case{0, 0xFFFF, 0xFFFF}, Case{1u << 15, 0x1234, 0x0100},
                        Case{~bits, 0x6000, 0x00FF}}) {
    set(kActor + kFlags, c.flags);
    set(kPoseRecord + 4, c.pose_flags << 16 | 0xAAAA);
    set(kPoseRecord + 8, c.pose_a << 16 | 0xBBBB);
    run(kStorePoseFlags, kActor);
    const u32 want_flags =
        (c.pose_flags & ~0x6000u) | (c.flags >> 15 & 1) << 13 | (c.flags >> 19 & 1) << 14;
    const u32 want_a = (c.pose_a & ~0x100u) | (c.flags >> 2 & 1) << 8;
    EXPECT_EQ(word(kPoseRecord + 4), want_flags << 16 | 0xAAAA) << std::hex << c.flags;
    EXPECT_EQ(word(kPoseRecord + 8), want_a << 16 | 0xBBBB) << std::hex << c.flags;
    // Loading it back into other flags gives the three bits and keeps the rest.
    set(kActor + kFlags, ~c.flags);
    run(kLoadPoseFlags, kActor);
    EXPECT_EQ(word(kActor + kFlags), (~c.flags & ~bits) | (c.flags & bits)) << std::hex << c.flags;
  }
}

TEST_F(FighterModel, APartPointIsItsOriginOrAVertexThroughItsMatrix) {
  constexpr u32 kSprite = 0x80057000, kVertices = 0x80057100, kOut = 0x80057200;
  constexpr u32 kPart = 4;
  const u32 n = kPartNodes + node::kSize * kPart;
  set(kModels + 32 * kPart + 20, kSprite);
  set(kSprite + 8, kVertices);
  // Vertices 0 and 1 of the part's model.
  set(kVertices, 0x00200010);  // (16, 32, 0)
  set(kVertices + 4, 0);
  set(kVertices + 8, 0xFFF00064);  // (100, -16, 48)
  set(kVertices + 12, 48);
  // The part's matrix: a quarter turn about y (x' = z, z' = -x), then (1000, -50, 7).
  const s16 m[9] = {0, 0, 4096, 0, 4096, 0, -4096, 0, 0};
  for (u32 k = 0; k < 9; k++) set_half(n + node::kWorld + 2 * k, m[k]);
  set(n + node::kWorld + 20, 1000);
  set(n + node::kWorld + 24, static_cast<u32>(-50));
  set(n + node::kWorld + 28, 7);
  set(kActor + kPos, 20000);
  set(kActor + kPos + 4, static_cast<u32>(-300));
  set(kActor + kPos + 8, 5000);
  struct Case {
    u32 part;
    s16 vertex;
    std::int32_t x, y, z;
  };
  for (const Case& c : {
           Case{kPart, 0, 20000 + 1000, -300 - 50, 5000 + 7},  // the origin, not vertex 0
           Case{kPart, 1, 20000 + 1000 + 0, -300 - 50 + 32, 5000 + 7 - 16},
           Case{kPart, 2, 20000 + 1000 + 48, -300 - 50 - 16, 5000 + 7 - 100},
       }) {
    run(kPartPoint, kActor, c.part << 16 | static_cast<std::uint16_t>(c.vertex), kOut);
    EXPECT_EQ(static_cast<std::int32_t>(word(kOut)), c.x) << c.vertex;
    EXPECT_EQ(static_cast<std::int32_t>(word(kOut + 4)), c.y) << c.vertex;
    EXPECT_EQ(static_cast<std::int32_t>(word(kOut + 8)), c.z) << c.vertex;
  }
  // A plain part has no model: any vertex gives its origin.
  const u32 plain = kPartNodes + node::kSize * kPlainPart;
  set(plain + node::kWorld + 20, 3);
  run(kPartPoint, kActor, kPlainPart << 16 | 2, kOut);
  EXPECT_EQ(word(kOut), 20003u);
}

}  // namespace
}  // namespace arena_fighter_model_test
}  // namespace arena_nodes_test
