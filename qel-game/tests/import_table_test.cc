/*
 * Pins the import name table to its order and to chosen positions, so that a name added, removed
 * or moved shows up here.
 */
#include <gtest/gtest.h>

#include "qel_game/native.h"

namespace qel_game::native {
namespace {

TEST(ImportTable, IndexOrderIsTheByteWiseOrderOfTheNames) {
  ASSERT_EQ(kImportNames.size(), 66u);
  // Starts at 1 to compare neighbours; strict less-than also rules out duplicates.
  for (std::size_t i = 1; i < kImportNames.size(); ++i) {
    EXPECT_LT(kImportNames[i - 1], kImportNames[i]) << "at index " << i;
  }
}

TEST(ImportTable, KnownIndices) {
  struct Case {
    std::size_t index;
    std::string_view name;
  };
  const Case cases[] = {{0, "actor_view"}, {2, "bad_call"},      {17, "cd_command"},
                        {28, "gpu_gp0"},   {40, "missing"},      {47, "present"},
                        {53, "restart"},   {61, "spu_transfer"}, {63, "task_switch"},
                        {65, "yield"}};
  for (const auto& c : cases) {
    EXPECT_EQ(kImportNames[c.index], c.name);
  }
  // The named constants must agree with the table's positions.
  EXPECT_EQ(kImportNames[QEL_IMPORT_YIELD], "yield");
  EXPECT_EQ(kImportNames[QEL_IMPORT_RESTART], "restart");
  EXPECT_EQ(kImportNames[QEL_IMPORT_TASK_SWITCH], "task_switch");
}

}  // namespace
}  // namespace qel_game::native
