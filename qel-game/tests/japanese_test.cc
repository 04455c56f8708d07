/*
 * Checks how the Japanese package is read on a reader's thread, handed over through a one-message
 * channel and kept in a cache for later starts. A track stamp, made from an image's path and file
 * data, finds the stored digest of its contents; those digests, together with the discs present,
 * name the package file. A start that knows the name can load the package without reading the
 * discs again. The fixtures build on each other, from a bare package file to whole starts with a
 * counted reading.
 */
#include "qel_game/japanese.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "disc_fixture.h"
#include "qel_disc/source.h"

namespace qel_game::testing {
namespace {

using boot::cached_japanese;
using boot::DiscPaths;
using boot::japanese_cache;
using boot::JapaneseDiscBeside;
using boot::JapaneseReader;
using boot::store_japanese;
using boot::track_stamp;
using japanese::Channel;
using japanese::Japanese;
using japanese::Result;

// A package with a little of everything, for the cache file.
Japanese sample() {
  Japanese p;
  // The pattern depends only on size and seed, so separate calls give equal packages to compare.
  p.font = kit::pattern(700, 9);
  p.translations.texts = {{0x1234567890ULL, {{1, 2, 0}, 300, 2}}};
  p.translations.entries = {{77, {kit::pattern(260, 2), 4, 1}}};
  p.paired = 1;
  p.entries = 2;
  p.media[1] = {
      {.slot = 1, .english = {5, 1}, .japanese = {6, 9}, .disc = 2, .lba = 1, .sectors = 1}};
  return p;
}

class PackageFile : public ::testing::Test {
 protected:
  TempDir dir;
  // Initialised from dir, which therefore has to be declared first.
  fs::path file = dir / "package";
};

TEST_F(PackageFile, StoredPackageReadsBack) {
  ASSERT_TRUE(store_japanese(file, japanese::encode(sample())));
  EXPECT_EQ(cached_japanese(file), sample());
  // The 32 extra bytes are the SHA-256 digest stored with the payload.
  EXPECT_EQ(read_file(file).size(), 32 + japanese::encode(sample()).size());
}

TEST_F(PackageFile, TamperedOrPaddedFilesAreIgnored) {
  const auto payload = japanese::encode(sample());
  ASSERT_TRUE(store_japanese(file, payload));
  auto bytes = read_file(file);
  bytes.back() ^= 1;
  kit::write_file(file, bytes);
  EXPECT_EQ(cached_japanese(file), std::nullopt);

  // Undoes the flipped bit, so the appended zero is the only thing wrong with the file this time.
  bytes.back() ^= 1;
  bytes.push_back(0);
  kit::write_file(file, bytes);
  EXPECT_EQ(cached_japanese(file), std::nullopt);

  // A byte appended under a digest that covers it: the payload leaves a byte unread.
  auto padded = payload;
  padded.push_back(0);
  ASSERT_TRUE(store_japanese(file, padded));
  EXPECT_EQ(cached_japanese(file), std::nullopt);

  // One byte too short to hold even the digest.
  kit::write_file(file, kit::Bytes(31, 0));
  EXPECT_EQ(cached_japanese(file), std::nullopt);
  EXPECT_EQ(cached_japanese(dir / "missing"), std::nullopt);
}

TEST(JapaneseChannel, CarriesOneMessageAcrossThreads) {
  auto [sender, receiver] = Channel<Result>::make();
  std::thread sending([s = std::move(sender)]() mutable {
    // The pause gives the receiver time to be waiting already when the message comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(s.send(Result(std::unexpected("no font"))));
  });
  auto got = receiver.receive();
  sending.join();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->error(), "no font");
}

TEST(JapaneseChannel, ClosedEnds) {
  {
    // Moving an end into a variable of an inner block destroys it at the closing brace, and that
    // closes the channel from that side.
    auto [sender, receiver] = Channel<Result>::make();
    { auto gone = std::move(sender); }
    auto got = receiver.receive();
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), "receiving on a closed channel");
  }
  auto [sender, receiver] = Channel<Result>::make();
  { auto gone = std::move(receiver); }
  // With nobody left to receive, send reports false instead of blocking.
  EXPECT_FALSE(sender.send(Result(Japanese{})));
}

TEST(TrackStamp, FollowsTheFileAndItsCueSheet) {
  TempDir dir;
  EXPECT_EQ(track_stamp(dir / "missing.bin"), std::nullopt);
  kit::write_file(dir / "a.bin", kit::pattern(4704, 1));
  const auto first = track_stamp(dir / "a.bin");
  ASSERT_TRUE(first.has_value());
  // 64 hex digits, which also serve as a file name in the cache.
  EXPECT_EQ(first->size(), 64u);
  EXPECT_EQ(track_stamp(dir / "a.bin"), first);
  EXPECT_EQ(track_stamp(dir.path() / "." / "a.bin"), first);  // by the canonical path

  // Contents and size stay the same, so the stamp has to follow the modification time. Five
  // seconds is more than a coarse file system clock could swallow.
  fs::last_write_time(dir / "a.bin", fs::last_write_time(dir / "a.bin") + std::chrono::seconds(5));
  const auto touched = track_stamp(dir / "a.bin");
  EXPECT_NE(touched, first);

  kit::write_text(dir / "a.cue", kit::cue_sheet({{"a.bin", {{.number = 1}}}}));
  const auto cue = track_stamp(dir / "a.cue");
  ASSERT_TRUE(cue.has_value());
  EXPECT_NE(cue, touched);
  kit::write_text(dir / "a.cue", kit::cue_sheet({{"a.bin", {{.number = 1}}}}, {.comments = true}));
  EXPECT_NE(track_stamp(dir / "a.cue"), cue);  // only the sheet changed
  kit::write_text(dir / "b.cue", kit::cue_sheet({{"gone.bin", {{.number = 1}}}}));
  // A sheet whose track is missing has no stamp, just like a missing image.
  EXPECT_EQ(track_stamp(dir / "b.cue"), std::nullopt);
}

class CacheKey : public ::testing::Test {
 protected:
  // Pairs a disc number with the image's path and opens it. Each entry owns its source, so the
  // returned list keeps the images open.
  std::vector<JapaneseDiscBeside> open(
      std::initializer_list<std::pair<std::uint32_t, fs::path>> list) {
    std::vector<JapaneseDiscBeside> out;
    for (const auto& [number, path] : list) {
      auto source = qel_disc::source::open_path(path);
      EXPECT_TRUE(source.has_value());
      out.push_back({path, number, std::move(*source)});
    }
    return out;
  }

  Discs discs;
  TempDir images;
  TempDir data;
  fs::path j1 = discs.put(images.path(), "j1.bin", 3);
  fs::path j2 = discs.put(images.path(), "j2.bin", 4);
  // These two files are not created here. The key needs to know only which of the game's discs is
  // given, and takes the digest from the known table.
  DiscPaths one{images / "d1.bin", std::nullopt};
  DiscPaths two{std::nullopt, images / "d2.bin"};
};

TEST_F(CacheKey, HashingOnceStoresTheTrackDigests) {
  auto japanese = open({{1, j1}, {2, j2}});
  // Without leave to hash and with no digest stored yet, no key can be given.
  EXPECT_EQ(japanese_cache(data.path(), one, japanese, false), std::nullopt);
  const auto hashed = japanese_cache(data.path(), one, japanese, true);
  ASSERT_TRUE(hashed.has_value());
  EXPECT_EQ(hashed->parent_path(), data.path() / "cache" / "japanese");
  EXPECT_EQ(hashed->filename().string().size(), 64u);
  // The digest is kept as 32 raw bytes in a file named by the track's stamp.
  const auto stored = read_file(data.path() / "cache/japanese/tracks" / *track_stamp(j1));
  const auto digest = identify::sha256(discs.images.at(3));
  EXPECT_EQ(stored, std::vector<std::uint8_t>(digest.begin(), digest.end()));
  // The stored digest is found by the stamp now, so the same key comes without hashing.
  EXPECT_EQ(japanese_cache(data.path(), one, japanese, false), hashed);
}

TEST_F(CacheKey, RecordsWhichDiscsArePresent) {
  auto both = open({{1, j1}, {2, j2}});
  // Hashes both images once, so that the calls below can do without.
  ASSERT_TRUE(japanese_cache(data.path(), one, both, true));
  const auto key_one = japanese_cache(data.path(), one, both, false);
  const auto key_two = japanese_cache(data.path(), two, both, false);
  ASSERT_TRUE(key_one && key_two);
  EXPECT_NE(key_one, key_two);
  auto only_second = open({{2, j2}});
  const auto key_j2 = japanese_cache(data.path(), one, only_second, false);
  ASSERT_TRUE(key_j2);
  EXPECT_NE(key_j2, key_one);

  // The key of Japanese disc 2 alone: byte 0 stands for the missing disc 1.
  std::vector<std::uint8_t> text;
  // The key text is 96 bytes: a label of 22, the SHA-1 of the game's disc 1 in 20, 20 zeros for
  // its absent disc 2, the byte 0 for Japanese disc 1, then the byte 2 and the 32-byte SHA-256 of
  // Japanese disc 2. The loop over a string_view leaves out the terminating zero.
  for (char c : std::string_view("QEL Japanese package 1"))
    text.push_back(static_cast<std::uint8_t>(c));
  const auto track = identify::KnownDisc{identify::KnownDisc::kDisc1}.track_sha1();
  text.insert(text.end(), track->begin(), track->end());
  text.insert(text.end(), 20, 0);
  text.push_back(0);
  text.push_back(2);
  const auto digest = identify::sha256(discs.images.at(4));
  text.insert(text.end(), digest.begin(), digest.end());
  EXPECT_EQ(key_j2->filename().string(), boot::hex_digest(identify::sha256(text)));
}

// The reader as the boot runs it over two starts, with a reading that counts its calls.
class ReaderStarts : public CacheKey {
 protected:
  struct Start {
    // The package path known before the reader ran; empty when the image had no stored digest for
    // its stamp.
    std::optional<fs::path> cache;
    Result result;
  };

  Start start() {
    auto japanese = open({{1, j1}});
    // Gives no folder, so the data directory set by env decides, and allows no hashing, so a first
    // start gets nothing.
    auto cache = japanese_cache(one, japanese, false);
    auto [sender, receiver] = Channel<Result>::make();
    JapaneseReader::Inputs inputs{std::move(sender), {{1, j1}}, cache, one, reading()};
    auto reader = JapaneseReader::start(std::move(inputs));
    EXPECT_TRUE(reader.has_value());
    // Receives before joining, as the game would; the reader may still be storing the package at
    // that moment.
    auto got = receiver.receive();
    (*reader)->join();
    EXPECT_TRUE(got.has_value());
    return {cache, got ? std::move(*got) : Result(std::unexpected("closed"))};
  }

  japanese::Hooks::Read reading() {
    return [this](japanese::Hooks::Sources game, japanese::Hooks::Sources jp) -> Result {
      reads += 1;
      // Disc numbers start at 1 and the arrays at 0: disc 1 lies at index 0, and the absent disc 2
      // is a null pointer.
      EXPECT_NE(game[0], nullptr);
      EXPECT_EQ(game[1], nullptr);
      EXPECT_NE(jp[0], nullptr);
      EXPECT_EQ(jp[1], nullptr);
      return sample();
    };
  }

  // Needs data from the base class, which is built earlier and destroyed later, so the variable is
  // restored before the folder goes.
  DataDirectory env{data.path()};
  // Unlike in the base fixture this image must exist, since the reader opens the game's disc as
  // well.
  fs::path d1 = discs.put(images.path(), "d1.bin", 1);
  // Atomic because the reading adds to it from the reader's thread.
  std::atomic<int> reads = 0;
};

TEST_F(ReaderStarts, SecondStartFindsThePackage) {
  const Start first = start();
  EXPECT_EQ(first.cache, std::nullopt);
  EXPECT_EQ(first.result, sample());
  EXPECT_EQ(reads, 1);
  const Start second = start();
  ASSERT_TRUE(second.cache.has_value());
  EXPECT_TRUE(fs::exists(*second.cache));
  EXPECT_EQ(second.result, sample());
  EXPECT_EQ(reads, 1);  // the discs were not read again

  // A touched image keeps its content but loses its stamp: read again, same package file.
  fs::last_write_time(j1, fs::last_write_time(j1) + std::chrono::seconds(5));
  const Start third = start();
  // The new stamp has no digest stored, so no path is known until the image has been hashed again.
  EXPECT_EQ(third.cache, std::nullopt);
  EXPECT_EQ(reads, 2);
  const Start fourth = start();
  // The path depends on the contents and not on the stamp, so it is the same one as before.
  EXPECT_EQ(fourth.cache, second.cache);
  EXPECT_EQ(reads, 2);
}

TEST_F(ReaderStarts, AlteredPackageIsRebuiltUnderTheSameName) {
  start();
  const Start found = start();
  ASSERT_TRUE(found.cache.has_value());
  auto bytes = read_file(*found.cache);
  bytes.back() ^= 0x55;
  kit::write_file(*found.cache, bytes);
  const Start rebuilt = start();
  EXPECT_EQ(rebuilt.cache, found.cache);
  EXPECT_EQ(rebuilt.result, sample());
  // One reading for the first start and one for the rebuild; the start in between used the cache.
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(cached_japanese(*found.cache), sample());
}

TEST_F(ReaderStarts, APackageOverTheLimitIsSentButNeverStored) {
  // A font that brings the encoded package to exactly the limit, then to one byte over it.
  Japanese at_limit = sample();
  // First brings the font near its final size, then adds the exact gap between the encoded size
  // and the limit.
  at_limit.font.resize(boot::kPackageLimit - 1000);
  at_limit.font.resize(at_limit.font.size() + boot::kPackageLimit -
                       japanese::encode(at_limit).size());
  ASSERT_EQ(japanese::encode(at_limit).size(), boot::kPackageLimit);
  Japanese over = at_limit;
  over.font.push_back(1);
  ASSERT_EQ(japanese::encode(over).size(), boot::kPackageLimit + 1);
  // Over it first: then nothing at all lies in the cache folder.
  for (const auto& [package, stored] : {std::pair{&over, false}, {&at_limit, true}}) {
    auto [sender, receiver] = Channel<Result>::make();
    // Runs in the test's own thread, so the result waits in the channel until it is received
    // below.
    boot::read_japanese(
        {std::move(sender), {{1, j1}}, std::nullopt, one, [&](auto, auto) -> Result {
           return *package;
         }});
    auto got = receiver.receive();
    ASSERT_TRUE(got && *got);
    EXPECT_EQ((*got)->font.size(), package->font.size()) << "the game has it all the same";
    EXPECT_EQ(fs::exists(data.path() / "cache" / "japanese"), stored) << package->font.size();
    if (!stored) continue;
    auto japanese = open({{1, j1}});
    const auto cache = japanese_cache(one, japanese, false);
    ASSERT_TRUE(cache.has_value());
    // The limit applies to the encoded package; the 32-byte digest comes on top.
    EXPECT_EQ(fs::file_size(*cache), 32 + boot::kPackageLimit);
  }
}

TEST_F(ReaderStarts, FailuresAreSentAndNotStored) {
  auto [sender, receiver] = Channel<Result>::make();
  boot::read_japanese(
      {std::move(sender), {{1, images / "gone.bin"}}, std::nullopt, one, reading()});
  auto got = receiver.receive();
  // The message arrived, and it carries an error. These are two separate levels of the result.
  ASSERT_TRUE(got && !*got);
  EXPECT_FALSE(got->error().empty());
  // Opening the missing image fails before the reading is ever called.
  EXPECT_EQ(reads, 0);

  auto [s2, r2] = Channel<Result>::make();
  boot::read_japanese({std::move(s2), {{1, j1}}, std::nullopt, one, [](auto, auto) -> Result {
                         return std::unexpected("no Japanese font");
                       }});
  auto failed = r2.receive();
  ASSERT_TRUE(failed && !*failed);
  EXPECT_EQ(failed->error(), "no Japanese font");
  // Neither failure left a cache folder behind.
  EXPECT_FALSE(fs::exists(data.path() / "cache" / "japanese"));

  // Nobody waits any more: the package is still stored for the next start.
  auto [s3, r3] = Channel<Result>::make();
  { auto gone = std::move(r3); }
  boot::read_japanese({std::move(s3), {{1, j1}}, std::nullopt, one, reading()});
  auto japanese = open({{1, j1}});
  const auto cache = japanese_cache(one, japanese, false);
  ASSERT_TRUE(cache.has_value());
  EXPECT_EQ(cached_japanese(*cache), sample());
}

}  // namespace
}  // namespace qel_game::testing
