/*
 * Checks which subtitle line is current, judged from the movie state in game memory, the game's
 * mode and the number of the disc in the drive. Shown holds four timing lines for two discs, and
 * its at method asks the set and returns the line's name, or nothing between lines. Each test
 * first writes a movie's state into memory and then queries it.
 */
#include <gtest/gtest.h>

#include "qel_core/text/subtitles/subtitles.h"
#include "synthetic.h"

namespace line_test {
namespace {

namespace subtitles = qel_core::subtitles;
using subtitles::Line;
using subtitles::testing::ModuleMemory;
using subtitles::testing::SyntheticSet;

constexpr std::uint32_t kMovieMode = 6;

// The set is built from files, so files has to be declared before it. The name reads disc, movie,
// line: 2.4.1 belongs to disc 2.
struct Shown {
  SyntheticSet files =
      SyntheticSet::with_timings("1.3.1 271 319\n1.4.1 3 54\n1.4.2 65 86\n2.4.1 60 70\n");
  subtitles::Subtitles set = *subtitles::build(files.files());
  ModuleMemory memory;

  std::optional<std::string> at(std::optional<std::uint32_t> mode, std::uint8_t disc = 1) {
    // line returns a null pointer when no line is showing, which becomes an empty optional here so
    // it compares easily.
    const Line* line = set.line(memory.memory(), mode, disc);
    return line ? std::optional(line->name()) : std::nullopt;
  }
};

TEST(SubtitleLine, FollowsTheMovieFrame) {
  Shown s;
  // The first frame belongs to the line and the end frame does not: with 3 and 54, frame 53 still
  // shows 1.4.1 and 54 shows nothing. Negative frames match no line.
  const struct {
    std::int32_t frame;
    std::optional<std::string> line;
  } cases[] = {
      {2, std::nullopt}, {3, "1.4.1"},  {53, "1.4.1"},      {54, std::nullopt}, {64, std::nullopt},
      {65, "1.4.2"},     {85, "1.4.2"}, {86, std::nullopt}, {-1, std::nullopt}, {-66, std::nullopt},
  };
  for (const auto& c : cases) {
    subtitles::testing::put_mode_movie(s.memory, 4, c.frame);
    EXPECT_EQ(s.at(kMovieMode), c.line) << c.frame;
  }
  subtitles::testing::put_mode_movie(s.memory, 3, 300);
  EXPECT_EQ(s.at(kMovieMode), "1.3.1");
  const Line* line = s.set.line(s.memory.memory(), kMovieMode, 1);
  ASSERT_NE(line, nullptr);
  // The result points into the set's own lines, so it must not outlive the set.
  EXPECT_EQ(line, &s.set.lines[0]) << "a line of the tables";
}

TEST(SubtitleLine, IsTheDiscInTheDrivesOwn) {
  Shown s;
  // Frame 75 lies within 65 to 86 on disc 1 but past the end, 70, of the line on disc 2. Frame 61
  // is the reverse: disc 1 has a gap there.
  subtitles::testing::put_mode_movie(s.memory, 4, 75);
  EXPECT_EQ(s.at(kMovieMode, 1), "1.4.2");
  EXPECT_EQ(s.at(kMovieMode, 2), std::nullopt);
  subtitles::testing::put_mode_movie(s.memory, 4, 61);
  EXPECT_EQ(s.at(kMovieMode, 2), "2.4.1");
  EXPECT_EQ(s.at(kMovieMode, 1), std::nullopt);
  EXPECT_EQ(s.at(kMovieMode, 0), std::nullopt) << "no disc in the drive";
}

TEST(SubtitleLine, ShowsAFieldsMovieToo) {
  Shown s;
  subtitles::testing::put_field_movie(s.memory, 4, 70);
  EXPECT_EQ(s.at(1), "1.4.2");
  // The mode decides which player's state is read, so the field movie does not count while the
  // movie mode is asked for.
  EXPECT_EQ(s.at(kMovieMode), std::nullopt) << "the movie mode's player does not run";
}

TEST(SubtitleLine, IsNothingOutsideTheMovieDirectoryOrModes) {
  Shown s;
  // The pairs lie around 24,1, and one has the group negated. Movie and frame stay those of 1.4.2,
  // so only the group or index can hide the line.
  for (const auto& [group, index] : {std::pair{23, 1}, {24, 0}, {24, 2}, {0, 1}, {-24, 1}}) {
    subtitles::testing::put_mode_movie(s.memory, 4, 65, group, index);
    EXPECT_EQ(s.at(kMovieMode), std::nullopt) << group << "," << index;
  }
  // The same movie and frame with the default group and index do show the line.
  subtitles::testing::put_mode_movie(s.memory, 4, 65);
  EXPECT_EQ(s.at(kMovieMode), "1.4.2");
  // No mode at all, then modes other than the field's 1 and the movie's 6. The 99 below only
  // labels the absent mode in a failure message.
  for (const std::optional<std::uint32_t> mode :
       {std::optional<std::uint32_t>{}, {0u}, {2u}, {3u}, {5u}}) {
    EXPECT_EQ(s.at(mode), std::nullopt) << mode.value_or(99);
  }
}

}  // namespace
}  // namespace line_test
