// The dialogue prompt of the field's windows and the test for a script parked on its text loop.
#include "qel_core/readers/dialogue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qel_core/json/json.h"
#include "qel_testkit/game_memory/records.h"
#include "qel_testkit/game_memory/refusing_memory.h"
#include "qel_testkit/window_memory.h"

namespace qel_core::dialogue {
namespace {

using namespace qel_testkit::game_memory;
using namespace qel_testkit::game_memory::globals;
using Kind = Prompt::Kind;
using Layout = std::function<void(ModuleMemory&)>;

// The drawables start at the free RAM and the script bytecode lies 0x40000 bytes behind them, so a
// layout can place both without one overwriting the other.
constexpr std::uint32_t kDrawablesAt = kFreeRam;
constexpr std::uint32_t kBytecodeAt = kFreeRam + 0x40000;

// A script that waits on its text: a text step, then a flag test (flag bit 5) that a jump
// sends back onto itself.
std::vector<std::uint8_t> text_loop(std::uint16_t test_at, std::uint16_t flag = 0x0020) {
  // The flag test takes five bytes: opcode 0x31, the flag word and a target, both words low byte
  // first. Its target is the jump right behind it, and that jump (0x01) leads back to the test.
  // With test_at 0x0103 the jump sits at 0x0108 and the bytes are 31 20 00 08 01 01 03 01.
  const std::uint16_t jump_at = static_cast<std::uint16_t>(test_at + 5);
  return {0x31,
          static_cast<std::uint8_t>(flag),
          static_cast<std::uint8_t>(flag >> 8),
          static_cast<std::uint8_t>(jump_at),
          static_cast<std::uint8_t>(jump_at >> 8),
          0x01,
          static_cast<std::uint8_t>(test_at),
          static_cast<std::uint8_t>(test_at >> 8)};
}

// Text steps from `pc`, then the loop.
void parked_script(ModuleMemory& m, std::uint16_t pc, int text_steps, std::uint16_t flag = 0x20) {
  std::vector<std::uint8_t> bytes;
  // A text step is opcode 0x26 and two operand bytes, so it moves the script on by three.
  for (int k = 0; k < text_steps; k++) bytes.insert(bytes.end(), {0x26, 0x00, 0x00});
  // The loop holds script offsets, so it must be built for the place where it lands. The cast
  // wraps at 16 bits: from pc 0xFFFE, one text step puts the loop at 0x0001.
  const auto loop = text_loop(static_cast<std::uint16_t>(pc + 3 * text_steps), flag);
  bytes.insert(bytes.end(), loop.begin(), loop.end());
  put_event_script(m, kBytecodeAt, pc, bytes);
}

// The field with one drawable whose actor runs slot 2 from `pc`.
void field_actor(ModuleMemory& m, std::uint16_t pc, std::uint32_t slot_word = 0) {
  put_field(m);
  // The running slot is the low three bits of the slot byte: 0xFA ends in binary 010, which is
  // slot 2. The upper bits are set so that a reader that fails to mask them goes wrong.
  const FieldActor actors[] = {{.slot = 0xFA, .resume_pc = pc, .slot_word = slot_word}};
  put_field_actors(m, kDrawablesAt, actors);
}

// The field with four dialogue windows.
Layout windows(std::vector<DialogueWindow> shown, std::uint8_t next_opcode = 0x10) {
  // The capture is by copy because the case tables run the layout after the arguments are gone.
  // The only drawable resumes at 0x0200, so next_opcode is what the speaker of a window with owner
  // 0 does next.
  return [=](ModuleMemory& m) {
    field_actor(m, 0x0200);
    put_event_script(m, kBytecodeAt, 0x0200, std::vector<std::uint8_t>{next_opcode});
    put_dialogue_windows(m, shown);
  };
}

const DialogueWindow kClosed{};
DialogueWindow waiting(std::uint8_t style, std::int16_t owner = 0) {
  return {.owner = owner, .text_flags = kPageWaits, .wait_style = style};
}

TEST(Prompt, OneTableOfGameMemories) {
  struct Case {
    std::string what;
    Layout lay_out;
    context::Mode mode;
    Prompt prompt;
  };
  const DialogueWindow choosing{.choice_status = 0};
  // Of two waiting pages the later one counts, and a choice wins over a waiting page before it.
  // Style 1 also looks at the speaker's next instruction: 0xA9 turns the page into a choice, while
  // style 2 ignores it. Owners 1 and -32768 (0x8000) name no drawable, since only index 0 exists,
  // so nothing is found to look at and the page stays Waiting.
  const std::vector<Case> cases = {
      {"a waiting page", windows({kClosed, waiting(2), kClosed, kClosed}), 1, {Kind::Waiting, 2}},
      {"outside the field", windows({waiting(2), kClosed, kClosed, kClosed}), 2, {}},
      {"before any mode", windows({waiting(2), kClosed, kClosed, kClosed}), std::nullopt, {}},
      {"a waiting page, then a choice later",
       windows({waiting(2), kClosed, choosing, kClosed}),
       1,
       {Kind::Choice}},
      {"two waiting pages: the later style",
       windows({waiting(2), kClosed, kClosed, waiting(3)}),
       1,
       {Kind::Waiting, 3}},
      {"style 1 whose speaker opens a choice next",
       windows({waiting(1), kClosed, kClosed, kClosed}, 0xA9),
       1,
       {Kind::Choice}},
      {"style 2 whose speaker opens a choice next",
       windows({waiting(2), kClosed, kClosed, kClosed}, 0xA9),
       1,
       {Kind::Waiting, 2}},
      {"style 1 whose speaker goes on otherwise",
       windows({waiting(1), kClosed, kClosed, kClosed}, 0x26),
       1,
       {Kind::Waiting, 1}},
      {"style 1 whose speaker is the descriptor count",
       windows({waiting(1, 1), kClosed, kClosed, kClosed}, 0xA9),
       1,
       {Kind::Waiting, 1}},
      {"style 1 whose speaker has bit 15",
       windows({waiting(1, -32768), kClosed, kClosed, kClosed}, 0xA9),
       1,
       {Kind::Waiting, 1}},
      {"no wait bit", windows({{.wait_style = 2}, kClosed, kClosed, kClosed}), 1, {}},
      {"style 4", windows({waiting(4), kClosed, kClosed, kClosed}), 1, {}},
      {"a busy window",
       windows({{.choice_status = 0, .busy = 1}, kClosed, kClosed, kClosed}),
       1,
       {}},
      {"a timed window",
       windows({{.choice_status = 0, .timer = 3}, kClosed, kClosed, kClosed}),
       1,
       {}},
      {"an aging window",
       windows({{.choice_status = 0, .age = 2}, kClosed, kClosed, kClosed}),
       1,
       {}},
      {"an aging window that is held",
       windows({{.choice_status = 0, .age = 2, .held = 1}, kClosed, kClosed, kClosed}),
       1,
       {Kind::Choice}},
      {"a menu request",
       [](ModuleMemory& m) {
         windows({waiting(2), kClosed, kClosed, kClosed})(m);
         // The complete layout comes first and one byte is overwritten after it, so the request
         // alone makes the difference between a waiting page and no prompt.
         m.put_u8(kFieldMenuRequest, 0x00);
       },
       1,
       {}},
      {"no open windows",
       [](ModuleMemory& m) {
         windows({waiting(2), kClosed, kClosed, kClosed})(m);
         // The waiting page is still in memory; the zero word alone must keep it from being
         // reported.
         m.put_u16(kFieldOpenWindows, 0);
       },
       1,
       {}},
  };
  for (const Case& k : cases) {
    // A new memory for each case keeps the globals that one layout overwrites out of the next
    // case.
    ModuleMemory m;
    k.lay_out(m);
    EXPECT_EQ(prompt(m.memory(), k.mode), k.prompt) << k.what;
  }
}

TEST(Prompt, OutsideTheFieldNothingIsRead) {
  // Mode 1 is the field and is left out here; an unknown mode counts as outside.
  const std::vector<context::Mode> modes = {std::nullopt, 0, 2, 3, 4, 5, 6};
  for (const context::Mode mode : modes) {
    RefusingMemory refusing;
    EXPECT_EQ(prompt(refusing, mode), Prompt{});
    EXPECT_FALSE(page_counted_out(refusing, mode));
    // The empty results above would also come from refused reads. Only the count shows that the
    // mode is tested before memory is touched.
    EXPECT_EQ(refusing.accesses, 0);
  }
  // In mode 1 a refused read must come back as an ordinary empty answer from all three functions.
  RefusingMemory refusing;
  EXPECT_EQ(prompt(refusing, 1), Prompt{});
  EXPECT_FALSE(page_counted_out(refusing, 1));
  EXPECT_EQ(next_instruction(refusing, 0), std::nullopt);
}

TEST(Prompt, AWindowThatCannotBeReadGivesNone) {
  // The field's globals and its work, but not the dialogue windows.
  qel_testkit::WindowMemory globals_only(0x800AD000, 0x6000);
  // The menu-request case shows that 0x00 here gives no prompt by itself. This value and the
  // nonzero window word below leave the unreadable windows as the reason for the result.
  globals_only.put(kFieldMenuRequest, std::vector<std::uint8_t>{0xFF});
  globals_only.put(kFieldOpenWindows, std::vector<std::uint8_t>{1, 0});
  EXPECT_EQ(prompt(globals_only, 1), Prompt{});
}

TEST(PromptJson, KindFirst) {
  EXPECT_EQ(to_compact(Prompt{}), R"({"kind":"none"})");
  EXPECT_EQ(to_compact(Prompt{Kind::Waiting, 3}), R"({"kind":"waiting","wait":3})");
  // The direct form and the way through to_json must give the same text. The wait key belongs to a
  // waiting page; the other kinds leave it out.
  EXPECT_EQ(json::write_compact(to_json(Prompt{Kind::Waiting, 1})),
            R"({"kind":"waiting","wait":1})");
  EXPECT_EQ(to_compact(Prompt{Kind::Choice}), R"({"kind":"choice"})");
}

TEST(NextInstruction, TheOpcodeAtTheRunningSlotsResumeOffset) {
  ModuleMemory m;
  put_field(m);
  // The two actors differ in slot and resume offset, so reading the wrong slot or the wrong
  // drawable gives the wrong opcode. Slot byte 0x0D is binary 1101, whose low three bits are 5.
  const FieldActor actors[] = {{.slot = 3, .resume_pc = 0x10}, {.slot = 0x0D, .resume_pc = 0x20}};
  const auto placed = put_field_actors(m, kDrawablesAt, actors);
  put_event_script(m, kBytecodeAt, 0x10, std::vector<std::uint8_t>{0x31});
  put_event_script(m, kBytecodeAt, 0x20, std::vector<std::uint8_t>{0xA9});
  EXPECT_EQ(next_instruction(m.memory(), 0), 0x31);
  EXPECT_EQ(next_instruction(m.memory(), 1), 0xA9) << "slot 0x0D runs slot 5";
  EXPECT_EQ(next_instruction(m.memory(), 2), std::nullopt) << "the count";
  EXPECT_EQ(next_instruction(m.memory(), 0x8000), std::nullopt);
  // Raising the count to 300 takes it out of play for indices 255 and 256. Both get the first
  // actor, whose opcode is 0x31, so only the fixed limit can tell them apart.
  m.put_u32(kFieldDescriptorCount, 300);
  put_descriptor_actor(m, kDrawablesAt, 255, placed[0]);
  put_descriptor_actor(m, kDrawablesAt, 256, placed[0]);
  EXPECT_EQ(next_instruction(m.memory(), 255), 0x31);
  EXPECT_EQ(next_instruction(m.memory(), 256), std::nullopt) << "at most 256 drawables";
  put_descriptor_actor(m, kDrawablesAt, 1, 0x00100000);
  EXPECT_EQ(next_instruction(m.memory(), 1), std::nullopt) << "an actor outside RAM";
  // RAM ends at 0x801FFFFF, so this is the first address past it. The change comes last because it
  // takes the script away from every drawable.
  m.put_u32(kFieldEventBytecode, 0x80200000);
  EXPECT_EQ(next_instruction(m.memory(), 0), std::nullopt) << "a script outside RAM";
}

TEST(PageCountedOut, OneTableOfScripts) {
  struct Case {
    std::string what;
    Layout lay_out;
    bool parked;
  };
  // The flag defaults to bit 5 alone. The case that passes 0x00DF sets the other seven bits of the
  // low byte and clears bit 5, so a test for any nonzero flag would fail it.
  const auto parked_at = [](std::uint16_t pc, int steps, std::uint16_t flag = 0x20) {
    return [=](ModuleMemory& m) {
      field_actor(m, pc);
      parked_script(m, pc, steps, flag);
    };
  };
  // Sixteen text steps take 48 bytes, which puts the flag test at pc+48, the last offset looked
  // at; a seventeenth moves it to pc+51. Without a text step the loop alone does not count as
  // parked.
  const std::vector<Case> cases = {
      {"a text step and its loop", parked_at(0x0100, 1), true},
      {"sixteen text steps: the scan tests pc+48", parked_at(0x0100, 16), true},
      {"seventeen text steps: the scan stops at pc+48", parked_at(0x0100, 17), false},
      {"offsets wrap from 0xFFFE", parked_at(0xFFFE, 1), true},
      {"a flag test without bit 5", parked_at(0x0100, 1, 0x00DF), false},
      {"no text step first", parked_at(0x0100, 0), false},
      {"a free slot",
       [](ModuleMemory& m) {
         // The script is the same as in the first case; only the slot word says that nothing runs
         // in the slot.
         field_actor(m, 0x0100, kFreeSlotWord);
         parked_script(m, 0x0100, 1);
       },
       false},
      {"three priority bits are no free slot",
       [](ModuleMemory& m) {
         // Bits 18 to 20 are set here. The slot still counts as running, so the reader must
         // compare the complete field and not just look for a set bit.
         field_actor(m, 0x0100, 0x7u << 18);
         parked_script(m, 0x0100, 1);
       },
       true},
      {"through a jump to the flag test",
       [](ModuleMemory& m) {
         field_actor(m, 0x0100);
         // The text step at 0x0100 is followed at 0x0103 by a jump (0x05) to 0x0300, where the
         // loop is placed. The scan has to follow the jump, not only step over text.
         put_event_script(m, kBytecodeAt, 0x0100,
                          std::vector<std::uint8_t>{0x26, 0, 0, 0x05, 0x00, 0x03});
         put_event_script(m, kBytecodeAt, 0x0300, text_loop(0x0300));
       },
       true},
      {"a loop that jumps elsewhere",
       [](ModuleMemory& m) {
         field_actor(m, 0x0100);
         parked_script(m, 0x0100, 1);
         // The loop starts at 0x0103, behind the three bytes of text, and its byte 6 is the low
         // byte of the jump's target. Writing 0x40 turns the target 0x0103 into 0x0140, so the
         // script would leave the loop.
         m.put_u8(kBytecodeAt + 0x0100 + 3 + 6, 0x40);
       },
       false},
      {"a script too near the end of memory to be lent whole",
       [](ModuleMemory& m) {
         field_actor(m, 0x0100);
         std::vector<std::uint8_t> bytes = {0x26, 0, 0};
         const auto loop = text_loop(0x0103);
         bytes.insert(bytes.end(), loop.begin(), loop.end());
         // From 0x801F8000 only 0x8000 bytes are left in RAM, half of what a 16-bit offset can
         // reach. The loop itself lies inside, so it must still be found.
         put_event_script(m, 0x801F8000, 0x0100, bytes);
       },
       true},
      {"a script that runs past the end of memory",
       [](ModuleMemory& m) {
         field_actor(m, 0x7FFD);
         // The text step fills the last three bytes, 0x801FFFFD to 0x801FFFFF. The next
         // instruction would lie past RAM, which must end as not parked.
         put_event_script(m, 0x801F8000, 0x7FFD, std::vector<std::uint8_t>{0x26, 0, 0});
       },
       false},
      {"the script outside RAM",
       [&](ModuleMemory& m) {
         parked_at(0x0100, 1)(m);
         m.put_u32(kFieldEventBytecode, 0x1F800000);
       },
       false},
      {"no drawables",
       [&](ModuleMemory& m) {
         parked_at(0x0100, 1)(m);
         // The actor and its parked script stay in place, so only the count can stop the scan.
         m.put_u32(kFieldDescriptorCount, 0);
       },
       false},
  };
  for (const Case& k : cases) {
    ModuleMemory m;
    k.lay_out(m);
    EXPECT_EQ(page_counted_out(m.memory(), 1), k.parked) << k.what;
    // The same memory in another mode must give false, even where the script is parked.
    EXPECT_FALSE(page_counted_out(m.memory(), 2)) << k.what;
  }
}

TEST(PageCountedOut, DrawablesSkippedAndTheirLimit) {
  ModuleMemory m;
  put_field(m);
  // All 300 actors resume at 0x0500, away from the parked script. Then 255 and 256, on either side
  // of the limit, are moved onto it.
  std::vector<FieldActor> actors(300, FieldActor{.resume_pc = 0x0500});
  actors[255].resume_pc = 0x0100;
  actors[256].resume_pc = 0x0100;
  put_field_actors(m, kDrawablesAt, actors);
  parked_script(m, 0x0100, 1);
  put_descriptor_actor(m, kDrawablesAt, 3, 0x00000000);
  EXPECT_TRUE(page_counted_out(m.memory(), 1)) << "an actor outside RAM only skips its drawable";
  // With 255 moved away, 256 is the only actor still on the parked script.
  actors[255].resume_pc = 0x0500;
  put_field_actors(m, kDrawablesAt, actors);
  EXPECT_FALSE(page_counted_out(m.memory(), 1)) << "drawable 256 is past the limit";
}

TEST(PageCountedOut, AnActorThatCannotBeReadEndsTheTest) {
  ModuleMemory m;
  put_field(m);
  const FieldActor actors[] = {{}, {.resume_pc = 0x0100}};
  put_field_actors(m, kDrawablesAt, actors);
  parked_script(m, 0x0100, 1);
  // This first answer shows that the second actor is reached and parked while the first one is
  // readable.
  EXPECT_TRUE(page_counted_out(m.memory(), 1));
  // The first actor lies so high in RAM that its slot byte is past the memory's end.
  put_descriptor_actor(m, kDrawablesAt, 0, 0x801FFFF0);
  // The second actor is still parked, yet the answer is false: a pointer inside RAM whose record
  // cannot be read ends the scan, unlike a pointer outside RAM, which is skipped.
  EXPECT_FALSE(page_counted_out(m.memory(), 1));
}

}  // namespace
}  // namespace qel_core::dialogue
