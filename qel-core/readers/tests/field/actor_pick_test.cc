// Actors under a screen point and near a pointing ray: who is a candidate, the feet and the
// middle, the tolerance and the tie order.
#include <limits>

#include "pick_fixture.h"

namespace qel_core::field {
namespace actor_pick_test {
namespace {

using namespace testing;

// The controlled actor in slot 0 at (100, 0, 100), then the given actors, on the top-down camera.
Field actors(std::vector<std::optional<Actor>> others) {
  Field field = hand_field({}, Actor{.position = {100, 0, 100}});
  // The controlled actor holds slot 0, so the first entry of others becomes slot 1. An empty entry
  // still takes up a slot number.
  for (auto& a : others) field.actors.push_back(a);
  return field;
}

Actor at(V3 position, std::int16_t height = 0, std::uint32_t flags = 0) {
  return {.position = position, .flags = flags, .height = height};
}

TEST(FieldActorAt, TheNearestCandidateOnScreenWithinTheTolerance) {
  // On this camera a ground point (x, 0, z) shows at pixel (x, z), so the distances can be read
  // off the table. With the pointer at 56, actors at 50 and 60 are 6 and 4 pixels away and slot 2
  // wins. In the case of the raised middle, the feet are 33 pixels off, so only the middle can
  // match.
  const struct {
    const char* name;
    std::vector<std::optional<Actor>> others;
    ScreenPoint pointer;
    std::optional<std::uint32_t> slot;
  } cases[] = {
      {"under the pointer", {at({50, 0, 50})}, {50, 50}, 1},
      {"18 pixels off", {at({50, 0, 50})}, {68, 50}, 1},
      {"18.5 pixels off", {at({50, 0, 50})}, {68.5f, 50}, std::nullopt},
      {"the nearer of two", {at({50, 0, 50}), at({60, 0, 50})}, {56, 50}, 2},
      {"equal distances: the earlier slot", {at({50, 0, 50}), at({60, 0, 50})}, {55, 50}, 1},
      {"an empty slot is skipped", {std::nullopt, at({50, 0, 50})}, {50, 50}, 2},
      {"flag bit 0 leaves an actor out", {at({50, 0, 50}, 0, 1)}, {50, 50}, std::nullopt},
      {"other flags do not", {at({50, 0, 50}, 0, 0x100)}, {50, 50}, 1},
      {"within 2 units of the controlled actor",
       {at({101.5f, 0, 101})},
       {101.5f, 101},
       std::nullopt},
      {"just over 2 units away", {at({102.1f, 0, 100})}, {102.1f, 100}, 1},
      // Raised by half its height, 50 units, the middle shows at (60, 112) + (−100, 0) · 4/3.
      {"the middle nearer than the feet", {at({60, 0, 112}, 100)}, {27, 112}, 1},
      {"a negative height puts the middle at the feet",
       {at({60, 0, 112}, -100)},
       {27, 112},
       std::nullopt},
      {"the controlled actor is never picked", {}, {100, 100}, std::nullopt},
      {"behind the camera", {at({50, -300, 50})}, {50, 50}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The tolerance of 18 pixels is inclusive: 18 still picks and 18.5 does not.
    EXPECT_EQ(actors(c.others).actor_at(c.pointer, 18), c.slot);
  }
  Field none = actors({at({50, 0, 50})});
  // The actor is right under the pointer, but without a controlled actor nothing is picked.
  none.controlled.reset();
  EXPECT_EQ(none.actor_at({50, 50}, 18), std::nullopt);
}

TEST(FieldActorNearRay, TheNearestCandidateWithinTheToleranceOfTheRay) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  const Ray along_x{{0, 0, 0}, {2, 0, 0}};  // lengths count in steps of 2 units
  // Length 50 with a direction of 2 units reaches x = 100. The tolerance of 5 applies around the
  // end as well, so an actor at 105 is picked and one at 110 is not. Up is negative y: feet at y =
  // 20 with height 40 put the middle at 20 - 20 = 0, on the ray.
  const struct {
    const char* name;
    std::vector<std::optional<Actor>> others;
    Ray ray;
    float length;
    std::optional<std::uint32_t> slot;
  } cases[] = {
      {"beside the ray", {at({50, 0, 5})}, along_x, 50, 1},
      {"too far beside it", {at({50, 0, 6.5f})}, along_x, 50, std::nullopt},
      {"past its length", {at({110, 0, 0})}, along_x, 50, std::nullopt},
      {"at its length", {at({105, 0, 0})}, along_x, 50, 1},
      {"behind its origin", {at({-5, 0, 0})}, along_x, 50, 1},
      {"the middle on the ray, the feet below", {at({50, 20, 0}, 40)}, along_x, 50, 1},
      {"the feet on the ray, the middle above", {at({50, 0, 0}, 40)}, along_x, 50, 1},
      {"the nearer of two", {at({50, 0, 4}), at({60, 0, 3})}, along_x, 50, 2},
      {"equal distances: the earlier slot", {at({50, 0, 3}), at({60, 0, 3})}, along_x, 50, 1},
      {"flag bit 0 leaves an actor out", {at({50, 0, 0}, 0, 1)}, along_x, 50, std::nullopt},
      {"a zero length reaches the origin only", {at({5, 0, 0})}, along_x, 0, 1},
      {"a negative length is a zero length", {at({5, 0, 0})}, along_x, -10, 1},
      {"so is not a number", {at({5, 0, 0})}, along_x, kNan, 1},
      {"a negative length reaches no farther", {at({8, 0, 0})}, along_x, -10, std::nullopt},
      {"a ray without a direction", {at({0, 0, 0})}, {{0, 0, 0}, {0, 0, 0}}, 50, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Negative and not-a-number lengths act as zero, which leaves a ball of 5 units around the
    // origin: x = 5 is in, x = 8 is out. A zero direction gives no pick even for an actor at the
    // origin.
    EXPECT_EQ(actors(c.others).actor_near_ray(c.ray, c.length, 5), c.slot);
  }
}

}  // namespace
}  // namespace actor_pick_test
}  // namespace qel_core::field
