// The assisted bridge's cost in one headset frame: the input sample of two tracked hands into
// the assist's input, the assist's update against the driver (its field, context and targets
// read through the session's assistance slots, a walk with the pad keys offered) with its carry,
// and the room's marks and keys. The aim is 2% of a 90 Hz frame: 222 µs.
#include <benchmark/benchmark.h>

#include <cmath>

#include "game/session_fixture.h"
#include "qel_assist/synthetic.h"
#include "qel_host/assisted.h"
#include "qel_host/view_doors.h"
#include "qel_testkit/field/synthetic_field.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/records.h"

namespace {

namespace ctx = qel_core::context;
namespace field = qel_core::field;
namespace synthetic = qel_assist::synthetic;
using namespace qel_host;

field::Field ground() {
  qel_testkit::field::SyntheticField synthetic;
  synthetic.grid(0, {.x0 = 0, .z0 = 0, .cell = 32, .columns = 4, .rows = 3});
  synthetic.drawable({.x = 16, .z = 80, .height = 0});
  synthetic.work.controlled = 0;
  qel_testkit::game_memory::ModuleMemory memory;
  synthetic.place(memory.memory(), qel_testkit::game_memory::kFreeRam);
  field::Field out = field::Field::read(memory.memory()).value_or(field::Field{});
  out.camera = {.rotation = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
                .translation = {-160, -112, 200},
                .projection = 200};
  return out;
}

std::vector<qel_xr::input::Joint> runtime_hand(const qel_assist::gesture::Joints& joints) {
  std::vector<qel_xr::input::Joint> hand(1);
  for (const auto& j : joints) hand.push_back({{0, 0, 0, 1}, {j.x, j.y, j.z}, 0.01f});
  return hand;
}

void BM_AssistedFrame(benchmark::State& state) {
  game::Instant now{0};
  game::Game game(game::make_session([] { return qel_core::rewind::Time{}; }),
                  [&now] { return now; });
  const field::Field walk_ground = ground();
  auto& slots = game.session().assistance;
  slots.read_context = [](auto&, auto) -> ctx::Context { return ctx::Walk{}; };
  slots.read_field = [&](auto&) -> std::optional<field::Field> { return walk_ground; };
  game.session().runtime().services().mode_announced = 1;
  game.session().runtime().services().mode = ctx::kFieldMode;

  qel_assist::headset::Screen pane;
  pane.centre = {0, 1.6f, -2};
  pane.width = 2;
  pane.height = 1.4f;
  pane.picture_width = 320;
  pane.picture_height = 224;
  pane.margin = 40;

  // Both hands open before a head that looks at the picture's ground.
  const qel_xr::math::Pose head{{-0.05f, 0, 0, 0.99875f}, {0, 1.6f, 0}};
  const auto step = synthetic::Step::of({synthetic::left(synthetic::open()), synthetic::open()});
  const auto placed = synthetic::in_front(step, {0, 1.6f, 0}, {});
  qel_xr::input::InputState sample;
  for (std::size_t h = 0; h < 2; ++h) {
    sample.hands[h] = runtime_hand(*placed[h]);
    sample.controllers[h].pinch_ready = true;
    sample.controllers[h].active = true;
    sample.controllers[h].aim = head;
  }

  qel_settings::Settings settings;
  qel_settings::player::PlayerInput player;
  view::StandInGameView view;
  assisted::Assisted bridge;
  assisted::PinchLatch latch{};
  double t = 0;
  std::size_t items = 0;
  for (auto _ : state) {
    const assisted::HeadsetInput in = assisted::input(sample, head, t += 1.0 / 90, true, latch);
    bridge.update(settings, in, pane, game, player, view, false);
    const auto room = bridge.placed(settings, in, pane, game, std::nullopt, std::nullopt);
    items = room.size();
    benchmark::DoNotOptimize(room.data());
    bridge.requests.clear();
  }
  state.counters["room_items"] = static_cast<double>(items);
  state.counters["pad_keys"] = static_cast<double>(bridge.headset.pad_marks(ctx::Walk{}).size());
}
BENCHMARK(BM_AssistedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
