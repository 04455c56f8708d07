/*
 * Checks which files of an English disc are replaced by Japanese ones, and where the replacements
 * are placed. Each test builds disc images in memory, opens them and passes them to substitutions,
 * together with a catalogue of the Japanese movies' signatures. Movies are matched by picture hash
 * and length, sound banks by their file number. A replacement that fits stays at the English
 * file's start sector; a larger one goes past the end of the English image, at a multiple of 75
 * sectors.
 */
#include "qel_core/text/japanese/media.h"

#include <gtest/gtest.h>

#include "fixture.h"

namespace qel_core::japanese::testing {
namespace {

using Movie = kit::TessaluneDisc::Movie;

// The disc reads through the image, so both are kept together. The image sits behind a pointer and
// keeps its address when a Side is moved, and being declared first it is destroyed after the disc.
struct Side {
  std::unique_ptr<MemorySource> image;
  std::optional<Disc> disc;
};

Side side(const kit::TessaluneDisc& built, std::optional<std::uint32_t> claimed = std::nullopt) {
  Side out{image_of(built, claimed), std::nullopt};
  auto disc = Disc::open(*out.image);
  // An ASSERT would not compile in a function that returns a value. If opening fails, the disc
  // stays empty, and the tests dereference it without a further check.
  EXPECT_TRUE(disc.has_value());
  if (disc) out.disc.emplace(std::move(*disc));
  return out;
}

Side with_movies(const std::vector<Movie>& movies, const std::vector<kit::Bytes>& banks = {}) {
  kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
  release::Release r;
  r.movies = movies;
  r.sound_banks = banks;
  release::add(disc, r);
  return side(disc);
}

// Movie sizes count 2,336 bytes for a sector, so 1,015 sectors are listed as 2,371,040 bytes.
// Sound banks below are counted in sectors of 2,048 bytes.
std::int32_t movie_size(std::uint32_t sectors) { return static_cast<std::int32_t>(sectors * 2336); }

TEST(JapaneseMedia, SignatureTakesThePicturesOnly) {
  // Movies 1 and 2 share their pictures but not their length, movie 3 has other pictures, and
  // movie 4 has none at all.
  const Side movies = with_movies({{.sectors = 100, .seed = 3},
                                   {.sectors = 120, .seed = 3},
                                   {.sectors = 100, .seed = 4},
                                   {.sectors = 100, .seed = 3, .pictures = false}});
  const Disc& d = *movies.disc;
  auto signature = [&](std::uint32_t n) {
    const auto r = d.record(kMovieDirectory, n);
    return movie_signature(d.source(), r->lba, r->size);
  };
  ASSERT_TRUE(signature(1).has_value());
  EXPECT_EQ(signature(1)->sectors, 100u);
  EXPECT_EQ(signature(1)->hash, signature(2)->hash);  // the same first 48 pictures
  EXPECT_NE(signature(1)->hash, signature(3)->hash);
  EXPECT_EQ(signature(4), std::nullopt);
  const auto r = d.record(kMovieDirectory, 1);
  // One byte more than a 2,336-byte sector counts as a second sector. A movie this short still has
  // a signature.
  EXPECT_EQ(movie_signature(d.source(), r->lba, 2337)->sectors, 2u);
  // The signature is computed anew on each call, so the failing sector takes effect at once. It
  // lies among those read for the hash, and one read failure there gives no signature instead of a
  // partial one.
  movies.image->failing.insert(r->lba + 3);
  EXPECT_EQ(signature(1), std::nullopt);
}

TEST(JapaneseMedia, MoviesMatchWithinTwoPercent) {
  const Side english = with_movies({{.sectors = 1000, .seed = 1},
                                    {.sectors = 1000, .seed = 2},
                                    {.sectors = 1000, .seed = 3},
                                    {.sectors = 1000, .seed = 4}});
  // Two percent of 1,000 sectors is 20. The differences are 15, 21, 10 and 0, so the second movie
  // drops out and the results belong to English movies 1, 3 and 4.
  const Side japanese = with_movies({{.sectors = 1015, .seed = 1},
                                     {.sectors = 1021, .seed = 2},
                                     {.sectors = 990, .seed = 3},
                                     {.sectors = 1000, .seed = 4}});
  const Catalogue catalogue = movie_catalogue({&*japanese.disc, nullptr});
  const auto got = substitutions(*english.disc, 1, nullptr, catalogue);
  ASSERT_EQ(got.size(), 3u);
  const std::uint64_t next = round75(english.image->sector_count());
  const Disc& en = *english.disc;
  const Disc& jp = *japanese.disc;
  EXPECT_EQ(got[0], (Substitution{.slot = *en.slot(25, 1),
                                  .english = *en.record(25, 1),
                                  .japanese = {static_cast<std::uint32_t>(next), movie_size(1015)},
                                  .disc = 1,
                                  .lba = jp.record(25, 1)->lba,
                                  .sectors = 1015}));
  // The shorter and the equal Japanese movies lie in the English ones' own sectors.
  EXPECT_EQ(got[1].japanese, (qel_disc::index::Record{en.record(25, 3)->lba, movie_size(990)}));
  // The record's size is that of the 990 Japanese sectors, but a replacement in place still covers
  // the English file's 1,000 sectors.
  EXPECT_EQ(got[1].sectors, 1000u);
  EXPECT_EQ(got[2].japanese.lba, en.record(25, 4)->lba);
  EXPECT_EQ(got[2].lba, jp.record(25, 4)->lba);
}

TEST(JapaneseMedia, FilesPlacedPastTheImageStartAtTheNextSecond) {
  kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
  release::Release r;
  r.movies = {{.sectors = 500, .seed = 1}, {.sectors = 500, .seed = 2}};
  release::add(disc, r);
  const Side english = side(disc, 300'001);
  // Both movies are longer than their English counterparts, by 5 and 4 sectors where 10 are
  // allowed, so both have to move.
  const Side japanese = with_movies({{.sectors = 505, .seed = 1}, {.sectors = 504, .seed = 2}});
  const auto got =
      substitutions(*english.disc, 1, nullptr, movie_catalogue({&*japanese.disc, nullptr}));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].japanese.lba, 300'075u);
  // The second file starts behind the first: 300,075 + 505 = 300,580, rounded up to 300,600.
  EXPECT_EQ(got[1].japanese.lba, round75(300'075 + 505));
  EXPECT_EQ(round75(300'000), 300'000u);
}

TEST(JapaneseMedia, NothingIsPlacedWhereTheFileTableCannotPointAtIt) {
  // The game's file table keeps 24-bit start sectors: an image of 16,777,200 sectors leaves room
  // for one more file start, at 16,777,200; the next would lie at 16,777,425.
  kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
  release::Release r;
  r.movies = {
      {.sectors = 200, .seed = 1}, {.sectors = 200, .seed = 2}, {.sectors = 200, .seed = 3}};
  release::add(disc, r);
  const Side english = side(disc, 16'777'200);
  const Side japanese = with_movies(
      {{.sectors = 201, .seed = 1}, {.sectors = 201, .seed = 2}, {.sectors = 200, .seed = 3}});
  const auto got =
      substitutions(*english.disc, 1, nullptr, movie_catalogue({&*japanese.disc, nullptr}));
  // The second movie is left out, but the walk goes on: the third has the length of its English
  // counterpart and needs no new place.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].japanese.lba, 16'777'200u);
  EXPECT_EQ(got[1].japanese.lba, english.disc->record(25, 3)->lba);  // it fits in its own place
}

TEST(JapaneseMedia, TheFirstCloseEnoughOfASignatureIsTaken) {
  const Side english = with_movies({{.sectors = 1000, .seed = 1}, {.sectors = 1100, .seed = 1}});
  const Side one = with_movies({{.sectors = 1000, .seed = 1}});
  const Side two = with_movies({{.sectors = 1100, .seed = 1}});
  // A disc's position in the array gives the disc number recorded in the substitution, counted
  // from 1.
  const auto got =
      substitutions(*english.disc, 2, nullptr, movie_catalogue({&*one.disc, &*two.disc}));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].disc, 1u);
  EXPECT_EQ(got[1].disc, 2u);  // 1,000 is too far from 1,100: the next entry is tried
  EXPECT_EQ(got[1].lba, two.disc->record(25, 1)->lba);
}

TEST(JapaneseMedia, SoundBanksThatDifferAndCarryTheirTag) {
  auto bank = [](const char* tag, std::size_t size, std::uint32_t seed) {
    kit::Bytes b = kit::pattern(size, seed);
    std::copy(tag, tag + 4, b.begin() + 100);
    return b;
  };
  // Pair 1 is identical and pair 3 has an unknown tag on the English side, so both are left alone.
  // Pairs 2, 4 and 5 differ in content and carry a known tag on both sides; in pair 2 the tags are
  // not the same, and that is accepted.
  const std::vector<kit::Bytes> en_banks{bank("seds", 3000, 1), bank("wds ", 3000, 2),
                                         bank("xxxx", 3000, 3), bank("wds ", 1000, 4),
                                         bank("seds", 5000, 5)};
  const std::vector<kit::Bytes> jp_banks{bank("seds", 3000, 1), bank("seds", 3000, 9),
                                         bank("wds ", 3000, 3), bank("wds ", 1000, 8),
                                         bank("wds ", 4097, 6)};
  const Side english = with_movies({}, en_banks);
  const Side japanese = with_movies({}, jp_banks);
  const auto got = substitutions(*english.disc, 2, &*japanese.disc, {});
  const Disc& en = *english.disc;
  const Disc& jp = *japanese.disc;
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], (Substitution{.slot = *en.slot(45, 2),
                                  .english = *en.record(45, 2),
                                  .japanese = {en.record(45, 2)->lba, 3000},
                                  .disc = 2,
                                  .lba = jp.record(45, 2)->lba,
                                  .sectors = 2}));
  EXPECT_EQ(got[1].slot, *en.slot(45, 4));
  // 4,097 bytes take three sectors, the English file's 5,000 too: it fits.
  EXPECT_EQ(got[2].japanese, (qel_disc::index::Record{en.record(45, 5)->lba, 4097}));
  EXPECT_EQ(got[2].sectors, 3u);
  // Without a Japanese disc no banks are compared, and the empty catalogue offers no movies.
  EXPECT_TRUE(substitutions(*english.disc, 2, nullptr, {}).empty());
}

TEST(JapaneseMedia, ALargerSoundBankMovesPastTheImage) {
  kit::Bytes en = kit::pattern(2048, 1);
  kit::Bytes jp = kit::pattern(2049, 2);
  std::copy_n("seds", 4, en.begin());
  // One tag stands at the start and the other at byte 2,000: its position within the bank may
  // differ between the releases.
  std::copy_n("seds", 4, jp.begin() + 2000);
  const Side english = with_movies({{.sectors = 300, .seed = 1}}, {en});
  const Side japanese = with_movies({{.sectors = 303, .seed = 1}}, {jp});
  const auto got =
      substitutions(*english.disc, 1, &*japanese.disc, movie_catalogue({&*japanese.disc, nullptr}));
  ASSERT_EQ(got.size(), 2u);  // the movie first, then the bank
  const std::uint64_t next = round75(english.image->sector_count());
  EXPECT_EQ(got[0].japanese.lba, next);
  // Movies and banks share one running position. The bank needs two sectors where the English file
  // has one, so it goes behind the moved movie's 303 sectors, again rounded up.
  EXPECT_EQ(got[1].japanese.lba, round75(next + 303));
  EXPECT_EQ(got[1].sectors, 2u);
}

}  // namespace
}  // namespace qel_core::japanese::testing
