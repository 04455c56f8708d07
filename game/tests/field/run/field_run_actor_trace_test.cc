// In the running field, the kit map's script drives actor 1 through a sequence of actor
// commands (turn step, facing, boundary, turns, shake, extents, boundary free, stop) while
// field_run_frame's real stages act on it: the facing turn of the camera stage, the motion
// step with its boundary test, the position pass. Each frame's actor record must follow the
// golden trace.
#include <gtest/gtest.h>

#include <sstream>

#include "field_run_host.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/files.h"

namespace field_run {
namespace field_run_actor_trace_test {
namespace {

constexpr u32 kFrames = 80;

namespace K = qel_testkit::field;

TEST(FieldRunActorTrace, OneActorFollowsTheGoldenTraceThroughItsCommandsInTheRunningField) {
  FieldRun run(Scene::kActorCommands);
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  auto& memory = run.runtime().memory();
  std::ostringstream trace;
  for (u32 f = 1; f <= kFrames; ++f) {
    if (run.frame_count() == kWalkFrame) {
      ASSERT_TRUE(run.set_walking(3072));
    }
    auto ran = run.run_field_frames(1);
    ASSERT_TRUE(ran) << ran.error();
    const auto a = K::read_record<K::ActorRecord>(memory, run.actor(kWalker));
    const auto d = K::read_record<K::DescriptorRecord>(
        memory, run.word(kViewDescriptors) + kDescriptorBytes * kWalker);
    ASSERT_TRUE(a && d);
    trace << run.frame_count() << ' ' << a->pc << " | " << std::hex << a->flags << ' '
          << a->layer_flags << ' ' << a->state << std::dec << " | " << (a->position[0] >> 16) << ' '
          << (a->position[1] >> 16) << ' ' << (a->position[2] >> 16) << " | " << a->heading << ' '
          << a->heading_goal << ' ' << a->facing << ' ' << a->turn_step << " | " << d->matrix.t[0]
          << ' ' << d->matrix.t[1] << ' ' << d->matrix.t[2] << ' ' << d->rotation[1] << " | "
          << a->extent_x << ' ' << a->height << ' ' << a->layer << ' ' << a->triangle[0] << '\n';
  }
  const auto difference =
      qel_testkit::golden_difference(trace.str(), QEL_FIELD_RUN_ACTOR_TRACE_FILE,
                                     ::testing::TempDir() + "field_run_actor_trace.txt");
  if (difference) FAIL() << *difference;
}

}  // namespace
}  // namespace field_run_actor_trace_test
}  // namespace field_run
