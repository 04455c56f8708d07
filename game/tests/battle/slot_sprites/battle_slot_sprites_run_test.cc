// Whole battle frames through the frame double: a kit sprite walks a planned route under a
// battle menu double, frame by frame as a host model of the walk predicts; followers keep to
// their moving objects; and removing every slot sprite frees each heap block once.
#include <set>

#include "battle_slot_sprites_fixture.h"
#include "battle_slot_sprites_walk_model.h"

namespace battle_slot_sprites_test {
namespace battle_slot_sprites_run_test {
namespace {

// Plays battle frames through the frame double and checks what they leave behind. One test steps a
// walking sprite and a host model side by side and compares position, menu state and distance
// after each frame. Another moves objects and finds their followers one frame behind. The last
// removes eleven slot sprites and compares the freed blocks with the blocks made. The tests drive
// the module through call() and judge it by its memory and by the call log.
constexpr u32 kRouteBytes = 321;

class Walk : public SlotSpritesTest {
 protected:
  // Lends the model the module's own square root and heading routines, so both sides round alike.
  // The lambdas hold this fixture, so the model must not outlive the test.
  void connect(WalkModel& model) {
    model.root = [this](s32 v) { return static_cast<s32>(call(kSquareRoot, {w(v)})); };
    model.heading = [this](u32 point, u32 origin) {
      return static_cast<s32>(call(kGroundDirection, {point, origin}));
    };
  }
};

TEST_F(Walk, AKitSpriteWalksThePlannedRouteAndArrivesBesideItsTarget) {
  // Waypoints along the axes from slot 0 at (0, 0): east, north running, west, then the run to
  // the target's side.
  const WalkModel::Leg legs[] = {{200, 0, false}, {200, -160, true}, {-40, -160, false}};
  for (u32 k = 0; k < kRouteBytes + 512; ++k) set_byte(kFormation + k, 0xFF);
  for (u32 i = 0; i < 3; ++i) {
    set_half(kFormation + 32 * (i + 2), static_cast<u16>(legs[i].x));
    set_half(kFormation + 32 * (i + 2) + 2, static_cast<u16>(legs[i].z));
    // The row is picked by 1 and 4, the last arguments of the two place_slot calls below. Byte i
    // holds the waypoint number with bit 7 for running, so the second leg is 3 | 0x80 = 0x83.
    set_byte(kFormation + kRouteBytes + 64 * 1 + 8 * 4 + i,
             static_cast<u8>((i + 2) | (legs[i].run ? 0x80 : 0)));
  }
  place_slot(0, 0, 0, 1);
  place_slot(6, 400, -160, 4);
  const u32 actor = make_slot_sprite(0);
  const u32 target = make_slot_sprite(6);
  place_sprite(target, 400, -160);
  set(actor + sprite::kPartner, target);
  set(kMenu + kMenuSprite, actor);
  set(kMenu + kMenuTarget, target);
  ASSERT_EQ(call(kPlan, {0, 6}), 0u);
  set(kFrameWork, kFrameRunsTasks | kFrameRunsMenu);

  WalkModel model;
  connect(model);
  model.legs.assign(std::begin(legs), std::end(legs));
  model.target_x = 400;
  model.target_z = -160;
  set(kMenu + kMenuPathIndex, 1);
  clear_log();
  call(kWalkNext, {actor});
  model.walk_next();
  std::vector<u32> animations;
  std::vector<Call> arrivals;
  // Drained after each frame because the log has room for 160 records, fewer than the 175 frames
  // of the walk.
  auto take_log = [&] {
    for (const Call& c : logged(kStartAnimation)) animations.push_back(c.b);
    for (const Call& c : logged(kArrive)) arrivals.push_back(c);
    clear_log();
  };
  take_log();
  u32 frames = 0;
  for (; frames < 400 && byte(kMenu + kMenuDone) == 0; ++frames) {
    call(kRunFrame);
    take_log();
    model.frame();
    ASSERT_EQ(sword(actor + sprite::kX), model.x) << "frame " << frames;
    ASSERT_EQ(sword(actor + sprite::kZ), model.z) << "frame " << frames;
    ASSERT_EQ(sword(kMenu + kMenuStateWord), model.state) << "frame " << frames;
    ASSERT_EQ(sword(kMenu + kMenuWalkDistance), model.distance) << "frame " << frames;
  }
  EXPECT_TRUE(model.arrived);
  // Walking covers 4 units a frame and running 8: 200 / 4, 160 / 8, 240 / 4, then 360 / 8 from x
  // -40 to 320, which is 80 short of the target.
  EXPECT_EQ(frames, 50u + 20u + 60u + 45u);
  EXPECT_EQ(whole_x(actor), 320);
  EXPECT_EQ(whole_z(actor), -160);
  EXPECT_EQ(arrivals, (std::vector<Call>{{kArrive, actor, target, 0}}));
  EXPECT_EQ(animations, (std::vector<u32>{2, 3, 2, 3}));
}

TEST_F(Walk, FollowersKeepToTheirObjectsAsTheseMove) {
  const u32 slots[] = {3, 5, 9};
  for (const u32 s : slots) {
    make_object(s, 100 * static_cast<s32>(s), -10, 50);
    set_half(kHeights + 2 * s, static_cast<u16>(60 + s));
    call(kFollowerCreate, {s});
  }
  set(kObjectDrift, 7);
  set(kFrameWork, kFrameRunsTasks | kFrameMovesObjects);
  for (u32 f = 1; f <= 10; ++f) {
    call(kRunFrame);
    for (const u32 s : slots) {
      // After frame 3 slot 5's sprite stands at 514 while its object is already at 521.
      const u32 sp = word(kSprites + 4 * s);
      // The frame updates the tasks before the objects move.
      EXPECT_EQ(whole_x(sp), 100 * static_cast<s32>(s) + 7 * static_cast<s32>(f - 1))
          << s << " " << f;
      EXPECT_EQ(sword(sp + sprite::kY) >> 16, -10);
      EXPECT_EQ(whole_z(sp), 50);
      EXPECT_EQ(half(sp + sprite::kHeight), 60 + s);
    }
  }
}

TEST_F(Walk, RemovingEverySlotSpriteFreesEachBlockOnce) {
  // A multiset, so a block freed twice fails the comparison: 11 tasks, 11 owned effects and 3
  // source blocks make 25.
  std::multiset<u32> blocks;
  for (u32 s = 0; s < 11; ++s) {
    u32 task;
    if (s >= 3 && s <= 6) {
      make_object(s, 0, 0, 0);
      call(kFollowerCreate, {s});
      task = word(kTasks + 4 * s);
    } else {
      task = make_slot_sprite(s) - kSpriteInTask;
    }
    blocks.insert(task);
    blocks.insert(call(kAllocMain, {task, 8}));  // an effect the sprite owns
    if (s < 3) {
      const u32 data = call(kHeapAlloc, {32});
      set(kSources + 12 * s, data);
      blocks.insert(data);
    }
  }
  set(kPoisonFreedSerials, 1);
  clear_log();
  for (u32 s = 0; s < 11; ++s) call(kRemove, {s});
  std::multiset<u32> freed;
  for (const Call& c : logged(kHeapFree)) freed.insert(c.a);
  EXPECT_EQ(freed, blocks);
  EXPECT_EQ(word(kMainList), 0u);
  EXPECT_EQ(word(kDrawList), 0u);
  for (u32 s = 0; s < 11; ++s) {
    EXPECT_EQ(word(kSprites + 4 * s), 0u);
    EXPECT_EQ(word(kTasks + 4 * s), 0u);
  }
}

}  // namespace
}  // namespace battle_slot_sprites_run_test
}  // namespace battle_slot_sprites_test
