// What the field suites that run scripts share on the host side: the kit's synthetic overlay,
// loaded once per test binary, the tables and globals every such suite starts from, and the
// checked call into the test module.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "qel_core/memory/memory.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/overlay.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "system/global_addresses.h"

namespace field_suite {

inline constexpr std::uint32_t kDebugConsole =
    game_globals::console_current;              // the debug console's block pointer
inline constexpr std::int32_t kNoRequest = -1;  // an exit flag with no request
inline constexpr std::uint32_t kPollCount = cells::kPollCount;
inline constexpr std::uint32_t kOtEnd =
    game_globals::gpu_ot_end;  // the library's terminating packet
inline constexpr std::uint32_t kMovePacket =
    game_globals::gpu_move_packet;  // the library's image move packet

// A load failure fails the test that first asks.
inline const qel_testkit::field::FieldOverlay& overlay() {
  static const qel_testkit::field::FieldOverlay o = [] {
    auto loaded = qel_testkit::field::FieldOverlay::load();
    if (!loaded) ADD_FAILURE() << loaded.error();
    return loaded.value_or(qel_testkit::field::FieldOverlay{});
  }();
  return o;
}

// The geometry tables, then the overlay.
inline ::testing::AssertionResult install_geometry_and_overlay(qel_core::memory::GameMemory& ram) {
  if (auto tables = qel_testkit::geometry_tables::install(ram); !tables) {
    return ::testing::AssertionFailure() << tables.error();
  }
  if (auto placed = overlay().install(ram); !placed) {
    return ::testing::AssertionFailure() << placed.error();
  }
  return ::testing::AssertionSuccess();
}

// The GPU's limits as the reset leaves them: video memory of 1024 x 512.
inline void set_gpu_limits(std::uint8_t* memory) {
  console_memory::set_half(memory, game_globals::gpu_max_width, 1024);
  console_memory::set_half(memory, game_globals::gpu_max_height, 512);
}

// The library's packets as the executable's data holds them.
inline void set_library_packets(std::uint8_t* memory) {
  console_memory::set_word(memory, kOtEnd, 0x00FFFFFF);
  console_memory::set_word(memory, kMovePacket, 0x04FFFFFF);
  console_memory::set_word(memory, kMovePacket + 4, 0x80000000);
}

using qel_testkit::call_entry;

// Assembles `script` and places it as the code of an event package of `actors` actors at
// `package`, in a room of `room` bytes cleared first.
inline ::testing::AssertionResult place_script(qel_core::memory::RawMemory ram,
                                               const qel_testkit::field::ScriptAssembler& script,
                                               std::uint32_t actors, std::uint32_t package,
                                               std::uint32_t room) {
  const auto code = script.assemble();
  if (!code) return ::testing::AssertionFailure() << code.error();
  qel_testkit::field::EventPackageBuilder p(actors);
  p.code(*code);
  std::memset(ram.base() + package, 0, room);
  if (auto placed = p.place(ram, package); !placed) {
    return ::testing::AssertionFailure() << placed.error();
  }
  return ::testing::AssertionSuccess();
}

// No debug monitor, the debug console open at `console_block` (so its printf prints), frames
// running rather than a set-up run, no exit requested and every party slot empty.
inline void set_field_globals(std::uint8_t* memory, std::uint32_t console_block) {
  namespace L = qel_testkit::field::layout;
  const auto set = [memory](std::uint32_t address, std::uint32_t v) {
    console_memory::set_word(memory, address, v);
  };
  set(L::kMonitorAbsent, 1);
  set(kDebugConsole, console_block);
  set(L::kEventRunsPerFrame, 1);
  for (std::uint32_t flag : {L::kBattleNotRequested, L::kScriptedBattleNotRequested,
                             L::kWorldmapExitNotRequested, L::kMapChangeNotRequested}) {
    set(flag, static_cast<std::uint32_t>(kNoRequest));
  }
  for (std::uint32_t p = 0; p < 3; ++p) set(L::kModePartyActors + 4 * p, 255);
}

// The actor whose records are at `descriptor` and `actor`, numbered `index`, runs its script
// next, from `pc`.
inline void make_current(std::uint8_t* memory, std::uint32_t descriptor, std::uint32_t actor,
                         std::uint32_t index, std::uint16_t pc) {
  namespace L = qel_testkit::field::layout;
  for (const auto& [address, v] :
       {std::pair{L::kCurrentEventDescriptor, descriptor}, std::pair{L::kCurrentEventActor, actor},
        std::pair{L::kCurrentEventActorIndex, index}}) {
    std::memcpy(memory + address, &v, 4);
  }
  std::memcpy(memory + actor + L::kActorPc, &pc, 2);
}

// A field suite's fixture: the test module, and the records of the actors the field kit lays
// out read, written and edited whole.
class FieldModuleTest : public qel_testkit::ModuleTest {
 public:
  using ActorRecord = qel_testkit::field::ActorRecord;
  using DescriptorRecord = qel_testkit::field::DescriptorRecord;
  using SpriteRecord = qel_testkit::field::SpriteRecord;

  FieldModuleTest(std::uint32_t records, std::uint32_t actors) : field{records, actors} {}

  template <class Record>
  Record record(std::uint32_t address) {
    auto ram = module.memory();
    return qel_testkit::field::read_record<Record>(ram, address).value();
  }
  template <class Record>
  void set_record(std::uint32_t address, const Record& r) {
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::field::write_record(ram, address, r));
  }

  ActorRecord actor(std::uint32_t i) { return record<ActorRecord>(field.actor(i)); }
  void set_actor(std::uint32_t i, const ActorRecord& a) { set_record(field.actor(i), a); }
  template <class Edit>
  void edit_actor(std::uint32_t i, Edit&& edit) {
    ActorRecord a = actor(i);
    edit(a);
    set_actor(i, a);
  }
  DescriptorRecord descriptor(std::uint32_t i) {
    return record<DescriptorRecord>(field.descriptor(i));
  }
  void set_descriptor(std::uint32_t i, const DescriptorRecord& d) {
    set_record(field.descriptor(i), d);
  }
  template <class Edit>
  void edit_descriptor(std::uint32_t i, Edit&& edit) {
    DescriptorRecord d = descriptor(i);
    edit(d);
    set_descriptor(i, d);
  }
  SpriteRecord sprite(std::uint32_t i) { return record<SpriteRecord>(field.sprite(i)); }
  void set_sprite(std::uint32_t i, const SpriteRecord& s) { set_record(field.sprite(i), s); }
  template <class Edit>
  void edit_sprite(std::uint32_t i, Edit&& edit) {
    SpriteRecord s = sprite(i);
    edit(s);
    set_sprite(i, s);
  }

  // Actor i's script made the one running, at `at_pc`; where its script stands.
  void make_current(std::uint32_t i, std::uint16_t at_pc) {
    field_suite::make_current(memory, field.descriptor(i), field.actor(i), i, at_pc);
  }
  std::uint16_t pc(std::uint32_t i) const {
    namespace L = qel_testkit::field::layout;
    return half(field.actor(i) + L::kActorPc);
  }

  qel_testkit::field::FieldActors field;
};

}  // namespace field_suite
