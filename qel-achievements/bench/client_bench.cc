// The achievements client over a loaded set of 200 achievements from the stand-in: an update
// with nothing pending (aim: under 2 µs) and one evaluation frame through the session's
// observer door (aim: 1/300 of a console frame, 55 µs), beside the client layer's and
// rcheevos's own frames.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "qel_achievements/achievements.h"
#include "qel_testkit/achievement_answers.h"
#include "qel_testkit/loopback_service.h"
#include "qel_testkit/temp_dir.h"
#include "qel_testkit/window_memory.h"
#include "set_of_200.h"

namespace client_bench {
namespace {

namespace kit = qel_testkit::achievements;
using qel_achievements::Achievements;
using qel_achievements::Load;

// The client signed in and its set loaded, or the reason it is not.
struct Loaded {
  qel_testkit::LoopbackService service;
  qel_testkit::TempDir keys;
  std::unique_ptr<Achievements> client;
  qel_testkit::WindowMemory ram{qel_core::memory::kRamBase, qel_core::memory::kRamSize};
  std::string failure;

  Loaded() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
      ::unsetenv(name);
    }
    ::setenv(qel_achievements::kHostVariable, service.host().c_str(), 1);
    kit::serve(service, {.user = "Ada"}, qel_achievements::bench::set_of_200(), {});
    client = std::make_unique<Achievements>(
        std::nullopt, "TessaluneOstravel/1.23",
        qel_achievements::Doors{.key_file = keys.path() / "achievements.key"});
    (void)client->sign_in("Ada", "secret");
    client->boot(std::string("0123456789abcdef0123456789abcdef"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (client->load().state != Load::State::Loaded) {
      if (std::chrono::steady_clock::now() > until) {
        failure = "the set did not load";
        return;
      }
      client->update(nullptr, false);
      std::this_thread::yield();
    }
    (void)client->take_notices();
  }
  ~Loaded() { ::unsetenv(qel_achievements::kHostVariable); }
};

void BM_UpdateWithNothingPending(benchmark::State& state) {
  Loaded loaded;
  if (!loaded.failure.empty()) state.SkipWithError(loaded.failure.c_str());
  for (auto _ : state) loaded.client->update(&loaded.ram, false);
}
BENCHMARK(BM_UpdateWithNothingPending)->Unit(benchmark::kNanosecond);

void BM_EvaluateFrame200(benchmark::State& state) {
  Loaded loaded;
  if (!loaded.failure.empty()) state.SkipWithError(loaded.failure.c_str());
  qel_host::achievements::Evaluate evaluate(
      std::shared_ptr<Achievements>(loaded.client.get(), [](Achievements*) {}));
  for (auto _ : state) evaluate.frame(loaded.ram);
}
BENCHMARK(BM_EvaluateFrame200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace client_bench
