/*
 * Checks how subtitles::build reads the timing table, the language texts, the Japanese font codes
 * and the added glyphs, and the exact message it gives when it refuses one of them. Most tests
 * start from SyntheticSet::with_timings, which is accepted as it stands, then replace one file so
 * that the result comes from that change. refusal turns the outcome into a string, so accepted and
 * refused sets are compared the same way. The last tests cover the line splitter and the set that
 * is built in.
 */
#include <gtest/gtest.h>

#include "qel_core/text/subtitles/subtitles.h"
#include "synthetic.h"

namespace {

namespace subtitles = qel_core::subtitles;
using qel_core::locale::Language;
using subtitles::Line;
using subtitles::testing::SyntheticSet;

std::string refusal(const SyntheticSet& set) {
  const auto built = subtitles::build(set.files());
  return built ? std::string("accepted") : built.error();
}

// Tests append to these two lines, so an added line is number 3 of the timings file. Its movie
// already runs to frame 86.
constexpr const char* kTwoLines = "1.4.1 3 54\n1.4.2 65 86\n";

TEST(SubtitleTimings, ReadNamesFramesAndTheOrderOfAMoviesLines) {
  // Comments, blank lines, a carriage return and plus signs are all accepted, and none of them
  // reaches the result: "+2.+10.+1" is named 2.10.1 again.
  const SyntheticSet set = SyntheticSet::with_timings("# timings\n\n1.3.1 271 319\r\n" +
                                                      std::string(kTwoLines) + "+2.+10.+1 +5 +6\n");
  const auto built = subtitles::build(set.files());
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(built->lines,
            (std::vector<Line>{
                {1, 3, 1, 271, 319}, {1, 4, 1, 3, 54}, {1, 4, 2, 65, 86}, {2, 10, 1, 5, 6}}));
  EXPECT_EQ(built->lines[3].name(), "2.10.1");
}

TEST(SubtitleTimings, RefuseALineWithItsNumberAndReason) {
  // The first three cases break the order in different ways: 1.4.3 starts at 80, before 1.4.2 ends
  // at 86; 1.4.4 skips a number; 1.5.2 opens a movie at 2. The number cases go one past a limit,
  // with 256 for 8 bits, 65536 for 16 and 4294967296 for 32, or have no digits.
  const struct {
    std::string timings;
    std::string message;
  } cases[] = {
      {std::string(kTwoLines) + "1.4.3 80 100\n",
       "timings.txt:3: a movie's lines are numbered from 1 and follow one another"},
      {std::string(kTwoLines) + "1.4.4 90 100\n",
       "timings.txt:3: a movie's lines are numbered from 1 and follow one another"},
      {std::string(kTwoLines) + "1.5.2 3 9\n",
       "timings.txt:3: a movie's lines are numbered from 1 and follow one another"},
      {"# first\n1.4.1  3 54\n", "timings.txt:2: not `<name> <first> <end>`"},
      {"1.4.1 3\n", "timings.txt:1: not `<name> <first> <end>`"},
      {"1.3.1 319 319\n", "timings.txt:1: a line ends after its first frame"},
      {"1.3.1 320 319\n", "timings.txt:1: a line ends after its first frame"},
      {"1.4 3 54\n", "timings.txt:1: a name is <disc>.<file>.<n>"},
      {"1.4.1.1 3 54\n", "timings.txt:1: a name is <disc>.<file>.<n>"},
      {"256.4.1 3 54\n", "timings.txt:1: disc"},
      {"1.65536.1 3 54\n", "timings.txt:1: file"},
      {"1.4.-1 3 54\n", "timings.txt:1: line number"},
      {"1.4.1 x 54\n", "timings.txt:1: first frame"},
      {"1.4.1 + 54\n", "timings.txt:1: first frame"},
      {"1.4.1 3 4294967296\n", "timings.txt:1: end frame"},
  };
  for (const auto& c : cases) {
    // The texts stay empty, so these messages also show that a timing defect is told before the
    // missing texts.
    SyntheticSet set;
    set.timings = c.timings;
    EXPECT_EQ(refusal(set), c.message) << c.timings;
  }
}

TEST(SubtitleTexts, AreOneALineInTheTablesOrderKeptAsWritten) {
  SyntheticSet set = SyntheticSet::with_timings(kTwoLines);
  // One space ends the name and the rest of the line is the text, so the second space and the
  // trailing one are kept.
  set.texts[3] = "# French\n1.4.1  Bonjour {n}à toi \n\n1.4.2 Au revoir\n";
  const auto built = subtitles::build(set.files());
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(built->text({1, 4, 1, 3, 54}, Language::French), " Bonjour {n}à toi ");
  EXPECT_EQ(built->text({1, 4, 2, 65, 86}, Language::French), "Au revoir");
  EXPECT_EQ(built->text({1, 4, 2, 65, 86}, Language::Japanese), "ja 1.4.2");
  // A line not in the table, one field changed, has no text.
  for (const Line& changed : {Line{2, 4, 2, 65, 86}, Line{1, 5, 2, 65, 86}, Line{1, 4, 3, 65, 86},
                              Line{1, 4, 2, 64, 86}, Line{1, 4, 2, 65, 87}}) {
    EXPECT_EQ(built->text(changed, Language::English), std::nullopt) << changed.name();
  }
}

TEST(SubtitleTexts, RefuseALineOutOfStepWithTheTimings) {
  // Line 7 with the comments and blank lines counted.
  const std::string head = "# English\n\n1.4.1 Hello\n#\n   \n\t\n";
  // After the name, text made of spaces or of the wide space U+3000 counts as none. Some("1.4.2")
  // is the line expected next, and None means the table has run out. A file that merely stops
  // early has no bad line to name, so its message gives the counts instead.
  const struct {
    std::size_t language;
    std::string text;
    std::string message;
  } cases[] = {
      {0, head + "1.4.3 Bye\n",
       "en.txt:7: 1.4.3 is not the next line, Some(\"1.4.2\"), or has no text"},
      {0, head + "1.4.2    \n",
       "en.txt:7: 1.4.2 is not the next line, Some(\"1.4.2\"), or has no text"},
      {0, head + "1.4.2 \u3000\n",
       "en.txt:7: 1.4.2 is not the next line, Some(\"1.4.2\"), or has no text"},
      {0, head + "1.4.2 Bye\n1.4.3 More\n",
       "en.txt:8: 1.4.3 is not the next line, None, or has no text"},
      {0, head + "1.4.2\n", "en.txt:7: not `<name> <text>`"},
      {6, "1.4.1 a\n", "ja.txt has 1 lines of 2"},
      {1, "", "en-x-qm.txt has 0 lines of 2"},
  };
  for (const auto& c : cases) {
    SyntheticSet set = SyntheticSet::with_timings(kTwoLines);
    set.texts[c.language] = c.text;
    EXPECT_EQ(refusal(set), c.message) << c.text;
  }
}

TEST(SubtitleTexts, AShortFileNamesItsCountAgainstTheTables) {
  std::string timings;
  for (int n = 1; n <= 128; n++) {
    // Line n runs from 10n to 10n + 5, so it ends before the next one starts at 10n + 10.
    timings += "1.4." + std::to_string(n) + " " + std::to_string(10 * n) + " " +
               std::to_string(10 * n + 5) + "\n";
  }
  SyntheticSet set = SyntheticSet::with_timings(timings);
  ASSERT_EQ(refusal(set), "accepted");
  set.texts[3].erase(set.texts[3].rfind('\n', set.texts[3].size() - 2) + 1);
  EXPECT_EQ(refusal(set), "fr.txt has 127 lines of 128");
  // The languages are read in their order: English's defect is the one told.
  set.texts[0] += "1.4.129 extra\n";
  EXPECT_EQ(refusal(set), "en.txt:129: 1.4.129 is not the next line, None, or has no text");
}

TEST(SubtitleJapaneseCodes, ReadOneAndTwoByteCodes) {
  SyntheticSet set = SyntheticSet::with_timings(kTwoLines);
  // Codes are hexadecimal in either case. The last line begins with a tab that is itself the
  // character, so it must not be taken for indentation or a blank line.
  set.japanese_font = "# codes\nあ 10\n漢 f801\n\t +A\n";
  const auto built = subtitles::build(set.files());
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(built->japanese_codes,
            (std::map<char32_t, std::uint16_t>{{U'あ', 0x10}, {U'漢', 0xF801}, {U'\t', 0xA}}));
}

TEST(SubtitleJapaneseCodes, RefuseAMalformedOrRepeatedCharacter) {
  // A code has two or four digits, so 123 and F8011 are refused. A repeated character is reported
  // at its later line, even with a different code, and a tab is shown escaped in the message.
  const struct {
    std::string codes;
    std::string message;
  } cases[] = {
      {"あ10\n", "ja-font.txt:1: not `<character> <code>`"},
      {"あ  10\n", "ja-font.txt:1: not `<character> <code>`"},
      {"# c\nあ 123\n", "ja-font.txt:2: not `<character> <code>`"},
      {"あ 1G\n", "ja-font.txt:1: not `<character> <code>`"},
      {"あ F8011\n", "ja-font.txt:1: not `<character> <code>`"},
      {"あ\n", "ja-font.txt:1: not `<character> <code>`"},
      {"あ 10\nい 11\nあ 12\n", "ja-font.txt:3: 'あ' again"},
      {"\t 10\n\t 11\n", "ja-font.txt:2: '\\t' again"},
  };
  for (const auto& c : cases) {
    SyntheticSet set = SyntheticSet::with_timings(kTwoLines);
    set.japanese_font = c.codes;
    EXPECT_EQ(refusal(set), c.message) << c.codes;
  }
}

TEST(SubtitleGlyphs, AreTheMergedAdditionsAndTheirCodes) {
  SyntheticSet set = SyntheticSet::with_timings(kTwoLines);
  // The glyph files have an index of their own: French is 2 here but 3 among the texts.
  set.glyphs[2] = "accent grave 0=.#...\nè e grave\n— - grave wide\n";
  const auto built = subtitles::build(set.files());
  ASSERT_TRUE(built) << built.error();
  ASSERT_EQ(built->glyphs.size(), 2u);
  // The two additions get consecutive codes from 0xFF20, and the one marked wide is also listed in
  // the wide set.
  EXPECT_EQ(built->added.codes,
            (std::map<char32_t, std::uint16_t>{{U'è', 0xFF20}, {U'—', 0xFF21}}));
  EXPECT_EQ(built->added.wide, (std::set<std::uint16_t>{0xFF21}));
  set.glyphs[2] = "accent\n";
  EXPECT_EQ(refusal(set), "fr: glyphs.txt:1: an accent needs a name");
}

TEST(SubtitleFiles, SkipBlankLinesAndCommentsButCountThem) {
  using Lines = std::vector<std::pair<std::size_t, std::string_view>>;
  EXPECT_EQ(subtitles::lines_of("a\n\n  \t\n# note\n #x\r\nb\r\n\u3000\n"),
            (Lines{{1, "a"}, {5, " #x"}, {6, "b"}}));
  EXPECT_EQ(subtitles::lines_of(""), Lines{});
}

TEST(SubtitleFiles, BuiltInAreAnEmptyValidSet) {
  const auto& set = subtitles::read();
  ASSERT_TRUE(set) << set.error();
  EXPECT_TRUE(subtitles::lines().empty());
  EXPECT_EQ(subtitles::text({1, 4, 1, 3, 54}, Language::English), std::nullopt);
  // Equal addresses show that a second call returns the same object, so references to the set stay
  // usable between calls.
  EXPECT_EQ(&subtitles::read(), &set) << "built once";
}

}  // namespace
