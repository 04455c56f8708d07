// The card ports as the save screens see them: each port's status from the card's answer
// (present, unformatted, absent), and a card pulled out while the load screen lists its saves.
#include "menu_save_fixture.h"

namespace menu_save_test {
namespace {

constexpr u32 kCardState = 812, kPortStatus = 20340;
// The kernel's event table in module memory, 16 entries of 28 bytes; the card results' class.
constexpr u32 kEvents = 0x100C0FF0, kCardResultClass = 0xF4000001;

s32 port_status(SaveRun& run, u32 port) {
  return static_cast<s32>(
      run.word(run.word(run.word(kStateCurrent) + kCardState) + kPortStatus + 4 * port));
}

TEST(SavePorts, EachPortsStatusFollowsTheCardsAnswer) {
  struct Case {
    const char* name;
    bool present;
    bool formatted;
    s32 status;
  };
  const Case cases[] = {
      {"formatted", true, true, 0}, {"unformatted", true, false, 1}, {"absent", false, true, -1}};
  for (const Case& c : cases) {
    CardFolder folder;
    folder.write(1, c.formatted ? card::formatted() : Bytes(card::kImageSize, 0));
    SaveRun run(folder.path());
    ASSERT_TRUE(run.ready()) << run.error;
    run.card().set_present(1, c.present);
    ASSERT_TRUE(run.open_load_screen()) << c.name << ": " << run.error;
    EXPECT_EQ(port_status(run, 0), 0) << c.name << ": slot 1 holds a blank card";
    EXPECT_EQ(port_status(run, 1), c.status) << c.name;
  }
}

TEST(SavePorts, ACardPulledOutOfTheLoadScreenTakesItsSavesAway) {
  CardFolder folder;
  {
    SaveRun run(folder.path());
    ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
    ASSERT_TRUE(run.save_first_row(false)) << run.error;
  }
  SaveRun run(folder.path());
  ASSERT_TRUE(run.ready() && run.open_load_screen()) << run.error;
  EXPECT_TRUE(run.file_screen_open());
  run.card().set_present(0, false);
  ASSERT_GT(run.frames_until([&] { return port_status(run, 0) == -1; }, 300), 0) << "polled";
  EXPECT_TRUE(run.file_screen_closed()) << "no save left to show";
  // Every card check closed the events it opened.
  u32 open = 0;
  for (u32 e = 0; e < 16; ++e)
    open += run.word(kEvents + 28 * e) == kCardResultClass && run.word(kEvents + 28 * e + 16) == 1;
  EXPECT_EQ(open, 0u);
  EXPECT_NE(run.byte(kResultCode), 2);
  EXPECT_TRUE(run.error.empty()) << run.error;
}

}  // namespace
}  // namespace menu_save_test
