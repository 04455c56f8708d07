// The input route's buttons by frame, and reading a route file.
#include "qel_headless/input_route.h"

#include <sys/stat.h>

#include "headless_fixture.h"

namespace qel_headless::testing {
namespace {

TEST(InputRoute, EntriesHoldTheirButtonsFromStartUntilEnd) {
  const InputRoute route = {
      {0, 3, 0x4000},  // cross
      {2, 5, 0x0010},  // up, overlapping: both held at frame 2
      {4, 4, 0x0008},  // start not below end: never held
      {9, 7, 0x0001}, {10, 11, 0x8000},
  };
  // An entry covers its start but not its end, and the masks of entries that overlap are or-ed.
  // Frame 2 lies in the first two, giving 0x4000 | 0x0010 = 0x4010; frame 3 has left the first and
  // frame 5 the second. The entry from 9 to 7 holds nothing on either side of its bounds, and the
  // last one covers frame 10 alone, so frame 11 checks its release.
  const std::uint16_t expected[] = {0x4000, 0x4000, 0x4010, 0x0010, 0x0010, 0,
                                    0,      0,      0,      0,      0x8000, 0};
  for (std::uint64_t k = 0; k < std::size(expected); ++k)
    EXPECT_EQ(buttons_at(route, k), expected[k]) << k;
  EXPECT_EQ(buttons_at({}, 0), 0u);
  // The largest end is still an exclusive bound: the comparison must work on the full 64 bits,
  // with no end + 1 that would wrap to 0.
  EXPECT_EQ(buttons_at({{0, UINT64_MAX, 0x0002}}, UINT64_MAX - 1), 0x0002u);
}

TEST(InputRoute, ReadsEntriesInFileOrderIgnoringOtherKeys) {
  // The second entry has its keys in another order and names up twice. Its mask is 0x0010 | 0x4000
  // = 0x4010: a repeated name sets its bit once, where adding would give 0x4020. The third entry
  // can never hold a button, yet it is kept in the route.
  const auto route = read_input_route(std::string_view(
      R"([{"start": 0, "end": 3, "buttons": ["cross"]},
          {"buttons": ["up", "cross", "up"], "end": 5, "start": 2, "note": "kept out"},
          {"start": 7, "end": 7, "buttons": []}])"));
  ASSERT_TRUE(route.has_value()) << route.error();
  EXPECT_EQ(*route, (InputRoute{{0, 3, 0x4000}, {2, 5, 0x4010}, {7, 7, 0}}));
  EXPECT_EQ(read_input_route(std::string_view("[]")), InputRoute{});
  // This start is 2^64 - 1, the largest one accepted. A start above its end is no error for the
  // reader; buttons_at simply never finds a frame inside such an entry.
  EXPECT_EQ(read_input_route(
                std::string_view(R"([{"start":18446744073709551615,"end":0,"buttons":[]}])")),
            (InputRoute{{UINT64_MAX, 0, 0}}));
}

TEST(InputRoute, RefusalsNameTheirCauseInTheOrderChecked) {
  struct Case {
    std::string_view text;
    std::string error;
  };
  const std::string frame = ": not a non-negative integer";
  // Keys are checked as start, end, buttons, and the first fault is the one reported: {"start":0}
  // lacks two keys and is refused for its end. Entries count from 1. A number must be written as
  // an integer, so 1.0 is refused, and 18446744073709551616 is one above the largest value.
  const Case cases[] = {
      {"{}", "an input route is a list"},
      {R"("route")", "an input route is a list"},
      {"[{}]", "entry 1: start" + frame},
      {"[1]", "entry 1: start" + frame},
      {R"([{"start":-1,"end":2,"buttons":[]}])", "entry 1: start" + frame},
      {R"([{"start":1.0,"end":2,"buttons":[]}])", "entry 1: start" + frame},
      {R"([{"start":18446744073709551616,"end":2,"buttons":[]}])", "entry 1: start" + frame},
      {R"([{"start":0}])", "entry 1: end" + frame},
      {R"([{"start":0,"end":"3","buttons":[]}])", "entry 1: end" + frame},
      {R"([{"start":0,"end":3}])", "entry 1: buttons: not a list of button names"},
      {R"([{"start":0,"end":3,"buttons":"cross"}])",
       "entry 1: buttons: not a list of button names"},
      {R"([{"start":0,"end":3,"buttons":["up",3]}])", "entry 1: button names are strings"},
      {R"([{"start":0,"end":3,"buttons":["Cross"]}])", "entry 1: unknown button Cross"},
      {R"([{"start":0,"end":3,"buttons":["up"]},{"end":1}])", "entry 2: start" + frame},
      {"[", "EOF while parsing a list at line 1 column 1"},
  };
  for (const Case& c : cases) {
    const auto route = read_input_route(c.text);
    ASSERT_FALSE(route.has_value()) << c.text;
    EXPECT_EQ(route.error(), c.error) << c.text;
  }
}

// Every refusal of a route file names the file: one that is missing, no regular file (a FIFO,
// which is never waited on), empty (what an interrupted write leaves), or refused by the reader.
TEST(InputRoute, AFileIsReadWholeOrEndsWithItsMessageNamingIt) {
  TempDir dir;
  const fs::path file = dir / "route.json";
  const fs::path fifo = dir / "route.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    fs::path path;
    std::optional<std::string> text;  // none: nothing is written
    std::string error;
  };
  // The order of the rows matters: the first needs route.json to be missing, and the later ones
  // write it. In " [" the error is at column 2, so the leading space still counts in the parser's
  // position.
  const Case cases[] = {
      {file, std::nullopt, "No such file or directory"},
      {fifo, std::nullopt, "not a regular file"},
      {file, "", "the file is empty"},
      {file, " \r\n\t\n", "the file is empty"},
      {file, " [", "EOF while parsing a list at line 1 column 2"},
      {file, R"([{"start":1,"end":2,"buttons":[]},{"start":-1}])",
       "entry 2: start: not a non-negative integer"},
  };
  for (const Case& c : cases) {
    if (c.text) kit::write_text(c.path, *c.text);
    const auto route = read_input_route(c.path);
    ASSERT_FALSE(route.has_value()) << c.error;
    EXPECT_EQ(route.error(), c.path.string() + ": " + c.error);
  }
  kit::write_text(file, R"([{"start":1,"end":2,"buttons":["start","select"]}])");
  EXPECT_EQ(read_input_route(file), (InputRoute{{1, 2, 0x0009}}));
}

}  // namespace
}  // namespace qel_headless::testing
