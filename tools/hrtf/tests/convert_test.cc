/*
 * Checks the conversion against synthetic SOFA files whose samples are known in advance.
 * measurement builds a full set in memory, a test may alter it, Convert::written saves it through
 * testing::write, and convert or the built program then reads it. Expected bytes are computed from
 * value and kRings rather than from the converter's own tables, so a mistake in set_directions
 * shows up. The sources and responses of a SofaFile must change together, which drop and add see
 * to.
 */
#include "convert.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "sofa_file.h"

namespace qel_hrtf {
namespace convert_test {
namespace {

using testing::SofaFile;

// The measurement's rings as the file holds them, a whole circle each, listed from the top down
// so that the converter has to put the groups in order.
struct Ring {
  double elevation;
  unsigned points;
};
// Summed over the rings, the file holds 710 measurements, of which the converter keeps 368.
constexpr Ring kRings[] = {{90, 1},   {80, 12},  {70, 24},  {60, 36}, {50, 45},
                           {40, 56},  {30, 60},  {20, 72},  {10, 72}, {0, 72},
                           {-10, 72}, {-20, 72}, {-30, 60}, {-40, 56}};

// An exact 16-bit sample per measurement, ear and tap.
int value(std::size_t m, unsigned ear, unsigned tap) {
  // Ranges from -500 to 500, so dividing by 32768 is exact in a float and the converter gets the
  // same integer back. For measurement 0, ear 1, tap 25: 17 + 175 = 192, less 500 is -308.
  return static_cast<int>((m * 31 + ear * 17 + tap * 7) % 1001) - 500;
}

SofaFile measurement(unsigned taps = 160) {
  SofaFile f;
  f.taps = taps;
  for (const Ring& ring : kRings) {
    for (unsigned k = 0; k < ring.points; k++) {
      f.sources.push_back({k * 360.0 / ring.points, ring.elevation, 1.4});
    }
  }
  for (std::size_t m = 0; m < f.sources.size(); m++) {
    for (unsigned ear = 0; ear < f.ears; ear++) {
      for (unsigned t = 0; t < taps; t++) f.responses.push_back(value(m, ear, t) / 32768.0);
    }
  }
  return f;
}

// Compares doubles exactly, so pass angles that measurement computes without rounding, such as
// 270. No match gives sources.size(), which is not a valid index for drop.
std::size_t source_at(const SofaFile& f, double elevation, double azimuth) {
  for (std::size_t m = 0; m < f.sources.size(); m++) {
    if (f.sources[m][0] == azimuth && f.sources[m][1] == elevation) return m;
  }
  return f.sources.size();
}

// Removes the source and its block of ears * taps samples, so that later measurements keep their
// own responses and the sizes still agree.
void drop(SofaFile& f, std::size_t m) {
  f.sources.erase(f.sources.begin() + m);
  const std::size_t size = std::size_t{f.ears} * f.taps;
  f.responses.erase(f.responses.begin() + m * size, f.responses.begin() + (m + 1) * size);
}

// Appends at the end with a constant response of 0.25. The azimuth comes first here, whereas
// source_at takes the elevation first.
void add(SofaFile& f, double azimuth, double elevation) {
  f.sources.push_back({azimuth, elevation, 1.4});
  f.responses.resize(f.responses.size() + std::size_t{f.ears} * f.taps, 0.25);
}

// The cast restores the sign: bytes 216, 255 make 65496, which is read as -40.
int i16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8);
}

class Convert : public ::testing::Test {
 protected:
  Convert() {
    // The process id and the test's name keep the folders apart when tests run in parallel.
    dir = std::filesystem::path(::testing::TempDir()) /
          ("qel-hrtf-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  ~Convert() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  std::string written(const SofaFile& f, const std::string& name = "set.sofa") {
    const std::string path = (dir / name).string();
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(testing::write(path, f));
    return path;
  }
  std::filesystem::path dir;
};

TEST_F(Convert, KeepsOneSideGroupedByElevationWithTaps25To152OfBothEars) {
  SofaFile f = measurement();
  // Past the 16-bit range at the window's first two taps of one response.
  const std::size_t loud = source_at(f, 0, 270);
  // Ear 0 starts the measurement's block, so + 25 is its first kept tap. 1.5 scales to 49152 and
  // must stop at 32767; -1.5 must stop at -32768.
  f.responses[loud * 2 * f.taps + 25] = 1.5;
  f.responses[loud * 2 * f.taps + 26] = -1.5;
  const auto bytes = convert(written(f));
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  ASSERT_EQ(bytes->size(), 189896u);
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "KEMR");
  EXPECT_EQ(i16(*bytes, 4), 1);
  EXPECT_EQ(i16(*bytes, 6), 368);

  // By increasing elevation; within a group in file order (file azimuth 0, then 180 upwards,
  // which the set counts clockwise: 0, 180, then down to the smallest).
  std::vector<std::size_t> order;
  // Walks kRings backwards to rise from -40 to 90, taking the file azimuths 0 and 180 upwards.
  for (auto ring = std::rbegin(kRings); ring != std::rend(kRings); ++ring) {
    for (std::size_t m = 0; m < f.sources.size(); m++) {
      const double a = f.sources[m][0];
      if (f.sources[m][1] == ring->elevation && (a == 0 || a >= 180)) order.push_back(m);
    }
  }
  ASSERT_EQ(order.size(), 368u);
  for (std::size_t j = 0; j < order.size(); j++) {
    const std::size_t m = order[j];
    const std::size_t at = 8 + j * 516;
    const double turned = f.sources[m][0] == 0 ? 0 : 360 - f.sources[m][0];
    ASSERT_EQ(i16(*bytes, at), f.sources[m][1]) << j;
    ASSERT_EQ(i16(*bytes, at + 2), std::lround(turned)) << j;
    for (unsigned t = 0; t < 128; t++) {
      for (unsigned ear = 0; ear < 2; ear++) {
        int want = value(m, ear, 25 + t);
        if (m == loud && ear == 0 && t < 2) want = t == 0 ? 32767 : -32768;
        ASSERT_EQ(i16(*bytes, at + 4 + t * 4 + ear * 2), want) << j << " tap " << t;
      }
    }
  }
}

TEST_F(Convert, RefusesAnotherShapeAndNamesTheFile) {
  struct Case {
    const char* name;
    SofaFile file;
    const char* want;
  };
  SofaFile rate = measurement();
  rate.rate = 48000;
  SofaFile one_ear = measurement();
  one_ear.ears = 1;
  // Half the samples for one ear, and below one and a half times as many for three, so the arrays
  // match the dimensions and only the ear count is wrong.
  one_ear.responses.resize(one_ear.responses.size() / 2);
  SofaFile three_ears = measurement();
  three_ears.ears = 3;
  three_ears.responses.resize(three_ears.responses.size() / 2 * 3);
  SofaFile missing = measurement();
  drop(missing, source_at(missing, 0, 270));
  SofaFile swapped = measurement();
  swapped.receivers = {0, -0.09, 0, 0, 0.09, 0};
  SofaFile delayed = measurement();
  delayed.delay = 3;
  const Case cases[] = {
      {"rate", rate, "its sample rate is 48000 Hz, not 44100 Hz"},
      {"short", measurement(152), "its responses have 152 taps, fewer than 153"},
      {"one_ear", one_ear, "it has 1 ears, not 2"},
      {"three_ears", three_ears, "it has 3 ears, not 2"},
      {"missing", missing, "it has no measurement at elevation 0, azimuth 90"},
      {"swapped", swapped, "its ear 0 is not the left ear"},
      {"delayed", delayed, "it has delays besides its responses"},
  };
  for (const Case& c : cases) {
    const std::string path = written(c.file, std::string(c.name) + ".sofa");
    const auto bytes = convert(path);
    ASSERT_FALSE(bytes.has_value()) << c.name;
    EXPECT_TRUE(bytes.error().starts_with(path + ": ")) << bytes.error();
    EXPECT_NE(bytes.error().find(c.want), std::string::npos) << bytes.error();
  }
}

TEST_F(Convert, TakesResponsesOfExactly153Taps) {
  // Taps 0 to 152 are the fewest that cover the window.
  EXPECT_TRUE(convert(written(measurement(153))).has_value());
}

TEST_F(Convert, RefusesATwiceMeasuredDirectionAndOneOutsideTheSet) {
  SofaFile twice = measurement();
  // A second 270 repeats a wanted direction, while 272 below turns into 88, which the steps of 5
  // at elevation 0 skip. Both files still hold all 368 directions, so each refusal comes from the
  // extra one.
  add(twice, 270, 0);
  SofaFile outside = measurement();
  add(outside, 272, 0);
  const auto a = convert(written(twice, "twice.sofa"));
  const auto b = convert(written(outside, "outside.sofa"));
  ASSERT_FALSE(a.has_value());
  ASSERT_FALSE(b.has_value());
  EXPECT_NE(a.error().find("it has 2 measurements at elevation 0, azimuth 90"), std::string::npos)
      << a.error();
  EXPECT_NE(b.error().find("(elevation 0, azimuth 88) is not in the set"), std::string::npos)
      << b.error();
}

TEST_F(Convert, RefusesWhatIsNotSofa) {
  const std::string path = (dir / "noise.sofa").string();
  std::ofstream(path) << "not a SOFA file at all";
  const auto bytes = convert(path);
  ASSERT_FALSE(bytes.has_value());
  EXPECT_TRUE(bytes.error().starts_with(path + ": libmysofa cannot read it")) << bytes.error();
}

// The program the build runs: a refusal fails it and leaves no output behind.
TEST_F(Convert, TheProgramWritesTheSourceOrNothing) {
  SofaFile missing = measurement();
  drop(missing, source_at(missing, 90, 0));
  const std::string bad = written(missing, "bad.sofa");
  const std::string good = written(measurement(), "good.sofa");
  const std::string out = (dir / "kemar.cc").string();
  const auto run = [&](const std::string& input) {
    const std::string command = std::string(QEL_HRTF_CONVERT) + " " + input + " " + out + " 2>" +
                                (dir / "stderr.txt").string();
    return std::system(command.c_str());
  };
  // The refused run comes first: both runs share the output path, so a file from the good run
  // would make the check for no output meaningless.
  EXPECT_NE(run(bad), 0);
  EXPECT_FALSE(std::filesystem::exists(out));
  // Read before the next run, whose redirection empties the file.
  std::ifstream errors(dir / "stderr.txt");
  const std::string said((std::istreambuf_iterator<char>(errors)), {});
  EXPECT_NE(said.find(bad + ": it has no measurement at elevation 90, azimuth 0"),
            std::string::npos)
      << said;

  ASSERT_EQ(run(good), 0);
  std::ifstream source(out);
  const std::string text((std::istreambuf_iterator<char>(source)), {});
  // The letters "KEMR", then version 1 and the count 368 as 112 + 1 * 256, low bytes first.
  EXPECT_NE(text.find("kContainer[189896] = {\n75, 69, 77, 82, 1, 0, 112, 1,"), std::string::npos);
  EXPECT_NE(text.find("std::span<const std::uint8_t> kemar_container()"), std::string::npos);
}

}  // namespace
}  // namespace convert_test
}  // namespace qel_hrtf
