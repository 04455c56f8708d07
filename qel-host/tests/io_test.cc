/*
 * Runs IoStream against real files in a temporary folder: a write, flush and close, a read back in
 * pieces, then failures of opening, reading, flushing and using a closed stream. Reads and writes
 * answer with a byte count, so after a zero it is status() that tells the end of the file from an
 * error. Opening, flushing and closing carry an error text, which the tests compare word for word.
 */
#include "qel_host/io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "qel_host/sdl.h"
#include "qel_testkit/temp_dir.h"

namespace qel_host::sdl {
namespace {

std::vector<std::uint8_t> counting(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  // The k / 251 term keeps the pattern from repeating every 256 bytes. Without it, full pieces of
  // 8192 bytes would be identical and a swapped or repeated one would pass; with it, byte 8192 is
  // 32 while byte 0 is 0.
  for (std::size_t k = 0; k < count; k++) bytes[k] = static_cast<std::uint8_t>(k * 7 + k / 251);
  return bytes;
}

TEST(IoStream, WrittenBytesComeBackInPiecesUntilTheEndOfTheFile) {
  qel_testkit::TempDir dir;
  const std::string path = (dir.path() / "backup.bin").string();
  const std::vector<std::uint8_t> bytes = counting(20'000);
  {
    auto out = IoStream::from_file(path, "wb");
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->write(bytes), bytes.size());
    EXPECT_EQ(out->status(), IoStatus::Ready);
    ASSERT_TRUE(out->flush());
    ASSERT_TRUE(out->close());
  }
  auto in = IoStream::from_file(path, "rb");
  ASSERT_TRUE(in) << in.error();
  std::vector<std::uint8_t> back;
  std::vector<std::size_t> pieces;
  std::uint8_t piece[8192];
  for (std::size_t got; (got = in->read(piece)) > 0;) {
    pieces.push_back(got);
    EXPECT_EQ(in->status(), IoStatus::Ready);
    back.insert(back.end(), piece, piece + got);
  }
  EXPECT_EQ(in->status(), IoStatus::Eof);
  // 20000 - 2 * 8192 = 3616, so the last piece is short yet still Ready; the end shows on the
  // further read that gives 0.
  EXPECT_EQ(pieces, (std::vector<std::size_t>{8192, 8192, 3616}));
  EXPECT_EQ(back, bytes);
  EXPECT_TRUE(in->close());
}

TEST(IoStream, AReadThatFailsTellsAnErrorNotTheEnd) {
  qel_testkit::TempDir dir;
  // The system opens a folder for reading but cannot read it.
  auto in = IoStream::from_file(dir.path().string(), "rb");
  ASSERT_TRUE(in) << in.error();
  std::uint8_t piece[16];
  EXPECT_EQ(in->read(piece), 0u);
  EXPECT_EQ(in->status(), IoStatus::Error);
  EXPECT_EQ(error(), "Error reading from datastream");
}

TEST(IoStream, WhatCannotBeOpenedSaysWhy) {
  qel_testkit::TempDir dir;
  const std::string missing = (dir.path() / "missing.mcr").string();
  EXPECT_EQ(IoStream::from_file(missing, "rb").error(), "Couldn't open " + missing);
  // Here nothing hands out content URIs, so the system finds no such file.
  const std::string uri = "content://com.android.externalstorage.documents/document/x";
  EXPECT_EQ(IoStream::from_file(uri, "rb").error(), "Couldn't open " + uri);
  // The explicit length 9 keeps the NUL at index 4 in the string; a plain literal would end there
  // as "card".
  const std::string nul("card\0.mcr", 9);
  EXPECT_EQ(IoStream::from_file(nul, "rb").error(), "the path holds a NUL character at position 4");
  EXPECT_EQ(nul_in_path("card.mcr"), std::nullopt);
}

TEST(IoStream, AFlushThatFindsNoRoomFails) {
  // Linux's /dev/full opens normally but has no space for data, so the 100 buffered bytes fail at
  // the flush and not at the write.
  auto out = IoStream::from_file("/dev/full", "wb");
  ASSERT_TRUE(out) << out.error();
  const std::vector<std::uint8_t> bytes = counting(100);
  EXPECT_EQ(out->write(bytes), bytes.size()) << "the bytes wait in the stream's buffer";
  EXPECT_EQ(out->flush().error(), "Error writing to datastream");
  EXPECT_EQ(out->status(), IoStatus::Error);
}

TEST(IoStream, AClosedStreamAnswersNothing) {
  qel_testkit::TempDir dir;
  auto out = IoStream::from_file((dir.path() / "x").string(), "wb");
  ASSERT_TRUE(out) << out.error();
  ASSERT_TRUE(out->close());
  std::uint8_t piece[4]{};
  EXPECT_EQ(out->write(piece), 0u);
  EXPECT_EQ(out->status(), IoStatus::Error);
  EXPECT_EQ(out->read(piece), 0u);
  EXPECT_EQ(out->close().error(), "the stream is closed");
  EXPECT_EQ(out->flush().error(), "the stream is closed");
}

}  // namespace
}  // namespace qel_host::sdl
