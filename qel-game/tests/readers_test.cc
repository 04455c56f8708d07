// The game readers that boot plugs into the runtime, over synthetic game memory.
#include <gtest/gtest.h>

#include <vector>

#include "qel_game/boot.h"
#include "qel_testkit/game_memory/records.h"

namespace qel_game::boot {
namespace {

namespace kit = qel_testkit::game_memory;

TEST(DefaultReaders, AnswerFromGameMemoryForTheAnnouncedMode) {
  const qel_core::runtime::GameReaders readers = BootParts::default_readers();
  ASSERT_TRUE(readers.file_screen && readers.page_counted_out && readers.walking &&
              readers.dialogue_prompt && readers.install_kanji_font);
  kit::ModuleMemory m;
  auto& memory = m.memory();
  kit::put_field(m);
  m.put_u32(kit::globals::kFieldPlayerControlPolled, 1);
  const kit::FieldActor actors[] = {{.resume_pc = 0x0010}};
  kit::put_field_actors(m, kit::kFreeRam, actors);
  const std::vector<std::uint8_t> parked = {0x26, 0, 0, 0x31, 0x20, 0, 0x18, 0, 0x01, 0x13, 0};
  kit::put_event_script(m, kit::kFreeRam + 0x40000, 0x0010, parked);

  EXPECT_TRUE(readers.walking(memory, 1, 1));
  EXPECT_FALSE(readers.walking(memory, 0, 1)) << "no mode reported yet";
  EXPECT_FALSE(readers.walking(memory, 1, 2));
  EXPECT_TRUE(readers.page_counted_out(memory, 1, 1));
  EXPECT_FALSE(readers.page_counted_out(memory, 0, 1));

  using Kind = qel_core::dialogue::Prompt::Kind;
  const kit::DialogueWindow windows[] = {
      {}, {.text_flags = kit::kPageWaits, .wait_style = 3}, {}, {}};
  kit::put_dialogue_windows(m, windows);
  EXPECT_EQ(readers.dialogue_prompt(memory, 1, 1), (qel_core::dialogue::Prompt{Kind::Waiting, 3}));
  EXPECT_EQ(readers.dialogue_prompt(memory, 0, 1), qel_core::dialogue::Prompt{});

  EXPECT_FALSE(readers.file_screen(memory, 1, 5));
  kit::put_menu_state(m, kit::kFreeRam + 0x80000, {.file_screen = true});
  EXPECT_TRUE(readers.file_screen(memory, 1, 5));
  m.put_u8(kit::globals::kMenuStateDebugStart, 1);
  EXPECT_TRUE(readers.file_screen(memory, 1, 5));
  EXPECT_FALSE(readers.file_screen(memory, 0, 5)) << "before a mode, menu mode is not known";
}

}  // namespace
}  // namespace qel_game::boot
