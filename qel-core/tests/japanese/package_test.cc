/*
 * Pins the exact bytes written for one substitution, so a change to field order or integer coding
 * fails here.
 */
#include "qel_core/japanese/package.h"

#include <gtest/gtest.h>

namespace qel_core::japanese {
namespace {

// The values cover several lengths: 300 takes FB and two bytes, 200 a single byte. Signed members
// are folded first, so -2 becomes 3 and 70000 becomes 140000, which needs FC and four bytes.
TEST(JapanesePackageEncoding, SubstitutionHasTheCompactForm) {
  qel_disc::varint::Writer out;
  encode(out, Substitution{.slot = 300,
                           .english = {1000, -2},
                           .japanese = {200, 70000},
                           .disc = 2,
                           .lba = 5,
                           .sectors = 9});
  const std::vector<std::uint8_t> expected{0xFB, 0x2C, 0x01, 0xFB, 0xE8, 0x03, 0x03, 0xC8, 0xFC,
                                           0xE0, 0x22, 0x02, 0x00, 0x02, 0x05, 0x09};
  EXPECT_EQ(out.out, expected);
}

}  // namespace
}  // namespace qel_core::japanese
