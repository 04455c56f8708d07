/*
 * Fixes the set of key names that may be bound and the order in which they are listed.
 * keyboard_code() judges one name and keyboard_codes() lists the names, and the last test ties the
 * two together.
 */
#include "qel_settings/keyboard.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qel_settings::controls {
namespace {

TEST(KeyboardCode, AcceptsExactlyTheListedNames) {
  // Matching is exact: case counts, a trailing space is refused, and a function key takes a plain
  // number from 2 to 24, so F05 and F+5 fail.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"KeyA", true},
      {"KeyZ", true},
      {"Keya", false},
      {"KeyAB", false},
      {"Key", false},
      {"Digit0", true},
      {"Digit9", true},
      {"Digit10", false},
      {"Digit", false},
      {"F1", false},
      {"F2", true},
      {"F12", true},
      {"F24", true},
      {"F25", false},
      {"F05", false},
      {"F+5", false},
      {"F025", false},
      {"F256", false},
      {"F", false},
      {"Numpad5", true},
      {"NumpadEnter", true},
      {"NumpadDecimal", true},
      {"NumpadEqual", false},
      {"NumpadComma", false},
      {"Numpad", false},
      {"Numpad55", false},
      {"ControlLeft", true},
      {"controlleft", false},
      {"Escape", false},
      {"IntlBackslash", false},
      {"", false},
      {"Equal", true},
      {"Space ", false},
  };
  for (const auto& [name, accepted] : cases) EXPECT_EQ(keyboard_code(name), accepted) << name;
}

TEST(KeyboardCodes, ListsTheAcceptedNamesInOrder) {
  const std::vector<std::string> codes = keyboard_codes();
  ASSERT_EQ(codes.size(), kKeyboardCodeCount);
  EXPECT_EQ(codes[0], "KeyA");
  // Groups follow each other without gaps: 26 letters fill 0 to 25, ten digits 26 to 35, and F2 to
  // F24 fill 36 to 58.
  EXPECT_EQ(codes[26], "Digit0");
  EXPECT_EQ(codes[36], "F2");
  EXPECT_EQ(codes[59], "Numpad0");
  EXPECT_EQ(codes[69], "NumpadDecimal");
  EXPECT_EQ(codes[75], "ControlLeft");
  EXPECT_EQ(codes.back(), "Equal");
  // A set drops duplicates, so equal sizes mean no name is listed twice.
  EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()).size(), codes.size());
  for (const std::string& code : codes) EXPECT_TRUE(keyboard_code(code)) << code;
}

}  // namespace
}  // namespace qel_settings::controls
