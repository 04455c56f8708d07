// One evaluation frame of the client layer over a loaded set of 200 achievements of three
// conditions each, against rcheevos's own runtime frame over the same definitions with a direct
// read. The aim is 1/300 of a console frame, 55 µs.
#include <benchmark/benchmark.h>
#include <rcheevos/rc_runtime.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qel_achievements/http.h"
#include "qel_achievements/rc/client.h"
#include "qel_achievements/server_call.h"
#include "qel_testkit/achievement_answers.h"
#include "qel_testkit/loopback_service.h"
#include "set_of_200.h"

namespace rc_client_bench {
namespace {

namespace http = qel_achievements::http;
namespace rc = qel_achievements::rc;
namespace kit = qel_testkit::achievements;
using qel_achievements::bench::definition;
using qel_achievements::bench::kAchievements;
using qel_achievements::bench::set_of_200;

// Console RAM; the bytes the conditions read stay 0, so nothing unlocks.
std::vector<std::uint8_t> ram(0x200000);

std::uint32_t read_ram(std::uint32_t address, std::uint8_t* buffer, std::uint32_t count,
                       rc::rc_client_t* /*client*/) {
  // Besides answering reads past the end with 0 bytes, this keeps the unsigned subtraction below
  // from wrapping. A read that straddles the end is cut short: 4 bytes at 0x1FFFFE deliver 2.
  if (address >= ram.size()) return 0;
  const std::uint32_t delivered =
      std::min<std::uint32_t>(count, static_cast<std::uint32_t>(ram.size() - address));
  std::copy_n(ram.data() + address, delivered, buffer);
  return delivered;
}

void ignore(const rc_runtime_event_t* /*event*/) {}

unsigned peek_ram(unsigned address, unsigned num_bytes, void* /*data*/) {
  unsigned value = 0;
  // Builds a little-endian value from the highest byte down: bytes 0x34, 0x12 give 0x12 first,
  // then 0x1234. Testing i before the decrement lets the unsigned counter stop after index 0.
  for (unsigned i = num_bytes; i-- > 0;) value = value << 8 | ram[address + i];
  return value;
}

struct Outcome {
  bool done = false;
  int result = 1;
};
void finished(int result, const char* /*message*/, rc::rc_client_t* /*client*/, void* data) {
  *static_cast<Outcome*>(data) = {true, result};
}

// Completes answers until the call finished; its result.
int run(http::Worker& worker, const Outcome& outcome) {
  // One client call can take several requests in turn, so answers are completed until the callback
  // sets done, not just once. An empty receive ends the wait with -1, as no further answer will
  // come.
  while (!outcome.done) {
    auto response = worker.responses.receive();
    if (!response) return -1;
    qel_achievements::complete(*response);
  }
  return outcome.result;
}

void BM_ClientDoFrame200(benchmark::State& state) {
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
  qel_testkit::LoopbackService service;
  kit::serve(service, {.user = "Ada"}, set_of_200(), {});
  auto worker = http::spawn("qel-bench/1.0");
  qel_achievements::Inner inner{worker.requests};
  rc::rc_client_t* client = rc::rc_client_create(read_ram, qel_achievements::server_call);
  rc::rc_client_set_userdata(client, &inner);
  rc::rc_client_set_hardcore_enabled(client, 0);
  rc::rc_client_set_host(client, service.host().c_str());
  Outcome login;
  rc::rc_client_begin_login_with_password(client, "Ada", "secret", finished, &login);
  Outcome load;
  // Loading a set needs a signed-in user, so the load begins only after the login has finished
  // with kOk.
  if (run(worker, login) == rc::kOk) {
    rc::rc_client_begin_load_game(client, "0123456789abcdef0123456789abcdef", finished, &load);
  }
  if (!login.done || run(worker, load) != rc::kOk) {
    state.SkipWithError("the set did not load");
  } else {
    rc::rc_client_user_game_summary_t summary{};
    rc::rc_client_get_user_game_summary(client, &summary);
    // A smaller set would make the frame cheaper and spoil the comparison with the runtime
    // benchmark. After SkipWithError the timed loop below does not run.
    if (summary.num_core_achievements != kAchievements) state.SkipWithError("not 200");
    for (auto _ : state) rc::rc_client_do_frame(client);
  }
  rc::rc_client_destroy(client);
  // rcheevos keeps the host for the whole process rather than per client, so the default is put
  // back before the service it points to goes away.
  rc::rc_client_set_host(nullptr, nullptr);
}
BENCHMARK(BM_ClientDoFrame200)->Unit(benchmark::kMicrosecond);

void BM_RuntimeDoFrame200(benchmark::State& state) {
  rc_runtime_t runtime;
  rc_runtime_init(&runtime);
  // Activates the same definition strings the client's set is built on, under ids counting up from
  // 1000, so both benchmarks evaluate equal conditions. Parsing happens here, outside the timed
  // loop.
  for (int i = 0; i < kAchievements; i++) {
    if (rc_runtime_activate_achievement(&runtime, 1000 + i, definition(i).c_str(), nullptr, 0) !=
        RC_OK) {
      state.SkipWithError("a definition did not parse");
    }
  }
  for (auto _ : state) rc_runtime_do_frame(&runtime, ignore, peek_ram, nullptr, nullptr);
  rc_runtime_destroy(&runtime);
}
BENCHMARK(BM_RuntimeDoFrame200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rc_client_bench
