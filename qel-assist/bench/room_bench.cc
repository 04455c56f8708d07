// One headset frame of the assist's drawing lists against its aim of 1 % of a 90 Hz frame
// (111 µs): the overlay marks of a pointer on a synthetic field with a walk destination, the
// side keys of eight battle targets, and the room items of ten marks (picture and world rings)
// with eight side keys and eight pad keys on the diorama's pane. Each part alone, then the
// three together as one frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "qel_assist/draw.h"
#include "qel_assist/overlay.h"
#include "qel_testkit/field/synthetic_field.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/records.h"

namespace {

using namespace qel_assist;
namespace ctx = qel_core::context;
namespace field = qel_core::field;
namespace menu = qel_core::menu;
namespace diorama = qel_render::enhanced::diorama;
using qel_assist::headset::Mat4;

// 1 % of 1/90 s.
constexpr double kAim = 0.01 / 90;

// Ground of 32-unit cells seen from 200 units above, the party in slot 0.
field::Field ground() {
  qel_testkit::field::SyntheticField synthetic;
  synthetic.grid(0, {.x0 = 0, .z0 = 0, .cell = 32, .columns = 8, .rows = 6});
  synthetic.drawable({.x = 16, .z = 80, .height = 0});
  synthetic.work.controlled = 0;
  qel_testkit::game_memory::ModuleMemory memory;
  synthetic.place(memory.memory(), qel_testkit::game_memory::kFreeRam);
  field::Field f = field::Field::read(memory.memory()).value_or(field::Field{});
  f.camera = {.rotation = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
              .translation = {-160, -112, 200},
              .projection = 200};
  return f;
}

menu::Targets battle_targets() {
  menu::Targets t;
  t.kind = menu::Kind::BattleTargets;
  for (std::uint8_t k = 0; k < 8; ++k)
    t.entries.push_back(menu::Entry{
        .rect = {20.0f * k, 40, 18, 30},
        .ground = menu::Ground{
            .slot = k, .selectable = true, .sprite = {k * 40, -20, 100}, .height = 60}});
  t.selected = 3;
  return t;
}

headset::Screen diorama_pane() {
  headset::DioramaSpace space;
  Mat4 world = diorama::translation({0, 0.8f, -1});
  world[0] = world[10] = 0.002f;
  world[5] = -0.002f;
  space.room_from_world = world;
  space.room_from_table = diorama::translation({0, 0.8f, -1});
  space.pane = diorama::translation({0, 1.4f, -1.45f});
  space.pane_height = 0.45f;
  space.picture_width = 320;
  space.picture_height = 240;
  space.world_scale = 0.002f;
  return headset::Screen::pane(space, {0, 1.2f, 0});
}

std::vector<overlay::Mark> ten_marks() {
  std::vector<overlay::Mark> marks;
  for (int k = 0; k < 10; ++k) {
    const float f = static_cast<float>(k);
    if (k % 2 == 0)
      marks.push_back(
          {overlay::OnPicture{{30 * f, 20 + 10 * f}, {9, 0}, {0, 9}}, overlay::kPointer});
    else
      marks.push_back({overlay::OnGround{{20 * f, 0, 15 * f}, 14}, overlay::kWalk});
  }
  return marks;
}

std::vector<draw::KeyMark> eight_keys(const char* prefix) {
  std::vector<draw::KeyMark> keys;
  for (int k = 0; k < 8; ++k)
    keys.push_back({std::string(prefix) + std::to_string(k), static_cast<std::uint8_t>(k % 2)});
  return keys;
}

struct Frame {
  field::Field f = ground();
  menu::Targets targets = battle_targets();
  headset::Screen view = diorama_pane();
  std::vector<overlay::Mark> marks = ten_marks();
  std::vector<draw::KeyMark> side = eight_keys("FOE "), pad = eight_keys("cross:");
  std::size_t k = 0;

  std::size_t pointer_marks() {
    const float x = static_cast<float>(k++ % 200);
    const auto got = overlay::marks(ctx::Walk{}, dispatch::Pointed{dispatch::Picture{x, 60}}, &f,
                                    field::V3{100, 0, 90}, nullptr, false);
    return got.size();
  }
  std::size_t keys() { return overlay::side_keys(ctx::Battle{}, &targets, false).size(); }
  std::size_t items() { return draw::room(marks, view, side, pad).size(); }
};

void report(benchmark::State& state, std::size_t count) {
  state.counters["items"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kAvgIterations);
  // Time per call over the aim, printed with an SI prefix: 20m is 0.02.
  state.counters["of_aim"] = benchmark::Counter(
      kAim, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Marks(benchmark::State& state) {
  Frame frame;
  std::size_t count = 0;
  for (auto _ : state) count += frame.pointer_marks();
  report(state, count);
}
BENCHMARK(BM_Marks)->Unit(benchmark::kMicrosecond);

void BM_SideKeys(benchmark::State& state) {
  Frame frame;
  std::size_t count = 0;
  for (auto _ : state) count += frame.keys();
  report(state, count);
}
BENCHMARK(BM_SideKeys)->Unit(benchmark::kMicrosecond);

void BM_Room(benchmark::State& state) {
  Frame frame;
  std::size_t count = 0;
  for (auto _ : state) count += frame.items();
  report(state, count);
}
BENCHMARK(BM_Room)->Unit(benchmark::kMicrosecond);

void BM_HeadsetFrame(benchmark::State& state) {
  Frame frame;
  std::size_t count = 0;
  for (auto _ : state) count += frame.pointer_marks() + frame.keys() + frame.items();
  report(state, count);
}
BENCHMARK(BM_HeadsetFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
