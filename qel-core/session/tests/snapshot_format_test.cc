// The save-state primitives: memory runs, reader limits, the seal and the identity record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "qel_core/session/snapshot.h"

namespace qel_core::snapshot {
namespace {

// A record is the region's size as a 32-bit word, then runs. A run is headed by a word whose top
// bit marks zeros and whose low 31 bits give the length; a literal run's bytes follow its word, a
// zero run has none.
std::vector<std::uint8_t> record_of(const std::vector<std::uint8_t>& region) {
  std::vector<std::uint8_t> out;
  Writer w(out);
  w.memory(region);
  return out;
}

// The limit is the largest region size accepted. The reader must also stop exactly at the end of
// the record, so bytes written but not consumed fail here.
std::vector<std::uint8_t> read_back(const std::vector<std::uint8_t>& record, std::uint32_t limit) {
  Reader r(record);
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(r.memory_limit(limit, out));
  EXPECT_EQ(r.remaining(), 0u);
  return out;
}

TEST(MemoryRecord, AllZeroRegionIsItsSizeAndOneZeroRun) {
  const auto record = record_of(std::vector<std::uint8_t>(0x200000, 0));
  EXPECT_EQ(record.size(), 8u);
  EXPECT_EQ(read_back(record, 0x200000), std::vector<std::uint8_t>(0x200000, 0));
}

TEST(MemoryRecord, ShortZeroStretchesStayLiteral) {
  std::vector<std::uint8_t> region(1000, 0);
  for (std::size_t i = 0; i < region.size(); i += 15) region[i] = 1;  // zero stretches of 14
  // The ones at 0, 15, up to 990 leave stretches of 14 and a last one of 9, all below the 16 that
  // make a zero run, so the record is 4 + 4 + 1000 = 1008 bytes.
  const auto record = record_of(region);
  EXPECT_EQ(record.size(), 4 + 4 + region.size());
  EXPECT_EQ(record[4] | record[5] << 8, 1000);
  EXPECT_EQ(read_back(record, 1000), region);
}

TEST(MemoryRecord, EveryStretchOfSixteenZerosIsOneZeroRun) {
  struct Case {
    std::size_t zeros_at;
    std::size_t zeros;
    std::size_t expected_runs;  // literal, zero, literal
  };
  // Sizes by case: 16 zeros at 5 give 4 + 12 + 284 = 300 bytes, 15 zeros stay literal for 4 + 4 +
  // 300 = 308, 200 zeros give 4 + 12 + 100 = 116, and 40 zeros at the very start need no literal
  // run before them, so 4 + 8 + 260 = 272.
  for (const Case c : {Case{5, 16, 3}, Case{3, 15, 1}, Case{1, 200, 3}, Case{0, 40, 2}}) {
    std::vector<std::uint8_t> region(300, 0xAB);
    std::fill_n(region.begin() + static_cast<std::ptrdiff_t>(c.zeros_at), c.zeros, 0);
    const auto record = record_of(region);
    EXPECT_EQ(read_back(record, 300), region);
    const std::size_t literal = region.size() - (c.expected_runs == 1 ? 0 : c.zeros);
    EXPECT_EQ(record.size(), 4 + 4 * c.expected_runs + literal) << c.zeros_at << " " << c.zeros;
  }
}

TEST(MemoryRecord, SeededRandomRegionsRoundTrip) {
  // The fixed seed gives the same regions on each run, so a failing round can be reproduced. Sizes
  // go from 0 to 2999, within the limit given to read_back.
  std::mt19937 random(19);
  for (int round = 0; round < 200; round++) {
    std::vector<std::uint8_t> region(random() % 3000);
    for (std::size_t i = 0; i < region.size();) {
      const std::size_t n = std::min<std::size_t>(region.size() - i, random() % 80);
      const bool zero = random() % 2 == 0;
      for (std::size_t k = 0; k < n; k++) region[i + k] = zero ? 0 : random() % 4;
      // A drawn length of 0 skips one byte, which keeps its initial zero, so the loop advances on
      // each pass.
      i += n == 0 ? 1 : n;
    }
    const auto record = record_of(region);
    EXPECT_EQ(read_back(record, 3000), region) << round;
  }
}

TEST(MemoryRecord, ReaderRefusesBadRuns) {
  struct Case {
    std::vector<std::uint32_t> words;
    std::uint32_t limit;
    const char* message;
  };
  // In order: a zero run of length 0, a zero run of 17 in a region of 16, a literal run of length
  // 0, a size one above the limit, a literal run of 8 with 4 bytes behind it, and a size with no
  // run at all.
  const std::vector<Case> cases = {
      {{16, 0x80000000}, 16, "bad snapshot: invalid memory run"},
      {{16, 0x80000011}, 16, "bad snapshot: invalid memory run"},
      {{16, 0}, 16, "bad snapshot: invalid memory run"},
      {{17}, 16, "bad snapshot: memory size exceeds limit"},
      {{16, 8, 1}, 16, "bad snapshot: truncated"},
      {{16}, 16, "bad snapshot: truncated"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes;
    Writer w(bytes);
    for (const std::uint32_t v : c.words) w.u32(v);
    Reader r(bytes);
    std::vector<std::uint8_t> out;
    const auto read = r.memory_limit(c.limit, out);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message(), c.message);
  }
}

TEST(Reader, CountIsBoundedByItsLimitAndTheBytesLeft) {
  std::vector<std::uint8_t> bytes;
  Writer w(bytes);
  w.u32(3);
  for (int k = 0; k < 6; k++) w.u32(k);
  // Three items of 8 bytes need 24, exactly the six words left after the count. The second call
  // fails on 3 > 2, the third on 3 * 9 = 27 > 24. Fresh readers are used because reading the count
  // moves the position.
  EXPECT_EQ(*Reader(bytes).count(8, 3), 3u);
  EXPECT_FALSE(Reader(bytes).count(8, 2));
  EXPECT_FALSE(Reader(bytes).count(9, 10));
}

TEST(Writer, SectionPatchesItsLength) {
  std::vector<std::uint8_t> bytes;
  Writer w(bytes);
  w.u32(7);
  w.section([](std::vector<std::uint8_t>& out) { out.insert(out.end(), {1, 2, 3}); });
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{7, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3}));
}

TEST(Seal, SizeLimitsAndChecksum) {
  EXPECT_EQ(checked(std::vector<std::uint8_t>(31, 0)).error().message(),
            "bad snapshot: state size 31 bytes, outside 32 bytes to 64 MiB");
  // Exactly 32 bytes: the digest of nothing.
  const auto empty = seal({});
  ASSERT_EQ(empty.size(), 32u);
  EXPECT_TRUE(checked(empty));
  // A state of kMaxState bytes passes the size check and fails later, on the checksum; one byte
  // more is refused for its size.
  std::vector<std::uint8_t> largest(kMaxState, 0);
  EXPECT_EQ(checked(largest).error().message(), "bad snapshot: checksum");
  largest.push_back(0);
  EXPECT_EQ(checked(largest).error().message(),
            "bad snapshot: state size 67108865 bytes, outside 32 bytes to 64 MiB");
  auto sealed = seal({1, 2, 3, 4, 5});
  for (std::size_t i = 0; i < 5; i++) {
    auto flipped = sealed;
    flipped[i] ^= 0x10;
    EXPECT_EQ(checked(flipped).error().message(), "bad snapshot: checksum");
  }
}

TEST(Seal, TrailerIsTheDigestThatSha256sumComputes) {
  std::vector<std::uint8_t> content(5000);
  for (std::size_t i = 0; i < content.size(); i++) content[i] = static_cast<std::uint8_t>(i * 7);
  const auto sealed = seal(content);
  const std::string path = ::testing::TempDir() + "qel_seal_content.bin";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before sha256sum opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()),
             static_cast<std::streamsize>(content.size()));
  FILE* pipe = popen(("sha256sum " + path).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[128] = {};
  ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
  pclose(pipe);
  std::string hex;
  for (std::size_t i = content.size(); i < sealed.size(); i++) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", sealed[i]);
    hex += b;
  }
  EXPECT_EQ(std::string(line, 64), hex);
  std::remove(path.c_str());
}

TEST(Header, MagicAndVersion) {
  std::vector<std::uint8_t> bytes;
  Writer w(bytes);
  write_header(w);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 7), "QELSNAP");
  EXPECT_EQ(bytes[7], 0);
  Reader whole(bytes);
  EXPECT_TRUE(read_header(whole));
  // Too few bytes for the magic count as a wrong magic. The ten bytes further down hold it whole
  // with part of the version, so they are truncated instead.
  auto short_magic = std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 7);
  Reader r7(short_magic);
  EXPECT_EQ(read_header(r7).error().message(), "bad snapshot: magic");
  auto no_version = std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10);
  Reader r10(no_version);
  EXPECT_EQ(read_header(r10).error().message(), "bad snapshot: truncated");
}

TEST(Identity, CompactJsonInItsOwnOrderAndTolerantReading) {
  const StateIdentity id{"m\"1", "d", {"translations en", "japanese 2"}};
  const std::string json = identity_json(id);
  EXPECT_EQ(json, R"({"module":"m\"1","disc":"d","packages":["translations en","japanese 2"]})");
  const auto back = read_identity(json);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->module, id.module);
  EXPECT_EQ(back->packages, id.packages);
  EXPECT_TRUE(read_identity(R"( {"packages":[], "disc":"d" ,"module":"m"} )"));
  // Refused here are a missing key, an unknown key, a repeated key, a number where a string
  // belongs, and text that is not an object.
  for (const char* bad :
       {R"({"module":"m","disc":"d"})", R"({"module":"m","disc":"d","packages":[],"extra":1})",
        R"({"module":"m","module":"m","disc":"d","packages":[]})",
        R"({"module":1,"disc":"d","packages":[]})", R"({"module":"m","disc":"d","packages":[1]})",
        R"([])", ""}) {
    const auto refused = read_identity(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_TRUE(refused.error().message().starts_with("bad snapshot: identity: ")) << bad;
  }
}

TEST(Identity, DifferenceSentences) {
  const StateIdentity running{"m", "d", {"translations en", "japanese 1"}};
  struct Case {
    StateIdentity saved;
    std::optional<std::string> difference;
  };
  // No value means the state may load. Differences in module and disc are joined with a semicolon;
  // in that last case the absent Japanese package adds no clause.
  const std::vector<Case> cases = {
      {{"m", "d", {"translations en", "japanese 1"}}, std::nullopt},
      // A state saved without the Japanese package loads where it is installed.
      {{"m", "d", {"translations en"}}, std::nullopt},
      {{"m", "d", {"translations en", "japanese 2"}},
       "the state's packages are [\"translations en\", \"japanese 2\"], this session's are "
       "[\"translations en\", \"japanese 1\"]"},
      {{"n", "e", {"translations en"}},
       "the state's game module is \"n\", this session's is \"m\"; the state's disc is \"e\", "
       "this session's is \"d\""},
  };
  for (const Case& c : cases) EXPECT_EQ(difference(running, c.saved), c.difference);
  // The reverse: saved with Japanese, running without.
  EXPECT_EQ(difference({"m", "d", {"translations en"}}, running),
            "the state's packages are [\"translations en\", \"japanese 1\"], this session's are "
            "[\"translations en\"]");
}

}  // namespace
}  // namespace qel_core::snapshot
