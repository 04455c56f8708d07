// The heap report's pieces as its output routine receives them.
#include "boot_fixture.h"
#include "system/global_addresses.h"

namespace boot_test {
namespace heap_report_test {
namespace {

constexpr u32 kReportOutput = game_globals::console_heap_report_output;
constexpr u32 kTagNames = game_globals::heap_tag_names;
constexpr u32 kClassNames = game_globals::heap_class_names;
constexpr u32 kTagClassNameTables = game_globals::heap_tag_class_name_tables;
constexpr u32 kNames = 0x80003000;

class HeapReport : public BootModule {
 protected:
  void SetUp() override {
    BootModule::SetUp();
    call(kHeapInit);
    set(kReportOutput, kRecordingOutput);
    // Names in console RAM: tags "T0".."T11", classes 33.. "C33".., tag 6's class 5 "F5".
    for (u32 tag = 0; tag < 12; ++tag) set(kTagNames + 4 * tag, text("T" + std::to_string(tag)));
    for (u32 c = 33; c < 52; ++c) {
      set(kClassNames + 4 * (c - 32), text("C" + std::to_string(c)));
    }
    const u32 table = kNames + 0xF00;
    set(table + 4 * 5, text("F5"));
    set(kTagClassNameTables + 4 * 6, table);
  }

  u32 text(const std::string& s) {
    const u32 at = next_name_;
    for (std::size_t i = 0; i <= s.size(); ++i)
      module.memory().base()[at + i] = i < s.size() ? s[i] : 0;
    next_name_ += static_cast<u32>(s.size() + 1);
    return at;
  }

  std::string report(u32 grouping, u32 skip, u32 rows, u32 columns) {
    set(kOutputCount, 0);
    set(kReportColumns, columns);
    call(kPrintReport, grouping, skip, rows);
    const auto* p = module.memory().base() + kOutputText;
    return std::string(reinterpret_cast<const char*>(p), word(kOutputCount));
  }

  u32 alloc(u32 size) { return call(kHeapAlloc, size, 0); }

  u32 next_name_ = kNames;
};

TEST_F(HeapReport, DefaultColumnsShowNumberAddressSizeContentsAndTheFreeTotal) {
  const u32 a = alloc(0x100);
  EXPECT_EQ(a, 0x8006FAF8u);
  const std::string expected =
      "No- ADDR-- SIZE-- CONTENTS\n"
      "  0 06faf8    100 \n"
      "  1 06fc00 18c3f8 C33\n"
      "--- ------ ------ \nFree 18c3f8\n";
  EXPECT_EQ(report(0, 0, 0, 0), expected);
}

TEST_F(HeapReport, EveryColumnButTheFunction) {
  set(game_globals::heap_owner_tag, 6);   // owner tag 6
  set(game_globals::heap_next_class, 5);  // class 5
  alloc(0x40);
  const std::string text = report(1, 0, 1, 0xFFFFFFFF);
  EXPECT_EQ(text,
            "No- MCB--- ADDR-- SIZE-- USER GETADD CONTENTS\n"
            "  0 06faf0 06faf8     40 T6 7ffff8 F5\n"
            "--- ------ ------ ------ ---- \nFree 18c4b8\n");
}

TEST_F(HeapReport, GroupingByTagAndClassJoinsMatchingNeighbours) {
  set(game_globals::heap_owner_tag, 6);
  for (int i = 0; i < 3; ++i) {
    set(game_globals::heap_next_class, 5);
    alloc(0x20);
  }
  set(game_globals::heap_next_class, 7);
  alloc(0x20);
  // The three blocks of tag 6, class 5 form one row numbered by the third.
  EXPECT_EQ(report(2, 0, 0, 0x9),
            "No- SIZE-- \n  2     60 \n  3     20 \n  4 18c460 \n--- ------ \n");
  // Grouping by caller: every allocated block has the same one; the free block's caller 0
  // matches the end sentinel's, which absorbs its row unprinted.
  EXPECT_EQ(report(3, 0, 0, 0x9), "No- SIZE-- \n  3     80 \n--- ------ \n");
}

TEST_F(HeapReport, OnlyAGroupedReportCoalescesFirst) {
  const u32 a = alloc(0x20);
  const u32 b = alloc(0x20);
  alloc(0x20);
  call(kHeapFree, a);
  call(kHeapFree, b);
  EXPECT_EQ(report(0, 0, 2, 0x9), "No- SIZE-- \n  0     20 \n  1     20 \n--- ------ \n");
  EXPECT_EQ(word(game_globals::heap_needs_coalescing), 1u);  // still waiting to coalesce
  EXPECT_EQ(report(1, 0, 1, 0x9), "No- SIZE-- \n  0     48 \n--- ------ \n");
  EXPECT_EQ(word(game_globals::heap_needs_coalescing), 0u);
}

TEST_F(HeapReport, SkipAndRowLimitPickTheRowsTheFreeTotalCoversAll) {
  for (int i = 0; i < 20; ++i) alloc(0x10);
  const std::string text = report(0, 5, 10, 0x8001);
  std::string expected = "No- \n";
  for (int i = 5; i < 15; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "%3d \n", i);
    expected += line;
  }
  expected += "--- \nFree 18c320\n";
  EXPECT_EQ(text, expected);
}

TEST_F(HeapReport, AnEmptyHeapPrintsOnlyTheFrame) {
  set(game_globals::heap_first_block, 0x801FC000);  // the first block is the end sentinel
  EXPECT_EQ(report(0, 0, 0, 0), "No- ADDR-- SIZE-- CONTENTS\n--- ------ ------ \nFree      0\n");
}

TEST_F(HeapReport, ThePiecesReachTheDebugConsoleThroughItsPrintf) {
  alloc(0x100);
  const std::string expected = report(0, 0, 0, 0);
  set(game_globals::console_current, 0x80004000);  // a console is open
  set(game_globals::console_char_output, kRecordingChar);
  for (u32 printf_address : {0x8003700Cu, 0x800379C8u}) {
    set(kReportOutput, printf_address);
    EXPECT_EQ(report(0, 0, 0, 0), expected);
  }
  // Without a console the pieces go nowhere.
  set(game_globals::console_current, 0);
  EXPECT_EQ(report(0, 0, 0, 0), "");
}

TEST_F(HeapReport, TheHostFileWriterOnlyMeasuresThePiece) {
  set(kReportOutput, 0x80032DCC);
  report(0, 0, 0, 0x1);
  EXPECT_EQ(word(kOutputCount), 0u);
  // Six pieces: the header and its end, the one row and its end, the closing and its end.
  std::size_t writes = 0;
  for (const auto& c : imports.calls()) writes += c.name == "debug_break" && c.args.at(0) == 262;
  EXPECT_EQ(writes, 6u);
}

}  // namespace
}  // namespace heap_report_test
}  // namespace boot_test
