// The game context and the dialogue readers as the runtime takes them: the game's text-speed
// query while a field script is parked on its text loop, and the card device's refusal while
// the game's file screen shows.
#include <gtest/gtest.h>

#include <vector>

#include "qel_core/card/card_image.h"
#include "qel_core/devices/card.h"
#include "qel_core/readers/context.h"
#include "qel_core/readers/dialogue.h"
#include "qel_core/runtime/runtime.h"
#include "qel_testkit/game_memory/records.h"
#include "runtime/tests/fakes.h"

namespace qel_core::runtime {
namespace readers_runtime_test {
namespace {

namespace kit = qel_testkit::game_memory;
using testing::FakeModule;
using Guest = FakeModule::Guest;

constexpr std::uint32_t kBytecodeAt = kit::kFreeRam + 0x40000;
constexpr std::uint16_t kPc = 0x0100;
// Where the step keeps the game's answers.
constexpr std::uint32_t kAnswers = 0x80001000;

context::Mode mode_of(std::uint32_t announced, std::uint32_t mode) {
  return announced != 0 ? context::Mode(mode) : std::nullopt;
}

GameReaders context_readers() {
  GameReaders readers;
  readers.page_counted_out = [](memory::GameMemory& m, std::uint32_t announced,
                                std::uint32_t mode) {
    return dialogue::page_counted_out(m, mode_of(announced, mode));
  };
  readers.file_screen = [](memory::GameMemory& m, std::uint32_t announced, std::uint32_t mode) {
    return context::file_screen(m, mode_of(announced, mode));
  };
  return readers;
}

// An actor parked on a text step and a flag test that loops back onto itself.
void park_a_script(kit::ModuleMemory& m) {
  kit::put_field(m);
  const kit::FieldActor actors[] = {{.resume_pc = kPc}};
  kit::put_field_actors(m, kit::kFreeRam, actors);
  const std::vector<std::uint8_t> script = {0x26, 0,    0,    0x31, 0x20, 0x00,
                                            0x08, 0x01, 0x01, 0x03, 0x01};
  kit::put_event_script(m, kBytecodeAt, kPc, script);
}

TEST(ReadersInTheRuntime, TextSpeedIsZeroWhileAScriptIsParkedOnItsLoop) {
  FakeModule module;
  for (std::uint32_t frame = 0; frame < 3; frame++) {
    module.then(0, [frame](Guest& g) {
      if (frame == 0) g.call("mode", {1});
      const std::uint32_t speed = g.call("text_speed", {}).value;
      ASSERT_TRUE(g.module.memory().write_u32(kAnswers + 4 * frame, speed));
      g.yield(1);
    });
  }
  Runtime<FakeModule> runtime(module, {}, context_readers());
  runtime.services().text_speed = 3;
  kit::ModuleMemory& m = module.state->mapping;
  park_a_script(m);
  ASSERT_TRUE(runtime.run_frame());
  // The flag test no longer waits on the counted-out bit.
  m.put_u8(kBytecodeAt + kPc + 4, 0x00);
  ASSERT_TRUE(runtime.run_frame());
  runtime.services().text_speed = 0;
  m.put_u8(kBytecodeAt + kPc + 4, 0x20);
  ASSERT_TRUE(runtime.run_frame());
  EXPECT_EQ(m.memory().read_u32(kAnswers), 0u) << "parked";
  EXPECT_EQ(m.memory().read_u32(kAnswers + 4), 3u) << "the set speed";
  EXPECT_EQ(m.memory().read_u32(kAnswers + 8), 0u) << "text speed off";
}

TEST(ReadersInTheRuntime, TheCardDeviceRefusesAHostChangeWhileTheFileScreenShows) {
  FakeModule module;
  module.then(0, [](Guest& g) {
    g.call("mode", {5});
    g.yield(1);
  });
  Devices devices;
  auto owned = std::make_unique<devices::card::Card>();
  devices::card::Card& card = *owned;
  devices.card = std::move(owned);
  Runtime<FakeModule> runtime(module, std::move(devices), context_readers());
  kit::ModuleMemory& m = module.state->mapping;
  const kit::MenuBlocks menu = kit::put_menu_state(m, kit::kFreeRam, {.file_screen = true});
  const devices::card::Image image = devices::card::formatted();

  ASSERT_TRUE(runtime.run_frame());
  const auto now = runtime.services().clock.cycles;
  EXPECT_EQ(card.change(0, image, now),
            std::unexpected(std::string(
                "memory card 1 not changed: the game's file screen shows the cards' saves and "
                "would act on the ones it listed; leave it, then try again")));
  m.put_u8(menu.flags + 104, 0);
  ASSERT_TRUE(runtime.run_frame());
  EXPECT_TRUE(card.change(0, image, runtime.services().clock.cycles));
}

}  // namespace
}  // namespace readers_runtime_test
}  // namespace qel_core::runtime
