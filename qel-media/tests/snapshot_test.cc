/*
 * Checks the snapshot format from both sides: the reader accepts a header, fields are then read in
 * the order they were written, and finish demands that nothing is left over. Errors come back as
 * values with exact messages.
 */
#include "qel_media/snapshot.h"

#include <gtest/gtest.h>

#include <vector>

namespace qel_media::snapshot {
namespace {

std::vector<std::uint8_t> blob(std::initializer_list<std::uint8_t> bytes) { return bytes; }

TEST(Snapshot, HeaderChecksInOrder) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  // The tag is checked before the version, so a wrong tag is reported even when the version is
  // right.
  const Case cases[] = {
      {blob({'T', 'E', 'S'}), "snapshot belongs to another device"},
      {blob({'T', 'E', 'S', 'U', 1}), "snapshot belongs to another device"},
      {blob({'T', 'E', 'S', 'T'}), "snapshot is truncated"},
      {blob({'T', 'E', 'S', 'T', 2}), "unsupported snapshot version 2, expected 1"},
      {blob({'T', 'E', 'S', 'T', 200, 0}), "unsupported snapshot version 200, expected 1"},
  };
  for (const Case& c : cases) {
    auto reader = Reader::open(c.bytes, "TEST", 1);
    ASSERT_FALSE(reader.has_value());
    EXPECT_EQ(reader.error().message, c.message);
  }
}

TEST(Snapshot, WriterAndReaderAgree) {
  Writer w("TEST", 1);
  w.u8(0xAB);
  w.i16(-2);
  w.u32(0x12345678);
  w.boolean(true);
  const std::uint8_t raw[] = {9, 8, 7};
  w.bytes(raw);
  const auto bytes = std::move(w).finish();
  // Numbers are little-endian, so -2 is FE FF. Raw bytes carry no length, so the reader has to
  // know it.
  EXPECT_EQ(bytes,
            blob({'T', 'E', 'S', 'T', 1, 0xAB, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 1, 9, 8, 7}));

  auto r = Reader::open(bytes, "TEST", 1);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r->u8(), 0xAB);
  EXPECT_EQ(*r->i16(), -2);
  EXPECT_EQ(*r->u32(), 0x12345678u);
  EXPECT_TRUE(*r->boolean());
  EXPECT_EQ(r->bytes(3)->size(), 3u);
  EXPECT_TRUE(r->finish().has_value());
  EXPECT_EQ(r->u8().error().message, "snapshot is truncated");
}

TEST(Snapshot, ShortFieldsAndBadBools) {
  const auto bytes = blob({'T', 'E', 'S', 'T', 1, 2, 0, 0, 0});
  auto r = Reader::open(bytes, "TEST", 1);
  ASSERT_TRUE(r.has_value());
  // The bad value 2 is still consumed. That leaves three bytes, too few for a u32, and the failed
  // read does not use them up, so finish finds them trailing.
  EXPECT_EQ(r->boolean().error().message, "snapshot field bool is out of range");
  EXPECT_EQ(r->u32().error().message, "snapshot is truncated");
  EXPECT_EQ(r->finish().error().message, "snapshot has trailing bytes");
  EXPECT_EQ(SnapshotError::out_of_range("mdec phase").message,
            "snapshot field mdec phase is out of range");
}

}  // namespace
}  // namespace qel_media::snapshot
