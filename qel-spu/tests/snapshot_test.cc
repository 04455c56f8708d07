/*
 * Checks the snapshot byte format from both ends: written fields must give an exact little-endian
 * byte list and come back from a Reader that asks for them in the same order, as the bytes carry
 * no field tags. Reads that run short or meet a bad value must return an error.
 */
#include "qel_spu/snapshot.h"

#include <gtest/gtest.h>

namespace qel_spu::snapshot {
namespace {

TEST(Snapshot, WriterIsLittleEndianAndReaderReadsItBack) {
  std::vector<std::uint8_t> out;
  Writer w(out);
  w.u8(0xAB);
  w.i16(-2);
  w.u32(0x01020304);
  w.i32(-5);
  w.u64(0x1122334455667788ull);
  w.boolean(true);
  const std::uint8_t raw[] = {9, 8};
  w.bytes(raw);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0xAB, 0xFE, 0xFF, 4,    3,    2,    1,    0xFB,
                                            0xFF, 0xFF, 0xFF, 0x88, 0x77, 0x66, 0x55, 0x44,
                                            0x33, 0x22, 0x11, 1,    9,    8}));
  Reader r(out);
  EXPECT_EQ(*r.u8(), 0xAB);
  EXPECT_EQ(*r.i16(), -2);
  EXPECT_EQ(*r.u32(), 0x01020304u);
  EXPECT_EQ(*r.i32(), -5);
  EXPECT_EQ(*r.u64(), 0x1122334455667788ull);
  EXPECT_EQ(*r.boolean(), true);
  EXPECT_EQ(r.bytes(2)->size(), 2u);
  EXPECT_EQ(r.remaining(), 0u);
}

TEST(Snapshot, ReaderFailsAsTruncatedWithTheBytesItNeededAndRefusesOtherBools) {
  const std::uint8_t data[] = {1, 2, 3};
  Reader r(data);
  const auto v = r.u32();
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().kind, SnapshotError::Kind::Truncated);
  EXPECT_EQ(v.error().needed, 4u);
  EXPECT_EQ(v.error().message(), "truncated SPU snapshot");
  EXPECT_EQ(*r.boolean(), true);  // the failed read took nothing
  // The next byte is 2, which is neither 0 nor 1, so this is an invalid field and not a truncated
  // one.
  const auto b = r.boolean();
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().message(), "invalid SPU snapshot field: bool");
}

}  // namespace
}  // namespace qel_spu::snapshot
