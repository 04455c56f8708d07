// What the gear model benchmarks share: a test module with the geometry tables, the model kit's
// primitive types, the heap and the animator set up; bytes placed on its heap; entries called;
// and a one-triangle model for their model files.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "gear_model_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/gear_model/gear_files.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/scripted_imports.h"

namespace gear_model_test {

struct BenchModule {
  using u32 = std::uint32_t;

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;

  // The tables installed, the heap and the animator (a pool of 64 tweens) initialised.
  bool start() {
    module.set_handler(&imports);
    auto memory = module.memory();
    if (!qel_testkit::geometry_tables::install(memory) ||
        !qel_testkit::models::install_primitive_types(memory)) {
      return false;
    }
    return call(kHeapInit, {}) && call(kInit, {64});
  }
  std::optional<u32> place(const qel_testkit::gear_model::Bytes& bytes) {
    const auto block = call(kHeapAlloc, {static_cast<u32>(bytes.size()), 0});
    if (!block || !module.memory().write(*block, bytes)) return std::nullopt;
    return block;
  }
  std::optional<u32> call(u32 entry_number, std::initializer_list<u32> args) {
    auto memory = module.memory();
    u32 i = 0;
    for (const u32 a : args) (void)memory.write_u32(kArgs + 4 * i++, a);
    return qel_testkit::bench_call(module, entry_number);
  }
};

inline qel_testkit::models::Model bench_triangle() {
  qel_testkit::models::Model m;
  m.vertices = {{0, 0, 0}, {40, 0, 0}, {0, 40, 0}};
  qel_testkit::models::Primitive p;
  p.indices = {0, 1, 2, 0};
  p.aux = {0x40, 0x80, 0xC0, 0x20};
  m.groups.push_back({qel_testkit::models::kF3, {p}});
  return m;
}

}  // namespace gear_model_test
