// The enemy AI script machine in the translated module: the opcode table as one table of cases
// (registers, list, AI variables, index and position before against after), the effects on the
// battle, the conditions with their OR groups, the rule skipping, the reaction inputs, random
// cross-checks of the arithmetic rows and the four picking procedures against host models
// written from the rules, and the enemy's turn with its name and the reaction pass.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <random>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_ai_ids.h"
#include "battle_ai_pick_model.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/ai_script.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "system/global_addresses.h"
#include "tests/shared/host/call_log.h"

namespace battle_ai_test {
namespace {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using battle_ai_model::Battle;
using battle_ai_model::Ins;
using battle_ai_model::model_pick;
using battle_ai_model::Rand;

// Where the battle keeps what the machine reads and writes.
constexpr u32 kAiBlocks = game_globals::battle_enemy_ai_blocks, kAiBytes = 64, kLongs = 16,
              kVars = 32, kBytes = 48;
// The two script pointers lie in the block's first 16 bytes. The registers fill the rest: four
// words from 16, eight halfwords from 32 and sixteen bytes from 48, ending at 64.
constexpr u32 kScriptPtr = 0, kTurnScriptPtr = 12;
// 256 bytes make 32 entries of eight bytes, so the last valid index is 31.
constexpr u32 kList = game_globals::battle_action_list, kListBytes = 256;
constexpr u32 kAiVariables = game_globals::mode_battle_ai_variables;
// Eleven slots of 28 bytes from offset 4 end at 312, where the event records start.
constexpr u32 kArea = game_globals::battle_area, kSlots = kArea + 4, kSlotBytes = 28, kHidden = 3;
// The type is the last byte of a 72-byte record. 32 records from 312 end at 2616, which is where
// the knocked-out mask lies.
constexpr u32 kEvents = kArea + 312, kEventBytes = 72, kEventType = 71;
constexpr u32 kKnockedOut = kArea + 2616;
constexpr u32 kWork = kArea + 36408, kCombatantBytes = 368;
constexpr u32 kProtection = 52, kHp = 76, kMaxHp = 78, kCharacterId = 86, kSpeed = 90;
// Offset 124 is the status halfword that the model holds both as status and as status7c, the slot
// tests and attribute 2 reading the same cell.
constexpr u32 kStatus0 = 122, kStatus1 = 124, kState = 132, kGearHp = 260, kGearMaxHp = 264;
// The reward fields touch each other: a word at 332, six single bytes from 336 and a halfword at
// 342. A write one byte too wide would show in its neighbour.
constexpr u32 kExpReward = 332, kSixBytes = 336, kMoneyReward = 342;
constexpr u32 kDamage = kWork + 24428, kResultCodes = kWork + 24480;
constexpr u32 kCommandAttributes = kArea + 60916;
constexpr u32 kSlotBitsTable = game_globals::battle_slot_bits,
              kFlagBitsTable = game_globals::battle_flag_bits;
constexpr u32 kTurnQueue = game_globals::battle_turn_queue, kTimers = kTurnQueue + 58,
              kReady = kTurnQueue + 24;
constexpr u32 kSlotFlags = game_globals::battle_slot_flags,
              kAliveMask = game_globals::battle_alive_mask,
              kGroups = game_globals::battle_formation_groups;
// This global holds a pointer, and the offsets 723 and 731 count from the block it points to.
// SetUp points it at kTurnStateBlock; the formation, the panel block and the event script state
// are reached in the same way.
constexpr u32 kTurnState = game_globals::battle_turn_state, kActorSlot = 723, kActionFinished = 731;
constexpr u32 kFormation = game_globals::battle_formation, kReach = 320;
constexpr u32 kItemCounts = game_globals::battle_item_counts,
              kItemIds = game_globals::battle_item_ids;
constexpr u32 kForcedNextTurn = game_globals::battle_forced_next_turn;
constexpr u32 kEventScriptState = game_globals::battle_state_of_event_script, kEventVariables = 916;
constexpr u32 kGold = game_globals::game_data + 6436;
constexpr u32 kReactions = game_globals::battle_enemy_reactions;
constexpr u32 kUi = game_globals::battle_ui, kUiNameShown = 181;
constexpr u32 kMessages = game_globals::battle_message_entries, kMessageRect = 80,
              kMessagePixels = 88;
constexpr u32 kMessageShown = 93, kMessageWidth = 94;
constexpr u32 kNameTable = game_globals::battle_enemy_name_table,
              kNameIndices = game_globals::battle_enemy_name_indices;
constexpr u32 kRandSeed = game_globals::system_rand_seed;
// The range SetUp clears before a test, end address excluded.
constexpr u32 kOverlayData = 0x800C2000, kOverlayDataEnd = 0x800D3A00;
constexpr u32 kSlotCount = 11;

const call_log::Log kCalls{kLog, kLogWords, kLogCapacity};

// What the machine keeps of one enemy, the list and the AI variables.
struct State {
  std::array<u32, 4> longs{};
  std::array<u16, 8> vars{};
  std::array<u8, 16> bytes{};
  std::array<u8, kListBytes> list{};
  std::array<u16, 16> ai{};
  bool operator==(const State&) const = default;
};

// Builds a small battle straight in the module's memory, runs one entry of the test module and
// reads the memory back. The registers belong to an enemy number from 0 to 7, the combatant data
// to a slot from 0 to 10, and enemy e acts from slot e + 3.
class BattleAiTest : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    // A yield is answered at once, so a call that waits goes straight on.
    imports.on("yield", [](const auto&, auto&) { return qel_core::module::ImportResult::done(); });
    std::memset(memory + kOverlayData, 0, kOverlayDataEnd - kOverlayData);
    // These 64 KiB take in the arguments, the position cell, the script area and the blocks up to
    // kNameText. The name width and the log lie above them and are set on their own below.
    std::memset(memory + kArgs, 0, 0x10000);
    std::memset(memory + kTurnStateBlock, 0, 0x8000);
    set(kLog, 0);
    // Both bit tables map s to 1 << s. The machine's slot masks and flag bits come from them, so
    // they must be filled before an entry runs.
    for (u32 s = 0; s < 16; ++s) {
      set_half(kSlotBitsTable + 2 * s, static_cast<u16>(1u << s));
      set_half(kFlagBitsTable + 2 * s, static_cast<u16>(1u << s));
    }
    // Every slot starts present; a test that needs an empty one takes it out with present().
    for (u32 s = 0; s < kSlotCount; ++s) set_byte(kTurnQueue + s, 1);
    set(kTurnState, kTurnStateBlock);
    set(kUi, kUiBlock);
    set(kFormation, kFormationBlock);
    set(kEventScriptState, kEventState);
    set(kNameWidth, 40);
  }

  // The arguments go to consecutive words from kArgs, and words beyond those given keep what an
  // earlier call left. A failed call is reported, reads as 0 and does not stop the test.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 k = 0;
    for (const u32 a : args) set(kArgs + 4 * k++, a);
    const auto r = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(r) << "entry " << entry << ": " << (r ? "" : r.error().message());
    return r.value_or(0);
  }

  // Writes a script at kScript and points the cell at it.
  void script(std::initializer_list<Ins> ins) {
    // No end byte is added, and what lay behind a longer earlier script stays there. A test that
    // runs to the end must therefore put 0xFF into the script itself.
    u32 a = kScript;
    for (const Ins& i : ins) {
      for (u32 k = 0; k < 4; ++k) set_byte(a++, i[k]);
    }
    set(kPcCell, kScript);
  }
  u32 pc() const { return word(kPcCell); }
  // Runs a single instruction and returns the list index that follows it, cut to a byte. It takes
  // an enemy number, not a slot.
  u8 act(u32 enemy, u32 index, Ins ins) {
    script({ins});
    return static_cast<u8>(call(kRunAction, {enemy, index}));
  }

  // Takes an enemy number, while record() and slot() below take a slot: enemy 2 has block(2) but
  // record(5) and slot(5).
  static u32 block(u32 e) { return kAiBlocks + kAiBytes * e; }
  static u32 record(u32 s) { return kWork + kCombatantBytes * s; }
  static u32 slot(u32 s) { return kSlots + kSlotBytes * s; }
  static u32 event(u32 e) { return kEvents + kEventBytes * e; }
  u8 reg_byte(u32 e, u32 n) const { return byte(block(e) + kBytes + n); }
  u16 reg_half(u32 e, u32 n) const { return half(block(e) + kVars + 2 * n); }
  u32 reg_word(u32 e, u32 n) const { return word(block(e) + kLongs + 4 * n); }
  void set_reg_byte(u32 e, u32 n, u8 v) { set_byte(block(e) + kBytes + n, v); }
  void set_reg_half(u32 e, u32 n, u16 v) { set_half(block(e) + kVars + 2 * n, v); }
  void set_reg_word(u32 e, u32 n, u32 v) { set(block(e) + kLongs + 4 * n, v); }

  // Only the registers depend on e. The list and the AI variables are shared by the enemies and
  // read the same for any of them.
  State read_state(u32 e) const {
    State s;
    for (u32 n = 0; n < 4; ++n) s.longs[n] = reg_word(e, n);
    for (u32 n = 0; n < 8; ++n) s.vars[n] = reg_half(e, n);
    for (u32 n = 0; n < 16; ++n) s.bytes[n] = reg_byte(e, n);
    for (u32 n = 0; n < kListBytes; ++n) s.list[n] = byte(kList + n);
    for (u32 n = 0; n < 16; ++n) s.ai[n] = half(kAiVariables + 2 * n);
    return s;
  }
  void write_state(u32 e, const State& s) {
    for (u32 n = 0; n < 4; ++n) set_reg_word(e, n, s.longs[n]);
    for (u32 n = 0; n < 8; ++n) set_reg_half(e, n, s.vars[n]);
    for (u32 n = 0; n < 16; ++n) set_reg_byte(e, n, s.bytes[n]);
    for (u32 n = 0; n < kListBytes; ++n) set_byte(kList + n, s.list[n]);
    for (u32 n = 0; n < 16; ++n) set_half(kAiVariables + 2 * n, s.ai[n]);
  }
  // Every register different, the list and the AI variables patterned.
  static State baseline() {
    State s;
    for (u32 n = 0; n < 4; ++n) s.longs[n] = 100000 * (n + 1);
    for (u32 n = 0; n < 8; ++n) s.vars[n] = static_cast<u16>(1000 + 111 * n);
    for (u32 n = 0; n < 16; ++n) s.bytes[n] = static_cast<u8>(10 + n);
    // 7 has no factor in common with 256, so the 256 bytes are all different and a copy from the
    // wrong place shows. Entry 1 starts with 57 and entry 5 with 25.
    for (u32 n = 0; n < kListBytes; ++n) s.list[n] = static_cast<u8>(n * 7 + 1);
    for (u32 n = 0; n < 16; ++n) s.ai[n] = static_cast<u16>(500 + n);
    return s;
  }

  void present(u32 s, bool on) { set_byte(kTurnQueue + s, on ? 1 : 0); }
  void set_status(u32 s, u16 v) { set_half(record(s) + kStatus1, v); }
  void set_group(u32 s, u8 g) { set_byte(slot(s), g); }
  // The flags take eight bytes per slot, and byte 1 of them says that the slot is in its gear.
  void set_in_gear(u32 s, bool on) { set_byte(kSlotFlags + 8 * s + 1, on ? 1 : 0); }
  void set_hidden(u32 s, u8 v) { set_byte(slot(s) + kHidden, v); }
};

// One instruction of the table: the state it starts from (the baseline changed by `before`),
// the state it must leave (the start changed by `after`), the index it returns.
struct Row {
  const char* name;
  Ins ins;
  u32 index;
  std::function<void(State&)> before;
  // Works on a copy of the start, after `before` has run, so it can take its values from registers
  // that `before` set.
  std::function<void(State&)> after;
  // The returned index is a byte: a row that closes an entry at index 255 expects 0.
  u32 next;
};
// As `before` it keeps the baseline; as `after` it demands that nothing changes.
void none(State&) {}

std::vector<Row> register_rows() {
  // Turns an entry and a field into a byte position in the list: entry 3, field 5 is byte 29.
  const auto at = [](u32 index, u32 field) { return 8 * index + field; };
  // The rows run for enemy 2, so the own slot's bit in the row of opcode 100 is bit 5. Writing
  // field 0 closes an entry and moves the index from 3 to 4; the other fields leave it. In the
  // fixed point row the operand 0x0280 is shifted left by four bits, which gives 0x2800, or 2.5
  // times 4096.
  std::vector<Row> rows = {
      {"1 writes the type and closes the entry",
       {1, 0, 7, 0},
       3,
       none,
       [&](State& s) { s.list[at(3, 0)] = 7; },
       4},
      {"1 writes another field, same entry",
       {1, 5, 9, 0},
       3,
       none,
       [&](State& s) { s.list[at(3, 5)] = 9; },
       3},
      {"1 with field 8 writes nothing", {1, 8, 9, 0}, 3, none, none, 3},
      {"1 at index 32 writes nothing, the index counts on", {1, 0, 7, 0}, 32, none, none, 33},
      {"1 at index 255 wraps to 0", {1, 0, 7, 0}, 255, none, none, 0},
      {"2 copies a byte register",
       {2, 4, 2, 0},
       3,
       none,
       [&](State& s) { s.list[at(3, 4)] = s.bytes[2]; },
       3},
      {"3 copies a whole entry",
       {3, 1, 5, 0},
       3,
       none,
       [&](State& s) { std::memcpy(&s.list[at(5, 0)], &s.list[at(1, 0)], 8); },
       3},
      {"3 from past the list writes nothing", {3, 40, 5, 0}, 3, none, none, 3},
      {"4 sets a byte register", {4, 3, 99, 0}, 3, none, [](State& s) { s.bytes[3] = 99; }, 3},
      {"4 past the registers writes nothing", {4, 16, 99, 0}, 3, none, none, 3},
      {"5 sets a halfword register",
       {5, 2, 0x34, 0x12},
       3,
       none,
       [](State& s) { s.vars[2] = 0x1234; },
       3},
      {"5 past the registers writes nothing", {5, 8, 0x34, 0x12}, 3, none, none, 3},
      {"6 is fixed point: 2.5 is 0x2800",
       {6, 1, 0x80, 2},
       3,
       none,
       [](State& s) { s.longs[1] = 0x2800; },
       3},
      {"7 sets an AI variable", {7, 15, 200, 0}, 3, none, [](State& s) { s.ai[15] = 200; }, 3},
      {"7 past the variables writes nothing", {7, 16, 200, 0}, 3, none, none, 3},
      {"48 reads an AI variable", {48, 1, 3, 0}, 3, none, [](State& s) { s.vars[1] = s.ai[3]; }, 3},
      {"48 past the variables reads 0",
       {48, 1, 16, 0},
       3,
       none,
       [](State& s) { s.vars[1] = 0; },
       3},
      {"49 writes an AI variable",
       {49, 1, 3, 0},
       3,
       none,
       [](State& s) { s.ai[3] = s.vars[1]; },
       3},
      {"50 moves a byte register",
       {50, 2, 5, 0},
       3,
       none,
       [](State& s) { s.bytes[5] = s.bytes[2]; },
       3},
      {"50 from past the registers moves 0",
       {50, 16, 5, 0},
       3,
       none,
       [](State& s) { s.bytes[5] = 0; },
       3},
      {"51 moves a halfword register",
       {51, 2, 5, 0},
       3,
       none,
       [](State& s) { s.vars[5] = s.vars[2]; },
       3},
      {"52 moves a word register",
       {52, 0, 3, 0},
       3,
       none,
       [](State& s) { s.longs[3] = s.longs[0]; },
       3},
      {"53 widens a byte",
       {53, 2, 5, 0},
       3,
       [](State& s) { s.bytes[2] = 0xFE; },
       [](State& s) { s.vars[5] = 0xFE; },
       3},
      {"54 widens a halfword",
       {54, 2, 1, 0},
       3,
       [](State& s) { s.vars[2] = 0xFFFE; },
       [](State& s) { s.longs[1] = 0xFFFE; },
       3},
      {"55 clears every byte register", {55, 0, 0, 0}, 3, none, [](State& s) { s.bytes = {}; }, 3},
      {"56 clears every halfword register",
       {56, 0, 0, 0},
       3,
       none,
       [](State& s) { s.vars = {}; },
       3},
      {"61 writes two fields",
       {61, 2, 7, 8},
       3,
       none,
       [&](State& s) {
         // Opcode 61 puts b2 and b3 into the field b1 names and the one after it. Field 0 is not
         // touched here, so the index stays at 3.
         s.list[at(3, 2)] = 7;
         s.list[at(3, 3)] = 8;
       },
       3},
      {"62 with bound 0 gives 0", {62, 1, 0, 0}, 3, none, [](State& s) { s.bytes[1] = 0; }, 3},
      {"63 with bound 0 gives 0", {63, 1, 0, 0}, 3, none, [](State& s) { s.vars[1] = 0; }, 3},
      {"82 fills targets low byte first",
       {82, 6, 3, 0},
       3,
       [](State& s) { s.vars[3] = 0x0408; },
       [&](State& s) {
         // Stored low byte first, the targets halfword at field 6 reads back as 0x0408, the bits
         // of slots 3 and 10.
         s.list[at(3, 6)] = 0x08;
         s.list[at(3, 7)] = 0x04;
       },
       3},
      {"82 with field 7 spills into the next entry",
       {82, 7, 3, 0},
       3,
       [](State& s) { s.vars[3] = 0x0408; },
       [&](State& s) {
         // Entry 3, field 7 is byte 31, so the high byte lands in byte 32, the type of entry 4.
         // The index still stays at 3. From entry 31 the same step would reach byte 256, past the
         // list, and the row after this one expects it dropped.
         s.list[at(3, 7)] = 0x08;
         s.list[at(4, 0)] = 0x04;
       },
       3},
      {"82 with field 7 at entry 31 drops its high byte",
       {82, 7, 3, 0},
       31,
       [](State& s) { s.vars[3] = 0x0408; },
       [&](State& s) { s.list[at(31, 7)] = 0x08; },
       31},
      {"98 changes nothing", {98, 1, 2, 3}, 3, none, none, 3},
      {"100 is the own slot's bit",
       {100, 2, 0, 0},
       3,
       none,
       [](State& s) { s.vars[2] = 1u << 5; },
       3},
      {"106 adds words",
       {106, 0, 1, 2},
       3,
       none,
       [](State& s) { s.longs[2] = s.longs[0] + s.longs[1]; },
       3},
      {"107 wraps below 0",
       {107, 0, 1, 2},
       3,
       [](State& s) {
         // 0 minus 1 wraps to 0xFFFFFFFF: the word registers do not stop at 0 as the byte and
         // halfword subtractions do.
         s.longs[0] = 0;
         s.longs[1] = 1;
       },
       [](State& s) { s.longs[2] = 0xFFFFFFFF; },
       3},
      {"108 keeps the low 32 bits",
       {108, 0, 3, 0},
       3,
       [](State& s) { s.longs[0] = 0x80000001; },
       [](State& s) { s.longs[0] = 0x80000003; },
       3},
      {"109 divides unsigned",
       {109, 0, 7, 0},
       3,
       [](State& s) { s.longs[0] = 0xFFFFFFF0; },
       [](State& s) { s.longs[0] = 0xFFFFFFF0u / 7; },
       3},
      {"109 by 0 gives all ones",
       {109, 0, 0, 0},
       3,
       none,
       [](State& s) { s.longs[0] = 0xFFFFFFFF; },
       3},
      {"default at index 255 writes nothing and wraps", {0, 1, 2, 3}, 255, none, none, 0},
  };
  // Opcodes without a row become an entry of type 0x80 whose spare byte and targets stay.
  std::vector<u8> defaults = {0, 110, 111};
  // 117 to 127 join 0, 110 and 111, which makes fourteen opcodes that share the default entry.
  for (u32 op = 117; op < 128; ++op) defaults.push_back(static_cast<u8>(op));
  for (const u8 op : defaults) {
    rows.push_back({"default entry",
                    {op, 0xA1, 0xA2, 0xA3},
                    6,
                    none,
                    [&, op](State& s) {
                      // The entry's first five bytes are the type 0x80, the opcode itself and its
                      // three operands. Bytes 5 to 7 must keep the baseline's values, which shows
                      // that the entry is not cleared first.
                      const u8 made[] = {0x80, op, 0xA1, 0xA2, 0xA3};
                      std::memcpy(&s.list[at(6, 0)], made, 5);
                    },
                    7});
  }
  return rows;
}

// Every row is checked against the whole state, not only the register it names, so a write to a
// neighbour fails the row too. The five parts are compared one by one, so a failure tells which of
// them differs.
TEST_F(BattleAiTest, EveryRowChangesOnlyWhatItSays) {
  constexpr u32 kEnemy = 2;
  for (const Row& row : register_rows()) {
    SCOPED_TRACE(testing::Message() << row.name << " (opcode " << int(row.ins[0]) << ")");
    State start = baseline();
    row.before(start);
    // Registers, list and AI variables are rewritten for every row, so no row sees what an earlier
    // one left.
    write_state(kEnemy, start);
    State expected = start;
    row.after(expected);
    const u8 next = act(kEnemy, row.index, row.ins);
    EXPECT_EQ(next, row.next);
    // The position moves on by one instruction even when the row writes nothing.
    EXPECT_EQ(pc(), kScript + 4);
    const State got = read_state(kEnemy);
    EXPECT_EQ(got.longs, expected.longs);
    EXPECT_EQ(got.vars, expected.vars);
    EXPECT_EQ(got.bytes, expected.bytes);
    EXPECT_EQ(got.list, expected.list);
    EXPECT_EQ(got.ai, expected.ai);
  }
}

// The arithmetic rows from their rules, for the host's check.
u32 model_operation(u32 op, u32 a, u32 b, u32 top) {
  switch (op) {
    case 0:
      // Sums stop at the register's top value: 250 + 10 gives 255 in a byte.
      return std::min(a + b, top);
    case 1:
      return a >= b ? a - b : 0;
    case 2:
      // The largest product, 65535 * 65535 = 4,294,836,225, still fits 32 bits, so the limit is
      // applied to the true product.
      return std::min(a * b, top);
    case 3:
      // A division by 0 gives the top value, while the remainder below gives the left operand
      // back.
      return b == 0 ? top : a / b;
    case 4:
      return b == 0 ? a : a % b;
    case 5:
      return a & b;
    case 6:
      return a | b;
    default:
      return a ^ b;
  }
}
void model_arithmetic(State& s, const Ins& i) {
  // The 32 arithmetic opcodes from 8 to 39 form four groups of eight, and the opcode modulo 8
  // picks the same operation in each: 11, 19, 27 and 35 all divide. The halfword operand is stored
  // low byte first.
  const u32 op = i[0] % 8, imm16 = i[2] | i[3] << 8;
  if (i[0] < 16) {
    if (i[1] < 16) s.bytes[i[1]] = static_cast<u8>(model_operation(op, s.bytes[i[1]], i[2], 255));
  } else if (i[0] < 24) {
    if (i[1] < 8) s.vars[i[1]] = static_cast<u16>(model_operation(op, s.vars[i[1]], imm16, 65535));
  } else if (i[0] < 32) {
    // A source register past the end reads as 0 and the operation still runs; only a destination
    // past the end drops the result. The halfword form below does the same with eight registers.
    const u32 a = i[1] < 16 ? s.bytes[i[1]] : 0, b = i[2] < 16 ? s.bytes[i[2]] : 0;
    if (i[3] < 16) s.bytes[i[3]] = static_cast<u8>(model_operation(op, a, b, 255));
  } else {
    const u32 a = i[1] < 8 ? s.vars[i[1]] : 0, b = i[2] < 8 ? s.vars[i[2]] : 0;
    if (i[3] < 8) s.vars[i[3]] = static_cast<u16>(model_operation(op, a, b, 65535));
  }
}

TEST_F(BattleAiTest, ArithmeticEdgesFromTheRules) {
  struct Edge {
    Ins ins;
    u32 before;
    u32 after;
  };
  // Byte forms on bytes[1], halfword forms on vars[1]; three-address forms use 1 op 1 into 2.
  const Edge edges[] = {
      {{8, 1, 10, 0}, 250, 255},       {{9, 1, 10, 0}, 5, 0},
      {{10, 1, 200, 0}, 200, 255},     {{11, 1, 0, 0}, 77, 255},
      {{12, 1, 0, 0}, 77, 77},         {{18, 1, 0xFF, 0xFF}, 65535, 65535},
      {{19, 1, 0, 0}, 1234, 65535},    {{20, 1, 0, 0}, 1234, 1234},
      {{16, 1, 0xFF, 0xFF}, 2, 65535}, {{17, 1, 3, 0}, 2, 0},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(testing::Message() << "opcode " << int(e.ins[0]));
    // Opcodes below 16 work on bytes[1] and the rest of this table on vars[1], so the start value
    // goes to the register the opcode will use.
    if (e.ins[0] < 16) {
      set_reg_byte(0, 1, static_cast<u8>(e.before));
    } else {
      set_reg_half(0, 1, static_cast<u16>(e.before));
    }
    act(0, 0, e.ins);
    EXPECT_EQ(e.ins[0] < 16 ? reg_byte(0, 1) : reg_half(0, 1), e.after);
  }
  // Opcode 25 with both operands one register gives 0; with the destination its left operand
  // the result lands after both were read.
  set_reg_byte(0, 4, 9);
  // 25 is the second opcode of its group, a subtraction of byte registers: 9 - 9 goes into
  // bytes[6].
  act(0, 0, {25, 4, 4, 6});
  EXPECT_EQ(reg_byte(0, 6), 0);
  set_reg_byte(0, 5, 3);
  // bytes[4] is both left operand and destination: 9 - 3 leaves 6 there.
  act(0, 0, {25, 4, 5, 4});
  EXPECT_EQ(reg_byte(0, 4), 6);
}

// The model steps its own registers while the script is being written, so one run of the module is
// compared with fifty steps of the model. Later instructions work on earlier results, and an error
// carries on to the end of the batch unless it is overwritten.
TEST_F(BattleAiTest, ArithmeticRowsAgreeWithTheRulesOnRandomRegisters) {
  std::mt19937 rng(185);
  // At 50 instructions a script this makes 20,000 calls into the module.
  constexpr u32 kCases = 1000000;
  constexpr u32 kPerBatch = 50;  // instructions a script holds before its end byte
  u32 checked = 0;
  while (checked < kCases) {
    State s;
    // A quarter of the registers get 0, 1 or 2, so that divisors of 0, products with 0 and
    // subtractions below 0 come up often.
    for (auto& v : s.bytes) v = static_cast<u8>(rng() % 4 == 0 ? rng() % 3 : rng());
    for (auto& v : s.vars) v = static_cast<u16>(rng() % 4 == 0 ? rng() % 3 : rng());
    for (auto& v : s.longs) v = rng();
    // The list and the AI variables are taken as they are in memory, so write_state puts them back
    // unchanged.
    s.list = read_state(1).list;
    s.ai = read_state(1).ai;
    write_state(1, s);
    u32 a = kScript;
    for (u32 k = 0; k < kPerBatch; ++k) {
      // Opcodes run from 8 to 39 and the first register from 0 to 16, where 16 is one past the
      // byte registers.
      Ins i{static_cast<u8>(8 + rng() % 32), static_cast<u8>(rng() % 17),
            static_cast<u8>(rng() % 4 == 0 ? rng() % 3 : rng()), static_cast<u8>(rng())};
      // In the three-address forms the second and third operands are register numbers too, so they
      // are brought into the same range of 0 to 16.
      if (i[0] >= 24) i[2] = static_cast<u8>(i[2] % 17), i[3] = static_cast<u8>(i[3] % 17);
      if (i[0] >= 16 && i[0] < 24 && i[1] > 8) i[1] = static_cast<u8>(i[1] % 9);
      // There are only eight halfword registers, so here the numbers run from 0 to 8, again with
      // one past the end.
      if (i[0] >= 32)
        i[1] = static_cast<u8>(i[1] % 9), i[2] = static_cast<u8>(i[2] % 9),
        i[3] = static_cast<u8>(i[3] % 9);
      model_arithmetic(s, i);
      for (u32 b = 0; b < 4; ++b) set_byte(a++, i[b]);
    }
    set_byte(a, 0xFF);
    // The arguments are enemy 1 and one run. This entry sets the position cell to kScript itself,
    // so the test need not.
    call(kRunMany, {1, 1});
    const State got = read_state(1);
    ASSERT_EQ(got.bytes, s.bytes) << "batch from case " << checked;
    ASSERT_EQ(got.vars, s.vars) << "batch from case " << checked;
    checked += kPerBatch;
  }
}

TEST_F(BattleAiTest, EveryActionOpcodeStepsOneInstruction) {
  constexpr u32 kEnemy = 4;
  for (u32 op = 0; op < 0x80; ++op) {
    SCOPED_TRACE(op);
    set_reg_half(kEnemy, 1, 1u << 9);  // masks name an enemy: no party write is refused
    // With b1 = 1 the opcodes that write list fields miss field 0 and close no entry, so only the
    // fourteen opcodes without a row move the index from 7 to 8.
    const bool makes_entry = op == 0 || op == 110 || op == 111 || op >= 117;
    EXPECT_EQ(act(kEnemy, 7, {static_cast<u8>(op), 1, 1, 1}), makes_entry ? 8 : 7);
    EXPECT_EQ(pc(), kScript + 4);
  }
}

TEST_F(BattleAiTest, RandomRowsDrawAsTheRulesSay) {
  std::mt19937 rng(62);
  for (u32 n = 0; n < 20000; ++n) {
    const u32 seed = rng();
    set(kRandSeed, seed);
    Rand rand{seed};
    const bool half_form = n % 2 != 0;
    // Every seventh case takes the largest bound, which a random choice would seldom hit in the
    // halfword form.
    const u32 bound = n % 7 == 0 ? (half_form ? 65535 : 255) : rng() % (half_form ? 65536 : 256);
    if (half_form) {
      act(0, 0, {63, 3, static_cast<u8>(bound), static_cast<u8>(bound >> 8)});
      // Bound 0 must not draw. The seed comparison at the end of the loop would show a number
      // spent for nothing.
      const u32 r = bound == 0 ? 0 : rand.next();
      // The halfword form uses all 15 bits of the draw, so a bound of 65535 still gives at most
      // 32767. That bound stands apart because bound + 1 no longer fits the register's width.
      ASSERT_EQ(reg_half(0, 3), bound == 65535 ? r : r % (bound + 1)) << bound;
    } else {
      act(0, 0, {62, 3, static_cast<u8>(bound), 0});
      // The byte form takes the low eight bits first and the remainder after that. Taking the
      // remainder of the full 15 bits would give other results for most bounds.
      const u32 r = bound == 0 ? 0 : rand.next() & 0xFF;
      ASSERT_EQ(reg_byte(0, 3), bound == 255 ? r : r % (bound + 1)) << bound;
    }
    ASSERT_EQ(word(kRandSeed), rand.seed);
  }
}

TEST_F(BattleAiTest, CombatantRowsReadAndWriteTheRightSlot) {
  constexpr u32 kEnemy = 1;             // slot 4
  act(kEnemy, 0, {41, 1, 0x34, 0x12});  // 16-bit attribute 1 is the pilot's HP
  EXPECT_EQ(half(record(4) + kHp), 0x1234);
  act(kEnemy, 0, {40, 6, 77, 0});  // 8-bit attribute 6 is the pilot's speed
  EXPECT_EQ(byte(record(4) + kSpeed), 77);
  // Attribute numbers past the tables write nothing.
  const std::vector<u8> own(memory + record(4), memory + record(4) + kCombatantBytes);
  act(kEnemy, 0, {40, 24, 77, 0});
  act(kEnemy, 0, {41, 24, 0x34, 0x12});
  // The whole record is compared, as a stray write could land in any of its fields.
  EXPECT_EQ(std::vector<u8>(memory + record(4), memory + record(4) + kCombatantBytes), own);
  // 42 and 44 read the first slot of a mask, party or enemy.
  set_half(record(1) + kMaxHp, 999);
  set_byte(record(1) + kCharacterId, 6);
  set_reg_half(kEnemy, 3, 0x0006);  // slots 1 and 2: slot 1 first
  // Here b1 is the destination register, b2 the attribute number and b3 the halfword register with
  // the mask. Attribute 0 is the maximum HP.
  act(kEnemy, 0, {44, 2, 0, 3});
  EXPECT_EQ(reg_half(kEnemy, 2), 999);
  act(kEnemy, 0, {42, 2, 1, 3});
  EXPECT_EQ(reg_byte(kEnemy, 2), 6);
  // 43, 45 and 47 refuse party slots: entry 0's type is 0x20 whatever the index, index + 1.
  for (const u8 op : {u8{43}, u8{45}, u8{47}}) {
    SCOPED_TRACE(int(op));
    // Cleared on every pass, so the 0x20 found afterwards was written by this opcode and not by
    // the one before.
    set_byte(kList, 0);
    const std::vector<u8> before(memory + record(1), memory + record(1) + kCombatantBytes);
    // b3 names the register with mask 0x0006, whose first slot is party slot 1. The refusal uses
    // up an entry, so index 5 gives 6, although the type is written to entry 0.
    EXPECT_EQ(act(kEnemy, 5, {op, 0, 1, 3}), 6);
    EXPECT_EQ(byte(kList), 0x20);
    EXPECT_EQ(std::vector<u8>(memory + record(1), memory + record(1) + kCombatantBytes), before);
  }
  // On an enemy they write.
  set_reg_half(kEnemy, 4, 1u << 7);
  set_reg_half(kEnemy, 5, 4321);
  // For the writing opcodes b1 is the source register. A write that is accepted leaves the index
  // at 5.
  EXPECT_EQ(act(kEnemy, 5, {45, 5, 1, 4}), 5);
  EXPECT_EQ(half(record(7) + kHp), 4321);
  set_reg_byte(kEnemy, 5, 88);
  act(kEnemy, 5, {43, 5, 6, 4});
  EXPECT_EQ(byte(record(7) + kSpeed), 88);
  set_reg_word(kEnemy, 2, 123456);
  // With opcode 47, selector 0 is the gear's maximum HP and selector 1 its current HP.
  act(kEnemy, 5, {47, 2, 0, 4});
  EXPECT_EQ(word(record(7) + kGearMaxHp), 123456u);
  act(kEnemy, 5, {47, 2, 1, 4});
  EXPECT_EQ(word(record(7) + kGearHp), 123456u);
  // 46: 1 gear HP of the mask's slot, 2 the gold, others nothing.
  set(record(7) + kGearHp, 5555);
  set(kGold, 8888);
  act(kEnemy, 0, {46, 0, 1, 4});
  EXPECT_EQ(reg_word(kEnemy, 0), 5555u);
  act(kEnemy, 0, {46, 0, 2, 4});
  EXPECT_EQ(reg_word(kEnemy, 0), 8888u);
  // The register holds 8888 from the read before, so an unknown selector that wrote anything, even
  // 0, would show.
  for (const u8 selector : {u8{0}, u8{3}}) {
    act(kEnemy, 0, {46, 0, selector, 4});
    EXPECT_EQ(reg_word(kEnemy, 0), 8888u);
    EXPECT_EQ(pc(), kScript + 4);
  }
  // A mask without a slot reads 0 and writes nothing.
  set_reg_half(kEnemy, 6, 0);
  // The register starts at 50, so a 0 afterwards was written and is not left over.
  set_reg_byte(kEnemy, 2, 50);
  act(kEnemy, 0, {42, 2, 1, 6});
  EXPECT_EQ(reg_byte(kEnemy, 2), 0);
  set_byte(kList, 0);
  // All eleven records are kept, because a write with an empty mask could land in any slot.
  const std::vector<u8> work(memory + kWork, memory + kWork + kCombatantBytes * kSlotCount);
  // An empty mask is not treated like a party slot: the index stays at 3 and entry 0 gets no 0x20.
  EXPECT_EQ(act(kEnemy, 3, {45, 5, 1, 6}), 3);
  EXPECT_EQ(act(kEnemy, 3, {47, 2, 1, 6}), 3);
  EXPECT_EQ(byte(kList), 0);
  EXPECT_EQ(std::vector<u8>(memory + kWork, memory + kWork + kCombatantBytes * kSlotCount), work);
  // 57 to 60: the rewards and the six bytes after them.
  act(kEnemy, 0, {57, 0x10, 0x27, 0});
  act(kEnemy, 0, {58, 0xE8, 0x03, 0});
  act(kEnemy, 0, {59, 1, 2, 3});
  act(kEnemy, 0, {60, 4, 5, 6});
  EXPECT_EQ(word(record(4) + kExpReward), 10000u);
  EXPECT_EQ(half(record(4) + kMoneyReward), 1000);
  // The operands interleave from the back: 1, 2, 3 of opcode 59 go to offsets 341, 339 and 337,
  // and 4, 5, 6 of opcode 60 to 340, 338 and 336.
  const u8 six[] = {6, 3, 5, 2, 4, 1};  // offsets 336 to 341
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(byte(record(4) + kSixBytes + k), six[k]) << k;
}

TEST_F(BattleAiTest, QueriesCountAndReadTheBattle) {
  constexpr u32 kEnemy = 0;  // slot 3
  // Slots 0 and 2 end up in party group 1, slot 1 in group 4 and the enemies in group 2, so the
  // counts below tell the groups apart.
  for (u32 s = 0; s < kSlotCount; ++s) set_group(s, s < 3 ? 1 : 2);
  set_group(1, 4);
  set_status(2, 0x8000);  // knocked out: not targetable, not counted
  act(kEnemy, 0, {76, 0, 1, 0});
  EXPECT_EQ(reg_byte(kEnemy, 0), 1);  // slot 0 only
  act(kEnemy, 0, {76, 0, 6, 0});
  EXPECT_EQ(reg_byte(kEnemy, 0), 0);
  act(kEnemy, 0, {77, 0, 2, 0});
  EXPECT_EQ(reg_byte(kEnemy, 0), 8);
  // 79 and 80 count the group of the mask's first slot; without a slot 0.
  set_reg_half(kEnemy, 1, 0x0001);
  // The mask names slot 0, so group 1 is counted. Slot 2 belongs to it but is knocked out, which
  // leaves 1.
  act(kEnemy, 0, {79, 0, 1, 0});
  EXPECT_EQ(reg_byte(kEnemy, 0), 1);
  set_reg_half(kEnemy, 1, 1u << 9);
  act(kEnemy, 0, {80, 0, 1, 0});
  EXPECT_EQ(reg_byte(kEnemy, 0), 8);
  set_reg_half(kEnemy, 1, 0);
  act(kEnemy, 0, {80, 0, 1, 0});
  EXPECT_EQ(reg_byte(kEnemy, 0), 0);
  // 78 reads the reach table [own group][mask's group]; 114 writes it.
  set_reg_half(kEnemy, 1, 0x0002);  // slot 1, group 4
  act(kEnemy, 0, {114, 2, 4, 0x5A});
  // A row of the table takes 64 bytes and a cell eight, so group 2 to group 4 lies at 320 + 128 +
  // 32 = 480 from the start of the formation data.
  EXPECT_EQ(byte(kFormationBlock + kReach + 64 * 2 + 8 * 4), 0x5A);
  act(kEnemy, 0, {78, 0, 1, 0});
  EXPECT_EQ(reg_byte(kEnemy, 0), 0x5A);
  set_reg_half(kEnemy, 1, 0);
  // The cell still holds 0x5A, so the 0 comes from the mask without a slot and not from the table.
  act(kEnemy, 0, {78, 0, 1, 0});
  EXPECT_EQ(reg_byte(kEnemy, 0), 0);
  // 81: the lower of two stock entries; an item not held is 0.
  set_byte(kItemIds + 3, 40), set_byte(kItemCounts + 3, 7);
  set_byte(kItemIds + 9, 40), set_byte(kItemCounts + 9, 2);
  act(kEnemy, 0, {81, 2, 40, 0});
  // Item 40 stands in entries 3 and 9 with 7 and 2 pieces. The first entry found counts, not the
  // second and not their sum.
  EXPECT_EQ(reg_byte(kEnemy, 2), 7);
  act(kEnemy, 0, {81, 2, 41, 0});
  EXPECT_EQ(reg_byte(kEnemy, 2), 0);
  // 83 gold, 85 the own result code.
  set(kGold, 0x12345678);
  act(kEnemy, 0, {83, 3, 0, 0});
  EXPECT_EQ(reg_word(kEnemy, 3), 0x12345678u);
  // Enemy 0 is slot 3, and its one-byte code is widened into a word register.
  set_byte(kResultCodes + 3, 200);
  act(kEnemy, 0, {85, 3, 0, 0});
  EXPECT_EQ(reg_word(kEnemy, 3), 200u);
  // 88 counts party pilots below 0x4000 even when absent; 89 never an absent or hidden enemy.
  present(0, false);
  act(kEnemy, 0, {88, 4, 0, 0});
  // Slots 0 and 1 count, the first although it is absent; slot 2 still has status 0x8000.
  EXPECT_EQ(reg_byte(kEnemy, 4), 2);
  present(4, false);
  set_hidden(5, 1);
  set_status(6, 0x4000);
  act(kEnemy, 0, {89, 4, 0, 0});
  // Of the eight enemies, slot 4 is absent, slot 5 hidden and slot 6 has status 0x4000, which
  // leaves five.
  EXPECT_EQ(reg_byte(kEnemy, 4), 5);
}

TEST_F(BattleAiTest, MasksOfVisibilityAndGroups) {
  constexpr u32 kEnemy = 0;
  set_in_gear(1, true);
  struct Case {
    u8 op, selector;
    u16 mask;
  };
  // With only slot 1 in its gear, selector 2 gives those on foot, slots 0 and 2, selector 1 those
  // in gears and selector 0 both.
  const Case party[] = {{101, 2, 0x0005}, {101, 1, 0x0002}, {101, 0, 0x0007}};
  for (const Case& c : party) {
    act(kEnemy, 0, {c.op, 1, c.selector, 0});
    EXPECT_EQ(reg_half(kEnemy, 1), c.mask) << int(c.selector);
  }
  // Only enemy slots 3 and 10 stay present, the two ends of the range, which make the mask 0x0408.
  for (u32 s = 4; s < 10; ++s) present(s, false);
  for (const u8 selector : {u8{0}, u8{2}}) {
    act(kEnemy, 0, {102, 1, selector, 0});
    EXPECT_EQ(reg_half(kEnemy, 1), 0x0408) << int(selector);
  }
  act(kEnemy, 0, {102, 1, 1, 0});
  EXPECT_EQ(reg_half(kEnemy, 1), 0);
  // 103 and 104 keep the group of the mask's first slot; b1 may be b2.
  set_group(0, 3), set_group(2, 3), set_group(1, 5);
  set_reg_half(kEnemy, 2, 0x0004);
  // Source and destination are both register 2, so the mask must be read before the result is
  // written. Slot 2 is in group 3 with slot 0, which gives 0x0005.
  act(kEnemy, 0, {103, 2, 2, 0});
  EXPECT_EQ(reg_half(kEnemy, 2), 0x0005);
  set_group(3, 6), set_group(10, 6);
  set_reg_half(kEnemy, 2, 1u << 10);
  act(kEnemy, 0, {104, 3, 2, 0});
  EXPECT_EQ(reg_half(kEnemy, 3), 0x0408);
  set_reg_half(kEnemy, 2, 0);
  act(kEnemy, 0, {104, 3, 2, 0});
  EXPECT_EQ(reg_half(kEnemy, 3), 0);
}

TEST_F(BattleAiTest, EffectsOnTheBattle) {
  constexpr u32 kEnemy = 1;  // slot 4
  // 99 with 0x80 hides and keeps the group; with 0 shows and leaves the group.
  set_group(4, 2);
  // Enemy group g has the four-byte record number 8 + g, so the count of group 2 is at byte 40 and
  // its member bits follow at byte 41.
  set_byte(kGroups + 4 * (8 + 2), 1);      // enemy bank group 2: one member
  set_byte(kGroups + 4 * (8 + 2) + 1, 1);  // member 0's bit
  act(kEnemy, 0, {99, 0x80, 0, 0});
  EXPECT_EQ(byte(slot(4) + kHidden), 0x80);
  EXPECT_EQ(byte(kGroups + 4 * (8 + 2)), 1);
  act(kEnemy, 0, {99, 0, 0, 0});
  EXPECT_EQ(byte(slot(4) + kHidden), 0);
  EXPECT_EQ(byte(kGroups + 4 * (8 + 2)), 0);
  // 105 marks a miss.
  set(kDamage + 4 * 4, 300);
  act(kEnemy, 0, {105, 0, 0, 0});
  EXPECT_EQ(word(kDamage + 4 * 4), 0u);
  EXPECT_EQ(byte(kResultCodes + 4), 4);
  // 112 writes an event-script variable.
  act(kEnemy, 0, {112, 9, 0xC8, 0});
  // Variables are halfwords, so variable 9 is 18 bytes into the array.
  EXPECT_EQ(half(kEventState + kEventVariables + 18), 0xC8);
  // 113 sets and clears flag bit b1 + 7 in all three party pilots, present or not.
  present(2, false);
  // Bit 0 is set in slot 1 alone. The last check on this slot shows that clearing bit 9 leaves the
  // other bits in place.
  set_half(record(1) + kStatus0, 0x0001);
  // b1 = 2 means bit 2 + 7 = 9, which is 0x0200; b2 = 1 sets it and 0 clears it.
  act(kEnemy, 0, {113, 2, 1, 0});
  for (u32 s = 0; s < 3; ++s) EXPECT_EQ(half(record(s) + kStatus0) & 0x0200, 0x0200) << s;
  act(kEnemy, 0, {113, 2, 0, 0});
  for (u32 s = 0; s < 3; ++s) EXPECT_EQ(half(record(s) + kStatus0) & 0x0200, 0) << s;
  EXPECT_EQ(half(record(1) + kStatus0), 0x0001);
  // 115 stores the first slot + 1; without a slot nothing.
  set_reg_half(kEnemy, 0, 1u << 4);
  act(kEnemy, 0, {115, 0, 0, 0});
  EXPECT_EQ(byte(kForcedNextTurn), 5);
  set_reg_half(kEnemy, 0, 0);
  act(kEnemy, 0, {115, 0, 0, 0});
  // The 5 from the call before is still there, so an empty mask leaves the forced turn as it was
  // and does not clear it.
  EXPECT_EQ(byte(kForcedNextTurn), 5);
  // 116 recomputes every timer: a due slot is due no more.
  for (u32 s = 0; s < kSlotCount; ++s) set_byte(kReady + s, 1);
  act(kEnemy, 0, {116, 0, 0, 0});
  for (u32 s = 0; s < kSlotCount; ++s) EXPECT_EQ(byte(kReady + s), 0) << s;
}

// Each condition runs alone in front of an action, once where it holds and once where it fails for
// most opcodes, so that a test stuck on one answer does not pass.
TEST_F(BattleAiTest, EveryConditionOnItsOwn) {
  constexpr u32 kEnemy = 3;  // slot 6
  struct Case {
    Ins ins;
    bool holds;
  };
  // Registers: bytes[1] = 5, bytes[2] = 9, vars[1] = 0x0300, vars[2] = 0x0300, vars[3] = 1,
  // longs[0] = -1, longs[1] = 0, longs[2] = -1.
  const Case cases[] = {
      {{0x80, 0, 0, 0}, true},     {{0x81, 1, 5, 0}, true},  {{0x81, 1, 6, 0}, false},
      {{0x82, 1, 0, 3}, true},     {{0x82, 1, 1, 3}, false}, {{0x83, 1, 5, 0}, true},
      {{0x83, 1, 4, 0}, false},    {{0x84, 1, 0, 3}, true},  {{0x84, 1, 0xFF, 2}, false},
      {{0x85, 1, 5, 0}, true},     {{0x85, 1, 6, 0}, false}, {{0x86, 1, 0, 3}, true},
      {{0x86, 1, 1, 3}, false},    {{0x87, 1, 1, 0}, true},  {{0x87, 1, 2, 0}, false},
      {{0x88, 1, 2, 0}, true},     {{0x88, 1, 3, 0}, false}, {{0x89, 1, 2, 0}, true},
      {{0x89, 2, 1, 0}, false},    {{0x8A, 3, 1, 0}, true},  {{0x8A, 1, 3, 0}, false},
      {{0x8B, 1, 4, 0}, true},     {{0x8B, 1, 2, 0}, false}, {{0x8C, 1, 0, 1}, true},
      {{0x8C, 1, 0xFF, 0}, false}, {{0x8D, 1, 2, 0}, true},  {{0x8D, 1, 16, 0}, false},
      {{0x8E, 1, 2, 0}, true},     {{0x8E, 1, 3, 0}, false}, {{0x8F, 1, 6, 0}, true},
      {{0x8F, 1, 5, 0}, false},    {{0x90, 1, 1, 3}, true},  {{0x90, 1, 0, 3}, false},
      {{0x91, 1, 2, 0}, true},     {{0x91, 1, 1, 0}, false}, {{0x92, 1, 3, 0}, true},
      {{0x92, 1, 2, 0}, false},    {{0x93, 0, 2, 0}, true},  {{0x93, 0, 1, 0}, false},
      {{0x94, 1, 0, 0}, true},     {{0x94, 0, 1, 0}, false}, {{0x95, 7, 0, 0}, true},
      {{0x95, 8, 0, 0}, false},    {{0x96, 5, 0, 0}, true},  {{0x96, 6, 0, 0}, false},
      {{0x97, 0, 0, 0}, false},    {{0x9A, 0, 0, 0}, true},  {{0x9B, 0, 0, 0}, true},
  };
  set_reg_byte(kEnemy, 1, 5), set_reg_byte(kEnemy, 2, 9);
  set_reg_half(kEnemy, 1, 0x0300), set_reg_half(kEnemy, 2, 0x0300), set_reg_half(kEnemy, 3, 1);
  // 0x94 holds for 0 against 0xFFFFFFFF and fails the other way round. A signed comparison, with
  // -1 in place of 0xFFFFFFFF, would give the opposite.
  set_reg_word(kEnemy, 0, 0xFFFFFFFF), set_reg_word(kEnemy, 1, 0),
      set_reg_word(kEnemy, 2, 0xFFFFFFFF);
  // With slot 7 down, 0x95 holds for 7 and fails for 8. The count of 2 in group record 6 makes
  // 0x96 fail for 6 and hold for the empty record 5.
  set_status(7, 0x8000);
  set_byte(kGroups + 4 * 6, 2);
  set_half(kAliveMask, 0x0002);
  set_hidden(6, 0x80);
  for (const Case& c : cases) {
    // The action behind the condition ends the evaluation, and the position must be left on it so
    // that the rule's body can run from there.
    script({c.ins, {1, 1, 1, 0}});
    EXPECT_EQ(call(kEvaluate, {kEnemy}), c.holds ? 1u : 0u) << std::hex << int(c.ins[0]);
    EXPECT_EQ(pc(), kScript + 4);
  }
  // Opcodes without a test never hold alone; 0x97 holds without the party's first two bits.
  for (u32 op = 0x9C; op <= 0xFE; ++op) {
    if (op == 0xFD) continue;
    script({{static_cast<u8>(op), 0, 0, 0}, {1, 0, 0, 0}});
    EXPECT_EQ(call(kEvaluate, {kEnemy}), 0u) << std::hex << op;
  }
  // Slot 2 alone is alive. The earlier mask 0x0002 made 0x97 fail, and this one has neither bit 0
  // nor bit 1.
  set_half(kAliveMask, 0x0004);
  script({{0x97, 0, 0, 0}});
  EXPECT_EQ(call(kEvaluate, {kEnemy}), 1u);
}

TEST_F(BattleAiTest, AllEnemiesGoneComparesTheWholeMaskWith31) {
  struct Case {
    u16 alive;
    // A value of 7 hides slots 3 to 9 and leaves slot 10 in view, which is enough to make the
    // condition fail.
    u32 hidden_enemies;  // slots 3 up to this one hidden
    bool holds;
  };
  // 31 holds although its bits 3 and 4 name living enemies and nobody is hidden, since the whole
  // mask is compared as a number. From 32 on, all eight enemies must be hidden.
  const Case cases[] = {{31, 0, true}, {32, 8, true}, {32, 7, false}, {0x0400, 0, false}};
  for (const Case& c : cases) {
    // The others get 0x7F, every bit but 0x80, which shows that the condition looks at that one
    // bit and not at a nonzero byte.
    for (u32 s = 3; s < kSlotCount; ++s) set_hidden(s, s - 3 < c.hidden_enemies ? 0x80 : 0x7F);
    set_half(kAliveMask, c.alive);
    script({{0x98, 0, 0, 0}});
    EXPECT_EQ(call(kEvaluate, {0}), c.holds ? 1u : 0u) << c.alive << " " << c.hidden_enemies;
  }
}

TEST_F(BattleAiTest, OrGroupsHoldWhenAnyHolds) {
  set_reg_byte(0, 1, 5);
  const Ins yes{0x81, 1, 5, 0}, no{0x81, 1, 6, 0}, action{4, 2, 1, 0};
  struct Case {
    std::vector<Ins> group;
    u32 result;
  };
  // 0x99 opens a group that runs to the next action. An empty group fails, and 0xFF or 0xC0 inside
  // it neither holds nor ends it.
  const std::vector<Case> cases = {
      {{{0x99, 0, 0, 0}, no, no}, 0},
      {{{0x99, 0, 0, 0}, no, yes}, 1},
      {{{0x99, 0, 0, 0}, yes, no}, 1},
      {{{0x99, 0, 0, 0}}, 0},
      {{{0x99, 0, 0, 0}, yes, {0xFF, 0, 0, 0}, no}, 1},
      {{{0x99, 0, 0, 0}, no, {0xC0, 0, 0, 0}, no}, 0},
  };
  for (const Case& c : cases) {
    u32 a = kScript;
    for (const Ins& i : c.group) {
      for (u32 k = 0; k < 4; ++k) set_byte(a++, i[k]);
    }
    // Written with a + k so that a itself stays on the action, the address the position is
    // compared with below.
    for (u32 k = 0; k < 4; ++k) set_byte(a + k, action[k]);
    set(kPcCell, kScript);
    EXPECT_EQ(call(kEvaluate, {0}), c.result) << c.group.size();
    EXPECT_EQ(pc(), a);  // on the first action after the group
  }
}

TEST_F(BattleAiTest, RulesAreAndedAndSkippedPastTheirBodies) {
  set_reg_byte(0, 1, 5);
  // Rule 1: three conditions, the second fails; its body holds 0xF0 to 0xFF instructions.
  // Rule 2: holds and writes bytes[3]. Rule 3: always, writes bytes[4]; then the end.
  script({{0x81, 1, 5, 0},
          {0x81, 1, 6, 0},
          {0x81, 1, 5, 0},
          {4, 2, 1, 0},
          {0xF3, 0, 0, 0},
          {0xFF, 0, 0, 0},
          {0xFD, 0, 0, 0},
          {4, 2, 2, 0},
          {0x85, 1, 1, 0},
          {4, 3, 33, 0},
          {0x80, 0, 0, 0},
          {4, 4, 44, 0},
          {0xFF, 0, 0, 0}});
  // Cleared first, because each of the first rule's two register writes would leave a nonzero
  // value here.
  set_reg_byte(0, 2, 0);
  call(kRunRules, {0, 0});
  EXPECT_EQ(reg_byte(0, 2), 0);
  EXPECT_EQ(reg_byte(0, 3), 33);
  EXPECT_EQ(reg_byte(0, 4), 44);
  // The end stands at instruction 12, and the run leaves the position on it, not behind it.
  EXPECT_EQ(pc(), kScript + 4 * 12);
  // The skip from an action steps over it and the rest of the body.
  script({{4, 2, 1, 0}, {0xF0, 0, 0, 0}, {4, 2, 1, 0}, {0x80, 0, 0, 0}});
  call(kSkip);
  // Three instructions are passed, with 0xF0 counted as part of the body, and the skip stops on
  // the condition 0x80 at byte 12.
  EXPECT_EQ(pc(), kScript + 12);
}

// Telling target slot 5 writes into the registers of enemy 2: the actor's bit into vars[7], five
// command bytes into bytes 9 to 13, and into byte 14 whether the actor's own aim is down.
TEST_F(BattleAiTest, TargetsAreToldAboutTheirActor) {
  const u8 inputs[] = {0x11, 0x22, 0x33, 0x44, 0x55};
  for (u32 k = 0; k < 5; ++k) set_byte(kCommandAttributes + k, inputs[k]);
  set_byte(kTurnStateBlock + 64 * 1 + 60, 7);  // the actor (slot 1) aimed at slot 7
  // Slot 7, the actor's aim, is knocked out here, not slot 5, the one being told. Byte 14 has to
  // follow slot 7.
  set_half(kKnockedOut, 1u << 7);
  call(kTell, {1, 5});
  EXPECT_EQ(reg_half(2, 7), 0x0002);
  for (u32 k = 0; k < 5; ++k) EXPECT_EQ(reg_byte(2, 9 + k), inputs[k]) << k;
  EXPECT_EQ(reg_byte(2, 14), 1);
  set_half(kKnockedOut, 0);
  call(kTell, {1, 5});
  EXPECT_EQ(reg_byte(2, 14), 0);
  // A party target is told nothing.
  const std::vector<u8> blocks(memory + kAiBlocks, memory + kAiBlocks + 8 * kAiBytes);
  for (u32 t = 0; t < 3; ++t) call(kTell, {1, t});
  EXPECT_EQ(std::vector<u8>(memory + kAiBlocks, memory + kAiBlocks + 8 * kAiBytes), blocks);
}

// Sets up the same random battle in memory and in the model, lets both pick with the same seed,
// and compares the chosen mask and the seed afterwards.
TEST_F(BattleAiTest, PickersAgreeWithTheRulesOnRandomBattles) {
  std::mt19937 rng(30103);
  const u8 ops[] = {64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75,
                    84, 86, 87, 90, 91, 92, 93, 94, 95, 96, 97};
  // The list holds each of the barring bits 15, 14 and 1 alone and some of them together, as well
  // as 0x0001 and 0x2000, which bar nothing. Three of ten entries are 0, so that enough slots stay
  // targetable.
  const u16 statuses[] = {0, 0, 0, 0x8000, 0x4000, 0x0002, 0x0001, 0x2000, 0xC000, 0x8002};
  constexpr u32 kBattles = 100000;
  u32 drew_nothing = 0, drew_again = 0;
  for (u32 n = 0; n < kBattles; ++n) {
    Battle b;
    for (u32 s = 0; s < kSlotCount; ++s) {
      b.present[s] = rng() % 6 != 0;
      b.gear[s] = rng() % 3 == 0;
      const u32 h = rng() % 8;
      // Both values hide a slot from the ordinary picks, but only 0x80 makes it a candidate for
      // opcode 86.
      b.hidden[s] = h == 0 ? 0x80 : h == 1 ? 0x01 : 0;
      b.state[s] = rng() % 4 == 0 ? 0x20 : 0;
      b.group[s] = static_cast<u8>(rng() % 3);
      b.character[s] = static_cast<u8>(rng() % 4);
      b.status[s] = statuses[rng() % std::size(statuses)];
      // A quarter of the slots have 65535, the value the search for the lowest HP starts from, and
      // the others 0 to 4, so that ties are common.
      b.hp[s] = static_cast<u16>(rng() % 4 == 0 ? 65535 : rng() % 5);
      b.max_hp[s] = static_cast<u16>(rng());
      b.status7c[s] = static_cast<u16>(rng() % 16);
      // Timers run from -20 to 299, on both sides of the byte range, which brings in the low-byte
      // comparison of the timer picks.
      b.timer[s] = static_cast<s16>(static_cast<s32>(rng() % 320) - 20);
      b.gear_hp[s] = rng() % 4 == 0 ? 0xFFFFFFFF : rng() % 5;
      present(s, b.present[s]);
      set_in_gear(s, b.gear[s]);
      set_hidden(s, b.hidden[s]);
      set_byte(record(s) + kState, b.state[s]);
      set_group(s, b.group[s]);
      set_byte(record(s) + kCharacterId, b.character[s]);
      set_status(s, b.status[s]);
      set_half(record(s) + kHp, b.hp[s]);
      set_half(record(s) + kMaxHp, b.max_hp[s]);
      set_half(record(s) + kStatus1, b.status[s]);
      set_half(kTimers + 2 * s, static_cast<u16>(b.timer[s]));
      set(record(s) + kGearHp, b.gear_hp[s]);
    }
    // Attribute 2 is the status word the slot tests read too.
    for (u32 s = 0; s < kSlotCount; ++s) b.status7c[s] = b.status[s];
    const u32 enemy = rng() % 8;
    const u8 op = ops[rng() % std::size(ops)];
    Ins ins{op, static_cast<u8>(rng() % 8), static_cast<u8>(rng() % 2), 0};
    // For opcode 84 b2 is the character to look for, so it gets the same range of 0 to 3 as the
    // characters above.
    if (op == 84) ins[2] = static_cast<u8>(rng() % 4);
    if (op >= 92)
      ins = {op, static_cast<u8>(rng() % 3), static_cast<u8>(rng() % 8),
             static_cast<u8>(rng() % 8)};
    std::array<u16, 8> vars;
    for (u32 k = 0; k < 8; ++k) {
      vars[k] = static_cast<u16>(rng());
      set_reg_half(enemy, k, vars[k]);
    }
    const u32 seed = rng();
    set(kRandSeed, seed);
    Rand rand{seed};
    // Opcodes from 92 on name their destination in b2, because b1 is the attribute; the others
    // name it in b1.
    const u32 dst = op >= 92 ? ins[2] : ins[1];
    const u16 expected = model_pick(b, enemy + 3, ins, vars[dst], vars, rand);
    act(enemy, 0, ins);
    ASSERT_EQ(reg_half(enemy, dst), expected) << "battle " << n << " opcode " << int(op);
    // Equal seeds mean that both drew the same number of times, which the mask alone would not
    // show.
    ASSERT_EQ(word(kRandSeed), rand.seed) << "battle " << n << " opcode " << int(op);
    drew_nothing += rand.draws == 0;
    // A pick from a list draws once at most and three party draws can all differ, so more than
    // three draws mean that a slot came up again.
    drew_again += rand.draws > 3;
  }
  // Both kinds of draw happened: a pick without a random number and a party draw that drew a
  // tried slot again.
  EXPECT_GT(drew_nothing, 0u);
  EXPECT_GT(drew_again, 0u);
}

TEST_F(BattleAiTest, PickerEdgesFromTheRules) {
  constexpr u32 kEnemy = 0;  // slot 3
  // 64 with nobody on foot: at least three draws, 0.
  for (u32 s = 0; s < 3; ++s) set_in_gear(s, true);
  set(kRandSeed, 7);
  act(kEnemy, 0, {64, 1, 0, 0});
  EXPECT_EQ(reg_half(kEnemy, 1), 0);
  // The seed moved although nothing was picked: the party pick spends its draws before it gives
  // up.
  EXPECT_NE(word(kRandSeed), 7u);
  // 66 with one candidate (the enemy itself) draws nothing.
  for (u32 s = 4; s < kSlotCount; ++s) set_group(s, 1);
  set(kRandSeed, 7);
  act(kEnemy, 0, {66, 1, 0, 0});
  EXPECT_EQ(reg_half(kEnemy, 1), 1u << 3);
  EXPECT_EQ(word(kRandSeed), 7u);
  // 69: 40, 40, 90 takes slot 1; 40, 300, 30 slot 2; all above 255 slot 0.
  struct Timers {
    s16 t[3];
    u16 bit;
  };
  // In the first case the tie goes to the later slot. In the last, 256, 300 and 999 are all above
  // the starting 255, so nothing is chosen and slot 0's bit remains.
  for (const Timers& c :
       {Timers{{40, 40, 90}, 2}, Timers{{40, 300, 30}, 4}, Timers{{256, 300, 999}, 1}}) {
    for (u32 s = 0; s < 3; ++s) set_half(kTimers + 2 * s, static_cast<u16>(c.t[s]));
    // The destination starts with every bit set, so the result must replace it and not be merged
    // into it.
    set_reg_half(kEnemy, 2, 0xFFFF);
    act(kEnemy, 0, {69, 2, 0, 0});
    EXPECT_EQ(reg_half(kEnemy, 2), c.bit);
  }
  // 70 leaves out the own slot; with no other enemy, slot 0's bit.
  for (u32 s = 3; s < kSlotCount; ++s) set_half(kTimers + 2 * s, static_cast<u16>(50 + s));
  // The own slot gets the lowest timer, 1, and would win if it were not left out. Slot 4 with 54
  // comes next.
  set_half(kTimers + 2 * 3, 1);
  act(kEnemy, 0, {70, 2, 0, 0});
  EXPECT_EQ(reg_half(kEnemy, 2), 1u << 4);
  for (u32 s = 4; s < kSlotCount; ++s) present(s, false);
  act(kEnemy, 0, {70, 2, 0, 0});
  EXPECT_EQ(reg_half(kEnemy, 2), 1u);
  // 71 with 100, 50, 50 takes slot 2.
  const u16 hps[] = {100, 50, 50};
  for (u32 s = 0; s < 3; ++s) set_half(record(s) + kHp, hps[s]);
  act(kEnemy, 0, {71, 2, 0, 0});
  EXPECT_EQ(reg_half(kEnemy, 2), 4u);
  // 96 with b2 = b3 finds nothing.
  set_reg_half(kEnemy, 5, 0xFFFF);
  // With all HP bits set, any mask but 0 would match slot 0. The result 0 therefore shows that
  // register 5 was cleared as destination before it was read as mask.
  set_half(record(0) + kHp, 0xFFFF);
  act(kEnemy, 0, {96, 1, 5, 5});
  EXPECT_EQ(reg_half(kEnemy, 5), 0);
}

// Adds whole scripts, reaction flags and the call log for the tests that run an enemy's complete
// turn or the reaction pass.
class BattleAiTurnTest : public BattleAiTest {
 protected:
  // The enemy's scripts at kScript + 0x400 * e (main) and + 0x200 (turn script).
  void scripts(u32 e, std::initializer_list<Ins> main, std::initializer_list<Ins> turn) {
    const auto put = [&](u32 at, std::initializer_list<Ins> ins) {
      for (const Ins& i : ins) {
        for (u32 k = 0; k < 4; ++k) set_byte(at++, i[k]);
      }
    };
    // The main script has 0x200 bytes, 128 instructions, before the turn script starts. Eight
    // enemies fill 0x2000 bytes, which end exactly at kTurnStateBlock.
    put(kScript + 0x400 * e, main);
    put(kScript + 0x400 * e + 0x200, turn);
    set(block(e) + kScriptPtr, kScript + 0x400 * e);
    set(block(e) + kTurnScriptPtr, kScript + 0x400 * e + 0x200);
  }
  // Two bytes of the enemy's four-byte record: byte 1 says that it has a reaction, byte 2 that it
  // was targeted. The pass needs both.
  void reacts(u32 e, bool targeted, bool has_reaction = true) {
    set_byte(kReactions + 4 * e + 1, has_reaction ? 1 : 0);
    set_byte(kReactions + 4 * e + 2, targeted ? 1 : 0);
  }
  std::vector<call_log::Call> calls() const { return kCalls.read(memory); }
};

// Heal itself below half its HP, else strike the party member with the lowest HP.
constexpr const char* kHealer = R"(
  get_own_bit 1
  get_attr16 0 1 1      # vars[0] := own HP
  get_attr16 2 0 1      # vars[2] := own max HP
  set_half 3 2
  div_halves 2 3 2      # vars[2] := max HP / 2
  strike: if_halves_le 2 0
    pick_party_weakest 4 0
    set_field_half 6 4  # targets
    set_field 1 3       # command 3
    set_field 0 1       # type 1: the entry is done
  heal: if_halves_le 0 2
  if_halves_ne 0 2
    get_own_bit 5
    set_field_half 6 5
    set_field 1 9
    set_field 0 1
  always                # a skipped body runs on over end bytes: the end stands in a rule
  end
)";

// Runs an assembled script through the whole turn and checks what the turn does around it: the
// cleared list, the reset event records and the name on the screen.
TEST_F(BattleAiTurnTest, AKitEnemyHealsBelowHalfAndOtherwiseStrikesTheWeakest) {
  constexpr u32 kEnemy = 2, kSlot = 5;
  const auto healer = qel_testkit::battle::assemble_ai_script(kHealer);
  ASSERT_TRUE(healer) << healer.error();
  u32 at = kScript + 0x400 * kEnemy;
  for (const u8 b : healer->bytes) set_byte(at++, b);
  set(block(kEnemy) + kScriptPtr, kScript + 0x400 * kEnemy);
  set_byte(kNameIndices + kEnemy, 12);
  set(kNameTable, 0x80170000);
  set(kMessages + kMessagePixels, 0x80172000);
  // Slot 1 has the lowest HP, so a strike must carry the mask 0x0002.
  const u16 party_hp[] = {300, 120, 500};
  for (u32 s = 0; s < 3; ++s) set_half(record(s) + kHp, party_hp[s]);
  set_half(record(kSlot) + kMaxHp, 1000);
  struct Case {
    u16 hp;
    u8 command;
    u16 targets;
  };
  // Half of 1000 is 500. At exactly 500 both "at most" comparisons hold, and only the "not equal"
  // condition keeps the heal rule from running after the strike. At 499 the strike rule fails and
  // the enemy aims at itself.
  for (const Case& c : {Case{900, 3, 0x0002}, Case{500, 3, 0x0002}, Case{499, 9, 1u << kSlot}}) {
    SCOPED_TRACE(c.hp);
    set_half(record(kSlot) + kHp, c.hp);
    std::memset(memory + kList, 0xEE, kListBytes);  // the turn clears the list first
    set(kLog, 0);
    call(kEnemyTurn, {kSlot});
    EXPECT_EQ(byte(kList), 1);
    EXPECT_EQ(byte(kList + 1), c.command);
    EXPECT_EQ(half(kList + 6), c.targets);
    // The script fills only the first entry, so zeros from byte 8 on show that the 0xEE pattern
    // was cleared.
    for (u32 k = 8; k < kListBytes; ++k) ASSERT_EQ(byte(kList + k), 0) << k;
    // The records' types were 0 after SetUp, so the 255 in all 32 of them is the turn's own doing.
    for (u32 e = 0; e < 32; ++e) EXPECT_EQ(byte(event(e) + kEventType), 255) << e;
    // The name: its text, rendered into the message's pixels, uploaded and shown.
    const std::vector<call_log::Call> expected = {
        {kTagText, {0x80170000, 12, 0, 0, 0}},
        {kTagRender, {kNameText, 0x80172000, 57, 0, 0}},
        {kTagUpload, {kMessages + kMessageRect, 0x80172000, 0, 0, 0}},
    };
    EXPECT_EQ(calls(), expected);
    // 40 is the width SetUp put into kNameWidth for the text double to render.
    EXPECT_EQ(byte(kMessages + kMessageWidth), 40);
    EXPECT_EQ(byte(kMessages + kMessageShown), 1);
    EXPECT_EQ(byte(kUiBlock + kUiNameShown), 1);
  }
}

TEST_F(BattleAiTurnTest, NoNameForAHiddenEnemyOrOneThatHidesIt) {
  scripts(1, {{1, 0, 4, 0}, {0xFF, 0, 0, 0}}, {});
  struct Case {
    u8 hidden;
    u16 protection;
    bool named;
  };
  // The name is withheld for hidden bit 0x80 or protection bit 0x0400. A hidden byte of 0x7F, with
  // every other bit set, still shows it.
  for (const Case& c : {Case{0x80, 0, false}, Case{0, 0x0400, false}, Case{0x7F, 0, true}}) {
    set_hidden(4, c.hidden);
    set_half(record(4) + kProtection, c.protection);
    set_byte(kMessages + kMessageShown, 0);
    set(kLog, 0);
    call(kEnemyTurn, {4});
    EXPECT_EQ(byte(kList), 4);  // the script ran either way
    EXPECT_EQ(byte(kMessages + kMessageShown), c.named ? 1 : 0);
    // A shown name takes three logged calls, text, render and upload; without a name not even the
    // text is fetched.
    EXPECT_EQ(calls().size(), c.named ? 3u : 0u);
  }
  // A script that ends at once writes nothing and still shows the name.
  scripts(1, {{0xFF, 0, 0, 0}}, {});
  set_hidden(4, 0), set_half(record(4) + kProtection, 0);
  call(kEnemyTurn, {4});
  for (u32 k = 0; k < kListBytes; ++k) ASSERT_EQ(byte(kList + k), 0) << k;
  EXPECT_EQ(byte(kMessages + kMessageShown), 1);
}

TEST_F(BattleAiTurnTest, ReactingEnemiesCarryTheIndexOn) {
  // Enemy 1 writes entries 0 and 1; enemy 4 one entry, at index 2 of its cleared list. Enemy 2
  // reacts but was not targeted; enemy 3 is down without the flag; enemy 5 is down with it.
  scripts(1, {}, {{1, 0, 5, 0}, {1, 0, 6, 0}, {0xFF, 0, 0, 0}});
  scripts(2, {}, {{1, 0, 7, 0}, {0xFF, 0, 0, 0}});
  scripts(3, {}, {{1, 0, 8, 0}, {0xFF, 0, 0, 0}});
  scripts(4, {}, {{1, 0, 9, 0}, {0xFF, 0, 0, 0}});
  scripts(5, {}, {{1, 0, 10, 0}, {0xFF, 0, 0, 0}});
  reacts(1, true), reacts(2, false), reacts(3, true), reacts(4, true), reacts(5, true);
  // Slot 6 is enemy 3 and slot 8 enemy 5. Both are down, and the protection bit 0x0800 lets enemy
  // 5 react all the same.
  set_status(6, 0x8000);
  set_status(8, 0x8000);
  set_half(record(8) + kProtection, 0x0800);
  set_byte(kTurnStateBlock + kActorSlot, 1);
  // Set to 1 beforehand, so the 0 in the third word of the logged plays shows that the pass
  // cleared it before the list was played.
  set_byte(kTurnStateBlock + kActionFinished, 1);
  call(kReactionPass);
  const std::vector<call_log::Call> expected = {
      {kTagPlay, {4, 4, 0, 5, 0}},  // entry 0 of enemy 1's list
      {kTagEventScript, {4, 0, 0, 0, 0}},
      {kTagPlay, {7, 7, 0, 0, 0}},  // enemy 4 wrote entry 2, so entry 0 is empty
      {kTagEventScript, {7, 0, 0, 0, 0}},
      {kTagPlay, {8, 8, 0, 0, 0}},
      {kTagEventScript, {8, 0, 0, 0, 0}},
  };
  EXPECT_EQ(calls(), expected);
  // The last list: enemy 5 started at index 3.
  EXPECT_EQ(byte(kList + 8 * 3), 10);
  // The pass makes each reacting enemy the actor for its play and its event script, then puts the
  // earlier actor back.
  EXPECT_EQ(byte(kTurnStateBlock + kActorSlot), 1);
}

TEST_F(BattleAiTurnTest, NoReactionWithoutATargetedEnemyThatHasOne) {
  struct Case {
    bool targeted;
    bool has_reaction;
  };
  scripts(0, {}, {{1, 0, 5, 0}, {0xFF, 0, 0, 0}});
  // Each case leaves out one of the two flags.
  for (const Case& c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.targeted);
    reacts(0, c.targeted, c.has_reaction);
    set(kLog, 0);
    set_byte(kTurnStateBlock + kActorSlot, 2);
    call(kReactionPass);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(byte(kTurnStateBlock + kActorSlot), 2);
  }
}

TEST_F(BattleAiTurnTest, AScriptWithoutAnEndStops) {
  // 256 KiB of actions and no end byte: the run stops after 65,536 instructions.
  constexpr u32 kSteps = 0x10000;
  // The script reaches from kScript over the turn state block, the name width and the log, so none
  // of them can be relied on after this. The argument block and the position cell lie below it and
  // stay intact.
  for (u32 a = kScript; a < kScript + 4 * kSteps; a += 4) {
    set_byte(a, 4), set_byte(a + 1, 2), set_byte(a + 2, 1), set_byte(a + 3, 0);
  }
  set(kPcCell, kScript);
  call(kRunRules, {0, 0});
  // The position stands just behind the last of the 65,536 instructions, so none ran beyond the
  // limit.
  EXPECT_EQ(pc(), kScript + 4 * kSteps);
  EXPECT_EQ(reg_byte(0, 2), 1);
}

// An action of opcode 98 that runs ends the party's attack; one in the body of a rule whose
// condition fails does not run.
TEST_F(BattleAiTest, OpcodeNinetyEightMetInTheRulesIsReported) {
  struct Case {
    const char* name;
    std::vector<std::array<u8, 4>> script;
    u32 met;
  };
  // In the third case a rule that always holds follows the failing one. Skipping runs over 0xFF as
  // well, so without it the run would pass the end byte.
  const Case cases[] = {
      {"an action of opcode 98", {{4, 2, 1, 0}, {98, 0, 0, 0}}, 1},
      {"in a rule that holds", {{0x80, 0, 0, 0}, {98, 0, 0, 0}}, 1},
      {"in a rule that fails", {{0x81, 1, 6, 0}, {98, 0, 0, 0}, {0x80, 0, 0, 0}}, 0},
      {"none", {{4, 2, 1, 0}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    u32 a = kScript;
    for (const auto& i : c.script) {
      for (u32 k = 0; k < 4; ++k) set_byte(a++, i[k]);
    }
    set_byte(a, 0xFF);
    // 0 makes the comparison with 6 in the failing rule come out false.
    set_reg_byte(0, 1, 0);
    set(kPcCell, kScript);
    EXPECT_EQ(call(kRunReaction, {0}), c.met);
    // The position is on the end byte in every case: meeting opcode 98 is reported but does not
    // cut the run short.
    EXPECT_EQ(pc(), a);
  }
}

// Every rule's condition fails: one run's 65,536 instructions are shared by its rule loop, its
// conditions and its skips, so the run stops short of the end byte a loop of its own count would
// reach, and soon.
TEST_F(BattleAiTurnTest, FalseConditionsEndTheRunWithinOneBudget) {
  constexpr u32 kSteps = 0x10000;
  struct Case {
    const char* name;
    u32 rules, body;
  };
  // The first case has 80,000 instructions before its end byte and the second 65,553, so both ends
  // lie beyond the limit. One spends the budget on many short skips, the other on a single long
  // one.
  const Case cases[] = {
      {"false conditions with one-action bodies", 40000, 1},
      {"one false condition before a long body", 1, kSteps + 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    u32 a = kScript;
    const auto put = [&](u8 op, u8 b1, u8 b2) {
      set_byte(a, op), set_byte(a + 1, b1), set_byte(a + 2, b2), set_byte(a + 3, 0);
      a += 4;
    };
    for (u32 r = 0; r < c.rules; ++r) {
      put(0x81, 1, 6);  // byte 1 is 0
      for (u32 b = 0; b < c.body; ++b) put(4, 2, 1);
    }
    put(0xFF, 0, 0);
    set_reg_byte(0, 1, 0);
    set(kPcCell, kScript);
    ASSERT_TRUE(qel_testkit::ends_within([&] { call(kRunRules, {0, 0}); }));
    call(kRunRules, {0, 0});
    // Conditions and skipped instructions count alike, so the position tells how much of the
    // budget was used: all 65,536 steps, however they were divided between testing and skipping.
    EXPECT_EQ(pc(), kScript + 4 * kSteps);
    EXPECT_EQ(reg_byte(0, 2), 0) << "no body ran";
  }
}

}  // namespace
}  // namespace battle_ai_test
