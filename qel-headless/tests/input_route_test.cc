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

TEST(InputRoute, AFileThatCannotBeReadEndsWithItsMessage) {
  TempDir dir;
  const auto missing = read_input_route(dir / "route.json");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "No such file or directory");
  kit::write_text(dir / "route.json", "[]");
  const auto unread = read_input_route(dir / "route.json");
  ASSERT_FALSE(unread.has_value());
  EXPECT_EQ(unread.error(),
            "--inputs: reading the route's JSON waits for the JSON layer, which is not built yet");
}

}  // namespace
}  // namespace qel_headless::testing
