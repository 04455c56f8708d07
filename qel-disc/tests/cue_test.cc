/*
 * Checks the cue sheet reader on text held in memory, so no disc image is opened. Sheets come
 * partly from the test kit's writer and partly from hand-written strings, the latter for forms
 * such as open quotes or a missing final line end. parse_cue is compared as a whole value, either
 * the expected Cue or the exact error text. The helpers words, msf and files are then tested
 * directly, because odd quoting and times are easier to pin down there.
 */
#include "qel_disc/cue.h"

#include <gtest/gtest.h>

#include "qel_testkit/disc/cue_writer.h"

namespace qel_disc::cue {
namespace {

namespace kit = qel_testkit::disc;

TEST(CueSheet, ParsesTheFormsDumpsComeIn) {
  // Cue's values are, in order, the first track's file name, its track number, the frame of its
  // INDEX 01 and, if the sheet gives one, the frame where the second track starts.
  struct Case {
    const char* what;
    std::string sheet;
    Cue want;
  };
  // Times become frames at 75 a second. The second track starts at its INDEX 00 when it has one:
  // 52:10:12 is (52 * 60 + 10) * 75 + 12 = 234,762, not the later 52:12:12. A second track in
  // another file gives no end, since its times count from that file's start.
  const Case cases[] = {
      {"one quoted file name with spaces",
       kit::cue_sheet({{"Tessalune (USA) (Disc 1).bin", {{.number = 1}}}}),
       {"Tessalune (USA) (Disc 1).bin", 1, 0, std::nullopt}},
      {"audio track with INDEX 00 in the same file",
       "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
       "  TRACK 02 AUDIO\n    INDEX 00 52:10:12\n    INDEX 01 52:12:12\n",
       {"disc.bin", 1, 0, 234'762}},
      {"audio track without a pregap",
       kit::cue_sheet(
           {{"disc.bin",
             {{.number = 1, .index01 = 150}, {.number = 2, .mode = "AUDIO", .index01 = 900}}}}),
       {"disc.bin", 1, 150, 900}},
      {"one file per track",
       kit::cue_sheet({{"disc (Track 1).bin", {{.number = 1}}},
                       {"disc (Track 2).bin",
                        {{.number = 2, .mode = "AUDIO", .index00 = 0, .index01 = 150}}}}),
       {"disc (Track 1).bin", 1, 0, std::nullopt}},
      {"lower-case keywords",
       kit::cue_sheet(
           {{"disc.bin", {{.number = 1}, {.number = 2, .mode = "AUDIO", .index01 = 77}}}},
           {.lower_case = true}),
       {"disc.bin", 1, 0, 77}},
      {"CR LF lines and lines the reader ignores",
       kit::cue_sheet(
           {{"disc.bin", {{.number = 1}, {.number = 2, .mode = "AUDIO", .index01 = 77}}}},
           {.crlf = true, .comments = true}),
       {"disc.bin", 1, 0, 77}},
      {"unquoted name, minutes past 99, later INDEX 01 wins, no final line end",
       "file disc.bin binary\ntrack +3 mode2/2352\nindex 01 100:00:00\nINDEX 01 00:00:05",
       {"disc.bin", 3, 5, std::nullopt}},
      {"a third TRACK line before an INDEX clears the wait for the end",
       "FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
       "TRACK 03 AUDIO\nINDEX 01 00:10:00\n",
       {"a.bin", 1, 0, std::nullopt}},
      {"an unterminated quote runs to the end of the line",
       "FILE \"my disc.bin\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n",
       {"my disc.bin", 1, 0, std::nullopt}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_cue(c.sheet), c.want) << c.what;
  }
}

TEST(CueSheet, ReportsTheFirstProblem) {
  // A valid beginning, so that the line appended to it is what fails.
  const std::string track = "FILE d.bin BINARY\nTRACK 01 MODE2/2352\n";
  // Seconds stop at 59 and frames at 74. The 1:2:3:4 case has neither FILE nor TRACK, which shows
  // that a bad time is reported before the missing track. In the last case the second track starts
  // at frame 75 and the first at 150.
  const std::pair<std::string, std::string> cases[] = {
      {"FILE\n", "cue: FILE without a name"},
      {"FILE d.bin\nTRACK\n", "cue: bad TRACK"},
      {"FILE d.bin\nTRACK one MODE2/2352\n", "cue: bad TRACK"},
      {"TRACK 01 MODE2/2352\n", "cue: TRACK before FILE"},
      {track + "INDEX 01\n", "cue: bad INDEX"},
      {track + "INDEX 01 00:60:00\n", "cue: bad time 00:60:00"},
      {track + "INDEX 01 00:00:75\n", "cue: bad time 00:00:75"},
      {track + "INDEX 01 00:00\n", "cue: bad time 00:00"},
      {"INDEX 01 1:2:3:4\n", "cue: bad time 1:2:3:4"},
      {"REM only\n", "cue: no TRACK"},
      {"", "cue: no TRACK"},
      {"FILE d.bin\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
       "cue: first track is MODE1/2352, not MODE2/2352"},
      {"FILE d.bin\nTRACK 01\nINDEX 01 00:00:00\n", "cue: first track is , not MODE2/2352"},
      {track + "INDEX 00 00:00:00\n", "cue: first track has no INDEX 01"},
      {track + "INDEX 01 00:02:00\nTRACK 02 AUDIO\nINDEX 00 00:01:00\n",
       "cue: second track starts before the first"},
  };
  for (const auto& [sheet, message] : cases) {
    EXPECT_EQ(parse_cue(sheet), std::unexpected(message)) << sheet;
  }
}

TEST(CueSheet, WordsTimesAndFiles) {
  EXPECT_EQ(words("  FILE \"a b.bin\" BINARY  "),
            (std::vector<std::string>{"FILE", "a b.bin", "BINARY"}));
  // Empty quotes still make a word, so the words after them keep their positions.
  EXPECT_EQ(words("FILE \"\" x"), (std::vector<std::string>{"FILE", "", "x"}));
  // A quote opens a quoted word only at the word's start; inside a word it is an ordinary
  // character.
  EXPECT_EQ(words("a\"b c"), (std::vector<std::string>{"a\"b", "c"}));
  EXPECT_TRUE(words(" \t ").empty());
  EXPECT_EQ(msf("+01:02:03"), (1 * 60 + 2) * 75 + 3);
  EXPECT_EQ(msf("00:59:74"), 59 * 75 + 74);
  // A leading plus is accepted, a minus is not.
  EXPECT_EQ(msf("-1:00:00"), std::nullopt);
  EXPECT_EQ(msf("00:00:0a"), std::nullopt);
  // files skips a FILE line without a name, where parse_cue reports an error.
  EXPECT_EQ(files("FILE \"one.bin\" BINARY\r\nTRACK 01 MODE2/2352\nFILE\nfile two.bin BINARY\n"),
            (std::vector<std::string>{"one.bin", "two.bin"}));
}

}  // namespace
}  // namespace qel_disc::cue
