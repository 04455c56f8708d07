// Headset frames of the synthetic disc's field in screen view and in diorama view: qel-desktop-test
// with --xr through our OpenXR test runtime (its frame wait not pacing, eyes of 1,024 x 1,024,
// lavapipe under it, settings of its own), played to the field and on for 150 console frames. The
// wall time of each headset frame is the step of `wall_us` between its "xrframe" line and the one
// before; the counters give the median and the 99th percentile over the frames played in the field,
// and each as a share of a 90 Hz frame's 11.1 ms budget (the rendering is the CPU's here: the aim
// is at most 3 times it).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double kBudgetUs = 1e6 / 90;
// The field of map 1 is up by console frame 925 in the slice's run.
constexpr const char* kExitAt = "1075";

std::string field(const std::string& line, const std::string& key) {
  const auto at = line.find(" " + key + "=");
  if (at == std::string::npos) return "";
  const auto start = at + key.size() + 2;
  return line.substr(start, line.find(' ', start) - start);
}

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto k = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(k, values.size() - 1)];
}

// The field's headset frames in the view the settings name, the head as `script` places it.
void headset_frames(benchmark::State& state, const std::string& settings, const std::string& script,
                    const std::string& arguments) {
  const fs::path folder =
      fs::temp_directory_path() / ("qel-headset-bench-" + std::to_string(getpid()));
  fs::create_directories(folder / "data");
  std::ofstream(folder / "data" / "settings.json") << settings;
  std::ofstream(folder / "script.txt") << "pacing 0\nviews 2 1024 1024\n" << script;
  const std::string command =
      "env -u DISPLAY SDL_AUDIODRIVER=dummy QEL_DATA_DIR=" + (folder / "data").string() +
      " XR_RUNTIME_JSON=" QEL_XR_TEST_RUNTIME_MANIFEST " VK_ICD_FILENAMES=" QEL_LAVAPIPE_ICD
      " QEL_XR_RUNTIME_SCRIPT=" +
      (folder / "script.txt").string() + " " QEL_DESKTOP_TEST_PROGRAM " --xr --disc " +
      QEL_SYNTHETIC_DISC_DIR "/tessalune.chd --exit-at-frame " + kExitAt + " " + arguments + " > " +
      (folder / "out.txt").string() + " 2>&1";
  std::vector<double> steps;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the headset run failed; see its output");
      break;
    }
    std::ifstream in(folder / "out.txt");
    double last = -1;
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with("xrframe ")) continue;
      const double wall = std::stod(field(line, "wall_us"));
      if (last >= 0 && field(line, "context").starts_with("{\"kind\":\"walk\""))
        steps.push_back(wall - last);
      last = wall;
    }
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  if (steps.empty()) {
    state.SkipWithError("no headset frame in the field");
    return;
  }
  const double median = percentile(steps, 0.5), p99 = percentile(steps, 0.99);
  state.counters["frames"] = static_cast<double>(steps.size());
  state.counters["median_us"] = median;
  state.counters["p99_us"] = p99;
  state.counters["median_of_budget"] = median / kBudgetUs;
  state.counters["p99_of_budget"] = p99 / kBudgetUs;
}

void BM_HeadsetFieldScreenView(benchmark::State& state) { headset_frames(state, "{}", "", ""); }

// The head recentred and bowed 35 degrees toward the table, the scene standing on it.
void BM_HeadsetFieldDioramaView(benchmark::State& state) {
  headset_frames(state, R"({"graphics":{"renderer":"Ostravel","xr":{"view":"Diorama"}}})",
                 "pose 0 head 0 1.6 0 -0.3007 0 0 0.9537\n", "--xr-recenter-at 0");
}

BENCHMARK(BM_HeadsetFieldScreenView)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_HeadsetFieldDioramaView)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
