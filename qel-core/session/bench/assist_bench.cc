// What the quantity and assist steps add to a frame of the session test module, with a scripted
// engine and shop, and the field command's reply over a synthetic field of 64 actors.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "qel_core/devices/spu.h"
#include "qel_core/session/device_kinds.h"
#include "qel_core/session/session.h"
#include "qel_game/native.h"
#include "qel_testkit/field/synthetic_field.h"

namespace {

using namespace qel_core;
using qel_game::native::NativeModule;
using Session = control::Session<NativeModule>;

constexpr std::uint32_t kFieldAt = 0x80140000;

std::unique_ptr<Session> session() {
  runtime::Devices devices;
  devices.spu = std::make_unique<devices::spu::Spu>();
  auto made = std::make_unique<Session>(
      runtime::Runtime<NativeModule>(NativeModule::create(), std::move(devices)),
      snapshot::standard_kinds(), [] { return rewind::Time{}; });
  for (int k = 0; k < 3; k++) {
    if (!made->frame().ok()) std::abort();
  }
  return made;
}

void run(Session& s) {
  if (!s.frame().ok()) std::abort();
}

void BM_Frame(benchmark::State& state) {
  auto s = session();
  for (auto _ : state) run(*s);
}
BENCHMARK(BM_Frame);

// A shop's quantity display where every press is taken, and an engine that holds two actions.
void BM_FrameWithQuantityAndAssist(benchmark::State& state) {
  auto s = session();
  s->assistance.read_context = [](memory::GameMemory&, context::Mode) {
    return context::Context(context::Menu{.quantities = true});
  };
  std::uint32_t amount = 0;
  s->assistance.shop_amounts = [&](memory::GameMemory&) {
    return control::ShopAmounts{true, ++amount};
  };
  s->assistance.step = [](assist::Assist&, memory::GameMemory&, const context::Context&,
                          const action::Assignment&) {
    return assist::Frame{{action::GameAction::Right, action::GameAction::Run}, std::nullopt};
  };
  s->start_assist(assist::Walk{});
  const json::Value all = {{"cmd", "shop_quantity"}, {"op", "all"}};
  for (auto _ : state) {
    if (!s->quantity_presses()) (void)s->try_execute(all);
    run(*s);
  }
  if (!s->assist()) std::abort();
}
BENCHMARK(BM_FrameWithQuantityAndAssist);

void BM_FieldReply64Actors(benchmark::State& state) {
  auto s = session();
  s->assistance = control::standard_assistance();
  qel_testkit::field::SyntheticField built;
  built.grid(0, {.x0 = -512, .z0 = -512, .cell = 64, .columns = 16, .rows = 16});
  for (int k = 0; k < 64; k++) {
    built.drawable({.x = (k % 8) * 96 - 384, .z = (k / 8) * 96 - 384});
  }
  built.camera.scaled_world.t[2] = 1000;
  built.work.controlled = 0;
  if (!built.place(s->runtime().memory(), kFieldAt)) std::abort();
  // The field is read while the game runs its field mode.
  s->runtime().services().mode_announced = 1;
  s->runtime().services().mode = context::kFieldMode;
  const json::Value field = {{"cmd", "field"}};
  std::size_t actors = 0;
  for (auto _ : state) {
    auto reply = s->try_execute(field);
    if (!reply) std::abort();
    actors = (*reply)["actors"].size();
    benchmark::DoNotOptimize(reply);
  }
  if (actors != 64) std::abort();
}
BENCHMARK(BM_FieldReply64Actors);

}  // namespace
