// The binaural status line: "-" without a presenter, the five keys in their fixed order with
// nulls for what is missing or not finite, each float widened as it is, and the line as jq
// reads it back.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "qel_headset/log.h"

namespace qel_headset {
namespace {

namespace binaural = qel_core::binaural;
// JSON has no way to write these two values, so the records below expect null in their place.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The dash depends on the presenter, not on the output: the second half turns the output on and
// still expects it.
TEST(BinauralLine, WithoutBinauralAudioTheLineIsADash) {
  qel_core::devices::spu::Spu spu;
  EXPECT_EQ(binaural_line(spu), "-");
  // Output kept but binaural audio off: still no presenter.
  spu.set_output(true);
  spu.configure_binaural({});
  EXPECT_EQ(binaural_line(spu), "-");
}

// The presenter is asserted first, so that a wrong line here is about the writing and not about a
// missing presenter.
TEST(BinauralLine, BinauralOnWithNothingHeardKeepsAllFiveKeys) {
  qel_core::devices::spu::Spu spu;
  spu.set_output(true);
  spu.configure_binaural({.enabled = true});
  ASSERT_NE(spu.presenter(), nullptr);
  EXPECT_EQ(binaural_line(spu), R"({"at":null,"effects":[],"head":null,"music":[],"view":null})");
}

// Passes records straight to heard_line, so no sound has to be played to reach a given state.
TEST(BinauralLine, RecordsAsLines) {
  struct Case {
    const char* name;
    // Fields a case does not name stay empty, and come out as null for a single value or [] for a
    // list.
    binaural::Heard heard;
    const char* line;
  };
  // Ids are written as integers and angles as decimals, so 7 stays 7 while 30 becomes 30.0. 0.1f
  // has no exact binary form, and its nearest float shows all its digits once widened to double.
  const Case cases[] = {
      {"the head alone",
       {.head = binaural::Facing{90, -12.5f}},
       R"({"at":null,"effects":[],"head":[90.0,-12.5],"music":[],"view":null})"},
      {"the view and music alone, the keys still in order",
       {.music = {{7, 30, 0}}, .view = binaural::Facing{-45, 0}},
       R"({"at":null,"effects":[],"head":null,"music":[[7,30.0,0.0]],"view":[-45.0,0.0]})"},
      {"a float widened as it is",
       {.listener = binaural::Vec3{0.1f, 0, -2}},
       R"({"at":[0.10000000149011612,0.0,-2.0],"effects":[],"head":null,"music":[],"view":null})"},
      {"a second number not finite",
       {.effects = {{3, 0.5f, kNaN}, {4, -kInf, 1}}},
       R"({"at":null,"effects":[[3,0.5,null],[4,null,1.0]],"head":null,"music":[],"view":null})"},
      {"a head facing not finite",
       {.head = binaural::Facing{kInf, 2}},
       R"({"at":null,"effects":[],"head":[null,2.0],"music":[],"view":null})"},
      {"sources kept in the presenter's order",
       {.effects = {{9, 1, 2}, {2, 3, 4}}, .music = {{11, 5, 6}, {10, 7, 8}}},
       R"({"at":null,"effects":[[9,1.0,2.0],[2,3.0,4.0]],"head":null,"music":[[11,5.0,6.0],[10,7.0,8.0]],"view":null})"},
  };
  for (const Case& c : cases) EXPECT_EQ(heard_line(c.heard), c.line) << c.name;
}

// What jq makes of a line: its keys as written, then a number of a source.
std::string jq(const std::string& line, const char* filter) {
  const auto path = std::filesystem::temp_directory_path() / "qel_binaural_line.json";
  // The unnamed stream closes at the end of this statement, so the text is on disk before jq opens
  // the file.
  std::ofstream(path) << line;
  const std::string command = std::string(QEL_JQ) + " -c '" + filter + "' " + path.string();
  std::string out;
  // If the pipe cannot be opened the result stays empty, which fails the caller's comparison.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    pclose(pipe);
  }
  std::filesystem::remove(path);
  return out;
}

TEST(BinauralLine, JqReadsTheLineBack) {
  const binaural::Heard heard{.effects = {{3, 0.1f, kNaN}},
                              .music = {{12, -20, 4}},
                              .listener = binaural::Vec3{1, 2, 3},
                              .head = binaural::Facing{10, 20},
                              .view = binaural::Facing{30, 40}};
  const std::string line = heard_line(heard);
  // Without spaces or line breaks the record stays a single word on a single line.
  EXPECT_EQ(line.find_first_of(" \n"), std::string::npos);
  // keys_unsorted keeps the order as written; plain keys would sort them and hide a change of
  // order.
  EXPECT_EQ(jq(line, "keys_unsorted"), "[\"at\",\"effects\",\"head\",\"music\",\"view\"]\n");
  // jq reads numbers as doubles, so the equality holds only if the widened float was written with
  // enough digits.
  EXPECT_EQ(jq(line, "[.effects[0][1] == 0.10000000149011612, .effects[0][2], .music[0][0], .at]"),
            "[true,null,12,[1,2,3]]\n");
}

}  // namespace
}  // namespace qel_headset
