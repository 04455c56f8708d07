/*
 * Checks golden_difference() in three cases: matching traces, traces that part, and a golden file
 * that cannot be read. Each test works in its own TempDir, so a file left by one cannot affect
 * another.
 */
#include "qel_testkit/files.h"

#include <gtest/gtest.h>

#include "qel_testkit/temp_dir.h"

namespace qel_testkit {
namespace {

TEST(GoldenDifference, AgreementSaysNothingAndWritesNothing) {
  TempDir dir;
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // comparison reads it.
  std::ofstream(dir / "golden.txt") << "0 a\n1 b\n";
  EXPECT_FALSE(golden_difference("0 a\n1 b\n", dir / "golden.txt", dir / "actual.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "actual.txt"));
}

TEST(GoldenDifference, ADifferenceNamesTheFirstLinesThatPartAndKeepsTheTrace) {
  TempDir dir;
  std::ofstream(dir / "golden.txt") << "0 a\n1 b\n2 c\n";
  const auto d = golden_difference("0 a\n1 x\n2 c\n", dir / "golden.txt", dir / "actual.txt");
  ASSERT_TRUE(d);
  EXPECT_EQ(*d,
            "the trace leaves the golden one at\n  golden: 1 b\n  actual: 1 x\n(the whole "
            "trace is in " +
                (dir / "actual.txt").string() + ")");
  EXPECT_EQ(read_text(dir / "actual.txt"), "0 a\n1 x\n2 c\n");
  // A trace that stops early parts where the golden one goes on.
  const auto shorter = golden_difference("0 a\n", dir / "golden.txt", dir / "actual.txt");
  ASSERT_TRUE(shorter);
  // The shorter trace has no second line, so the message shows an empty actual line against "1 b".
  EXPECT_NE(shorter->find("golden: 1 b\n  actual: \n"), std::string::npos) << *shorter;
}

TEST(GoldenDifference, AnUnreadableGoldenFileIsSaid) {
  TempDir dir;
  const auto d = golden_difference("0 a\n", dir / "missing.txt", dir / "actual.txt");
  ASSERT_TRUE(d);
  EXPECT_EQ(*d, "cannot read " + (dir / "missing.txt").string());
}

}  // namespace
}  // namespace qel_testkit
