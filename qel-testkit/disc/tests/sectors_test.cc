/*
 * Checks the sector builders by what a reader of the disc relies on: fields at their fixed
 * offsets, checksums that cancel out, and parity that depends on the address in Mode 1 but not in
 * Form 1.
 */
#include "qel_testkit/disc/sectors.h"

#include <gtest/gtest.h>

namespace qel_testkit::disc {
namespace {

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

TEST(Sectors, HeadersSubheadersAndEdc) {
  const Subheader h{.file = 1, .channel = 2, .submode = submode::kData, .coding = 0};
  const RawSector form1 = form1_sector(4500 - 150 + 76, h, pattern(2048, 1));
  EXPECT_EQ(form1[0], 0x00);
  EXPECT_EQ(form1[11], 0x00);
  EXPECT_EQ(form1[5], 0xFF);
  // LBA 4426 is 01:01:01 after the two seconds of lead-in.
  EXPECT_EQ(form1[12], 0x01);
  EXPECT_EQ(form1[13], 0x01);
  EXPECT_EQ(form1[14], 0x01);
  EXPECT_EQ(form1[15], 2);
  EXPECT_EQ(form1[16], 1);
  // Offset 21 is the channel in the second copy of the subheader, four bytes after the first.
  EXPECT_EQ(form1[21], 2);
  // A CRC over bytes followed by their own CRC leaves nothing.
  EXPECT_EQ(edc(std::span(form1).subspan(16, 2060)), 0u);
  EXPECT_EQ(le32(&form1[2072]), edc(std::span(form1).subspan(16, 2056)));

  const RawSector form2 = form2_sector(0, h, pattern(2324, 2));
  // h carries only kData, so the builder must have set this bit itself.
  EXPECT_EQ(form2[18] & submode::kForm2, submode::kForm2);
  EXPECT_EQ(edc(std::span(form2).subspan(16, 2336)), 0u);

  const RawSector mode1 = mode1_sector(0, pattern(2048, 3));
  EXPECT_EQ(mode1[15], 1);
  EXPECT_EQ(edc(std::span(mode1).first(2068)), 0u);
}

TEST(Sectors, ParityDependsOnTheHeaderOnlyInMode1) {
  const auto data = pattern(2048, 4);
  RawSector a = form1_sector(10, {}, data);
  RawSector b = form1_sector(11, {}, data);
  // Only the LBA differs. Form 1 checks from byte 16 on and takes the header as zeros for parity,
  // so the tails match; in Mode 1 the header enters both the checksum and the parity.
  EXPECT_TRUE(std::equal(a.begin() + 2076, a.end(), b.begin() + 2076));
  a = mode1_sector(10, data);
  b = mode1_sector(11, data);
  EXPECT_FALSE(std::equal(a.begin() + 2076, a.end(), b.begin() + 2076));
}

}  // namespace
}  // namespace qel_testkit::disc
