// The field's message script commands one step at a time, as tables of (operands, state) against
// (pc, yield, effect), and the opening's placements and waits.
#include <array>
#include <functional>
#include <ostream>

#include "field_dialogue_fixture.h"

namespace field_dialogue_test {
namespace field_dialogue_commands_test {
namespace {

// Checks the message script commands by staging one instruction for actor 0, changing the state
// around it, running a single step and comparing the pc, the yield request and the memory the
// command wrote. Three tables share this path: general commands, window placements, and waits in
// which the command keeps its pc and opens nothing. In the window fields, kBusy is -1 for a free
// window and 0 for one just opened, while kCleared is -1 until the window is asked to close and 0
// afterwards. A pc of 0 after the step means that the same command runs again on the next one.
constexpr u32 kVariable20 = L::kEventVariables + 20;

// The helpers are public, not protected as is usual for a fixture, because the lambdas in the case
// tables are not members and reach them through a Commands reference.
class Commands : public FieldDialogue {
 public:
  // One instruction at pc 0 of actor 0, which has no portrait, run for one step.
  void step(std::string_view routine, std::vector<O> operands) {
    // Only stages the instruction; the caller runs it with run(kStep) once its own state is in
    // place. The character of actor 0 and the yield request are reset here, so anything a case
    // wants different must be written after this call. A failed assertion returns from this method
    // only, not from the test that called it.
    ScriptAssembler a(field_suite::overlay());
    a.op(routine, std::move(operands));
    load(a);
    const auto handler = field_suite::overlay().handler(routine);
    ASSERT_TRUE(handler) << handler.error();
    // An extended instruction's operands count from its sub-opcode, one byte on.
    start_ = handler->opcode.extended ? 1 : 0;
    make_current(0, 0);
    set_byte(actor(0) + kActorCharacter, 255);
    set(L::kEventYieldRequested, 0);
  }
  // Means something only after step, which clears the request; otherwise a yield from earlier
  // would still be seen.
  bool yielded() { return byte(L::kEventYieldRequested) != 0; }
  // The pc relative to the instruction's opcode.
  u16 moved() { return static_cast<u16>(pc(0) - start_); }
  // Window k made to wait for the player at the end of its message.
  void wait_at_end(u32 k) {
    // The wait flag 0x8 is ORed in so that the text's other flags stay as the opening left them.
    set_half(win(k) + kText + kWinFlags, static_cast<u16>(half(win(k) + kText + kWinFlags) | 0x8));
    set_byte(win(k) + kText + 107, 1);
  }

 private:
  u16 start_ = 0;
};

// Lets the lambdas of the case tables, which are outside the fixture's scope, name a window's
// address without qualifying it.
u32 win(u32 k) { return FieldDialogue::win(k); }

// The routine and operands are assembled first, then prepare changes the state, then one step
// runs, then check looks at the effect. The pc counts from the opcode: an instruction that moves
// on ends at its own length, such as 5 for an opcode and four operand bytes.
struct CommandCase {
  const char* name;
  const char* routine;
  std::vector<O> operands;
  std::function<void(Commands&)> prepare;
  u16 pc;
  bool yields;
  std::function<void(Commands&)> check;
};

std::vector<CommandCase> command_cases() {
  const auto none = [](Commands&) {};
  return {
      {"LayoutBytesDoubleXAndTripleTheWidth",
       "field_event_set_window_layout",
       {O::byte(100), O::byte(20), O::byte(100), O::byte(3)},
       none,
       5,
       false,
       [](Commands& t) {
         // x doubles from 100 to 200. The width triples to 300 but is kept in a byte, so 300 - 256
         // = 44 is what remains.
         EXPECT_EQ(t.shalf(t.actor(0) + kActorWindowX), 200);
         EXPECT_EQ(t.shalf(t.actor(0) + kActorWindowY), 20);
         EXPECT_EQ(t.byte(t.actor(0) + kActorWindowWidth), 44);
         EXPECT_EQ(t.byte(t.actor(0) + kActorWindowLines), 3);
         EXPECT_EQ(t.word(t.actor(0) + kActorWindowStyle), 0u);
       }},
      {"LayoutOperandsKeepXAndSetTheStyle",
       "field_event_set_window_layout_operands",
       {O::immediate(100), O::immediate(20), O::immediate(10), O::immediate(3),
        O::immediate(0x0821)},
       none,
       11,
       false,
       [](Commands& t) {
         // In this form x is taken as given, while the width is still tripled, 10 to 30. The pc of
         // 11 is the opcode plus five operands of two bytes.
         EXPECT_EQ(t.shalf(t.actor(0) + kActorWindowX), 100);
         EXPECT_EQ(t.byte(t.actor(0) + kActorWindowWidth), 30);
         EXPECT_EQ(t.word(t.actor(0) + kActorWindowStyle), 0x0821u);
       }},
      {"CloseWithAModeForgetsTheLayout",
       "field_event_close_window",
       {O::byte(1)},
       [](Commands& t) {
         // Every field starts nonzero, so the zeros checked afterwards must come from the command.
         t.set_half(t.actor(0) + kActorWindowX, 30);
         t.set_byte(t.actor(0) + kActorWindowLines, 2);
         t.set(t.actor(0) + kActorWindowStyle, 0x10020);
       },
       2,
       true,
       [](Commands& t) {
         EXPECT_EQ(t.shalf(t.actor(0) + kActorWindowX), 0);
         EXPECT_EQ(t.byte(t.actor(0) + kActorWindowLines), 0);
         EXPECT_EQ(t.word(t.actor(0) + kActorWindowStyle), 0u);
       }},
      {"CloseAsksTheOwnWindowToClose",
       "field_event_close_window",
       {O::byte(0)},
       [](Commands& t) { t.open_by_hand(2, 0, 0); },
       2,
       true,
       [](Commands& t) { EXPECT_EQ(t.shalf(win(2) + kCleared), 0); }},
      {"CloseWithoutAWindowOnlyMovesOn",
       "field_event_close_window",
       {O::byte(0)},
       [](Commands& t) { t.open_by_hand(2, 1, 0); },
       2,
       true,
       [](Commands& t) { EXPECT_EQ(t.shalf(win(2) + kCleared), -1); }},
      {"TextSpeedOneOpensOverSixFrames",
       "field_event_set_text_speed",
       {O::immediate(1)},
       none,
       3,
       false,
       [](Commands& t) {
         // Level 1 gives an opening of 6 frames. Level 3, in the next case, is stored as the level
         // but leaves the opening at 8, the timer that the placement cases also get.
         EXPECT_EQ(t.shalf(kWorkTextSpeed), 6);
         EXPECT_EQ(t.sword(kWorkSpeedLevel), 1);
       }},
      {"TextSpeedThreeIsOnlyKeptAsTheFrameWait",
       "field_event_set_text_speed",
       {O::immediate(3)},
       none,
       3,
       false,
       [](Commands& t) {
         EXPECT_EQ(t.shalf(kWorkTextSpeed), 8);
         EXPECT_EQ(t.sword(kWorkSpeedLevel), 3);
       }},
      {"AChoiceStartsAtTheMessagesEnd",
       "field_event_start_choice",
       {O::byte(0x13)},
       [](Commands& t) {
         t.open_by_hand(1, 0, 0);
         t.wait_at_end(1);
       },
       2,
       true,
       [](Commands& t) {
         EXPECT_EQ(t.shalf(win(1) + kChoiceStatus), 0);
         EXPECT_EQ(t.shalf(win(1) + kChoiceFirst), 1);
         EXPECT_EQ(t.shalf(win(1) + kChoiceCount), 3);
         EXPECT_EQ(t.shalf(win(1) + kChoiceIndex), 0);
         EXPECT_EQ(t.byte(t.actor(0) + kActorChoiceResult), 255);
       }},
      {"AOneLineChoice",
       "field_event_start_choice",
       {O::byte(0x22)},
       [](Commands& t) {
         t.open_by_hand(1, 0, 0);
         t.set_half(win(1) + kText + 132, 5);  // held by the `done` code
         t.set_byte(win(1) + kText + 108, 1);
       },
       2,
       true,
       [](Commands& t) {
         EXPECT_EQ(t.shalf(win(1) + kChoiceFirst), 2);
         EXPECT_EQ(t.shalf(win(1) + kChoiceCount), 1);
       }},
      {"AChoiceWaitsWhileTheTextReveals",
       "field_event_start_choice",
       {O::byte(0x13)},
       [](Commands& t) { t.open_by_hand(1, 0, 0); },
       0,
       true,
       [](Commands& t) { EXPECT_EQ(t.shalf(win(1) + kChoiceStatus), -1); }},
      {"AChoiceWithoutAWindowIsSkipped",
       "field_event_start_choice",
       {O::byte(0x13)},
       none,
       2,
       true,
       [](Commands& t) { EXPECT_EQ(t.byte(t.actor(0) + kActorChoiceResult), 0); }},
      {"WaitingHoldsWhileTheWindowIsOpen",
       "field_event_wait_dialogue",
       {},
       [](Commands& t) { t.open_by_hand(3, 0, 0); },
       0,
       true,
       [](Commands& t) { EXPECT_EQ(t.shalf(win(3) + kCleared), -1); }},
      {"WaitingEndsWithTheChoiceInVariable20",
       "field_event_wait_dialogue",
       {},
       [](Commands& t) {
         // Only the actor's own window holds the wait, so one owned by actor 1 does not stop it.
         // The stored result 2 is then copied to the script variable, and the script goes on
         // without yielding.
         t.open_by_hand(3, 1, 0);  // another actor's
         t.set_byte(t.actor(0) + kActorChoiceResult, 2);
       },
       1,
       false,
       [](Commands& t) { EXPECT_EQ(t.half(kVariable20), 2); }},
      {"WaitingClosesAWindowWhoseSpeakerGoes",
       "field_event_wait_dialogue",
       {},
       [](Commands& t) {
         t.open_by_hand(3, 0, 0);
         // Actor 0 owns the window but actor 2 speaks in it. Once the speaker's layer flags have
         // 0x200, the window is asked to close, yet the command keeps waiting in this step, since
         // closing is only requested.
         t.set_half(win(3) + kSpeaker, 2);
         t.set(t.actor(2) + L::kActorLayerFlags, 0x200);
       },
       0,
       true,
       [](Commands& t) { EXPECT_EQ(t.shalf(win(3) + kCleared), 0); }},
      {"AMessageForAMissingPartyActorIsSkipped",
       "field_event_message_actor",
       {O::actor(O::party_slot(1)), O::half(0), O::byte(0)},
       none,
       5,
       false,
       [](Commands& t) { EXPECT_EQ(t.shalf(win(0) + kBusy), -1); }},
      {"AMessageAsAMissingPartyActorIsSkipped",
       "field_event_message_as_actor",
       {O::actor(O::party_slot(1)), O::half(0), O::byte(0)},
       none,
       5,
       false,
       [](Commands& t) { EXPECT_EQ(t.byte(t.actor(0) + kActorCharacter), 255); }},
      {"AMessageClosesTheActorsOpenWindowFirst",
       "field_event_message",
       {O::half(0), O::byte(0)},
       [](Commands& t) { t.open_by_hand(1, 0, 0); },
       0,
       true,
       [](Commands& t) {
         // The actor's old window must go before a new one opens, so the command asks window 1 to
         // close, leaves window 0 free and repeats from its opcode.
         EXPECT_EQ(t.shalf(win(1) + kCleared), 0);
         EXPECT_EQ(t.shalf(win(0) + kBusy), -1);
       }},
      {"ANamedActorsMessageRepeatsWholeWhileItWaits",
       "field_event_message_actor",
       {O::actor(2), O::half(0), O::byte(0)},
       [](Commands& t) { t.open_by_hand(1, 0, 0); },
       0,
       true,
       [](Commands& t) { EXPECT_EQ(t.shalf(win(1) + kCleared), 0); }},
  };
}

// GoogleTest finds this by its name and prints the case's name in failures; without it the
// parameter would appear as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandTable : public Commands, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTable, MovesItsPcYieldsAndActs) {
  const CommandCase& c = GetParam();
  // prepare has to follow step, which overwrites part of actor 0's state and would undo a case's
  // changes.
  step(c.routine, c.operands);
  c.prepare(*this);
  run(kStep);
  EXPECT_EQ(moved(), c.pc);
  EXPECT_EQ(yielded(), c.yields);
  c.check(*this);
}

// The case name becomes part of the test's name, so it must be unique in its table and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Handlers, CommandTable, ::testing::ValuesIn(command_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Placements: the message 20 units wide and 3 lines high, or 20 lines high, by kind and style.
struct PlaceCase {
  const char* name;
  const char* routine;
  u8 style;
  u8 lines;
  std::function<void(Commands&)> prepare;
  // The frame as x, y, width, height. Width is 4 per unit plus 16 and height 14 per line plus 16:
  // 20 units and 3 lines give 96 by 58, and centring on 320 puts x at (320 - 96) / 2 = 112. The
  // full-width kinds ignore the message's size and use 304 by 72.
  std::array<s16, 4> rect;
  u16 window_style;
  s16 timer;
};

std::vector<PlaceCase> place_cases() {
  const auto none = [](Commands&) {};
  return {
      {"CentredUpper", "field_event_message_centred", 0x10, 3, none, {112, 12, 96, 58}, 0x01, 8},
      {"CentredLower", "field_event_message_centred", 0x20, 3, none, {112, 140, 96, 58}, 0x81, 8},
      {"FixedUpperIsFullWidth",
       "field_event_message_fixed",
       0x10,
       3,
       none,
       {4, 8, 304, 72},
       0x01,
       8},
      {"BoxLowerIsFullWidth", "field_event_message_box", 0x20, 3, none, {4, 140, 304, 72}, 0x81, 8},
      {"TopLeftKeepsTheEarlierStyle",
       "field_event_message_centred",
       0x30,
       3,
       [](Commands& t) { t.set_half(win(0) + kStyle, 0x80); },
       {12, 8, 96, 58},
       0x80,
       8},
      {"PresetLayoutIsNotClamped",
       "field_event_message_centred",
       0x10,
       3,
       [](Commands& t) {
         // The actor's preset size wins over the message's: 30 units and 2 lines give 136 by 44.
         // The preset y of 250 ends up as 242, and the frame runs to 286 without being pulled back
         // up. The message's own 20 units and 3 lines play no part.
         t.set_half(t.actor(0) + kActorWindowX, 2);
         t.set_half(t.actor(0) + kActorWindowY, 250);
         t.set_byte(t.actor(0) + kActorWindowWidth, 30);
         t.set_byte(t.actor(0) + kActorWindowLines, 2);
       },
       {2, 242, 136, 44},
       0x01,
       8},
      {"TooTallStillOpens",
       "field_event_message_centred",
       0x10,
       20,
       none,
       {112, -84, 96, 296},
       0x01,
       8},
      // The standing style's high byte (instant, on top) with the style byte's no-frame bit.
      {"InstantWithoutFrame",
       "field_event_message_centred",
       0x50,
       3,
       [](Commands& t) { t.set(t.actor(0) + kActorWindowStyle, 0x0900); },
       {112, 12, 96, 58},
       0x41,
       1},
  };
}

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class Placements : public Commands, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(Placements, SizeAndPlaceTheFrame) {
  const PlaceCase& c = GetParam();
  // The style byte picks the place: 0x10 upper, 0x20 lower, 0x30 top left with the window's
  // earlier style kept. Adding 0x40 drops the frame, so 0x50 is an upper window without one and
  // its window style reads 0x41.
  step(c.routine, {O::half(0), O::byte(c.style)});
  message_table({{20, c.lines, "Hello"}});
  c.prepare(*this);
  run(kStep);
  // One byte of opcode, two for the message number and one for the style. Opening succeeds within
  // the step, so the script moves on without yielding.
  EXPECT_EQ(moved(), 4);
  EXPECT_FALSE(yielded());
  s16 rect[4];
  // Reads the four 16-bit values in one go; 8 is their size in bytes.
  std::memcpy(rect, memory + win(0) + kRect, 8);
  EXPECT_EQ((std::array<s16, 4>{rect[0], rect[1], rect[2], rect[3]}), c.rect);
  EXPECT_EQ(half(win(0) + kStyle), c.window_style);
  EXPECT_EQ(shalf(win(0) + kTimer), c.timer);
  EXPECT_EQ(shalf(win(0) + kBusy), 0);
  EXPECT_EQ(shalf(win(0) + kAge), 0);
  EXPECT_EQ(shalf(win(0) + kOwner), 0);
  EXPECT_EQ(word(win(0) + kMessage), word(kMessageTable) + 10);
  // Bit k of this mask stands for window k, and window 0 is the one opened here.
  EXPECT_EQ(half(kWorkOpenWindows) & 1, 1);
  // The count is what makes a second message in the same pass wait, as the case that sets it to 1
  // beforehand shows.
  EXPECT_EQ(sword(kPassOpenCount), 1);
}

INSTANTIATE_TEST_SUITE_P(Opening, Placements, ::testing::ValuesIn(place_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Waits: the command keeps its pc and yields, and no window opens.
struct WaitCase {
  const char* name;
  std::function<void(Commands&)> prepare;
  std::function<void(Commands&)> check;
};

std::vector<WaitCase> wait_cases() {
  const auto none = [](Commands&) {};
  return {
      {"WhileTheMusicStreams", [](Commands& t) { t.set(kMusicStreamRunning, 1); }, none},
      {"WhileOpeningIsBlocked", [](Commands& t) { t.set(kOpenBlocked, 1); }, none},
      {"AfterAnotherMessageInThisPass", [](Commands& t) { t.set(kPassOpenCount, 1); }, none},
      {"WhileAMenuIsRequested", [](Commands& t) { t.set(kMenuRequest, 3); }, none},
      {"WhileDiscReadsArePending", [](Commands& t) { t.set(kPendingReads, 1); }, none},
      {"AFifthMessageAsksTheOldestToClose",
       [](Commands& t) {
         // Window 1 has the greatest age, 3, so it is the one asked to close; window 3, with age
         // 2, must be left alone. The owners are actors 4 to 7 because a window belonging to actor
         // 0 would be closed for a different reason.
         const s16 ages[4] = {1, 3, 0, 2};
         for (u32 k = 0; k < 4; k++) t.open_by_hand(k, k + 4, ages[k]);
       },
       [](Commands& t) {
         EXPECT_EQ(t.shalf(win(1) + kCleared), 0);
         EXPECT_EQ(t.shalf(win(3) + kCleared), -1);
       }},
  };
}

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class Waits : public Commands, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(Waits, KeepThePcAndOpenNothing) {
  const WaitCase& c = GetParam();
  step("field_event_message_centred", {O::half(0), O::byte(0x10)});
  message_table({{20, 3, "Hello"}});
  c.prepare(*this);
  // Read after prepare, since the case with four open windows has window 0 in use already. The
  // test asks for no change, not for a free window.
  const u16 busy0 = half(win(0) + kBusy);
  run(kStep);
  EXPECT_EQ(moved(), 0);
  EXPECT_TRUE(yielded());
  EXPECT_EQ(half(win(0) + kBusy), busy0);
  // A successful opening would have set bit 0 here, as the placement tests check.
  EXPECT_EQ(half(kWorkOpenWindows), 0);
  c.check(*this);
}

INSTANTIATE_TEST_SUITE_P(Opening, Waits, ::testing::ValuesIn(wait_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Three obstacles are set so that one can be removed at a time. With a movie requested, the
// pending reads no longer count, but the running music stream still holds the command.
TEST_F(Commands, ARequestedMovieSkipsTheDiscTestButNotTheStream) {
  step("field_event_message_centred", {O::half(0), O::byte(0x10)});
  message_table({{20, 3, "Hello"}});
  set(kPendingReads, 1);
  set(kMovieRequested, 1);
  set(kMusicStreamRunning, 1);
  run(kStep);
  EXPECT_EQ(moved(), 0);
  set(kMusicStreamRunning, 0);
  // The reads are still pending in this second step and only the stream has ended, so reaching pc
  // 4 proves that the movie request lifts the disc test. No new staging is needed, because the
  // first step left the pc on the command.
  run(kStep);
  EXPECT_EQ(moved(), 4);
}

}  // namespace
}  // namespace field_dialogue_commands_test
}  // namespace field_dialogue_test
