/*
 * Checks the script runner's tables and the byte layouts that effect data is assembled into. The
 * handler test resolves addresses through the dispatch map, while the layout tests feed small
 * inputs to the assemblers and compare bytes at computed offsets. The inputs include edge cases:
 * surplus operands, a record number past the end and an empty list.
 */
#include "qel_testkit/worldmap/effect_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dispatch_map_reader.h"

namespace qel_testkit::worldmap {
namespace effect_tables_test {
namespace {

using qel_dispatch_test::Candidate;

// The handler table names, in the operations' order, the script runner's rows of the map: the
// eleven handlers and the three rows whose work the runner does in place.
TEST(EffectTables, TheHandlerTableNamesTheRunnersRowsInOperationOrder) {
  auto map = qel_dispatch_test::read_dispatch_map(QEL_WORLDMAP_TEST_DISPATCH_MAP,
                                                  QEL_WORLDMAP_TEST_STUB_NAMES,
                                                  QEL_WORLDMAP_TEST_DIGEST_GROUPS);
  ASSERT_TRUE(map) << map.error();
  const std::string want[12] = {"worldmap_actor_script_exit_worldmap",
                                "worldmap_actor_script_wait",
                                "worldmap_actor_script_send_actor",
                                "back 1",
                                "back 2",
                                "worldmap_actor_script_start_emitters",
                                "worldmap_actor_script_stop_emitters",
                                "worldmap_actor_script_stop_effects",
                                "worldmap_actor_script_fade_music",
                                "worldmap_actor_script_play_sound",
                                "back 3",
                                "worldmap_actor_script_set_fade"};
  const auto& handlers = effect_tables().handlers;
  for (std::size_t op = 0; op < 12; ++op) {
    SCOPED_TRACE(op);
    // The asserts come before candidates[0] is read: an address the map lacks gives null, and more
    // than one candidate would leave the routine ambiguous.
    const auto* row = map->find(8, handlers[op]);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->candidates.size(), 1u);
    const Candidate& c = row->candidates[0];
    EXPECT_EQ(c.overlay, "worldmap");
    // A row handled in place has no routine to compare, so its answer stands in: operation 3 must
    // hand back 1, which reads "back 1".
    EXPECT_EQ(
        c.action == Candidate::Action::HandBack ? "back " + std::to_string(c.answer) : c.routine,
        want[op]);
  }
}

TEST(EffectTables, ScriptsTakeFourOrEightBytesAnInstruction) {
  const ScriptInstruction script[] = {{ScriptOp::kWait, -3},
                                      {ScriptOp::kSetEmitterPosition, 1, 2, 3},
                                      {ScriptOp::kPlaySound, 0x102, 7, 7},
                                      {ScriptOp::kExit}};
  // Operation and operands are little-endian halfwords, so -3 becomes FD FF. Only the position
  // instruction takes eight bytes; the sound keeps 0x102 as 02 01 and drops both sevens, and the
  // exit is padded to four. That makes 4 + 8 + 4 + 4 = 20 bytes.
  const std::vector<std::uint8_t> want = {1, 0, 0xFD, 0xFF, 4, 0, 1, 0, 2, 0,
                                          3, 0, 9,    0,    2, 1, 0, 0, 0, 0};
  EXPECT_EQ(assemble_script(script), want);
}

TEST(EffectTables, EmitterRecordsAndBillboardListsInTheAreaDatasLayout) {
  EmitterRecord e;
  e.max_particles = 9, e.flags = 0x8C;
  // 511 is the last of the 512 records; 600 lies past them and must be dropped without growing the
  // result.
  const std::pair<std::uint32_t, EmitterRecord> records[] = {{511, e}, {600, e}};
  const auto bytes = emitter_records(records);
  ASSERT_EQ(bytes.size(), 512u * 84);
  EXPECT_EQ(bytes[511 * 84 + 8], 9);
  EXPECT_EQ(bytes[511 * 84 + 79], 0x8C);
  EXPECT_EQ(bytes[510 * 84 + 79], 0) << "the others idle";
  // Bytes 00 10 are the halfword 0x1000, 4096, which stands for a scale of 1 even in a record
  // nobody filled.
  EXPECT_EQ(bytes[510 * 84 + 68], 0x00) << "at scale 1";
  EXPECT_EQ(bytes[510 * 84 + 69], 0x10);

  const auto lists =
      billboard_lists({{3, {{1, 2, 3}, {-4, 5, -6}}}, {200, {}}, {255, {{7, 8, 9}}}});
  // 256 entries of 8 bytes, an offset and a count, make the 2048; the three positions follow at 8
  // bytes each.
  ASSERT_EQ(lists.size(), 2048u + 3 * 8);
  const auto word = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, lists.data() + at, 4);
    return v;
  };
  EXPECT_EQ(word(8 * 3), 2048u);
  EXPECT_EQ(word(8 * 3 + 4), 2u);
  EXPECT_EQ(word(8 * 200), 0u) << "an empty list has no offset";
  // List 3 has two positions, 16 bytes, and the empty list 200 adds none, so list 255 starts at
  // 2048 + 16.
  EXPECT_EQ(word(8 * 255), 2048u + 16);
  EXPECT_EQ(word(8 * 255 + 4), 1u);
  EXPECT_EQ(lists[2048 + 8], 0xFC);
  EXPECT_EQ(lists[2048 + 16 + 4], 9);
}

TEST(EffectTables, ShapesAreSquaresGrowingWithTheirNumber) {
  const auto& t = effect_tables();
  for (std::size_t k = 0; k < EffectTables::kShapes; ++k) {
    SCOPED_TRACE(k);
    // Half the side: shape 3 runs from -12 to 12.
    const auto h = static_cast<std::int16_t>(4 * k);
    EXPECT_EQ(t.shapes[k][0][0], -h);
    EXPECT_EQ(t.shapes[k][3][1], h);
    // Shape 0 has no size, so its texture corners are not checked. For the others 0x0F0F means 15
    // more in both the low and the high byte from corner 0 to corner 3.
    if (k) {
      EXPECT_EQ(t.uvs[k][3] - t.uvs[k][0], 0x0F0F);
    }
  }
}

}  // namespace
}  // namespace effect_tables_test
}  // namespace qel_testkit::worldmap
