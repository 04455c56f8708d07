// The run bench_slice times as a process is the top README's: its command line, written with
// the README's folders, is the one the README's first command ends with, word for word.
#include "readme_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qel_headless::bench {
namespace readme_run_test {
namespace {

constexpr const char* kProgram = "./build/qel-headless/qel-headless-test";

// The words of the README's first command from the test build's program on.
std::vector<std::string> readme_words() {
  std::ifstream readme(QEL_TOP_README);
  std::string line;
  while (std::getline(readme, line)) {
    if (!line.starts_with("    ./install-deps")) continue;
    const auto at = line.find(kProgram);
    if (at == std::string::npos) return {};
    std::istringstream words(line.substr(at));
    std::vector<std::string> out;
    for (std::string word; words >> word;) out.push_back(word);
    return out;
  }
  return {};
}

TEST(ReadmeRun, TheBenchmarkedProcessIsTheReadmesRun) {
  const std::vector<std::string> quoted = readme_words();
  ASSERT_FALSE(quoted.empty()) << "no first command in " << QEL_TOP_README;
  EXPECT_EQ(
      readme_command(kProgram, "build/synthetic-disc", "qel-headless/slice_route.json", "build"),
      quoted);
}

}  // namespace
}  // namespace readme_run_test
}  // namespace qel_headless::bench
