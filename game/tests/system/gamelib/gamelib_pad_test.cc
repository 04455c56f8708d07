// Pad input inside the gamelib test module: receive buffers over vertical blanks give the
// held, pressed and repeated words, sticks, queue contents, play time and vibration.
#include <set>

#include "gamelib_fixture.h"
#include "mode/global_addresses.h"
#include "runtime/cells.h"
#include "system/global_addresses.h"

namespace gamelib_test {
namespace {

constexpr u32 kBuffer0 = game_globals::pad_receive_buffers;
constexpr u32 kBuffer1 = game_globals::system_pad_buffer1;
constexpr u32 kHeld0 = game_globals::pad_port0_held;
// Port 1's cells are literal addresses beside port 0's named ones, so a change of the game's
// memory layout has to be carried over here by hand.
constexpr u32 kHeld1 = 0x80059574;
constexpr u32 kPressed0 = game_globals::pad_port0_pressed;
constexpr u32 kPressed1 = 0x80059490;
constexpr u32 kRepeated0 = game_globals::pad_port0_repeated;
constexpr u32 kRepeated1 = 0x800594A8;
constexpr u32 kLastHeld0 = game_globals::pad_port0_last_held;
constexpr u32 kUnchanged0 = game_globals::pad_port0_unchanged_frames;
constexpr u32 kLeftX0 = game_globals::pad_port0_left_stick_x;
constexpr u32 kLeftY0 = game_globals::pad_port0_left_stick_y;
constexpr u32 kRightX0 = game_globals::pad_port0_right_stick_x;
constexpr u32 kRightY0 = game_globals::pad_port0_right_stick_y;
constexpr u32 kLeftX1 = 0x80059434;
constexpr u32 kRightX1 = 0x80059448;
constexpr u32 kLastReadType = game_globals::pad_last_read_type;
constexpr u32 kPadVblankCount = game_globals::pad_vblank_count;
constexpr u32 kHook = game_globals::pad_vblank_hook;
constexpr u32 kPollsHost = game_globals::pad_vblank_polls_host;
constexpr u32 kHostPollWord = game_globals::mode_executable_first_word;
constexpr u32 kQueueCount = game_globals::pad_queue_count;
constexpr u32 kQueueWrite = game_globals::pad_queue_write_index;
constexpr u32 kQueueRead = game_globals::pad_queue_read_index;
constexpr u32 kOverflowed = game_globals::pad_queue_overflowed;
constexpr u32 kButtonBits = game_globals::pad_button_bits;
constexpr u32 kAssignment = game_globals::pad_button_assignment;
constexpr u32 kStickXTable = game_globals::pad_dpad_stick_x_table;
constexpr u32 kStickYTable = game_globals::pad_dpad_stick_y_table;
constexpr u32 kActuator0 = game_globals::pad_actuators;
constexpr u32 kActuator1 = 0x8005A1C4;
constexpr u32 kFrames = game_globals::pad_play_time_frames;
constexpr u32 kSeconds = game_globals::pad_play_time_seconds;
constexpr u32 kMinutes = game_globals::pad_play_time_minutes;
constexpr u32 kHours = game_globals::pad_play_time_hours;
constexpr u32 kStopped = game_globals::pad_play_time_stopped;

// Masks in the decoded word, where a set bit means held. These three face buttons lie in bits 4 to
// 6, which the start-up assignment maps to themselves, so tests can compare them without allowing
// for the remapping. The directions fill the top four bits.
constexpr u16 kCross = 0x0040;
constexpr u16 kCircle = 0x0020;
constexpr u16 kTriangle = 0x0010;
constexpr u16 kUp = 0x1000;
constexpr u16 kRight = 0x2000;

class Pad : public Gamelib {
 protected:
  void SetUp() override {
    Gamelib::SetUp();
    // The executable's tables: button i is bit i; stick tables give distinct marks.
    for (u32 i = 0; i < 8; ++i) set_half(kButtonBits + 2 * i, static_cast<u16>(1u << i));
    // Entry i names the button that input bit i turns into, so this exchanges bits 0 and 1 and
    // bits 2 and 3 and leaves bits 4 to 7 in place.
    set_bytes(kAssignment, {1, 0, 3, 2, 4, 5, 6, 7});
    for (u32 i = 0; i < 16; ++i) {
      set_byte(kStickXTable + i, static_cast<u8>(0x10 + i));
      set_byte(kStickYTable + i, static_cast<u8>(0x20 + i));
    }
    set(kHostPollWord, 0xFFFFFFFF);
    // A status of 0xFF stands for an empty port. With both ports empty at the start, a test that
    // drives one port reads zero from the other.
    set_port(0, 0xFF, 0, 0);
    set_port(1, 0xFF, 0, 0);
  }

  // A controller reply: status, type and the button word, sent active low.
  void set_port(u32 port, u8 status, u8 type, u16 buttons, std::vector<u8> sticks = {}) {
    const u32 buffer = port == 0 ? kBuffer0 : kBuffer1;
    // The high byte of the word goes first and both bytes are inverted: kCross, 0x0040, is stored
    // as 0xFF, 0xBF.
    set_bytes(buffer, {status, type, static_cast<u8>(~(buttons >> 8)), static_cast<u8>(~buttons)});
    // Stick bytes follow the button word in the order right x, right y, left x, left y.
    set_bytes(buffer + 4, sticks);
  }
  void hold(u16 buttons) { set_port(0, 0, 0x41, buttons); }
  // Calls the decoding routine directly, so the buffers hold what set_port last wrote; the host's
  // pad_read takes part only on the interrupt path.
  void vblank() { call(kPadVblank); }
};

// Types with a high nibble of 4, 5 or 7 deliver buttons; other types give no buttons but still
// leave their high nibble as the last type, as 0x23 leaves 0x20. A nonzero status, be it 0xFF or
// 0x01, gives 0 for both.
TEST_F(Pad, ReadingAPortAcceptsPadsAndAnalogTypesOnly) {
  struct Case {
    u8 status;
    u8 type;
    u32 result;
    u8 last_type;
  };
  const Case cases[] = {
      {0x00, 0x41, 0x0840, 0x40}, {0xFF, 0x41, 0, 0},    {0x00, 0x53, 0x0840, 0x50},
      {0x00, 0x73, 0x0840, 0x70}, {0x00, 0x12, 0, 0x10}, {0x00, 0x23, 0, 0x20},
      {0x00, 0x63, 0, 0x60},      {0x01, 0x41, 0, 0},
  };
  for (const Case& c : cases) {
    set_port(1, c.status, c.type, 0x0840);
    // A mark that no case expects, so a last type of 0 proves that the routine wrote the cell.
    set_byte(kLastReadType, 0x99);
    EXPECT_EQ(call(kPadReadButtons, 1), c.result) << std::hex << int(c.type);
    EXPECT_EQ(byte(kLastReadType), c.last_type) << std::hex << int(c.type);
  }
}

TEST_F(Pad, ControllerKindsFollowTheTypesHighNibble) {
  struct Case {
    u8 status;
    u8 type;
    std::int32_t kind;
  };
  // The last case sets this query apart from reading the buttons: status 0x01 reads as no buttons
  // there, yet the kind is still 1. Here 0xFF means an absent pad, kind 0, and an unlisted type
  // gives -1.
  const Case cases[] = {{0xFF, 0x41, 0}, {0, 0x12, 2},  {0, 0x41, 1},   {0, 0x53, 3},
                        {0, 0x73, 4},    {0, 0x23, -1}, {0, 0x31, -1},  {0, 0x63, -1},
                        {0, 0x05, -1},   {0, 0x80, -1}, {0x01, 0x41, 1}};
  for (const Case& c : cases) {
    set_port(0, c.status, c.type, 0);
    EXPECT_EQ(static_cast<std::int32_t>(call(kPadKind, 0)), c.kind) << std::hex << int(c.type);
  }
}

TEST_F(Pad, RemappingExchangesTheStartUpPairsAndKeepsTheHighByte) {
  // The high byte passes through and the result is widened as a signed 16-bit value. In 0x8003
  // bits 0 and 1 change places, which leaves the same pattern, and bit 15 then fills the upper
  // half to give 0xFFFF8003.
  const std::pair<u32, u32> cases[] = {
      {0x0001, 0x0002}, {0x0002, 0x0001},     {0x0004, 0x0008},     {0x0008, 0x0004},
      {0x00F0, 0x00F0}, {0xF900, 0xFFFFF900}, {0x8003, 0xFFFF8003},
  };
  for (auto [in, out] : cases) EXPECT_EQ(call(kPadRemap, in), out) << std::hex << in;
  // Several buttons onto one; a button no entry produces is lost.
  set_bytes(kAssignment, {0, 0, 0, 0, 0, 0, 0, 0});
  // Bits 1 to 7 are held and each is assigned to button 0, so seven inputs fold into one bit.
  EXPECT_EQ(call(kPadRemap, 0x00FE), 0x0001u);
}

TEST_F(Pad, TheJoystickLayoutMovesOntoThePads) {
  // Bits 1, 2, 7 form a cycle (1 to 2, 2 to 7, 7 to 1) and bits 3 and 4 change places. 0x0061
  // holds bits 0, 5 and 6, which stay, as does the high byte.
  const std::pair<u32, u32> cases[] = {
      {0x0002, 0x0004}, {0x0004, 0x0080}, {0x0008, 0x0010},     {0x0010, 0x0008},
      {0x0080, 0x0002}, {0x0061, 0x0061}, {0x8F00, 0xFFFF8F00},
  };
  for (auto [in, out] : cases) EXPECT_EQ(call(kPadSwap, in), out) << std::hex << in;
}

TEST_F(Pad, AHeldButtonIsPressedOnceAndRepeatsAfterTheDelayEveryFourthBlank) {
  hold(kCross);
  std::set<u32> pressed;
  std::set<u32> repeated;
  for (u32 blank = 1; blank <= 48; ++blank) {
    vblank();
    ASSERT_EQ(half(kHeld0), kCross);
    if (half(kPressed0)) pressed.insert(blank);
    if (half(kRepeated0)) repeated.insert(blank);
  }
  EXPECT_EQ(pressed, (std::set<u32>{1}));
  // The unchanged count rises by one per blank, the first included, and reaches its ceiling of 32
  // at blank 32. Repeats then fall on multiples of four after that point, so the first is 36.
  // Blank 1 is in the set because a new press also enters the repeated word.
  EXPECT_EQ(repeated, (std::set<u32>{1, 36, 40, 44, 48}));
  EXPECT_EQ(word(kUnchanged0), 32u);  // saturates
  EXPECT_EQ(word(kLastHeld0), kCross);
  EXPECT_EQ(word(kPadVblankCount), 48u);
}

TEST_F(Pad, ASecondPressRestartsTheRepeatDelayForBoth) {
  hold(kCross);
  for (u32 blank = 1; blank <= 19; ++blank) vblank();
  // Any change of the held word restarts the count, though the cross button stays down throughout.
  // Counting from blank 20, it reaches 32 at blank 51, and the next multiple of four is 52.
  // Without the restart the first repeat would have come at 36.
  hold(kCross | kCircle);
  std::set<u32> repeated;
  for (u32 blank = 20; blank <= 56; ++blank) {
    vblank();
    if (half(kRepeated0)) repeated.insert(blank);
    if (blank == 20) {
      EXPECT_EQ(half(kPressed0), kCircle);
    }
  }
  EXPECT_EQ(repeated, (std::set<u32>{20, 52, 56}));
  // Once the delay has passed the whole held word repeats, not just the button pressed last.
  EXPECT_EQ(half(kRepeated0), kCross | kCircle);
}

TEST_F(Pad, APressBetweenTwoFramesStaysInItsQueuedState) {
  hold(kCross);
  vblank();
  hold(0);
  vblank();
  EXPECT_EQ(half(kHeld0), 0u);
  // The result is the number of states found before taking one, so two queued blanks answer 2,
  // then 1, then 0 for an empty queue. Each taken state replaces the current words, which brings
  // back the press that the second blank had already overwritten.
  EXPECT_EQ(call(kPadDequeue), 2u);
  EXPECT_EQ(half(kHeld0), kCross);
  EXPECT_EQ(half(kPressed0), kCross);
  EXPECT_EQ(half(kRepeated0), kCross);
  EXPECT_EQ(call(kPadDequeue), 1u);
  EXPECT_EQ(half(kHeld0), 0u);
  EXPECT_EQ(half(kPressed0), 0u);
  EXPECT_EQ(call(kPadDequeue), 0u);
  // The empty dequeue calls the host too, and its argument is the count found, here 0.
  ASSERT_EQ(imports.count("input_read"), 3u);
  EXPECT_EQ(imports.calls().back().args, std::vector<u32>{0});
}

TEST_F(Pad, BothPortsQueueTheirSixWordsInOrder) {
  set_port(0, 0, 0x41, kCross);
  set_port(1, 0, 0x41, kUp | kTriangle);
  vblank();
  EXPECT_EQ(word(kQueueCount), 1u);
  EXPECT_EQ(word(kQueueWrite), 1u);
  // Clobber the current words: the queued copy must bring them back.
  for (u32 cell : {kHeld0, kHeld1, kPressed0, kPressed1, kRepeated0, kRepeated1}) {
    set_half(cell, 0x5555);
  }
  EXPECT_EQ(call(kPadDequeue), 1u);
  EXPECT_EQ(half(kHeld0), kCross);
  EXPECT_EQ(half(kHeld1), kUp | kTriangle);
  EXPECT_EQ(half(kPressed0), kCross);
  EXPECT_EQ(half(kPressed1), kUp | kTriangle);
  EXPECT_EQ(half(kRepeated0), kCross);
  EXPECT_EQ(half(kRepeated1), kUp | kTriangle);
  EXPECT_EQ(word(kQueueRead), 1u);
  EXPECT_EQ(imports.calls().back().args, std::vector<u32>{1});
}

TEST_F(Pad, TheSeventeenthUntakenStateIsLost) {
  for (u32 blank = 1; blank <= 17; ++blank) {
    hold(static_cast<u16>(blank));  // each blank's own pattern (no remapped bits collide)
    // The identity assignment keeps blank numbers readable as button words; with the start-up
    // pairs, blank 1 would be held as 2.
    set_bytes(kAssignment, {0, 1, 2, 3, 4, 5, 6, 7});
    vblank();
  }
  EXPECT_EQ(word(kOverflowed), 1u);
  EXPECT_EQ(word(kQueueCount), 16u);
  for (u32 taken = 1; taken <= 16; ++taken) {
    // Sixteen states fit, so the first take answers 16 and the last 1. The held words 1 to 16 come
    // back in order, which shows that the newest state was dropped and not the oldest.
    EXPECT_EQ(call(kPadDequeue), 17 - taken);
    EXPECT_EQ(half(kHeld0), taken);
  }
  EXPECT_EQ(call(kPadDequeue), 0u);
  EXPECT_EQ(word(kOverflowed), 1u);  // only a clear resets it
  // Both indices stand at 16 and not at 0: reaching the end of the queue does not by itself wrap
  // them.
  EXPECT_EQ(word(kQueueRead), 16u);
  EXPECT_EQ(word(kQueueWrite), 16u);
}

TEST_F(Pad, MergingOrsEveryQueuedStateAndAnEmptyOrOverflowedQueueGivesZero) {
  // A leftover value, so the zero below shows that merging an empty queue overwrites the current
  // words.
  set_half(kHeld0, kCross);
  call(kPadMerge);
  EXPECT_EQ(half(kHeld0), 0u);

  hold(kCross);
  vblank();
  hold(kCircle);
  vblank();
  hold(0);
  vblank();
  call(kPadMerge);
  EXPECT_EQ(half(kHeld0), kCross | kCircle);
  EXPECT_EQ(half(kPressed0), kCross | kCircle);
  EXPECT_EQ(word(kQueueCount), 0u);

  // One valid state is queued and the overflow flag is then forced. The merge discards that state,
  // gives zero and resets both the queue and the flag.
  hold(kCross);
  vblank();
  set(kOverflowed, 1);
  call(kPadMerge);
  EXPECT_EQ(half(kHeld0), 0u);
  EXPECT_EQ(word(kQueueCount), 0u);
  EXPECT_EQ(word(kOverflowed), 0u);
}

TEST_F(Pad, ClearingKeepsTheLastHeldSoAStillHeldButtonIsNoNewPress) {
  hold(kCross);
  vblank();
  vblank();
  call(kPadClear);
  for (u32 cell : {kHeld0, kHeld1, kPressed0, kPressed1, kRepeated0, kRepeated1}) {
    EXPECT_EQ(half(cell), 0u);
  }
  EXPECT_EQ(word(kQueueCount) | word(kQueueRead) | word(kQueueWrite), 0u);
  vblank();
  EXPECT_EQ(half(kHeld0), kCross);
  EXPECT_EQ(half(kPressed0), 0u);
  // Three blanks with the button down count as 3, so the clear in the middle leaves the repeat
  // delay running as well.
  EXPECT_EQ(word(kUnchanged0), 3u);
}

TEST_F(Pad, SticksComeFromTheReplyOrTheDirectionTables) {
  // Up and right make 0x3000, whose top nibble 3 selects 0x13 and 0x23 from the tables set up
  // above. The four 9s must be ignored because type 0x41 has no sticks.
  set_port(0, 0, 0x41, kUp | kRight, {9, 9, 9, 9});
  set_port(1, 0, 0x73, kTriangle, {1, 2, 3, 4});
  vblank();
  EXPECT_EQ(byte(kLeftX0), 0x13u);
  EXPECT_EQ(byte(kLeftY0), 0x23u);
  EXPECT_EQ(byte(kRightX0), 0u);
  EXPECT_EQ(byte(kRightY0), 0u);
  EXPECT_EQ(byte(kRightX1), 1u);
  EXPECT_EQ(byte(kLeftX1), 3u);
  EXPECT_EQ(half(kHeld1), kTriangle);  // an analog pad keeps its layout

  // An analog joystick gets its sticks and the layout swap after the remapping.
  set_port(0, 0, 0x53, kTriangle, {5, 6, 7, 8});
  vblank();
  // The joystick type 0x53 turns triangle, 0x0010, into 0x0008, where the type 0x73 pad on port 1
  // kept it.
  EXPECT_EQ(half(kHeld0), 0x0008u);
  EXPECT_EQ(byte(kRightX0), 5u);
  EXPECT_EQ(byte(kRightY0), 6u);
  EXPECT_EQ(byte(kLeftX0), 7u);
  EXPECT_EQ(byte(kLeftY0), 8u);

  // The same reply with status 0xFF: the status outranks the type and the stick bytes, so stale
  // data in the buffer gives neither buttons nor sticks.
  set_port(0, 0xFF, 0x53, kTriangle, {5, 6, 7, 8});
  vblank();
  EXPECT_EQ(half(kHeld0), 0u);
  EXPECT_EQ(byte(kRightX0) | byte(kRightY0) | byte(kLeftX0) | byte(kLeftY0), 0u);
  // The top four bits alone are the index: 0x4000 gives entry 4, and 0x8FFF gives entry 8 whatever
  // its lower bits hold.
  EXPECT_EQ(call(kPadStickX, 0x4000), 0x14u);
  EXPECT_EQ(call(kPadStickY, 0x8FFF), 0x28u);
}

TEST_F(Pad, PlayTimeCarriesAndStopsAtOneHundredHours) {
  set_bytes(kFrames, {58});
  vblank();
  EXPECT_EQ(byte(kFrames), 59u);
  EXPECT_EQ(byte(kSeconds), 0u);
  vblank();
  EXPECT_EQ(byte(kFrames), 0u);
  EXPECT_EQ(byte(kSeconds), 1u);

  // One blank from 99:59:59 and 59 frames carries through all four cells. Reaching 100 hours sets
  // the stop flag, and the next blank leaves the frames at 0.
  set_byte(kFrames, 59);
  set_byte(kSeconds, 59);
  set_byte(kMinutes, 59);
  set_byte(kHours, 99);
  vblank();
  EXPECT_EQ(byte(kFrames), 0u);
  EXPECT_EQ(byte(kSeconds), 0u);
  EXPECT_EQ(byte(kMinutes), 0u);
  EXPECT_EQ(byte(kHours), 100u);
  EXPECT_EQ(byte(kStopped), 1u);
  vblank();
  EXPECT_EQ(byte(kFrames), 0u);
}

TEST_F(Pad, AVibrationRunsItsTimerThenWindsDownInTwoSteps) {
  // The halfword at byte 4 is the timer, here 2, and byte 6 tracks the progress. Two steps count
  // the timer down to 0 with byte 2 on; the third switches byte 2 off and moves byte 6 to 2; the
  // fourth switches byte 0 off and returns byte 6 to 0. The fifth shows that an idle record stays
  // as it is.
  set_bytes(kActuator1, {9, 9, 9, 9, 2, 0, 0, 0});
  const std::vector<std::vector<u8>> steps = {
      {1, 0x40, 1, 0, 1, 0, 1, 0}, {1, 0x40, 1, 0, 0, 0, 1, 0}, {1, 0x40, 0, 0, 0, 0, 2, 0},
      {0, 0x40, 0, 0, 0, 0, 0, 0}, {0, 0x40, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& expected : steps) {
    call(kPadStepActuator, kActuator1);
    std::vector<u8> record;
    for (u32 i = 0; i < 8; ++i) record.push_back(byte(kActuator1 + i));
    EXPECT_EQ(record, expected);
  }
  // Unlike the records above, byte 7 is set here, and the step leaves byte 0 at 9 and the timer at
  // 5.
  set_bytes(kActuator0, {9, 9, 9, 9, 5, 0, 1, 1});
  call(kPadVblank);  // steps both records
  EXPECT_EQ(byte(kActuator0), 9u);
  EXPECT_EQ(half(kActuator0 + 4), 5u);
}

TEST_F(Pad, TheBlankEndsWithTheHookAndTheHostPollingStop) {
  call(kPadSetHook, kRecording + 8);
  EXPECT_EQ(word(kHook), kRecording + 8);
  vblank();
  EXPECT_EQ(log(), (std::vector<u32>{kRecording + 8, 0}));
  EXPECT_EQ(imports.count("debug_break"), 0u);

  set(kPollsHost, 1);
  vblank();
  EXPECT_EQ(imports.count("debug_break"), 0u);  // the word still reads 0xFFFFFFFF
  set(kHostPollWord, 0);
  // The break needs both conditions: the polling flag set and a host word other than 0xFFFFFFFF.
  // The blank before had the first without the second.
  vblank();
  ASSERT_EQ(imports.count("debug_break"), 1u);
  EXPECT_EQ(imports.calls().back().args, std::vector<u32>{0x400});

  clear_log();
  call(kPadSetHook, 0);
  vblank();
  EXPECT_TRUE(log().empty());
}

TEST_F(Pad, TheVerticalBlankInterruptReadsBothPortsThenDecodesThem) {
  constexpr u32 kPadBuffers = cells::kPadBuffers;
  constexpr u32 kPadLengths = cells::kPadLengths;
  constexpr u32 kPadsStarted = cells::kPadsStarted;
  set(kPadBuffers, kBuffer0);
  set(kPadBuffers + 4, kBuffer1);
  set(kPadLengths, 34);
  set(kPadLengths + 4, 34);
  set_byte(kPadsStarted, 1);
  set(kVsyncCallback, 0x8003634C);
  // The host writes a digital pad with Start on port 0 and leaves port 1 empty.
  imports.on("pad_read", [](const auto& c, auto& memory) {
    // 0xF7 is the inverted high byte, so the set bit is 0x08 there and the held word becomes
    // 0x0800. Finding it after a single interrupt proves that the ports are read before they are
    // decoded; in the other order this blank would still see the empty port from SetUp.
    const std::vector<u8> reply = c.arg(0) == 0 ? std::vector<u8>{0x00, 0x41, 0xF7, 0xFF}
                                                : std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_TRUE(memory.write(c.arg(1), reply));
    return ImportResult::done();
  });
  call(kDispatch, 0, 0);
  EXPECT_EQ(imports.count("pad_read"), 2u);
  EXPECT_EQ(half(kHeld0), 0x0800u);
  EXPECT_EQ(half(kPressed0), 0x0800u);
  EXPECT_EQ(half(kHeld1), 0u);
  EXPECT_EQ(word(kQueueCount), 1u);
  EXPECT_EQ(word(kPadVblankCount), 1u);
  EXPECT_EQ(word(kVblankCount), 1u);
  EXPECT_EQ(call(kPadKind, 1), 0u);
}

}  // namespace
}  // namespace gamelib_test
