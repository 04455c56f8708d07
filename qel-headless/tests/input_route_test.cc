// The input route's buttons by frame, and reading a route file.
#include "qel_headless/input_route.h"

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
  const std::uint16_t expected[] = {0x4000, 0x4000, 0x4010, 0x0010, 0x0010, 0,
                                    0,      0,      0,      0,      0x8000, 0};
  for (std::uint64_t k = 0; k < std::size(expected); ++k)
    EXPECT_EQ(buttons_at(route, k), expected[k]) << k;
  EXPECT_EQ(buttons_at({}, 0), 0u);
  EXPECT_EQ(buttons_at({{0, UINT64_MAX, 0x0002}}, UINT64_MAX - 1), 0x0002u);
}

TEST(InputRoute, ReadsEntriesInFileOrderIgnoringOtherKeys) {
  const auto route = read_input_route(std::string_view(
      R"([{"start": 0, "end": 3, "buttons": ["cross"]},
          {"buttons": ["up", "cross", "up"], "end": 5, "start": 2, "note": "kept out"},
          {"start": 7, "end": 7, "buttons": []}])"));
  ASSERT_TRUE(route.has_value()) << route.error();
  EXPECT_EQ(*route, (InputRoute{{0, 3, 0x4000}, {2, 5, 0x4010}, {7, 7, 0}}));
  EXPECT_EQ(read_input_route(std::string_view("[]")), InputRoute{});
  EXPECT_EQ(read_input_route(
                std::string_view(R"([{"start":18446744073709551615,"end":0,"buttons":[]}])")),
            (InputRoute{{UINT64_MAX, 0, 0}}));
}

TEST(InputRoute, RefusalsNameTheirCauseInTheOrderChecked) {
  struct Case {
    std::string_view text;
    std::string error;
  };
  const Case cases[] = {
      {"{}", "an input route is a list"},
      {R"("route")", "an input route is a list"},
      {"[{}]", "start"},
      {"[1]", "start"},
      {R"([{"start":-1,"end":2,"buttons":[]}])", "start"},
      {R"([{"start":1.0,"end":2,"buttons":[]}])", "start"},
      {R"([{"start":18446744073709551616,"end":2,"buttons":[]}])", "start"},
      {R"([{"start":0}])", "end"},
      {R"([{"start":0,"end":"3","buttons":[]}])", "end"},
      {R"([{"start":0,"end":3}])", "buttons"},
      {R"([{"start":0,"end":3,"buttons":"cross"}])", "buttons"},
      {R"([{"start":0,"end":3,"buttons":["up",3]}])", "button names are strings"},
      {R"([{"start":0,"end":3,"buttons":["Cross"]}])", "unknown button Cross"},
      {R"([{"start":0,"end":3,"buttons":["up"]},{"end":1}])", "start"},
      {"[", "EOF while parsing a list at line 1 column 1"},
  };
  for (const Case& c : cases) {
    const auto route = read_input_route(c.text);
    ASSERT_FALSE(route.has_value()) << c.text;
    EXPECT_EQ(route.error(), c.error) << c.text;
  }
}

TEST(InputRoute, AFileIsReadWholeOrEndsWithItsMessage) {
  TempDir dir;
  const auto missing = read_input_route(dir / "route.json");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "No such file or directory");
  kit::write_text(dir / "route.json", R"([{"start":1,"end":2,"buttons":["start","select"]}])");
  EXPECT_EQ(read_input_route(dir / "route.json"), (InputRoute{{1, 2, 0x0009}}));
}

}  // namespace
}  // namespace qel_headless::testing
